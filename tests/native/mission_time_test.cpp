// The exported time-of-day value, natively under the sanitizers.
#include "common/mission_time.h"
#include <gtest/gtest.h>
#include <string>

// Exercises MissionTime from outside: at() builds a value through Init and text() renders it
// through ToStr, and each test checks through them the default and copied values, parsing by
// FromStr, the range check of IsValid, the comparison operators and a null output buffer.
static MissionTime at(unsigned h, unsigned m, unsigned s)
{
    MissionTime t;
    t.Init(h, m, s);
    return t;
}

static std::string text(const MissionTime& t, bool seconds)
{
    // Forty bytes leave room for the widest text the tests render, an hour of 4294967295, whose
    // ten digits come before ":00:00".
    char buf[40];
    t.ToStr(buf, seconds);
    return buf;
}

TEST(MissionTime, DefaultIsMidnightAndCopiesCarryAllFields)
{
    MissionTime t;
    EXPECT_EQ(text(t, true), "00:00:00");
    MissionTime a = at(9, 5, 3), b(a), c;
    c = a;
    EXPECT_EQ(text(b, true), "09:05:03");
    EXPECT_EQ(text(c, false), "09:05");
    EXPECT_EQ(c.GetHour(), 9u);
    EXPECT_EQ(c.GetMinute(), 5u);
    EXPECT_EQ(c.GetSecond(), 3u);
}

TEST(MissionTime, FromStrScansWhatItCanAndZeroesTheRest)
{
    struct Case {
        const char* in;
        const char* out;
        bool valid;
    } cases[] = { { "7:5", "07:05:00", true }, { "abc", "00:00:00", true }, { "23:59:59", "23:59:59", true },
                  { "12", "12:00:00", true }, { "1:2:3:4", "01:02:03", true }, { "", "00:00:00", true } };
    for (const auto& c : cases) {
        // Each case starts from 05:05:05, so a field the text does not give shows as 00 rather
        // than as a leftover 05.
        MissionTime t = at(5, 5, 5);
        EXPECT_TRUE(t.FromStr(c.in)) << c.in;
        EXPECT_EQ(text(t, true), c.out) << c.in;
        EXPECT_EQ(t.IsValid(), c.valid) << c.in;
    }
    MissionTime t = at(1, 2, 3);
    EXPECT_FALSE(t.FromStr(nullptr));
    EXPECT_EQ(text(t, true), "01:02:03") << "a null text leaves the value alone";

    // A minus sign scanned into the unsigned hour wraps to 4294967295; FromStr still reports
    // success, and only IsValid rejects it.
    EXPECT_TRUE(t.FromStr("-1:00:00"));
    EXPECT_EQ(t.GetHour(), 4294967295u);
    EXPECT_FALSE(t.IsValid());
}

TEST(MissionTime, RangeCheck)
{
    // Hours up to 24 inclusive pass, while 60 minutes or seconds fail.
    EXPECT_TRUE(at(24, 59, 59).IsValid());
    EXPECT_TRUE(at(0, 0, 0).IsValid());
    EXPECT_FALSE(at(25, 0, 0).IsValid());
    EXPECT_FALSE(at(0, 60, 0).IsValid());
    EXPECT_FALSE(at(0, 0, 60).IsValid());
}

TEST(MissionTime, ComparisonsAreConsistent)
{
    struct Case {
        MissionTime a, b;
        bool eq, lt, gt;
    } cases[] = {
        { at(10, 20, 30), at(10, 20, 30), true, false, false },
        { at(10, 20, 30), at(11, 21, 31), false, true, false },
        { at(10, 20, 30), at(10, 21, 31), false, true, false },   // hours equal: still different
        { at(10, 20, 30), at(10, 20, 31), false, true, false },
        { at(11, 0, 0), at(10, 59, 59), false, false, true },
        { at(4294967295u, 0, 0), at(1, 0, 0), false, false, true },   // unsigned fields
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.a, true) + " vs " + text(c.b, true));
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, !c.eq);
        EXPECT_EQ(c.a < c.b, c.lt);
        EXPECT_EQ(c.a > c.b, c.gt);
        // Swapping the operands of > must reproduce the < result, so both operators agree in every
        // case.
        EXPECT_EQ(c.b > c.a, c.lt);
    }
}

TEST(MissionTime, ToStrIgnoresNullBuffer)
{
    // The test passes by returning at all; no output is checked.
    at(1, 2, 3).ToStr(nullptr, true);
    SUCCEED();
}
