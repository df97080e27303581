// Menu commands through the command hook, with the host's dialogs answered as a pilot would.
#include "fixture.h"
#include "ui.h"
#include "ai_playr/mission.h"

using Commands = ModuleTest;
using Calls = std::vector<std::pair<std::string, std::vector<uint64_t>>>;

// Collects every journal entry from index mark onward as a name and argument pair, dropping names
// found in skip. By default the game-mode query is dropped, so an expected list holds only the
// calls the command itself makes. A mark equal to the journal's size gives an empty list.
static Calls calls_after(const vantor::Host& h, size_t mark, const std::set<std::string>& skip = { "host_get_game_mode" })
{
    Calls v;
    const auto& j = h.journal();
    for (size_t i = mark; i < j.size(); ++i)
        if (!skip.count(j[i].name)) v.push_back({ j[i].name, j[i].args });
    return v;
}

// One table row: a menu command id and the exact ordered host calls it must produce. An empty list
// means the command must reach no host operation.
struct SimpleCase {
    uint32_t command;
    Calls calls;
};

TEST_F(Commands, OneHostOperationEach)
{
    // Recorded arguments are unsigned 64-bit, so -1 is cast through int64_t to all bits set to
    // match what the host journals.
    const uint64_t minus1 = (uint64_t)(int64_t)-1;
    // Each screen command first calls host_prepare_screen_change with 1 and then switches. Filter
    // and issue commands make a single call each. The last four rows run with no mission created
    // and must produce nothing.
    const SimpleCase cases[] = {
        { 0x8201, { { "host_prepare_screen_change", { 1 } }, { "host_goto_screen", { minus1 } } } },
        { 0x8202, { { "host_prepare_screen_change", { 1 } }, { "host_goto_screen", { 0 } } } },
        { 0x8203, { { "host_prepare_screen_change", { 1 } }, { "host_goto_screen", { 1 } } } },
        { 0x8204, { { "host_prepare_screen_change", { 1 } }, { "host_goto_screen", { 3 } } } },
        { 0x8206, { { "host_prepare_screen_change", { 1 } }, { "host_goto_screen", { 4 } } } },
        { 0x8402, { { "host_set_tactical_filter", { 0 } } } },
        { 0x8403, { { "host_set_tactical_filter", { 1 } } } },
        { 0x8404, { { "host_set_tactical_filter", { 2 } } } },
        { 0x8405, { { "host_set_tactical_filter", { 3 } } } },
        { 0x8601, { { "host_issue_command", { 0x1036a } } } },
        { 0x8602, { { "host_issue_command", { 0x10369 } } } },
        { 0x8603, { { "host_issue_command", { 0x1036c } } } },
        { 0x8604, { { "host_issue_command", { 0x1036b } } } },
        { 0x8706, { { "host_death_ray", {} } } },
        { 0x8705, {} },   // no mission: nothing
        { 0x8205, {} },
        { 0x8300, {} },
        { 0x830b, {} },
    };
    start();
    for (const auto& c : cases) {
        // The mark is taken anew for each row, so a comparison sees only that command's calls and
        // not those left by earlier rows.
        size_t mark = host->journal().size();
        host->command(c.command);
        // The command is streamed in hex so a failing row can be matched to the table.
        EXPECT_EQ(calls_after(*host, mark), c.calls) << std::hex << c.command;
    }
}

TEST_F(Commands, SituationalOptionCommandsSetTheFourthFieldAndTellTheHost)
{
    start();
    // After 0x81f2 the fourth field holds 1, while the host is told 0. After 0x81f3 the field
    // holds 0 and the host is told 1, so the reported argument is the opposite of the stored
    // value.
    host->command(0x81f2);
    EXPECT_EQ(host->situational[3], 1u);
    EXPECT_EQ(host->calls("host_situational_option_changed").back().args, (std::vector<uint64_t>{ 0 }));
    host->command(0x81f3);
    EXPECT_EQ(host->situational[3], 0u);
    EXPECT_EQ(host->calls("host_situational_option_changed").back().args, (std::vector<uint64_t>{ 1 }));
    // With the options marked absent the command still notifies, making three calls in all, one
    // per command so far.
    host->situational_present = false;
    host->command(0x81f2);
    EXPECT_EQ(host->calls("host_situational_option_changed").size(), 3u) << "the host is told even without options";
}

