/*
 * Compares a dialog window with a list of expected controls, and reads the controls out of a
 * DIALOGEX template in a module's resources so a test can build that list from what the resource
 * compiler wrote. check_layout walks the dialog's child windows alongside the list, turning each
 * expected rectangle from dialog units into pixels with MapDialogRect, and throws Failure at the
 * first difference. template_items walks the template's raw words: the header, the menu, class and
 * title names of varying length, the font when there is one, then each item on its DWORD boundary.
 */
#include "dialog_layout.h"
#include "ui.h"
#include <stdio.h>
#include <string.h>

namespace ui {

// Gives "left,top,right,bottom" for failure messages, e.g. {0,0,200,100} gives "0,0,200,100".
static std::string rect_text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

void check_layout(HWND h, int cx, int cy, const std::vector<ControlSpec>& controls, bool system_menu)
{
    LONG style = GetWindowLongA(h, GWL_STYLE);
    // The system menu bit is turned into a bool before it is compared, so `system_menu` can demand
    // its absence as well as its presence.
    if (!(style & WS_CAPTION) || !(style & WS_POPUP) || ((style & WS_SYSMENU) != 0) != system_menu)
        throw Failure("dialog style");
    RECT client;
    GetClientRect(h, &client);
    // The client rectangle starts at 0,0, so only its right and bottom are compared with the
    // template's size mapped through the dialog's own font.
    RECT size = { 0, 0, cx, cy };
    MapDialogRect(h, &size);
    if (client.right != size.right || client.bottom != size.bottom)
        throw Failure("dialog size " + rect_text(client) + ", template " + rect_text(size));
    // The child windows are visited in Z order, the order in which the dialog made them from its
    // template, so `controls` must list them in that order.
    HWND c = GetWindow(h, GW_CHILD);
    for (const auto& e : controls) {
        std::string where = std::string("control ") + (e.text ? e.text : "") + " (" + std::to_string(e.id) + ")";
        if (!c) throw Failure("missing " + where);
        char cls[64];
        GetClassNameA(c, cls, sizeof cls);
        char text[256] = { 0 };
        GetWindowTextA(c, text, sizeof text);
        // A negative cx or cy still gives MapDialogRect a rectangle to map, but the edge it sets
        // is never compared below; left and top are always compared.
        RECT want = { e.x, e.y, e.x + (e.cx < 0 ? 0 : e.cx), e.y + (e.cy < 0 ? 12 : e.cy) };
        MapDialogRect(h, &want);
        RECT got;
        GetWindowRect(c, &got);
        // GetWindowRect gives screen coordinates; mapping the RECT as two POINTs brings it into
        // the dialog's client coordinates, the frame MapDialogRect's result is in.
        MapWindowPoints(NULL, h, (POINT*)&got, 2);
        DWORD st = (DWORD)GetWindowLongA(c, GWL_STYLE);
        // Template IDs are 16 bits, so the cast makes 65535 read as -1 and match an ID of -1 in
        // the list.
        if ((short)GetDlgCtrlID(c) != e.id) throw Failure(where + ": id " + std::to_string(GetDlgCtrlID(c)));
        if (_stricmp(cls, e.cls) != 0) throw Failure(where + ": class " + cls);
        if (e.text && strcmp(text, e.text) != 0) throw Failure(where + ": text \"" + text + "\"");
        // WS_BORDER is left out here because a client edge may take its place (checked below); the
        // message names only the missing bits, e.g. 50000000 against 50010000 gives "lacks
        // 00010000".
        if ((st & e.style & ~WS_BORDER) != (e.style & ~WS_BORDER)) {
            char bits[64];
            snprintf(bits, sizeof bits, ": style %08lX lacks %08lX", (unsigned long)st, (unsigned long)(e.style & ~WS_BORDER & ~st));
            throw Failure(where + bits);
        }
        // The kind of a button or a static is a number, not bits: a push button (0) is no default one.
        const DWORD kind = _stricmp(e.cls, "Button") == 0 ? BS_TYPEMASK : _stricmp(e.cls, "Static") == 0 ? SS_TYPEMASK : 0;
        // For any class other than Button or Static the mask is 0, so this check always passes.
        if ((st & kind) != (e.style & kind))
            throw Failure(where + ": kind " + std::to_string(st & kind) + ", template " + std::to_string(e.style & kind));
        if ((e.style & WS_BORDER) && !(st & WS_BORDER) && !(GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
            throw Failure(where + ": no border");
        // Within a pixel: a combo box rounds its width on its own.
        auto off = [](LONG a, LONG b) { return a - b > 1 || b - a > 1; };
        // The right edge is skipped when cx < 0, and the bottom when cy < 0.
        if (off(got.left, want.left) || off(got.top, want.top) || (e.cx >= 0 && off(got.right, want.right)) ||
            (e.cy >= 0 && off(got.bottom, want.bottom)))
            throw Failure(where + ": at " + rect_text(got) + ", template " + rect_text(want));
        c = GetWindow(c, GW_HWNDNEXT);
    }
    // Every entry of the list has been matched, so any child left over is one the list does not
    // have.
    if (c) throw Failure("more controls than the template has");
}

// A name or an ordinal in a template: 0 (none), 0xFFFF and a number, or a string with its terminator.
static const WORD* skip_name(const WORD* p)
{
    // e.g. the name "OK" is the words 'O', 'K', 0, and p moves three words on.
    if (*p == 0) return p + 1;
    if (*p == 0xFFFF) return p + 2;
    while (*p) ++p;
    return p + 1;
}

std::vector<TemplateItem> template_items(HMODULE module, int resource)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resource), (LPCSTR)RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(module, found) : NULL;
    const WORD* p = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    if (!p) throw Failure("no dialog template " + std::to_string(resource));
    // A DIALOGEX starts with version 1 and the signature 0xFFFF; the older DLGTEMPLATE layout has
    // different offsets.
    if (p[0] != 1 || p[1] != 0xFFFF) throw Failure("dialog template " + std::to_string(resource) + " is not a DIALOGEX");
    // Words 2-3 hold the help ID and 4-5 the extended style, so the style is at word 6 and the
    // item count at word 8; x, y, cx and cy follow, and the menu name starts at word 13.
    const DWORD style = *(const DWORD*)(p + 6);
    const int count = p[8];
    p = skip_name(p + 13);   // menu
    p = skip_name(p);        // class
    p = skip_name(p);        // title
    // The point size and the weight are a word each, and italic and the character set a byte each:
    // three words before the typeface name.
    if (style & DS_SETFONT) p = skip_name(p + 3);   // size, weight, italic and character set, then the typeface
    std::vector<TemplateItem> items;
    for (int i = 0; i < count; ++i) {
        // Each item starts on a 4-byte boundary: the address is rounded up, e.g. an address ending
        // in 0x1A becomes one ending in 0x1C.
        p = (const WORD*)(((uintptr_t)p + 3) & ~(uintptr_t)3);
        TemplateItem item;
        // An item holds the help ID (words 0-1), the extended style (2-3), the style (4-5), x, y,
        // cx and cy (6-9) and a DWORD ID (10-11); its class starts at word 12.
        item.style = *(const DWORD*)(p + 4);
        item.x = (short)p[6];
        item.y = (short)p[7];
        item.cx = (short)p[8];
        item.cy = (short)p[9];
        item.id = (int)*(const DWORD*)(p + 10);
        static const char* const predefined[] = { "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" };
        // 0xFFFF and an atom: 0x80 to 0x85 are the predefined classes in the table's order, and
        // any other atom is kept as "#" and its number.
        if (p[12] == 0xFFFF)
            item.cls = p[13] >= 0x80 && p[13] <= 0x85 ? predefined[p[13] - 0x80] : "#" + std::to_string(p[13]);
        else
            for (const WORD* c = p + 12; *c; ++c) item.cls += (char)*c;
        p = skip_name(p + 12);   // class
        p = skip_name(p);        // text
        // A word counts the bytes of extra data that follow it; the next item's alignment is done
        // at the top of the loop.
        p = (const WORD*)((const BYTE*)(p + 1) + *p);   // extra data
        items.push_back(item);
    }
    return items;
}

} // namespace ui
