// Fuzzes the go-to dialog's readings of a field with any text: no read out of bounds, no endless
// loop; a whole position is finite, within what three numbers of at most three and two digits make,
// with an altitude (where it has one) of at most six digits, and writable as the dialog's text; and
// whatever a reading accepts (a whole position, a recent item, or one coordinate where neither is)
// it takes with every number (tests/support/every_number.h), and a grid reference or a GeoJSON point
// with every letter. Links and geo: URIs have numbers of their own (a zoom, an uncertainty) beside
// the position's: the native tests hold which they use.
#include "location/whole_position.h"
#include "location/position.h"
#include "tests/support/every_number.h"
#include <initializer_list>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, strnlen((const char*)data, size));
    PositionText read;
    if (kiv_read_position_text(text.c_str(), &read)) {
        for (double v : { read.latitude, read.longitude })
            if (!isfinite(v) || fabs(v) > 1000 + 1 + 1.0 / 60) abort();
        if (read.has_altitude && (!isfinite(read.altitude) || fabs(read.altitude) >= 1e6)) abort();
        char buf[COORD_TEXT_CHARS];
        if (!__x_lat2string(read.latitude, buf, sizeof buf) || !__x_lon2string(read.longitude, buf, sizeof buf)) abort();
        const bool own_numbers = read.form == POSITION_MAP_LINK || read.form == POSITION_GEO_URI;
        if (!own_numbers && !every_number::unused_digit(text, every_number::whole_position, 12, 8).empty()) abort();
        // Of a grid reference or a GeoJSON point every letter counts too, but an MGRS or UTM band
        // letter, which may name a neighbouring band that also holds the square, or the place within
        // a metre.
        const size_t band = read.form == POSITION_MGRS || read.form == POSITION_UTM
                                ? text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
                                : std::string::npos;
        if (read.form >= POSITION_GEOJSON && !every_number::unused_letter(text, every_number::whole_position, band).empty()) abort();
    } else if (every_number::recent_item(text).accepted) {
        if (!every_number::unused_digit(text, every_number::recent_item, 12, 8).empty()) abort();
    } else if (!every_number::unused_digit(text, every_number::one_latitude, 5, 5).empty()) {
        abort();
    }
    return 0;
}