TEST_F(Commands, TacticalOffShowsOrHidesByTheFirstField)
{
    // Each case gives whether options exist, the first field's value and the expected argument.
    // Traced: shown 1 sends 0, shown 0 sends 1, any other value such as 2 sends nothing, and
    // absent options send nothing.
    struct Case {
        bool present;
        uint32_t shown;
        int call;   // -1: none
    } cases[] = { { false, 0, -1 }, { true, 1, 0 }, { true, 0, 1 }, { true, 2, -1 } };
    start();
    for (const auto& c : cases) {
        host->situational_present = c.present;
        host->situational[0] = c.shown;
        // The host keeps calls from earlier rows, so counting before and after isolates the one
        // call this row makes.
        size_t before = host->calls("host_show_tactical_display").size();
        host->command(0x8401);
        auto calls = host->calls("host_show_tactical_display");
        if (c.call < 0) {
            EXPECT_EQ(calls.size(), before);
        } else {
            // ASSERT stops the row before args[0] is read from a call that was never made.
            ASSERT_EQ(calls.size(), before + 1);
            EXPECT_EQ(calls.back().args[0], (uint64_t)c.call);
        }
    }
}

TEST_F(Commands, CheatsToggleTheMissionsFlagsAndResetDamageReachesBoth)
{
    start();
    // Before any mission exists the toggle must return without effect; only the absence of a crash
    // is shown here.
    host->command(0x8701);   // no mission: nothing to toggle, nothing breaks
    Mission* m = host->create_mission();
    // Between them the four commands turn 0, 1, 0, 7 into 1, 0, 1, 0. A nonzero flag such as 7
    // becomes 0, not 6, so a toggle tests for nonzero rather than flipping a bit.
    m->cheats = { 0, 1, 0, 7 };
    host->command(0x8701);
    host->command(0x8702);
    host->command(0x8703);
    host->command(0x8704);
    EXPECT_EQ(m->cheats.allow_slew, 1u);
    EXPECT_EQ(m->cheats.one_shot_kill, 0u);
    EXPECT_EQ(m->cheats.free_warp, 1u);
    EXPECT_EQ(m->cheats.bomb_trainer, 0u);
    // The trainer flag is still 0 after this command, so 0x81f1 does not set it.
    host->command(0x81f1);
    EXPECT_EQ(m->cheats.bomb_trainer, 0u);

    size_t mark = host->journal().size();
    host->command(0x8705);
    // The host's reset comes first and the mission's check second. This is the same 0x8705 that
    // did nothing in the first test, now with a mission present.
    EXPECT_EQ(call_names(mark), (std::vector<std::string>{ "host_reset_damage", "Mission::CheckResetDamage" }));
    EXPECT_EQ(m->damage_resets, 1);
}

TEST_F(Commands, SetLocalTimeTwiceSetsTheComputersClockThenTheDefault)
{
    // SystemTime=0 is written here, and the last check proves the file keeps exactly these bytes.
    write_config("[Main]\nSystemTime=0\n");
    start_with_menu();
    // The intercepted clock is what the module reads as the computer's time.
    intercept::set_clock(2003, 6, 9, 9, 5, 30);
    host->command(0x810d);
    // Month and day reach the host as a single day number, 160 here, followed by hour and minute.
    // The seconds go only to host_set_clock.
    EXPECT_EQ(host->calls("host_set_date_time").back().args, (std::vector<uint64_t>{ 2003, 160, 9, 5 }));
    EXPECT_EQ(host->calls("host_set_clock").back().args, (std::vector<uint64_t>{ 9, 5, 30 }));
    EXPECT_EQ(host->calls("host_show_message").back().text, "Clock set to 09:05");
    EXPECT_TRUE(host->item_state(0x810d).checked);

    // The second choice sets the fixed default time instead. It keeps the day number 160 and
    // unchecks the item.
    host->command(0x810d);
    EXPECT_EQ(host->calls("host_set_date_time").back().args, (std::vector<uint64_t>{ 1942, 160, 14, 0 }));
    EXPECT_EQ(host->calls("host_set_clock").back().args, (std::vector<uint64_t>{ 14, 0, 0 }));
    EXPECT_EQ(host->calls("host_show_message").back().text, "Clock set to 14:00");
    EXPECT_FALSE(host->item_state(0x810d).checked);

    // A third choice checks the item again, showing the second one switched the mode off rather
    // than disabling the item.
    host->command(0x810d);
    EXPECT_TRUE(host->item_state(0x810d).checked) << "the mode went off with the second choice";
    EXPECT_EQ(read_file(config_path()), "[Main]\nSystemTime=0\n") << "the menu never writes the setting";
}

