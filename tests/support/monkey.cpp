#include "monkey.h"
#include "ui.h"
#include <string.h>
#include <set>
#include <thread>
#include <vector>

namespace monkey {

namespace {

// The dialogs a pilot meets, the module's and the host's; any other dialog window is a message box.
const char* const DIALOGS[] = {
    "Go to exact location...", "Select Flight...", "Save Flight...", "Autopilot", "Navigation Radios",
    "Communications Radios", "Kiv Rivuror Options...", "About Kiv Rivuror...", "Time and Weather",
    "Advanced Information", "Airfields", "Mission Builder",
};

std::string caption_of(HWND h)
{
    char text[256] = { 0 };
    GetWindowTextA(h, text, sizeof text);
    return text;
}

bool is_dialog_class(HWND h)
{
    char cls[16] = { 0 };
    GetClassNameA(h, cls, sizeof cls);
    return strcmp(cls, "#32770") == 0;
}

struct Found {
    HWND window;
};

BOOL CALLBACK find_active(HWND h, LPARAM lp)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(h) || !IsWindowEnabled(h) || !is_dialog_class(h)) return TRUE;
    reinterpret_cast<Found*>(lp)->window = h;
    return FALSE;
}

// The dialog or message box that takes the pilot's input now: the topmost enabled one.
HWND active_dialog()
{
    Found f{ 0 };
    EnumWindows(find_active, (LPARAM)&f);
    return f.window;
}

bool is_known_dialog(const std::string& caption)
{
    for (const char* d : DIALOGS)
        if (caption == d) return true;
    return false;
}

std::string class_of(HWND h)
{
    char cls[32] = { 0 };
    GetClassNameA(h, cls, sizeof cls);
    return cls;
}

// The controls of a dialog a pilot can use: enabled and visible, by kind.
struct Controls {
    std::vector<HWND> fields, buttons, lists, combos;
};

Controls controls_of(HWND dialog)
{
    Controls c;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowEnabled(h) || !IsWindowVisible(h)) continue;
        const std::string cls = class_of(h);
        const LONG style = GetWindowLongA(h, GWL_STYLE);
        if (_stricmp(cls.c_str(), "Edit") == 0) c.fields.push_back(h);
        else if (_stricmp(cls.c_str(), "ListBox") == 0) c.lists.push_back(h);
        else if (_stricmp(cls.c_str(), "ComboBox") == 0) c.combos.push_back(h);
        else if (_stricmp(cls.c_str(), "Button") == 0 && (style & BS_TYPEMASK) != BS_GROUPBOX) c.buttons.push_back(h);
    }
    return c;
}

template <typename T>
const T& any(std::mt19937& rng, const std::vector<T>& v)
{
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
}

// One random thing a pilot does in a dialog. Everything that may bring a message box (a focus
// change, a click, a key) is posted, and the dialog's thread is let take it, so that a box it opens
// is met at the next step instead of holding this thread.
void act(HWND dialog, std::mt19937& rng, const std::atomic<bool>& done)
{
    Controls c = controls_of(dialog);
    std::vector<HWND> typable = c.fields;
    for (HWND combo : c.combos)
        if (HWND edit = GetWindow(combo, GW_CHILD)) typable.push_back(edit);
    const int choice = std::uniform_int_distribution<int>(0, 9)(rng);
    if (choice <= 3 && !typable.empty()) {   // type, or paste, into a field
        HWND field = any(rng, typable);
        HWND control = GetParent(field) == dialog ? field : GetParent(field);
        PostMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)control, TRUE);
        if (!ui::settle(dialog, done)) return;
        const std::string text = random_text(rng, std::uniform_int_distribution<int>(0, 3)(rng) ? 12 : 400);
        if (choice == 3) {
            ui::set_clipboard(dialog, text);
            PostMessageA(field, WM_CHAR, 0x16, 1);
        } else {
            PostMessageA(field, WM_CHAR, '\b', 1);
            for (unsigned char ch : text) PostMessageA(field, WM_CHAR, ch, 1);
        }
    } else if (choice <= 5 && !c.buttons.empty()) {   // click
        PostMessageA(any(rng, c.buttons), BM_CLICK, 0, 0);
    } else if (choice == 6 && (!c.lists.empty() || !c.combos.empty())) {   // pick from a list
        const bool combo = c.lists.empty() || (!c.combos.empty() && rng() % 2);
        HWND list = combo ? any(rng, c.combos) : any(rng, c.lists);
        const LRESULT n = SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        if (n > 0) {
            const WPARAM at = std::uniform_int_distribution<LRESULT>(0, n - 1)(rng);
            SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, at, 0);
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), combo ? CBN_SELCHANGE : LBN_SELCHANGE), (LPARAM)list);
        }
    } else {   // a key on the focused control
        static const int KEYS[] = { VK_TAB, VK_TAB, VK_RETURN, VK_ESCAPE, VK_DOWN, VK_UP, VK_DELETE, VK_BACK, VK_HOME, VK_F4 };
        ui::post_key(ui::focused_in(dialog), KEYS[std::uniform_int_distribution<int>(0, 9)(rng)]);
    }
    ui::settle(dialog, done);
}

