// Position encodings, coordinate text and the coordinate parser, natively under the sanitizers.
#include "location/position.h"
#include "location/recent.h"
#include "common/last_error.h"
#include "common/numbers.h"
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

TEST(Encodings, KnownContainersBothWays)
{
    // The encoders in this test leave the low two bytes of each 48-bit container zero. The value
    // sits above them, so each expected pattern ends in 0000.
    uint64_t lat45 = __x_lattolat48(45);
    EXPECT_EQ(lat45, 0x004C4EAAFFB30000ull);
    // The decoded value misses 45 in its last digits. EXPECT_DOUBLE_EQ allows only a few units in
    // the last place, so any change to the scaling or rounding of either direction breaks this
    // check.
    EXPECT_DOUBLE_EQ(__x_lat48tolat(&lat45), 44.99999999990489);
    EXPECT_EQ(__x_lattolat48(-33.5), 0xFFC7318663C80000ull);

    uint64_t alt1000 = __x_alttoalt48(1000);
    EXPECT_EQ(alt1000, 0x000003E7FFFF0000ull);
    EXPECT_DOUBLE_EQ(__x_alt48toalt(&alt1000), 999.9999849740416);
    EXPECT_EQ(__x_alttoalt48(-1), 0xFFFFFFFF00010000ull);
    // A negative altitude too small to reach one unit encodes to 0. It does not encode to a
    // negative pattern like the one -1 gives, so the sign comes from the rounded value, not from
    // the input's sign.
    EXPECT_EQ(__x_alttoalt48(-0.00001), 0ull);

    uint64_t lon = __x_lontolon48(-122.25);
    EXPECT_EQ(lon, 0xA911111111110000ull);
    EXPECT_DOUBLE_EQ(__x_lon48tolon(&lon), -122.25000000000009);
    uint64_t lon180 = __x_lontolon48(180);
    EXPECT_EQ(lon180, 0x8000000000000000ull);
    // 180 encodes to the top bit alone and decodes exactly back to 180.
    EXPECT_EQ(__x_lon48tolon(&lon180), 180.0);
    uint64_t lonm180 = __x_lontolon48(-180);
    // -180 decodes to +180. Both ends of the range are one container value, and the decoder
    // reports it as east.
    EXPECT_EQ(__x_lon48tolon(&lonm180), 180.0);

    // From these patterns, 90 degrees is 2^30, so the 32-bit unsigned range spans one full turn.
    // That is why 360 wraps to 0 and -90 lands where 270 would.
    EXPECT_EQ(__x_degtodeg32(90), 0x40000000u);
    EXPECT_EQ(__x_degtodeg32(360), 0u);
    EXPECT_EQ(__x_degtodeg32(-90), 0xC0000000u);
    EXPECT_EQ(__x_degtodeg32(-0.5), 0xFFA4FA50u);
    // A negative heading decodes into the 0 to 360 range. The -0.5 input comes back as about
    // 359.5, with float-size error in the last digits.
    EXPECT_DOUBLE_EQ(__x_deg32todeg(0xFFA4FA50u), 359.5000000298023);
}

TEST(Encodings, DecodersIgnoreTheLowBytesAndFoldTheRange)
{
    // Setting every low bit must not change the result: the decoder reads only the upper bytes.
    uint64_t lat45 = __x_lattolat48(45) | 0xFFFF;
    EXPECT_DOUBLE_EQ(__x_lat48tolat(&lat45), 44.99999999990489);
    // Per the comment, 1.5 times this unit count is 135 degrees, shifted into the upper 32 bits.
    // The decoder folds it by 180 into -45 rather than rejecting it.
    uint64_t beyond = (uint64_t)(int64_t)(10001750.0 * 1.5) << 32;   // 135 degrees
    EXPECT_NEAR(__x_lat48tolat(&beyond), 135.0 - 180.0, 1e-6);
    uint64_t east270 = 0xC000000000000000ull;
    // The top two bits set is three quarters of a turn. The longitude decoder returns it as -90,
    // so values past 180 fold to the west.
    EXPECT_DOUBLE_EQ(__x_lon48tolon(&east270), -90.0);
}

