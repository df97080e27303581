// The stand-in host's menu bar: its own menus, and the add-on menus built from a module's row tables.
#include "vantor_host.h"
#include <stdio.h>
#include <string.h>

namespace vantor {

// A module's menu row, as the host reads it.
struct Row {
    // ID of the menu that holds this row: 0 for a row of the bar, otherwise the item ID of the row
    // whose submenu table this row is in. It is checked on every row, the end row included.
    uint16_t owner;
    // Command ID of the row; 0x0001 makes a separator and 0xFFFF ends the table, so every table
    // needs such an end row.
    uint16_t item;
    // A null caption is shown as an empty one.
    const char* caption;
    uint32_t reserved1;
    // Table of the row's popup; in a popup a null here makes a plain item, while a bar row with
    // null still gets an empty popup.
    const Row* submenu;
    uint32_t reserved2;
};

// The host's own menus; each carries a place ID, and an add-on menu is put before the one with its place.
static const struct { uint16_t place; const char* caption; const char* items[3]; } host_menus[] = {
    { 0x1001, "&Flight", { "&Fly Now", "E&xit", nullptr } },
    { 0x1002, "&World", { "&Weather...", "&Time...", nullptr } },
    { 0x1003, "&Aircraft", { "&Select Aircraft...", nullptr, nullptr } },
    { 0x1004, "&Views", { "&Cockpit", "&Map", nullptr } },
    { 0x1005, "&Options", { "&Preferences...", nullptr, nullptr } },
    { 0x1006, "&Help", { "&About Vantor...", nullptr, nullptr } },
};

void Host::build_menu_bar()
{
    menu_bar_ = CreateMenu();
    // Host items are numbered in table order from 0x1100: "&Fly Now" 0x1100, "E&xit" 0x1101,
    // "&Weather..." 0x1102, and so on, up to "&About Vantor..." 0x1108.
    uint16_t id = 0x1100;
    for (const auto& m : host_menus) {
        HMENU popup = CreatePopupMenu();
        for (const char* item : m.items)
            if (item) AppendMenuA(popup, MF_STRING, id++, item);
        MENUITEMINFOA mi = { sizeof mi };
        mi.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        // The bar item takes the menu's place ID, which is what position_of later looks for when
        // an add-on menu is installed.
        mi.wID = m.place;
        mi.hSubMenu = popup;
        mi.dwTypeData = const_cast<char*>(m.caption);
        // Inserting at the current count appends, so the bar keeps the table's order.
        InsertMenuItemA(menu_bar_, GetMenuItemCount(menu_bar_), TRUE, &mi);
    }
    SetMenu(main_window_, menu_bar_);
}

// A row names the menu that holds it, its end row too (0 for the bar's rows): one that names another
// is the module's fault, said loudly and counted, and the row is placed where the table put it.
void Host::misplaced_menu_row(uint16_t owner, uint16_t item, uint16_t menu)
{
    ++misplaced_rows_;
    char buf[80];
    // snprintf cuts a longer message to fit the 80-byte buffer.
    snprintf(buf, sizeof buf, "MISPLACED menu row 0x%x naming the menu 0x%x in the menu 0x%x", item, owner, menu);
    say_finding(buf, { owner, item, menu });
}

// Builds one popup level from a row table, recursing for submenus; past 8 levels of nesting the
// loop never runs and the popup stays empty.
static HMENU build_popup(Host& host, const Row* rows, uint16_t menu, int depth)
{
    HMENU popup = CreatePopupMenu();
    for (const Row* r = rows; r && depth < 8; ++r) {
        // The owner test comes before the end test, so the 0xFFFF row is held to the same menu as
        // the rest.
        if (r->owner != menu) host.misplaced_menu_row(r->owner, r->item, menu);
        if (r->item == 0xFFFF) break;
        MENUITEMINFOA mi = { sizeof mi };
        if (r->item == 0x0001) {
            mi.fMask = MIIM_FTYPE;
            mi.fType = MFT_SEPARATOR;
        } else {
            mi.fMask = MIIM_ID | MIIM_STRING;
            mi.wID = r->item;
            mi.dwTypeData = const_cast<char*>(r->caption ? r->caption : "");
            if (r->submenu) {
                mi.fMask |= MIIM_SUBMENU;
                // The sub-table's rows must name this row's item as their owner.
                mi.hSubMenu = build_popup(host, r->submenu, r->item, depth + 1);
            }
        }
        InsertMenuItemA(popup, GetMenuItemCount(popup), TRUE, &mi);
    }
    return popup;
}

// Position of the item with that ID in one menu; popup items are found by their IDs too.
static int position_of(HMENU menu, UINT id)
{
    // Only the menu's own items are searched, not their submenus; -1 when no item has the ID.
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        MENUITEMINFOA mi = { sizeof mi };
        mi.fMask = MIIM_ID;
        if (GetMenuItemInfoA(menu, i, TRUE, &mi) && mi.wID == id)
            return i;
    }
    return -1;
}