// A message box: one of its buttons.
void answer(HWND box, std::mt19937* rng)
{
    std::vector<int> buttons;
    for (int id : { IDOK, IDCANCEL, IDYES, IDNO })
        if (GetDlgItem(box, id)) buttons.push_back(id);
    if (buttons.empty()) buttons.push_back(IDCANCEL);
    // Scripted: the harmless answer (no deletion).
    const int id = rng ? any(*rng, buttons) : (GetDlgItem(box, IDCANCEL) ? IDCANCEL : buttons[0]);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(box, id));
}

} // namespace

std::string random_text(std::mt19937& rng, size_t max)
{
    static const char* const PIECES[] = {
        "0", "1", "7", "9", "12", "360", "99999", "-", ".", ",", ":", ";", "/", " ", "N", "S", "E", "W", "e", "x",
        "\xB0", "\xBA", "'", "\"", "\x92", "\x94", "\xFF", "\x80", "\xC2\xB0", "nan", "inf", "-0", "1e308", "118.000",
        "114.85", "0350", "7777", "47.46468, 8.54921", "N47 27.88 E008 32.95", "33\xB0" "52'S 151\xB0" "12'E", "\t",
    };
    std::string s;
    const size_t length = std::uniform_int_distribution<size_t>(0, max)(rng);
    while (s.size() < length) s += PIECES[std::uniform_int_distribution<size_t>(0, sizeof PIECES / sizeof *PIECES - 1)(rng)];
    if (s.size() > length) s.resize(length);
    return s;
}

Counts run(const std::function<void()>& action, std::mt19937* rng, const Script* script)
{
    std::atomic<bool> done{ false };
    Counts counts;
    // The thread's own generator: the test's stays with the test's thread.
    std::mt19937 own(rng ? (*rng)() : 1);
    std::thread pilot([&] {
        std::set<HWND> scripted;
        int actions_here = 0;
        HWND last = 0;
        int budget = 0;
        while (!done) {
            HWND top = active_dialog();
            if (!top) {
                Sleep(5);
                continue;
            }
            const std::string caption = caption_of(top);
            try {
                if (!is_known_dialog(caption)) {
                    ++counts.boxes;
                    answer(top, rng ? &own : nullptr);
                    ui::settle(top, done);
                    continue;
                }
                if (top != last) {
                    last = top;
                    ++counts.dialogs;
                    actions_here = 0;
                    budget = rng ? std::uniform_int_distribution<int>(0, 14)(own) : 0;
                }
                if (!rng && script && script->steps && !scripted.count(top)) {
                    scripted.insert(top);
                    script->steps(top, caption);
                    continue;
                }
                if (actions_here < budget) {
                    ++actions_here;
                    ++counts.actions;
                    act(top, own, done);
                } else {
                    // Done with it: Cancel, as a pilot closes any of these.
                    PostMessageA(top, WM_COMMAND, IDCANCEL, (LPARAM)GetDlgItem(top, IDCANCEL));
                    if (GetDlgItem(top, IDCANCEL) == NULL) {   // the host's own dialogs: their close button
                        for (HWND b = GetWindow(top, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
                            if (class_of(b) == "Button" && IsWindowEnabled(b)) {
                                char text[32] = { 0 };
                                GetWindowTextA(b, text, sizeof text);
                                if (!strcmp(text, "E&xit") || !strcmp(text, "Close") || !strcmp(text, "Cancel"))
                                    PostMessageA(b, BM_CLICK, 0, 0);
                            }
                    }
                    ui::settle(top, done);
                }
            } catch (const std::exception&) {
                Sleep(20);   // the window went while it was being used: look again
            }
        }
    });
    action();
    done = true;
    pilot.join();
    return counts;
}

} // namespace monkey