TEST_F(Commands, HostCommand10037EndsLocalTimeMode)
{
    write_config("[Main]\nSystemTime=1\n");
    start_with_menu();
    // With SystemTime=1 in the file, the item is checked once this event arrives.
    host->event(0x40);
    EXPECT_TRUE(host->item_state(0x810d).checked);
    // A host command id reaching the same hook turns the mode off.
    host->command(0x10037);
    EXPECT_FALSE(host->item_state(0x810d).checked);
    // A later event does not turn the mode back on from the file's setting.
    host->event(0x40);
    EXPECT_FALSE(host->item_state(0x810d).checked) << "local-time mode is off";
}

TEST_F(Commands, TimeAndWeatherConfirmedEndsLocalTimeModeCancelledKeepsIt)
{
    write_config("[Main]\nSystemTime=1\n");
    start_with_menu();
    // Field 620 is preset to 5, so the check after the dialog shows it is restored to its earlier
    // value and not simply cleared.
    field<uint32_t>(620) = 5;
    uint32_t during = 0;
    // EXPECT_UI issues the command while the second lambda drives the dialog, so field 620 is read
    // while the host's dialog is still up.
    EXPECT_UI([&] { host->command(0x810c); }, [&] {
        auto d = ui::wait_for("Time and Weather");
        during = field<uint32_t>(620);
        d.click("Cancel");
        d.wait_closed();
    });
    EXPECT_EQ(during, 1u) << "dialog_active is set while the host's dialog runs";
    EXPECT_EQ(field<uint32_t>(620), 5u) << "and put back afterwards";
    host->event(0x40);
    // Cancel leaves local-time mode on, so the event still checks the item.
    EXPECT_TRUE(host->item_state(0x810d).checked);

    EXPECT_UI([&] { host->command(0x810c); }, [&] {
        auto d = ui::wait_for("Time and Weather");
        // Enter confirms the dialog, and confirming ends local-time mode, as the next event shows.
        d.enter();
        d.wait_closed();
    });
    host->event(0x40);
    EXPECT_FALSE(host->item_state(0x810d).checked);
}

TEST_F(Commands, AdvancedInfoRunsGuarded)
{
    start();
    uint32_t during = 0;
    EXPECT_UI([&] { host->command(0x8207); }, [&] {
        auto d = ui::wait_for("Advanced Information");
        // The field is 1 only while the dialog is open, and back to 0, its value before the
        // command, after Close.
        during = field<uint32_t>(620);
        d.click("Close");
        d.wait_closed();
    });
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(field<uint32_t>(620), 0u);
}

