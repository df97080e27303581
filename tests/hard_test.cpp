// The module under long and hostile use: a soak of random pilot actions, every allocation failing
// in turn during a session of every subsystem, and damaged inputs from files and from the host.
#include "fixture.h"
#include "ui.h"
#include "monkey.h"
#include "resources/resource.h"
#include <stdlib.h>
#include <filesystem>
#include <map>
#include <random>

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
        ASSERT_EQ(field<uint32_t>(DIALOG_ACTIVE), 0u) << "dialog_active left set after action " << i;
    }
    if (mission) host->event(0x80);
    printf("soak: %d actions (seed %u): %d dialogs met, %d random actions in them, %d message boxes answered\n", actions,
           seed, met.dialogs, met.actions, met.boxes);
    EXPECT_EQ(intercept::live_timers(), 0) << "timers of the module left running";
    stop();
    EXPECT_EQ(host->module_hooks(), 0u) << "hooks of the module left registered";
    EXPECT_EQ(window_count(), windows_before) << "windows left behind";
    // The fixture checks that no heap block of the module is left.
}
