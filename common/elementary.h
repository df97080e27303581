// Elementary functions in plain double arithmetic, for the module's own geodesy. The C runtime's
// versions on 32-bit x86 compute on the x87 FPU, whose precision, rounding and exception masks
// belong to the host's thread (Direct3D sets single precision); these use only additions,
// multiplications, divisions and square roots, which the module does in SSE2 registers, so their
// results are the same in every state of the thread. Each is within a few units in the last place
// over the arguments the module gives them (angles of a few turns, exponents of at most ±700).
#pragma once
#include "numbers.h"

// Each is computed out of line into *result, and returned by an inline wrapper: a double that a
// 32-bit function returns goes through the x87 (see KIV_INLINE in numbers.h).
void kiv_sqrt_to(double x, double* result);                     // x >= 0
void kiv_exp_to(double x, double* result);
void kiv_log_to(double x, double* result);                      // x > 0
void kiv_sincos(double x, double* sine, double* cosine);        // |x| <= 1e6
void kiv_atan2_to(double y, double x, double* result);          // in [-pi, pi]; 0 for (0, 0)
void kiv_atanh_to(double x, double* result);                    // |x| < 1
void kiv_sinh_to(double x, double* result);
void kiv_hypot_to(double x, double y, double* result);

KIV_INLINE double kiv_sqrt(double x) { double r; kiv_sqrt_to(x, &r); return r; }
KIV_INLINE double kiv_exp(double x) { double r; kiv_exp_to(x, &r); return r; }
KIV_INLINE double kiv_log(double x) { double r; kiv_log_to(x, &r); return r; }
KIV_INLINE double kiv_atan2(double y, double x) { double r; kiv_atan2_to(y, x, &r); return r; }
KIV_INLINE double kiv_atanh(double x) { double r; kiv_atanh_to(x, &r); return r; }
KIV_INLINE double kiv_sinh(double x) { double r; kiv_sinh_to(x, &r); return r; }
KIV_INLINE double kiv_hypot(double x, double y) { double r; kiv_hypot_to(x, y, &r); return r; }

extern const double KIV_PI;
