// Fuzzes the normaliser and the coordinate parser with any text, and the encoders and text writers
// with the doubles the parser gives and with raw doubles from the input.
#include "location/position.h"
#include <initializer_list>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* text = (char*)malloc(size + 1);
    memcpy(text, data, size);
    text[size] = 0;

    char out[COORD_TEXT_CHARS];
    __xyzzy_normalize_string(text, out, sizeof out);
    for (double max : { 60.0, 180.0 }) {
        double r = 0;
        if (__xyzzy_latlonstringtodouble(text, max, &r)) {
            if (!(fabs(r) <= max + 2.0)) abort();   // degrees + 60' + 60" at most
            char buf[COORD_TEXT_CHARS];
            if (!__x_lat2string(r, buf, sizeof buf) || !__x_lon2string(r, buf, sizeof buf)) abort();
            uint64_t lat = __x_lattolat48(r), lon = __x_lontolon48(r);
            (void)__x_lat48tolat(&lat);
            (void)__x_lon48tolon(&lon);
        }
    }
    if (size >= 8) {
        double d;
        memcpy(&d, data, 8);
        char buf[16];
        (void)__x_alttoalt48(d);
        (void)__x_lattolat48(d);
        (void)__x_lontolon48(d);
        (void)__x_degtodeg32(d);
        (void)__x_lat2string(d, buf, sizeof buf);
        (void)__x_lon2string(d, buf, sizeof buf);
        uint64_t raw;
        memcpy(&raw, data, 8);
        (void)__x_lat48tolat(&raw);
        (void)__x_lon48tolon(&raw);
        (void)__x_alt48toalt(&raw);
        (void)__x_deg32todeg((uint32_t)raw);
    }
    free(text);
    return 0;
}
