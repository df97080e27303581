// Stand-in "Edit" and "ComboBox" controls (see text_controls.h). Each rule here follows what the
// system's controls do, message by message; the table of tests/text_controls_test.cpp runs against
// both. They lay no text out (there is no font to measure it with), so a field that Windows would
// stop filling by its size, a single-line field without ES_AUTOHSCROLL or a multi-line one without
// ES_AUTOVSCROLL, takes more here; such a field is reported on stderr when it is created.
#include "text_controls.h"
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>

namespace vantor {

#if defined(__i386__)

namespace {

const UINT EDIT_LIMIT_INITIAL = 30000;
const int COMBO_EDIT_ID = 1001;
const DWORD ES_COMBO_PART = 0x200;
// The edit part of a combo box hands it the keys that move in the list.
const UINT WM_COMBO_LIST_KEY = WM_USER + 0x1B0;

bool key_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// What both controls share: their state behind the window, made at WM_NCCREATE.
template <typename State>
State* make_state(HWND w, LPARAM lp)
{
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* state = new State();
    state->self = w;
    state->parent = cs->hwndParent;
    state->style = (DWORD)cs->style;
    SetWindowLongPtrW(w, 0, (LONG_PTR)state);
    return state;
}

// WM_GETTEXT: as much of the text as the buffer holds, terminated.
LRESULT copy_text(const std::wstring& text, WPARAM size, LPARAM buffer)
{
    if (!size) return 0;
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    size_t n = std::min(text.size(), (size_t)size - 1);
    memcpy(out, text.data(), n * sizeof(wchar_t));
    out[n] = 0;
    return (LRESULT)n;
}

// Nothing is drawn: a device context taken in 32-bit code under WoW64 is never released.
bool draws_nothing(HWND w, UINT msg, LRESULT* result)
{
    switch (msg) {
    case WM_PAINT:
        ValidateRect(w, NULL);
        *result = 0;
        return true;
    case WM_NCPAINT:
        *result = 0;
        return true;
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Edit

struct Edit {
    HWND self, parent;
    DWORD style;
    std::wstring text;
    UINT sel_start = 0, sel_end = 0;   // sel_end is where the caret is
    UINT limit = EDIT_LIMIT_INITIAL;
    bool modified = false;
    bool dialog_mode = false;          // a dialog's key handling has asked for our keys
    bool in_combo = false;
    HFONT font = nullptr;
};

Edit* edit_of(HWND w) { return reinterpret_cast<Edit*>(GetWindowLongPtrW(w, 0)); }

// False when the parent destroyed the control while it was told.
bool notify(const Edit* e, int code)
{
    HWND self = e->self;
    SendMessageW(e->parent, WM_COMMAND, MAKEWPARAM(GetWindowLongPtrW(self, GWLP_ID), code), (LPARAM)self);
    return IsWindow(self) != 0;
}

void set_sel(Edit* e, UINT start, UINT end)
{
    const UINT len = (UINT)e->text.size();
    if (start == (UINT)-1) {
        start = end = e->sel_end;
    } else {
        start = std::min(start, len);
        end = std::min(end, len);
    }
    e->sel_start = start;
    e->sel_end = end;
}

bool multiline(const Edit* e) { return (e->style & ES_MULTILINE) != 0; }

// Replaces the selection. A pilot's change (send_update) is announced with EN_UPDATE then EN_CHANGE;
// past the limit (honor_limit) EN_MAXTEXT comes first and only what fits goes in.
void replace_sel(Edit* e, const wchar_t* s, UINT n, bool send_update, bool honor_limit)
{
    UINT start = e->sel_start, end = e->sel_end;
    if (start == end && n == 0) return;
    if (start > end) std::swap(start, end);
    const UINT kept = (UINT)e->text.size() - (end - start);
    if (honor_limit && kept + n > e->limit) {
        if (!notify(e, EN_MAXTEXT)) return;
        n = e->limit < kept ? 0 : std::min(n, e->limit - kept);
    }
    std::wstring inserted(s ? s : L"", n);
    if (e->style & ES_UPPERCASE) CharUpperBuffW(&inserted[0], n);
    else if (e->style & ES_LOWERCASE) CharLowerBuffW(&inserted[0], n);
    e->text.replace(start, end - start, inserted);
    set_sel(e, start + n, start + n);
    e->modified = true;
    if (send_update) {
        if (!notify(e, EN_UPDATE)) return;
        notify(e, EN_CHANGE);
    }
}

void clear_sel(Edit* e)
{
    if (!(e->style & ES_READONLY)) replace_sel(e, nullptr, 0, true, true);
}

void move_backward(Edit* e, bool extend)
{
    UINT c = e->sel_end;
    const std::wstring& t = e->text;
    if (c) {
        --c;
        if (multiline(e) && c && t[c - 1] == L'\r' && t[c] == L'\n') {
            --c;
            if (c && t[c - 1] == L'\r') --c;
        }
    }
    set_sel(e, extend ? e->sel_start : c, c);
}

void move_forward(Edit* e, bool extend)
{
    UINT c = e->sel_end;
    const std::wstring& t = e->text;
    if (c < t.size()) {
        ++c;
        if (multiline(e) && t[c - 1] == L'\r') {
            if (c < t.size() && t[c] == L'\n') ++c;
            else if (c + 1 < t.size() && t[c] == L'\r' && t[c + 1] == L'\n') c += 2;
        }
    }
    set_sel(e, extend ? e->sel_start : c, c);
}

// Home and End: the text's ends, or in a multi-line field the ends of the caret's line (its lines are
// the ones the text's line breaks make; no text is wrapped here).
void move_home(Edit* e, bool extend, bool whole_text)
{
    UINT c = 0;
    if (multiline(e) && !whole_text) {
        size_t nl = e->sel_end ? e->text.rfind(L'\n', e->sel_end - 1) : std::wstring::npos;
        c = nl == std::wstring::npos ? 0 : (UINT)nl + 1;
    }
    set_sel(e, extend ? e->sel_start : c, c);
}

void move_end(Edit* e, bool extend, bool whole_text)
{
    UINT c = (UINT)e->text.size();
    if (multiline(e) && !whole_text) {
        size_t cr = e->text.find(L"\r\n", e->sel_end);
        if (cr != std::wstring::npos) c = (UINT)cr;
    }
    set_sel(e, extend ? e->sel_start : c, c);
}

void copy_sel(const Edit* e)
{
    UINT start = std::min(e->sel_start, e->sel_end), end = std::max(e->sel_start, e->sel_end);
    if (start == end) return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (end - start + 1) * sizeof(wchar_t));
    if (!block) return;
    auto* p = static_cast<wchar_t*>(GlobalLock(block));
    memcpy(p, e->text.data() + start, (end - start) * sizeof(wchar_t));
    p[end - start] = 0;
    GlobalUnlock(block);
    if (!OpenClipboard(e->self)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    CloseClipboard();
}

// The clipboard's Unicode text; a single-line field takes its first line only.
void paste(Edit* e)
{
    if (e->style & ES_READONLY) return;
    if (!OpenClipboard(e->self)) return;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* src = static_cast<const wchar_t*>(GlobalLock(block))) {
            size_t len = wcslen(src);
            if (!multiline(e)) {
                if (const wchar_t* nl = wcschr(src, L'\n')) {
                    len = nl - src;
                    if (len && src[len - 1] == L'\r') --len;
                }
            }
            std::wstring copy(src, len);   // the clipboard is closed before anyone is told
            GlobalUnlock(block);
            CloseClipboard();
            replace_sel(e, copy.data(), (UINT)copy.size(), true, true);
            return;
        }
    }
    CloseClipboard();
}

void on_char(Edit* e, wchar_t c)
{
    const bool control = key_down(VK_CONTROL);
    const bool readonly = (e->style & ES_READONLY) != 0;
    switch (c) {
    case L'\r':
        // A multi-line field of a dialog leaves Return to the dialog unless it wants it.
        if (multiline(e) && !(e->style & ES_WANTRETURN) && e->dialog_mode) break;
        // fall through
    case L'\n':
        if (multiline(e) && !readonly) replace_sel(e, L"\r\n", 2, true, true);
        break;
    case L'\t':
        if (multiline(e) && !readonly && !e->dialog_mode) replace_sel(e, L"\t", 1, true, true);
        break;
    case VK_BACK:
        if (readonly || control) break;
        if (e->sel_start == e->sel_end) {
            set_sel(e, (UINT)-1, 0);
            move_backward(e, true);
        }
        clear_sel(e);
        break;
    case 0x03:   // Ctrl+C
        if (!(e->style & ES_PASSWORD)) SendMessageW(e->self, WM_COPY, 0, 0);
        break;
    case 0x16:   // Ctrl+V
        if (!readonly) SendMessageW(e->self, WM_PASTE, 0, 0);
        break;
    case 0x18:   // Ctrl+X
        if (!readonly && !(e->style & ES_PASSWORD)) SendMessageW(e->self, WM_CUT, 0, 0);
        break;
    default:
        if ((e->style & ES_NUMBER) && !(c >= L'0' && c <= L'9')) break;
        if (!readonly && c >= L' ' && c != 127) replace_sel(e, &c, 1, true, true);
        break;
    }
}

void on_keydown(Edit* e, int key)
{
    if (key_down(VK_MENU)) return;
    const bool shift = key_down(VK_SHIFT), control = key_down(VK_CONTROL);
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_F4:
    case VK_PRIOR:
    case VK_NEXT:
        // In a combo box these move in its list; elsewhere up and down move like left and right.
        if (e->in_combo) {
            SendMessageW(e->parent, WM_COMBO_LIST_KEY, key, 0);
            break;
        }
        if (key == VK_UP) move_backward(e, shift);
        else if (key == VK_DOWN) move_forward(e, shift);
        break;
    case VK_LEFT:
        move_backward(e, shift);
        break;
    case VK_RIGHT:
        move_forward(e, shift);
        break;
    case VK_HOME:
        move_home(e, shift, control);
        break;
    case VK_END:
        move_end(e, shift, control);
        break;
    case VK_DELETE:
        if ((e->style & ES_READONLY) || (shift && control)) break;
        if (e->sel_start != e->sel_end) {
            if (shift) {   // cut, carried out here as Windows' control does, without a WM_CUT
                copy_sel(e);
                clear_sel(e);
            } else {
                clear_sel(e);
            }
        } else {
            set_sel(e, (UINT)-1, 0);
            if (shift) move_backward(e, true);
            else if (control) move_end(e, true, false);
            else move_forward(e, true);
            clear_sel(e);
        }
        break;
    case VK_INSERT:
        if (shift) paste(e);
        else if (control) copy_sel(e);
        break;
    case VK_RETURN:
        // A field that does not want Return hands it to the dialog's default button.
        if (!multiline(e) || !(e->style & ES_WANTRETURN)) {
            if (!e->dialog_mode || control) break;
            DWORD def = (DWORD)SendMessageW(e->parent, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID) {
                if (HWND button = GetDlgItem(e->parent, LOWORD(def))) {
                    SendMessageW(e->parent, WM_NEXTDLGCTL, (WPARAM)button, TRUE);
                    PostMessageW(button, WM_KEYDOWN, VK_RETURN, 0);
                }
            }
        }
        break;
    case VK_ESCAPE:
        if (multiline(e) && e->dialog_mode) PostMessageW(e->parent, WM_CLOSE, 0, 0);
        break;
    case VK_TAB:
        if (multiline(e) && e->dialog_mode) SendMessageW(e->parent, WM_NEXTDLGCTL, shift, 0);
        break;
    }
}

// The field's context menu, as Windows' own edit control offers it; the choice is carried out as
// the control carries out the same command from the keyboard.
void context_menu(Edit* e, LPARAM at)
{
    if (GetFocus() != e->self) SetFocus(e->self);
    const bool selection = e->sel_start != e->sel_end;
    const bool writable = !(e->style & ES_READONLY);
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING | MF_GRAYED, EM_UNDO, L"&Undo");
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING | (selection && writable ? 0 : MF_GRAYED), WM_CUT, L"Cu&t");
    AppendMenuW(menu, MF_STRING | (selection ? 0 : MF_GRAYED), WM_COPY, L"&Copy");
    AppendMenuW(menu, MF_STRING | (writable && IsClipboardFormatAvailable(CF_UNICODETEXT) ? 0 : MF_GRAYED), WM_PASTE, L"&Paste");
    AppendMenuW(menu, MF_STRING | (selection && writable ? 0 : MF_GRAYED), WM_CLEAR, L"&Delete");
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING | (e->text.empty() ? MF_GRAYED : 0), EM_SETSEL, L"Select &All");
    POINT p = { (short)LOWORD(at), (short)HIWORD(at) };
    if (at == (LPARAM)-1) {   // from the keyboard: at the field
        RECT r;
        GetWindowRect(e->self, &r);
        p = { r.left, r.bottom };
    }
    const UINT chosen = (UINT)TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0,
                                              e->self, NULL);
    DestroyMenu(menu);
    switch (chosen) {
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
        SendMessageW(e->self, chosen, 0, 0);
        break;
    case EM_SETSEL:
        SendMessageW(e->self, EM_SETSEL, 0, (LPARAM)-1);
        break;
    }
}

