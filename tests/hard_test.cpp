// The module under long and hostile use: a soak of random pilot actions, every allocation failing
// in turn during a session of every subsystem, and damaged inputs from files and from the host.
#include "fixture.h"
#include "ui.h"
#include "monkey.h"
#include "resources/resource.h"
#include <stdlib.h>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string.h>

namespace fs = std::filesystem;

enum {
    DIALOG_ACTIVE = 620, UNITS = 3096, HAS_AUTOPILOT = 1888, HAS_VS = 1892, HAS_ASH = 1896, HAS_MACH = 1900,
    HAS_NAV_RADIOS = 1948, CLOCK_SECONDS = 570
};

static int env_number(const char* name, int fallback)
{
    const char* v = getenv(name);
    return v && *v ? atoi(v) : fallback;
}

struct WindowCount {
    DWORD pid;
    int n;
};

static BOOL CALLBACK count_child(HWND, LPARAM lp)
{
    ++reinterpret_cast<WindowCount*>(lp)->n;
    return TRUE;
}

static BOOL CALLBACK count_top(HWND h, LPARAM lp)
{
    auto* c = reinterpret_cast<WindowCount*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != c->pid) return TRUE;
    ++c->n;
    EnumChildWindows(h, count_child, lp);
    return TRUE;
}

// The windows of this process, top-level and child.
static int window_count()
{
    WindowCount c{ GetCurrentProcessId(), 0 };
    EnumWindows(count_top, (LPARAM)&c);
    return c.n;
}

// Every command of the module's menu, the rules' item, the host commands the rules watch, and one
// no one answers.
static const uint32_t kCommands[] = {
    0x8102, 0x8103, 0x8104, 0x810c, 0x810d, 0x810e, 0x810f, 0x8113, 0x8114, 0x8115, 0x81f0, 0x81f1, 0x81f2,
    0x81f3, 0x8201, 0x8202, 0x8203, 0x8204, 0x8206, 0x8207, 0x8208, 0x8209, 0x820a, 0x8301, 0x8302, 0x8303,
    0x8304, 0x8305, 0x8306, 0x8307, 0x8308, 0x8309, 0x830a, 0x8401, 0x8402, 0x8403, 0x8404, 0x8405, 0x8601,
    0x8602, 0x8603, 0x8604, 0x8701, 0x8702, 0x8703, 0x8704, 0x8705, 0x8706, 0x10037, 0xd100, 0x7777,
};
static const uint32_t kWatched[] = { 0x1027a, 0x10294, 0x10295, 0x10297, 0x10299, 0x102dd };

class Hard : public ModuleTest {};

// One host session of random pilot actions, seeded and repeatable (KIV_SOAK_ACTIONS, KIV_SOAK_SEED;
// `make soak` runs 10,000): menu commands and the dialogs they open, driven with random and hostile
// input and closed, host events and ticks, and changes of the host's state. No crash, no unexpected
// call, no unbalanced stack on the way; at the end no heap block of the module left, no hook, no timer
// and no window more than at the start. (The module takes no device context and imports no GDI
// call: it holds no GDI object of its own to count.)
TEST_F(Hard, SoakOfRandomPilotActions)
{
    const int actions = env_number("KIV_SOAK_ACTIONS", 200);
    const unsigned seed = (unsigned)env_number("KIV_SOAK_SEED", 20261212);
    std::mt19937 rng(seed);
    auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(rng) == 0; };
    install_flights();
    write_config("[Main]\nEnableDebug=1\n[Positions]\nPosition.0=46.683334,7.877778,579.11,52.00\n"
                 "Position.1=47.500000,-122.250000,304.80,90.00\n");
    const int windows_before = window_count();
#if defined(__i386__)
    // The host's thread as a Direct3D host runs it: the x87 FPU at single precision, until the end.
    struct SinglePrecision {
        uint16_t control;
        SinglePrecision()
        {
            asm volatile("fnstcw %0" : "=m"(control));
            const uint16_t single = (uint16_t)(control & ~0x300);
            asm volatile("fldcw %0" : : "m"(single));
        }
        ~SinglePrecision() { asm volatile("fldcw %0" : : "m"(control)); }
    } single_precision;
