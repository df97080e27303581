// The module's own reading and writing of numbers, against the C library's in the C locale: every
// kind of value the go-to dialog's fields, the file of recent positions, the coordinate texts and the
// debug lines hold, generated, with the precision and rounding each is written with; and the same
// results whatever rounding mode the FPU is in while the module's functions run.
#include "common/numbers.h"
#include "location/position.h"
#include <gtest/gtest.h>
#include <fenv.h>
#include <float.h>
#include <limits.h>
#include <stdarg.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <random>
#include <string>

namespace {

std::string ours(const char* format, double v)
{
    char t[800];
    const int n = kiv_format(t, sizeof t, format, v);
    EXPECT_EQ(n, (int)strlen(t)) << format;
    return t;
}

std::string theirs(const char* format, double v)
{
    char t[800];
    snprintf(t, sizeof t, format, v);
    return t;
}

// Values of the kinds the module writes: latitudes and longitudes decoded from the host's encodings,
// stored degrees read back as floats, altitudes in metres and in feet, headings from the host's
// angles, seconds of a coordinate text, and any double at all.
double generated(std::mt19937_64& rng, int kind)
{
    switch (kind) {
    case 0: {   // a latitude the host holds
        const uint64_t lat48 = rng() & 0x00003FFFFFFF0000ull;
        return __x_lat48tolat(&lat48);
    }
    case 1: {
        const uint64_t lon48 = rng() & 0xFFFFFFFFFFFF0000ull;
        return __x_lon48tolon(&lon48);
    }
    case 2:   // degrees as stored, read back into a float
        return (double)(float)((double)(int64_t)(rng() % 360000001) / 1e6 - 180.0);
    case 3: {   // an altitude from the host, in metres or feet
        const uint64_t alt48 = (rng() & 0x00000FFFFFFF0000ull) * (rng() % 2 ? 1 : 16);
        return __x_alt48toalt(&alt48) * (rng() % 2 ? 3.2808 : 1.0);
    }
    case 4:   // a heading from the host's angle
        return __x_deg32todeg((uint32_t)rng());
    case 5:   // two decimals typed, and the ties of the last decimal kept
        return (double)(int64_t)(rng() % 20000001 - 10000000) / 100.0 + (rng() % 2 ? 0.005 : 0.0);
    case 6:   // a binary fraction: exact ties at every precision
        return ldexp((double)(int64_t)(rng() % 2000001 - 1000000), -(int)(rng() % 24));
    default: {   // any double
        uint64_t bits = rng();
        double v;
        memcpy(&v, &bits, sizeof v);
        return v;
    }
    }
}

// The module's writer and the C library's on the same arguments, which the format checks do not see
// (rows pass values past their length's range on purpose, and Microsoft's I64).
void same(const char* format, ...)
{
    char a[256], b[256];
    va_list x, y;
    va_start(x, format);
    va_copy(y, x);
    const int na = vsnprintf(a, sizeof a, format, x), nb = kiv_vformat(b, sizeof b, format, y);
    va_end(y);
    va_end(x);
    EXPECT_EQ(std::string(b), std::string(a)) << format;
    EXPECT_EQ(nb, na) << format;
}

} // namespace

TEST(Numbers, FixedDecimalsAreWrittenAsTheCLibraryWritesThemInTheCLocale)
{
    const char* const formats[] = { "%f", "%.2f", "%07.4f", "%.0f", "%.4f", "%+.3f", "% .1f", "%-12.2f|",
                                    "%012.3f", "%#.0f", "%.17f", "%F", "%8.3f" };
    std::mt19937_64 rng(20261213);
    for (int i = 0; i < 400000; ++i) {
        const double v = generated(rng, i % 8);
        for (const char* f : { formats[i % 13], formats[(i / 13) % 13] })
            ASSERT_EQ(ours(f, v), theirs(f, v)) << f << " of " << theirs("%a", v);
    }
    for (double v : { 0.0, -0.0, 0.125, 0.375, 2.5, -2.5, 1e300, -1e-300, 5e-324, (double)INFINITY, (double)-INFINITY, (double)NAN, 45.0,
                      59.99999999, 999.995, 1.0000005 })
        for (const char* f : formats) EXPECT_EQ(ours(f, v), theirs(f, v)) << f << " of " << theirs("%a", v);
    // Decimals up to 350, the C library's own; a precision past it is held there.
    for (double v : { 5e-324, -0.1, 1.0 / 3, 2.5e-300, DBL_MAX, 0.0 }) {
        EXPECT_EQ(ours("%.349f", v), theirs("%.349f", v)) << theirs("%a", v);
        EXPECT_EQ(ours("%.350f", v), theirs("%.350f", v)) << theirs("%a", v);
        EXPECT_EQ(ours("%.351f", v), theirs("%.350f", v)) << theirs("%a", v);
        EXPECT_EQ(ours("%.99999999f", v), theirs("%.350f", v)) << theirs("%a", v);
    }
}

