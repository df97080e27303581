// Acts as a pilot on the process's dialogs and message boxes from a second thread, while the test's
// own thread runs the host (and so the modal dialog loops). Every wait has a time limit.
#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

namespace ui {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every wait measured in wall time, here and in the tests, is stretched by KIV_TIME_SCALE: how many
// times slower than a usual machine this run is (scripts/time-scale.sh; 1 when unset, about 10 in the
// emulated machine), so that a slow CPU makes a test slower, not failing. The limits below are a
// usual machine's.
int time_scale();
inline int scaled(int ms) { return ms * time_scale(); }

class Window {
public:
    Window() = default;
    explicit Window(HWND h) : h_(h) {}
    HWND handle() const { return h_; }
    bool exists() const { return h_ && IsWindow(h_); }
    std::string caption() const;

    HWND item(int id) const;                       // throws when the control is missing
    HWND button(const std::string& caption) const; // by its caption, "&" included

    // Typing goes as a keyboard's does: each character is posted to the focused control and taken from
    // the dialog's queue by its own message loop; these return once the loop has taken the last one.
    void type(int id, const std::string& text);    // focus, select all, then one keystroke per character
    void keys(int id, const std::string& text);    // more keystrokes into the field, which has the focus
    void press(int virtual_key);                   // a key (Delete, Home, arrows...) on the focused control
    // The pilot copies `text` (UTF-8) from elsewhere, selects all of the field and pastes it: with
    // Ctrl+V, with Shift+Insert, or with Paste from the field's context menu.
    enum class PasteBy { ctrl_v, shift_insert, context_menu };
    void paste(int id, const std::string& text, PasteBy how = PasteBy::ctrl_v);
    // The whole text at once, as a program sets it (not a pilot's action: no modified flag).
    void set_text(int id, const std::string& text);
    // The focus moves on from the field to the next control. True when the dialog took that; false
    // when the field was refused: a message box with `refusal_caption` is then open, unanswered.
    bool leave(int id, const std::string& refusal_caption);
    void focus(int id);
    void click(int id);
    void click(const std::string& caption);
    void check(int id, bool on);                   // clicks the box when its state differs
    void pick(int id, const std::string& text);    // list or combo box item, by text
    void pick(int id, int index);                  // ... by index
    void enter();                                  // Enter on the focused control
    void escape();                                 // Escape on the focused control

    std::string text(int id) const;
    bool checked(int id) const;
    bool enabled(int id) const;
    int count(int id) const;                       // items of a list or combo box
    std::string item_text(int id, int index) const;

    // A message box's text, and answering it with one of its buttons (IDOK, IDYES, ...).
    std::string message() const;
    void answer(int button);

    void wait_closed(int timeout_ms = 5000) const;

    // Sends the dialog a command from a control and waits at most `timeout_ms` for the dialog
    // procedure to return: false when it did not (it opened a message box, say).
    bool command(int id, int notification, int timeout_ms = 2000) const;

private:
    HWND h_ = 0;
};

// The window with the keyboard focus on the dialog's thread (the dialog itself when none has it).
HWND focused_in(HWND dialog);

// A key pressed and released on `target`, with the character the key gives when the control takes it.
void post_key(HWND target, int virtual_key);

// Puts `text` on the clipboard: UTF-8, or when it is not, bytes as the system's code page reads them.
// False when the clipboard did not take it.
bool set_clipboard(HWND owner, const std::string& text);

// Waits until the thread of `window` has taken every message posted to it so far (also from within a
// message box or menu it runs meanwhile). Throws when it does not within ten seconds.
void settle(HWND window);
// The same, giving up (false) as soon as `stop` is set: the thread may have left the dialog's loop
// and take nothing more for a while.
bool settle(HWND window, const std::atomic<bool>& stop);

// Waits until `done` holds: the dialog answers a posted click on its own thread. Throws when it does
// not within the time.
void until(const std::function<bool()>& done, const std::string& what, int timeout_ms = 5000);

// How many visible top-level windows of this process have that caption.
int windows_captioned(const std::string& caption);

// A popup menu of this process on the screen, waited for; throws when none comes in the time.
HWND wait_for_menu(int timeout_ms = 5000);
// How many popup menus of this process are on the screen (a menu and its open submenus).
int menus_shown();

// The next visible top-level window of this process with that caption.
Window wait_for(const std::string& caption, int timeout_ms = 5000);

// Runs `action` on this thread and `script` on a driver thread; returns the driver's failure text, or
// an empty string. When the script fails, every window it left open is closed so the action returns.
std::string drive(const std::function<void()>& action, const std::function<void()>& script, int timeout_ms = 20000);

} // namespace ui

// In a test: EXPECT_UI(action, script) fails the test with the driver's message.
#define EXPECT_UI(action, script)                          \
    do {                                                   \
        std::string ui_failure_ = ui::drive(action, script); \
        EXPECT_EQ(ui_failure_, "");                        \
    } while (0)
