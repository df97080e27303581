#include "elementary.h"
#include <stdint.h>
#include <string.h>
#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

const double KIV_PI = 3.14159265358979323846;

namespace {

const double LN2_HI = 6.93147180369123816490e-01;   // ln 2 in two parts, the first exact times any exponent
const double LN2_LO = 1.90821492927058770002e-10;
const double INV_LN2 = 1.44269504088896338700e+00;
// pi/2 in three parts, the first two of 33 bits each, so that their products with an integer of up
// to 20 bits are exact (Cody and Waite's reduction).
const double PIO2_1 = 1.57079632673412561417e+00;
const double PIO2_2 = 6.07710050630396597660e-11;
const double PIO2_3 = 2.02226624879595063154e-21;
const double SQRT2 = 1.41421356237309504880;

KIV_INLINE uint64_t bits_of(double x)
{
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

KIV_INLINE double of_bits(uint64_t b)
{
    double x;
    memcpy(&x, &b, sizeof x);
    return x;
}

// 2^k for k in [-1022, 1023].
KIV_INLINE double power_of_two(int k) { return of_bits((uint64_t)(k + 1023) << 52); }

// The integer nearest x (|x| < 2^30).
KIV_INLINE int nearest(double x) { return (int)(x >= 0 ? x + 0.5 : x - 0.5); }

KIV_INLINE double square_root(double x)
{
#if defined(__i386__) || defined(__x86_64__)
    const __m128d v = _mm_set_sd(x);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));   // the instruction itself: no library call, no errno path
#else
    return __builtin_sqrt(x);
#endif
}

// sin and cos of r, |r| <= pi/4, by their Taylor series in Horner's form (the terms left out are
// below 1e-22).
KIV_INLINE double sin_small(double r)
{
    const double r2 = r * r;
    double t = 1;
    for (int k = 22; k >= 2; k -= 2) t = 1 - r2 / ((double)k * (double)(k + 1)) * t;
    return r * t;
}

KIV_INLINE double cos_small(double r)
{
    const double r2 = r * r;
    double t = 1;
    for (int k = 21; k >= 1; k -= 2) t = 1 - r2 / ((double)k * (double)(k + 1)) * t;
    return t;
}

// atan of z in [0, 1]: two halvings of the angle (atan z = 2 atan(z / (1 + sqrt(1 + z^2)))) bring z
// below 0.2, where 20 terms of the series leave out less than 1e-30.
KIV_INLINE double atan_unit(double z)
{
    for (int i = 0; i < 2; ++i) z = z / (1 + square_root(1 + z * z));
    const double z2 = z * z;
    double sum = 0;
    for (int k = 41; k >= 3; k -= 2) sum = 1.0 / k - z2 * sum;   // 1/3 - z^2/5 + ... alternating
    return 4 * (z - z * z2 * sum);
}



KIV_INLINE double exp_of(double x)
{
    if (x != x) return x;
    if (x > 709.782712893384) return of_bits(0x7ff0000000000000ULL);   // beyond the largest double
    if (x < -745.2) return 0;
    // x = k ln 2 + r, |r| <= ln 2 / 2; e^r by its series (the terms left out are below 1e-20).
    const int k = nearest(x * INV_LN2);
    const double r = (x - k * LN2_HI) - k * LN2_LO;
    double t = 1;
    for (int i = 20; i >= 1; --i) t = 1 + r / i * t;
    // 2^k in two steps, so that k below -1022 gives the small numbers it should.
    const int half = k / 2;
    return t * power_of_two(half) * power_of_two(k - half);
}

