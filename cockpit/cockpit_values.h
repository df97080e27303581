// The cockpit dialogs' own conversions and checks, and the host's type codes for its value-text
// service. Nothing here needs the platform.
#pragma once
#include <stdint.h>

// Type codes of the host's value-text service.
enum {
    VALUE_VERTICAL_SPEED = 15,   // 16-bit signed, the user's units per minute
    VALUE_COM_FREQUENCY = 18,    // the host's 16-bit COM frequency code
    VALUE_LONGITUDE = 20,        // lon48
    VALUE_LATITUDE = 21,         // lat48
    VALUE_BCD4 = 25,             // four BCD digits: ADF frequency, transponder code
    VALUE_MACH = 28,             // unsigned 16.16
    VALUE_NAV_FREQUENCY = 50,    // the host's 16-bit NAV frequency code
    VALUE_ALTITUDE = 63,         // unsigned 16.16 metres, shown in feet or metres
    VALUE_AIRSPEED = 64,         // unsigned 16.16 knots
    VALUE_HEADING = 75,          // the host's 16-bit heading code
};

// The module's own limits.
enum : uint32_t {
    ALTITUDE_MAX = 0x76F20000u,   // 30450 m
    AIRSPEED_MAX = 0x03DE0000u,   // 990 knots
    MACH_MAX = 0x00020000u,       // 2.0
    ONE_FOOT = 19975u,            // one foot in 16.16 metres, added to altitudes parsed in feet
    ADF_MIN = 0x0200u,            // 200, four BCD digits
    ADF_MAX = 0x0999u,            // 999
};

// The vertical speed the dialog shows, from ap_vertical_speed (feet per minute, signed integer part
// in the high 16 bits): feet per minute, or metres per minute when metric.
int32_t kiv_vertical_speed_shown(uint32_t ap_vertical_speed, int metric);
// ap_vertical_speed for a speed entered in the user's units (the 16-bit value the host parsed).
uint32_t kiv_vertical_speed_stored(int16_t entered, int metric);
// The accepted range of an entered vertical speed: feet -6000 to 7000, metres -1828 to 2133.
void kiv_vertical_speed_range(int metric, int* lo, int* hi);

// An OBS course: exactly one integer read with "%d", 0 to 360.
int kiv_obs_parse(const char* text, int* degrees);

// Navigation modes: 0 off, 1 approach (glideslope and localizer), 2 localizer, 3 NAV1, 4 back course.
enum { NAV_FLAG_GLIDESLOPE, NAV_FLAG_LOCALIZER, NAV_FLAG_NAV1, NAV_FLAG_BACK_COURSE, NAV_FLAGS };
// The mode of the four flags (set when nonzero); -1 when they are no mode's combination.
int kiv_nav_mode_of(const uint32_t flags[NAV_FLAGS]);
// The flags of a mode; a mode outside 1 to 4 sets none.
void kiv_nav_mode_flags(int mode, uint32_t flags[NAV_FLAGS]);