void warn_of_size_limits(const Edit* e)
{
    if (e->in_combo) return;
    const bool by_size = multiline(e) ? !(e->style & ES_AUTOVSCROLL) : !(e->style & ES_AUTOHSCROLL);
    if (!by_size) return;
    char parent_caption[128] = { 0 };
    GetWindowTextA(e->parent, parent_caption, sizeof parent_caption);
    fprintf(stderr,
            "stand-in Edit: field %ld of \"%s\" is %s without %s: Windows stops filling it at its size, the stand-in "
            "does not\n",
            (long)GetWindowLongPtrW(e->self, GWLP_ID), parent_caption, multiline(e) ? "multi-line" : "single-line",
            multiline(e) ? "ES_AUTOVSCROLL" : "ES_AUTOHSCROLL");
}

bool is_combo_window(HWND w);

LRESULT CALLBACK edit_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Edit* e = edit_of(w);
    if (!e && msg != WM_NCCREATE) return DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        e = make_state<Edit>(w, lp);
        e->in_combo = is_combo_window(e->parent);
        return TRUE;
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        // A template's text: in the field at once, the caret at its start, nobody told.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && *cs->lpszName) {
            replace_sel(e, cs->lpszName, (UINT)wcslen(cs->lpszName), false, false);
            e->sel_start = e->sel_end = 0;
        }
        warn_of_size_limits(e);
        return 0;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(w, 0, 0);
        delete e;
        return DefWindowProcW(w, msg, wp, lp);

    case WM_GETTEXT:
        return copy_text(e->text, wp, lp);
    case WM_GETTEXTLENGTH:
        return (LRESULT)e->text.size();
    case WM_SETTEXT: {
        // The whole text replaced, not by the pilot: the modified flag goes, the caret to the start.
        // A single-line field of a dialog tells of the change; a multi-line one and a combo box's
        // field do not.
        auto* t = reinterpret_cast<const wchar_t*>(lp);
        set_sel(e, 0, (UINT)-1);
        replace_sel(e, t, t ? (UINT)wcslen(t) : 0, false, false);
        e->modified = false;
        set_sel(e, 0, 0);
        if (!multiline(e) && !e->in_combo) {
            if (notify(e, EN_UPDATE)) notify(e, EN_CHANGE);
        }
        return TRUE;
    }

    case EM_GETSEL: {
        UINT start = std::min(e->sel_start, e->sel_end), end = std::max(e->sel_start, e->sel_end);
        if (wp) *reinterpret_cast<DWORD*>(wp) = start;
        if (lp) *reinterpret_cast<DWORD*>(lp) = end;
        return MAKELONG(start, end);
    }
    case EM_SETSEL:
        set_sel(e, (UINT)wp, (UINT)lp);
        return 1;
    case EM_REPLACESEL: {
        auto* t = reinterpret_cast<const wchar_t*>(lp);
        replace_sel(e, t, t ? (UINT)wcslen(t) : 0, true, true);
        return 1;
    }
    case EM_GETMODIFY:
        return e->modified;
    case EM_SETMODIFY:
        e->modified = wp != 0;
        return 0;
    case EM_SETLIMITTEXT: {   // also EM_LIMITTEXT
        UINT limit = wp ? (UINT)wp : ~0u;
        if (!multiline(e)) limit = std::min(limit, 0x7ffffffeu);
        e->limit = limit;
        return 0;
    }
    case EM_GETLIMITTEXT:
        return e->limit;
    case EM_SETREADONLY:
        e->style = wp ? (e->style | ES_READONLY) : (e->style & ~ES_READONLY);
        SetWindowLongW(w, GWL_STYLE, wp ? (GetWindowLongW(w, GWL_STYLE) | ES_READONLY)
                                        : (GetWindowLongW(w, GWL_STYLE) & ~ES_READONLY));
        return 1;
    case EM_GETLINECOUNT:
        if (!multiline(e)) return 1;
        return 1 + std::count(e->text.begin(), e->text.end(), L'\n');

    case WM_GETDLGCODE: {
        LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
        if (multiline(e)) code |= DLGC_WANTALLKEYS;
        if (lp) {
            e->dialog_mode = true;
            auto* m = reinterpret_cast<const MSG*>(lp);
            if (e->in_combo && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) &&
                SendMessageW(e->parent, CB_GETDROPPEDSTATE, 0, 0))
                code |= DLGC_WANTMESSAGE;
        }
        return code;
    }
    case WM_CHAR:
        // Return and Escape in a combo box's field close its list when it is open, and do nothing else.
        if (e->in_combo && (wp == VK_RETURN || wp == VK_ESCAPE)) {
            if (SendMessageW(e->parent, CB_GETDROPPEDSTATE, 0, 0)) SendMessageW(e->parent, WM_KEYDOWN, wp, 0);
            return 0;
        }
        on_char(e, (wchar_t)wp);
        return 1;
    case WM_KEYDOWN:
        on_keydown(e, (int)wp);
        return 1;
    case WM_SETFOCUS:
        notify(e, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notify(e, EN_KILLFOCUS);
        return 0;
    case WM_CUT:
        copy_sel(e);
        clear_sel(e);
        return 0;
    case WM_COPY:
        copy_sel(e);
        return 0;
    case WM_PASTE:
        paste(e);
        return 0;
    case WM_CLEAR:
        clear_sel(e);
        return 0;
    case WM_CONTEXTMENU:
        context_menu(e, lp);
        return 0;
    case WM_SETFONT:
        e->font = (HFONT)wp;
        return 0;
    case WM_GETFONT:
        return (LRESULT)e->font;
    case WM_ENABLE:
        return 0;
    }
    LRESULT result;
    if (draws_nothing(w, msg, &result)) return result;
    return DefWindowProcW(w, msg, wp, lp);
}

