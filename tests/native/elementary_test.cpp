// The module's own elementary functions agree with the C library's (correctly rounded or nearly, on
// this platform) to a few units in the last place over the arguments the geodesy gives them.
#include "common/elementary.h"
#include <gtest/gtest.h>
#include <math.h>
#include <random>

namespace {

// How far a is from b, in units of the last place of b; with `absolute`, of 1 where b is below 1 in
// size (sin and cos near their zeros carry the error of pi's last place, which the sums they feed
// never notice).
double ulps(double a, double b, bool absolute = false)
{
    const double scale = absolute && fabs(b) < 1 ? 1 : fabs(b);
    return fabs(a - b) / (scale * 2.220446049250313e-16);
}

} // namespace

TEST(Elementary, EachFunctionAgreesWithTheCLibrary)
{
    std::mt19937_64 g(1214);
    auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(g); };
    const struct {
        const char* name;
        double from, to;
        double (*own)(double);
        double (*library)(double);
    } cases[] = {
        { "exp", -700, 700, kiv_exp, exp },
        { "exp near 0", -1e-3, 1e-3, kiv_exp, exp },
        { "log", 1e-300, 1e300, kiv_log, log },
        { "log near 1", 0.999, 1.001, kiv_log, log },
        { "sinh", -20, 20, kiv_sinh, sinh },
        { "sinh near 0", -1e-4, 1e-4, kiv_sinh, sinh },
        { "atanh", -0.999, 0.999, kiv_atanh, atanh },
        { "atanh near 0", -0.6, 0.6, kiv_atanh, atanh },
        { "sqrt", 0, 1e12, kiv_sqrt, sqrt },
    };
    for (const auto& c : cases) {
        double worst = 0, at = 0;
        for (int i = 0; i < 200000; ++i) {
            // Logarithms over the whole range of magnitudes, the others evenly.
            const double x = c.own == kiv_log && c.from < 1e-100 ? exp(uniform(log(c.from), log(c.to))) : uniform(c.from, c.to);
            const double d = ulps(c.own(x), c.library(x));
            if (d > worst) worst = d, at = x;
        }
        EXPECT_LE(worst, 4) << c.name << " at " << at;
    }
    double worst_sin = 0, worst_cos = 0, worst_atan2 = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = uniform(-40, 40);
        double s, co;
        kiv_sincos(x, &s, &co);
        worst_sin = fmax(worst_sin, ulps(s, sin(x), true));
        worst_cos = fmax(worst_cos, ulps(co, cos(x), true));
        const double y = uniform(-1e6, 1e6), z = uniform(-1e6, 1e6) * (i % 3 == 0 ? 1e-9 : 1);
        worst_atan2 = fmax(worst_atan2, ulps(kiv_atan2(y, z), atan2(y, z), true));
        worst_atan2 = fmax(worst_atan2, ulps(kiv_atan2(z, y), atan2(z, y), true));
    }
    EXPECT_LE(worst_sin, 4);
    EXPECT_LE(worst_cos, 4);
    EXPECT_LE(worst_atan2, 4);
    EXPECT_LE(ulps(kiv_hypot(3e200, 4e200), 5e200), 2);
}

// The edges: zeros, the axes, and what lies beyond the domains.
TEST(Elementary, EdgesAndDomains)
{
    EXPECT_EQ(kiv_atan2(0, 0), 0);
    EXPECT_DOUBLE_EQ(kiv_atan2(0, -1), M_PI);
    EXPECT_DOUBLE_EQ(kiv_atan2(-1, 0), -M_PI / 2);
    EXPECT_DOUBLE_EQ(kiv_atan2(1, 1), M_PI / 4);
    EXPECT_EQ(kiv_exp(0), 1);
    EXPECT_EQ(kiv_log(1), 0);
    EXPECT_TRUE(isinf(kiv_exp(1000)));
    EXPECT_EQ(kiv_exp(-1000), 0);
    EXPECT_TRUE(isnan(kiv_log(-1)));
    EXPECT_TRUE(isnan(kiv_sqrt(-1)));
    EXPECT_EQ(kiv_sqrt(0), 0);
    EXPECT_DOUBLE_EQ(kiv_log(4.9406564584124654e-324), log(4.9406564584124654e-324));   // the least subnormal
    EXPECT_DOUBLE_EQ(kiv_exp(-740), exp(-740));
    EXPECT_DOUBLE_EQ(kiv_exp(709.78), exp(709.78));   // just below the largest double
    EXPECT_DOUBLE_EQ(kiv_atan2(-0.0, -1), atan2(-0.0, -1));
    EXPECT_TRUE(isinf(kiv_hypot(INFINITY, INFINITY)));
    double s, c;
    kiv_sincos(NAN, &s, &c);
    EXPECT_TRUE(isnan(s) && isnan(c));
    // The reduction's reach, ±1e6, at each end: taken there, NaN one step past it.
    const struct {
        double x;
        bool taken;
    } reach[] = { { 1e6, true }, { nextafter(1e6, INFINITY), false }, { -1e6, true }, { nextafter(-1e6, -INFINITY), false },
                  { INFINITY, false }, { -INFINITY, false } };
    for (const auto& r : reach) {
        kiv_sincos(r.x, &s, &c);
        if (r.taken) {
            EXPECT_LE(ulps(s, sin(r.x), true), 4) << r.x;
            EXPECT_LE(ulps(c, cos(r.x), true), 4) << r.x;
        } else {
            EXPECT_TRUE(isnan(s) && isnan(c)) << r.x;
        }
    }
    // Near the multiples of pi/2 the reduction's own error is all there is: the sine of pi is pi's
    // last digits, to the last place.
    for (int k = 1; k <= 12; ++k) {
        kiv_sincos(k * M_PI, &s, &c);
        EXPECT_LE(ulps(s, sin(k * M_PI)), 4) << k << " pi";
        kiv_sincos(k * M_PI + M_PI / 2, &s, &c);
        EXPECT_LE(ulps(c, cos(k * M_PI + M_PI / 2)), 4) << k << " pi + pi/2";
    }
}
