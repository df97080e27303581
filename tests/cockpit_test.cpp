// The cockpit dialogs: autopilot, communications radio and navigation radios, driven as a pilot does,
// against the stand-in host's value-text service and station database, and the stand-in host's own
// encodings.
#include "fixture.h"
#include "ui.h"
#include "dialog_layout.h"
#include "resources/resource.h"
#include <math.h>
#include <string.h>
#include <functional>
#include <map>

enum {
    DIALOG_ACTIVE = 620, ADF = 820, COM1 = 822, NAV1 = 824, NAV2 = 826, XPDR = 828, ADF_EXTRA = 830, NAV1_OBS = 3150,
    NAV2_OBS = 3166, UNITS = 3096, HAS_AUTOPILOT = 1888, HAS_NAV_RADIOS = 1948, HAS_VS = 1892, HAS_ASH = 1896,
    HAS_MACH = 1900, AP_MASTER = 1976, AP_LEVELER = 1980, AP_NAV1 = 1984, AP_HDG_HOLD = 1988, AP_HEADING = 1992,
    AP_ALT_HOLD = 1996, AP_ALTITUDE = 2000, AP_ATTITUDE = 2004, AP_ASH = 2008, AP_AIRSPEED = 2012, AP_MACH_HOLD = 2016,
    AP_MACH = 2020, AP_VS = 2028, AP_GS = 2040, AP_LOC = 2044, AP_BC = 2048, AP_YAW = 2052, AP_TOGA = 2056,
    AP_AT = 2060, USER_POSITION = 1376
};

// The host's value-text service, called as the module calls it.
struct ValueText {
    explicit ValueText(vantor::Host& h)
        : format((void (*)(const void*, uint32_t, char*))h.table(0x11)[6]),
          parse((int (*)(const char*, uint32_t, void*))h.table(0x11)[7]) {}
    std::string text(uint32_t value, uint32_t code) const
    {
        char t[260] = { 0 };
        format(&value, code, t);
        return t;
    }
    void (*format)(const void*, uint32_t, char*);
    int (*parse)(const char*, uint32_t, void*);
};

TEST(StandinHostValueText, EveryCodeFormatsAndParsesItsOwnEncoding)
{
    vantor::Host host(exe_directory());
    ValueText vt(host);
    struct Case {
        uint32_t code;
        const char* text;
        bool parses;
        uint32_t value;          // what the parse writes (16 bits for 16-bit codes)
        const char* shown;       // the value formatted back; null: not compared
    } cases[] = {
        { 15, "-500", true, 0xFE0C, "-500" },       { 15, "32768", false, 0, nullptr },    { 15, "1.5", false, 0, nullptr },
        { 18, "121.5", true, 140, "121.500" },      { 18, "118.000", true, 0, "118.000" }, { 18, "136.975", true, 759, "136.975" },
        { 18, "118.01", false, 0, nullptr },        { 18, "137.000", false, 0, nullptr }, { 18, "abc", false, 0, nullptr },
        { 25, "200", true, 0x0200, "0200" },        { 25, "7700", true, 0x7700, "7700" }, { 25, "12345", false, 0, nullptr },
        { 25, "12a", false, 0, nullptr },           { 25, "", false, 0, nullptr },
        { 28, "0.82", true, 53740, "0.82" },        { 28, "-1", false, 0, nullptr },
        { 50, "114.85", true, 137, "114.85" },      { 50, "108.01", false, 0, nullptr }, { 50, "117.95", true, 199, "117.95" },
        { 50, "118.00", false, 0, nullptr },
        { 64, "250", true, 250u << 16, "250" },     { 64, "-1", false, 0, nullptr },
        { 75, "360", true, 0, "360" },              { 75, "90", true, 16384, "90" },       { 75, "0", false, 0, nullptr },
        { 75, "361", false, 0, nullptr },
    };
    for (const auto& c : cases) {
        uint32_t v = 0;
        EXPECT_EQ(vt.parse(c.text, c.code, &v) == 0, c.parses) << "code " << c.code << " \"" << c.text << "\"";
        if (!c.parses) continue;
        EXPECT_EQ(v, c.value) << "code " << c.code << " \"" << c.text << "\"";
        if (c.shown) EXPECT_EQ(vt.text(v, c.code), c.shown) << "code " << c.code;
    }
    // Altitude by units_setting: feet or metres, cut toward zero both ways, so that the module's one
    // foot after a parse in feet shows every typed altitude again as it was typed.
    uint32_t v = 0;
    for (int feet = 0; feet <= 99901; feet += 7) {
        ASSERT_EQ(vt.parse(std::to_string(feet).c_str(), 63, &v), 0);
        ASSERT_EQ(vt.text(v + 19975, 63), std::to_string(feet));
    }
    ASSERT_EQ(vt.parse("5000", 63, &v), 0);
    host.field<uint16_t>(UNITS) = 2;
    EXPECT_EQ(vt.text(v, 63), "1524");
    ASSERT_EQ(vt.parse("30450", 63, &v), 0);
    EXPECT_EQ(v, 0x76F20000u);
    EXPECT_EQ(vt.text(0xFFFF, 18), "----") << "a channel beyond the band has no text";
}

class Cockpit : public ModuleTest {
protected:
    // Opens a dialog through its menu item and lets the pilot's steps end it.
    void open(const char* item, const char* caption, const std::function<void(ui::Window&)>& steps)
    {
        if (!started) {
            start_with_menu();
            field<uint32_t>(HAS_AUTOPILOT) = 1;
            field<uint32_t>(HAS_NAV_RADIOS) = 1;
            host->event(0x40);
        }
        EXPECT_UI([&] { EXPECT_TRUE(host->choose({ "&Kiv", item })); }, [&] {
            auto d = ui::wait_for(caption);
            steps(d);
            d.wait_closed();
        });
    }
    void autopilot(const std::function<void(ui::Window&)>& steps) { open("Auto&pilot...", "Autopilot", steps); }
    void com(const std::function<void(ui::Window&)>& steps) { open("&Communications...", "Communications Radios", steps); }
    void nav(const std::function<void(ui::Window&)>& steps) { open("Nav Ra&dios...", "Navigation Radios", steps); }
    std::string text(uint32_t value, uint32_t code) { return ValueText(*host).text(value, code); }
    // The host's value for a text, as its value-text service reads it.
    uint32_t parsed(const char* text, uint32_t code)
    {
        uint32_t v = 0;
        ValueText(*host).parse(text, code, &v);
        return v;
    }
    // The host's whole state block, as it is now.
    std::vector<uint8_t> state_block() const { return std::vector<uint8_t>(host->state(), host->state() + host->state_size()); }
    // The offsets at which `after` differs from `expected`, each with both bytes; "" when none does.
    static std::string bytes_changed(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& after)
    {
        std::string changed;
        for (size_t i = 0; i < expected.size() && i < after.size(); ++i)
            if (expected[i] != after[i])
                changed += "offset " + std::to_string(i) + ": " + std::to_string(expected[i]) + " became " + std::to_string(after[i]) + "; ";
        return changed;
    }
};

static HWND focused(const ui::Window& d)
{
    GUITHREADINFO gi = { sizeof gi };
    GetGUIThreadInfo(GetWindowThreadProcessId(d.handle(), NULL), &gi);
    return gi.hwndFocus;
}