TEST_F(Commands, AdvancedSceneryPlacesTheAircraftAtTheChosenAirfield)
{
    start();
    uint32_t during = 0;
    EXPECT_UI([&] { host->command(0x8209); }, [&] {
        auto d = ui::wait_for("Airfields");
        during = field<uint32_t>(620);
        d.pick(100, "Meiringen");
        d.click("OK");
        d.wait_closed();
    });
    EXPECT_EQ(during, 1u);
    auto placed = host->calls("host_place_aircraft");
    ASSERT_EQ(placed.size(), 1u);
    // The first placement argument is not checked; the remaining three must be 0, 1 and 7.
    EXPECT_EQ(std::vector<uint64_t>(placed[0].args.begin() + 1, placed[0].args.end()), (std::vector<uint64_t>{ 0, 1, 7 }));
    uint8_t expected[36];
    // The expected 36 bytes come from the host's own encoder, so the state at offset 1376 is
    // compared byte for byte with no rounding tolerance.
    vantor::Host::encode_position(46.7433, 8.1100, 577.0, 100.0, expected);
    EXPECT_EQ(0, memcmp(host->state() + 1376, expected, 36));
    EXPECT_EQ(field<uint32_t>(2104), 1u);
    EXPECT_EQ(field<uint8_t>(846), 1u);
    // The airfield's position is requested by name once.
    auto request = host->calls("host_airfield_position");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].text, "Meiringen");
    // args[2] is the value the message calls the ninth field.
    EXPECT_EQ(request[0].args[2], 1u) << "the request's ninth field is 1";

    // The next choice starts from the airfield chosen last; cancelling moves nothing.
    field<uint32_t>(2104) = 0;
    // Field 2104 was cleared just before this, so a cancel that wrote it again would show as 1.
    EXPECT_UI([&] { host->command(0x8209); }, [&] {
        auto d = ui::wait_for("Airfields");
        d.escape();
        d.wait_closed();
    });
    // The chooser is opened with the name picked last time.
    EXPECT_EQ(host->calls("host_choose_airfield").back().text, "Meiringen");
    // Escape places nothing and leaves both fields 2104 and 620 at 0.
    EXPECT_EQ(host->calls("host_place_aircraft").size(), 1u);
    EXPECT_EQ(field<uint32_t>(2104), 0u);
    EXPECT_EQ(field<uint32_t>(620), 0u);
}

// The mission builder with a display that is large enough: run it, come back to the mode's screen.
TEST_F(Commands, MissionBuilderReturnsToTheScreenOfTheModeItWasLeftFrom)
{
    // Each pair is a game mode and the screen argument expected afterwards: 1→3, 3→1, 4→0, 5→2,
    // and mode 0 also gives 2, the same as 5.
    const std::pair<int, int64_t> cases[] = { { 1, 3 }, { 3, 1 }, { 4, 0 }, { 5, 2 }, { 0, 2 } };
    start();
    // 1280x1024 is at least 1024x768, so no display search or change may happen in any of the
    // runs.
    intercept::set_display({ 1280, 1024, 32, 60 }, {});
    for (auto [mode, screen] : cases) {
        host->game_mode = mode;
        RECT before;
        // The window rectangle is recorded first, so the move made inside the dialog can be
        // checked as undone.
        GetWindowRect(host->main_window(), &before);
        uint32_t during = 0;
        EXPECT_UI([&] { host->command(0x8208); }, [&] {
            auto d = ui::wait_for("Mission Builder");
            during = field<uint32_t>(620);
            MoveWindow(host->main_window(), 10, 10, 300, 200, FALSE);   // the builder moves the host's window
            d.click("E&xit");
            d.wait_closed();
        });
        EXPECT_EQ(during, 1u);
        // The builder is always started with an empty text argument.
        EXPECT_EQ(host->calls("host_run_mission_builder").back().text, "");
        EXPECT_EQ(host->calls("host_goto_screen").back().args[0], (uint64_t)screen) << "mode " << mode;
        RECT after;
        GetWindowRect(host->main_window(), &after);
        EXPECT_TRUE(EqualRect(&before, &after)) << "the window's placement is put back";
    }
    // Across all five runs the display was neither enumerated nor changed.
    EXPECT_EQ(intercept::display_enumerations(), 0);
    EXPECT_TRUE(intercept::display_changes().empty());
}

// The display check before the builder, with the display modes of the test's choosing.
struct DisplayCase {
    const char* name;
    bool change_allowed;
    intercept::DisplayMode current;
    std::vector<intercept::DisplayMode> modes;
    // Result the intercept returns for the CDS_TEST trial of a mode.
    LONG test_result;
    // Result returned for the real change.
    LONG change_result;
    bool message;
    bool builder_runs;
    // When this is -1 and the builder does not run, only test changes may occur.
    int applied;   // index into modes of the mode applied, -1 none
};

// A failing case is reported by its name.
static void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

