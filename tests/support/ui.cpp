#include "ui.h"
#include <atomic>
#include <thread>
#include <vector>

namespace ui {

static std::string window_text(HWND h)
{
    char buf[4096] = { 0 };
    SendMessageTimeoutA(h, WM_GETTEXT, sizeof buf, (LPARAM)buf, SMTO_ABORTIFHUNG, 2000, NULL);
    return buf;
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

void Window::focus(int id) { SendMessageA(h_, WM_NEXTDLGCTL, (WPARAM)item(id), TRUE); }

void Window::type(int id, const std::string& text)
{
    HWND c = item(id);
    focus(id);
    SendMessageA(c, EM_SETSEL, 0, -1);
    SendMessageA(c, WM_CHAR, VK_BACK, 0);   // clears the selection, as a pilot's first key would replace it
    for (unsigned char ch : text) SendMessageA(c, WM_CHAR, ch, 0);
}

void Window::set_text(int id, const std::string& text)
{
    HWND c = item(id);
    SendMessageA(c, WM_SETTEXT, 0, (LPARAM)text.c_str());
}

void Window::keys(int id, const std::string& text)
{
    HWND c = item(id);
    for (unsigned char ch : text) SendMessageA(c, WM_CHAR, ch, 0);
}

static bool visible_window(const std::string& caption);

bool Window::leave(int id, const std::string& refusal_caption)
{
    focus(id);
    // The move is sent from a thread of its own: a refusal's message box holds it until answered.
    std::atomic<bool> moved{ false };
    HWND dialog = h_;
    std::thread mover([&] {
        SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
        moved = true;
    });
    for (int waited = 0;; waited += 10) {
        if (moved) {
            mover.join();
            return true;
        }
        if (visible_window(refusal_caption)) {
            mover.detach();   // it returns once the box is answered
            return false;
        }
        if (waited >= 20000) {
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

static HWND focused_in(HWND dialog)
{
    GUITHREADINFO gi = { sizeof gi };
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, NULL), &gi) && gi.hwndFocus) return gi.hwndFocus;
    return dialog;
}

void Window::enter()
{
    HWND f = focused_in(h_);
    PostMessageA(f, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(f, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

void Window::escape()
{
    HWND f = focused_in(h_);
    PostMessageA(f, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(f, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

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
    for (int waited = 0; exists() && IsWindowVisible(h_); waited += 10) {
        if (waited >= timeout_ms) throw Failure("\"" + caption() + "\" did not close");
        Sleep(10);
    }
}

bool Window::command(int id, int notification, int timeout_ms) const
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(h_, WM_COMMAND, MAKEWPARAM(id, notification), (LPARAM)item(id), SMTO_NORMAL,
                               (UINT)timeout_ms, &result) != 0;
}

void until(const std::function<bool()>& done, const std::string& what, int timeout_ms)
{
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= timeout_ms) throw Failure("timed out waiting for " + what);
        Sleep(10);
    }
}

struct Search {
    std::string caption;
    HWND found;
};

static BOOL CALLBACK find_window(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(h)) return TRUE;
    if (window_text(h) == s->caption) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

static bool visible_window(const std::string& caption)
{
    Search s{ caption, 0 };
    EnumWindows(find_window, (LPARAM)&s);
    return s.found != 0;
}

Window wait_for(const std::string& caption, int timeout_ms)
{
    for (int waited = 0;; waited += 10) {
        Search s{ caption, 0 };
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
