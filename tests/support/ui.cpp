#include "ui.h"
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace ui {

int time_scale()
{
    static const int scale = [] {
        char text[16] = { 0 };
        GetEnvironmentVariableA("KIV_TIME_SCALE", text, sizeof text);
        const int n = atoi(text);
        return n >= 1 && n <= 100 ? n : 1;
    }();
    return scale;
}

// A window's whole text, however long: read again into a larger buffer while it fills the one given.
static std::string window_text(HWND h)
{
    for (size_t size = 4096;; size *= 4) {
        std::vector<char> buf(size, 0);
        DWORD_PTR copied = 0;
        SendMessageTimeoutA(h, WM_GETTEXT, size, (LPARAM)buf.data(), SMTO_ABORTIFHUNG, (UINT)scaled(2000), &copied);
        if (copied + 1 < size || size >= (1u << 24))
            return buf.data();
    }
}

std::string Window::caption() const { return window_text(h_); }

HWND Window::item(int id) const
{
    HWND c = GetDlgItem(h_, id);
    if (!c) throw Failure("control " + std::to_string(id) + " not found in \"" + caption() + "\"");
    return c;
}

HWND Window::button(const std::string& text) const
{
    for (HWND c = GetWindow(h_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (window_text(c) == text) return c;
    throw Failure("button \"" + text + "\" not found in \"" + caption() + "\"");
}

// As the pilot's Tab or click brings it: the dialog selects a field's text. A combo box whose field has
// the focus already keeps it (the dialog would take it away and give it back).
void Window::focus(int id)
{
    HWND c = item(id);
    GUITHREADINFO gi = { sizeof gi };
    if (GetGUIThreadInfo(GetWindowThreadProcessId(h_, NULL), &gi) && gi.hwndFocus && IsChild(c, gi.hwndFocus)) return;
    SendMessageA(h_, WM_NEXTDLGCTL, (WPARAM)c, TRUE);
}

// The dialog's thread has taken from its queue every message posted to it before this call: a thread
// message posted last is watched for as the thread's message loop takes it.
static const WPARAM DRAIN_MARK = 0x4B495644;   // "KIVD"
// The mark waited for, and the event its hook sets; made once and never closed, so that a hook call
// still running on the dialog's thread when a wait gave up can only set it for a mark no one waits
// for any more.
static std::atomic<LPARAM> g_drain_serial{ 0 };
static HANDLE g_drained = CreateEventA(NULL, TRUE, FALSE, NULL);

static LRESULT CALLBACK watch_drain(int code, WPARAM how, LPARAM lp)
{
    auto* m = reinterpret_cast<const MSG*>(lp);
    if (code == HC_ACTION && how == PM_REMOVE && !m->hwnd && m->message == WM_NULL && m->wParam == DRAIN_MARK &&
        m->lParam == g_drain_serial)
        SetEvent(g_drained);
    return CallNextHookEx(NULL, code, how, lp);
}

// Waits for the mark; false when `stop` came first.
static bool drain(HWND window, const std::atomic<bool>* stop)
{
    DWORD thread = GetWindowThreadProcessId(window, NULL);
    const LPARAM serial = ++g_drain_serial;
    ResetEvent(g_drained);
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, watch_drain, NULL, thread);
    bool done = false, stopped = false;
    if (hook && PostThreadMessageA(thread, WM_NULL, DRAIN_MARK, serial)) {
        for (int waited = 0, limit = scaled(10000); waited < limit && !done; waited += 20) {
            done = WaitForSingleObject(g_drained, 20) == WAIT_OBJECT_0;
            if (!done && stop && *stop) {
                stopped = true;
                break;
            }
        }
    }
    if (hook) UnhookWindowsHookEx(hook);
    if (stopped) return false;
    if (!done) throw Failure("the dialog's thread did not take the keystrokes posted to it");
    return true;
}

static void drain(HWND window) { drain(window, nullptr); }

void settle(HWND window) { drain(window); }
bool settle(HWND window, const std::atomic<bool>& stop) { return drain(window, &stop); }

HWND focused_in(HWND dialog)
{
    GUITHREADINFO gi = { sizeof gi };
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, NULL), &gi) && gi.hwndFocus) return gi.hwndFocus;
    return dialog;
}

// The focused window when it is the control or a part of it (a combo box's field).
static HWND focus_on(HWND dialog, HWND control)
{
    HWND f = focused_in(dialog);
    return (f == control || IsChild(control, f)) ? f : NULL;
}

static void post_chars(HWND target, const std::string& text)
{
    for (unsigned char ch : text) PostMessageA(target, WM_CHAR, ch, 1);
}

