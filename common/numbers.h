// Numbers as text, read and written by the module itself. The C runtime's number functions follow
// the process's locale (a host or another module that calls setlocale gives them a decimal comma),
// and the x87 FPU's precision and rounding (which Direct3D changes on the host's thread) would bend
// any conversion done in floating point. These use integer arithmetic only and know one decimal
// point, so every number the module shows, stores or reads is the same in every such state.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__MINGW32__)
#define KIV_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define KIV_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

// ---- reading ----
// Each returns how many characters it took from `text`; 0, with `value` untouched, when the text
// does not begin with what it reads. Values are correctly rounded (to nearest, ties to even), as a
// C library reads them in the C locale; beyond the type's range they are infinite, below it zero.
// A null text reads as no number.

// A plain decimal: a sign perhaps, digits, and perhaps a point with more digits ("47", "-8.5", ".25",
// "5."). No blanks, no exponent.
size_t kiv_read_decimal(const char* text, double* value);
size_t kiv_read_decimal_float(const char* text, float* value);

// What scanf's "%f" takes in the C locale: blanks first, then a plain decimal, and an exponent
// ("1e3", "2.5E-2") when digits follow its letter; or "inf", "infinity", "nan", as the C library
// reads them. Hexadecimal forms are not numbers here: "0x10" is 0 followed by "x10", as Windows' own
// C runtime reads it.
size_t kiv_scan_float(const char* text, float* value);

// What scanf's "%d" takes: blanks first, a sign perhaps, digits. A number beyond int is held at
// INT_MAX or INT_MIN.
size_t kiv_scan_int(const char* text, int* value);

// What scanf takes for `count` of those numbers with one separator between them ("%d:%d:%d",
// "%f,%f,%f,%f"): each number straight after the separator that ends the one before. Returns how
// many were read; those the text does not reach are left as they were.
int kiv_scan_ints(const char* text, char separator, int values[], int count);
int kiv_scan_floats(const char* text, char separator, float values[], int count);

// ---- writing ----
// snprintf's contract: writes at most size - 1 characters and a terminator (nothing when size is 0),
// and returns the length the whole text would have. Conversions: d i u x X o c s % with their flags,
// field width and precision (also given as *), the length modifiers hh h l ll z j t, and f F for
// doubles, correctly rounded (ties to even on the exact binary value, as the GNU C library rounds),
// with at most 350 decimals (a greater precision is taken as 350).
// Any other conversion is written as it stands in the format. A width or precision written with
// digits is held at KIV_FIELD_MAX.
enum { KIV_FIELD_MAX = 1000000 };
int kiv_format(char* buffer, size_t size, const char* format, ...) KIV_PRINTF_FORMAT(3, 4);
int kiv_vformat(char* buffer, size_t size, const char* format, va_list args);

// ---- 64-bit integers and doubles ----
// Conversions between them in SSE2 arithmetic alone: for these the 32-bit compiler would go through
// the x87 FPU, whose state belongs to the host's thread (and an x87 that an emulator runs rounds even
// a loaded value to the precision set). Truncation toward zero, saturated, NaN as 0; the double
// nearest the integer.
int64_t kiv_trunc64(double x);

// On 32-bit x86 every double a function returns goes through the x87's stack, where an emulated
// x87 rounds it to the precision the thread has set: functions of the module that return one are
// defined in their headers and always inlined, so that the double stays in SSE registers.
#define KIV_INLINE inline __attribute__((always_inline))

// The magnitude, its sign bit cleared (the compiler's fabs takes the value through the x87).
KIV_INLINE double kiv_fabs(double v)
{
    uint64_t bits;
    __builtin_memcpy(&bits, &v, sizeof bits);
    bits &= ~((uint64_t)1 << 63);
    __builtin_memcpy(&v, &bits, sizeof v);
    return v;
}

KIV_INLINE double kiv_int64_to_double(int64_t v)
{
    const int32_t high = (int32_t)(uint32_t)((uint64_t)v >> 32);
    const uint32_t low = (uint32_t)v;
    const double low_value = (double)(int32_t)(low ^ 0x80000000u) + 2147483648.0;   // exact
    return (double)high * 4294967296.0 + low_value;   // one rounding, as the conversion's own
}
