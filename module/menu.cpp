/*
 * Builds the add-on menu from static row tables and keeps its item states in step with the host.
 * Each table ends with an END row, and a row with a sub-table opens a submenu whose rows carry
 * that row's item ID as owner. __x_install_menu installs the tree grayed and registers
 * __f_enablemenu, which enables it after 15 ticks and then unregisters itself. __x_set_menu
 * rebuilds every state from scratch on each call, from the game mode, host fields, cheats, the
 * tactical filter and the simulation rate. __g_menu_enable_pending is shared with
 * __x_remove_tick_hooks, which removes the enabling hook at stop.
 */
#include "menu.h"
#include "host.h"
#include "globals.h"
#include <string.h>

#if defined(__i386__)
// Checked only in 32-bit builds, where the host reads the tables directly.
static_assert(sizeof(MenuRow) == 20, "the host reads 20-byte menu rows");
#endif

// Each row has six fields; the fourth and sixth are always 0 here. A nonzero sub points to the
// child table.
#define ROW(owner, item, caption, sub) { owner, item, caption, 0, sub, 0 }
#define SEP(owner) { owner, MENU_SEPARATOR, 0, 0, 0, 0 }
#define END(owner) { owner, MENU_END, 0, 0, 0, 0 }

// Owner 0x8200 is the item ID of the "Go to..." row that points here; each submenu follows the
// same rule.
static const MenuRow KivgotoItems[] = {
    ROW(0x8200, 0x8201, "Main &Screen...", 0),
    SEP(0x8200),
    ROW(0x8200, 0x8202, "Fr&ee Flight...", 0),
    ROW(0x8200, 0x8203, "&Quick Combat...", 0),
    ROW(0x8200, 0x8204, "Single &Missions...", 0),
    SEP(0x8200),
    ROW(0x8200, 0x8208, "Mission &Builder...", 0),
    ROW(0x8200, 0x8207, "Advanced &Info...", 0),
    SEP(0x8200),
    ROW(0x8200, 0x8209, "&Advanced Scenery...", 0),
    ROW(0x8200, 0x820a, "Exact &Location...", 0),
    END(0x8200),
};

static const MenuRow KivspeedItems[] = {
    ROW(0x8300, 0x8301, "&Slowest", 0),
    ROW(0x8300, 0x8302, "&Half Speed", 0),
    ROW(0x8300, 0x8303, "&Normal", 0),
    ROW(0x8300, 0x8304, "&2x Speed", 0),
    ROW(0x8300, 0x8305, "&4x Speed", 0),
    ROW(0x8300, 0x8306, "&8x Speed", 0),
    ROW(0x8300, 0x8307, "&16x Speed", 0),
    ROW(0x8300, 0x8308, "&32x Speed", 0),
    ROW(0x8300, 0x8309, "&64x Speed", 0),
    ROW(0x8300, 0x830a, "&Fastest", 0),
    END(0x8300),
};

static const MenuRow KivtacticalItems[] = {
    ROW(0x8400, 0x8401, "&Off", 0),
    SEP(0x8400),
    ROW(0x8400, 0x8402, "&Air", 0),
    ROW(0x8400, 0x8403, "&Sea", 0),
    ROW(0x8400, 0x8404, "&Ground", 0),
    ROW(0x8400, 0x8405, "&Vehicles", 0),
    END(0x8400),
};

static const MenuRow KivwingmanItems[] = {
    ROW(0x8600, 0x8601, "&Help me", 0),
    ROW(0x8600, 0x8602, "&Attack", 0),
    ROW(0x8600, 0x8603, "&Rejoin", 0),
    ROW(0x8600, 0x8604, "&Split", 0),
    END(0x8600),
};

static const MenuRow KivcheatItems[] = {
    ROW(0x8700, 0x8701, "&Allow slew", 0),
    ROW(0x8700, 0x8702, "&One shot kill", 0),
    ROW(0x8700, 0x8703, "&Free warp", 0),
    ROW(0x8700, 0x8704, "&Bomb trainer", 0),
    SEP(0x8700),
    ROW(0x8700, 0x8705, "R&eset Damage", 0),
    ROW(0x8700, 0x8706, "A&lien Death Ray!", 0),
    END(0x8700),
};

