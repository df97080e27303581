// Host events: the menu, flight loads, the local clock, and the title bar during a mission.
#include "host.h"
#include "globals.h"
#include "menu.h"
#include "clock.h"
#include "../common/debug.h"
#include "../common/numbers.h"
#include <string.h>

// Window title saved when a mission begins (event 0x152), and put back when the title tick hook is
// removed by event 0x80 or at stop.
char __g_simtitle[TEXT_CHARS];
// Set by the flight-loaded event 0x28 and cleared by event 0x38 in modes 3 and 4, so the local
// time is applied at most once per load.
int  __g_checktime;
// -1 until the tick hook has seen a second. Nothing resets it when the hook is removed, so a later
// registration compares against the last second recorded.
int  __g_last_second = -1;
int  __g_title_hook_on;   // the tick hook of the title bar is registered

// A null source gives an empty string. Otherwise kiv_format copies with TEXT_CHARS as the limit,
// so to must hold TEXT_CHARS bytes.
static void copy_text(char* to, const char* from)
{
    if (!from) {
        to[0] = 0;
        return;
    }
    kiv_format(to, TEXT_CHARS, "%s", from);
}

int __x_is_default_flight(const char* name)
{
    return lstrcmpiA(name, "DEFAIR") == 0 || lstrcmpiA(name, "DEFGND") == 0;
}

void __update_title_bar(void)
{
    // Zeroed so that an entry the host leaves unwritten shows as 0. Only status[0] is shown, as
    // GUNS.
    int32_t status[5] = { 0, 0, 0, 0, 0 };
    host_get_player_status(status);
    char title[TEXT_CHARS];
    int kills = __x_get_kills();
    int score = host_get_score();
    kiv_format(title, sizeof title, "KILLS(%d) SCORE(%d) GUNS(%d)", kills, score, (int)status[0]);
    SetWindowTextA(__g_simhwnd, title);
}

void __ticks_trap(uintptr_t, uintptr_t)
{
    // Runs on every tick but does work only when the host's seconds byte changes, so the title is
    // rebuilt at most once per clock second.
    int second = host_field<uint8_t>(HOST_CLOCK_SECONDS);
    if (__g_last_second == -1) {
        __g_last_second = second;
        return;
    }
    if (second == __g_last_second)
        return;
    __g_last_second = second;
    // Skipped while a dialog runs, a flight load is pending or the host is busy. The second is
    // still recorded, so the next try waits for the next change.
    if (host_field<uint32_t>(HOST_DIALOG_ACTIVE) == 0 && host_field<uint8_t>(HOST_FLIGHT_LOAD_PENDING) == 0 &&
        host_field<uint32_t>(HOST_BUSY_STATE) == 0)
        __update_title_bar();
}

void __f_trap_14(uintptr_t code, uintptr_t param)
{
    int mode = host_get_game_mode();
    switch (code) {
    case 0x24:
        copy_text(__g_current_flight, (const char*)param);
        break;
    case 0x28:
        if (!__x_is_default_flight(__g_current_flight)) {
            char text[TEXT_CHARS + 32];
            // %.259s caps the name: 8 characters before it, at most 259 of the name, 9 after and
            // the terminator make 277 of the 292 bytes.
            kiv_format(text, sizeof text, "Flight \"%.259s\" loaded.", __g_current_flight);
            host_show_message(3, text);
        }
        __g_checktime = 1;
        break;
    case 0x36:
        __x_install_menu();
        break;
    case 0x38:
        if (mode == 3 || mode == 4) {
            if (__g_checktime && __g_systime)
                __x_setlocaltime();
            __g_checktime = 0;
        }
        break;
    case 0x40:
        __x_set_menu(mode);
        break;
    case 0x80:
        // Nothing happens in mode 4. In any other mode the hook goes and the title saved by event
        // 0x152 comes back.
        if (mode != 4 && __g_title_hook_on) {
            host_remove_hook(HOOK_TICK, __ticks_trap);
            __g_title_hook_on = 0;
            SetWindowTextA(__g_simhwnd, __g_simtitle);
        }
        break;
    case 0x152:
        copy_text(__g_current_mission, (const char*)param);
        // Cleared first so the saved title is an empty string if GetWindowTextA reads nothing.
        memset(__g_simtitle, 0, sizeof __g_simtitle);
        GetWindowTextA(__g_simhwnd, __g_simtitle, sizeof __g_simtitle);
        // The flag keeps a repeated mission event from registering the hook twice.
        if (mode != 4 && !__g_title_hook_on) {
            host_add_hook(HOOK_TICK, __ticks_trap);
            __g_title_hook_on = 1;
        }
        break;
    }
}

// Stop: a host calling a stopped module would crash, so no tick hook may outlive it.
void __x_remove_tick_hooks(void)
{
    if (__g_title_hook_on) {
        host_remove_hook(HOOK_TICK, __ticks_trap);
        __g_title_hook_on = 0;   // as the stop leaves it
        SetWindowTextA(__g_simhwnd, __g_simtitle);
    }
    // Also removes the menu-enabling tick hook if the menu had not yet been enabled.
    if (__g_menu_enable_pending) {
        host_remove_hook(HOOK_TICK, __f_enablemenu);
        __g_menu_enable_pending = 0;
    }
}

void __kok(void)
{
    // Logs the addresses of three zeroed buffers. It then fills ppa with two copies of the first
    // 24 bytes of the user position record and xbc with fixed values, passes both to host query
    // 1002, and logs the result.
    uint32_t kok[17];
    uint32_t ppa[12];
    double xbc[7];
    memset(kok, 0, sizeof kok);
    memset(ppa, 0, sizeof ppa);
    memset(xbc, 0, sizeof xbc);
    __x_dbg("TQZ999I KOK(%08X)\n", (unsigned)(uintptr_t)kok);
    __x_dbg("TQZ999I PPA(%08X)\n", (unsigned)(uintptr_t)ppa);
    __x_dbg("TQZ999I XBC(%08X)\n", (unsigned)(uintptr_t)xbc);
    memcpy(&ppa[0], &host_field<uint8_t>(HOST_USER_POSITION), 24);
    memcpy(&ppa[6], &host_field<uint8_t>(HOST_USER_POSITION), 24);
    static const double values[7] = { 745.0, 317.0, 549.0, 110.0, 39.0, 76.0, -32.0 };
    memcpy(xbc, values, sizeof xbc);
    double r = host_diagnostic_query(1002, ppa, xbc, 233289.0, 0.0);
    __x_dbg("TQZ999I RET(%f)\n", r);
}

void __f_trap_core(uintptr_t, uintptr_t, uintptr_t) {}

void __f_trap_1D(uintptr_t code, uintptr_t param)
{
    // Forwards with the hook kind prepended; the core handler does nothing.
    __f_trap_core(HOOK_1D, code, param);
}
