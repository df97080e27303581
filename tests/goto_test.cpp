// "Exact Location...": the go-to dialog driven as a pilot does, the recent positions on real
// configuration files, and the aircraft placed by the stand-in host.
#include "fixture.h"
#include "ui.h"
#include "dialog_layout.h"
#include "location/position.h"
#include "resources/resource.h"
#include "whole_positions.h"
#include <functional>
#include <map>

enum { UNITS = 3096, USER_POSITION = 1376, USER_ALT = 1392, USER_HEADING = 1408, SPEED = 700 };

class Goto : public ModuleTest {
protected:

    // Opens the dialog through the menu command and runs the pilot's steps; the steps end the dialog.
    void run(const std::function<void(ui::Window&)>& steps)
    {
        EXPECT_UI([&] { host->command(0x820a); }, [&] {
            auto d = ui::wait_for("Go to exact location...");
            steps(d);
            d.wait_closed();
        });
    }
    void place_aircraft_at(double lat, double lon, double alt_m, double heading)
    {
        PositionRecord r = {};
        r.lat48 = __x_lattolat48(lat);
        r.lon48 = __x_lontolon48(lon);
        r.alt48 = __x_alttoalt48(alt_m);
        r.heading32 = __x_degtodeg32(heading);
        memcpy(host->state() + USER_POSITION, &r, 36);
    }
    PositionRecord aircraft() const
    {
        PositionRecord r;
        memcpy(&r, host->state() + USER_POSITION, 36);
        return r;
    }
    // The stored places in their order, each number to four decimals: closing the dialog writes the
    // list back, each value as it was read (a 32-bit float), which may change its sixth decimal.
    std::vector<std::string> places() const
    {
        std::vector<std::string> v;
        for (const auto& [key, value] : positions()) {
            float n[4] = { 0, 0, 0, 0 };
            sscanf(value.c_str(), "%f,%f,%f,%f", &n[0], &n[1], &n[2], &n[3]);
            char text[128];
            snprintf(text, sizeof text, "%s=%.4f,%.4f,%.4f,%.4f", key.c_str(), n[0], n[1], n[2], n[3]);
            v.push_back(text);
        }
        return v;
    }
    // The recent positions as the list shows them in a dialog in metres, closed with Escape.
    std::vector<std::string> listed_in_metres()
    {
        field<uint16_t>(UNITS) = 2;
        std::vector<std::string> items;
        run([&](ui::Window& d) {
            for (int i = 0; i < d.count(IDC_GOTO_RECENT); ++i) items.push_back(d.item_text(IDC_GOTO_RECENT, i));
            d.escape();
        });
        return items;
    }
    std::map<std::string, std::string> positions() const
    {
        std::map<std::string, std::string> m;
        char buf[32768];
        DWORD n = GetPrivateProfileSectionA("Positions", buf, sizeof buf, config_path().c_str());
        for (const char* p = buf; p < buf + n && *p; p += strlen(p) + 1) {
            std::string line = p;
            size_t eq = line.find('=');
            m[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return m;
    }
};

// Status line: cleared by the test before each Ok, so the wait sees the dialog's own answer. Ok is
// clicked (the field with the focus is left first), or with `by_enter` Enter is pressed in the field.
static std::string answer_to_ok(ui::Window& d, bool by_enter = false)
{
    d.set_text(IDC_GOTO_STATUS, "");
    if (by_enter)
        d.enter();
    else
        d.click(IDOK);
    for (int waited = 0, limit = ui::scaled(5000); waited < limit; waited += 10) {
        if (!d.exists()) return "(closed)";
        std::string s;
        try {
            s = d.text(IDC_GOTO_STATUS);
        } catch (const ui::Failure&) {
            // The dialog is going: its controls go first.
        }
        if (!s.empty()) return s;
        Sleep(10);
    }
    throw ui::Failure("the status line did not change after Ok");
}

static HWND focused(const ui::Window& d)
{
    GUITHREADINFO gi = { sizeof gi };
    GetGUIThreadInfo(GetWindowThreadProcessId(d.handle(), NULL), &gi);
    return gi.hwndFocus;
}

TEST_F(Goto, DialogIsBuiltFromItsTemplate)
{
    const std::vector<ui::ControlSpec> expected = {
        { 5000, "Edit", "", 7, 18, 110, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP },
        { 5001, "Edit", "", 7, 46, 110, 12, WS_BORDER | ES_AUTOHSCROLL },
        { 5002, "Edit", "", 7, 74, 110, 12, WS_BORDER | ES_AUTOHSCROLL },
        { 5003, "Edit", "", 7, 102, 110, 12, WS_BORDER | ES_AUTOHSCROLL },
        { 5004, "ComboBox", nullptr, 7, 132, 211, -1, CBS_DROPDOWN },
        { 1, "Button", "&Ok", 168, 7, 50, 14, BS_DEFPUSHBUTTON },
        { 2, "Button", "&Cancel", 168, 24, 50, 14, 0 },
        { 5006, "Button", "C&urrent", 168, 64, 50, 14, 0 },
        { 5005, "Button", "Cl&ear", 168, 47, 50, 14, 0 },
        { 5007, "Button", "&Delete", 168, 87, 50, 14, 0 },
        { 5008, "Button", "Dele&te All", 168, 104, 50, 14, 0 },
        { -1, "Static", "L&atitude:", 7, 7, 60, 8, 0 },
        { -1, "Static", "L&ongitude:", 7, 35, 60, 8, 0 },
        { -1, "Static", "A&ltitude:", 7, 63, 60, 8, 0 },
        { -1, "Static", "&Heading:", 7, 91, 60, 8, 0 },
        { -1, "Static", "&Recent positions:", 7, 121, 60, 8, 0 },
        { 5009, "Static", "Feet", 120, 76, 40, 8, 0 },
        { -1, "Static", "True", 120, 104, 40, 8, 0 },
        { 5010, "Static", "Ready", 7, 153, 211, 10, SS_SUNKEN },
    };
    start();
    run([&](ui::Window& d) {
        ui::check_layout(d.handle(), 225, 170, expected);
        HWND c = d.item(IDC_GOTO_RECENT);
        DWORD st = (DWORD)GetWindowLongA(c, GWL_STYLE);
        if ((st & 3) != CBS_DROPDOWN || (st & CBS_SORT)) throw ui::Failure("recent positions: an unsorted drop-down");
        d.escape();
    });
}

TEST_F(Goto, TwentyRecentPositionsScrollInTheDroppedList)
{
    SKIP_WITH_STANDIN_CONTROLS("the window of a combo box's dropped list");
    std::string file = "[Positions]\n";
    for (int i = 0; i < 20; ++i) file += "Position." + std::to_string(i) + "=" + std::to_string(i) + ",1,1,1\n";
    write_config(file);
    start();
    run([&](ui::Window& d) {
        HWND c = d.item(IDC_GOTO_RECENT);
        SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
        COMBOBOXINFO ci = { sizeof ci };
        GetComboBoxInfo(c, &ci);
        bool scrolls = ci.hwndList && (GetWindowLongA(ci.hwndList, GWL_STYLE) & WS_VSCROLL) != 0;
        SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
        if (!scrolls) throw ui::Failure("the recent positions' list does not scroll");
        d.escape();
    });
}

TEST_F(Goto, TypedPositionMovesTheAircraft)
{
    start();
    field<uint16_t>(UNITS) = 2;
    field<uint32_t>(SPEED) = 12800;
    field<uint32_t>(620) = 3;
    uint32_t during = 0;
    run([&](ui::Window& d) {
        during = field<uint32_t>(620);
        if (d.text(IDC_GOTO_UNITS) != "Meters") throw ui::Failure("unit label " + d.text(IDC_GOTO_UNITS));
        d.type(IDC_GOTO_LAT, "N46:30:00");
        d.type(IDC_GOTO_LON, "E7 15");
        d.type(IDC_GOTO_ALT, "1500");
        d.type(IDC_GOTO_HDG, "90");
        d.enter();
    });
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(field<uint32_t>(620), 3u);
    auto placed = host->calls("host_place_aircraft");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(std::vector<uint64_t>(placed[0].args.begin() + 1, placed[0].args.end()),
              (std::vector<uint64_t>{ 100, 0, 7 })) << "speed is placement_speed >> 7 off the ground";
    PositionRecord r = aircraft();
    EXPECT_EQ(r.lat48, __x_lattolat48(46.5));
    EXPECT_EQ(r.lon48, __x_lontolon48(7.25));
    EXPECT_EQ(r.alt48, __x_alttoalt48(1500));
    EXPECT_EQ(r.heading32, 0x40000000u);
    EXPECT_EQ(r.unused[0] | r.unused[1], 0u);
    EXPECT_EQ(field<uint32_t>(2104), 1u);
    EXPECT_EQ(field<uint8_t>(846), 0u);
    EXPECT_EQ(positions(), (std::map<std::string, std::string>{ { "Position.0", "46.500000,7.250000,1500.00,90.00" } }));
}

TEST_F(Goto, UnitLabelFollowsTheHostsSetting)
{
    const std::pair<uint16_t, const char*> cases[] = { { 0, "Feet" }, { 1, "Feet" }, { 2, "Meters" }, { 3, "Error" } };
    start();
    for (auto [units, label] : cases) {
        field<uint16_t>(UNITS) = units;
        std::string shown;
        run([&](ui::Window& d) {
            shown = d.text(IDC_GOTO_UNITS);
            d.escape();
        });
        EXPECT_EQ(shown, label) << units;
    }
}

TEST_F(Goto, CancelMovesNothing)
{
    start();
    run([&](ui::Window& d) {
        d.type(IDC_GOTO_LAT, "N10");
        d.click("&Cancel");
    });
    EXPECT_TRUE(host->calls("host_place_aircraft").empty());
    EXPECT_EQ(field<uint32_t>(2104), 0u);
}

struct BadInput {
    uint16_t units;
    const char *lat, *lon, *alt, *hdg;
    const char* status;
    int focus;
};

TEST_F(Goto, InvalidFieldsAreNamedOneAtATimeAndTheDialogStays)
{
    const BadInput cases[] = {
        { 0, "N61", "", "", "", "Invalid Latitude.", IDC_GOTO_LAT },
        { 0, "N61", "W181", "", "", "Invalid Latitude.", IDC_GOTO_LAT },
        { 0, "S60", "W181", "", "", "Invalid Longitude.", IDC_GOTO_LON },
        { 0, "10 61", "", "", "", "Invalid Latitude.", IDC_GOTO_LAT },
        { 2, "S60", "W180", "30000.01", "", "Invalid Altitude.", IDC_GOTO_ALT },
        { 0, "", "", "98426", "", "Invalid Altitude.", IDC_GOTO_ALT },
        { 0, "", "", "abc", "", "Invalid Altitude.", IDC_GOTO_ALT },
        { 0, "", "", "nan", "", "Invalid Altitude.", IDC_GOTO_ALT },
        { 2, "", "", "-1e10", "", "Invalid Altitude.", IDC_GOTO_ALT },
        { 0, "", "", "", "360.5", "Invalid Heading.", IDC_GOTO_HDG },
        { 0, "", "", "", "-2", "Invalid Heading.", IDC_GOTO_HDG },
        { 0, "", "", "", "north", "Invalid Heading.", IDC_GOTO_HDG },
        { 0, "", "", "", "inf", "Invalid Heading.", IDC_GOTO_HDG },
        { 0, "", "", "", "nan", "Invalid Heading.", IDC_GOTO_HDG },
    };
    start();
    run([&](ui::Window& d) {
        for (const auto& c : cases) {
            field<uint16_t>(UNITS) = c.units;
            d.type(IDC_GOTO_LAT, c.lat);
            d.type(IDC_GOTO_LON, c.lon);
            d.type(IDC_GOTO_ALT, c.alt);
            d.type(IDC_GOTO_HDG, c.hdg);
            std::string got = answer_to_ok(d);
            std::string what = std::string(c.lat) + "|" + c.lon + "|" + c.alt + "|" + c.hdg;
            if (got != c.status) throw ui::Failure(what + ": status \"" + got + "\"");
            ui::until([&] { return focused(d) == d.item(c.focus); }, "the focus on the refused field", 2000);
            if (focused(d) != d.item(c.focus)) throw ui::Failure(what + ": focus not on the field");
            if (d.text(IDC_GOTO_ALT) != c.alt || d.text(IDC_GOTO_LAT) != c.lat) throw ui::Failure(what + ": texts changed");
        }
        d.escape();
    });
    EXPECT_TRUE(host->calls("host_place_aircraft").empty());
    EXPECT_TRUE(positions().empty()) << "nothing was accepted, nothing is stored";
}

struct GoodInput {
    uint16_t units;
    const char *alt, *hdg;
    double alt_m;        // -1: the aircraft's altitude is kept
    int64_t heading;     // -1: the aircraft's heading is kept
    bool ground;
};

TEST_F(Goto, AcceptedAltitudesHeadingsAndTheGroundFlag)
{
    const GoodInput cases[] = {
        { 0, "1000", "", 1000.0f * 0.3048, -1, false },
        { 2, "30000", "360", 30000, 0, false },
        { 0, "98425", "-0.5", 98425.0f * 0.3048, 0xFFA4FA50, false },
        { 2, "0", "90", 0, 0x40000000, true },
        { 2, "0.01", "-1", 0.01f, -1, false },
        { 2, "", "", -1, -1, false },
        { 0, "-1", "", -1, -1, false },
        { 2, "-400", "180", -400, 0x80000000, false },
        { 7, "1000", "", 1000.0f * 0.3048, -1, false },   // an unknown unit setting counts as feet
    };
    start();
    field<uint32_t>(SPEED) = 25600;
    for (const auto& c : cases) {
        place_aircraft_at(1, 1, 1234.5, 45);
        const PositionRecord before = aircraft();
        field<uint16_t>(UNITS) = c.units;
        run([&](ui::Window& d) {
            d.type(IDC_GOTO_LAT, "S33 52 7.68");
            d.type(IDC_GOTO_LON, "W122:15");
            d.type(IDC_GOTO_ALT, c.alt);
            d.type(IDC_GOTO_HDG, c.hdg);
            d.click(IDOK);
        });
        std::string what = std::string(c.alt) + "|" + c.hdg;
        PositionRecord r = aircraft();
        const double lat = -((double)7.68f * (1.0 / 3600) + 52.0 * (1.0 / 60) + 33.0);   // typed numbers are floats
        EXPECT_EQ(r.lat48, __x_lattolat48(lat)) << what;
        EXPECT_EQ(r.lon48, __x_lontolon48(-122.25)) << what;
        EXPECT_EQ(r.alt48, c.alt_m == -1 ? before.alt48 : __x_alttoalt48(c.alt_m)) << what;
        EXPECT_EQ(r.heading32, c.heading == -1 ? before.heading32 : (uint32_t)c.heading) << what;
        auto placed = host->calls("host_place_aircraft").back();
        EXPECT_EQ(placed.args[1], c.ground ? 0u : 200u) << what;
        EXPECT_EQ(placed.args[2], c.ground ? 1u : 0u) << what;
        EXPECT_EQ(field<uint8_t>(846), c.ground ? 1u : 0u) << what;
    }
}

// Current shows the altitude in the unit the dialog's label names: feet for both settings that are
// not metric (0 and 1), metres for 2. OK then reads it in that unit, so the aircraft stays where it
// is: 304.80 shown for feet would put it at 93 m.
TEST_F(Goto, CurrentShowsTheAircraftInTheDisplayedUnitAndClearEmpties)
{
    start();
    const struct {
        uint16_t units;
        const char* label;
        const char* altitude;
        uint64_t stored;
    } cases[] = {
        { 0, "Feet", "999.99", __x_alttoalt48(999.99f * 0.3048) },   // 999.99 ft back to 304.797 m
        { 1, "Feet", "999.99", __x_alttoalt48(999.99f * 0.3048) },
        { 2, "Meters", "304.80", __x_alttoalt48(304.8f) },
    };
    for (const auto& c : cases) {
        place_aircraft_at(47.5, -122.25, 304.8, 90);
        field<uint16_t>(UNITS) = c.units;
        std::string texts[4], label;
        run([&](ui::Window& d) {
            d.click("C&urrent");
            ui::until([&] { return !d.text(IDC_GOTO_LAT).empty(); }, "the current position");
            for (int i = 0; i < 4; ++i) texts[i] = d.text(IDC_GOTO_LAT + i);
            label = d.text(IDC_GOTO_UNITS);
            d.click(IDOK);
        });
        const std::string what = "units setting " + std::to_string(c.units);
        EXPECT_EQ(texts[0], "N47:30:00.0000") << what;
        EXPECT_EQ(texts[1], "W122:15:00.0000") << what;
        EXPECT_EQ(label, c.label) << what;
        EXPECT_EQ(texts[2], c.altitude) << what;
        EXPECT_EQ(texts[3], "90.00") << what;
        EXPECT_EQ(aircraft().alt48, c.stored) << what;
    }

    // With a recent position picked in the list, Current and Clear leave the list as it is.
    const auto stored = places();
    ASSERT_FALSE(stored.empty());
    int listed = -1, left = -1;
    run([&](ui::Window& d) {
        listed = d.count(IDC_GOTO_RECENT);
        d.pick(IDC_GOTO_RECENT, 0);
        d.click("C&urrent");
        ui::until([&] { return !d.text(IDC_GOTO_LAT).empty(); }, "the current position");
        d.click("Cl&ear");
        ui::until([&] { return d.text(IDC_GOTO_LAT).empty(); }, "the fields to clear");
        for (int i = 0; i < 4; ++i)
            if (!d.text(IDC_GOTO_LAT + i).empty()) throw ui::Failure("Clear left text in a field");
        left = d.count(IDC_GOTO_RECENT);
        d.escape();
    });
    EXPECT_EQ(left, listed) << "a recent position left the list";
    EXPECT_EQ(places(), stored) << "a recent position left the stored list";
}

static const char* const kStored =
    "[Positions]\n"
    "Position.0=47.500000,-122.250000,304.80,90.00\n"
    "Position.1=46.000000,7.000000,-1.00,-1.00\n"
    "Position.2=45.000000,8.000000,500.00,180.00\n"
    "Position.3=47.500000,-122.250000,304.20,90.00\n"
    "Position.4=1,2,3\n"
    "Position.5=nan,1e39,-3e38,4\n"
    "Position.7=10.000000,10.000000,10.00,10.00\n";

TEST_F(Goto, RecentPositionsAreReadSkippingDuplicatesAndDamage)
{
    write_config(std::string("[Main]\nEnableDebug=1\n") + kStored);
    start();
    intercept::set_clock(2003, 5, 7, 9, 4, 2);
    field<uint16_t>(UNITS) = 0;
    std::vector<std::string> items;
    std::string fields[4];
    run([&](ui::Window& d) {
        for (int i = 0; i < d.count(IDC_GOTO_RECENT); ++i) items.push_back(d.item_text(IDC_GOTO_RECENT, i));
        d.pick(IDC_GOTO_RECENT, 1);
        for (int i = 0; i < 4; ++i) fields[i] = d.text(IDC_GOTO_LAT + i);
        d.escape();
    });
    EXPECT_EQ(items, (std::vector<std::string>{ "N47:30:00.0000 W122:15:00.0000 999.99 90.00",
                                                "N46:00:00.0000 E007:00:00.0000 -1.00 -1.00",
                                                "N45:00:00.0000 E008:00:00.0000 1640.40 180.00" }));
    EXPECT_EQ(fields[0], "N46:00:00.0000");
    EXPECT_EQ(fields[1], "E007:00:00.0000");
    EXPECT_EQ(fields[2], "") << "no stored altitude: the field stays empty";
    EXPECT_EQ(fields[3], "");

    std::vector<std::string> lines;
    for (const auto& l : intercept::debug_lines()) {
        EXPECT_EQ(l.substr(0, 21), "2003-05-07 09:04:02  ");
        lines.push_back(l.substr(21));
    }
    const std::vector<std::string> expected = {
        "TQZ300I MRU READ  INDEX(0) VALUE(47.500000,-122.250000,304.80,90.00)\n",
        "TQZ304I MRU PARSE LAT(47.500000) LON(-122.250000) ALT(304.80) HDG(90.00)\n",
        "TQZ300I MRU READ  INDEX(1) VALUE(46.000000,7.000000,-1.00,-1.00)\n",
        "TQZ304I MRU PARSE LAT(46.000000) LON(7.000000) ALT(-1.00) HDG(-1.00)\n",
        "TQZ300I MRU READ  INDEX(2) VALUE(45.000000,8.000000,500.00,180.00)\n",
        "TQZ304I MRU PARSE LAT(45.000000) LON(8.000000) ALT(500.00) HDG(180.00)\n",
        "TQZ300I MRU READ  INDEX(3) VALUE(47.500000,-122.250000,304.20,90.00)\n",
        "TQZ304I MRU PARSE LAT(47.500000) LON(-122.250000) ALT(304.20) HDG(90.00)\n",
        "TQZ303E MRU SKIPPING DUPLICATE ENTRY(3), DUPE(0)\n",
        "TQZ300I MRU READ  INDEX(4) VALUE(1,2,3)\n",
        "TQZ302E MRU PARSE FAILED, RC(D)\n",
        "TQZ300I MRU READ  INDEX(5) VALUE(nan,1e39,-3e38,4)\n",
        "TQZ304I MRU PARSE LAT(nan) LON(inf) ALT(-300000000549775575777803994281145270272.00) HDG(4.00)\n",
        "TQZ302E MRU PARSE FAILED, RC(D)\n",
        "TQZ305I MRU WRITE INDEX(0) VALUE(47.500000,-122.250000,304.80,90.00)\n",
        "TQZ305I MRU WRITE INDEX(1) VALUE(46.000000,7.000000,-1.00,-1.00)\n",
        "TQZ305I MRU WRITE INDEX(2) VALUE(45.000000,8.000000,500.00,180.00)\n",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(positions(), (std::map<std::string, std::string>{ { "Position.0", "47.500000,-122.250000,304.80,90.00" },
                                                                { "Position.1", "46.000000,7.000000,-1.00,-1.00" },
                                                                { "Position.2", "45.000000,8.000000,500.00,180.00" } }))
        << "Cancel writes the list back: the duplicate, the damaged values and what lay past the gap are gone";
}

// Positions an earlier module stored while the process's C runtime wrote a decimal comma are listed
// as the places they were, and closing the dialog writes them back with points.
TEST_F(Goto, PositionsStoredWithDecimalCommasAreListedAndWrittenBackWithPoints)
{
    write_config("[Positions]\nPosition.0=46,683334,7,877778,579,11,52,00\n"
                 "Position.1=47.500000,-122.250000,304.80,90.00\nPosition.2=59,000000,59,000000,-1,00,-1,00\n");
    start();
    EXPECT_EQ(listed_in_metres(), (std::vector<std::string>{ "N46:41:00.0037 E007:52:40.0010 579.11 52.00",
                                                "N47:30:00.0000 W122:15:00.0000 304.80 90.00",
                                                "N59:00:00.0000 E059:00:00.0000 -1.00 -1.00" }));
    EXPECT_EQ(positions(), (std::map<std::string, std::string>{ { "Position.0", "46.683334,7.877778,579.11,52.00" },
                                                                { "Position.1", "47.500000,-122.250000,304.80,90.00" },
                                                                { "Position.2", "59.000000,59.000000,-1.00,-1.00" } }));
}

TEST_F(Goto, GoingToAStoredPositionPutsItFirstOnce)
{
    write_config(kStored);
    start();
    field<uint16_t>(UNITS) = 2;
    run([&](ui::Window& d) {
        d.pick(IDC_GOTO_RECENT, 2);
        d.click(IDOK);
    });
    PositionRecord r = aircraft();
    EXPECT_EQ(r.lat48, __x_lattolat48(45));
    EXPECT_EQ(r.alt48, __x_alttoalt48(500));
    EXPECT_EQ(positions(), (std::map<std::string, std::string>{ { "Position.0", "45.000000,8.000000,500.00,180.00" },
                                                                { "Position.1", "47.500000,-122.250000,304.80,90.00" },
                                                                { "Position.2", "46.000000,7.000000,-1.00,-1.00" } }));
}

// The list fills the fields when its choice changes, and only then: a picked position edited by hand
// keeps the edit while the focus passes through the list on its way to Ok.
TEST_F(Goto, AnEditedPickKeepsItsEditWhenTheFocusPassesThroughTheList)
{
    write_config(kStored);
    start();
    field<uint16_t>(UNITS) = 2;
    std::string latitude;
    run([&](ui::Window& d) {
        d.pick(IDC_GOTO_RECENT, 2);
        d.type(IDC_GOTO_LAT, "N44:00:00.0000");
        d.focus(IDC_GOTO_RECENT);
        latitude = d.text(IDC_GOTO_LAT);
        d.click(IDOK);
    });
    EXPECT_EQ(latitude, "N44:00:00.0000");
    PositionRecord r = aircraft();
    EXPECT_EQ(r.lat48, __x_lattolat48(44));
    EXPECT_EQ(r.lon48, __x_lontolon48(8));
    EXPECT_EQ(r.alt48, __x_alttoalt48(500));
}

TEST_F(Goto, PlacesCompareAsStoredWithAltitudeAndHeadingInWholeNumbers)
{
    write_config("[Positions]\n"
                 "Position.0=47.500000,8.000000,300.00,90.00\n"
                 "Position.1=47.500100,8.000000,300.00,90.00\n"
                 "Position.2=47.500000,8.000100,300.90,90.00\n"
                 "Position.3=47.500000,8.000000,300.90,90.99\n"
                 "Position.4=47.500000,8.000000,300.00,180.00\n");
    start();
    field<uint16_t>(UNITS) = 2;
    int items = 0;
    run([&](ui::Window& d) {
        items = d.count(IDC_GOTO_RECENT);
        d.escape();
    });
    EXPECT_EQ(items, 4) << "a ten-thousandth of a degree or a whole degree of heading makes another position; "
                           "a fraction of a meter or of a degree of heading does not";
}

// A copy right after the place it copies (entered twice by an older version, or by hand) is skipped as
// any copy is: compared with the place listed last, too, at the head of the list and at its end.
TEST_F(Goto, ACopyRightAfterItsPlaceIsListedAndWrittenOnce)
{
    write_config("[Positions]\n"
                 "Position.0=47.500000,-122.250000,304.80,90.00\n"
                 "Position.1=47.500000,-122.250000,304.20,90.00\n"
                 "Position.2=45.000000,8.000000,500.00,180.00\n"
                 "Position.3=45.000000,8.000000,500.40,180.50\n");
    start();
    EXPECT_EQ(listed_in_metres(), (std::vector<std::string>{ "N47:30:00.0000 W122:15:00.0000 304.80 90.00",
                                                "N45:00:00.0000 E008:00:00.0000 500.00 180.00" }));
    EXPECT_EQ(positions(), (std::map<std::string, std::string>{ { "Position.0", "47.500000,-122.250000,304.80,90.00" },
                                                                { "Position.1", "45.000000,8.000000,500.00,180.00" } }));
}

// Latitude, longitude, altitude and heading of a stored value, as reading takes them.
static std::vector<float> stored_numbers(const std::string& value)
{
    std::vector<float> n(4, 0);
    sscanf(value.c_str(), "%f,%f,%f,%f", &n[0], &n[1], &n[2], &n[3]);
    return n;
}

// One place: the same latitude and longitude read back, the same whole meters and degrees.
static bool same_place(const std::string& a, const std::string& b)
{
    auto x = stored_numbers(a), y = stored_numbers(b);
    return x[0] == y[0] && x[1] == y[1] && (int)x[2] == (int)y[2] && (int)x[3] == (int)y[3];
}

struct Place {
    const char *lat, *lon, *alt, *hdg;
};

// The pilot types a place and goes there, types another, then picks the first from the list and goes
// there again: the list holds each place once, the one gone to first. The list shows a stored place
// as coordinate text with four decimals of seconds, and Ok reads that text back.
TEST_F(Goto, APlaceGoneToAgainIsStoredOnce)
{
    const struct {
        const char* name;
        Place first, second;
    } cases[] = {
        { "north and east", { "N46:41:00", "E7 52 40", "1900", "52" }, { "46 44 36 N", "8 6 36 E", "0", "100" } },
        { "south and west", { "S33 52 7.68", "W151 12 33.44", "40", "270" }, { "S34", "W150", "", "" } },
        // Stored as -0.350000 and -0.700000, read back as floats just short of the whole minute: the
        // list shows S00:21:00.0000 and W000:42:00.0000, the seconds rounded up and carried.
        { "near a whole minute", { "S0:21:00", "W0:42", "0", "0" }, { "N1", "E1", "1000", "1" } },
        // Stored as 305.00 m, shown as 1000.64 ft, which is 304.995 m.
        { "a whole number of metres shown in feet", { "N47", "E8", "1000.66", "90" }, { "N48", "E9", "0", "0" } },
    };
    start();
    field<uint16_t>(UNITS) = 0;
    for (const auto& c : cases) {
        DeleteFileA(config_path().c_str());
        for (const Place* p : { &c.first, &c.second })
            run([&](ui::Window& d) {
                d.type(IDC_GOTO_LAT, p->lat);
                d.type(IDC_GOTO_LON, p->lon);
                d.type(IDC_GOTO_ALT, p->alt);
                d.type(IDC_GOTO_HDG, p->hdg);
                d.enter();
            });
        const auto before = positions();
        ASSERT_EQ(before.size(), 2u) << c.name;
        std::string shown;
        for (int again = 0; again < 2; ++again) {
            run([&](ui::Window& d) {
                const int first = again ? 0 : 1;   // the first place, wherever the list has it now
                d.pick(IDC_GOTO_RECENT, first);
                shown = d.item_text(IDC_GOTO_RECENT, first);
                d.click(IDOK);
            });
            auto after = positions();
            EXPECT_EQ(after.size(), 2u) << c.name << ": picked " << shown;
            EXPECT_TRUE(same_place(after["Position.0"], before.at("Position.1")))
                << c.name << ": " << after["Position.0"] << " is not " << before.at("Position.1");
            EXPECT_TRUE(same_place(after["Position.1"], before.at("Position.0"))) << c.name;
        }
        if (std::string(c.name) == "near a whole minute")
            EXPECT_EQ(shown.substr(0, 31), "S00:21:00.0000 W000:42:00.0000 ") << "the seconds carried into the minute";
    }
}

// A file from before holds a place twice, once bit for bit and once with more decimals: both copies
// collapse into the first.
TEST_F(Goto, NearCopiesInTheFileCollapseIntoTheFirst)
{
    write_config("[Main]\nEnableDebug=1\n[Positions]\n"
                 "Position.0=46.683334,7.877778,579.11,52.00\n"
                 "Position.1=46.743332,8.110000,0.00,100.00\n"
                 "Position.2=46.683334,7.877778,579.12,52.00\n"
                 "Position.3=46.6833336,7.8777779,579.90,52.00\n");
    start();
    int items = 0;
    run([&](ui::Window& d) {
        items = d.count(IDC_GOTO_RECENT);
        d.escape();
    });
    EXPECT_EQ(items, 2);
    std::vector<std::string> skipped;
    for (const auto& l : intercept::debug_lines())
        if (l.find("TQZ303E") != std::string::npos) skipped.push_back(l.substr(21));
    EXPECT_EQ(skipped, (std::vector<std::string>{ "TQZ303E MRU SKIPPING DUPLICATE ENTRY(2), DUPE(0)\n",
                                                  "TQZ303E MRU SKIPPING DUPLICATE ENTRY(3), DUPE(0)\n" }));
    EXPECT_EQ(positions(), (std::map<std::string, std::string>{ { "Position.0", "46.683334,7.877778,579.11,52.00" },
                                                                { "Position.1", "46.743332,8.110000,0.00,100.00" } }));
}

TEST_F(Goto, DeletionsStandEvenWhenThePilotCancels)
{
    write_config(kStored);
    start();
    // Delete with no item picked deletes nothing; a change of the list's selection that leaves none
    // (as another program may send it) fills no field.
    int listed = -1, still = -1;
    std::string typed;
    run([&](ui::Window& d) {
        listed = d.count(IDC_GOTO_RECENT);
        d.click("&Delete");
        ui::settle(d.handle());   // the posted click taken
        still = d.count(IDC_GOTO_RECENT);
        d.type(IDC_GOTO_LAT, "N10");
        d.command(IDC_GOTO_RECENT, CBN_SELCHANGE);
        typed = d.text(IDC_GOTO_LAT);
        d.click("&Cancel");
    });
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(still, 3);
    EXPECT_EQ(typed, "N10");
    EXPECT_EQ(positions().size(), 3u);

    // An item whose entry another program changed (the list's item data) to one the dialog does not
    // hold, below or past its entries, is no entry: picking it fills no field, Delete deletes none.
    // At the last entry it is that entry.
    const struct {
        LPARAM data;
        bool is_entry;
    } changed[] = { { -2, false }, { -1, false }, { 0, true }, { 2, true }, { 3, false }, { 99, false },
                    // In 64-bit code, a negative number whose low half is an entry's index.
                    { sizeof(LPARAM) > 4 ? (LPARAM)(~(uint64_t)0 << 32 | 1) : -3, false } };
    for (const auto& c : changed) {
        std::string filled, last_lat;
        int after_delete = -1;
        run([&](ui::Window& d) {
            last_lat = d.item_text(IDC_GOTO_RECENT, 2).substr(0, d.item_text(IDC_GOTO_RECENT, 2).find(' '));
            SendMessageA(d.item(IDC_GOTO_RECENT), CB_SETITEMDATA, 1, c.data);
            d.type(IDC_GOTO_LAT, "N10");
            d.pick(IDC_GOTO_RECENT, 1);
            filled = d.text(IDC_GOTO_LAT);
            d.click("&Delete");
            ui::settle(d.handle());
            after_delete = d.count(IDC_GOTO_RECENT);
            d.click("&Cancel");
        });
        const std::string what = "item data " + std::to_string(c.data);
        if (c.is_entry) {
            EXPECT_NE(filled, "N10") << what;
            if (c.data == 2) EXPECT_EQ(filled, last_lat) << what;
            EXPECT_EQ(after_delete, 2) << what;
            write_config(kStored);
        } else {
            EXPECT_EQ(filled, "N10") << what;
            EXPECT_EQ(after_delete, 3) << what;
            EXPECT_EQ(positions().size(), 3u) << what;
        }
    }

    int left = -1, selected = -2;
    run([&](ui::Window& d) {
        d.pick(IDC_GOTO_RECENT, 1);
        d.click("&Delete");
        ui::until([&] { return d.count(IDC_GOTO_RECENT) == 2; }, "the entry to go");
        left = d.count(IDC_GOTO_RECENT);
        selected = (int)SendMessageA(d.item(IDC_GOTO_RECENT), CB_GETCURSEL, 0, 0);
        d.click("&Cancel");
    });
    EXPECT_EQ(left, 2);
    EXPECT_EQ(selected, 1) << "the item now at the deleted one's place is selected";
    EXPECT_EQ(positions(), (std::map<std::string, std::string>{ { "Position.0", "47.500000,-122.250000,304.80,90.00" },
                                                                { "Position.1", "45.000000,8.000000,500.00,180.00" } }));

    // An emptied list leaves no section behind, emptied at once or one entry after the other.
    const std::function<void(ui::Window&)> empty_ways[] = {
        [](ui::Window& d) { d.click("Dele&te All"); },
        [](ui::Window& d) {
            for (int n = d.count(IDC_GOTO_RECENT); n > 0; --n) {
                d.pick(IDC_GOTO_RECENT, 0);
                d.click("&Delete");
                ui::until([&] { return d.count(IDC_GOTO_RECENT) != n; }, "the entry to go");
            }
        },
    };
    for (const auto& empty : empty_ways) {
        write_config(std::string("[Main]\nEnableDebug=0\n") + kStored + "[MissionBuilder]\nChangeDisplay=0\n");
        run([&](ui::Window& d) {
            empty(d);
            ui::until([&] { return d.count(IDC_GOTO_RECENT) == 0; }, "the list to empty");
            d.escape();
        });
        const std::string file = read_file(config_path());
        EXPECT_EQ(file.find("Positions"), std::string::npos) << file;
        EXPECT_NE(file.find("[Main]"), std::string::npos) << "the other sections stay";
        EXPECT_NE(file.find("[MissionBuilder]"), std::string::npos) << "the other sections stay";
    }
}

TEST_F(Goto, TheOldestOfAFullListFallsAwayOnTheSecondOpening)
{
    std::string file = "[Positions]\n";
    for (int i = 0; i < 128; ++i)
        file += "Position." + std::to_string(i) + "=" + std::to_string(i % 50) + ".000000,1.000000," +
                std::to_string(i) + ".00,1.00\n";
    write_config(file);
    start();
    field<uint16_t>(UNITS) = 2;
    run([&](ui::Window& d) {
        if (d.count(IDC_GOTO_RECENT) != 128) throw ui::Failure("not 128 items");
        d.type(IDC_GOTO_LAT, "N55");
        d.click(IDOK);
    });
    auto p = positions();
    EXPECT_EQ(p.size(), 129u);
    EXPECT_EQ(p["Position.0"], "55.000000,0.000000,-1.00,-1.00");
    EXPECT_EQ(p["Position.128"], "27.000000,1.000000,127.00,1.00");
    run([&](ui::Window& d) { d.escape(); });
    p = positions();
    EXPECT_EQ(p.size(), 128u);
    EXPECT_EQ(p.count("Position.128"), 0u);
}

TEST_F(Goto, EntriesThatCouldNotBeReadAreNotLost)
{
    write_config(std::string("[Main]\nEnableDebug=1\n") + kStored);
    start();
    intercept::fail_allocation(2);   // the second stored entry cannot be allocated
    std::vector<std::string> items;
    run([&](ui::Window& d) {
        for (int i = 0; i < d.count(IDC_GOTO_RECENT); ++i) items.push_back(d.item_text(IDC_GOTO_RECENT, i));
        d.escape();
    });
    EXPECT_EQ(items.size(), 1u) << "reading stops at the failed allocation";
    bool reported = false;
    for (const auto& l : intercept::debug_lines())
        if (l.find("TQZ301E GTE ALLOC FAILED, RC(8)") != std::string::npos) reported = true;
    EXPECT_TRUE(reported);
    auto p = positions();
    EXPECT_EQ(p["Position.0"], "47.500000,-122.250000,304.80,90.00");
    EXPECT_EQ(p["Position.1"], "46.000000,7.000000,-1.00,-1.00") << "unread positions are carried over";
    EXPECT_EQ(p["Position.2"], "45.000000,8.000000,500.00,180.00");
    EXPECT_EQ(p.size(), 6u) << "everything up to the first missing key, as stored";
}

TEST_F(Goto, NoMemoryForTheNewPositionIsReportedAndTheDialogStays)
{
    start();
    std::string status;
    run([&](ui::Window& d) {
        intercept::fail_allocation(1);
        d.type(IDC_GOTO_LAT, "N10");
        status = answer_to_ok(d);
        d.escape();
    });
    EXPECT_EQ(status, "ERROR:8 Memory allocation failed.\n");
    EXPECT_TRUE(host->calls("host_place_aircraft").empty());
}

// ---- a whole position on one line ----

// Where the aircraft went, in degrees, against the position a text of the dialog stands for.
static void expect_placed_at(const PositionRecord& r, const std::string& lat, const std::string& lon, const std::string& what)
{
    double want_lat = 0, want_lon = 0;
    ASSERT_TRUE(__x_latstringtodouble(lat.c_str(), &want_lat)) << what;
    ASSERT_TRUE(__x_lonstringtodouble(lon.c_str(), &want_lon)) << what;
    EXPECT_NEAR(__x_lat48tolat(&r.lat48), want_lat, 1e-6) << what;
    EXPECT_NEAR(__x_lon48tolon(&r.lon48), want_lon, 1e-6) << what;
}

// A line copied from each kind of source and pasted into the latitude field, or into the longitude
// field, fills both fields, each as the dialog shows it (to 0.0001 second), and OK takes the aircraft
// there.
class GotoPaste : public Goto, public ::testing::WithParamInterface<WholePosition> {};

static void PrintTo(const WholePosition& p, std::ostream* os) { *os << p.source; }

TEST_P(GotoPaste, AWholePositionFillsBothFieldsAndOkGoesThere)
{
    const WholePosition& p = GetParam();
    start();
    for (int into : { IDC_GOTO_LAT, IDC_GOTO_LON }) {
        const std::string what = std::string(p.line) + (into == IDC_GOTO_LAT ? " into the latitude" : " into the longitude");
        std::string lat, lon;
        host->clear_journal();
        run([&](ui::Window& d) {
            d.type(IDC_GOTO_LAT, "N1");   // what was there before
            d.type(IDC_GOTO_LON, "E1");
            d.paste(into, p.line);
            lat = d.text(IDC_GOTO_LAT);
            lon = d.text(IDC_GOTO_LON);
            d.enter();
        });
        EXPECT_EQ(lat, lat_text(p.latitude)) << what;
        EXPECT_EQ(lon, lon_text(p.longitude)) << what;
        ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u) << what;
        expect_placed_at(aircraft(), lat, lon, what);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, GotoPaste, ::testing::ValuesIn(kWholePositions),
                         [](const ::testing::TestParamInfo<WholePosition>& i) {
                             std::string n = i.param.source;
                             for (char& ch : n)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return n;
                         });

// A grid reference beyond the dialog's latitudes fills both fields with its centre, as any whole
// position does; OK then refuses the latitude as out of range: its message, the focus on the field
// with its text selected, the dialog open, nothing moved and nothing stored.
TEST_F(Goto, AReferenceBeyondTheDialogsLatitudesFillsTheFieldsAndOkRefusesIt)
{
    start();
    for (const auto& p : kBeyondTheDialogsLatitudes)
        for (int into : { IDC_GOTO_LAT, IDC_GOTO_LON }) {
            const std::string what = std::string(p.source) + (into == IDC_GOTO_LAT ? ", into the latitude" : ", into the longitude");
            std::string lat, lon, status, selected;
            HWND focus = NULL, latitude_field = NULL;
            const auto stored = places();
            host->clear_journal();
            run([&](ui::Window& d) {
                d.paste(into, p.line);
                lat = d.text(IDC_GOTO_LAT);
                lon = d.text(IDC_GOTO_LON);
                status = answer_to_ok(d);
                if (status != "(closed)") {
                    latitude_field = d.item(IDC_GOTO_LAT);
                    ui::until([&] { return focused(d) == latitude_field; }, "the focus on the latitude", 2000);
                    focus = focused(d);
                    DWORD from = 0, to = 0;
                    SendMessageA(latitude_field, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
                    selected = d.text(IDC_GOTO_LAT).substr(from, to - from);
                    d.escape();
                }
            });
            EXPECT_EQ(lat, lat_text(p.latitude)) << what;
            EXPECT_EQ(lon, lon_text(p.longitude)) << what;
            EXPECT_EQ(status, "Invalid Latitude.") << what;
            EXPECT_EQ(focus, latitude_field) << what;
            EXPECT_EQ(selected, lat) << what << ": the refused latitude selected";
            EXPECT_TRUE(host->calls("host_place_aircraft").empty()) << what;
            EXPECT_EQ(places(), stored) << what << ": nothing stored";
        }
}

// Every other text pasted into either field is pasted as it is. Where the dialog's one-coordinate
// reading uses every number of it, it keeps the meaning it has always had (or "Invalid Latitude."
// where it had that); where that reading would drop a number, the field is refused as a value out of
// range is: its message, the focus on it with its text selected, the dialog open, nothing moved and
// nothing stored.
TEST_F(Goto, TextsThatAreNoWholePositionKeepTheirMeaningOrAreRefused)
{
    start();
    for (int into : { IDC_GOTO_LAT, IDC_GOTO_LON }) {
        const bool latitude = into == IDC_GOTO_LAT;
        const int other = latitude ? IDC_GOTO_LON : IDC_GOTO_LAT;
        const std::string other_text = latitude ? "E8" : "N8";
        const auto described = [&](const char* why) { return std::string(why) + (latitude ? ", in the latitude" : ", in the longitude"); };
        const auto reads_alone = [&](const std::string& field) {
            double today = 0;
            return latitude ? __x_latstringtodouble(field.c_str(), &today) : __x_lonstringtodouble(field.c_str(), &today);
        };

        // A text the one-coordinate reading takes whole: OK goes there.
        for (const auto& t : kNotWholePositions) {
            if (t.refused || !reads_alone(ansi(t.text))) continue;
            const std::string what = described(t.why);
            std::string lat, lon, status;
            host->clear_journal();
            run([&](ui::Window& d) {
                d.type(other, other_text);
                d.paste(into, t.text);
                lat = d.text(IDC_GOTO_LAT);
                lon = d.text(IDC_GOTO_LON);
                status = answer_to_ok(d);
                if (status != "(closed)") d.escape();
            });
            EXPECT_EQ(latitude ? lat : lon, ansi(t.text)) << what << ": pasted as it is";
            EXPECT_EQ(latitude ? lon : lat, other_text) << what;
            EXPECT_EQ(status, "(closed)") << what;
            ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u) << what;
            expect_placed_at(aircraft(), lat, lon, what);
        }

        // The refused texts one after another in one dialog, which stays open for each; Escape then
        // leaves everything as it was.
        const auto stored = places();
        host->clear_journal();
        run([&](ui::Window& d) {
            d.type(other, other_text);
            for (const auto& t : kNotWholePositions) {
                if (!t.refused && reads_alone(ansi(t.text))) continue;
                const std::string what = described(t.why);
                d.paste(into, t.text);
                const std::string field = d.text(into);
                if (field != ansi(t.text)) throw ui::Failure(what + ": the field holds \"" + field + "\"");
                const std::string status = answer_to_ok(d);
                if (status != (latitude ? "Invalid Latitude." : "Invalid Longitude.")) throw ui::Failure(what + ": status \"" + status + "\"");
                ui::until([&] { return focused(d) == d.item(into); }, what + ": the focus on the field", 2000);
                DWORD from = 0, to = 0;
                SendMessageA(d.item(into), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
                if (from != 0 || to != field.size()) throw ui::Failure(what + ": not all of it selected");
                if (d.text(other) != other_text) throw ui::Failure(what + ": the other field changed");
                if (!host->calls("host_place_aircraft").empty()) throw ui::Failure(what + ": the aircraft was moved");
            }
            d.escape();
        });
        EXPECT_TRUE(host->calls("host_place_aircraft").empty()) << described("the refused texts");
        EXPECT_EQ(places(), stored) << described("the refused texts") << ": nothing stored";
    }
}

// A text without a digit, typed or pasted into either field, is refused at OK as a value out of
// range is: the field's message, the focus on it with its text selected, the dialog open, the host not
// called and nothing stored. A blank field is 0, and a text with a number is read, as ever.
TEST_F(Goto, AFieldWithoutADigitIsRefusedAndABlankOneIsZero)
{
    start();
    for (const bool pasted : { false, true })
        for (int into : { IDC_GOTO_LAT, IDC_GOTO_LON }) {
            const bool latitude = into == IDC_GOTO_LAT;
            const int other = latitude ? IDC_GOTO_LON : IDC_GOTO_LAT;
            const std::string other_text = latitude ? "E8" : "N8";
            const std::string how = std::string(pasted ? ", pasted" : ", typed") + (latitude ? " into the latitude" : " into the longitude");
            // The refused texts one after another in one dialog, which stays open for each.
            const auto stored = places();
            host->clear_journal();
            run([&](ui::Window& d) {
                d.type(other, other_text);
                for (const auto& t : kNoNumber) {
                    if (!t.refused) continue;
                    const std::string what = std::string(t.why) + how + ": " + t.text;
                    if (pasted) d.paste(into, t.text);
                    else d.type(into, ansi(t.text));
                    const std::string status = answer_to_ok(d);
                    if (status != (latitude ? "Invalid Latitude." : "Invalid Longitude.")) throw ui::Failure(what + ": status \"" + status + "\"");
                    ui::until([&] { return focused(d) == d.item(into); }, what + ": the focus on the field", 2000);
                    DWORD from = 0, to = 0;
                    SendMessageA(d.item(into), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
                    const std::string field = d.text(into);
                    if (field != ansi(t.text)) throw ui::Failure(what + ": the field holds \"" + field + "\"");
                    if (from != 0 || to != field.size()) throw ui::Failure(what + ": not all of it selected");
                    if (d.text(other) != other_text) throw ui::Failure(what + ": the other field changed");
                }
                d.escape();
            });
            EXPECT_TRUE(host->calls("host_place_aircraft").empty()) << how;
            EXPECT_EQ(places(), stored) << how << ": nothing stored";

            // Blank texts and texts with a number: OK goes there.
            for (const auto& t : kNoNumber) {
                if (t.refused) continue;
                const std::string what = std::string(t.why) + how + ": \"" + t.text + "\"";
                std::string lat, lon;
                host->clear_journal();
                run([&](ui::Window& d) {
                    d.type(other, other_text);
                    if (pasted) d.paste(into, t.text);
                    else d.type(into, t.text);
                    lat = d.text(IDC_GOTO_LAT);
                    lon = d.text(IDC_GOTO_LON);
                    d.click(IDOK);
                });
                EXPECT_EQ(latitude ? lat : lon, t.text) << what;
                ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u) << what;
                expect_placed_at(aircraft(), lat, lon, what);
            }
        }
}

// The dialog's own recent-positions item, copied from the list and pasted into either field, fills
// all four fields, the altitude in the units the dialog shows; OK goes there. After a position picked
// from the list, an altitude the pilot types is the one OK takes, and one that is no number is refused.
TEST_F(Goto, ARecentItemPastedFillsAllFourFields)
{
    write_config(kStored);
    start();
    for (int into : { IDC_GOTO_LAT, IDC_GOTO_LON }) {
        std::string item, lat, lon, alt, hdg;
        host->clear_journal();
        run([&](ui::Window& d) {
            item = d.item_text(IDC_GOTO_RECENT, 0);
            d.paste(into, item);
            lat = d.text(IDC_GOTO_LAT);
            lon = d.text(IDC_GOTO_LON);
            alt = d.text(IDC_GOTO_ALT);
            hdg = d.text(IDC_GOTO_HDG);
            d.enter();
        });
        EXPECT_EQ(item, "N47:30:00.0000 W122:15:00.0000 999.99 90.00");
        EXPECT_EQ(lat, "N47:30:00.0000");
        EXPECT_EQ(lon, "W122:15:00.0000");
        EXPECT_EQ(alt, "999.99");
        EXPECT_EQ(hdg, "90.00");
        ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u) << into;
        PositionRecord r = aircraft();
        expect_placed_at(r, lat, lon, item);
        EXPECT_EQ(r.alt48, __x_alttoalt48(999.99f * 0.3048)) << "999.99 feet";
        EXPECT_EQ(r.heading32, 0x40000000u);
    }

    const struct {
        const char* altitude;   // typed after picking
        const char* status;
    } typed[] = {
        { "2000", "(closed)" },
        { "two thousand", "Invalid Altitude." },
    };
    for (const auto& c : typed) {
        std::string status;
        host->clear_journal();
        run([&](ui::Window& d) {
            d.pick(IDC_GOTO_RECENT, 2);   // 45, 8 at 500 m
            d.type(IDC_GOTO_ALT, c.altitude);
            status = answer_to_ok(d);
            if (status != "(closed)") d.escape();
        });
        EXPECT_EQ(status, c.status) << c.altitude;
        if (status == "(closed)") {
            ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u) << c.altitude;
            EXPECT_EQ(aircraft().alt48, __x_alttoalt48(2000.0f * 0.3048)) << "the typed 2000 feet, not the stored 500 m";
        } else {
            EXPECT_TRUE(host->calls("host_place_aircraft").empty()) << c.altitude;
        }
    }
}

// Into the longitude field as well, by Shift+Insert and by the field's context menu; typed, it is
// split when the field is left or at OK; and what OK checks then is what it checks of typed values.
TEST_F(Goto, AWholePositionByEveryPasteAndTypedIsSplit)
{
    start();
    const std::string zurich = "47.46468, 8.54921";
    std::vector<std::pair<std::string, std::string>> shown;
    auto both = [&](ui::Window& d) { shown.push_back({ d.text(IDC_GOTO_LAT), d.text(IDC_GOTO_LON) }); };
    std::string refused;
    run([&](ui::Window& d) {
        d.paste(IDC_GOTO_LON, zurich);
        both(d);
        d.paste(IDC_GOTO_LAT, "N46 41.00 E007 52.67", ui::Window::PasteBy::shift_insert);
        both(d);
        d.paste(IDC_GOTO_LON, "40.6413, -73.7781", ui::Window::PasteBy::context_menu);
        both(d);
        d.type(IDC_GOTO_LAT, "-33.8688, 151.2093");
        d.focus(IDC_GOTO_ALT);   // leaving the field splits it
        both(d);
        d.type(IDC_GOTO_LON, "E8.5492 N47.4647");
        d.focus(IDC_GOTO_HDG);   // the longitude field too
        both(d);
        d.type(IDC_GOTO_LAT, "3359S12259W");   // a flight plan's point, typed
        d.focus(IDC_GOTO_LON);
        both(d);
        d.type(IDC_GOTO_LON, "https://www.openstreetmap.org/#map=15/-33.8688/151.2093");
        d.focus(IDC_GOTO_LAT);
        both(d);
        d.type(IDC_GOTO_LAT, "378ml11");   // a GARS keypad square, typed
        d.focus(IDC_GOTO_ALT);
        both(d);
        d.paste(IDC_GOTO_LON, "8FVC9G8F+6X", ui::Window::PasteBy::shift_insert);
        both(d);
        // Beyond what the dialog accepts: the latitude's message, as for a typed latitude.
        d.type(IDC_GOTO_LON, "75.5, 8.5");
        refused = answer_to_ok(d);
        both(d);
        d.type(IDC_GOTO_LON, "N47 27.88 E008 32.95");
        d.enter();   // split at OK
    });
    const std::vector<std::pair<std::string, std::string>> expected = {
        { lat_text(47.46468), lon_text(8.54921) },
        { lat_text(46 + 41.0 / 60), lon_text(7 + 52.67 / 60) },
        { lat_text(40.6413), lon_text(-73.7781) },
        { lat_text(-33.8688), lon_text(151.2093) },
        { lat_text(47.4647), lon_text(8.5492) },
        { lat_text(-(33 + 59.0 / 60)), lon_text(-(122 + 59.0 / 60)) },
        { lat_text(-33.8688), lon_text(151.2093) },
        { lat_text(47 + 27.5 / 60), lon_text(8 + 32.5 / 60) },
        { lat_text(47.3655625), lon_text(8.5249375) },
        { lat_text(75.5), lon_text(8.5) },
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(refused, "Invalid Latitude.");
    ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u);
    expect_placed_at(aircraft(), lat_text(47 + 27.88 / 60), lon_text(8 + 32.95 / 60), "typed, split at OK");

    // A grid reference typed and split at OK, into the longitude field.
    host->clear_journal();
    run([&](ui::Window& d) {
        d.type(IDC_GOTO_LON, "32T MT 66025 56905");
        d.enter();
    });
    ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u);
    expect_placed_at(aircraft(), lat_text(47.464703350427285), lon_text(8.5491935417524889), "a USNG reference typed, split at OK");
}

// A whole position is at most 2048 characters long (a web map's long address too): pasted or typed,
// a longer text is never read as one, however it begins, and one of 2048 is read whole, to its last
// character. Each is pasted into the latitude field; a text not split there is split at OK if ever.
TEST_F(Goto, ATextLongerThanAnyPositionIsNeverReadAsOne)
{
    start();
    const std::string start_of = "geo:47.5,8.5;x=";
    const struct {
        std::string text;
        const char* status;   // at OK
        bool split;           // when pasted
    } cases[] = {
        { start_of + std::string(2048 - start_of.size(), 'a'), "(closed)", true },
        { start_of + std::string(2047 - start_of.size(), 'a') + ";", "Invalid Latitude.", false },   // an empty parameter
        { start_of + std::string(2049 - start_of.size(), 'a'), "Invalid Latitude.", false },
        // Far longer than the dialog's buffers: read as far as they go, never past them.
        { start_of + std::string(6000, 'a'), "Invalid Latitude.", false },
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.text.size()) + " characters ending in " + c.text.substr(c.text.size() - 3);
        std::string pasted, status;
        host->clear_journal();
        run([&](ui::Window& d) {
            d.paste(IDC_GOTO_LAT, c.text);
            pasted = d.text(IDC_GOTO_LAT);
            status = answer_to_ok(d);
            if (status != "(closed)") d.escape();
        });
        EXPECT_EQ(pasted, c.split ? lat_text(47.5) : c.text) << what;
        EXPECT_EQ(status, c.status) << what;
        EXPECT_EQ(host->calls("host_place_aircraft").size(), c.split ? 1u : 0u) << what;
    }
}

