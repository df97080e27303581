// The host's position encodings, the coordinate text forms, and the parser for what a pilot types.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "../common/numbers.h"

// The record the host reads to place the aircraft; its layout is the aircraft's position in the
// host state block: lat48, lon48, alt48, two unused 32-bit fields, heading.
#pragma pack(push, 4)
struct PositionRecord {
    uint64_t lat48;
    uint64_t lon48;
    uint64_t alt48;
    uint32_t unused[2];
    uint32_t heading32;
};
#pragma pack(pop)
static_assert(sizeof(PositionRecord) == 36, "the host reads a 36-byte position record");

uint64_t __x_lattolat48(double degrees);
uint64_t __x_lontolon48(double degrees);
uint64_t __x_alttoalt48(double meters);
uint32_t __x_degtodeg32(double degrees);


// Constants of the host's encodings, as the doubles nearest to their exact values.
static const double KIV_UNIT48 = 1.0 / 4294967295.0;      // one 48-bit unit: 1/(2^32 - 1)
static const double KIV_LAT_UNIT_DEGREES = 90.0 / 10001750.0;        // one latitude unit in degrees
static const double KIV_ONE_NINETIETH = 1.0 / 90.0;
static const double KIV_ONE_360TH = 1.0 / 360.0;
static const double KIV_TWO32 = 4294967296.0;

static inline uint64_t kiv_load64(const void* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// The decoders return doubles: defined here, always inlined (see KIV_INLINE).
KIV_INLINE double __x_alt48toalt(const void* alt48)
{
    int64_t v = (int64_t)(kiv_load64(alt48) & ~(uint64_t)0xFFFF);
    return kiv_int64_to_double(v) * KIV_UNIT48;
}

KIV_INLINE double __x_lat48tolat(const void* lat48)
{
    int64_t v = (int64_t)(kiv_load64(lat48) & ~(uint64_t)0xFFFF);
    double degrees = kiv_int64_to_double(v) * KIV_UNIT48 * KIV_LAT_UNIT_DEGREES;
    if (degrees > 90.0)
        degrees -= 180.0;
    return degrees;
}

KIV_INLINE double __x_lon48tolon(const void* lon48)
{
    uint64_t v = kiv_load64(lon48);
    double degrees = (kiv_int64_to_double((int64_t)(v >> 32)) + (double)(uint16_t)(v >> 16) / 65536.0) * (360.0 / KIV_TWO32);
    if (degrees > 180.0)
        degrees -= 360.0;
    return degrees;
}

KIV_INLINE double __x_deg32todeg(uint32_t deg32)
{
    return kiv_int64_to_double(deg32) * 360.0 / KIV_TWO32;
}

enum { COORD_TEXT_CHARS = 260 };
char* __x_lat2string(double latitude, char* buffer, size_t size);
char* __x_lon2string(double longitude, char* buffer, size_t size);

int __x_latstringtodouble(const char* text, double* result);
int __x_lonstringtodouble(const char* text, double* result);
int __xyzzy_latlonstringtodouble(const char* text, double max_degrees, double* result);
int __xyzzy_normalize_string(const char* source, char* output, size_t size);
// The next word of a normalized coordinate text (words stand between blanks), copied into `word` of
// COORD_TEXT_CHARS bytes; returns where the text goes on after it, or null when no word is left.
// The reading above and the go-to dialog's check of its numbers take the words alike through it.
const char* kiv_coordinate_word(const char* text, char* word);
// The number a word of such a text starts with, in plain decimals ("47", "-8.5", ".25"): stored in
// `value`, and the count of characters it takes is returned; 0, and `value` untouched, when the word
// does not start with one. The word decides what is a number, not the C library's scanf, which may
// read more (mingw-w64's reads a hexadecimal "0X1P4" as 16): here that is the number 0 and a word
// going on with "X1P4".
size_t kiv_coordinate_number(const char* word, float* value);
