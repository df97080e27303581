// Host events: flight loads, the local clock on flight load, the title bar during a mission, stop.
#include "fixture.h"
#include "ai_playr/mission.h"

using Events = ModuleTest;

// Collects the text of each host_show_message call still in the journal, in call order, so each
// test sees only the messages sent since it last cleared the journal.
static std::vector<std::string> messages(const vantor::Host& h)
{
    std::vector<std::string> v;
    for (const auto& c : h.calls("host_show_message")) v.push_back(c.text);
    return v;
}

// Default flights are recognised whatever their case ("defgnd", "DEFAIR"), but only by the whole
// name, since "DEFGND1" is announced. The last case passes a null name right after a named flight
// and expects empty quotes, so the previous name is not carried over.
TEST_F(Events, LoadedFlightIsAnnouncedUnlessItIsADefaultFlight)
{
    struct Case {
        const char* name;      // null: the host names none, after a flight that had one
        const char* message;   // null: none
    } cases[] = { { "Interlaken Pattern", "Flight \"Interlaken Pattern\" loaded." }, { "defgnd", nullptr },
                  { "DEFAIR", nullptr }, { "DEFGND1", "Flight \"DEFGND1\" loaded." },
                  { nullptr, "Flight \"\" loaded." } };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "no name");
        // Cleared each round so that messages() and the argument check only see this case's calls.
        host->clear_journal();
        // The name comes with event 0x24; the announcement is expected only once event 0x28
        // follows it.
        host->event(0x24, (uintptr_t)c.name);
        host->event(0x28);
        auto m = messages(*host);
        if (c.message) {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0], c.message);
            EXPECT_EQ(host->calls("host_show_message")[0].args[0], 3u);
        } else {
            EXPECT_TRUE(m.empty());
        }
    }
}

TEST_F(Events, LongFlightNameIsCutNotOverrun)
{
    start();
    // A 600-character name is expected to arrive in the message as its first 259 characters, with
    // the quotes and the rest of the sentence intact.
    std::string name(600, 'F');
    host->event(0x24, (uintptr_t)name.c_str());
    host->event(0x28);
    auto m = messages(*host);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], "Flight \"" + std::string(259, 'F') + "\" loaded.");
}

// After any flight loads, the host's own default flights too (which get no message), the local
// clock is set once the pilot is in quick combat or free flight.
TEST_F(Events, LocalClockIsAppliedOnceAfterAFlightLoadInQuickCombatOrFreeFlight)
{
    write_config("[Main]\nSystemTime=TRUE\n");
    start();
    // 9 June 2003 is day 31+28+31+30+31+9 = 160 of that year, hence the date arguments {2003, 160,
    // 9, 5}; the seconds, 30, reach only host_set_clock.
    intercept::set_clock(2003, 6, 9, 9, 5, 30);
    // Only "Alps" is announced; the two default flights stay silent but must still arm the clock.
    for (const char* flight : { "Alps", "DEFAIR", "defgnd" }) {
        const bool announced = std::string(flight) == "Alps";
        for (int mode : { 3, 4 }) {
            const std::string what = std::string(flight) + ", mode " + std::to_string(mode);
            // Each round loads the flight again, which arms the clock once more, so every flight
            // and mode pair expects exactly one date call.
            host->clear_journal();
            host->event(0x24, (uintptr_t)flight);
            host->event(0x28);
            host->game_mode = 1;
            host->event(0x38);
            EXPECT_TRUE(host->calls("host_set_date_time").empty()) << "mode 1 leaves the clock alone and keeps the flag";
            host->game_mode = mode;
            host->event(0x38);
            auto dt = host->calls("host_set_date_time");
            ASSERT_EQ(dt.size(), 1u) << what;
            EXPECT_EQ(dt[0].args, (std::vector<uint64_t>{ 2003, 160, 9, 5 })) << what;
            auto clock = host->calls("host_set_clock");
            ASSERT_EQ(clock.size(), 1u) << what;
            EXPECT_EQ(clock[0].args, (std::vector<uint64_t>{ 9, 5, 30 })) << what;
            EXPECT_EQ(messages(*host).size(), announced ? 1u : 0u) << "only the flight's message; the clock is set silently";
            // A second 0x38 in the same mode, with no new flight load, must not set the clock
            // again.
            host->event(0x38);
            EXPECT_EQ(host->calls("host_set_date_time").size(), 1u) << "once per flight load, " << what;
        }
    }
}