// ---------------------------------------------------------------------------------------------
// ComboBox: a list with a current item, and for CBS_DROPDOWN and CBS_SIMPLE a stand-in Edit as its
// field (ID 1001, as Windows gives it). The list is never shown; dropping it down is a state.

struct Item {
    std::wstring text;
    LPARAM data;
};

struct Combo {
    HWND self, parent, edit = nullptr;
    DWORD style;
    std::vector<Item> items;
    int selected = -1;
    int caret = 0;                 // the list's focus item
    bool focused = false, been_focused = false, dropped = false;
    bool no_edit_notify = false;   // the field's text is being set by the combo box itself
    bool no_list_select = false;   // the field's next change does not choose a list item
    bool no_rollup = false;
};

Combo* combo_of(HWND w) { return reinterpret_cast<Combo*>(GetWindowLongPtrW(w, 0)); }

bool is_combo_window(HWND w)
{
    wchar_t cls[32] = { 0 };
    return w && GetClassNameW(w, cls, 32) && _wcsicmp(cls, L"ComboBox") == 0;
}

UINT combo_type(const Combo* c) { return c->style & 3; }

void notify(const Combo* c, int code)
{
    SendMessageW(c->parent, WM_COMMAND, MAKEWPARAM(GetWindowLongPtrW(c->self, GWLP_ID), code), (LPARAM)c->self);
}