TEST(Numbers, IntegersTextsAndCutsAreWrittenAsTheCLibraryWritesThem)
{
    std::mt19937_64 rng(7);
    const char* const formats[] = { "%d", "%02d", "%03d", "%-5d|", "%+d", "% d", "%.3d", "%8.3d", "%x", "%08X",
                                    "%#x", "%o", "%#o", "%u", "%5.0d|", "%i" };
    for (int i = 0; i < 100000; ++i) {
        const int v = (int)(i % 3 ? rng() % 200001 - 100000 : rng());
        const char* f = formats[i % 16];
        char a[64], b[64];
        const int na = snprintf(a, sizeof a, f, v), nb = kiv_format(b, sizeof b, f, v);
        ASSERT_EQ(std::string(b), std::string(a)) << f << " of " << v;
        ASSERT_EQ(nb, na);
    }
    // Every format, and those of a precision of 0, at the values where digits and signs begin and end.
    char a[128], b[128];
    for (const char* f : formats)
        for (const char* g : { f, "%.0d|", "%05.0d|", "%-3.0i|", "%#.0o|", "%#.0x|", "%.0u|" })
            for (int v : { 0, 1, -1, 7, 8, 9, 10, 15, 16, 99, 100, INT_MAX, INT_MIN }) {
                SCOPED_TRACE(v);
                same(g, v);
            }
    // Each length, signed and unsigned, its value past the type's range, and a value of its own after
    // it, so that one read too many or too few shows; the Microsoft I64 as ll.
    same("%hhd %hd %zd %td %jd %hu %hhx %lx %zx %jx %d", 383, 98303, (size_t)-5, (ptrdiff_t)-6, (intmax_t)INT64_MIN, 65537,
         511, ULONG_MAX, (size_t)-1, (uintmax_t)-2, 42);
    const std::string i64 = "%I64d %I64u %I64x %d";   // a format the format check does not know
    kiv_format(b, sizeof b, i64.c_str(), INT64_MIN, UINT64_MAX, (uint64_t)0xABCDEF0123, 42);
    EXPECT_STREQ(b, "-9223372036854775808 18446744073709551615 abcdef0123 42");
    // Any other conversion is written as it stands, taking the argument of its kind so that those
    // after it read their own; an unknown one takes none, and a lone % at the end stays.
    // (Five integers after them: the last ones come from the stack, as the long double does.)
    const std::string pointers = "%p|%n|%d", floating = "%e|%Lg|%.2a|%d|%d|%d|%d|%d", unknown = "%y|%d|%";
    kiv_format(b, sizeof b, pointers.c_str(), (void*)b, (void*)nullptr, 42);
    EXPECT_STREQ(b, "%p|%n|42");
    kiv_format(b, sizeof b, floating.c_str(), 1.5, (long double)2.5, 3.5, 1, 2, 3, 4, 5);
    EXPECT_STREQ(b, "%e|%Lg|%.2a|1|2|3|4|5");
    kiv_format(b, sizeof b, unknown.c_str(), 42);
    EXPECT_STREQ(b, "%y|42|%");
    const struct {
        int width, precision;
    } stars[] = { { -5, -1 }, { -1, 0 }, { 0, 0 }, { 1, 1 }, { 5, 3 }, { 3, 5 }, { -6, 2 } };
    for (const auto& c : stars)
        for (int v : { 0, -7, 123 })
            same("%*.*d|%0*d|%*s|%.*s|", c.width, c.precision, v, c.width, v, c.width, "ab", c.precision, "abcd");
    // A width or precision written with digits is taken up to KIV_FIELD_MAX and held there.
    const struct {
        const char* format;
        int length;
    } fields[] = { { "%999999d", 999999 }, { "%1000000d", 1000000 }, { "%1000001d", 1000000 }, { "%99999999999d", 1000000 },
                   { "%-1000001d", 1000000 }, { "%.999999d", 999999 }, { "%.1000001d", 1000000 }, { "%9.99999999999d", 1000000 } };
    for (const auto& c : fields) EXPECT_EQ(kiv_format(nullptr, 0, c.format, 7), c.length) << c.format;
    EXPECT_EQ(kiv_format(b, sizeof b, "%.99999999999s|", "abcd"), 5);
    EXPECT_STREQ(b, "abcd|");
    EXPECT_EQ(kiv_format(b, sizeof b, "%lld %llu %ld %lu %zu %hd %hhu", LLONG_MIN, ULLONG_MAX, LONG_MIN, ULONG_MAX,
                         (size_t)-1, (short)-32768, (unsigned char)255),
              snprintf(a, sizeof a, "%lld %llu %ld %lu %zu %hd %hhu", LLONG_MIN, ULLONG_MAX, LONG_MIN, ULONG_MAX,
                       (size_t)-1, (short)-32768, (unsigned char)255));
    EXPECT_STREQ(b, a);
    const char* const texts[] = { "%s|", "%.3s|", "%-8s|", "%8.2s|", "%-19.19s  |", "%.*s|", "%c|", "%%|" };
    for (const char* f : texts) {
        if (strstr(f, "*"))
            snprintf(a, sizeof a, f, 4, "2026-12-13 10:20:30"), kiv_format(b, sizeof b, f, 4, "2026-12-13 10:20:30");
        else if (strstr(f, "c"))
            snprintf(a, sizeof a, f, 'Q'), kiv_format(b, sizeof b, f, 'Q');
        else if (strstr(f, "s"))
            snprintf(a, sizeof a, f, "2026-12-13 10:20:30"), kiv_format(b, sizeof b, f, "2026-12-13 10:20:30");
        else
            snprintf(a, sizeof a, "%%|"), kiv_format(b, sizeof b, "%%|");
        EXPECT_STREQ(b, a) << f;
    }
    // Cut to the buffer, always terminated, the whole length returned.
    for (size_t size = 0; size < 16; ++size) {
        char x[20], y[20];
        memset(x, 'X', sizeof x);
        memset(y, 'X', sizeof y);
        const int nx = snprintf(x, size, "%d:%.2f|%s", 12345, 3.14159, "abc");
        const int ny = kiv_format(y, size, "%d:%.2f|%s", 12345, 3.14159, "abc");
        EXPECT_EQ(ny, nx) << size;
        EXPECT_EQ(std::string(y, sizeof y), std::string(x, sizeof x)) << size;
    }
}

