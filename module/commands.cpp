// Menu commands: each ID calls one host operation or runs a short procedure.
#include "host.h"
#include "globals.h"
#include "menu.h"
#include "clock.h"
#include "../common/display.h"
#include "../location/position.h"
#include "../location/goto_dialog.h"
#include "../flights/flight_dialogs.h"
#include "../cockpit/cockpit.h"
#include "../options/options.h"
#include "../about/about.h"
#include <string.h>
#include "../common/numbers.h"


// Every screen command goes through the host's preparation call before the switch itself.
static void goto_screen(int32_t screen)
{
    host_prepare_screen_change(1);
    host_goto_screen(screen);
}

// Any nonzero value becomes 0 and zero becomes 1, so a flag holding 2 is turned off, not kept on.
static void toggle(uint32_t* flag)
{
    *flag = *flag == 0 ? 1 : 0;
}

// Runs an action with dialog_active set, and puts back the value noted when the command came in.
static void guarded(void (*action)(void), uint32_t noted)
{
    host_field<uint32_t>(HOST_DIALOG_ACTIVE) = 1;
    action();
    host_field<uint32_t>(HOST_DIALOG_ACTIVE) = noted;
}

static void time_and_weather(void)
{
    if (host_time_and_weather_dialog())
        __x_end_local_time();
}

static void advanced_info(void)
{
    host_advanced_info();
}

static void exact_location(void)
{
    PositionRecord position;
    int32_t on_ground = 0;
    // Only a dialog result of exactly 1 places the aircraft; any other result leaves the position
    // and the host's flags untouched.
    if (__dlg_goto(&position, &on_ground) != 1)
        return;
    host_field<uint32_t>(HOST_POSITION_CHANGED) = 1;
    host_field<uint8_t>(HOST_PLACE_ON_GROUND) = (uint8_t)on_ground;
    // In the air the placement speed is divided by 128 (12800 gives 100); on the ground the
    // aircraft is placed at rest.
    uint32_t speed = on_ground ? 0 : host_field<uint32_t>(HOST_PLACEMENT_SPEED) >> 7;
    host_place_aircraft(&position, speed, (uint32_t)on_ground, 7);
}

static void run_mission_builder(void)
{
    if (!__x_video_ok_for_builder(__g_change_display_for_builder))
        return;
    // The game mode is read before the builder runs, because the screen to return to is chosen
    // from it afterwards.
    int mode = host_get_game_mode();
    WINDOWPLACEMENT placement;
    memset(&placement, 0, sizeof placement);
    placement.length = sizeof placement;
    GetWindowPlacement(__g_simhwnd, &placement);
    host_run_mission_builder("", 0);
    // ChangeDisplaySettingsA with NULL and 0 puts back the display mode stored in the registry,
    // undoing any mode change the builder made.
    if (__g_change_display_for_builder)
        ChangeDisplaySettingsA(NULL, 0);
    SetWindowPlacement(__g_simhwnd, &placement);
    // Game mode 1 returns to screen 3, mode 3 to screen 1, mode 4 to screen 0, and any other mode
    // to screen 2.
    int screen = mode == 1 ? 3 : mode == 3 ? 1 : mode == 4 ? 0 : 2;
    goto_screen(screen);
}

static void place_at_airfield(void)
{
    AirfieldRequest request;
    // The request is zeroed so that its fields other than the name and the one flag are 0.
    memset(&request, 0, sizeof request);
    const char* name = host_choose_airfield(__g_current_airfield);
    request.name = name;
    request.one = 1;
    PositionRecord position;
    memset(&position, 0, sizeof position);
    if (host_airfield_position(&request, &position) != 1)
        return;
    host_field<uint32_t>(HOST_POSITION_CHANGED) = 1;
    host_field<uint8_t>(HOST_PLACE_ON_GROUND) = 1;
    if (name != __g_current_airfield)   // the host may hand back the very buffer it was given
        kiv_format(__g_current_airfield, TEXT_CHARS, "%s", name ? name : "");
    host_place_aircraft(&position, 0, 1, 7);
}

