// The host's position encodings, the coordinate text forms, and the parser for what a pilot types.
#pragma once
#include <stddef.h>
#include <stdint.h>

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

double   __x_lat48tolat(const void* lat48);
uint64_t __x_lattolat48(double degrees);
double   __x_lon48tolon(const void* lon48);
uint64_t __x_lontolon48(double degrees);
double   __x_alt48toalt(const void* alt48);
uint64_t __x_alttoalt48(double meters);
uint32_t __x_degtodeg32(double degrees);
double   __x_deg32todeg(uint32_t deg32);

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