TEST(Numbers, DecimalsAreReadAsTheCLibraryReadsThemInTheCLocale)
{
    std::mt19937_64 rng(11);
    auto check = [](const std::string& text) {
        const double d = strtod(text.c_str(), nullptr);
        const float f = strtof(text.c_str(), nullptr);
        double d2 = -7;
        float f2 = -7, f3 = -7;
        const bool exponent = text.find_first_of("eE") != std::string::npos;
        if (!exponent) {
            ASSERT_EQ(kiv_read_decimal(text.c_str(), &d2), text.size()) << text;
            ASSERT_EQ(kiv_read_decimal_float(text.c_str(), &f2), text.size()) << text;
            ASSERT_EQ(memcmp(&d, &d2, sizeof d), 0) << text << ": " << d << " read as " << d2;
            ASSERT_EQ(memcmp(&f, &f2, sizeof f), 0) << text << ": " << f << " read as " << f2;
        }
        ASSERT_EQ(kiv_scan_float(text.c_str(), &f3), text.size()) << text;
        ASSERT_EQ(memcmp(&f, &f3, sizeof f), 0) << text << ": " << f << " scanned as " << f3;
    };
    char t[1500];
    for (int i = 0; i < 10000; ++i) {
        // What the module writes, read back: every field's and the file's texts.
        const double v = generated(rng, i % 8);
        if (!isfinite(v)) continue;
        for (const char* f : { "%f", "%.2f", "%.4f", "%.9f" }) {
            snprintf(t, sizeof t, f, v);
            check(t);
        }
        // What pilots type: any number of digits, and exponents.
        snprintf(t, sizeof t, "%.*g", (int)(rng() % 20 + 1), v);
        check(t);
        // The halfway points between neighbouring floats and doubles, and a digit beside them: the
        // ties a reading must round to even, written out in full.
        float a;
        const uint32_t bits = (uint32_t)rng() & 0x7F7FFFFF;
        memcpy(&a, &bits, sizeof a);
        if (isfinite(nextafterf(a, INFINITY))) {
            const double mid = ((double)a + (double)nextafterf(a, INFINITY)) / 2;
            snprintf(t, sizeof t, "%.160f", mid);
            check(t);
            snprintf(t, sizeof t, "%.120e", mid);
            check(t);
        }
        if (i % 100 == 0 && isfinite(nextafter(v, INFINITY))) {   // long texts: a few suffice
            const long double dmid = ((long double)v + (long double)nextafter(v, INFINITY)) / 2;
            snprintf(t, sizeof t, "%.1100Lf", dmid);
            check(t);
            std::string above = t;
            above += "1";
            check(above);
        }
    }
    for (const char* text : { "0", "-0", "0.0", ".5", "5.", "-.25", "+3", "00001.500", "1e400", "-1e400", "1e-400",
                              "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
                              "1.7976931348623157e308", "1.7976931348623159e308", "3.4028235e38", "3.4028236e38",
                              "9.9e38", "1e39", "4e38", "-6e38", "1.4e-45", "7.006492321624085e-46", "7.006492321624086e-46", "2E-0005" })
        check(text);
    // Written out, the double's largest decade and the next: the largest double, values between 2^1024
    // and 2^1025 (past the largest, as "4e38" and "-6e38" above are for a float), 309 nines, 1 and 309
    // zeros.
    snprintf(t, sizeof t, "%.0f", DBL_MAX);
    for (const std::string& text : { std::string(t), "-" + std::string(t), "2" + std::string(308, '0'), "-35" + std::string(307, '0'),
                                     std::string(309, '9'), "1" + std::string(309, '0'), "-1" + std::string(309, '0') })
        check(text);
}

