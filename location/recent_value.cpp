#include "recent.h"
#include "../common/last_error.h"
#include <math.h>
#include "../common/numbers.h"
#include <string.h>

// A value written while the process's C runtime wrote a decimal comma (by an earlier module, which
// took the runtime's own formatting): "%f,%f,%.2f,%.2f" came out as "46,683334,7,877778,579,11,52,00".
// Exactly that shape (seven commas, no point; six, six, two and two decimals) is read with each
// number's comma as its point; anything else is no such value.
static int scan_decimal_comma_value(const char* text, float numbers[4])
{
    static const int decimals[4] = { 6, 6, 2, 2 };
    const char* at = text;
    float read[4];
    for (int i = 0; i < 4; ++i) {
        char number[64];
        size_t n = 0;
        if (*at == '-') number[n++] = *at++;
        const size_t whole = n;
        while (*at >= '0' && *at <= '9' && n < 40) number[n++] = *at++;
        if (n == whole || *at++ != ',') return 0;
        number[n++] = '.';
        for (int d = 0; d < decimals[i]; ++d) {
            if (!(*at >= '0' && *at <= '9')) return 0;
            number[n++] = *at++;
        }
        number[n] = 0;
        if (i < 3 ? *at++ != ',' : *at != 0) return 0;
        kiv_read_decimal_float(number, &read[i]);
    }
    for (int i = 0; i < 4; ++i) numbers[i] = read[i];
    return 1;
}

int kiv_scan_position_value(const char* text, float numbers[4])
{
    numbers[0] = numbers[1] = numbers[2] = numbers[3] = 0;
    if (text && scan_decimal_comma_value(text, numbers)) return 1;
    if (kiv_scan_floats(text, ',', numbers, 4) != 4) {   // "%f,%f,%f,%f"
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
    kiv_format(entry->alttext, sizeof entry->alttext, "%.2f", shown);
    kiv_format(entry->hdgtext, sizeof entry->hdgtext, "%.2f", entry->hdg);
    return 1;
}

// The longest "%f" of a double: sign, 309 digits, point, six decimals.
enum { STORED_DEGREES_CHARS = 320 };

// Degrees as the file stores them ("%f", six decimals) and as reading takes them back: a 32-bit float.
static KIV_INLINE float read_back(double degrees)
{
    char text[STORED_DEGREES_CHARS];
    kiv_format(text, sizeof text, "%f", degrees);
    float value = 0;
    kiv_scan_float(text, &value);
    return value;
}

// Degrees that read back alike. Two values further apart than a float's step (at most a ten-millionth
// of the value) and the last stored decimal cannot; only closer ones are converted.
static int same_degrees(double a, double b)
{
    if (!(kiv_fabs(a - b) <= 1e-5 + kiv_fabs(a) * 1e-6))
        return 0;
    return read_back(a) == read_back(b);
}

// Equal in whole numbers, truncated toward zero (no NaN is equal to anything).
static int same_whole(double a, double b)
{
    return a == a && b == b && kiv_trunc64(a) == kiv_trunc64(b);
}

// Two entries are the same place when they would be stored and read back alike: latitude and
// longitude as six decimals read into 32-bit floats, altitude and heading as whole numbers
// (truncated toward zero). A list entry holds what reading gave, a float; a position typed again
// or picked from the list comes as a double, picked ones through their coordinate text with four
// decimals of seconds. They are the stored one, but not bit for bit.
int kiv_position_entries_equal(const GotoEntry* a, const GotoEntry* b)
{
    return same_whole(a->alt, b->alt) && same_whole(a->hdg, b->hdg) && same_degrees(a->lat, b->lat) &&
           same_degrees(a->lon, b->lon);
}
