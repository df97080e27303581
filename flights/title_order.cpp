/*
 * Orders flight titles for the catalogue, folding only ASCII capitals to small letters and
 * comparing the rest as unsigned bytes.
 */
#include "catalogue.h"

int kiv_compare_titles(const char* a, const char* b)
{
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    for (;; ++x, ++y) {
        unsigned cx = *x >= 'A' && *x <= 'Z' ? *x + ('a' - 'A') : *x;
        unsigned cy = *y >= 'A' && *y <= 'Z' ? *y + ('a' - 'A') : *y;
        // Stops at the first difference or where both titles end, so a prefix sorts first: "Ab"
        // before "abc" returns 0 - 'c'.
        if (cx != cy || !cx)
            return (int)cx - (int)cy;
    }
}