// What the module's reading takes where it could be in doubt; it reads no hexadecimal forms, as
// Windows' own C runtime does not.
TEST(Numbers, OnlyDecimalsAreNumbers)
{
    const struct {
        const char* text;
        size_t scanned;   // characters "%f" takes here; 0: no number
        float value;
    } cases[] = {
        { "0x10", 1, 0 }, { "-INF", 4, -INFINITY }, { " Infinity!", 9, INFINITY }, { "infinit", 3, INFINITY },
        { "1e", 1, 1 }, { "1e+", 1, 1 }, { "-", 0, 0 },
        { ".", 0, 0 }, { " \t 2.5ft", 6, 2.5f }, { "47,5", 2, 47 }, { "1.5e1x", 5, 15 }, { "", 0, 0 },
    };
    for (const auto& c : cases) {
        float v = -9;
        EXPECT_EQ(kiv_scan_float(c.text, &v), c.scanned) << c.text;
        EXPECT_EQ(v, c.scanned ? c.value : -9) << c.text;
    }
    {   // a null text: no number, nothing written
        float f = -9;
        double d = -9;
        int i = -9;
        EXPECT_EQ(kiv_scan_float(nullptr, &f) + kiv_read_decimal_float(nullptr, &f) + kiv_read_decimal(nullptr, &d) +
                      kiv_scan_int(nullptr, &i),
                  0u);
        EXPECT_EQ(kiv_scan_floats(nullptr, ',', &f, 1) + kiv_scan_ints(nullptr, ',', &i, 1), 0);
        EXPECT_EQ(f, -9);
        EXPECT_EQ(d, -9);
        EXPECT_EQ(i, -9);
    }
    for (const char* nan : { "nan", "-NaN(1a_2)x", "nan(" }) {
        float v = 0;
        EXPECT_EQ(kiv_scan_float(nan, &v), nan[0] == '-' ? 10u : 3u) << nan;
        EXPECT_TRUE(isnan(v)) << nan;
    }
    double d = -9;
    EXPECT_EQ(kiv_read_decimal("nan", &d), 0u) << "a plain decimal is digits";
    EXPECT_EQ(kiv_read_decimal(" 1", &d), 0u) << "no blanks before a plain decimal";
    EXPECT_EQ(kiv_read_decimal("1e5", &d), 1u) << "no exponent in a plain decimal";
    const struct {
        const char* text;
        size_t taken;
        int value;
    } ints[] = { { "  -42:", 5, -42 }, { "+7", 2, 7 }, { "99999999999", 11, INT_MAX }, { "-99999999999", 12, INT_MIN },
                 { "x", 0, 0 }, { "- 1", 0, 0 } };
    for (const auto& c : ints) {
        int v = -9;
        EXPECT_EQ(kiv_scan_int(c.text, &v), c.taken) << c.text;
        EXPECT_EQ(v, c.taken ? c.value : -9) << c.text;
    }
}