// A position that comes with an altitude (a geo: URI's third coordinate, an ISO 6709 height) fills
// the altitude field too, in the unit the dialog shows, and OK takes the aircraft to that height;
// where the dialog shows no unit it knows, the text is pasted as it is and refused, its altitude never
// dropped. A position beyond the ranges fills both fields, and OK names the field out of range.
TEST_F(Goto, APositionWithAnAltitudeFillsTheAltitudeFieldInTheDialogsUnit)
{
    start();
    const struct {
        uint16_t units;
        const char* line;
        int into;
        const char* altitude;   // as the field shows it; null: not split
        double metres;
    } cases[] = {
        { 0, "geo:-33.8688,151.2093,432;u=5", IDC_GOTO_LAT, "1417.32", 432 },
        { 1, "+472753+0083257+432.5/", IDC_GOTO_LON, "1418.96", 432.5 },
        { 2, "geo:-33.8688,151.2093,432;u=5", IDC_GOTO_LON, "432.00", 432 },
        { 2, "+472753+0083257+432.5/", IDC_GOTO_LAT, "432.50", 432.5 },
        { 3, "geo:-33.8688,151.2093,432;u=5", IDC_GOTO_LAT, nullptr, 0 },
        { 2, "geo:47.5,8.5,-1", IDC_GOTO_LON, nullptr, 0 },   // "-1.00" would read as no altitude at all
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.line) + ", units setting " + std::to_string(c.units);
        field<uint16_t>(UNITS) = c.units;
        std::string pasted, alt, status;
        host->clear_journal();
        run([&](ui::Window& d) {
            d.type(IDC_GOTO_ALT, "100");
            d.paste(c.into, c.line);
            pasted = d.text(c.into);
            alt = d.text(IDC_GOTO_ALT);
            status = answer_to_ok(d);
            if (status != "(closed)") d.escape();
        });
        if (!c.altitude) {
            EXPECT_EQ(pasted, c.line) << what;
            EXPECT_EQ(alt, "100") << what;
            EXPECT_NE(status, "(closed)") << what;
            EXPECT_TRUE(host->calls("host_place_aircraft").empty()) << what;
            continue;
        }
        EXPECT_EQ(alt, c.altitude) << what;
        ASSERT_EQ(status, "(closed)") << what;
        ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u) << what;
        const float shown = (float)atof(c.altitude);   // as the dialog reads the field
        EXPECT_EQ(aircraft().alt48, __x_alttoalt48(c.units == 2 ? shown : shown * 0.3048)) << what;
        EXPECT_NEAR(c.units == 2 ? shown : shown * 0.3048, c.metres, 0.01) << what;
    }

    // Typed and split at OK (Enter in the field, which is not left), where the pilot sees no field
    // change: the text's altitude fills an empty altitude field, but never replaces another the pilot
    // typed; the field the text was typed in is refused then, its text selected, even when the other
    // field holds a whole position of its own (set there as a program sets a field's text: a pilot's
    // own typing there is split when the field is left).
    field<uint16_t>(UNITS) = 2;
    const struct {
        const char* typed_altitude;
        int into;
        const char* status;
        const char* other;   // typed into the other field first
    } at_ok[] = { { "", IDC_GOTO_LAT, "(closed)", "" },           { "432.00", IDC_GOTO_LAT, "(closed)", "" },
                  { "500", IDC_GOTO_LAT, "Invalid Latitude.", "" }, { "", IDC_GOTO_LON, "(closed)", "" },
                  { "500", IDC_GOTO_LON, "Invalid Longitude.", "" },
                  { "500", IDC_GOTO_LAT, "Invalid Latitude.", "geo:10,20" } };
    for (const auto& c : at_ok) {
        const std::string typed = "geo:-33.8688,151.2093,432";
        std::string status, selected;
        host->clear_journal();
        run([&](ui::Window& d) {
            d.type(IDC_GOTO_ALT, c.typed_altitude);
            if (*c.other) d.set_text(c.into == IDC_GOTO_LAT ? IDC_GOTO_LON : IDC_GOTO_LAT, c.other);
            d.type(c.into, typed);
            status = answer_to_ok(d, true);
            if (status != "(closed)") {
                ui::until([&] { return focused(d) == d.item(c.into); }, "the focus on the field", 2000);
                DWORD from = 0, to = 0;
                SendMessageA(d.item(c.into), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
                selected = d.text(c.into).substr(from, to - from);
                d.escape();
            }
        });
        EXPECT_EQ(status, c.status) << "altitude typed: " << c.typed_altitude << ", into " << c.into;
        if (status != "(closed)") EXPECT_EQ(selected, typed) << c.into;
        if (status == "(closed)") {
            ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u) << c.typed_altitude;
            EXPECT_EQ(aircraft().alt48, __x_alttoalt48(432.0f)) << c.typed_altitude;
        } else {
            EXPECT_TRUE(host->calls("host_place_aircraft").empty()) << c.typed_altitude;
        }
    }

    // Typed and then left, the position is split as the pilot watches: its altitude replaces the one
    // the field held.
    std::string left_lat, left_alt;
    run([&](ui::Window& d) {
        d.type(IDC_GOTO_ALT, "500");
        d.type(IDC_GOTO_LAT, "geo:-33.8688,151.2093,432");
        d.focus(IDC_GOTO_HDG);
        left_lat = d.text(IDC_GOTO_LAT);
        left_alt = d.text(IDC_GOTO_ALT);
        d.escape();
    });
    EXPECT_EQ(left_lat, lat_text(-33.8688));
    EXPECT_EQ(left_alt, "432.00");

    field<uint16_t>(UNITS) = 0;
    std::string lat, lon, status;
    bool focus_on_longitude = false;
    host->clear_journal();
    run([&](ui::Window& d) {
        d.paste(IDC_GOTO_LAT, "geo:47.5,190.25");
        lat = d.text(IDC_GOTO_LAT);
        lon = d.text(IDC_GOTO_LON);
        status = answer_to_ok(d);
        ui::until([&] { return focused(d) == d.item(IDC_GOTO_LON); }, "the focus on the longitude", 2000);
        focus_on_longitude = true;
        d.escape();
    });
    EXPECT_EQ(lat, lat_text(47.5));
    EXPECT_EQ(lon, lon_text(190.25));
    EXPECT_EQ(status, "Invalid Longitude.");
    EXPECT_TRUE(focus_on_longitude);
    EXPECT_TRUE(host->calls("host_place_aircraft").empty());
}
