/*
 * Sets the host's date and simulation clock either from the computer's local time or to a fixed
 * date and time, and keeps the Set Local Time menu item (0x810d) checked only while the computer's
 * time is used. __x_set_time does the work; __x_setlocaltime uses it silently, and
 * __x_end_local_time clears the local-time mode.
 */
#include "clock.h"
#include "host.h"
#include "menu.h"
#include "globals.h"
#include "../common/numbers.h"

int __x_set_time(int reset, int announce)
{
    int year, day, hour, minute, second;
    if (!reset) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        year = now.wYear;
        hour = now.wHour;
        minute = now.wMinute;
        second = now.wSecond;
        // The host takes the date as a day of the year, not a month and day.
        day = __x_dayofyear(now.wMonth, now.wDay, now.wYear);
        host_set_menu_item_state(0x810d, ITEM_CHECKED);
    } else {
        year = 1942;
        day = 160;
        hour = 14;
        minute = 0;
        second = 0;
        host_set_menu_item_state(0x810d, ITEM_NORMAL);
    }
    // The date call takes no seconds, so the seconds reach the host only through the clock call
    // below.
    host_set_date_time((uint32_t)year, (uint32_t)day, (uint32_t)hour, (uint32_t)minute);
    host_set_clock((uint8_t)hour, (uint8_t)minute, (uint8_t)second);
    if (announce) {
        char text[260];
        kiv_format(text, sizeof text, "Clock set to %02d:%02d", hour, minute);
        host_show_message(3, text);
    }
    // Returns 1 whichever branch ran.
    return 1;
}

int __x_setlocaltime(void)
{
    return __x_set_time(0, 0);
}

void __x_end_local_time(void)
{
    __g_systime = 0;
    host_set_menu_item_state(0x810d, ITEM_NORMAL);
}