void Host::install_menu(uint32_t place, const void* rows)
{
    record("host_install_menu", { place, (uint64_t)(uintptr_t)rows });
    // Installing again replaces what the module installed before.
    if (kiv_menu_) {
        // Counting down keeps positions not yet visited valid after a deletion; only the bar item
        // whose popup is kiv_menu_ is removed.
        for (int i = GetMenuItemCount(menu_bar_) - 1; i >= 0; --i)
            if (GetSubMenu(menu_bar_, i) == kiv_menu_) DeleteMenu(menu_bar_, i, MF_BYPOSITION);
        kiv_menu_ = 0;
    }
    const Row* top = static_cast<const Row*>(rows);
    // For example, place 0x1003 gives position 2, so the add-on menus go before "&Aircraft"; an
    // unknown place puts them at the bar's end.
    int at = position_of(menu_bar_, place);
    if (at < 0) at = GetMenuItemCount(menu_bar_);
    for (const Row* r = top; r; ++r) {
        // Bar rows must name owner 0.
        if (r->owner != 0) misplaced_menu_row(r->owner, r->item, 0);
        if (r->item == 0xFFFF) break;
        MENUITEMINFOA mi = { sizeof mi };
        mi.fMask = MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        mi.wID = r->item;
        mi.dwTypeData = const_cast<char*>(r->caption ? r->caption : "");
        mi.hSubMenu = build_popup(*this, r->submenu, r->item, 0);
        // Advancing the position keeps several bar rows in their table order.
        InsertMenuItemA(menu_bar_, at++, TRUE, &mi);
        // kiv_menu_ keeps the first row's popup only.
        if (!kiv_menu_) kiv_menu_ = mi.hSubMenu;
    }
    DrawMenuBar(main_window_);
}

// Finds an item by ID anywhere in the menu tree, submenu items included.
static bool find_item(HMENU menu, UINT id, HMENU* owner, int* pos)
{
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        MENUITEMINFOA mi = { sizeof mi };
        mi.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        if (!GetMenuItemInfoA(menu, i, TRUE, &mi)) continue;
        // Separators are skipped whatever their ID; the search is depth-first, so the first match
        // in bar order wins.
        if (!(mi.fType & MFT_SEPARATOR) && mi.wID == id) {
            *owner = menu;
            *pos = i;
            return true;
        }
        if (mi.hSubMenu && find_item(mi.hSubMenu, id, owner, pos)) return true;
    }
    return false;
}

void Host::set_item_state(uint32_t id, uint32_t state)
{
    record("host_set_menu_item_state", { id, state });
    HMENU owner;
    int pos;
    if (!find_item(menu_bar_, id, &owner, &pos)) return;
    MENUITEMINFOA mi = { sizeof mi };
    mi.fMask = MIIM_STATE;
    // State 1 is enabled and checked, 2 is grayed and unchecked, and any other value is enabled
    // and unchecked.
    mi.fState = state == 1 ? MFS_ENABLED | MFS_CHECKED : state == 2 ? MFS_GRAYED | MFS_UNCHECKED : MFS_ENABLED | MFS_UNCHECKED;
    SetMenuItemInfoA(owner, pos, TRUE, &mi);
    DrawMenuBar(main_window_);
}

Host::ItemState Host::item_state(uint16_t id) const
{
    ItemState s;
    HMENU owner;
    int pos;
    // An ID found nowhere leaves s as it was constructed.
    if (!find_item(menu_bar_, id, &owner, &pos)) return s;
    UINT st = GetMenuState(owner, pos, MF_BYPOSITION);
    s.found = true;
    // MF_DISABLED counts as grayed too, and enabled is simply its inverse.
    s.grayed = (st & (MF_GRAYED | MF_DISABLED)) != 0;
    s.enabled = !s.grayed;
    s.checked = (st & MF_CHECKED) != 0;
    return s;
}

