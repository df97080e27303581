// The module in a host process and thread whose state belongs to others: the C runtime's locale (set
// by the host or another module), and in 32-bit code the x87 FPU's precision, rounding and exception
// masks (set by Direct3D on the host's thread). One pilot's session runs in the default state and in
// each such state, and every number it meets (the texts shown, the records the host gets, the file
// of recent positions, the refusals, the debug lines, MissionTime's text) must be the same.
#include "fixture.h"
#include "ui.h"
#include "location/position.h"
#include "resources/resource.h"
#include "whole_positions.h"
#include <locale.h>
#include <algorithm>
#include <functional>

namespace {

enum { UNITS = 3096, USER_POSITION = 1376, HAS_AUTOPILOT = 1888, AP_MASTER = 1976, AP_ALT_HOLD = 1996,
       AP_ALTITUDE = 2000 };

// The x87 FPU's control word: bits 0 to 5 mask its exceptions, 8 and 9 set its precision (00 single),
// 10 and 11 its rounding (11 toward zero).
enum : uint16_t { X87_PRECISION = 0x300, X87_ROUNDING = 0xC00, X87_CHOP = 0xC00,
                  X87_INVALID = 0x01, X87_ZERO_DIVIDE = 0x04, X87_OVERFLOW = 0x08 };

uint16_t x87_control()
{
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void set_x87_control(uint16_t cw)
{
    asm volatile("fnclex\n\tfldcw %0" : : "m"(cw));
}

struct HostState {
    const char* name;
    bool decimal_comma;      // the process's C runtime in a locale that writes a decimal comma
    bool x87;                // the x87 control word below on the host's thread (32-bit code only)
    uint16_t clear, set;     // bits of the control word cleared, then set
};

const HostState kStates[] = {
    { "DecimalComma", true, false, 0, 0 },
#if defined(__i386__)
    { "DecimalCommaSinglePrecision", true, true, X87_PRECISION, 0 },
    { "DecimalCommaSinglePrecisionChop", true, true, X87_PRECISION | X87_ROUNDING, X87_CHOP },
    { "DecimalCommaSinglePrecisionChopExceptionsUnmasked", true, true,
      X87_PRECISION | X87_ROUNDING | X87_INVALID | X87_ZERO_DIVIDE | X87_OVERFLOW, X87_CHOP },
#endif
};

// The names Wine's C runtime (msvcrt) takes for German; the first it knows is used.
const char* const kGermanLocales[] = { "German_Germany.1252", "German", "de-DE", "deu" };

std::string set_decimal_comma_locale()
{
    for (const char* name : kGermanLocales)
        if (setlocale(LC_ALL, name) && localeconv()->decimal_point[0] == ',') return name;
    setlocale(LC_ALL, "C");
    return "";
}

std::string hex(const void* bytes, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = ((const unsigned char*)bytes)[i];
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// 128 recent positions as a pilot's file holds them, with decimals in every field.
std::string stored_positions()
{
    std::string file = "[Main]\nEnableDebug=1\n[Positions]\n";
    for (int i = 0; i < 128; ++i) {
        const int lat = -89 + (i * 37) % 179, lon = -179 + (i * 53) % 359;
        file += "Position." + std::to_string(i) + "=" + std::to_string(lat) + "." + std::to_string(100000 + i * 7919 % 900000).substr(0, 6) +
                "," + std::to_string(lon) + ".333333," + (i % 4 ? std::to_string(i * 37) + ".45" : "-1.00") + "," +
                (i % 5 ? std::to_string(i % 360) + ".50" : "-1.00") + "\n";
    }
    return file;
}

// Ok's answer when it refuses: the status line, which the dialog sets and keeps while it stays open.
std::string status_after(ui::Window& d, bool by_enter)
{
    d.set_text(IDC_GOTO_STATUS, "");
    if (by_enter)
        d.enter();
    else
        d.click(IDOK);
    std::string s;
    ui::until([&] {
        if (!d.exists()) {
            s = "(closed)";
            return true;
        }
        try {
            s = d.text(IDC_GOTO_STATUS);
        } catch (const ui::Failure&) {
            // the dialog is going
        }
        return !s.empty();
    }, "the status line after Ok");
    return s;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

} // namespace

class HostStateTest : public ModuleTest, public ::testing::WithParamInterface<HostState> {
protected:
    std::vector<std::string> seen;
    void note(const std::string& what, const std::string& value) { seen.push_back(what + ": " + value); }

    void go_to(const std::function<void(ui::Window&)>& steps)
    {
        EXPECT_UI([&] { host->command(0x820a); }, [&] {
            auto d = ui::wait_for("Go to exact location...");
            steps(d);
            d.wait_closed();
        });
    }
    void note_aircraft(const std::string& what)
    {
        note(what + ", the host's record", hex(host->state() + USER_POSITION, 36));
    }
    void note_file(const std::string& what)
    {
        char buf[32768];
        DWORD n = GetPrivateProfileSectionA("Positions", buf, sizeof buf, config_path().c_str());
        int lines = 0;
        for (const char* p = buf; p < buf + n && *p; p += strlen(p) + 1, ++lines) note(what, p);
        note(what + ", lines", std::to_string(lines));
    }
    void note_fields(ui::Window& d, const std::string& what)
    {
        for (int id : { IDC_GOTO_LAT, IDC_GOTO_LON, IDC_GOTO_ALT, IDC_GOTO_HDG }) note(what + " " + std::to_string(id), d.text(id));
    }

    // A fresh host and module on the same files, the session's steps, and what it met.
    std::vector<std::string> session(const std::function<void()>& enter_state, const std::function<void()>& leave_state)
    {
        seen.clear();
        if (host && host->module()) stop();
        host.reset();
        write_config(stored_positions());
        intercept::reset();
        intercept::set_clock(2026, 12, 13, 10, 20, 30);
        host = std::make_unique<vantor::Host>(dir);
        // The aircraft at exactly 45 degrees north, 304.8 m, heading 90.
        PositionRecord r = {};
        r.lat48 = __x_lattolat48(45.0);
        r.lon48 = __x_lontolon48(-122.25);
        r.alt48 = __x_alttoalt48(304.8);
        r.heading32 = 0x40000000;
        memcpy(host->state() + USER_POSITION, &r, 36);
        field<uint16_t>(UNITS) = 0;
        field<uint32_t>(HAS_AUTOPILOT) = 1;
        field<uint32_t>(AP_MASTER) = 1;
        field<uint32_t>(AP_ALT_HOLD) = 1;

        enter_state();
        const uint16_t control = x87_control();
        start_with_menu();
        host->event(0x40);

        // The recent positions listed, Current, and a position typed in feet.
        go_to([&](ui::Window& d) {
            for (int i = 0, n = d.count(IDC_GOTO_RECENT); i < n; ++i) note("listed", d.item_text(IDC_GOTO_RECENT, i));
            d.click(IDC_GOTO_CURRENT);
            ui::until([&] { return !d.text(IDC_GOTO_HDG).empty(); }, "Current's heading in its field");
            note_fields(d, "current");
            d.type(IDC_GOTO_LAT, "N47:30:00.0000");
            d.type(IDC_GOTO_LON, "W122:15:00.0000");
            d.type(IDC_GOTO_ALT, "1000");
            d.type(IDC_GOTO_HDG, "90.5");
            d.enter();   // OK: the dialog closes
        });
        note_aircraft("typed");
        note_file("stored after the typed position");

        // Refusals at OK, in metres, then what is taken.
        field<uint16_t>(UNITS) = 2;
        go_to([&](ui::Window& d) {
            d.type(IDC_GOTO_LAT, "47.5");
            d.type(IDC_GOTO_LON, "8.5");
            for (const char* alt : { "30000.01", "1e5", "x" }) {
                d.type(IDC_GOTO_ALT, alt);
                note(std::string("altitude ") + alt, status_after(d, false));
            }
            d.type(IDC_GOTO_ALT, "0.01");
            for (const char* hdg : { "360.5", "-2", "x", "360.01" }) {
                d.type(IDC_GOTO_HDG, hdg);
                note(std::string("heading ") + hdg, status_after(d, false));
            }
            d.type(IDC_GOTO_HDG, "359.99");
            d.click(IDOK);
        });
        note_aircraft("altitude 0.01 m, heading 359.99");

        // A recent position picked from the list, gone to again, in feet.
        field<uint16_t>(UNITS) = 0;
        go_to([&](ui::Window& d) {
            d.pick(IDC_GOTO_RECENT, 5);
            note_fields(d, "picked");
            d.click(IDOK);
        });
        note_aircraft("picked");
        note_file("stored after the picked position");

        // Whole positions pasted, as pilots copy them.
        go_to([&](ui::Window& d) {
            for (size_t i = 0; i < sizeof kWholePositions / sizeof kWholePositions[0]; i += 9) {
                d.paste(IDC_GOTO_LAT, kWholePositions[i].line);
                note_fields(d, std::string("pasted ") + kWholePositions[i].line);
            }
            // Grid references, whose places the module's own trigonometry finds.
            for (const char* grid : { "32T MT 66025 56905", "18T 585628mE 4511322mN", "ZGC1234567890", "NKJC329278" }) {
                d.paste(IDC_GOTO_LON, grid);
                note_fields(d, std::string("pasted ") + grid);
            }
            d.paste(IDC_GOTO_LON, "geo:47.4647,8.5492,432");
            note_fields(d, "pasted with an altitude");
            d.enter();
        });
        note_aircraft("pasted");

        // The autopilot's altitude target shown, typed, and left as shown.
        uint32_t target = 0;
        ((int (*)(const char*, uint32_t, void*))host->table(0x11)[7])("9842", 63, &target);
        field<uint32_t>(AP_ALTITUDE) = target + 19975;   // as the module stores 9842 ft
        for (const char* typed : { "", "99901" }) {
            EXPECT_UI([&] { EXPECT_TRUE(host->choose({ "&Kiv", "Auto&pilot..." })); }, [&] {
                auto d = ui::wait_for("Autopilot");
                note("autopilot shows", d.text(8005));
                if (*typed) {
                    d.type(8005, typed);
                    d.leave(8005, "Kiv_Weather - Autopilot");
                    note(std::string("autopilot after typing ") + typed, d.text(8005));
                }
                d.click(IDOK);
                d.wait_closed();
            });
            note(std::string("autopilot stores after ") + (*typed ? typed : "OK"), hex(&field<uint32_t>(AP_ALTITUDE), 4));
        }

        // MissionTime, as another module uses it.
        HMODULE m = host->module();
        auto ctor = (void (KIV_THISCALL*)(void*))GetProcAddress(m, "_ZN11MissionTimeC1Ev");
        auto from = (bool (KIV_THISCALL*)(void*, const char*))GetProcAddress(m, "_ZN11MissionTime7FromStrEPKc");
        auto to = (void (KIV_THISCALL*)(const void*, char*, bool))GetProcAddress(m, "_ZNK11MissionTime5ToStrEPcb");
        if (ctor && from && to) {
            unsigned t[3];
            ctor(t);
            from(t, "7:5:9");
            char text[32];
            to(t, text, true);
            note("mission time", text);
            to(t, text, false);
            note("mission time without seconds", text);
        } else {
            ADD_FAILURE() << "MissionTime is not exported";
        }

        EXPECT_EQ(x87_control(), control) << "the host thread's FPU as the module left it";
        stop();
        EXPECT_EQ(host->fpu_faults(), 0) << "calls into the module changed the FPU's control words (see the journal)";
        EXPECT_EQ(host->unexpected_calls(), 0);
        leave_state();
        for (const auto& line : intercept::debug_lines()) note("debug", line);
        return seen;
    }
};

TEST_P(HostStateTest, ASessionMeetsTheSameNumbersAsInTheDefaultState)
{
    const HostState& state = GetParam();
    const std::vector<std::string> expected = session([] {}, [] {});
    // A few of the default state's numbers, as the module has always given them.
    PositionRecord typed = {};
    typed.lat48 = __x_lattolat48(47.5);
    typed.lon48 = __x_lontolon48(-122.25);
    typed.alt48 = __x_alttoalt48(304.8);
    typed.heading32 = __x_degtodeg32(90.5);
    for (const std::string& line : { std::string("current 5000: N45:00:00.0000"), std::string("current 5001: W122:15:00.0000"),
                                     std::string("current 5002: 999.99"), std::string("current 5003: 90.00"),
                                     std::string("typed, the host's record: ") + hex(&typed, 36),
                                     std::string("stored after the typed position: Position.0=47.500000,-122.250000,304.80,90.50"),
                                     std::string("stored after the typed position, lines: 129"),
                                     std::string("altitude 30000.01: Invalid Altitude."), std::string("heading 360.5: Invalid Heading."),
                                     std::string("mission time: 07:05:09") })
        EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end()) << line << " not among:\n" << joined(expected);
    ASSERT_GT(expected.size(), 300u);

    std::string locale;
    uint16_t saved = x87_control();
    const std::vector<std::string> got = session(
        [&] {
            if (state.decimal_comma) locale = set_decimal_comma_locale();
            if (state.x87) set_x87_control((uint16_t)((saved & ~state.clear) | state.set));
        },
        [&] {
            set_x87_control(saved);
            setlocale(LC_ALL, "C");
        });
    if (state.decimal_comma) ASSERT_NE(locale, "") << "no German locale in this C runtime";

    // Compared line by line, so that a difference names itself.
    for (size_t i = 0; i < expected.size() || i < got.size(); ++i) {
        const std::string e = i < expected.size() ? expected[i] : "(nothing)";
        const std::string g = i < got.size() ? got[i] : "(nothing)";
        EXPECT_EQ(g, e) << "line " << i << " in " << state.name << " (" << locale << ")";
        if (g != e && ::testing::Test::HasFailure() && i > 0 && expected.size() != got.size()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(States, HostStateTest, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<HostState>& i) { return std::string(i.param.name); });
