#include "recent.h"
#include "../common/last_error.h"
#include <math.h>
#include <stdio.h>
#include <string.h>

int kiv_scan_position_value(const char* text, float numbers[4])
{
    numbers[0] = numbers[1] = numbers[2] = numbers[3] = 0;
    if (!text || sscanf(text, "%f,%f,%f,%f", &numbers[0], &numbers[1], &numbers[2], &numbers[3]) != 4) {
        kiv_set_last_error(KIV_ERROR_INVALID_DATA);
        return 0;
    }
    return 1;
}

int kiv_fill_position_entry(GotoEntry* entry, const float numbers[4], int units_setting)
{
    // A damaged file may hold numbers that cannot stand for a position; such a value is skipped.
    for (int i = 0; i < 4; ++i)
        if (!isfinite(numbers[i])) {
            kiv_set_last_error(KIV_ERROR_INVALID_DATA);
            return 0;
        }
    entry->skip = 0;
    entry->lat = numbers[0];
    entry->lon = numbers[1];
    entry->alt = numbers[2];
    entry->hdg = numbers[3];
    if (!__x_lat2string(entry->lat, entry->lattext, sizeof entry->lattext) ||
        !__x_lon2string(entry->lon, entry->lontext, sizeof entry->lontext)) {
        kiv_set_last_error(KIV_ERROR_INVALID_DATA);
        return 0;
    }
    double shown = entry->alt;
    if (entry->alt != -1 && units_setting != UNITS_METERS)
        shown = entry->alt * 3.2808;
    snprintf(entry->alttext, sizeof entry->alttext, "%.2f", shown);
    snprintf(entry->hdgtext, sizeof entry->hdgtext, "%.2f", entry->hdg);
    return 1;
}