void Window::type(int id, const std::string& text)
{
    HWND c = item(id);
    focus(id);
    HWND f = focus_on(h_, c);
    if (!f) throw Failure("control " + std::to_string(id) + " did not take the focus");
    SendMessageA(f, EM_SETSEL, 0, -1);
    // The first key replaces the selected text; with nothing to type, Backspace empties the field.
    post_chars(f, text.empty() ? std::string(1, '\b') : text);
    drain(h_);
}

void Window::keys(int id, const std::string& text)
{
    HWND f = focus_on(h_, item(id));
    if (!f) throw Failure("keys for control " + std::to_string(id) + ", which does not have the focus");
    post_chars(f, text);
    drain(h_);
}

// A key's message as the keyboard gives it: repeat count 1, the key's scan code, and for the key's
// release the previous-state and transition bits.
static LPARAM key_data(int virtual_key, bool up)
{
    LPARAM scan = MapVirtualKeyA(virtual_key, MAPVK_VK_TO_VSC);
    return 1 | (scan << 16) | (up ? 0xC0000000 : 0);
}

// A question to a control on the dialog's thread, given up (0) when that thread does not answer.
static LRESULT ask(HWND control, UINT message, WPARAM wp)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(control, message, wp, 0, SMTO_ABORTIFHUNG, (UINT)scaled(5000), &result) ? (LRESULT)result : 0;
}

// The character a key gives, when the key reaches the control rather than the dialog: a keyboard's
// key is turned into it by the message loop's TranslateMessage, which gives nothing under Wine's null
// display driver, so it is posted here after the key as the translation would post it. The control
// gets the key when it wants all keys (a multi-line field), when it wants Tab and the key is Tab,
// and when it is, or is the field of, a combo box whose list is down: what the controls answer to the
// dialog's WM_GETDLGCODE for the key. (That question itself cannot be asked across threads here: in
// wine64's WoW64 mode the message it carries arrives garbled.)
static bool is_combo(HWND c);

void post_key(HWND target, int virtual_key)
{
    PostMessageA(target, WM_KEYDOWN, virtual_key, key_data(virtual_key, false));
    wchar_t ch = 0;
    switch (virtual_key) {
    case VK_RETURN: ch = L'\r'; break;
    case VK_ESCAPE: ch = 0x1B; break;
    case VK_TAB: ch = L'\t'; break;
    case VK_BACK: ch = L'\b'; break;
    }
    if (ch) {
        LRESULT code = ask(target, WM_GETDLGCODE, virtual_key);
        bool list_down = ask(target, CB_GETDROPPEDSTATE, 0) == TRUE ||
                         (is_combo(GetParent(target)) && ask(GetParent(target), CB_GETDROPPEDSTATE, 0) == TRUE);
        bool to_control = (code & DLGC_WANTMESSAGE) || (virtual_key == VK_TAB && (code & DLGC_WANTTAB)) ||
                          virtual_key == VK_BACK || ((virtual_key == VK_RETURN || virtual_key == VK_ESCAPE) && list_down);
        if (to_control) PostMessageA(target, WM_CHAR, ch, key_data(virtual_key, false));
    }
    PostMessageA(target, WM_KEYUP, virtual_key, key_data(virtual_key, true));
}

void Window::press(int virtual_key)
{
    post_key(focused_in(h_), virtual_key);
    drain(h_);
}

// Whether the window is a popup menu of this process on the screen (the class Windows gives menus).
static bool is_shown_menu(HWND h)
{
    char cls[16] = { 0 };
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    GetClassNameA(h, cls, sizeof cls);
    return pid == GetCurrentProcessId() && IsWindowVisible(h) && strcmp(cls, "#32768") == 0;
}

static BOOL CALLBACK find_menu(HWND h, LPARAM lp)
{
    if (!is_shown_menu(h)) return TRUE;
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
}