int compare_nocase(const std::wstring& a, const std::wstring& b)
{
    int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1);
    return r == CSTR_EQUAL ? 0 : r == CSTR_GREATER_THAN ? 1 : -1;
}

// The first item from after `start` on, round to the start, that begins with `text` (or is it).
int find_string(const Combo* c, int start, const wchar_t* text, bool exact)
{
    const int n = (int)c->items.size();
    if (!text || !*text || !n) return CB_ERR;
    if (++start >= n || start < 0) start = 0;
    const size_t len = wcslen(text);
    for (int i = 0, index = start; i < n; ++i, ++index) {
        if (index == n) index = 0;
        const std::wstring& item = c->items[index].text;
        if (exact ? compare_nocase(text, item) == 0 : _wcsnicmp(text, item.c_str(), len) == 0) return index;
    }
    return CB_ERR;
}

bool set_selection(Combo* c, int index)
{
    if (index < -1 || index >= (int)c->items.size()) return false;
    c->selected = index;
    return true;
}

void set_caret(Combo* c, int index)
{
    if (index >= 0 && index < (int)c->items.size()) c->caret = index;
}

void move_caret(Combo* c, int index)
{
    if (index < 0 || index >= (int)c->items.size()) return;
    set_selection(c, index);
    c->caret = index;
}

