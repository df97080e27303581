// Fuzzes the reading of a whole position with any text: no read out of bounds, no endless loop, and
// what it gives is finite, within what three numbers of at most three and two digits make, and
// writable as the dialog's text.
#include "location/whole_position.h"
#include "location/position.h"
#include <initializer_list>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* text = (char*)malloc(size + 1);
    memcpy(text, data, size);
    text[size] = 0;
    double lat = 0, lon = 0;
    if (kiv_read_whole_position(text, &lat, &lon)) {
        for (double v : { lat, lon })
            if (!isfinite(v) || fabs(v) > 1000 + 1 + 1.0 / 60) abort();
        char buf[COORD_TEXT_CHARS];
        if (!__x_lat2string(lat, buf, sizeof buf) || !__x_lon2string(lon, buf, sizeof buf)) abort();
    }
    free(text);
    return 0;
}