#endif
    start_with_menu();
    monkey::Counts met;
    bool mission = false;
    for (int i = 0; i < actions; ++i) {
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
        if (kind < 45) {
            // Half of them open one of the dialogs.
            static const uint32_t dialog_commands[] = { 0x8102, 0x8104, 0x810c, 0x810e, 0x810f, 0x8113, 0x8114,
                                                        0x8115, 0x8207, 0x8208, 0x8209, 0x820a };
            const uint32_t command = chance(2)
                ? dialog_commands[std::uniform_int_distribution<size_t>(0, std::size(dialog_commands) - 1)(rng)]
                : kCommands[std::uniform_int_distribution<size_t>(0, std::size(kCommands) - 1)(rng)];
            met += monkey::run([&] { host->command(command); }, &rng);
        } else if (kind < 55) {
            host->carry_out(kWatched[std::uniform_int_distribution<size_t>(0, std::size(kWatched) - 1)(rng)]);
        } else if (kind < 75) {
            for (int t = std::uniform_int_distribution<int>(1, 40)(rng); t > 0; --t) {
                if (chance(5)) ++field<uint8_t>(CLOCK_SECONDS);
                host->tick();
            }
        } else if (kind < 88) {
            switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
            case 0: host->event(0x40); break;
            case 1:
                host->current_flight = chance(2) ? "Interlaken Pattern" : std::string(300, 'T');
                host->event(0x24, (uintptr_t)host->current_flight.c_str());
                host->event(0x28);
                break;
            case 2: host->event(0x38); break;
            case 3:
                if (!mission) {
                    host->create_mission();
                    host->event(0x152, (uintptr_t)"Soak Mission");
                    mission = true;
                }
                break;
            case 4:
                if (mission) {
                    host->event(0x80);
                    host->destroy_mission();
                    mission = false;
                }
                break;
            }
        } else {
            switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
            case 0: host->game_mode = std::uniform_int_distribution<int>(0, 5)(rng); break;
            case 1: field<uint16_t>(UNITS) = (uint16_t)std::uniform_int_distribution<int>(0, 3)(rng); break;
            case 2:
                for (unsigned offset : { HAS_AUTOPILOT, HAS_VS, HAS_ASH, HAS_MACH, HAS_NAV_RADIOS })
                    field<uint32_t>(offset) = (uint32_t)(rng() % 3);
                break;
            case 3:
                // Values no dialog writes: every state word the dialogs show, at random.
                for (unsigned offset = 820; offset < 832; offset += 2) field<uint16_t>(offset) = (uint16_t)rng();
                for (unsigned offset = 1976; offset <= 2060; offset += 4) field<uint32_t>(offset) = (uint32_t)rng();
                break;
            case 4: host->situational_present = chance(4) ? false : true; break;
            case 5: host->user_aircraft_title = chance(3) ? "" : chance(2) ? "VALLEY courier" : "Ridge Racer"; break;
            }
        }
        ASSERT_EQ(host->unexpected_calls(), 0) << "after action " << i << " (seed " << seed << ")";
        ASSERT_EQ(host->stack_faults(), 0) << "after action " << i << " (seed " << seed << ")";
        ASSERT_EQ(host->fpu_faults(), 0) << "after action " << i << " (seed " << seed << ")";
        ASSERT_EQ(field<uint32_t>(DIALOG_ACTIVE), 0u) << "dialog_active left set after action " << i;
    }
    if (mission) host->event(0x80);
    printf("soak: %d actions (seed %u): %d dialogs met, %d random actions in them, %d message boxes answered%s\n",
           actions, seed, met.dialogs, met.actions, met.boxes,
           sizeof(void*) == 4 ? "; the host's thread with the x87 FPU at single precision" : "");
    EXPECT_EQ(intercept::live_timers(), 0) << "timers of the module left running";
    stop();
    EXPECT_EQ(host->module_hooks(), 0u) << "hooks of the module left registered";
    EXPECT_EQ(window_count(), windows_before) << "windows left behind";
    // The fixture checks that no heap block of the module is left.
}