// Parameterised fixture: each DisplayCase runs as its own test on a freshly started module.
class DisplaySwitch : public ModuleTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplaySwitch, BeforeTheMissionBuilder)
{
    const DisplayCase& c = GetParam();
    // ChangeDisplay=TRUE or FALSE decides whether a mode may be switched at all.
    write_config(std::string("[MissionBuilder]\nChangeDisplay=") + (c.change_allowed ? "TRUE" : "FALSE") + "\n");
    start();
    intercept::set_display(c.current, c.modes, c.test_result, c.change_result);
    std::string message;
    EXPECT_UI([&] { host->command(0x8208); }, [&] {
        if (c.message) {
            auto box = ui::wait_for("Kiv_Weather Error...");
            message = box.message();
            box.answer(IDOK);
            box.wait_closed();
        }
        if (c.builder_runs) {
            auto d = ui::wait_for("Mission Builder");
            d.click("E&xit");
            d.wait_closed();
        }
    });
    // Only a display already at least 1024x768 skips the search. Smaller or unknown displays may
    // enumerate modes.
    if (c.current.width >= 1024 && c.current.height >= 768)
        EXPECT_EQ(intercept::display_enumerations(), 0) << "a large display is not searched";
    if (c.message)
        EXPECT_EQ(message, "The Mission Builder won't run because the required video card resolution (1024x768) can't be set.");
    EXPECT_EQ(host->calls("host_run_mission_builder").size(), c.builder_runs ? 1u : 0u);

    const auto& changes = intercept::display_changes();
    // An applied mode shows as a CDS_TEST trial, then a real change with flags 0. Both carry the
    // same mode and fields mask.
    if (c.applied >= 0) {
        ASSERT_GE(changes.size(), 2u);
        const auto& want = c.modes[c.applied];
        EXPECT_TRUE(changes[0].flags & CDS_TEST);
        EXPECT_EQ(changes[1].flags, 0u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(changes[i].mode.width, want.width);
            EXPECT_EQ(changes[i].mode.height, want.height);
            EXPECT_EQ(changes[i].mode.bits, want.bits);
            EXPECT_EQ(changes[i].mode.frequency, want.frequency);
            EXPECT_EQ(changes[i].fields, 0x5C0000u);
        }
        // After the builder exits, a third change with no mode returns the display to the stored
        // one.
        if (c.builder_runs) {
            ASSERT_EQ(changes.size(), 3u);
            EXPECT_FALSE(changes[2].has_mode) << "back to the stored mode after the builder";
        }
    } else if (!c.builder_runs) {
        for (const auto& ch : changes) EXPECT_TRUE(ch.flags & CDS_TEST) << c.name << ": nothing applied";
    }
}

// Of these, index 3 is picked: the only 1024x768 mode at 32 bits. 800x600 at 32 bits has the wrong
// size, and 16 bits at 85 Hz is shallower.
static const std::vector<intercept::DisplayMode> kDepths = { { 1024, 768, 8, 60 }, { 1024, 768, 16, 60 },
                                                             { 800, 600, 32, 60 }, { 1024, 768, 32, 60 },
                                                             { 1024, 768, 16, 85 } };

