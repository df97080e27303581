// Day of the year, counted from 1, with the Gregorian reform of October 1582.
#include "clock.h"
#include "../common/last_error.h"

// Entry 0 is unused so that a month number indexes its own length; February is corrected for leap
// years below.
static const int __m_Monthsize[13] = { 0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

static int is_leap(int year)
{
    // From 1582 the Gregorian rule applies (1700 is not a leap year); before it every fourth year
    // is (1500 is).
    if (year >= 1582)
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return year % 4 == 0;
}

int __x_dayofyear(int month, int day, int year)
{
    if (month < 1 || month > 12 || day > 31) {
        kiv_set_last_error(KIV_ERROR_INVALID_PARAMETER);
        return -1;
    }
    // 15 October 1582 becomes day 5, plus 273 for January to September, giving 278, the day after
    // 4 October (277).
    if (year == 1582 && month == 10 && day >= 15)
        day -= 10;
    int sum = 0;
    for (int m = 1; m < month; ++m) {
        int length = __m_Monthsize[m];
        if (m == 2 && is_leap(year))
            length = 29;
        // October 1582 counts 21 days, so November and December of that year lose the ten dropped
        // days.
        if (m == 10 && year == 1582)
            length = 21;
        sum += length;
    }
    return day + sum;
}
