// Fuzzes the module's own reading and writing of numbers against the C library's in the C locale:
// any text read as "%f" reads and takes what strtof takes (but for hexadecimal forms, which the module
// does not read), a plain decimal as strtod; and the input's first bytes as a double are written as
// snprintf writes them with the precisions the module uses.
#include "common/numbers.h"
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    text = text.c_str();   // up to the first NUL, as the module's texts end
    const char* t = text.c_str();
    const bool hexadecimal = text.find_first_of("xX") != std::string::npos;
    if (!hexadecimal) {
        char* end = nullptr;
        const float expected = strtof(t, &end);
        float got = 0;
        const size_t taken = kiv_scan_float(t, &got);
        if (taken != (size_t)(end - t)) abort();
        if (taken && memcmp(&got, &expected, sizeof got) && !(got != got && expected != expected)) abort();
        // A plain decimal: no blanks, no exponent, no words.
        if ((t[0] >= '0' && t[0] <= '9') || t[0] == '.' || t[0] == '-' || t[0] == '+') {
            size_t plain = t[0] == '-' || t[0] == '+' ? 1 : 0;
            while ((t[plain] >= '0' && t[plain] <= '9') || t[plain] == '.') ++plain;
            std::string decimal = text.substr(0, plain);
            if (std::count(decimal.begin(), decimal.end(), '.') <= 1) {
                const double d = strtod(decimal.c_str(), &end);
                double mine = 0;
                const size_t read = kiv_read_decimal(decimal.c_str(), &mine);
                if (read != (size_t)(end - decimal.c_str())) abort();
                if (read && memcmp(&mine, &d, sizeof d)) abort();
            }
        }
    }
    if (size >= 8) {
        double v;
        memcpy(&v, data, sizeof v);
        for (const char* format : { "%f", "%.2f", "%07.4f", "%.0f", "%+.9f" }) {
            char a[400], b[400];
            const int na = snprintf(a, sizeof a, format, v), nb = kiv_format(b, sizeof b, format, v);
            if (na != nb || strcmp(a, b)) abort();
        }
    }
    return 0;
}