// No encoder may have undefined behaviour, whatever double it is given.
TEST(Encodings, AnyDoubleIsSafe)
{
    // The list covers NaN of both signs, both infinities, the largest finite doubles, a subnormal,
    // negative zero, and values just past the 32-bit signed limits. These cover every out-of-range
    // conversion an encoder could attempt.
    const double awkward[] = { NAN, -NAN, INFINITY, -INFINITY, DBL_MAX, -DBL_MAX, 1e300, -1e300, DBL_MIN,
                               -0.0, 4294967296.0 * 1e9, -2147483648.0, 2147483648.0, 1e-320 };
    // The loop asserts nothing; it passes when every call returns without a fault.
    for (double d : awkward) {
        (void)__x_alttoalt48(d);
        (void)__x_lattolat48(d);
        (void)__x_lontolon48(d);
        (void)__x_degtodeg32(d);
        char buf[COORD_TEXT_CHARS];
        (void)__x_lat2string(d, buf, sizeof buf);
        (void)__x_lon2string(d, buf, sizeof buf);
    }
    // NaN encodes to 0, and positive infinity saturates the upper 32 bits at the largest positive
    // 32-bit value.
    EXPECT_EQ(__x_alttoalt48(NAN), 0u);
    EXPECT_EQ(__x_alttoalt48(INFINITY) >> 32, 0x7FFFFFFFu);
}

// latitude selects __x_lat2string when true and __x_lon2string when false. text is the exact
// expected output.
struct TextCase {
    bool latitude;
    double value;
    const char* text;
};

TEST(CoordinateText, SampleValues)
{
    // Zero and negative zero print with S or W: every N or E case here has a value above zero.
    // Latitude degrees take two digits and longitude three. Worked example: -33.8688 gives 0.8688
    // × 60 = 52.128 minutes, then 0.128 × 60 = 7.68 seconds. For 59.99999999, the seconds round to
    // 60.0000 and carry through the minutes into 60 degrees.
    const TextCase cases[] = {
        { true, 47.5, "N47:30:00.0000" },    { true, -0.5, "S00:30:00.0000" },    { true, 0, "S00:00:00.0000" },
        { true, -33.8688, "S33:52:07.6800" }, { false, -122.25, "W122:15:00.0000" }, { false, 2, "E002:00:00.0000" },
        { false, 0, "W000:00:00.0000" },      { true, -0.0, "S00:00:00.0000" },
        // Seconds that round to 60 carry into the minutes, and on into the degrees.
        { true, 10.1, "N10:06:00.0000" },     { true, 59.99999999, "N60:00:00.0000" },
        { false, -179.999999999, "W180:00:00.0000" },
    };
    for (const auto& c : cases) {
        char buf[COORD_TEXT_CHARS];
        const char* t = c.latitude ? __x_lat2string(c.value, buf, sizeof buf) : __x_lon2string(c.value, buf, sizeof buf);
        ASSERT_NE(t, nullptr) << c.value;
        EXPECT_STREQ(t, c.text) << c.value;
        // On success the function returns the caller's own buffer, not a copy.
        EXPECT_EQ(t, buf);
    }
}