// Doubles cut to whole numbers and whole numbers made doubles, as the compiler's own conversions do
// them where they are defined (toward 0; rounded to nearest), a double beyond the 64-bit range giving
// the nearest end of it and NaN 0: at each end of the range, of each 32-bit half and of the double's
// exact integers, and just inside and outside them.
TEST(Numbers, WholeNumbersConvertAsTheCompilersConversionsDo)
{
    const double two63 = 9223372036854775808.0, two32 = 4294967296.0, two31 = 2147483648.0;
    const struct {
        double x;
        int64_t cut;
    } cuts[] = {
        { NAN, 0 }, { INFINITY, INT64_MAX }, { -INFINITY, INT64_MIN }, { 1e300, INT64_MAX }, { -1e300, INT64_MIN },
        { two63, INT64_MAX }, { nextafter(two63, 0), INT64_MAX - 1023 }, { nextafter(two63, INFINITY), INT64_MAX },
        { -two63, INT64_MIN }, { nextafter(-two63, 0), INT64_MIN + 1024 }, { nextafter(-two63, -INFINITY), INT64_MIN },
        { 0.0, 0 }, { -0.0, 0 }, { 0.99999, 0 }, { -0.99999, 0 }, { 1.5, 1 }, { -1.5, -1 },
        { two31 - 0.5, 2147483647 }, { two31, 2147483648 }, { two31 + 0.5, 2147483648 }, { -two31 - 0.5, -2147483648 },
        { two32 - 0.5, 4294967295 }, { two32, 4294967296 }, { two32 + 0.75, 4294967296 }, { -two32 + 0.5, -4294967295 },
        { 3 * two32 + two31 + 0.5, 3 * 4294967296 + 2147483648 }, { -(7 * two32 + two31 - 1), -(7 * 4294967296 + 2147483647) },
    };
    for (const auto& c : cuts) EXPECT_EQ(kiv_trunc64(c.x), c.cut) << c.x;
    std::mt19937_64 rng(11);
    for (int i = 0; i < 100000; ++i) {
        const double x = ldexp((double)(int64_t)rng(), -(int)(rng() % 64));   // every magnitude below 2^63
        ASSERT_EQ(kiv_trunc64(x), (int64_t)x) << x;
        const int64_t v = (int64_t)(rng() >> (rng() % 64));
        for (int64_t w : { v, (int64_t)(0 - (uint64_t)v) }) {
            const double ours = kiv_int64_to_double(w), theirs = (double)w;
            ASSERT_EQ(memcmp(&ours, &theirs, sizeof ours), 0) << w;
        }
    }
    for (int64_t w : { INT64_MIN, INT64_MAX, INT64_MIN + 1, (int64_t)0, (int64_t)-1, (int64_t)1, (int64_t)1 << 53, ((int64_t)1 << 53) + 1,
                       -((int64_t)1 << 53) - 1, (int64_t)0x7FFFFFFF, (int64_t)0x80000000, (int64_t)0xFFFFFFFF, (int64_t)0x100000000,
                       -(int64_t)0x80000000, -(int64_t)0x80000001, (int64_t)0x7FFFFFFFFFFFFC00 + 0x200 }) {
        const double ours = kiv_int64_to_double(w), theirs = (double)w;
        EXPECT_EQ(memcmp(&ours, &theirs, sizeof ours), 0) << w;
    }
}

// The module's numbers do not follow the FPU's rounding mode (nor its precision, which the 32-bit
// module's SSE2 code does not use): written and read with every rounding mode set, they are the
// ones above.
TEST(Numbers, TheFpusRoundingModeChangesNoNumber)
{
    std::mt19937_64 rng(3);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) values.push_back(generated(rng, i % 7));
    std::vector<std::string> expected;
    for (double v : values) {
        expected.push_back(ours("%f", v) + " " + ours("%.2f", v) + " " + ours("%07.4f", v));
        float f = 0;
        kiv_scan_float(expected.back().c_str(), &f);
        double d = 0;
        kiv_read_decimal(expected.back().c_str(), &d);
        expected.back() += " " + ours("%.9f", f) + " " + ours("%.17f", d);
    }
    for (int mode : { FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD }) {
        for (size_t i = 0; i < values.size(); ++i) {
            const double v = values[i];
            fesetround(mode);
            std::string got = ours("%f", v) + " " + ours("%.2f", v) + " " + ours("%07.4f", v);
            float f = 0;
            kiv_scan_float(got.c_str(), &f);
            double d = 0;
            kiv_read_decimal(got.c_str(), &d);
            got += " " + ours("%.9f", f) + " " + ours("%.17f", d);
            fesetround(FE_TONEAREST);
            ASSERT_EQ(got, expected[i]) << "rounding mode " << mode;
        }
    }
}