static std::string caption_of(HMENU menu, int pos)
{
    // The zeroed buffer gives an empty string if the call fails; longer captions are cut to 259
    // characters.
    char text[260] = { 0 };
    GetMenuStringA(menu, pos, text, sizeof text, MF_BYPOSITION);
    return text;
}

static void dump(HMENU menu, int depth, std::string& out)
{
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        MENUITEMINFOA mi = { sizeof mi };
        mi.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STATE;
        GetMenuItemInfoA(menu, i, TRUE, &mi);
        // Two spaces of indentation per level of depth.
        out += std::string(depth * 2, ' ');
        if (mi.fType & MFT_SEPARATOR) {
            out += "----\n";
            continue;
        }
        char line[400];
        // A 28-wide caption after depth 1's two spaces lines up with the 30-wide caption of
        // menu_tree's head line.
        snprintf(line, sizeof line, "%-28s %04X%s%s\n", caption_of(menu, i).c_str(), mi.wID,
                 (mi.fState & MFS_GRAYED) ? "  grayed" : "", (mi.fState & MFS_CHECKED) ? "  checked" : "");
        out += line;
        if (mi.hSubMenu) dump(mi.hSubMenu, depth + 1, out);
    }
}

std::string Host::menu_tree(const std::string& top_caption) const
{
    std::string out;
    for (int i = 0, n = GetMenuItemCount(menu_bar_); i < n; ++i) {
        // Captions are compared with their ampersands; each top item with that caption is dumped,
        // duplicates included.
        if (caption_of(menu_bar_, i) != top_caption) continue;
        MENUITEMINFOA mi = { sizeof mi };
        mi.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STATE;
        GetMenuItemInfoA(menu_bar_, i, TRUE, &mi);
        char line[400];
        snprintf(line, sizeof line, "%-30s %04X%s\n", top_caption.c_str(), mi.wID, (mi.fState & MFS_GRAYED) ? "  grayed" : "");
        out += line;
        if (mi.hSubMenu) dump(mi.hSubMenu, 1, out);
    }
    return out;
}

static char access_letter(const std::string& caption)
{
    size_t amp = caption.find('&');
    // "E&xit" gives 'X'; a caption with no '&', or with '&' as its last character, gives 0.
    return amp == std::string::npos || amp + 1 >= caption.size() ? 0 : (char)toupper((unsigned char)caption[amp + 1]);
}

// Walks the menu as Windows does when the pilot clicks or types access letters: a grayed item on the
// way opens nothing and sends nothing.
template <typename Match>
static bool walk_and_choose(HMENU bar, HWND window, size_t steps, Match match)
{
    HMENU menu = bar;
    for (size_t step = 0; step < steps; ++step) {
        int found = -1;
        for (int i = 0, n = GetMenuItemCount(menu); i < n && found < 0; ++i)
            if (match(step, caption_of(menu, i))) found = i;
        if (found < 0) return false;
        UINT st = GetMenuState(menu, found, MF_BYPOSITION);
        // A grayed or disabled item ends the walk without sending anything.
        if (st & (MF_GRAYED | MF_DISABLED)) return false;
        HMENU sub = GetSubMenu(menu, found);
        if (step + 1 == steps) {
            // The last step must reach a plain item; naming a menu that has a submenu sends
            // nothing.
            if (sub) return false;
            // For example, {"&Flight", "E&xit"} sends WM_COMMAND with ID 0x1101.
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetMenuItemID(menu, found), 0), 0);
            return true;
        }
        if (!sub) return false;
        menu = sub;
    }
    // Reached only when steps is 0.
    return false;
}

bool Host::choose(const std::vector<std::string>& captions)
{
    return walk_and_choose(menu_bar_, main_window_, captions.size(),
                           [&](size_t step, const std::string& c) { return c == captions[step]; });
}

bool Host::choose_keys(const std::string& letters)
{
    return walk_and_choose(menu_bar_, main_window_, letters.size(), [&](size_t step, const std::string& c) {
        // Both letters are upper-cased, so typed case does not matter.
        return access_letter(c) == (char)toupper((unsigned char)letters[step]);
    });
}

std::string Host::title() const
{
    char text[512] = { 0 };
    // The zeroed buffer gives an empty title on failure; at most 511 characters are returned.
    GetWindowTextA(main_window_, text, sizeof text);
    return text;
}

} // namespace vantor