const MenuRow KivmenuItems[] = {
    ROW(0x8100, 0x8102, "Select &Flight...", 0),
    ROW(0x8100, 0x8103, "&Reset Flight", 0),
    ROW(0x8100, 0x8104, "&Save Flight...", 0),
    SEP(0x8100),
    ROW(0x8100, 0x8200, "&Go to...", KivgotoItems),
    ROW(0x8100, 0x810c, "T&ime And Rivuror...", 0),
    ROW(0x8100, 0x810d, "Set &Local Time", 0),
    SEP(0x8100),
    ROW(0x8100, 0x8113, "Nav Ra&dios...", 0),
    ROW(0x8100, 0x8114, "&Communications...", 0),
    ROW(0x8100, 0x8115, "Auto&pilot...", 0),
    SEP(0x8100),
    ROW(0x8100, 0x8300, "Si&mulation Rate", KivspeedItems),
    SEP(0x8100),
    ROW(0x8100, 0x8400, "&Tactical Display...", KivtacticalItems),
    ROW(0x8100, 0x8600, "&Wingmen...", KivwingmanItems),
    ROW(0x8100, 0x8700, "C&heats...", KivcheatItems),
    SEP(0x8100),
    ROW(0x8100, 0x810e, "Kiv Rivuror &Options...", 0),
    ROW(0x8100, 0x810f, "&About Kiv Rivuror...", 0),
    END(0x8100),
};

const MenuRow KivmenuMain[] = {
    ROW(0, 0x8100, "&Kiv", KivmenuItems),
    END(0),
};

// Ticks counted since the last installation; reset by both installation and enabling.
int __g_MenuEnableSentinal;
int __g_menu_enable_pending;   // __f_enablemenu is registered

static void set_state(unsigned item, unsigned state)
{
    host_set_menu_item_state(item, state);
}

void __x_install_menu(void)
{
    host_install_menu(0x1006, KivmenuMain);
    // The whole menu starts grayed; __f_enablemenu turns it on later.
    set_state(0x8100, ITEM_GRAYED);
    __g_MenuEnableSentinal = 0;
    // A second installation before the menu came alive restarts the count; one hook is enough.
    if (!__g_menu_enable_pending) {
        host_add_hook(HOOK_TICK, __f_enablemenu);
        __g_menu_enable_pending = 1;
    }
}

void __f_enablemenu(uintptr_t, uintptr_t)
{
    // On the 15th tick after installation the top item is enabled and the hook removes itself.
    if (++__g_MenuEnableSentinal >= 15) {
        __g_MenuEnableSentinal = 0;
        set_state(0x8100, ITEM_NORMAL);
        host_remove_hook(HOOK_TICK, __f_enablemenu);
        __g_menu_enable_pending = 0;
    }
}