// Types into a field and leaves it. Returns the message of the box that refused it (answered), or ""
// when it was accepted; a refused field must have the focus back with all its text selected, and an
// accepted one must leave it where the pilot sent it.
static std::string enter_field(ui::Window& d, int id, const std::string& text, const char* caption)
{
    d.type(id, text);
    if (d.leave(id, caption)) {
        ui::settle(d.handle());
        if (focused(d) == d.item(id)) throw ui::Failure("the focus came back to the accepted field");
        return "";
    }
    auto box = ui::wait_for(caption);
    std::string message = box.message();
    box.answer(IDOK);
    box.wait_closed();
    ui::until([&] { return focused(d) == d.item(id); }, "the focus back on the refused field");
    DWORD start = 0, end = 0;
    SendMessageA(d.item(id), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    if (start != 0 || end != d.text(id).size()) throw ui::Failure("the refused field's text is not selected");
    return message;
}

TEST_F(Cockpit, DialogsAreBuiltFromTheirTemplates)
{
    const DWORD CHECK = BS_AUTOCHECKBOX | WS_TABSTOP, EDIT = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const std::vector<ui::ControlSpec> autopilot_controls = {
        { 8001, "Button", "&Autopilot active", 7, 7, 80, 10, CHECK },
        { 8002, "Button", "&LVL - wing leveler", 15, 25, 80, 10, CHECK },
        { 8003, "Button", "A&TT - attitude hold", 15, 50, 80, 10, CHECK },
        { 8004, "Button", "ALT - altit&ude hold", 15, 66, 80, 10, CHECK },
        { 8005, "Edit", nullptr, 100, 65, 40, 12, EDIT | ES_NUMBER },
        { 8006, "Static", "Feet MSL", 145, 67, 40, 8, 0 },
        { 8007, "Static", "vertical speed", 41, 83, 50, 8, 0 },
        { 8008, "Edit", nullptr, 100, 81, 40, 12, EDIT },
        { 8009, "Static", "Feet/Min", 145, 83, 40, 8, 0 },
        { 8010, "Button", "&HDG - heading hold", 15, 99, 80, 10, CHECK },
        { 8011, "Edit", nullptr, 100, 97, 40, 12, EDIT | ES_NUMBER },
        { 8012, "Static", "&Deg. Mag.", 145, 99, 40, 8, 0 },
        { 8013, "Button", "A&SH - airspeed hold", 15, 115, 80, 10, CHECK },
        { 8014, "Edit", nullptr, 100, 113, 40, 12, EDIT | ES_NUMBER },
        { 8015, "Static", "&Knots", 145, 115, 40, 8, 0 },
        { 8016, "Button", "&MNH - Mach hold", 15, 130, 80, 10, CHECK },
        { 8017, "Edit", nullptr, 100, 129, 40, 12, EDIT },
        { 8018, "Static", "Ma&ch level", 145, 131, 40, 8, 0 },
        { 8019, "Button", "&Yaw damper", 7, 159, 80, 10, CHECK },
        { 8020, "Button", "AAT - a&rm autothrottle", 7, 175, 90, 10, CHECK },
        { 8021, "Button", "TO/&GA - take off/go around", 15, 191, 105, 10, CHECK },
        { 8022, "Static", "&Navigation mode", 177, 14, 60, 8, 0 },
        { 8023, "ComboBox", nullptr, 177, 25, 100, -1, CBS_DROPDOWNLIST | WS_TABSTOP },
        { 1, "Button", "&Ok", 171, 202, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP },
        { 2, "Button", "&Cancel", 227, 202, 50, 14, WS_TABSTOP },
    };
    const std::vector<ui::ControlSpec> com_controls = {
        { -1, "Button", " COM1 ", 7, 7, 186, 59, BS_GROUPBOX },
        { -1, "Static", "&Frequency:", 54, 31, 45, 8, 0 },
        { 7000, "Edit", nullptr, 104, 30, 40, 12, EDIT },
        { 1, "Button", "&Ok", 89, 79, 50, 14, BS_DEFPUSHBUTTON },
        { 2, "Button", "&Cancel", 143, 79, 50, 14, 0 },
    };
    std::vector<ui::ControlSpec> nav_controls;
    const struct {
        const char* name;
        int base, y;
        const char *frequency, *obs;
    } receivers[] = { { "NAV1", 6000, 7, "&Frequency:", "O&BS course:" }, { "NAV2", 6010, 71, "F&requency:", "OB&S course:" } };
    for (const auto& r : receivers) {
        nav_controls.push_back({ -1, "Button", nullptr, 7, r.y, 270, 59, BS_GROUPBOX });
        nav_controls.push_back({ -1, "Static", r.frequency, 15, r.y + 13, 45, 8, 0 });
        nav_controls.push_back({ r.base, "Edit", nullptr, 65, r.y + 12, 40, 12, EDIT });
        nav_controls.push_back({ -1, "Static", r.obs, 15, r.y + 29, 45, 8, 0 });
        nav_controls.push_back({ r.base + 1, "Edit", nullptr, 65, r.y + 28, 40, 12, EDIT });
        const char* labels[] = { "Ident:", "Name:", "Lat:", "Lon:" };
        for (int i = 0; i < 4; ++i) {
            nav_controls.push_back({ r.base + 2 + 2 * i, "Static", labels[i], 120, r.y + 13 + 10 * i, 25, 8, 0 });
            nav_controls.push_back({ r.base + 3 + 2 * i, "Static", nullptr, 155, r.y + 13 + 10 * i, 110, 8, 0 });
        }
    }
    nav_controls.push_back({ -1, "Button", " ADF ", 7, 135, 270, 59, BS_GROUPBOX });
    nav_controls.push_back({ -1, "Static", "Fr&equency:", 15, 149, 45, 8, 0 });
    nav_controls.push_back({ 6020, "Edit", nullptr, 65, 148, 40, 12, EDIT });
    const int adf_y[] = { 149, 159, 168, 178 };
    const char* labels[] = { "Ident:", "Name:", "Lat:", "Lon:" };
    for (int i = 0; i < 4; ++i) {
        nav_controls.push_back({ 6021 + 2 * i, "Static", labels[i], 120, adf_y[i], 25, 8, 0 });
        nav_controls.push_back({ 6022 + 2 * i, "Static", nullptr, 155, adf_y[i], 110, 8, 0 });
    }
    nav_controls.push_back({ -1, "Static", "&Transponder:", 15, 200, 45, 8, 0 });
    nav_controls.push_back({ 6029, "Edit", nullptr, 65, 199, 40, 12, EDIT });
    nav_controls.push_back({ 1, "Button", "&Ok", 174, 202, 50, 14, BS_DEFPUSHBUTTON });
    nav_controls.push_back({ 2, "Button", "&Cancel", 227, 202, 50, 14, 0 });

    std::vector<std::string> placeholders;
    autopilot([&](ui::Window& d) {
        ui::check_layout(d.handle(), 284, 223, autopilot_controls, true);
        d.escape();
    });
    com([&](ui::Window& d) {
        ui::check_layout(d.handle(), 200, 100, com_controls, true);
        d.escape();
    });
    field<uint16_t>(NAV1) = 0xFFFF;   // no text, so no station: every station area stays empty
    field<uint16_t>(NAV2) = 0xFFFF;
    field<uint16_t>(ADF) = 0x0999;
    nav([&](ui::Window& d) {
        ui::check_layout(d.handle(), 284, 223, nav_controls, true);
        for (int id = 6003; id <= 6028; ++id)
            if (id != 6010 && id != 6011 && id != 6020 && (id < 6010 ? (id - 6003) % 2 == 0 : id < 6020 ? (id - 6013) % 2 == 0 : (id - 6022) % 2 == 0))
                placeholders.push_back(d.text(id));
        d.escape();
    });
    EXPECT_EQ(placeholders, std::vector<std::string>(12, "")) << "the angle-bracket placeholders are emptied";
}

// ---- autopilot ----

TEST_F(Cockpit, AutopilotShowsTheHostsValuesInTheUnitsSet)
{
    const struct {
        uint16_t units;
        const char *altitude, *altitude_unit, *speed, *speed_unit;
    } cases[] = { { 0, "5000", "Feet MSL", "-500", "Feet/Min" },
                  { 1, "5000", "Feet MSL", "-500", "Feet/Min" },   // any setting but 2 is feet
                  { 2, "1524", "Meters MSL", "-152", "Meters/Min" } };
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    ValueText vt(*host);
    uint32_t altitude = 0;
    vt.parse("5000", 63, &altitude);
    for (const auto& c : cases) {
        field<uint16_t>(UNITS) = c.units;
        field<uint32_t>(AP_ALTITUDE) = altitude + 19975;   // as stored from 5000 ft
        field<uint32_t>(AP_VS) = (uint32_t)(uint16_t)(int16_t)-500 << 16;
        field<uint16_t>(AP_HEADING) = 16384;
        field<uint32_t>(AP_AIRSPEED) = 250u << 16;
        field<uint32_t>(AP_MACH) = 53740;
        std::map<int, std::string> shown;
        autopilot([&](ui::Window& d) {
            for (int id : { 8005, 8006, 8008, 8009, 8011, 8014, 8017 }) shown[id] = d.text(id);
            d.escape();
        });
        EXPECT_EQ(shown[8005], c.altitude);
        EXPECT_EQ(shown[8006], c.altitude_unit);
        EXPECT_EQ(shown[8008], c.speed);
        EXPECT_EQ(shown[8009], c.speed_unit);
        EXPECT_EQ(shown[8011], "90");
        EXPECT_EQ(shown[8014], "250");
        EXPECT_EQ(shown[8017], "0.82");
    }
}

// Each box shows its own hold as the host has it: one hold on at a time, and only its box checked.
TEST_F(Cockpit, AutopilotBoxesShowTheHostsHolds)
{
    const struct {
        int box;
        unsigned hold;
    } boxes[] = { { 8001, AP_MASTER }, { 8002, AP_LEVELER }, { 8003, AP_ATTITUDE }, { 8004, AP_ALT_HOLD },
                  { 8010, AP_HDG_HOLD }, { 8013, AP_ASH },   { 8016, AP_MACH_HOLD }, { 8019, AP_YAW },
                  { 8020, AP_AT },       { 8021, AP_TOGA } };
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    for (const auto& on : boxes) {
        for (const auto& b : boxes) field<uint32_t>(b.hold) = b.hold == on.hold ? 1 : 0;
        std::vector<int> checked;
        autopilot([&](ui::Window& d) {
            for (const auto& b : boxes)
                if (d.checked(b.box)) checked.push_back(b.box);
            d.escape();
        });
        EXPECT_EQ(checked, std::vector<int>{ on.box }) << "the host's hold at " << on.hold;
    }
}

TEST_F(Cockpit, AutopilotFieldsAreCheckedWhenLeftAndRewrittenWhenAccepted)
{
    const struct {
        uint16_t units;
        int id;
        const char* typed;
        const char* message;   // "": accepted
        const char* rewritten;
    } cases[] = {
        { 0, 8005, "99902", "You must enter a value between 0 and 99901", nullptr },
        { 2, 8005, "30451", "You must enter a value between 0 and 30450", nullptr },
        { 2, 8005, "30450", "", "30450" },
        { 0, 8005, "5000", "", "5000" },   // one foot added after the parse: the truncated feet show 5000 again
        { 0, 8008, "7001", "You must enter a value between -6000 and 7000", nullptr },
        { 0, 8008, "-6000", "", "-6000" },
        { 2, 8008, "-1829", "You must enter a value between -1828 and 2133", nullptr },
        { 2, 8008, "2133", "", "2133" },
        { 0, 8008, "1,5", "You must enter a value between -6000 and 7000", nullptr },
        { 0, 8011, "0", "You must enter a value between 1 and 360", nullptr },
        { 0, 8011, "361", "You must enter a value between 1 and 360", nullptr },
        { 0, 8011, "45", "", "45" },
        { 0, 8014, "991", "You must enter a value between 0 and 990", nullptr },
        { 0, 8014, "990", "", "990" },
        { 0, 8017, "2.01", "You must enter a value between 0.0 and 2.0", nullptr },
        { 0, 8017, "2", "", "2.00" },
    };
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    for (uint32_t f : { HAS_VS, HAS_ASH, HAS_MACH, AP_MASTER, AP_ALT_HOLD, AP_HDG_HOLD, AP_ASH, AP_MACH_HOLD, AP_AT })
        field<uint32_t>(f) = 1;
    const uint32_t altitude = field<uint32_t>(AP_ALTITUDE) = 1000u << 16;
    for (const auto& c : cases) {
        field<uint16_t>(UNITS) = c.units;
        std::string message, after;
        autopilot([&](ui::Window& d) {
            message = enter_field(d, c.id, c.typed, "Kiv_Weather - Autopilot");
            after = d.text(c.id);
            d.click("&Cancel");
        });
        std::string what = std::to_string(c.id) + " \"" + c.typed + "\" units " + std::to_string(c.units);
        EXPECT_EQ(message, c.message) << what;
        EXPECT_EQ(after, c.rewritten ? c.rewritten : c.typed) << what;
        EXPECT_EQ(field<uint32_t>(AP_ALTITUDE), altitude) << "leaving a field stores nothing; Cancel neither";
    }
}

TEST_F(Cockpit, AutopilotEnableRulesAndTheExclusionOfTheLateralHolds)
{
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    field<uint32_t>(HAS_VS) = 1;
    field<uint32_t>(HAS_MACH) = 1;   // but no airspeed hold
    std::map<std::string, std::vector<bool>> enabled;
    std::vector<bool> after_hdg, after_unhdg;
    const int watched[] = { 8002, 8003, 8004, 8005, 8008, 8010, 8011, 8013, 8014, 8016, 8017, 8019, 8020, 8021, 8023 };
    autopilot([&](ui::Window& d) {
        auto snapshot = [&](const std::string& when) {
            for (int id : watched) enabled[when].push_back(d.enabled(id));
        };
        snapshot("master off");
        d.check(8001, true);
        snapshot("master on");
        d.check(8004, true);
        d.check(8010, true);
        d.check(8020, true);
        d.check(8016, true);
        snapshot("holds on, autothrottle armed");
        d.check(8001, false);
        snapshot("master off again");
        // Exclusion: LVL and ATT set, then HDG clicked on, then off.
        d.check(8001, true);
        d.check(8002, true);
        d.check(8003, true);
        d.check(8010, false);
        d.check(8010, true);
        after_hdg = { d.checked(8002), d.checked(8003), d.checked(8010) };
        d.check(8003, true);
        d.check(8003, false);
        after_unhdg = { d.checked(8002), d.checked(8003), d.checked(8010) };
        d.escape();
    });
    //                                         8002   8003   8004   8005   8008   8010   8011   8013   8014   8016   8017   8019  8020  8021
    EXPECT_EQ(enabled["master off"], (std::vector<bool>{ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0 }));
    EXPECT_EQ(enabled["master on"], (std::vector<bool>{ 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1 }));
    EXPECT_EQ(enabled["holds on, autothrottle armed"], (std::vector<bool>{ 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(enabled["master off again"], (std::vector<bool>{ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0 }))
        << "TO/GA follows the autothrottle alone";
    EXPECT_EQ(after_hdg, (std::vector<bool>{ 0, 0, 1 })) << "HDG unchecks LVL and ATT";
    EXPECT_EQ(after_unhdg, (std::vector<bool>{ 0, 0, 0 })) << "a click that unchecks ATT still unchecks the others";

    // An aircraft without a vertical-speed hold: altitude hold on, its vertical speed stays off. The
    // flags on either side have every bit set: the hold's own is read at its own offset.
    field<uint32_t>(HAS_AUTOPILOT) = 0xFFFFFFFF;
    field<uint32_t>(HAS_ASH) = 0xFFFFFFFF;
    field<uint32_t>(HAS_VS) = 0;
    bool altitude = false, vertical_speed = true;
    autopilot([&](ui::Window& d) {
        d.check(8001, true);
        d.check(8004, true);
        altitude = d.enabled(8005);
        vertical_speed = d.enabled(8007) || d.enabled(8008) || d.enabled(8009);
        d.escape();
    });
    EXPECT_TRUE(altitude);
    EXPECT_FALSE(vertical_speed) << "no vertical-speed hold on this aircraft";
}

// The airspeed and Mach holds' units ("Knots", "Mach level") are enabled and grayed with their
// fields: on with the master on, the autothrottle armed, the aircraft able and the hold checked;
// gray when any of these is not.
TEST_F(Cockpit, AutopilotThrottleHoldsUnitsFollowTheirFields)
{
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    const struct {
        const char* hold;
        uint32_t able;
        int box, field, unit;
    } holds[] = { { "airspeed", HAS_ASH, 8013, 8014, 8015 }, { "Mach", HAS_MACH, 8016, 8017, 8018 } };
    const struct {
        const char* what;
        bool able, master, armed, checked, on;
    } states[] = {
        { "all on", true, true, true, true, true },        { "the hold unchecked", true, true, true, false, false },
        { "the master off", true, false, true, true, false }, { "the autothrottle disarmed", true, true, false, true, false },
        { "the aircraft unable", false, true, true, true, false },
    };
    for (const auto& h : holds) {
        for (const auto& c : states) {
            // Every bit set beside the hold's own flag, on both sides: it is read at its own offset.
            for (uint32_t f : std::initializer_list<uint32_t>{ HAS_VS, HAS_ASH, HAS_MACH, HAS_MACH + 4 }) field<uint32_t>(f) = 0xFFFFFFFF;
            field<uint32_t>(h.able) = c.able;
            bool field_on = !c.on, unit_on = !c.on;
            autopilot([&](ui::Window& d) {
                // Set in an order that leaves the box clickable: checked while everything is on.
                d.check(8001, true);
                d.check(8020, true);
                if (c.able) d.check(h.box, c.checked);
                d.check(8020, c.armed);
                d.check(8001, c.master);
                field_on = d.enabled(h.field);
                unit_on = d.enabled(h.unit);
                d.escape();
            });
            EXPECT_EQ(field_on, c.on) << h.hold << ", " << c.what;
            EXPECT_EQ(unit_on, c.on) << h.hold << ", " << c.what << ": the unit follows its field";
        }
    }
}

// Each field takes no more characters than its limit: altitude 5, vertical speed 6, heading 3,
// airspeed 5, Mach 4.
TEST_F(Cockpit, AutopilotFieldsTakeNoMoreThanTheirLimits)
{
    start_with_menu();
    for (unsigned offset : { HAS_AUTOPILOT, HAS_VS, HAS_ASH, HAS_MACH, AP_MASTER, AP_ALT_HOLD, AP_HDG_HOLD, AP_ASH,
                             AP_MACH_HOLD, AP_AT })
        field<uint32_t>(offset) = 1;
    const std::pair<int, size_t> limits[] = { { 8005, 5 }, { 8008, 6 }, { 8011, 3 }, { 8014, 5 }, { 8017, 4 } };
    for (const auto& l : limits) {
        size_t length = 0;
        autopilot([&](ui::Window& d) {
            d.type(l.first, "1234567890");
            length = d.text(l.first).size();
            d.escape();
        });
        EXPECT_EQ(length, l.second) << "field " << l.first;
    }
}

// Leaving a field for another window, or for no window, is no leaving of the dialog: nothing is
// checked. And OK passes over a field the pilot typed into that has since been disabled.
TEST_F(Cockpit, AFieldLeftForAnotherWindowIsNotCheckedAndADisabledOneNotAtOk)
{
    start_with_menu();
    for (unsigned offset : { HAS_AUTOPILOT, HAS_VS, AP_MASTER, AP_ALT_HOLD }) field<uint32_t>(offset) = 1;
    const uint32_t speed = (uint32_t)(uint16_t)(int16_t)-500 << 16;
    field<uint32_t>(AP_VS) = speed;
    // A window of the host's thread, as another program's or the host's own would take the focus.
    struct Other {
        static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
        {
            if (m == WM_APP) {
                SetFocus(wp ? w : NULL);
                return 0;
            }
            return DefWindowProcA(w, m, wp, lp);
        }
    };
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Other::proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "KivOtherWindow";
    RegisterClassA(&wc);
    HWND other = CreateWindowA("KivOtherWindow", "Other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(other);
    auto box_came = [] {
        try {
            auto box = ui::wait_for("Kiv_Weather - Autopilot", 300);
            box.answer(IDOK);
            box.wait_closed();
            return true;
        } catch (const ui::Failure&) {
            return false;
        }
    };
    bool to_window = true, to_nothing = true, closed = false;
    autopilot([&](ui::Window& d) {
        d.type(8008, "9999");   // out of range
        SendMessageA(other, WM_APP, 1, 0);
        to_window = box_came();
        d.focus(8008);
        SendMessageA(other, WM_APP, 0, 0);
        to_nothing = box_came();
        d.check(8004, false);   // altitude hold off: the vertical speed is disabled
        d.click("&Ok");
        d.wait_closed(3000);
        closed = true;
    });
    DestroyWindow(other);
    EXPECT_FALSE(to_window) << "checked when left for another window";
    EXPECT_FALSE(to_nothing) << "checked when left for no window";
    EXPECT_TRUE(closed) << "OK refused a disabled field";
    EXPECT_EQ(field<uint32_t>(AP_ALT_HOLD), 0u);
    EXPECT_EQ(field<uint32_t>(AP_VS), speed) << "an out-of-range speed is not stored";
}

// OK stores only what the pilot changed. Every value below shows as a text or a box that would not
// give it back (a fraction, a host that rounds or cuts, a flag other than 1), and opening the dialog
// and pressing OK leaves each as it is, in feet and metres, whichever way the host rounds altitudes.
TEST_F(Cockpit, OkWithoutChangesLeavesEveryValueAsTheHostHoldsIt)
{
    start_with_menu();
    for (unsigned offset : { HAS_AUTOPILOT, HAS_VS, HAS_ASH, HAS_MACH, HAS_NAV_RADIOS }) field<uint32_t>(offset) = 1;
    auto snapshot = [&](unsigned from, unsigned to) { return std::vector<uint8_t>(host->state() + from, host->state() + to); };
    for (bool rounded : { false, true }) {
        host->altitude_rounded = rounded;
        for (uint16_t units : { 0, 1, 2 }) {
            field<uint16_t>(UNITS) = units;
            for (int speed : { -6000, -500, -1, 0, 770, 7000 }) {
                field<uint32_t>(AP_MASTER) = 2;          // shown checked
                field<uint32_t>(AP_ALT_HOLD) = 1;
                field<uint32_t>(AP_YAW) = 7;
                // A navigation mode from hold words of 2, as from any that is not 0: NAV - NAV1 Course
                // Hold, or APR - Loc Glideslope Hold.
                const bool approach = speed < 0;
                field<uint32_t>(AP_NAV1) = approach ? 0 : 2;
                field<uint32_t>(AP_GS) = approach ? 2 : 0;
                field<uint32_t>(AP_LOC) = approach ? 2 : 0;
                field<uint32_t>(AP_BC) = 0;
                field<uint32_t>(AP_ALTITUDE) = 0x05F4ABCD;   // 1524.67 m
                field<uint32_t>(AP_VS) = (uint32_t)(uint16_t)(int16_t)speed << 16 | 0x1234;
                field<uint16_t>(AP_HEADING) = 12345;
                field<uint32_t>(AP_AIRSPEED) = 250u << 16 | 0x9000;
                field<uint32_t>(AP_MACH) = 53741;
                const auto before = snapshot(AP_MASTER, AP_AT + 4);
                autopilot([&](ui::Window& d) { d.click("&Ok"); });
                const auto after = snapshot(AP_MASTER, AP_AT + 4);
                for (size_t i = 0; i < before.size(); i += 4)
                    EXPECT_EQ(*(const uint32_t*)&after[i], *(const uint32_t*)&before[i])
                        << "state offset " << AP_MASTER + i << ", units " << units << (rounded ? ", rounding" : ", cutting")
                        << ", vertical speed " << speed;
            }
        }
    }
    // The radios: an ADF frequency left alone keeps the host's extra word, a COM channel its code.
    field<uint16_t>(ADF) = 0x0350;
    field<uint16_t>(ADF_EXTRA) = 5;
    nav([&](ui::Window& d) { d.click("&Ok"); });
    EXPECT_EQ(field<uint16_t>(ADF_EXTRA), 5u);
    field<uint16_t>(COM1) = 140;
    com([&](ui::Window& d) { d.click("&Ok"); });
    EXPECT_EQ(field<uint16_t>(COM1), 140u);
}

TEST_F(Cockpit, AutopilotNavigationModeIsNormalisedOnOpeningAndWrittenOnOk)
{
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    field<uint32_t>(AP_MASTER) = 1;
    const struct {
        uint32_t gs, loc, nav, bc;
        const char* shown;
        uint32_t after_cancel[4];
    } opened[] = {
        { 0, 1, 0, 1, "Off", { 0, 0, 0, 0 } },   // localizer and back course: cleared, even on Cancel
        { 1, 0, 0, 0, "Off", { 0, 0, 0, 0 } },   // glideslope without localizer
        { 1, 1, 0, 0, "APR - Loc Glideslope Hold", { 1, 1, 0, 0 } },
        { 0, 0, 1, 0, "NAV - NAV1 Course Hold", { 0, 0, 1, 0 } },
    };
    for (const auto& o : opened) {
        field<uint32_t>(AP_GS) = o.gs;
        field<uint32_t>(AP_LOC) = o.loc;
        field<uint32_t>(AP_NAV1) = o.nav;
        field<uint32_t>(AP_BC) = o.bc;
        std::string shown;
        autopilot([&](ui::Window& d) {
            HWND combo = d.item(8023);
            int sel = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
            shown = d.item_text(8023, sel);
            d.click("&Cancel");
        });
        EXPECT_EQ(shown, o.shown);
        const uint32_t after[4] = { field<uint32_t>(AP_GS), field<uint32_t>(AP_LOC), field<uint32_t>(AP_NAV1), field<uint32_t>(AP_BC) };
        EXPECT_EQ(0, memcmp(after, o.after_cancel, sizeof after)) << o.shown;
    }
    autopilot([&](ui::Window& d) {
        d.pick(8023, "APR - Loc Glideslope Hold");
        d.click("&Ok");
    });
    EXPECT_EQ(field<uint32_t>(AP_GS), 1u);
    EXPECT_EQ(field<uint32_t>(AP_LOC), 1u);
    EXPECT_EQ(field<uint32_t>(AP_NAV1), 0u);
    EXPECT_EQ(field<uint32_t>(AP_BC), 0u);
}

TEST_F(Cockpit, AutopilotOkStoresEveryFieldAndCancelNothing)
{
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    for (uint32_t f : { HAS_VS, HAS_ASH, HAS_MACH }) field<uint32_t>(f) = 1;
    field<uint32_t>(DIALOG_ACTIVE) = 1;   // already set: it stays so
    const auto before = std::vector<uint8_t>(host->state() + 1976, host->state() + 2064);
    auto fill = [](ui::Window& d) {
        for (int id : { 8001, 8004, 8010, 8020, 8013, 8016, 8019, 8021 }) d.check(id, true);
        d.type(8005, "12000");
        d.type(8008, "-700");
        d.type(8011, "270");
        d.type(8014, "180");
        d.type(8017, "0.7");
    };
    uint32_t during = 0;
    autopilot([&](ui::Window& d) {
        during = field<uint32_t>(DIALOG_ACTIVE);
        fill(d);
        d.click("&Cancel");
    });
    EXPECT_EQ(std::vector<uint8_t>(host->state() + 1976, host->state() + 2064), before) << "Cancel stores nothing";
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(field<uint32_t>(DIALOG_ACTIVE), 1u);

    field<uint32_t>(DIALOG_ACTIVE) = 0;
    autopilot([&](ui::Window& d) {
        fill(d);
        d.enter();   // OK straight from the last field
    });
    ValueText vt(*host);
    uint32_t altitude = 0, heading = 0, mach = 0;
    vt.parse("12000", 63, &altitude);
    vt.parse("270", 75, &heading);
    vt.parse("0.7", 28, &mach);
    for (uint32_t f : { AP_MASTER, AP_ALT_HOLD, AP_HDG_HOLD, AP_AT, AP_ASH, AP_MACH_HOLD, AP_YAW, AP_TOGA })
        EXPECT_EQ(field<uint32_t>(f), 1u) << f;
    EXPECT_EQ(field<uint32_t>(AP_ALTITUDE), altitude + 19975) << "one foot added in feet";
    EXPECT_EQ(field<uint32_t>(AP_VS), (uint32_t)(uint16_t)(int16_t)-700 << 16);
    EXPECT_EQ(field<uint16_t>(AP_HEADING), heading);
    EXPECT_EQ(field<uint32_t>(AP_AIRSPEED), 180u << 16);
    EXPECT_EQ(field<uint32_t>(AP_MACH), mach);
    EXPECT_EQ(field<uint32_t>(DIALOG_ACTIVE), 0u);
}

// One control changed and OK: that control's host value is stored, and every other word of the
// autopilot stays as the host holds it. A lateral hold clicked unchecks the other two (heading hold
// here). In metres, 0 typed is stored as 0 ft/min, not as a speed that merely shows as 0.
TEST_F(Cockpit, AutopilotOkStoresTheOneControlChangedAndNothingElse)
{
    start_with_menu();
    for (uint32_t f : { HAS_AUTOPILOT, HAS_VS, HAS_ASH, HAS_MACH }) field<uint32_t>(f) = 1;
    struct Change {
        unsigned offset;
        std::function<uint32_t()> value;   // found under the case's units; a 16-bit field's in its low half
        bool narrow;                       // 16 bits
    };
    auto is = [](uint32_t v) { return [v] { return v; }; };
    auto parsed_as = [&](const char* text, uint32_t code, uint32_t plus = 0) {
        return [this, text, code, plus] { return parsed(text, code) + plus; };
    };
    const struct {
        const char* what;
        uint16_t units;
        std::function<void(ui::Window&)> act;
        std::vector<Change> changes;
    } cases[] = {
        { "Mach target", 0, [](ui::Window& d) { d.type(8017, "0.9"); }, { { AP_MACH, parsed_as("0.9", 28), false } } },
        { "altitude target", 0, [](ui::Window& d) { d.type(8005, "12000"); },
          { { AP_ALTITUDE, parsed_as("12000", 63, 19975), false } } },
        { "altitude target in metres", 2, [](ui::Window& d) { d.type(8005, "3000"); },
          { { AP_ALTITUDE, parsed_as("3000", 63), false } } },
        { "vertical speed", 0, [](ui::Window& d) { d.type(8008, "-700"); },
          { { AP_VS, is((uint32_t)(uint16_t)(int16_t)-700 << 16), false } } },
        { "vertical speed 0 in metres", 2, [](ui::Window& d) { d.type(8008, "0"); }, { { AP_VS, is(0), false } } },
        { "heading target", 0, [](ui::Window& d) { d.type(8011, "270"); }, { { AP_HEADING, parsed_as("270", 75), true } } },
        { "airspeed target", 0, [](ui::Window& d) { d.type(8014, "180"); }, { { AP_AIRSPEED, is(180u << 16), false } } },
        { "master", 0, [](ui::Window& d) { d.check(8001, false); }, { { AP_MASTER, is(0), false } } },
        { "wing leveler", 0, [](ui::Window& d) { d.check(8002, true); },
          { { AP_LEVELER, is(1), false }, { AP_HDG_HOLD, is(0), false } } },
        { "attitude hold", 0, [](ui::Window& d) { d.check(8003, true); },
          { { AP_ATTITUDE, is(1), false }, { AP_HDG_HOLD, is(0), false } } },
        { "altitude hold", 0, [](ui::Window& d) { d.check(8004, false); }, { { AP_ALT_HOLD, is(0), false } } },
        { "heading hold", 0, [](ui::Window& d) { d.check(8010, false); }, { { AP_HDG_HOLD, is(0), false } } },
        { "airspeed hold", 0, [](ui::Window& d) { d.check(8013, false); }, { { AP_ASH, is(0), false } } },
        { "Mach hold", 0, [](ui::Window& d) { d.check(8016, false); }, { { AP_MACH_HOLD, is(0), false } } },
        { "yaw damper", 0, [](ui::Window& d) { d.check(8019, true); }, { { AP_YAW, is(1), false } } },
        { "autothrottle", 0, [](ui::Window& d) { d.check(8020, false); }, { { AP_AT, is(0), false } } },
        { "take-off/go-around", 0, [](ui::Window& d) { d.check(8021, true); }, { { AP_TOGA, is(1), false } } },
        { "navigation mode", 0, [](ui::Window& d) { d.pick(8023, "LOC - Localizer Hold"); },
          { { AP_NAV1, is(0), false }, { AP_LOC, is(1), false } } },
    };
    for (const auto& c : cases) {
        field<uint16_t>(UNITS) = c.units;
        // Every control open to the pilot, every value one the dialog shows converted or rounded.
        for (unsigned f : { AP_MASTER, AP_ALT_HOLD, AP_HDG_HOLD, AP_ASH, AP_MACH_HOLD, AP_AT, AP_NAV1 }) field<uint32_t>(f) = 1;
        for (unsigned f : { AP_LEVELER, AP_ATTITUDE, AP_YAW, AP_TOGA, AP_GS, AP_LOC, AP_BC }) field<uint32_t>(f) = 0;
        field<uint32_t>(AP_ALTITUDE) = 0x05F4ABCD;
        field<uint32_t>(AP_VS) = (uint32_t)(uint16_t)(int16_t)-500 << 16 | 0x1234;
        field<uint16_t>(AP_HEADING) = 12345;
        field<uint32_t>(AP_AIRSPEED) = 250u << 16 | 0x9000;
        field<uint32_t>(AP_MACH) = 53741;
        // The two bytes after the 16-bit heading target are the host's own: not zero, so that a wider
        // write shows.
        field<uint16_t>(AP_HEADING + 2) = 0xA55A;
        std::vector<uint8_t> expected = state_block();
        for (const Change& change : c.changes) {
            const uint32_t value = change.value();
            memcpy(&expected[change.offset], &value, change.narrow ? 2 : 4);
        }
        autopilot([&](ui::Window& d) {
            c.act(d);
            d.click("&Ok");
        });
        EXPECT_EQ(bytes_changed(expected, state_block()), "") << c.what;
    }
}

TEST_F(Cockpit, AutopilotMetricVerticalSpeedSurvivesOpenAndOk)
{
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    field<uint32_t>(HAS_VS) = 1;
    field<uint32_t>(AP_MASTER) = 1;     // the field is open to typing only under altitude hold
    field<uint32_t>(AP_ALT_HOLD) = 1;
    field<uint16_t>(UNITS) = 2;
    for (const char* speed : { "100", "-100" }) {
        autopilot([&](ui::Window& d) {
            d.type(8008, speed);
            d.click("&Ok");
        });
        std::string shown;
        autopilot([&](ui::Window& d) {
            shown = d.text(8008);
            d.click("&Ok");
        });
        EXPECT_EQ(shown, speed);
    }
    EXPECT_EQ(field<uint32_t>(AP_VS), (uint32_t)(uint16_t)(int16_t)-331 << 16) << "-100 m/min as feet per minute";
}

// A value typed and confirmed with Enter without leaving its field is checked as leaving it would be:
// refused, its message, the focus back on it, the dialog open, nothing stored.
TEST_F(Cockpit, OkRefusesWhatLeavingTheFieldWouldHaveRefused)
{
    const struct {
        const char* dialog;
        uint16_t units;
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        { "autopilot", 2, 8005, "40000", "You must enter a value between 0 and 30450" },
        { "autopilot", 0, 8008, "-7000", "You must enter a value between -6000 and 7000" },
        { "autopilot", 0, 8014, "999", "You must enter a value between 0 and 990" },
        { "autopilot", 0, 8017, "3", "You must enter a value between 0.0 and 2.0" },
        { "nav", 0, 6020, "150", "You must enter a value between 200 and 999" },
        { "nav", 0, 6001, "400", "You must enter a value between 1 and 360" },
    };
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    field<uint32_t>(HAS_NAV_RADIOS) = 1;
    for (uint32_t f : { HAS_VS, HAS_ASH, HAS_MACH, AP_MASTER, AP_ALT_HOLD, AP_HDG_HOLD, AP_ASH, AP_MACH_HOLD, AP_AT })
        field<uint32_t>(f) = 1;
    host->event(0x40);
    for (const auto& c : cases) {
        field<uint16_t>(UNITS) = c.units;
        const bool is_nav = std::string(c.dialog) == "nav";
        const char* caption = is_nav ? "Kiv_Weather - Nav Radios" : "Kiv_Weather - Autopilot";
        // The state block but dialog_active, which is 1 while the dialog is open.
        auto state = [&] {
            std::vector<uint8_t> v(host->state(), host->state() + 4096);
            memset(&v[DIALOG_ACTIVE], 0, 4);
            return v;
        };
        const auto before = state();
        std::string message;
        bool stayed = false, focus_back = false;
        std::string stored_after_fix;
        auto steps = [&](ui::Window& d) {
            // Another field changed and accepted first: it must not be stored either.
            if (is_nav) d.type(6000, "114.85");
            else d.type(8011, "123");
            d.type(c.id, c.typed);
            d.enter();
            auto box = ui::wait_for(caption);
            message = box.message();
            box.answer(IDOK);
            box.wait_closed();
            ui::until([&] { return focused(d) == d.item(c.id); }, "the focus on the refused field");
            focus_back = true;
            stayed = d.exists() && IsWindowVisible(d.handle());
            if (state() != before) throw ui::Failure("something was stored");
            d.click("&Cancel");
        };
        open(is_nav ? "Nav Ra&dios..." : "Auto&pilot...", is_nav ? "Navigation Radios" : "Autopilot", steps);
        std::string what = std::to_string(c.id) + " \"" + c.typed + "\"";
        EXPECT_EQ(message, c.message) << what;
        EXPECT_TRUE(stayed) << what;
        EXPECT_TRUE(focus_back) << what;
        EXPECT_EQ(state(), before) << what;
    }
}

// Refused at OK, the focus goes to the refused field with its text selected, also from another field:
// the host holds an altitude target beyond the field's range; the pilot types into that field and
// puts its text back as it was (typed into but unchanged: leaving it checks nothing), goes to the
// heading target and presses Enter there.
TEST_F(Cockpit, RefusedAtOkTheFocusGoesToTheRefusedFieldFromAnother)
{
    start_with_menu();
    for (uint32_t f : { HAS_AUTOPILOT, AP_MASTER, AP_ALT_HOLD, AP_HDG_HOLD }) field<uint32_t>(f) = 1;
    field<uint16_t>(UNITS) = 0;
    uint32_t altitude = 0;
    ValueText(*host).parse("99950", 63, &altitude);
    field<uint32_t>(AP_ALTITUDE) = altitude;
    std::string shown, message;
    bool selected = false;
    autopilot([&](ui::Window& d) {
        shown = d.text(8005);
        d.type(8005, shown);
        if (!d.leave(8005, "Kiv_Weather - Autopilot")) throw ui::Failure("leaving the altitude as it was shown was refused");
        d.focus(8011);
        d.enter();
        auto box = ui::wait_for("Kiv_Weather - Autopilot");
        message = box.message();
        box.answer(IDOK);
        box.wait_closed();
        ui::until([&] { return focused(d) == d.item(8005); }, "the focus on the altitude target");
        DWORD start = 0, end = 0;
        SendMessageA(d.item(8005), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        selected = start == 0 && end == shown.size();
        d.click("&Cancel");
    });
    EXPECT_EQ(message, "You must enter a value between 0 and 99901");
    EXPECT_TRUE(selected) << "the altitude's text \"" << shown << "\" selected";
    EXPECT_EQ(field<uint32_t>(AP_ALTITUDE), altitude);
}

// ---- communications radio ----

TEST_F(Cockpit, ComFrequencyIsCheckedRewrittenAndStoredOnOk)
{
    start_with_menu();
    ValueText vt(*host);
    uint32_t channel = 0;
    vt.parse("121.5", 18, &channel);
    field<uint16_t>(COM1) = (uint16_t)channel;
    std::string shown, refused, rewritten;
    com([&](ui::Window& d) {
        shown = d.text(IDC_COM1_FREQUENCY);
        refused = enter_field(d, IDC_COM1_FREQUENCY, "118.01", "Kiv_Weather - Com Radios");
        if (!enter_field(d, IDC_COM1_FREQUENCY, "118.1", "Kiv_Weather - Com Radios").empty()) throw ui::Failure("118.1 refused");
        rewritten = d.text(IDC_COM1_FREQUENCY);
        d.click("&Cancel");
    });
    EXPECT_EQ(shown, "121.500");
    EXPECT_EQ(refused, "You must enter a value between 118.000 and 136.975");
    EXPECT_EQ(rewritten, "118.100");
    EXPECT_EQ(field<uint16_t>(COM1), channel) << "Cancel after an accepted edit stores nothing";

    com([&](ui::Window& d) { d.click("&Ok"); });
    EXPECT_EQ(field<uint16_t>(COM1), channel) << "OK without an edit stores the same frequency";
    com([&](ui::Window& d) {
        d.type(IDC_COM1_FREQUENCY, "136.975");
        d.enter();
    });
    vt.parse("136.975", 18, &channel);
    EXPECT_EQ(field<uint16_t>(COM1), channel);
    // Enter with text the host does not take: the field's message, the focus back on the field with
    // its text selected, the dialog open; the frequency as it was.
    std::string message;
    bool selected = false;
    com([&](ui::Window& d) {
        d.type(IDC_COM1_FREQUENCY, "radio");
        d.enter();
        auto box = ui::wait_for("Kiv_Weather - Com Radios");
        message = box.message();
        box.answer(IDOK);
        box.wait_closed();
        ui::until([&] { return focused(d) == d.item(IDC_COM1_FREQUENCY); }, "the focus back on the frequency");
        DWORD start = 0, end = 0;
        SendMessageA(d.item(IDC_COM1_FREQUENCY), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        selected = start == 0 && end == 5;
        if (!d.exists()) throw ui::Failure("the dialog closed");
        d.click("&Cancel");
    });
    EXPECT_EQ(message, "You must enter a value between 118.000 and 136.975");
    EXPECT_TRUE(selected);
    EXPECT_EQ(field<uint16_t>(COM1), channel) << "text the host does not take leaves the frequency as it was";

    // A channel the host holds beyond the band shows as "----"; left as shown, it does not stop OK, and
    // the host keeps it: only a frequency the pilot typed is checked at OK.
    field<uint16_t>(COM1) = 800;
    std::string beyond;
    bool closed = false;
    com([&](ui::Window& d) {
        beyond = d.text(IDC_COM1_FREQUENCY);
        d.click("&Ok");
        d.wait_closed();
        closed = true;
    });
    EXPECT_EQ(beyond, "----");
    EXPECT_TRUE(closed) << "OK closed the dialog";
    EXPECT_EQ(field<uint16_t>(COM1), 800u);
}

// What OK stores in the radio panels is the one field the pilot changed, and no other byte of the
// host's state block: each field is 16 bits, written as 16 bits (the host's own bytes after an OBS
// course stay), and the ADF's companion word is zeroed with it.
TEST_F(Cockpit, RadioOkWritesTheChangedFieldAndNoOtherByteOfTheStateBlock)
{
    start_with_menu();
    struct Write {
        unsigned offset;
        uint16_t value;
    };
    const struct {
        const char* what;
        bool com;
        int id;
        const char* typed;
        std::vector<Write> writes;
    } cases[] = {
        { "NAV1 frequency", false, 6000, "110.50", { { NAV1, (uint16_t)parsed("110.50", 50) } } },
        { "NAV1 course", false, 6001, "90", { { NAV1_OBS, 90 } } },
        { "NAV2 frequency", false, 6010, "112.00", { { NAV2, (uint16_t)parsed("112.00", 50) } } },
        { "NAV2 course", false, 6011, "180", { { NAV2_OBS, 180 } } },
        { "ADF frequency", false, 6020, "415", { { ADF, 0x0415 }, { ADF_EXTRA, 0 } } },
        { "transponder", false, 6029, "1200", { { XPDR, 0x1200 } } },
        { "COM1 frequency", true, IDC_COM1_FREQUENCY, "136.975", { { COM1, (uint16_t)parsed("136.975", 18) } } },
    };
    for (const auto& c : cases) {
        // Every field holds a value the pilot's differs from; the bytes after the courses are the host's.
        field<uint16_t>(ADF) = 0x0350;
        field<uint16_t>(COM1) = (uint16_t)parsed("121.5", 18);
        field<uint16_t>(NAV1) = (uint16_t)parsed("113.90", 50);
        field<uint16_t>(NAV2) = (uint16_t)parsed("114.85", 50);
        field<uint16_t>(XPDR) = 0x7000;
        field<uint16_t>(ADF_EXTRA) = 0xBEEF;
        field<uint16_t>(NAV1_OBS) = 45;
        field<uint16_t>(NAV2_OBS) = 270;
        field<uint16_t>(NAV1_OBS + 2) = 0xA55A;
        field<uint16_t>(NAV2_OBS + 2) = 0x5AA5;
        std::vector<uint8_t> expected = state_block();
        for (const Write& w : c.writes) memcpy(&expected[w.offset], &w.value, 2);
        auto steps = [&](ui::Window& d) {
            d.type(c.id, c.typed);
            d.click("&Ok");
        };
        if (c.com) com(steps);
        else nav(steps);
        EXPECT_EQ(bytes_changed(expected, state_block()), "") << c.what;
    }
}

// ---- navigation radios ----

static void place_user(vantor::Host& host, double lat, double lon)
{
    uint8_t position[36];
    vantor::Host::encode_position(lat, lon, 1000, 0, position);
    memcpy(host.state() + USER_POSITION, position, 36);
}

struct Area {
    std::string ident, name, lat, lon;
    bool labels_enabled;
};

static Area area(const ui::Window& d, int first_label)
{
    bool enabled = true;
    for (int i = 0; i < 4; ++i) enabled = enabled && d.enabled(first_label + 2 * i);
    bool disabled_all = true;
    for (int i = 0; i < 4; ++i) disabled_all = disabled_all && !d.enabled(first_label + 2 * i);
    if (!enabled && !disabled_all) throw ui::Failure("some labels of a station area are greyed, others not");
    return Area{ d.text(first_label + 1), d.text(first_label + 3), d.text(first_label + 5), d.text(first_label + 7), enabled };
}

TEST_F(Cockpit, StationsFollowEachKeystrokeOfTheFrequency)
{
    start_with_menu();
    place_user(*host, 46.68, 7.88);   // over Interlaken
    ValueText vt(*host);
    uint32_t v = 0;
    vt.parse("114.85", 50, &v);
    field<uint16_t>(NAV1) = (uint16_t)v;
    vt.parse("117.95", 50, &v);
    field<uint16_t>(NAV2) = (uint16_t)v;   // nothing on it
    field<uint16_t>(ADF) = 0x0350;
    field<uint16_t>(XPDR) = 0x7700;
    field<uint16_t>(NAV1_OBS) = 45;
    std::map<std::string, std::string> shown;
    Area nav1, nav2, adf;
    std::vector<std::pair<std::string, Area>> typing;
    const size_t mark = host->journal().size();
    nav([&](ui::Window& d) {
        for (int id : { 6000, 6001, 6010, 6011, 6020, 6029 }) shown[std::to_string(id)] = d.text(id);
        nav1 = area(d, 6002);
        nav2 = area(d, 6012);
        adf = area(d, 6021);
        // Typing 114.85 key by key: the area is cleared and looked up again after every key, and
        // filled when the host finds a station (114.8 is a frequency, but nothing is on it).
        d.type(6000, "");
        for (char key : std::string("114.85")) {
            d.keys(6000, std::string(1, key));
            typing.push_back({ d.text(6000), area(d, 6002) });
        }
        d.click("&Cancel");
    });
    EXPECT_EQ(shown["6000"], "114.85");
    EXPECT_EQ(shown["6001"], "045");
    EXPECT_EQ(shown["6010"], "117.95");
    EXPECT_EQ(shown["6020"], "0350");
    EXPECT_EQ(shown["6029"], "7700");
    EXPECT_EQ(nav1.ident, "FRI");
    EXPECT_EQ(nav1.name, "Fribourg VOR");
    EXPECT_EQ(nav1.lat, "N46 46.40");
    EXPECT_EQ(nav1.lon, "E007 13.40");
    EXPECT_TRUE(nav1.labels_enabled);
    EXPECT_EQ(nav2.ident, "");
    EXPECT_EQ(nav2.name, "");
    EXPECT_FALSE(nav2.labels_enabled) << "nothing found: empty, labels greyed";
    EXPECT_EQ(adf.ident, "INL") << "of the two NDBs on 350, the one near the aircraft";
    EXPECT_TRUE(adf.labels_enabled);
    ASSERT_EQ(typing.size(), 6u);
    for (size_t i = 0; i + 1 < typing.size(); ++i)
        EXPECT_FALSE(typing[i].second.labels_enabled) << "after \"" << typing[i].first << "\"";
    EXPECT_EQ(typing.back().first, "114.85");
    EXPECT_EQ(typing.back().second.ident, "FRI");
    // Every search that found a station was closed, and every record went back to the host.
    EXPECT_EQ(host->calls("host_station_record_done").size(),
              host->calls("host_find_nav_station").size() + host->calls("host_find_adf_station").size());
    EXPECT_TRUE(host->station_records.empty());
    EXPECT_FALSE(host->calls("host_station_search_done").empty());
    // A 16-bit value is parsed into a 32-bit variable set to 0 first (the host writes the low half
    // only), so the frequency handed to the station find carries nothing from the stack above it.
    const auto& journal = host->journal();
    for (size_t i = mark; i < journal.size(); ++i) {
        const auto& c = journal[i];
        if (c.name == "host_parse_value" && c.args[0] != 28 && c.args[0] != 63 && c.args[0] != 64)
            EXPECT_EQ(c.args[1], 0u) << "parse of \"" << c.text << "\" with code " << c.args[0];
        if (c.name == "host_find_nav_station" || c.name == "host_find_adf_station")
            EXPECT_LE(c.args[0], 0xFFFFu) << c.name;
    }
}

TEST_F(Cockpit, OfTwoStationsOnOneFrequencyTheNearerIsShown)
{
    start_with_menu();
    const struct {
        double lat, lon;
        const char *nav, *adf;
    } cases[] = { { 47.4, 8.5, "SPR", "INL" }, { 47.9, 12.4, "CHI", "INL" }, { 59.9, 10.7, "CHI", "OSL" } };
    ValueText vt(*host);
    uint32_t v = 0;
    vt.parse("113.90", 50, &v);
    for (const auto& c : cases) {
        place_user(*host, c.lat, c.lon);
        field<uint16_t>(NAV1) = (uint16_t)v;
        field<uint16_t>(ADF) = 0x0350;
        std::string nav_ident, adf_ident;
        nav([&](ui::Window& d) {
            nav_ident = d.text(6003);
            adf_ident = d.text(6022);
            d.escape();
        });
        EXPECT_EQ(nav_ident, c.nav) << c.lat << "," << c.lon;
        EXPECT_EQ(adf_ident, c.adf) << c.lat << "," << c.lon;
    }
}

TEST_F(Cockpit, StationsReportedAfterTheSearchReturnedStillArrive)
{
    start_with_menu();
    place_user(*host, 46.68, 7.88);
    host->station_callbacks = vantor::Host::Callbacks::posted;
    std::string ident;
    nav([&](ui::Window& d) {
        d.type(6000, "114.85");
        ui::until([&] { return d.text(6003) == "FRI"; }, "the station reported after the search returned");
        ident = d.text(6003);
        d.escape();
    });
    EXPECT_EQ(ident, "FRI");
    // After the dialog closed: a report that comes now changes no window and still hands its
    // record back.
    host->station_callbacks = vantor::Host::Callbacks::held;
    nav([&](ui::Window& d) {
        d.type(6020, "415");
        d.escape();
    });
    const size_t pending = host->pending_station_callbacks.size();
    ASSERT_GT(pending, 0u);
    host->clear_journal();
    host->run_station_callbacks();
    EXPECT_EQ(host->calls("host_station_record_done").size(), pending);
    EXPECT_TRUE(host->calls("host_format_value").empty()) << "nothing is shown: there is no dialog";
    EXPECT_TRUE(host->station_records.empty()) << "every record handed back";
}

TEST_F(Cockpit, NavFieldsAreCheckedWhenLeftAndStoredOnOk)
{
    const struct {
        int id;
        const char* typed;
        const char* message;   // "": accepted
        const char* rewritten;
    } cases[] = {
        { 6000, "108.01", "You must enter a value between 108.00 and 117.95", nullptr },
        { 6000, "108", "", "108.00" },
        { 6001, "361", "You must enter a value between 1 and 360", nullptr },
        { 6001, "-1", "You must enter a value between 1 and 360", nullptr },
        { 6001, "0", "", "000" },
        { 6001, "7", "", "007" },
        { 6001, "45abc", "", "045" },
        { 6011, "360", "", "360" },
        { 6020, "150", "You must enter a value between 200 and 999", nullptr },
        { 6020, "200", "", "0200" },
        { 6020, "999", "", "0999" },
        { 6029, "12345", "You must enter a value between 0000 and 7777", nullptr },
        { 6029, "7700", "", "7700" },
    };
    start_with_menu();
    for (const auto& c : cases) {
        std::string message, after;
        nav([&](ui::Window& d) {
            message = enter_field(d, c.id, c.typed, "Kiv_Weather - Nav Radios");
            after = d.text(c.id);
            d.click("&Cancel");
        });
        std::string what = std::to_string(c.id) + " \"" + c.typed + "\"";
        EXPECT_EQ(message, c.message) << what;
        EXPECT_EQ(after, c.rewritten ? c.rewritten : c.typed) << what;
    }

    // A field as the dialog filled it holds the host's own value: an ADF of 0 (an aircraft without
    // one) does not hold OK, and is left as it is.
    field<uint16_t>(ADF) = 0;
    nav([&](ui::Window& d) {
        d.type(6000, "113.90");
        d.click("&Ok");
    });
    EXPECT_EQ(ValueText(*host).text(field<uint16_t>(NAV1), 50), "113.90");
    EXPECT_EQ(field<uint16_t>(ADF), 0u);

    // OK stores all six, the ADF's companion word zeroed; Cancel stores nothing.
    field<uint16_t>(ADF_EXTRA) = 0xBEEF;
    const auto before = std::vector<uint8_t>(host->state() + 820, host->state() + 832);
    auto fill = [](ui::Window& d) {
        d.type(6000, "110.50");
        d.type(6001, "90");
        d.type(6010, "112.00");
        d.type(6011, "180");
        d.type(6020, "415");
        d.type(6029, "1200");
    };
    nav([&](ui::Window& d) {
        fill(d);
        d.click("&Cancel");
    });
    EXPECT_EQ(std::vector<uint8_t>(host->state() + 820, host->state() + 832), before);
    nav([&](ui::Window& d) {
        fill(d);
        d.enter();
    });
    ValueText vt(*host);
    EXPECT_EQ(vt.text(field<uint16_t>(NAV1), 50), "110.50");
    EXPECT_EQ(field<uint16_t>(NAV1_OBS), 90u);
    EXPECT_EQ(vt.text(field<uint16_t>(NAV2), 50), "112.00");
    EXPECT_EQ(field<uint16_t>(NAV2_OBS), 180u);
    EXPECT_EQ(field<uint16_t>(ADF), 0x0415u);
    EXPECT_EQ(field<uint16_t>(ADF_EXTRA), 0u);
    EXPECT_EQ(field<uint16_t>(XPDR), 0x1200u);
}
