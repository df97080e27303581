#include "cockpit_values.h"
#include "../common/numbers.h"

int32_t kiv_vertical_speed_shown(uint32_t ap_vertical_speed, int metric)
{
    int32_t v = (int16_t)(uint16_t)(ap_vertical_speed >> 16);   // the fraction is dropped
    if (metric)
        v = (int32_t)((v + 1) * 0.304795);
    return v;
}

uint32_t kiv_vertical_speed_stored(int16_t entered, int metric)
{
    if (!metric)
        return (uint32_t)(uint16_t)entered << 16;
    int32_t m = entered;
    if (m < 0)
        m = m - 1;
    int32_t feet = (int32_t)(m * 3.28084);
    // The nearest feet that are shown as the metres typed: of the 3,962 speeds a pilot can type, 120
    // would otherwise come back one lower (235 m/min as 770 ft/min, shown as 234).
    while (kiv_vertical_speed_shown((uint32_t)feet << 16, 1) < entered && feet < 32767)
        ++feet;
    while (kiv_vertical_speed_shown((uint32_t)feet << 16, 1) > entered && feet > -32768)
        --feet;
    return (uint32_t)feet << 16;   // the integer part's low 16 bits, as a 16-bit field holds it
}

void kiv_vertical_speed_range(int metric, int* lo, int* hi)
{
    *lo = metric ? -1828 : -6000;
    *hi = metric ? 2133 : 7000;
}

// Read as "%d" reads an integer (blanks first, a sign, digits; what follows is ignored), without the
// undefined result a number beyond int would give the scan.
int kiv_obs_parse(const char* text, int* degrees)
{
    if (!text)
        return 0;
    int v = 0;
    if (!kiv_scan_int(text, &v) || v < 0 || v > 360)   // a number beyond int is held at its limit
        return 0;
    *degrees = v;
    return 1;
}

int kiv_nav_mode_of(const uint32_t flags[NAV_FLAGS])
{
    const bool gs = flags[NAV_FLAG_GLIDESLOPE] != 0, loc = flags[NAV_FLAG_LOCALIZER] != 0;
    const bool nav = flags[NAV_FLAG_NAV1] != 0, bc = flags[NAV_FLAG_BACK_COURSE] != 0;
    const int set = gs + loc + nav + bc;
    if (set == 0) return 0;
    if (set == 2 && gs && loc) return 1;
    if (set == 1 && loc) return 2;
    if (set == 1 && nav) return 3;
    if (set == 1 && bc) return 4;
    return -1;
}

void kiv_nav_mode_flags(int mode, uint32_t flags[NAV_FLAGS])
{
    for (int i = 0; i < NAV_FLAGS; ++i) flags[i] = 0;
    switch (mode) {
    case 1: flags[NAV_FLAG_GLIDESLOPE] = flags[NAV_FLAG_LOCALIZER] = 1; break;
    case 2: flags[NAV_FLAG_LOCALIZER] = 1; break;
    case 3: flags[NAV_FLAG_NAV1] = 1; break;
    case 4: flags[NAV_FLAG_BACK_COURSE] = 1; break;
    }
}