// The cases show the rules: a current 1024x768 needs no switch even when a deeper mode exists. An
// 8-bit 1024x768 is refused while a larger mode is ignored. Among equal depths the first listed
// wins. A failed test applies nothing silently. A failed real change blocks the builder.
INSTANTIATE_TEST_SUITE_P(Cases, DisplaySwitch, ::testing::Values(
    DisplayCase{ "large enough", false, { 1280, 1024, 32, 60 }, kDepths, 0, 0, false, true, -1 },
    DisplayCase{ "large enough, switching allowed", true, { 1024, 768, 16, 60 }, kDepths, 0, 0, false, true, -1 },
    DisplayCase{ "1024x600 too small, no switching", false, { 1024, 600, 32, 60 }, kDepths, 0, 0, true, false, -1 },
    DisplayCase{ "800x600, no switching", false, { 800, 600, 32, 60 }, kDepths, 0, 0, true, false, -1 },
    DisplayCase{ "deepest 1024x768 applied", true, { 800, 600, 16, 60 }, kDepths, 0, 0, false, true, 3 },
    DisplayCase{ "only 8 bits", true, { 800, 600, 16, 60 }, { { 1024, 768, 8, 60 }, { 1280, 1024, 32, 60 } }, 0, 0, true, false, -1 },
    DisplayCase{ "first of equal depths", true, { 800, 600, 16, 60 }, { { 1024, 768, 16, 60 }, { 1024, 768, 16, 75 } }, 0, 0, false, true, 0 },
    DisplayCase{ "test of the mode fails", true, { 800, 600, 16, 60 }, kDepths, DISP_CHANGE_BADMODE, 0, false, false, -1 },
    DisplayCase{ "change fails", true, { 800, 600, 16, 60 }, kDepths, 0, DISP_CHANGE_FAILED, false, false, 3 },
    // A mode the driver cannot tell is taken as too small.
    DisplayCase{ "current mode unknown", true, { 0, 0, 0, 0 }, kDepths, 0, 0, false, true, 3 },
    DisplayCase{ "current mode unknown, no switching", false, { 0, 0, 0, 0 }, kDepths, 0, 0, true, false, -1 }),
    [](const ::testing::TestParamInfo<DisplayCase>& i) {
        // Case names become test names with every non-alphanumeric character replaced, so "large
        // enough" gives large_enough.
        std::string n = i.param.name;
        for (char& ch : n) if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

TEST_F(Commands, StopPutsTheDisplayBackToTheStoredMode)
{
    start();
    intercept::set_display({ 1280, 1024, 32, 60 }, {});
    // Stopping with a display that never changed still issues one change with no mode and flags 0.
    stop();
    ASSERT_EQ(intercept::display_changes().size(), 1u);
    EXPECT_FALSE(intercept::display_changes()[0].has_mode);
    EXPECT_EQ(intercept::display_changes()[0].flags, 0u);
}

// A command that reaches the module while one of its dialogs is open (from a host timer or hook: the
// host's window is disabled, but not its hooks) opens no second dialog, of its kind or another; the
// open one goes on as before, and its OK stores only what the pilot changed (nothing here).
struct ReentryCase {
    const char* name;
    uint32_t command;
    // Window caption waited for and counted.
    const char* caption;
    // Resource number that appears in the log line.
    int resource;
};

static void PrintTo(const ReentryCase& c, std::ostream* os) { *os << c.name; }

class Reentry : public ModuleTest, public ::testing::WithParamInterface<ReentryCase> {};

static const ReentryCase kAbout{ "about", 0x810f, "About Kiv Rivuror...", 101 };
static const ReentryCase kOptions{ "options", 0x810e, "Kiv Rivuror Options...", 201 };

TEST_P(Reentry, ACommandForADialogWhileOneIsOpenOpensNoSecond)
{
    const ReentryCase& c = GetParam();
    // The other command is the about dialog unless this case is the about dialog, then the options
    // dialog, so every case also tries a second kind.
    const ReentryCase& other = c.command == kAbout.command ? kOptions : kAbout;
    // Resources 601, 701 and 800 mark cockpit dialogs, which are closed with OK so the state can
    // be compared afterwards.
    const bool cockpit = c.resource == 601 || c.resource == 701 || c.resource == 800;
    // Two stored positions give the go-to list its expected two items.
    const std::string positions = "[Main]\nEnableDebug=1\n[Positions]\nPosition.0=46.683334,7.877778,579.11,52.00\n"
                                  "Position.1=46.743332,8.110000,0.00,100.00\n";
    write_config(positions);
    install_flights();
    start_with_menu();
    for (unsigned has : { 1888u, 1892u, 1896u, 1900u, 1948u }) field<uint32_t>(has) = 1;   // autopilot, holds, radios
    // Field 620 is preset to 3, so the final check shows it is restored and not reset.
    field<uint32_t>(620) = 3;
    // The cockpit dialogs show converted values: in metres, a vertical speed of -500 ft/min shows as -152.
    field<uint16_t>(3096) = 2;
    field<uint32_t>(1976) = 1;                                      // autopilot master and altitude hold
    field<uint32_t>(1996) = 1;
    // The high half holds -500 as the 16-bit pattern 0xFE0C. The low half 0x1234 is distinct, so a
    // rewrite of the whole word would show.
    field<uint32_t>(2028) = (uint32_t)(uint16_t)(int16_t)-500 << 16 | 0x1234;
    // A snapshot of the whole state, compared word by word after a cockpit OK.
    const std::vector<uint8_t> state_before(host->state(), host->state() + host->state_size());
    int open = 0, others = 0;
    uint32_t during = 0;
    std::string items_after;
    EXPECT_UI([&] { host->command(c.command); }, [&] {
        auto d = ui::wait_for(c.caption);
        // Sent to the host's window as its timer or hook would deliver them: through the dialog's loop.
        for (uint32_t command : { c.command, other.command }) {
            DWORD_PTR result = 0;
            // The scaled timeout makes a blocked dialog loop fail the test instead of hanging it.
            // Both commands arrive while the first dialog runs.
            SendMessageTimeoutA(host->main_window(), WM_COMMAND, command, 0, SMTO_NORMAL, (UINT)ui::scaled(3000), &result);
        }
        // Counts taken after both commands: one window of this caption and none of the other is
        // the expected result.
        open = ui::windows_captioned(c.caption);
        others = ui::windows_captioned(other.caption);
        during = field<uint32_t>(620);
        // Only the go-to dialog is checked for the item count of control 5004.
        if (c.command == 0x820a) items_after = std::to_string(d.count(5004));
        // Whatever opened is closed, the newest first; a cockpit dialog with OK.
        for (int i = 0; i < open + others; ++i) {
            auto top = ui::wait_for(i < others ? other.caption : c.caption);
            PostMessageA(top.handle(), WM_COMMAND, cockpit && i == open + others - 1 ? IDOK : IDCANCEL, 0);
            top.wait_closed();
        }
    });
    EXPECT_EQ(open, 1) << "one dialog open";
    EXPECT_EQ(others, 0) << "no dialog of another kind";
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(field<uint32_t>(620), 3u) << "dialog_active as it was";
    // Each declined dialog is logged, the declined one first, the open one second.
    std::vector<std::string> declined;
    for (const auto& line : intercept::debug_lines())   // each after its time stamp
        if (line.find("TQZ101E") != std::string::npos) declined.push_back(line.substr(line.find("TQZ101E")));
    const auto line = [&](int refused) {
        return "TQZ101E DIALOG(" + std::to_string(refused) + ") NOT OPENED, DIALOG(" + std::to_string(c.resource) + ") IS OPEN\n";
    };
    // The repeat of the same kind is logged first, then the other kind. Each line names the
    // resource of the dialog already open.
    EXPECT_EQ(declined, (std::vector<std::string>{ line(c.resource), line(other.resource) }));
    if (cockpit) {
        const std::vector<uint8_t> state_after(host->state(), host->state() + host->state_size());
        for (size_t i = 0; i < state_after.size(); i += 4)
            EXPECT_EQ(*(const uint32_t*)&state_after[i], *(const uint32_t*)&state_before[i])
                << "state offset " << i << " changed by an OK that changed nothing";
    }
    if (c.command == 0x820a) {
        // The open dialog keeps two items, and the configuration file still holds the second
        // position.
        EXPECT_EQ(items_after, "2") << "the open dialog keeps its recent positions";
        EXPECT_NE(read_file(config_path()).find("Position.1=46.743332,8.110000,0.00,100.00"), std::string::npos)
            << "no stored position is lost";
    }
}

// Eight dialogs, each run as a case named after its name field.
INSTANTIATE_TEST_SUITE_P(EachDialog, Reentry, ::testing::Values(
    ReentryCase{ "go_to", 0x820a, "Go to exact location...", 501 },
    ReentryCase{ "select_flight", 0x8102, "Select Flight...", 301 },
    ReentryCase{ "save_flight", 0x8104, "Save Flight...", 401 },
    kOptions,
    kAbout,
    ReentryCase{ "navigation_radios", 0x8113, "Navigation Radios", 601 },
    ReentryCase{ "communications_radio", 0x8114, "Communications Radios", 701 },
    ReentryCase{ "autopilot", 0x8115, "Autopilot", 800 }),
    [](const ::testing::TestParamInfo<ReentryCase>& i) { return std::string(i.param.name); });