void set_field_text(Combo* c, const std::wstring& text)
{
    SetWindowTextW(c->edit, text.c_str());
}

// The field shows the current item (or nothing), all of it selected while the box has the focus.
void show_current(Combo* c)
{
    if (!c->edit) return;
    set_field_text(c, c->selected >= 0 ? c->items[c->selected].text : std::wstring());
    if (c->focused) SendMessageW(c->edit, EM_SETSEL, 0, MAXLONG);
}

void show_item(Combo* c, int index)
{
    c->no_edit_notify = c->no_list_select = true;
    set_field_text(c, index >= 0 && index < (int)c->items.size() ? c->items[index].text : std::wstring());
    c->no_edit_notify = c->no_list_select = false;
    if (c->focused) SendMessageW(c->edit, EM_SETSEL, 0, -1);
}

// The list follows the field: the item it begins, chosen only while the list is down.
int follow_field(Combo* c, bool choose)
{
    int len = GetWindowTextLengthW(c->edit);
    int index = CB_ERR;
    if (len > 0) {
        std::wstring text(len + 1, L'\0');
        GetWindowTextW(c->edit, &text[0], len + 1);
        index = find_string(c, -1, text.c_str(), false);
    }
    set_selection(c, choose ? index : -1);
    if (c->selected == -1) set_caret(c, index < 0 ? 0 : index);
    return index;
}