static BOOL CALLBACK count_menus(HWND h, LPARAM count)
{
    if (is_shown_menu(h)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int menus_shown()
{
    int count = 0;
    EnumWindows(count_menus, (LPARAM)&count);
    return count;
}

bool set_clipboard(HWND owner, const std::string& text)
{
    UINT page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(page, flags, text.c_str(), (int)text.size() + 1, NULL, 0);
    if (n <= 0) {   // not UTF-8: the bytes as the system's code page reads them
        page = CP_ACP;
        flags = 0;
        n = MultiByteToWideChar(page, flags, text.c_str(), (int)text.size() + 1, NULL, 0);
    }
    HGLOBAL block = n > 0 ? GlobalAlloc(GMEM_MOVEABLE, n * sizeof(wchar_t)) : NULL;
    if (!block) return false;
    MultiByteToWideChar(page, flags, text.c_str(), (int)text.size() + 1, static_cast<wchar_t*>(GlobalLock(block)), n);
    GlobalUnlock(block);
    if (!OpenClipboard(owner)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    bool set = SetClipboardData(CF_UNICODETEXT, block) != NULL;
    CloseClipboard();
    if (!set) GlobalFree(block);
    return set;
}

void Window::paste(int id, const std::string& text, PasteBy how)
{
    if (!set_clipboard(h_, text)) throw Failure("the clipboard did not take the text");
    HWND c = item(id);
    focus(id);
    HWND f = focus_on(h_, c);
    if (!f) throw Failure("control " + std::to_string(id) + " did not take the focus");
    SendMessageA(f, EM_SETSEL, 0, -1);
    switch (how) {
    case PasteBy::ctrl_v:
        PostMessageA(f, WM_CHAR, 0x16, 1);
        drain(h_);
        break;
    case PasteBy::shift_insert: {
        // Shift held down, as the dialog's thread sees the keyboard: the two threads share their
        // keyboard state while attached. Released and detached however the paste ends.
        struct ShiftHeld {
            DWORD dialog_thread;
            BYTE keys[256];
            explicit ShiftHeld(DWORD thread) : dialog_thread(thread)
            {
                if (!AttachThreadInput(GetCurrentThreadId(), dialog_thread, TRUE)) throw Failure("cannot share the keyboard state");
                GetKeyboardState(keys);
                keys[VK_SHIFT] |= 0x80;
                keys[VK_LSHIFT] |= 0x80;
                SetKeyboardState(keys);
            }
            ~ShiftHeld()
            {
                keys[VK_SHIFT] &= ~0x80;
                keys[VK_LSHIFT] &= ~0x80;
                SetKeyboardState(keys);
                AttachThreadInput(GetCurrentThreadId(), dialog_thread, FALSE);
            }
        } shift(GetWindowThreadProcessId(h_, NULL));
        PostMessageA(f, WM_KEYDOWN, VK_INSERT, key_data(VK_INSERT, false) | 0x01000000);   // an extended key
        PostMessageA(f, WM_KEYUP, VK_INSERT, key_data(VK_INSERT, true) | 0x01000000);
        drain(h_);
        break;
    }
    case PasteBy::context_menu: {
        // The context menu key: the menu comes at the field, and P chooses Paste.
        PostMessageA(f, WM_CONTEXTMENU, (WPARAM)f, (LPARAM)-1);
        HWND menu = wait_for_menu();
        PostMessageA(f, WM_CHAR, 'p', key_data('P', false));
        until([&] { return !IsWindowVisible(menu); }, "the context menu to close");
        drain(h_);
        break;
    }
    }
}

void Window::set_text(int id, const std::string& text)
{
    HWND c = item(id);
    SendMessageA(c, WM_SETTEXT, 0, (LPARAM)text.c_str());
}

static bool visible_window(const std::string& caption);

bool Window::leave(int id, const std::string& refusal_caption)
{
    focus(id);
    // The move is sent from a thread of its own: a refusal's message box holds it until answered. That
    // thread may outlive this call, so what it touches is its own.
    auto moved = std::make_shared<std::atomic<bool>>(false);
    HWND dialog = h_;
    std::thread mover([moved, dialog] {
        SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
        *moved = true;
    });
    for (int waited = 0;; waited += 10) {
        if (*moved) {
            mover.join();
            return true;
        }
        if (visible_window(refusal_caption)) {
            mover.detach();   // it returns once the box is answered
            return false;
        }
        if (waited >= scaled(20000)) {
            mover.detach();
            throw Failure("leaving control " + std::to_string(id) + " neither finished nor brought \"" + refusal_caption + "\"");
        }
        Sleep(10);
    }
}

// Clicks are posted: a click that opens another modal window must not block the driver.
void Window::click(int id)
{
    HWND c = item(id);
    if (!IsWindowEnabled(c)) throw Failure("control " + std::to_string(id) + " is disabled");
    PostMessageA(c, BM_CLICK, 0, 0);
}

void Window::click(const std::string& text)
{
    HWND c = button(text);
    if (!IsWindowEnabled(c)) throw Failure("button \"" + text + "\" is disabled");
    PostMessageA(c, BM_CLICK, 0, 0);
}

void Window::check(int id, bool on)
{
    if (checked(id) != on) {
        SendMessageA(item(id), BM_CLICK, 0, 0);
    }
}

static bool is_combo(HWND c)
{
    char cls[64] = { 0 };
    GetClassNameA(c, cls, sizeof cls);
    return _stricmp(cls, "ComboBox") == 0;
}

void Window::pick(int id, int index)
{
    HWND c = item(id);
    bool combo = is_combo(c);
    if (index < 0 || index >= count(id)) throw Failure("item " + std::to_string(index) + " not in list " + std::to_string(id));
    SendMessageA(c, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
    if (combo) {
        SendMessageA(h_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)c);
        SendMessageA(h_, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), (LPARAM)c);
    } else {
        SendMessageA(h_, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)c);
    }
}

void Window::pick(int id, const std::string& text)
{
    for (int i = 0, n = count(id); i < n; ++i)
        if (item_text(id, i) == text) return pick(id, i);
    throw Failure("\"" + text + "\" not in list " + std::to_string(id));
}

// Enter and Escape may end the dialog: nothing waits for the dialog's loop to take them.
void Window::enter() { post_key(focused_in(h_), VK_RETURN); }

void Window::escape() { post_key(focused_in(h_), VK_ESCAPE); }

std::string Window::text(int id) const { return window_text(item(id)); }
bool Window::checked(int id) const { return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Window::enabled(int id) const { return IsWindowEnabled(item(id)) != 0; }

int Window::count(int id) const
{
    HWND c = item(id);
    return (int)SendMessageA(c, is_combo(c) ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
}

std::string Window::item_text(int id, int index) const
{
    HWND c = item(id);
    bool combo = is_combo(c);
    int n = (int)SendMessageA(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
    if (n < 0) return {};
    std::string s(n + 1, '\0');
    SendMessageA(c, combo ? CB_GETLBTEXT : LB_GETTEXT, index, (LPARAM)&s[0]);
    s.resize(n);
    return s;
}

std::string Window::message() const
{
    HWND t = GetDlgItem(h_, 0xFFFF);
    if (!t) throw Failure("\"" + caption() + "\" is not a message box");
    return window_text(t);
}

void Window::answer(int id)
{
    HWND b = GetDlgItem(h_, id);
    if (!b) throw Failure("message box \"" + caption() + "\" has no button " + std::to_string(id));
    PostMessageA(h_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
}

void Window::wait_closed(int timeout_ms) const
{
    timeout_ms = scaled(timeout_ms);
    for (int waited = 0; exists() && IsWindowVisible(h_); waited += 10) {
        if (waited >= timeout_ms) throw Failure("\"" + caption() + "\" did not close");
        Sleep(10);
    }
}

bool Window::command(int id, int notification, int timeout_ms) const
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(h_, WM_COMMAND, MAKEWPARAM(id, notification), (LPARAM)item(id), SMTO_NORMAL,
                               (UINT)scaled(timeout_ms), &result) != 0;
}

void until(const std::function<bool()>& done, const std::string& what, int timeout_ms)
{
    timeout_ms = scaled(timeout_ms);
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= timeout_ms) throw Failure("timed out waiting for " + what);
        Sleep(10);
    }
}

HWND wait_for_menu(int timeout_ms)
{
    timeout_ms = scaled(timeout_ms);
    for (int waited = 0;; waited += 10) {
        HWND menu = 0;
        EnumWindows(find_menu, (LPARAM)&menu);
        if (menu) return menu;
        if (waited >= timeout_ms) throw Failure("no menu came within " + std::to_string(timeout_ms) + " ms");
        Sleep(10);
    }
}

struct Search {
    std::string caption;
    HWND found;
    int count;       // windows of that caption seen
    bool all;        // go on after the first
};

static BOOL CALLBACK find_window(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(h)) return TRUE;
    if (window_text(h) == s->caption) {
        ++s->count;
        if (!s->found) s->found = h;
        return s->all;
    }
    return TRUE;
}

int windows_captioned(const std::string& caption)
{
    Search s{ caption, 0, 0, true };
    EnumWindows(find_window, (LPARAM)&s);
    return s.count;
}

static bool visible_window(const std::string& caption)
{
    Search s{ caption, 0, 0, false };
    EnumWindows(find_window, (LPARAM)&s);
    return s.found != 0;
}

Window wait_for(const std::string& caption, int timeout_ms)
{
    timeout_ms = scaled(timeout_ms);
    for (int waited = 0;; waited += 10) {
        Search s{ caption, 0, 0, false };
        EnumWindows(find_window, (LPARAM)&s);
        if (s.found) return Window(s.found);
        if (waited >= timeout_ms) throw Failure("no window \"" + caption + "\" came within " + std::to_string(timeout_ms) + " ms");
        Sleep(10);
    }
}

static BOOL CALLBACK close_dialogs(HWND h, LPARAM)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[64] = { 0 };
    GetClassNameA(h, cls, sizeof cls);
    if (pid == GetCurrentProcessId() && IsWindowVisible(h) && strcmp(cls, "#32770") == 0)
        PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

std::string drive(const std::function<void()>& action, const std::function<void()>& script, int timeout_ms)
{
    timeout_ms = scaled(timeout_ms);
    std::string failure;
    std::atomic<bool> action_done{ false };
    std::thread driver([&] {
        try {
            script();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            // Unblock the action: close whatever dialogs are still open until it returns.
            for (int waited = 0; !action_done && waited < timeout_ms; waited += 50) {
                EnumWindows(close_dialogs, 0);
                Sleep(50);
            }
        }
    });
    action();
    action_done = true;
    driver.join();
    return failure;
}

} // namespace ui