KIV_INLINE double log_of(double x)
{
    if (!(x > 0)) return x == 0 ? -of_bits(0x7ff0000000000000ULL) : (x - x) / (x - x);
    if (x == of_bits(0x7ff0000000000000ULL)) return x;
    int e = 0;
    if (x < 2.2250738585072014e-308) {   // subnormal: scaled into the normal numbers first
        x *= 18014398509481984.0;        // 2^54
        e = -54;
    }
    const uint64_t b = bits_of(x);
    e += (int)((b >> 52) & 0x7ff) - 1023;
    double m = of_bits((b & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);   // in [1, 2)
    if (m > SQRT2) {
        m /= 2;
        ++e;
    }
    // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| <= 0.172: 14 terms leave out less than 1e-22.
    const double s = (m - 1) / (m + 1), s2 = s * s;
    double sum = 0;
    for (int k = 29; k >= 3; k -= 2) sum = 1.0 / k + s2 * sum;
    const double log_m = 2 * s + 2 * s * s2 * sum;
    return e * LN2_HI + (log_m + e * LN2_LO);
}


KIV_INLINE double atan2_of(double y, double x)
{
    if (x != x || y != y) return x + y;
    const double ax = kiv_fabs(x), ay = kiv_fabs(y);
    if (ax == 0 && ay == 0) return 0;
    // The angle of (ax, ay) in [0, pi/2], from the smaller of the two ratios.
    double a = ay <= ax ? atan_unit(ay / ax) : KIV_PI / 2 - atan_unit(ax / ay);
    if (x < 0 || (x == 0 && (bits_of(x) >> 63))) a = KIV_PI - a;
    return bits_of(y) >> 63 ? -a : a;   // -0 below the negative axis too, as the C library has it
}

KIV_INLINE double atanh_of(double x)
{
    const double ax = kiv_fabs(x);
    if (ax < 0.5) {   // the series, where (1 + x) / (1 - x) would lose x's last digits
        const double x2 = x * x;
        double sum = 0;
        for (int k = 61; k >= 3; k -= 2) sum = 1.0 / k + x2 * sum;   // 0.25^30 / 61 is below 1e-19
        return x + x * x2 * sum;
    }
    return 0.5 * log_of((1 + x) / (1 - x));
}

KIV_INLINE double sinh_of(double x)
{
    const double ax = kiv_fabs(x);
    if (ax < 1) {   // the series, where the difference of the exponentials would cancel
        const double x2 = x * x;
        double t = 1;
        for (int k = 20; k >= 2; k -= 2) t = 1 + x2 / ((double)k * (double)(k + 1)) * t;
        return x * t;
    }
    const double e = exp_of(ax), s = (e - 1 / e) / 2;
    return x < 0 ? -s : s;
}

KIV_INLINE double hypot_of(double x, double y)
{
    const double ax = kiv_fabs(x), ay = kiv_fabs(y);
    const double big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
    if (big == 0) return 0;
    if (big == of_bits(0x7ff0000000000000ULL)) return big;
    const double q = small / big;
    return big * square_root(1 + q * q);
}

} // namespace

void kiv_sqrt_to(double x, double* result)
{
    *result = x > 0 ? square_root(x) : x == 0 ? 0 : (x - x) / (x - x);   // NaN below 0
}

void kiv_sincos(double x, double* sine, double* cosine)
{
    if (!(x >= -1e6 && x <= 1e6)) {   // beyond the reduction's reach (and NaN): no angle the module has
        *sine = *cosine = (x - x) / (x - x);
        return;
    }
    const int k = nearest(x / PIO2_1);
    const double r = ((x - k * PIO2_1) - k * PIO2_2) - k * PIO2_3;
    const double s = sin_small(r), c = cos_small(r);
    switch (k & 3) {
    case 0: *sine = s, *cosine = c; break;
    case 1: *sine = c, *cosine = -s; break;
    case 2: *sine = -s, *cosine = -c; break;
    default: *sine = -c, *cosine = s; break;
    }
}

void kiv_exp_to(double x, double* result) { *result = exp_of(x); }
void kiv_log_to(double x, double* result) { *result = log_of(x); }
void kiv_atan2_to(double y, double x, double* result) { *result = atan2_of(y, x); }
void kiv_atanh_to(double x, double* result) { *result = atanh_of(x); }
void kiv_sinh_to(double x, double* result) { *result = sinh_of(x); }
void kiv_hypot_to(double x, double y, double* result) { *result = hypot_of(x, y); }