void roll_up(Combo* c, bool ok)
{
    HWND self = c->self;
    notify(c, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(self) || combo_type(c) == CBS_SIMPLE) return;
    if (c->dropped) {
        c->dropped = false;
        notify(c, CBN_CLOSEUP);
    }
}

void drop_down(Combo* c)
{
    notify(c, CBN_DROPDOWN);
    c->dropped = true;
    if (combo_type(c) == CBS_DROPDOWN) {
        int index = follow_field(c, true);
        if (index >= 0) show_item(c, index);
    }
}

// F4: the list comes down, or goes up again without a choice.
void flip(Combo* c)
{
    if (c->dropped) roll_up(c, false);
    else drop_down(c);
}

// The list told the combo box that its selection changed.
void list_selection_changed(Combo* c)
{
    if (!c->no_rollup) roll_up(c, true);
    else c->no_rollup = false;
    notify(c, CBN_SELCHANGE);
    if (c->edit) c->no_list_select = true;
    show_current(c);
}

void list_key(Combo* c, int key)
{
    const int n = (int)c->items.size();
    int caret = -1;
    switch (key) {
    case VK_F4:
        if (combo_type(c) != CBS_SIMPLE) flip(c);
        return;
    case VK_UP:
        caret = std::max(c->caret - 1, 0);
        break;
    case VK_DOWN:
        caret = std::min(c->caret + 1, n - 1);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = n - 1;
        break;
    }
    if (c->selected != c->caret) caret = c->caret;   // the focus item is chosen first
    if (caret < 0) return;
    move_caret(c, caret);
    if (c->dropped) c->no_rollup = true;
    if (n) list_selection_changed(c);
}

void list_char(Combo* c, wchar_t ch)
{
    const wchar_t text[2] = { ch, 0 };
    int caret = find_string(c, c->caret, text, false);
    if (caret == CB_ERR) return;
    if (c->selected == -1) set_selection(c, caret);
    move_caret(c, caret);
    if (!c->items.empty()) list_selection_changed(c);
}

void combo_set_focus(Combo* c)
{
    if (c->focused) return;
    notify(c, CBN_SETFOCUS);
    c->focused = true;
}

void combo_kill_focus(Combo* c)
{
    if (!c->focused) return;
    HWND self = c->self;
    roll_up(c, false);   // CBN_SELENDCANCEL, dropped or not
    if (!IsWindow(self)) return;
    c->focused = false;
    notify(c, CBN_KILLFOCUS);
}

int insert(Combo* c, int index, const wchar_t* text)
{
    std::wstring s = text ? text : L"";
    if (c->style & CBS_LOWERCASE) CharLowerBuffW(&s[0], (DWORD)s.size());
    else if (c->style & CBS_UPPERCASE) CharUpperBuffW(&s[0], (DWORD)s.size());
    const int n = (int)c->items.size();
    if (index < 0 || index > n) index = n;
    c->items.insert(c->items.begin() + index, Item{ s, 0 });
    if (c->items.size() == 1) c->caret = 0;
    else if (index <= c->selected) ++c->selected;
    return index;
}