void __f_trap_11(uintptr_t command, uintptr_t)
{
    // Read before any command runs, so guarded puts back the value from before this command rather
    // than its own 1.
    const uint32_t noted = host_field<uint32_t>(HOST_DIALOG_ACTIVE);

    switch (command) {
    case 0x8102:
        __dlg_flight_select();
        break;
    case 0x8103:
        __x_flight_reset();
        break;
    case 0x8104:
        __dlg_flight_save();
        break;
    case 0x810c:
        guarded(time_and_weather, noted);
        break;
    case 0x810e:
        __dlg_options();
        break;
    case 0x810f:
        __dlg_about();
        break;
    case 0x8113:
        __dlg_nav_radios();
        break;
    case 0x8114:
        __dlg_com_radios();
        break;
    case 0x8115:
        __dlg_autopilot();
        break;
    case 0x810d:
        // Each use flips between local-time mode and the fixed reset time, and both directions
        // announce the new clock time.
        if (__g_systime) {
            __x_set_time(1, 1);
            __g_systime = 0;
        } else {
            __x_set_time(0, 1);
            __g_systime = 1;
        }
        break;
    case 0x81f0: {
        _cheats* c = __x_get_cheats();
        // Sets the same bomb_trainer flag that 0x8704 toggles and 0x81f1 clears.
        if (c) c->bomb_trainer = 1;
        __kok();
        break;
    }
    case 0x81f1: {
        _cheats* c = __x_get_cheats();
        if (c) c->bomb_trainer = 0;
        break;
    }
    case 0x81f2:
    case 0x81f3: {
        uint32_t* options = host_get_situational_options();
        if (options) options[3] = command == 0x81f2 ? 1 : 0;
        // The host is told of the change even when there is no options block: 0 for 0x81f2, 1 for
        // 0x81f3.
        host_situational_option_changed(command == 0x81f2 ? 0 : 1);
        break;
    }
    case 0x8201: goto_screen(-1); break;
    case 0x8202: goto_screen(0); break;
    case 0x8203: goto_screen(1); break;
    case 0x8204: goto_screen(3); break;
    case 0x8206: goto_screen(4); break;
    case 0x8207:
        guarded(advanced_info, noted);
        break;
    case 0x8208:
        guarded(run_mission_builder, noted);
        break;
    case 0x8209:
        guarded(place_at_airfield, noted);
        break;
    case 0x820a:
        guarded(exact_location, noted);
        break;
    case 0x8401: {
        uint32_t* options = host_get_situational_options();
        if (!options) break;
        // Only the values 0 and 1 toggle the display; any other value leaves it as it is.
        if (options[0] == 1) host_show_tactical_display(0);
        else if (options[0] == 0) host_show_tactical_display(1);
        break;
    }
    case 0x8402: case 0x8403: case 0x8404: case 0x8405:
        // 0x8402 to 0x8405 give filters 0 to 3.
        host_set_tactical_filter((uint32_t)(command - 0x8402));
        break;
    case 0x8601: host_issue_command(0x1036a); break;
    case 0x8602: host_issue_command(0x10369); break;
    case 0x8603: host_issue_command(0x1036c); break;
    case 0x8604: host_issue_command(0x1036b); break;
    case 0x8701: case 0x8702: case 0x8703: case 0x8704: {
        _cheats* c = __x_get_cheats();
        if (!c) break;
        // The order follows the command IDs: 0x8701 slew, 0x8702 one-shot kill, 0x8703 free warp,
        // 0x8704 bomb trainer.
        uint32_t* flags[4] = { &c->allow_slew, &c->one_shot_kill, &c->free_warp, &c->bomb_trainer };
        toggle(flags[command - 0x8701]);
        break;
    }
    case 0x8705:
        __x_reset_player_damage();
        break;
    case 0x8706:
        host_death_ray();
        break;
    case 0x10037:
        __x_end_local_time();
        break;   // the default acts on the rates only
    default:
        // Ten IDs, 0x8301 to 0x830a, are passed on whole for the callee to tell apart.
        if (command >= 0x8301 && command <= 0x830a)
            __x_setspeedcheck((unsigned)command);
        break;
    }
}
