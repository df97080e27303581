// Elementary functions in plain double arithmetic, for the module's own geodesy. The C runtime's
// versions on 32-bit x86 compute on the x87 FPU, whose precision, rounding and exception masks
// belong to the host's thread (Direct3D sets single precision); these use only additions,
// multiplications, divisions and square roots, which the module does in SSE2 registers, so their
// results are the same in every state of the thread. Each is within a few units in the last place
// over the arguments the module gives them (angles of a few turns, exponents of at most ±700).
#pragma once

double kiv_sqrt(double x);                         // x >= 0
double kiv_exp(double x);
double kiv_log(double x);                          // x > 0
void kiv_sincos(double x, double* sine, double* cosine);  // |x| <= 1e6
double kiv_atan2(double y, double x);              // in [-pi, pi]; 0 for (0, 0)
double kiv_atanh(double x);                        // |x| < 1
double kiv_sinh(double x);
double kiv_hypot(double x, double y);

extern const double KIV_PI;