// ---- every allocation failing in turn ----

static std::string profile(const std::string& file, const char* section, const char* key)
{
    char value[4096];
    GetPrivateProfileStringA(section, key, "(absent)", value, sizeof value, file.c_str());
    return value;
}

// What a pilot does in each dialog of the session; the go-to dialog's status when OK did not end it.
static std::string g_goto_status;

static void session_steps(HWND h, const std::string& caption)
{
    ui::Window d(h);
    auto closes = [&] {
        for (int waited = 0, limit = ui::scaled(1500); waited < limit && IsWindowVisible(h); waited += 10) Sleep(10);
    };
    if (caption == "Go to exact location...") {
        d.type(IDC_GOTO_LAT, "N46:41:00");
        d.type(IDC_GOTO_LON, "E7 52 40");
        d.type(IDC_GOTO_ALT, "1900");
        d.type(IDC_GOTO_HDG, "52");
        d.enter();
        closes();
        if (IsWindowVisible(h)) g_goto_status = d.text(IDC_GOTO_STATUS);
    } else if (caption == "Select Flight...") {
        if (d.count(IDC_FLIGHT_LIST) > 1) d.pick(IDC_FLIGHT_LIST, 1);
        d.enter();
        closes();
    } else if (caption == "Save Flight...") {
        d.type(IDC_SAVE_TITLE, "Sweep");
        d.type(IDC_SAVE_DESCRIPTION, "Saved while an allocation failed.");
        d.click("&Ok");
        closes();
    } else if (caption == "Navigation Radios") {
        d.type(6000, "114.85");
        d.enter();
        closes();
    } else if (caption == "About Kiv Rivuror...") {
        d.command(IDC_ABOUT_NEXT, BN_CLICKED);
        d.enter();
        closes();
    } else {   // the autopilot, the communications radio, Options: OK as they are
        d.enter();
        closes();
    }
}

// A session through every subsystem, every dialog visited once, the rules on and off, a mission's
// title, the local clock and a flight reported; the allocations it makes are counted.
static void session(vantor::Host& host, const monkey::Script& script)
{
    host.event(0x36);
    for (int i = 0; i < 15; ++i) host.tick();
    host.field<uint32_t>(HAS_AUTOPILOT) = 1;
    host.field<uint32_t>(HAS_NAV_RADIOS) = 1;
    host.event(0x40);
    for (uint32_t command : { 0x820a, 0x8102, 0x8104, 0x8115, 0x8113, 0x8114, 0x810e, 0x810f, 0x8103, 0x810d, 0xd100, 0xd100 })
        monkey::run([&] { host.command(command); }, nullptr, &script);
    host.tick();   // the flight loaded is reported
    host.create_mission();
    host.event(0x152, (uintptr_t)"Sweep Mission");
    for (int i = 0; i < 3; ++i) {
        ++host.field<uint8_t>(CLOCK_SECONDS);
        host.tick();
    }
    host.event(0x80);
    host.destroy_mission();
}