TEST(CoordinateText, BuffersShortNullAndCut)
{
    // Each text's smallest buffer (a latitude's 15 bytes, a longitude's 16), one byte less and more.
    const struct {
        // Both text writers share this signature, so one table can exercise either.
        char* (*write)(double, char*, size_t);
        double value;
        size_t size;
        const char* text;   // null: refused as too small
    } sizes[] = {
        { __x_lat2string, 47.5, 14, nullptr },
        { __x_lat2string, 47.5, 15, "N47:30:00.0000" },
        { __x_lat2string, 47.5, 16, "N47:30:00.0000" },
        { __x_lon2string, -122.25, 15, nullptr },
        { __x_lon2string, -122.25, 16, "W122:15:00.0000" },
        { __x_lon2string, -122.25, 17, "W122:15:00.0000" },
    };
    for (const auto& c : sizes) {
        char buf[32];
        // The buffer is filled with '#' and terminated at its end. A write beyond c.size therefore
        // shows as a changed byte.
        memset(buf, '#', sizeof buf - 1);
        buf[sizeof buf - 1] = 0;
        // The error is reset before each case, so a code left by an earlier case cannot satisfy
        // the check.
        kiv_set_last_error(0);
        const char* written = c.write(c.value, buf, c.size);
        if (!c.text) {
            EXPECT_EQ(written, nullptr) << c.value << " into " << c.size;
            // A buffer one byte short is refused outright with code 122; nothing is cut to fit.
            EXPECT_EQ(kiv_last_error(), 122u) << c.value << " into " << c.size;
        } else {
            EXPECT_EQ(written, buf) << c.value << " into " << c.size;
            EXPECT_STREQ(buf, c.text) << c.value << " into " << c.size;
            // The first byte outside the allowed size must still be '#'.
            EXPECT_EQ(buf[c.size], '#') << "written past the buffer: " << c.value << " into " << c.size;
        }
    }
    char buf[16];

    // A null buffer with size 0 makes the writer use storage of its own. This call is accepted and
    // returns that storage.
    const char* shared = __x_lat2string(47.5, nullptr, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(shared, "N47:30:00.0000");
    // A second null-buffer latitude call returns the same pointer, so its text overwrites the
    // earlier one. Longitude has separate storage.
    EXPECT_EQ(__x_lat2string(-1, nullptr, 0), shared) << "the module's own latitude buffer";
    EXPECT_NE(__x_lon2string(1, nullptr, 0), shared);

    // A large value is cut to the buffer, never past it.
    char small[15];
    // 123456.5 is far outside any latitude, yet it is written: the longer text is cut to 14
    // characters plus the terminator.
    ASSERT_NE(__x_lat2string(123456.5, small, sizeof small), nullptr);
    EXPECT_EQ(strlen(small), 14u);

    kiv_set_last_error(0);
    // NaN is refused with code 87, while the cut-off case above was accepted.
    EXPECT_EQ(__x_lat2string(NAN, buf, sizeof buf), nullptr);
    EXPECT_EQ(kiv_last_error(), 87u);
    // This out-of-range longitude is refused; its error code is not checked.
    EXPECT_EQ(__x_lon2string(-1e12, buf, sizeof buf), nullptr);
}

// Each case holds the expected return and value for both the latitude and the longitude parser on
// the same text.
struct ParseCase {
    const char* text;
    bool lat_ok;
    double lat;
    bool lon_ok;
    double lon;
};

// A text is read as far as the reading's buffer holds it: 259 characters and its end; one more, and
// it is refused, whatever the characters are.
TEST(CoordinateParser, ATextUpToTheReadingsBufferIsReadAndALongerOneRefused)
{
    const struct {
        size_t length;
        bool read;
    } cases[] = { { 258, true }, { 259, true }, { 260, false }, { 261, false } };
    for (const auto& c : cases) {
        // Both starts read as 47.5, one with a hemisphere letter and one without. Padding with
        // spaces therefore changes only the length, never the value.
        for (const std::string& start : { std::string("N47 30"), std::string("47 30 ") }) {
            std::string text = start;
            text.resize(c.length, ' ');
            // The value is preset to -1 so that an accepted reading visibly replaces it.
            double value = -1;
            kiv_set_last_error(0);
            EXPECT_EQ(__x_latstringtodouble(text.c_str(), &value), c.read ? 1 : 0) << c.length << " characters";
            if (c.read) EXPECT_EQ(value, 47.5) << c.length << " characters";
        }
    }
}

TEST(CoordinateParser, SampleTexts)
{
    // S, W, a minus sign or a lowercase s makes the value negative. When two letters appear, the
    // last one decides, as in "47 30 S N". A text with no digits reads as 0 and is accepted.
    // Latitude is refused above 60, and longitude above 180. Worked example: in "1e39" the e
    // separates, so it reads as 1 degree 39 minutes, which is 1 + 39/60 = 1.65.
    const ParseCase cases[] = {
        { "N47:30:00.0000", true, 47.5, true, 47.5 },
        { "47 30 N", true, 47.5, true, 47.5 },
        { "47*30'00\"", true, 47.5, true, 47.5 },
        { "47\xB0" "30'00\" N", true, 47.5, true, 47.5 },   // the degree sign separates like *
        { "47\xB0" "30", true, 47.5, true, 47.5 },
        { "47.5", true, 47.5, true, 47.5 },
        { "S47 30", true, -47.5, true, -47.5 },
        { "-47 30", true, -47.5, true, -47.5 },
        { "47 30 s", true, -47.5, true, -47.5 },
        { "47 30 W", true, -47.5, true, -47.5 },
        { "47 30 S N", true, 47.5, true, 47.5 },
        { "", true, 0, true, 0 },
        { "abc", true, 0, true, 0 },
        { "47,30", true, 47, true, 47 },
        { "60", true, 60, true, 60 },
        { "61", false, 0, true, 61 },
        { "180 0 0", false, 0, true, 180 },
        { "181", false, 0, false, 0 },
        { "47 60", true, 48, true, 48 },
        { "47 61", false, 0, false, 0 },
        { "-47 -30", false, 0, false, 0 },
        { "  \t e 7 30 ", true, 7.5, true, 7.5 },
        // Hemisphere letters are separators, so "nan", "inf" and exponents never reach the number reader.
        { "nan", true, 0, true, 0 },
        { "47 nan", true, 47, true, 47 },
        { "1e39", true, 1.65, true, 1.65 },
        // Numbers too large for a float become infinite and are refused.
        { "9999999999999999999999999999999999999999", false, 0, false, 0 },
        // A number is plain decimals, whatever else a C library's "%f" reads: a hexadecimal text is
        // the number 0 and letters after it (never 16 for "0x10", nor 2^200 here). The go-to dialog
        // refuses such a text, as its other digits are left unused.
        { "0x1p200", true, 0, true, 0 },
        { "0x10 30", true, 0.5, true, 0.5 },
        { "+.5", true, 0.5, true, 0.5 },
    };
    for (const auto& c : cases) {
        // r is preset to 99. Refused cases expect 0, so the parser writes 0 even when it refuses.
        double r = 99;
        kiv_set_last_error(0);
        EXPECT_EQ(__x_latstringtodouble(c.text, &r), c.lat_ok ? 1 : 0) << c.text;
        EXPECT_DOUBLE_EQ(r, c.lat) << c.text;
        // A refused latitude sets code 87. The longitude parser's code is checked only for the
        // long text below.
        if (!c.lat_ok) EXPECT_EQ(kiv_last_error(), 87u) << c.text;
        r = 99;
        EXPECT_EQ(__x_lonstringtodouble(c.text, &r), c.lon_ok ? 1 : 0) << c.text;
        EXPECT_DOUBLE_EQ(r, c.lon) << c.text;
    }
    double r;
    EXPECT_EQ(__x_latstringtodouble("47.123456", &r), 1);
    EXPECT_DOUBLE_EQ(r, 47.12345504760742) << "the numbers are read as 32-bit floats";
    // A null text is accepted and reads as 0.
    EXPECT_EQ(__x_latstringtodouble(nullptr, &r), 1);
    EXPECT_EQ(r, 0);
    kiv_set_last_error(0);
    EXPECT_EQ(__x_latstringtodouble("47", nullptr), 0);
    EXPECT_EQ(kiv_last_error(), 87u);
    std::string long_text(300, '1');
    EXPECT_EQ(__x_lonstringtodouble(long_text.c_str(), &r), 0);
    // The error was last set to 87 by the null-output call. Seeing 8 shows that the longitude
    // parser wrote its own code for the over-long text.
    EXPECT_EQ(kiv_last_error(), 8u) << "longer than the work buffer";
}

TEST(Normaliser, SignSeparatorsAndSizes)
{
    struct Case {
        const char* in;
        int sign;
        const char* out;
    } cases[] = {
        { "  n47:30:00", 1, "47 30 00" }, { "w 122 15", -1, "122 15" }, { "47  30\t\t00  ", 1, "47 30 00" },
        { "-12", -1, "12" },              { "12s", -1, "12" },          { "x1y", 1, "X1Y" },
        { "+5", 1, "+5" },                { "   ", 1, "" },              { "\xE9" "5", 1, "\xE9" "5" },
    };
    for (const auto& c : cases) {
        char out[64];
        // Filling with 'Z' lets the check on the last byte show that the whole output is cleared,
        // not just terminated.
        memset(out, 'Z', sizeof out);
        EXPECT_EQ(__xyzzy_normalize_string(c.in, out, sizeof out), c.sign) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(out[sizeof out - 1], 0) << "the whole buffer is cleared";
    }
    char out[4];
    kiv_set_last_error(0);
    // "1234" needs five bytes with its terminator, so four are refused with code 8. "123" fits
    // exactly.
    EXPECT_EQ(__xyzzy_normalize_string("1234", out, 4), 0);
    EXPECT_EQ(kiv_last_error(), 8u);
    EXPECT_EQ(__xyzzy_normalize_string("123", out, 4), 1);
    // A null input, null output or zero size each returns 0; only the first one's error code is
    // checked.
    EXPECT_EQ(__xyzzy_normalize_string(nullptr, out, 4), 0);
    EXPECT_EQ(kiv_last_error(), 87u);
    EXPECT_EQ(__xyzzy_normalize_string("1", nullptr, 4), 0);
    EXPECT_EQ(__xyzzy_normalize_string("1", out, 0), 0);
}

TEST(StoredPosition, ValuesAreScannedAndRenderedOrRefused)
{
    struct Case {
        const char* value;
        int units;
        bool ok;
        const char* texts[4];
    } cases[] = {
        { "47.500000,-122.250000,304.80,90.00", 0, true, { "N47:30:00.0000", "W122:15:00.0000", "999.99", "90.00" } },
        { "47.500000,-122.250000,304.80,90.00", 2, true, { "N47:30:00.0000", "W122:15:00.0000", "304.80", "90.00" } },
        { "1,2,-1.00,-1.00", 0, true, { "N01:00:00.0000", "E002:00:00.0000", "-1.00", "-1.00" } },
        { "1,2,3", 0, false, {} },
        { "1;2;3;4", 0, false, {} },         // "%f,%f,%f,%f": a comma straight after each number
        { "1 ,2,3,4", 0, false, {} },
        { "1, 2,\t3,4", 2, true, { "N01:00:00.0000", "E002:00:00.0000", "3.00", "4.00" } },   // blanks before a number
        { "", 0, false, {} },
        { "nan,2,3,4", 0, false, {} },
        { "1,inf,3,4", 0, false, {} },
        { "1,2,1e39,4", 0, false, {} },
        { "3e38,2,3,4", 0, false, {} },   // finite, but no coordinate text can show it
        { "1,2,3,inf", 0, false, {} },
        { "1,2,3,nan", 0, false, {} },
    };
    for (const auto& c : cases) {
        float numbers[4];
        GotoEntry e;
        // The entry is zeroed so that every text field starts empty.
        memset(&e, 0, sizeof e);
        kiv_set_last_error(0);
        // The filler runs only after the scan succeeds. A refusal by either step must leave code
        // 13.
        int ok = kiv_scan_position_value(c.value, numbers) && kiv_fill_position_entry(&e, numbers, c.units);
        EXPECT_EQ(ok, c.ok ? 1 : 0) << c.value;
        if (!c.ok) {
            EXPECT_EQ(kiv_last_error(), 13u) << c.value;
            continue;
        }
        EXPECT_STREQ(e.lattext, c.texts[0]);
        EXPECT_STREQ(e.lontext, c.texts[1]);
        EXPECT_STREQ(e.alttext, c.texts[2]);
        EXPECT_STREQ(e.hdgtext, c.texts[3]);
    }
}

// A value an earlier module wrote while the process's C runtime had a decimal comma reads as the
// place it stood for; texts of another shape keep their reading with points.
TEST(StoredPosition, ValuesWrittenWithDecimalCommasReadAsTheirPlaces)
{
    // Only the exact shape is reinterpreted: seven commas, with six, six, two and two decimals and
    // nothing after. Any other text keeps the reading with points.
    const struct {
        const char* value;
        const char* same_as;   // null: not of that shape, read as before
    } cases[] = {
        { "46,683334,7,877778,579,11,52,00", "46.683334,7.877778,579.11,52.00" },
        { "59,000000,59,000000,-1,00,-1,00", "59.000000,59.000000,-1.00,-1.00" },
        { "-33,868801,-151,209305,0,00,359,99", "-33.868801,-151.209305,0.00,359.99" },
        { "47,333333,8,333333,100,00,45,00", "47.333333,8.333333,100.00,45.00" },
        { "1,2,-1.00,-1.00", nullptr },                      // three commas: numbers with points
        { "46,68333,7,877778,579,11,52,00", nullptr },       // five decimals: not what was written
        { "46,683334,7,877778,579,11,52,00,", nullptr },     // more after it
        { "46,683334,7,877778,579,11,52,0", nullptr },
    };
    for (const auto& c : cases) {
        float got[4], expected[4];
        ASSERT_TRUE(kiv_scan_position_value(c.value, got)) << c.value;
        if (!c.same_as) {
            // For the other shape, the first stored number must equal what kiv_scan_float alone
            // reads from the text's start. For "1,2,-1.00,-1.00" that is 1.
            float first = 0;
            kiv_scan_float(c.value, &first);
            EXPECT_EQ(got[0], first) << c.value << ": read as numbers with points";
            continue;
        }
        ASSERT_TRUE(kiv_scan_position_value(c.same_as, expected));
        // memcmp compares the four floats bit for bit, so even a different zero sign would fail.
        EXPECT_EQ(memcmp(got, expected, sizeof got), 0) << c.value;
    }
}

// The helper zeroes the entry first, so all text fields are empty and only the four numbers differ
// between cases.
static GotoEntry entry(double lat, double lon, double alt, double hdg)
{
    GotoEntry e;
    memset(&e, 0, sizeof e);
    e.lat = lat;
    e.lon = lon;
    e.alt = alt;
    e.hdg = hdg;
    return e;
}

// Two entries are one place when the file would hold latitudes and longitudes for them that read back
// alike, and the same whole numbers of altitude and heading.
TEST(StoredPosition, SamePlaceWhenStoredAndReadBackAlike)
{
    // Latitude and longitude compare as the floats the file would hold. Altitude and heading are
    // cut toward zero to whole numbers: -10.5 becomes -10, and 304.99 against 305.0 is 304 against
    // 305. Near 47.5 floats are about 3.8e-6 apart, so 47.500001 rounds to 47.5. Near 8 they are
    // about 9.5e-7 apart, so 8.000001 is a different float.
    struct Case {
        const char* name;
        GotoEntry a, b;
        bool equal;
    } cases[] = {
        { "a ten-thousandth of a degree apart", entry(47.5, 8, 300, 90), entry(47.5001, 8, 300, 90), false },
        { "a millionth apart, read back as one float", entry(47.5, 8, 300, 90), entry(47.500001, 8, 300, 90), true },
        { "a millionth apart where floats are finer", entry(47.5, 8, 300, 90), entry(47.5, 8.000001, 300, 90), false },
        { "altitudes within a meter", entry(47.5, -122.25, 304.80, 90), entry(47.5, -122.25, 304.20, 90), true },
        { "altitudes across a whole meter", entry(47.5, -122.25, 304.99, 90), entry(47.5, -122.25, 305.0, 90), false },
        { "altitudes below the sea, cut toward zero", entry(47.5, 8, -10.0, 90), entry(47.5, 8, -10.5, 90), true },
        { "headings a whole degree apart", entry(47.5, 8, 300, 90), entry(47.5, 8, 300, 91), false },
        { "headings 90 and 180", entry(47.5, 8, 300, 90.00), entry(47.5, 8, 300, 180.00), false },
        { "no altitude and none", entry(47.5, 8, -1, -1), entry(47.5, 8, -1, -1), true },
        { "read from the file, picked again", entry((float)46.683334, (float)7.877778, 579.11, 52),
          entry(46.6833336, 7.8777779, 579.12, 52), true },
        { "read from the file, typed again (N26:37:00 E133:35:01)", entry((float)26.616667, (float)133.583611, 100, 90),
          entry(26.0 + 37.0 / 60, 133.0 + 35.0 / 60 + 1.0 / 3600, 100, 90), true },
        { "the same six decimals, rounded apart by the last bits", entry(0.3499999940395355, -0.699999988079071, 1, 1),
          entry(0.35, -0.7, 1, 1), true },
        { "south of the equator by less than the last decimal", entry(-0.0000001, 10, 1, 1), entry(0.0, 10, 1, 1), true },
        { "not a number", entry(NAN, 8, 1, 1), entry(NAN, 8, 1, 1), false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv_position_entries_equal(&c.a, &c.b), c.equal ? 1 : 0) << c.name;
        // Each pair is checked in both orders, so the comparison must be symmetric.
        EXPECT_EQ(kiv_position_entries_equal(&c.b, &c.a), c.equal ? 1 : 0) << c.name << ", the other way round";
    }
}

// A stored position is shown as coordinate text with four decimals of seconds; picked and read back
// from that text it is the same place again.
TEST(StoredPosition, ReadBackFromItsCoordinateTextIsTheSamePlace)
{
    // The 0.35 case is stored as the float 0.34999999, which is 20.9999996 minutes. Its seconds
    // round to 60.0000 and carry to 21 minutes.
    const char* const stored[] = {
        "46.683334,7.877778,579.11,52.00",        // north and east
        "-33.868820,-151.209290,12.00,270.00",    // south and west
        "0.350000,-0.700000,0.00,0.00",           // seconds text rounds up to the whole minute
        "-0.000000,0.000000,-1.00,-1.00",
    };
    for (const char* value : stored) {
        float numbers[4];
        GotoEntry listed;
        memset(&listed, 0, sizeof listed);
        ASSERT_TRUE(kiv_scan_position_value(value, numbers) && kiv_fill_position_entry(&listed, numbers, 2)) << value;
        // Only the latitude and longitude are replaced with values parsed back from the shown
        // texts. Altitude and heading stay as listed, so the check covers just the coordinate
        // round trip.
        GotoEntry picked = listed;
        ASSERT_TRUE(__x_latstringtodouble(listed.lattext, &picked.lat)) << listed.lattext;
        ASSERT_TRUE(__x_lonstringtodouble(listed.lontext, &picked.lon)) << listed.lontext;
        EXPECT_EQ(kiv_position_entries_equal(&listed, &picked), 1)
            << value << " shown as " << listed.lattext << " " << listed.lontext;
    }
}
