// Fuzzes the go-to dialog's readings of a field with any text: no read out of bounds, no endless
// loop; a whole position is finite, within what three numbers of at most three and two digits make,
// and writable as the dialog's text; and whatever a reading accepts (a whole position, a recent
// item, or one coordinate where neither is) it takes with every number (tests/support/every_number.h).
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
    double lat = 0, lon = 0;
    if (kiv_read_whole_position(text.c_str(), &lat, &lon)) {
        for (double v : { lat, lon })
            if (!isfinite(v) || fabs(v) > 1000 + 1 + 1.0 / 60) abort();
        char buf[COORD_TEXT_CHARS];
        if (!__x_lat2string(lat, buf, sizeof buf) || !__x_lon2string(lon, buf, sizeof buf)) abort();
        if (!every_number::unused_digit(text, every_number::whole_position, 12, 8).empty()) abort();
    } else if (every_number::recent_item(text).accepted) {
        if (!every_number::unused_digit(text, every_number::recent_item, 12, 8).empty()) abort();
    } else if (!every_number::unused_digit(text, every_number::one_latitude, 5, 5).empty()) {
        abort();
    }
    return 0;
}