TEST_F(Events, LocalClockIsNotAppliedOutsideLocalTimeMode)
{
    start();
    // With no SystemTime key in the configuration, a flight load followed by 0x38 in mode 4 sets
    // nothing.
    host->event(0x28);
    host->game_mode = 4;
    host->event(0x38);
    EXPECT_TRUE(host->calls("host_set_date_time").empty());
}

class Title : public ModuleTest {
protected:
    // Every Title test starts from a known caption, a score of 1500 and 250 in the first
    // player_status entry, which the title shows as SCORE(1500) and GUNS(250).
    void SetUp() override
    {
        ModuleTest::SetUp();
        SetWindowTextA(host->main_window(), "Vantor - Alps");
        host->score = 1500;
        host->player_status[0] = 250;
    }
    // Writes the byte at offset 570 of the host state, then runs one frame; the title is only
    // rebuilt on a tick that finds this byte different from the value seen before.
    void second(uint8_t s)
    {
        field<uint8_t>(570) = s;
        host->tick();
    }
};

TEST_F(Title, KillsScoreAndGunsEachNewSecondOfAMission)
{
    start();
    host->game_mode = 3;
    Mission* m = host->create_mission();
    // The expected KILLS(5) is 2 + 3; the 100 in the third counter must not appear.
    m->kills.counts[0] = 2;
    m->kills.counts[1] = 3;
    m->kills.counts[2] = 100;   // only the first two counters are kills
    // In mode 3, event 0x152 registers exactly one tick hook of kind 0x01.
    host->event(0x152, (uintptr_t)"Strike");
    ASSERT_EQ(host->hooks(0x01).size(), 1u);

    second(10);
    EXPECT_EQ(host->title(), "Vantor - Alps") << "the first tick only notes the second";
    second(10);
    EXPECT_EQ(host->title(), "Vantor - Alps");
    second(11);
    EXPECT_EQ(host->title(), "KILLS(5) SCORE(1500) GUNS(250)");

    // The score rises to 1600 while each of the three fields is set in turn, so the title keeps
    // SCORE(1500) until second 15, when all three are clear again.
    host->score = 1600;
    field<uint32_t>(620) = 1;   // a dialog is open
    second(12);
    EXPECT_EQ(host->title(), "KILLS(5) SCORE(1500) GUNS(250)");
    field<uint32_t>(620) = 0;
    field<uint8_t>(845) = 1;    // a flight load is pending
    second(13);
    EXPECT_EQ(host->title(), "KILLS(5) SCORE(1500) GUNS(250)");
    field<uint8_t>(845) = 0;
    field<uint32_t>(1572) = 2;  // the host is busy
    second(14);
    EXPECT_EQ(host->title(), "KILLS(5) SCORE(1500) GUNS(250)");
    field<uint32_t>(1572) = 0;
    second(15);
    EXPECT_EQ(host->title(), "KILLS(5) SCORE(1600) GUNS(250)");

    // Without a mission the title shows KILLS(-1), and the new score still comes through.
    host->destroy_mission();
    second(16);
    EXPECT_EQ(host->title(), "KILLS(-1) SCORE(1600) GUNS(250)");

    // Event 0x80 restores the caption saved before the mission and removes the hook, so later
    // seconds change nothing.
    host->event(0x80);
    EXPECT_EQ(host->title(), "Vantor - Alps");
    EXPECT_EQ(host->hooks(0x01).size(), 0u);
    second(17);
    EXPECT_EQ(host->title(), "Vantor - Alps");
}

TEST_F(Title, MissionInFreeFlightLeavesTheTitleAlone)
{
    start();
    // In mode 4 no hook is registered, so the seconds that follow never touch the caption.
    host->game_mode = 4;
    host->event(0x152, (uintptr_t)"Free");
    EXPECT_EQ(host->hooks(0x01).size(), 0u);
    second(1);
    second(2);
    EXPECT_EQ(host->title(), "Vantor - Alps");
    host->event(0x80);
    EXPECT_EQ(host->title(), "Vantor - Alps");
}

TEST_F(Title, MissionEndingInFreeFlightKeepsTheTitleHook)
{
    start();
    host->game_mode = 3;
    host->event(0x152, (uintptr_t)"Strike");
    second(1);
    second(2);
    host->game_mode = 4;
    host->event(0x80);
    EXPECT_EQ(host->hooks(0x01).size(), 1u) << "event 0x80 in mode 4 leaves the hook";
    // No mission was created in this test, so the kills show as -1.
    EXPECT_EQ(host->title(), "KILLS(-1) SCORE(1500) GUNS(250)");
    // Back in mode 3, the same event removes the hook and restores the caption.
    host->game_mode = 3;
    host->event(0x80);
    EXPECT_EQ(host->hooks(0x01).size(), 0u);
    EXPECT_EQ(host->title(), "Vantor - Alps");
}

