// The add-on menu: its tables, installation, and the refresh of item states.
#pragma once
#include <stdint.h>

// One row of a menu table; the submenu field lets a row point at a nested table of further rows.
struct MenuRow {
    uint16_t owner;
    uint16_t item;
    const char* caption;
    uint32_t reserved1;
    const MenuRow* submenu;
    uint32_t reserved2;
};

// Both values fit the 16-bit item field of MenuRow, and the value 1 is also the separator item
// that zavuz.cpp appends to a host menu.
enum { MENU_SEPARATOR = 0x0001, MENU_END = 0xFFFF };
enum { ITEM_NORMAL = 0, ITEM_CHECKED = 1, ITEM_GRAYED = 2 };

extern const MenuRow KivmenuMain[];
extern const MenuRow KivmenuItems[];
extern int __g_MenuEnableSentinal;
extern int __g_menu_enable_pending;

void __x_install_menu(void);
void __f_enablemenu(uintptr_t, uintptr_t);
void __x_set_menu(int mode);
void __x_set_tactical_menu(void);
void __x_set_cheat_menu(void);
unsigned __x_getspeedmenuid(unsigned rate);
void __x_setspeedcheck(unsigned item);
