// Fuzzes the reading of one stored recent position: scanning the value and rendering its texts.
#include "location/recent.h"
#include <initializer_list>
#include <stddef.h>
#include <stdint.h>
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
            (void)kiv_fill_position_entry(e, numbers, units);   // faults show through the sanitizers
            free(e);
        }
    }
    free(text);
    return 0;
}