TEST_F(Title, StopRemovesEveryTickHookAndPutsTheTitleBack)
{
    start();
    host->game_mode = 1;
    // Together with the title hook from 0x152, this leaves two 0x01 hooks, as checked below.
    host->event(0x36);                       // menu enabling hook pending
    host->event(0x152, (uintptr_t)"Strike"); // title hook on
    second(1);
    second(2);
    EXPECT_NE(host->title(), "Vantor - Alps");
    EXPECT_EQ(host->hooks(0x01).size(), 2u);
    // stop() is called directly, and module_hooks() must then report none left, not just no title
    // hook.
    host->stop();
    started = false;
    EXPECT_EQ(host->module_hooks(), 0u);
    EXPECT_EQ(host->title(), "Vantor - Alps");
    // A frame after stop must find nothing of the module left to run.
    host->tick();   // the host goes on ticking after the module stopped
}

TEST_F(Events, DiagnosticProbeDumpsItsRecordsAndTheHostsAnswer)
{
    write_config("[Main]\nEnableDebug=1\n");
    start();
    intercept::set_clock(2003, 5, 7, 9, 4, 2);
    Mission* m = host->create_mission();
    uint8_t position[36];
    // The 36 encoded bytes go to offset 1376 of the host state; the host's query is expected to
    // get their first 24 bytes twice, 48 in all.
    vantor::Host::encode_position(46.5, 7.25, 1000.0, 90.0, position);
    memcpy(host->state() + 1376, position, 36);
    host->diagnostic_result = 12.5;
    // Besides querying the host, the probe is expected to set the mission's bomb_trainer to 1.
    host->command(0x81f0);

    EXPECT_EQ(m->cheats.bomb_trainer, 1u);
    auto q = host->calls("host_diagnostic_query");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].args[0], 1002u);
    // Only the arguments after the first three are compared by value; args[1] and args[2] vary per
    // run and are checked through the debug lines below.
    EXPECT_EQ(std::vector<uint64_t>(q[0].args.begin() + 3, q[0].args.end()),
              (std::vector<uint64_t>{ 745000, 317000, 549000, 110000, 39000, 76000, (uint64_t)-32000, 233289000, 0 }));
    ASSERT_EQ(host->diagnostic_positions.size(), 48u);
    EXPECT_EQ(0, memcmp(host->diagnostic_positions.data(), position, 24)) << "first half: the aircraft's position";
    EXPECT_EQ(0, memcmp(host->diagnostic_positions.data() + 24, position, 24)) << "second half: the same";

    const auto& lines = intercept::debug_lines();
    ASSERT_EQ(lines.size(), 4u);
    const char* ids[] = { "TQZ999I KOK(", "TQZ999I PPA(", "TQZ999I XBC(" };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].substr(0, 21), "2003-05-07 09:04:02  ");
        EXPECT_EQ(lines[i].substr(21, 12), ids[i]);
        // 21 characters of timestamp and two spaces, 12 of identifier and opening parenthesis, 8
        // hex digits, then ")\n": 43 characters per line.
        EXPECT_EQ(lines[i].size(), 21u + 12u + 8u + 2u) << lines[i];
    }
    // The second and third lines name the records the host was given.
    char expected[64];
    snprintf(expected, sizeof expected, "TQZ999I PPA(%08X)\n", (unsigned)q[0].args[1]);
    EXPECT_EQ(lines[1].substr(21), expected);
    snprintf(expected, sizeof expected, "TQZ999I XBC(%08X)\n", (unsigned)q[0].args[2]);
    EXPECT_EQ(lines[2].substr(21), expected);
    // The host's answer, 12.5, is printed with six decimals.
    EXPECT_EQ(lines[3], "2003-05-07 09:04:02  TQZ999I RET(12.500000)\n");
}

TEST_F(Events, DiagnosticProbeIsSilentWithDebuggingOff)
{
    start();
    host->command(0x81f0);
    // With debugging off, the query is still made once; only the debug lines are left out.
    EXPECT_EQ(host->calls("host_diagnostic_query").size(), 1u);
    EXPECT_TRUE(intercept::debug_lines().empty());
}