// Where CBS_SORT puts a new item: after the items that come before it, letter case ignored.
int sorted_place(const Combo* c, const wchar_t* text)
{
    if (c->items.empty() || !(c->style & CBS_SORT)) return -1;
    int lo = 0, hi = (int)c->items.size() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int r = compare_nocase(c->items[mid].text, text ? text : L"");
        if (!r) return mid;
        if (r > 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return lo;
}

LRESULT CALLBACK combo_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Combo* c = combo_of(w);
    if (!c && msg != WM_NCCREATE) return DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        c = make_state<Combo>(w, lp);
        if (!(c->style & 3)) c->style |= CBS_SIMPLE;
        return TRUE;
    case WM_CREATE:
        if (combo_type(c) != CBS_DROPDOWNLIST) {
            DWORD style = WS_CHILD | WS_VISIBLE | ES_NOHIDESEL | ES_LEFT | ES_COMBO_PART;
            if (c->style & CBS_AUTOHSCROLL) style |= ES_AUTOHSCROLL;
            if (c->style & CBS_LOWERCASE) style |= ES_LOWERCASE;
            if (c->style & CBS_UPPERCASE) style |= ES_UPPERCASE;
            if (c->style & WS_DISABLED) style |= WS_DISABLED;
            RECT r;
            GetClientRect(w, &r);
            c->edit = CreateWindowExW(0, L"Edit", NULL, style, 0, 0, r.right, r.bottom, w, (HMENU)(INT_PTR)COMBO_EDIT_ID,
                                      (HINSTANCE)GetWindowLongPtrW(w, GWLP_HINSTANCE), NULL);
            if (!c->edit) return -1;
        }
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(w, 0, 0);
        delete c;
        return DefWindowProcW(w, msg, wp, lp);

    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        auto* m = reinterpret_cast<const MSG*>(lp);
        if (m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) && c->dropped)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        if (c->edit) {
            SetFocus(c->edit);
            if (!c->been_focused) {   // the first time, all of the field's text is selected
                SendMessageW(c->edit, EM_SETSEL, 0, -1);
                c->been_focused = true;
            }
        } else {
            combo_set_focus(c);
        }
        return TRUE;
    case WM_KILLFOCUS:
        if (!wp || (HWND)wp != c->edit) combo_kill_focus(c);
        return TRUE;
    case WM_COMMAND:
        if (c->edit && (HWND)lp == c->edit) {
            switch (HIWORD(wp)) {
            case EN_SETFOCUS:
                combo_set_focus(c);
                break;
            case EN_KILLFOCUS:
                combo_kill_focus(c);
                break;
            case EN_CHANGE:
                if (c->no_list_select) c->no_list_select = false;
                else follow_field(c, c->dropped);
                if (!c->no_edit_notify) notify(c, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                if (!c->no_edit_notify) notify(c, CBN_EDITUPDATE);
                break;
            case EN_MAXTEXT:
                // Passed on as CBN_ERRSPACE, as Wine's own combo box does (it tells the field's
                // notifications apart by their high byte, which EN_MAXTEXT shares with EN_ERRSPACE).
                notify(c, CBN_ERRSPACE);
                break;
            }
        }
        return 0;
    case WM_COMBO_LIST_KEY:
        list_key(c, (int)wp);
        return 0;
    case WM_KEYDOWN:
        if ((wp == VK_RETURN || wp == VK_ESCAPE) && c->dropped) {
            roll_up(c, wp == VK_RETURN);
            return TRUE;
        }
        if (wp == VK_F4) {
            if (combo_type(c) != CBS_SIMPLE) flip(c);
            return TRUE;
        }
        if (c->edit) return SendMessageW(c->edit, msg, wp, lp);
        list_key(c, (int)wp);
        return 0;
    case WM_CHAR:
        if (c->edit) return SendMessageW(c->edit, msg, wp, lp);
        list_char(c, (wchar_t)wp);
        return 0;

    case WM_GETTEXT:
        if (c->edit) {
            c->no_edit_notify = true;
            LRESULT r = SendMessageW(c->edit, msg, wp, lp);
            c->no_edit_notify = false;
            return r;
        }
        return copy_text(c->selected < 0 ? std::wstring() : c->items[c->selected].text, wp, lp);
    case WM_GETTEXTLENGTH:
        if (!c->edit) return c->selected < 0 ? 0 : (LRESULT)c->items[c->selected].text.size();
        // fall through
    case WM_SETTEXT:
    case WM_CLEAR:
        if (c->edit) {
            c->no_edit_notify = true;
            LRESULT r = SendMessageW(c->edit, msg, wp, lp);
            c->no_edit_notify = false;
            return r;
        }
        return CB_ERR;
    case WM_CUT:
    case WM_PASTE:
    case WM_COPY:
        return c->edit ? SendMessageW(c->edit, msg, wp, lp) : CB_ERR;
    case WM_ENABLE:
        if (c->edit) EnableWindow(c->edit, (BOOL)wp);
        return 0;

    case CB_ADDSTRING:
        return insert(c, sorted_place(c, reinterpret_cast<const wchar_t*>(lp)), reinterpret_cast<const wchar_t*>(lp));
    case CB_INSERTSTRING:
        if ((int)wp > (int)c->items.size()) return CB_ERR;
        return insert(c, (int)wp, reinterpret_cast<const wchar_t*>(lp));
    case CB_DELETESTRING: {
        const int index = (int)wp, n = (int)c->items.size();
        if (index < 0 || index >= n) return CB_ERR;
        c->items.erase(c->items.begin() + index);
        if (index == c->selected) c->selected = -1;
        else if (index < c->selected) --c->selected;
        if (c->caret >= (int)c->items.size()) c->caret = std::max((int)c->items.size() - 1, 0);
        return (LRESULT)c->items.size();
    }
    case CB_RESETCONTENT:
        c->items.clear();
        c->selected = -1;
        c->caret = 0;
        if (c->edit) SendMessageW(c->edit, WM_SETTEXT, 0, (LPARAM)L"");
        return TRUE;
    case CB_GETCOUNT:
        return (LRESULT)c->items.size();
    case CB_GETCURSEL:
        return c->selected;
    case CB_SETCURSEL: {
        set_caret(c, (int)wp);
        LRESULT r = set_selection(c, (int)wp) ? c->selected : CB_ERR;
        show_current(c);
        return r;
    }
    case CB_GETLBTEXTLEN:
        if ((int)wp < 0 || (int)wp >= (int)c->items.size()) return CB_ERR;
        return (LRESULT)c->items[wp].text.size();
    case CB_GETLBTEXT: {
        if ((int)wp < 0 || (int)wp >= (int)c->items.size()) return CB_ERR;
        const std::wstring& t = c->items[wp].text;
        memcpy(reinterpret_cast<wchar_t*>(lp), t.c_str(), (t.size() + 1) * sizeof(wchar_t));
        return (LRESULT)t.size();
    }
    case CB_GETITEMDATA:
        if ((int)wp < 0 || (int)wp >= (int)c->items.size()) return CB_ERR;
        return c->items[wp].data;
    case CB_SETITEMDATA:
        if ((int)wp < 0 || (int)wp >= (int)c->items.size()) return CB_ERR;
        c->items[wp].data = lp;
        return TRUE;
    case CB_FINDSTRING:
        return find_string(c, (int)wp, reinterpret_cast<const wchar_t*>(lp), false);
    case CB_FINDSTRINGEXACT:
        return find_string(c, (int)wp, reinterpret_cast<const wchar_t*>(lp), true);
    case CB_SELECTSTRING: {
        int index = find_string(c, (int)wp, reinterpret_cast<const wchar_t*>(lp), false);
        if (index == CB_ERR) return CB_ERR;
        move_caret(c, index);
        if (c->edit) show_item(c, index);
        return index;
    }
    case CB_GETEDITSEL:
        return c->edit ? SendMessageW(c->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
        return c->edit ? SendMessageW(c->edit, EM_SETSEL, (INT)(SHORT)LOWORD(lp), (INT)(SHORT)HIWORD(lp)) : CB_ERR;
    case CB_LIMITTEXT:
        return c->edit ? SendMessageW(c->edit, EM_LIMITTEXT, wp, lp) : TRUE;
    case CB_SHOWDROPDOWN:
        if (combo_type(c) != CBS_SIMPLE) {
            if (wp && !c->dropped) drop_down(c);
            else if (!wp && c->dropped) roll_up(c, false);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->dropped;
    }
    LRESULT result;
    if (draws_nothing(w, msg, &result)) return result;
    return DefWindowProcW(w, msg, wp, lp);
}

bool g_in_use = false;

bool replace_class(const wchar_t* name, WNDPROC proc)
{
    UnregisterClassW(name, NULL);   // the system's class, for this process only
    WNDCLASSW wc = {};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = name;
    if (RegisterClassW(&wc)) return true;
    fprintf(stderr, "stand-in controls: cannot register \"%ls\" (error %lu)\n", name, GetLastError());
    return false;
}

} // namespace

bool use_standin_text_controls()
{
    if (!g_in_use) g_in_use = replace_class(L"Edit", edit_proc) && replace_class(L"ComboBox", combo_proc);
    return g_in_use;
}

bool standin_text_controls_in_use() { return g_in_use; }

#else

bool use_standin_text_controls() { return false; }
bool standin_text_controls_in_use() { return false; }

#endif

} // namespace vantor
