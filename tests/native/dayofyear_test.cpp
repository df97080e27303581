// Day of the year, natively under the sanitizers.
#include "module/clock.h"
#include <gtest/gtest.h>
#include "common/last_error.h"
#include <limits.h>

TEST(DayOfYear, LeapYearsTheReformAndRefusedInput)
{
    // 1500 counts as leap but 1700 and 1900 do not, and 10/15/1582 follows 10/4/1582 directly.
    // Days past a month's end, zero and negatives pass straight into the count.
    struct Case {
        int month, day, year, expected;
    } cases[] = {
        { 1, 1, 2003, 1 },     { 12, 31, 2003, 365 }, { 12, 31, 2004, 366 }, { 3, 1, 2000, 61 },
        { 3, 1, 1900, 60 },    { 3, 1, 1500, 61 },    { 3, 1, 1700, 60 },    { 3, 1, 1600, 61 },
        { 6, 9, 2003, 160 },   { 10, 4, 1582, 277 },  { 10, 15, 1582, 278 }, { 11, 1, 1582, 295 },
        { 12, 31, 1582, 355 }, { 2, 31, 2003, 62 },   { 1, 0, 2003, 0 },     { 1, -5, 2003, -5 },
        { 3, 1, -4, 61 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(__x_dayofyear(c.month, c.day, c.year), c.expected) << c.month << "/" << c.day << "/" << c.year;

    const int refused[][3] = { { 13, 1, 2003 }, { 0, 1, 2003 }, { 1, 32, 2003 }, { INT_MIN, 1, 2003 }, { 1, INT_MAX, 2003 } };
    for (const auto& r : refused) {
        // Cleared first, so the 87 can only come from this call.
        kiv_set_last_error(0);
        EXPECT_EQ(__x_dayofyear(r[0], r[1], r[2]), -1);
        EXPECT_EQ(kiv_last_error(), 87u);
    }
    // Extreme years and days stay defined.
    EXPECT_EQ(__x_dayofyear(12, INT_MIN, INT_MAX), INT_MIN + 334);
    // Year INT_MIN divides by 400 and so is leap, giving 366. Year INT_MAX is odd, so December 1
    // starts at 334.
    EXPECT_EQ(__x_dayofyear(12, 31, INT_MIN), 366);
}