void __x_set_menu(int mode)
{
    // Reset Flight is grayed while the current flight is DEFAIR or DEFGND.
    set_state(0x8103, __x_is_default_flight(__g_current_flight) ? ITEM_GRAYED : ITEM_NORMAL);

    static const unsigned grayable[] = { 0x8201, 0x8202, 0x8203, 0x8204, 0x8300, 0x8400, 0x8600, 0x8700 };
    // Every mode-dependent item is set to normal first, so grayings from an earlier mode never
    // linger.
    for (unsigned item : grayable)
        set_state(item, ITEM_NORMAL);

    set_state(0x8115, ITEM_NORMAL);
    set_state(0x8113, ITEM_NORMAL);
    if (host_field<uint32_t>(HOST_HAS_AUTOPILOT) == 0)
        set_state(0x8115, ITEM_GRAYED);
    if (host_field<uint32_t>(HOST_HAS_NAV_RADIOS) == 0)
        set_state(0x8113, ITEM_GRAYED);

    // Only modes 1, 3, 4 and 5 gray anything here; mode 5 grays the most.
    switch (mode) {
    case 1:
        set_state(0x8204, ITEM_GRAYED);
        break;
    case 3:
        set_state(0x8203, ITEM_GRAYED);
        break;
    case 4:
        set_state(0x8202, ITEM_GRAYED);
        set_state(0x8400, ITEM_GRAYED);
        set_state(0x8600, ITEM_GRAYED);
        break;
    case 5: {
        static const unsigned closed[] = { 0x8300, 0x8600, 0x8700, 0x8201, 0x8202, 0x8203, 0x8204 };
        for (unsigned item : closed)
            set_state(item, ITEM_GRAYED);
        break;
    }
    }

    set_state(0x810d, ITEM_NORMAL);
    if (__g_systime)
        set_state(0x810d, ITEM_CHECKED);

    if (mode != 4)
        __x_set_tactical_menu();

    set_state(0x8706, ITEM_GRAYED);
    // The death ray is offered only outside modes 3 and 4.
    if (mode != 4 && mode != 3)
        set_state(0x8706, ITEM_NORMAL);

    if (mode != 5)
        __x_set_cheat_menu();

    // Maps the host rate to its item and checks it. An unlisted rate, such as 300, falls back to
    // 0x8303, and __x_setspeedcheck then writes 256 back to the host.
    __x_setspeedcheck(__x_getspeedmenuid(host_field<uint16_t>(HOST_SIM_RATE)));
}

void __x_set_tactical_menu(void)
{
    for (unsigned item = 0x8401; item <= 0x8405; ++item)
        set_state(item, ITEM_NORMAL);
    // A null options pointer leaves all five items unchecked.
    uint32_t* options = host_get_situational_options();
    if (!options)
        return;
    unsigned checked = 0x8401;
    if (options[0] != 0) {
        int filter = 0;
        // Filter 0 to 3 checks 0x8402 to 0x8405. Options word 0 at 0, a failed query or an
        // out-of-range filter checks Off (0x8401).
        if (host_get_tactical_filter(&filter) && filter >= 0 && filter <= 3)
            checked = 0x8402 + filter;
    }
    set_state(checked, ITEM_CHECKED);
}

void __x_set_cheat_menu(void)
{
    for (unsigned item = 0x8701; item <= 0x8704; ++item)
        set_state(item, ITEM_NORMAL);
    // With no cheats record, the four toggles stay unchecked.
    _cheats* cheats = __x_get_cheats();
    if (!cheats)
        return;
    if (cheats->allow_slew) set_state(0x8701, ITEM_CHECKED);
    if (cheats->one_shot_kill) set_state(0x8702, ITEM_CHECKED);
    if (cheats->free_warp) set_state(0x8703, ITEM_CHECKED);
    // Bomb trainer is shown checked only when the import table yields no pointer for module
    // 0x2379.
    if (cheats->bomb_trainer && !__x_host_module(HOSTMOD_ADDON_2379)) set_state(0x8704, ITEM_CHECKED);
}

unsigned __x_getspeedmenuid(unsigned rate)
{
    // Item n stands for 64 shifted left by n minus 0x8301: 0x8301 is 64, 0x8303 is 256 and 0x830a
    // is 32768, which still fits the 16-bit field.
    for (unsigned item = 0x8301; item <= 0x830a; ++item)
        if ((64u << (item - 0x8301)) == rate)
            return item;
    // Any rate that matches no item maps to Normal.
    return 0x8303;
}

void __x_setspeedcheck(unsigned item)
{
    for (unsigned i = 0x8301; i <= 0x830a; ++i)
        set_state(i, ITEM_NORMAL);
    // An item outside the speed range clears every check and leaves the host rate as it was.
    if (item < 0x8301 || item > 0x830a)
        return;
    // Writes the item's rate into the host, so checking an item also sets the simulation speed.
    host_field<uint16_t>(HOST_SIM_RATE) = (uint16_t)(64u << (item - 0x8301));
    set_state(item, ITEM_CHECKED);
}
