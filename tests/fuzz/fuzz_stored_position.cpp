// Fuzzes the reading of one stored recent position: scanning the value and rendering its texts, and
// the sameness of places: an entry is the same place as itself and as what the file would hold of it.
#include "location/recent.h"
#include <initializer_list>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* text = (char*)malloc(size + 1);
    memcpy(text, data, size);
    text[size] = 0;
    float numbers[4];
    if (kiv_scan_position_value(text, numbers)) {
        for (int units : { 0, 2 }) {
            GotoEntry* e = (GotoEntry*)calloc(1, sizeof(GotoEntry));
            if (kiv_fill_position_entry(e, numbers, units)) {   // faults show through the sanitizers
                if (!kiv_position_entries_equal(e, e)) abort();
                // Written back and read again at the next opening: latitude and longitude as the
                // file holds them, scanned as floats.
                char stored[1024];
                snprintf(stored, sizeof stored, "%f,%f,%.2f,%.2f", e->lat, e->lon, e->alt, e->hdg);
                float again[4];
                if (!kiv_scan_position_value(stored, again)) abort();
                GotoEntry reread = *e;
                reread.lat = again[0];
                reread.lon = again[1];
                if (!kiv_position_entries_equal(e, &reread) || !kiv_position_entries_equal(&reread, e)) abort();
            }
            free(e);
        }
    }
    free(text);
    return 0;
}