// Which of a session's allocations fail in turn: each of them, or (KIV_ALLOCATION_SWEEP=sites) the
// first and the last made at each site of the module's code, a site's failure met once with nothing
// yet allocated there and once with everything else it allocates in hand. The second form is the
// quick one, for a run where a session is slow.
static std::vector<int> allocations_to_fail(const std::vector<intercept::Site>& sites, bool each)
{
    std::vector<int> chosen;
    std::map<intercept::Site, std::pair<int, int>> first_and_last;
    for (int nth = 1; nth <= (int)sites.size(); ++nth) {
        if (each) chosen.push_back(nth);
        auto [at, fresh] = first_and_last.try_emplace(sites[nth - 1], nth, nth);
        if (!fresh) at->second.second = nth;
    }
    if (each) return chosen;
    for (const auto& [site, nths] : first_and_last) {
        chosen.push_back(nths.first);
        if (nths.second != nths.first) chosen.push_back(nths.second);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// Every allocation the module makes fails in turn during that session: no crash, no hang, no
// unexpected call, nothing of the module left allocated; no stored position, flight or setting
// lost; and where the failure stops what the pilot asked (going to a position), the pilot is told.
TEST_F(Hard, EveryAllocationFailsInTurnAndNothingIsLost)
{
    const std::string config = "[Main]\nEnableDebug=1\nSequentialAircraftDisplay=1\nLoadZavuz=1\n[Positions]\n"
                               "Position.0=46.743332,8.110000,0.00,100.00\nPosition.1=47.500000,-122.250000,304.80,90.00\n";
    const monkey::Script script{ session_steps };
    const std::string base = dir;
    auto fresh = [&](const std::string& name) {
        if (host) host.reset();
        dir = base + "\\" + name;
        dll = dir + "\\MODULES\\Kiv_Weather.dll";
        fs::create_directories(vantor::path_from_ansi(dir + "\\MODULES"));
        fs::copy_file(vantor::path_from_ansi(exe_directory() + "\\Kiv_Weather.dll"), vantor::path_from_ansi(dll),
                      fs::copy_options::overwrite_existing);
        SetCurrentDirectoryA(dir.c_str());
        write_config(config);
        install_flights();
        intercept::reset();
        host = std::make_unique<vantor::Host>(dir);
        start();
    };
    // The session once without a failure: how many allocations it makes.
    fresh("clean");
    session(*host, script);
    const int allocations = intercept::allocations();
    const std::vector<intercept::Site> sites = intercept::allocation_sites();
    stop();
    ASSERT_GT(allocations, 0);
    ASSERT_EQ(intercept::live_blocks(), 0);
    ASSERT_EQ((int)sites.size(), allocations);
    // The sites are read from the stack by the test's allocator: the session's are told apart.
    const int distinct = (int)std::set<intercept::Site>(sites.begin(), sites.end()).size();
    ASSERT_GT(distinct, 1) << "the sites of the module's allocations are not told apart";
    const char* sweep = getenv("KIV_ALLOCATION_SWEEP");
    const bool each = !sweep || strcmp(sweep, "sites") != 0;
    const std::vector<int> failing = allocations_to_fail(sites, each);
    printf("the session makes %d allocations at %d sites; %d of them fail in turn (%s)\n", allocations, distinct,
           (int)failing.size(), each ? "each" : "the first and the last of each site");

    for (int nth : failing) {
        const std::string what = "allocation " + std::to_string(nth) + " of " + std::to_string(allocations) + " failing";
        fresh(std::to_string(nth));
        intercept::fail_allocation(nth - intercept::allocations());
        g_goto_status.clear();
        session(*host, script);
        stop();
        ASSERT_EQ(host->unexpected_calls(), 0) << what;
        ASSERT_EQ(host->stack_faults(), 0) << what;
        EXPECT_EQ(intercept::live_blocks(), 0) << what;
        EXPECT_EQ(host->module_hooks(), 0u) << what;
        // Positions: the stored ones are still there.
        const std::string file = read_file(config_path());
        for (const char* stored : { "46.743332,8.110000,0.00,100.00", "47.500000,-122.250000,304.80,90.00" })
            EXPECT_NE(file.find(stored), std::string::npos) << what << ": stored position " << stored << " lost";
        // Settings: as they were.
        EXPECT_EQ(profile(config_path(), "Main", "EnableDebug"), "1") << what;
        EXPECT_EQ(profile(config_path(), "Main", "SequentialAircraftDisplay"), "1") << what;
        EXPECT_EQ(profile(config_path(), "Main", "LoadZavuz"), "1") << what;
        // Flights: every file there, every default situation's description kept (moved or not).
        const fs::path flights = vantor::path_from_ansi(exe_directory() + "\\flights");
        for (const auto& e : fs::recursive_directory_iterator(flights)) {
            if (!e.is_regular_file()) continue;
            const std::string relative = vantor::ansi_path(fs::relative(e.path(), flights));
            const std::string here = dir + "\\" + relative;
            ASSERT_NE(GetFileAttributesA(here.c_str()), INVALID_FILE_ATTRIBUTES) << what << ": " << relative << " lost";
            const std::string original = profile(vantor::ansi_path(e.path()), "Main", "Description");
            const std::string now = profile(here, "Main", "Description"), moved = profile(here, "Main", "OldDescription");
            EXPECT_TRUE(now == original || moved == original) << what << ": description of " << relative << " lost";
        }
        // Going to the position: done, or the pilot told why not.
        const bool placed = !host->calls("host_place_aircraft").empty();
        EXPECT_TRUE(placed || g_goto_status.find("Memory allocation failed.") != std::string::npos)
            << what << ": not placed, and the status says \"" << g_goto_status << "\"";
    }
}

// ---- damaged inputs ----

// 4 KB of every byte value but '[' (no section can begin in it) and NUL.
static std::string garbage()
{
    std::string g;
    for (int i = 0; i < 4096; ++i) {
        char c = (char)((i * 7919 + 13) % 255 + 1);
        g += c == '[' ? ']' : c;
    }
    return g;
}

struct Damage {
    const char* name;
    std::function<void(ModuleTest&, vantor::Host&)> before_start;
    // Drives the module as a pilot would over the damage; returns what it found wrong, "" if nothing.
    std::function<std::string(ModuleTest&, vantor::Host&)> check;
};

static void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class Damaged : public ModuleTest, public ::testing::WithParamInterface<Damage> {
public:
    using ModuleTest::config_path;
    using ModuleTest::flight_path;
    using ModuleTest::install_flights;
    using ModuleTest::write_config;
};

// Opens a dialog through its command and runs the steps; returns the driver's failure, if any.
static std::string dialog(vantor::Host& host, uint32_t command, const char* caption, const std::function<void(ui::Window&)>& steps)
{
    return ui::drive([&] { host.command(command); }, [&] {
        auto d = ui::wait_for(caption);
        steps(d);
        d.wait_closed();
    });
}

// The settings as the module holds them: Options' two boxes, the About box's order, the rules' item.
static std::string defaults_in_force(vantor::Host& host)
{
    bool debug = true, local_time = true;
    std::string failure = dialog(host, 0x810e, "Kiv Rivuror Options...", [&](ui::Window& d) {
        debug = d.checked(2000);
        local_time = d.checked(2001);
        d.escape();
    });
    std::string instructions;
    failure += dialog(host, 0x810f, "About Kiv Rivuror...", [&](ui::Window& d) {
        instructions = d.text(IDC_ABOUT_INSTRUCTIONS);
        d.escape();
    });
    if (!failure.empty()) return failure;
    if (debug || local_time) return "a switch is on";
    if (instructions.find("randomly") == std::string::npos) return "the About box is not in random order";
    if (!host.item_state(0xd100).found) return "the rules are not installed";
    return "";
}

TEST_P(Damaged, InputIsHandledWithDefaultsOrAClearMessageNeverACrash)
{
    const Damage& d = GetParam();
    d.before_start(*this, *host);
    start_with_menu();
    field<uint32_t>(HAS_AUTOPILOT) = 1;
    field<uint32_t>(HAS_NAV_RADIOS) = 1;
    host->event(0x40);
    EXPECT_EQ(d.check(*this, *host), "");
    EXPECT_EQ(host->unexpected_calls(), 0);
}

static const Damage kDamage[] = {
    { "configuration file of binary garbage", [](ModuleTest&, vantor::Host&) { write_file("Kiv_Weather.cfg", garbage()); },
      [](ModuleTest&, vantor::Host& h) { return defaults_in_force(h); } },
    { "configuration lines of 100000 characters",
      [](ModuleTest&, vantor::Host&) {
          write_file("Kiv_Weather.cfg", "[Main]\nEnableDebug=" + std::string(100000, '1') + "\nSystemTime=TRUE" +
                                            std::string(100000, 'E') + "\nLoadZavuz=" + std::string(100000, '1') + "\n");
      },
      [](ModuleTest&, vantor::Host& h) {
          // Too long to be "1" or "TRUE": off, the rules too.
          bool debug = true;
          std::string failure = dialog(h, 0x810e, "Kiv Rivuror Options...", [&](ui::Window& d) {
              debug = d.checked(2000);
              d.escape();
          });
          if (!failure.empty()) return failure;
          if (debug) return std::string("debug is on");
          return h.item_state(0xd100).found ? std::string("the rules are installed") : std::string();
      } },
    { "stored positions of 300-digit numbers, garbage and a thousand keys",
      [](ModuleTest&, vantor::Host&) {
          std::string text = "[Positions]\nPosition.0=" + std::string(300, '9') + ",1,1,1\nPosition.1=" + garbage().substr(0, 200) +
                             "\nPosition.2=46.5,7.5,100,90\n";
          for (int i = 3; i < 1000; ++i) text += "Position." + std::to_string(i) + "=" + std::to_string(i % 50) + ",1,1,1\n";
          write_file("Kiv_Weather.cfg", text);
      },
      [](ModuleTest&, vantor::Host& h) {
          int listed = -1;
          std::string failure = dialog(h, 0x820a, "Go to exact location...", [&](ui::Window& d) {
              listed = d.count(IDC_GOTO_RECENT);
              d.escape();
          });
          if (!failure.empty()) return failure;
          if (listed < 1) return std::string("the sound position is not listed");
          return read_file("Kiv_Weather.cfg").find("46.500000,7.500000,100.00,90.00") == std::string::npos
                     ? std::string("the sound position was lost")
                     : std::string();
      } },
    { "flight files empty, of one megabyte, with a NUL in the title",
      [](ModuleTest& t, vantor::Host&) {
          static_cast<Damaged&>(t).install_flights();
          write_file(static_cast<Damaged&>(t).flight_path("PILOTS\\Empty.FLT"), "");
          write_file(static_cast<Damaged&>(t).flight_path("PILOTS\\Huge.FLT"),
                     "[Main]\r\nTitle=Huge\r\nDescription=" + std::string(1 << 20, 'h') + "\r\n");
          write_file(static_cast<Damaged&>(t).flight_path("PILOTS\\NulByte.FLT"), std::string("[Main]\r\nTitle=Before\0After\r\n", 28));
      },
      [](ModuleTest&, vantor::Host& h) {
          std::vector<std::string> listed;
          size_t huge = 0;
          std::string failure = dialog(h, 0x8102, "Select Flight...", [&](ui::Window& d) {
              for (int i = 0; i < d.count(IDC_FLIGHT_LIST); ++i) listed.push_back(d.item_text(IDC_FLIGHT_LIST, i));
              d.pick(IDC_FLIGHT_LIST, "Huge");
              huge = d.text(IDC_FLIGHT_DESCRIPTION).size();
              d.escape();
          });
          if (!failure.empty()) return failure;
          if (huge != 2047) return "the huge description shows " + std::to_string(huge) + " characters";
          // The stand-in host's seven, and the three damaged ones (untitled where nothing can be read).
          std::string all;
          for (const auto& t : listed) all += "[" + t.substr(0, 20) + "]";
          return listed.size() == 10 ? std::string() : std::to_string(listed.size()) + " flights listed: " + all;
      } },
    { "aircraft titles that fill their records with no terminating byte",
      [](ModuleTest&, vantor::Host& h) {
          h.aircraft_titles_unterminated = true;
          h.user_aircraft_title = "Ridge Racer";
      },
      [](ModuleTest&, vantor::Host& h) {
          std::string first, next;
          std::string failure = dialog(h, 0x810f, "About Kiv Rivuror...", [&](ui::Window& d) {
              first = d.text(IDC_ABOUT_TITLE);
              d.command(IDC_ABOUT_NEXT, BN_CLICKED);
              next = d.text(IDC_ABOUT_TITLE);
              d.escape();
          });
          if (!failure.empty()) return failure;
          if (first.size() != 259 || next.size() != 259) return "titles of " + std::to_string(first.size()) + " and " + std::to_string(next.size());
          return h.aircraft_lists.empty() ? std::string() : std::string("the list was not handed back");
      } },
    { "an empty aircraft list and a user's aircraft of 300 characters",
      [](ModuleTest&, vantor::Host& h) {
          h.aircraft.clear();
          h.user_aircraft_title = std::string(300, 'U');
      },
      [](ModuleTest&, vantor::Host& h) {
          std::string shown = "?";
          std::string failure = dialog(h, 0x810f, "About Kiv Rivuror...", [&](ui::Window& d) {
              d.command(IDC_ABOUT_NEXT, BN_CLICKED);
              shown = d.text(IDC_ABOUT_TITLE);
              d.escape();
          });
          return !failure.empty() ? failure : shown.empty() ? std::string() : "shows \"" + shown + "\"";
      } },
    { "station records with empty identifiers", [](ModuleTest&, vantor::Host& h) { h.station_idents = vantor::Host::Idents::empty; },
      [](ModuleTest&, vantor::Host& h) {
          std::string ident = "?", name;
          std::string failure = dialog(h, 0x8113, "Navigation Radios", [&](ui::Window& d) {
              d.type(6000, "114.85");
              ident = d.text(6003);
              name = d.text(6005);
              d.escape();
          });
          if (!failure.empty()) return failure;
          return ident.empty() && name == "Fribourg VOR" ? std::string() : "ident \"" + ident + "\", name \"" + name + "\"";
      } },
    { "station records whose identifiers fill their six bytes",
      [](ModuleTest&, vantor::Host& h) { h.station_idents = vantor::Host::Idents::unterminated; },
      [](ModuleTest&, vantor::Host& h) {
          std::string ident;
          std::string failure = dialog(h, 0x8113, "Navigation Radios", [&](ui::Window& d) {
              d.type(6000, "114.85");
              ident = d.text(6003);
              d.escape();
          });
          if (!failure.empty()) return failure;
          return ident == "XXXXX" ? std::string() : "ident \"" + ident + "\"";
      } },
    { "station records whose names run to the record's end",
      [](ModuleTest&, vantor::Host& h) { h.station_names = vantor::Host::Names::unterminated; },
      [](ModuleTest&, vantor::Host& h) {
          std::string name;
          std::string failure = dialog(h, 0x8113, "Navigation Radios", [&](ui::Window& d) {
              d.type(6000, "114.85");
              name = d.text(6005);
              d.escape();
          });
          if (!failure.empty()) return failure;
          // The NAV record's name begins at byte 182 of 256: all of it and not one byte past it.
          return name == std::string(256 - 182, 'N') ? std::string() : "name \"" + name + "\"";
      } },
};

INSTANTIATE_TEST_SUITE_P(Inputs, Damaged, ::testing::ValuesIn(kDamage), [](const ::testing::TestParamInfo<Damage>& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return n;
});

// The sample configuration of the pilot's download reads as the module's defaults.
TEST_F(Hard, TheSampleConfigurationReadsAsTheDefaults)
{
    const std::string sample = read_file(exe_directory() + "\\sample\\Kiv_Weather.cfg");
    ASSERT_FALSE(sample.empty());
    write_config(sample);
    start_with_menu();
    EXPECT_EQ(defaults_in_force(*host), "");
    // ChangeDisplay off: on a small display the mission builder is refused, no mode is changed.
    intercept::set_display({ 800, 600, 32, 60 }, { { 1024, 768, 32, 60 } });
    std::string message;
    EXPECT_EQ(ui::drive([&] { host->command(0x8208); }, [&] {
                  auto box = ui::wait_for("Kiv_Weather Error...");
                  message = box.message();
                  box.answer(IDOK);
                  box.wait_closed();
              }),
              "");
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(intercept::display_changes().empty() ||
                std::all_of(intercept::display_changes().begin(), intercept::display_changes().end(),
                            [](const intercept::DisplayChange& c) { return (c.flags & CDS_TEST) != 0; }))
        << "a display mode was applied";
    EXPECT_EQ(read_file(config_path()), sample) << "the module wrote nothing into it";
}
