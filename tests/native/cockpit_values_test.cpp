// The cockpit dialogs' own conversions: vertical speed in feet and metres, OBS courses, navigation modes.
#include "cockpit/cockpit_values.h"
#include <gtest/gtest.h>
#include <climits>
#include <string>

// Builds a stored speed: v is cut to 16 signed bits and placed in the high half, leaving the low
// 16 bits zero; -500 gives 0xFE0C0000.
static uint32_t feet_per_minute(int v) { return (uint32_t)(uint16_t)(int16_t)v << 16; }

TEST(VerticalSpeed, ShownAndStoredInBothUnits)
{
    // Each row pairs a stored value with the whole number the dialog should show in feet (metric
    // 0) or metres (metric 1). The last row sets all 16 low bits and must still show -500.
    struct Case {
        uint32_t stored;
        int metric;
        int32_t shown;
    } shown[] = {
        { feet_per_minute(-500), 0, -500 }, { feet_per_minute(-500), 1, -152 }, { feet_per_minute(328), 1, 100 },
        { feet_per_minute(-331), 1, -100 }, { feet_per_minute(0), 1, 0 },       { feet_per_minute(7000), 0, 7000 },
        { feet_per_minute(-500) | 0xFFFF, 0, -500 },   // the fraction is dropped
    };
    // On failure the stored value is printed in hex, so its high half can be read off directly.
    for (const auto& c : shown)
        EXPECT_EQ(kiv_vertical_speed_shown(c.stored, c.metric), c.shown) << std::hex << c.stored << " metric " << c.metric;

    // Each row is a typed speed in the chosen unit and the stored value it must become. The
    // high-half encoding is the same one feet_per_minute builds.
    struct Entered {
        int16_t entered;
        int metric;
        uint32_t stored;
    } entered[] = {
        { 100, 1, feet_per_minute(328) }, { -100, 1, feet_per_minute(-331) }, { -500, 0, feet_per_minute(-500) },
        { 2133, 1, feet_per_minute(6998) }, { -1828, 1, feet_per_minute(-6000) },
    };
    for (const auto& c : entered)
        EXPECT_EQ(kiv_vertical_speed_stored(c.entered, c.metric), c.stored) << c.entered << " metric " << c.metric;

    // Metric speeds of -100 and 100 survive an open-OK cycle.
    for (int16_t m : { -100, 100 })
        EXPECT_EQ(kiv_vertical_speed_shown(kiv_vertical_speed_stored(m, 1), 1), m);

    // The typed range is -6000 to 7000 ft/min, or -1828 to 2133 m/min. Its metric top, 2133, is
    // stored as 6998 ft/min in the table above.
    int lo, hi;
    kiv_vertical_speed_range(0, &lo, &hi);
    EXPECT_EQ(lo, -6000);
    EXPECT_EQ(hi, 7000);
    kiv_vertical_speed_range(1, &lo, &hi);
    EXPECT_EQ(lo, -1828);
    EXPECT_EQ(hi, 2133);
}

// Every speed a pilot can type, in either unit, is stored so that the dialog shows it again as typed.
TEST(VerticalSpeed, EveryTypedSpeedShowsAgainAsTyped)
{
    // ASSERT rather than EXPECT, so that one broken conversion stops the sweep instead of
    // reporting thousands of neighbours.
    for (int metric : { 0, 1 }) {
        int lo, hi;
        kiv_vertical_speed_range(metric, &lo, &hi);
        for (int v = lo; v <= hi; ++v)
            ASSERT_EQ(kiv_vertical_speed_shown(kiv_vertical_speed_stored((int16_t)v, metric), metric), v)
                << v << (metric ? " m/min" : " ft/min");
    }
}

// Whatever the host state holds and whatever the host's parse gives: no undefined behaviour (the
// sanitizers watch) and results in the 16-bit range the field can show.
TEST(VerticalSpeed, EveryValueConvertsSafely)
{
    // Sweeps every high half with the low bit 0x8000 set. The stored result is thrown away, so
    // only the sanitizers judge that call.
    for (uint32_t high = 0; high <= 0xFFFF; ++high) {
        for (int metric : { 0, 1 }) {
            int32_t v = kiv_vertical_speed_shown(high << 16 | 0x8000, metric);
            ASSERT_GE(v, -32768) << high;
            ASSERT_LE(v, 32767) << high;
            (void)kiv_vertical_speed_stored((int16_t)(uint16_t)high, metric);
        }
    }
}

TEST(ObsCourse, ReadAsAnIntegerFrom0To360)
{
    // Leading blanks, a plus sign and trailing text are accepted, so "45abc" reads as 45. Values
    // outside 0 to 360, including overflowing ones, are refused.
    struct Case {
        const char* text;
        bool ok;
        int degrees;
    } cases[] = {
        { "0", true, 0 },     { "360", true, 360 }, { "7", true, 7 },       { "  45", true, 45 }, { "45abc", true, 45 },
        { "+12", true, 12 },  { "361", false, 0 },  { "-1", false, 0 },     { "abc", false, 0 },  { "", false, 0 },
        { "99999999999999999999", false, 0 },        { "-99999999999999999999", false, 0 },
    };
    for (const auto& c : cases) {
        // Preset to -5 so that a success that never writes d shows up; d is not checked after a
        // refusal.
        int d = -5;
        EXPECT_EQ(kiv_obs_parse(c.text, &d), c.ok ? 1 : 0) << "\"" << c.text << "\"";
        if (c.ok) EXPECT_EQ(d, c.degrees) << c.text;
    }
    // A null text with a null out pointer is refused rather than dereferenced.
    EXPECT_EQ(kiv_obs_parse(nullptr, nullptr), 0);
}

TEST(NavigationMode, EveryCombinationOfTheFourFlags)
{
    for (int bits = 0; bits < 16; ++bits) {
        uint32_t flags[NAV_FLAGS];
        for (int i = 0; i < NAV_FLAGS; ++i) flags[i] = (bits >> i) & 1 ? 7u : 0u;   // any nonzero value is set
        const bool gs = bits & 1, loc = bits & 2, nav = bits & 4, bc = bits & 8;
        // No flag gives 0 and gs with loc alone gives 1. Loc, nav or bc alone give 2, 3 and 4, and
        // any other mix gives -1; for example bits 1, gs alone, gives -1.
        int expected = !bits ? 0 : (gs && loc && !nav && !bc) ? 1 : (bits == 2) ? 2 : (bits == 4) ? 3 : (bits == 8) ? 4 : -1;
        EXPECT_EQ(kiv_nav_mode_of(flags), expected) << "flags " << bits;
    }
    const uint32_t written[6][NAV_FLAGS] = { { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 } };
    for (int mode = 0; mode <= 5; ++mode) {
        // Preset to 9, so every flag must be written, cleared ones included.
        uint32_t flags[NAV_FLAGS] = { 9, 9, 9, 9 };
        kiv_nav_mode_flags(mode, flags);
        for (int i = 0; i < NAV_FLAGS; ++i) EXPECT_EQ(flags[i], written[mode][i]) << "mode " << mode << " flag " << i;
        if (mode <= 4) EXPECT_EQ(kiv_nav_mode_of(flags), mode);
    }
    uint32_t flags[NAV_FLAGS];
    // An unknown negative mode must leave flags that read back as mode 0.
    kiv_nav_mode_flags(-1, flags);
    EXPECT_EQ(kiv_nav_mode_of(flags), 0);
}
