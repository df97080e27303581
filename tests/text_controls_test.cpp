// One table of behaviours of text fields and combo boxes, for everything the module and the tests use:
// text, selection, the modified flag, the length limit, ES_NUMBER, typing, keys and paste, the
// notifications in their order, focus, the combo box's list and its field, and Tab, Enter and Escape
// in a dialog. The 32-bit run holds the stand-in controls of host/text_controls.cpp to it, the 64-bit
// run Wine's own: a difference between them fails here instead of hiding in a test of the module.
#include <gtest/gtest.h>
#include "text_controls.h"
#include "ui.h"
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// IDs of the controls in the dialog template DIALOG, which DialogBoxParamA loads from the test
// program itself. They must match the template, since control_name, notification_name and field_of
// all switch on them.
enum { SINGLE = 101, NUMBER = 102, MULTI = 103, DROPDOWN = 104, DROPLIST = 105, DIALOG = 950 };
// The dialog template's caption. ui::wait_for finds the dialog by it, so a template with another
// caption leaves every row to time out.
const char* const CAPTION = "Control behaviours";

// Guards g_log, which probe_proc fills on the test's thread, where the modal loop runs, while the
// script on the driver thread reads and clears it.
std::mutex g_mutex;
std::vector<std::string> g_log;   // the dialog's notifications, "<control>.<notification>"

// Appends one entry under the lock. It is called only from probe_proc, in the order the dialog
// procedure sees its WM_COMMAND messages.
void note(const std::string& s)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log.push_back(s);
}

// Joins the log with single blanks, in arrival order, into the string a row's notifications are
// compared with. Entries single.update and single.change give "single.update single.change"; an
// empty log gives "".
std::string notes()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string s;
    for (const auto& n : g_log) s += (s.empty() ? "" : " ") + n;
    return s;
}

// Empties the log. The test calls it before the dialog opens and again after a row's setup, so the
// focus notifications of the dialog's start and those of the setup stay out of the comparison.
void clear_notes()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log.clear();
}

// The name a control's entries start with, or "?" for an ID outside the table. IDOK and IDCANCEL
// never get here, for probe_proc logs them by themselves.
const char* control_name(int id)
{
    switch (id) {
    case SINGLE: return "single";
    case NUMBER: return "number";
    case MULTI: return "multi";
    case DROPDOWN: return "dropdown";
    case DROPLIST: return "droplist";
    }
    return "?";
}

// Scrolling notifications are left out: they follow the text's width on screen, which the stand-ins
// do not have, and nothing here or in the module uses them.
const char* notification_name(int id, int code)
{
    // A combo box's codes are named from the CBN_ set and any other control's from the EN_ set, so
    // each code is read by the kind of control that sent it.
    if (id == DROPDOWN || id == DROPLIST) {
        switch (code) {
        case CBN_SELCHANGE: return "selchange";
        case CBN_SETFOCUS: return "setfocus";
        case CBN_KILLFOCUS: return "killfocus";
        case CBN_EDITCHANGE: return "editchange";
        case CBN_EDITUPDATE: return "editupdate";
        case CBN_DROPDOWN: return "dropdown";
        case CBN_CLOSEUP: return "closeup";
        case CBN_SELENDOK: return "selendok";
        case CBN_SELENDCANCEL: return "selendcancel";
        // CBN_ERRSPACE is -1, while HIWORD gives 0 to 65535. Cast to WORD it becomes 0xFFFF, the
        // value that actually arrives, so the case can match.
        case (WORD)CBN_ERRSPACE: return "errspace";
        }
        // An unknown code is logged as "other", so it fails the comparison instead of being lost.
        return "other";
    }
    switch (code) {
    case EN_SETFOCUS: return "setfocus";
    case EN_KILLFOCUS: return "killfocus";
    case EN_CHANGE: return "change";
    case EN_UPDATE: return "update";
    case EN_MAXTEXT: return "maxtext";
    // Returning null here tells probe_proc to log nothing for these two codes.
    case EN_HSCROLL:
    case EN_VSCROLL: return nullptr;
    }
    return "other";
}

// Records each notification from the dialog's controls in the log. Returning TRUE from
// WM_INITDIALOG lets the system give the focus to the first control with a tab stop, SINGLE in
// this template. That is why rows whose action moves the focus elsewhere begin with
// single.killfocus.
INT_PTR CALLBACK probe_proc(HWND dialog, UINT message, WPARAM wp, LPARAM)
{
    if (message == WM_INITDIALOG) return TRUE;
    // FALSE leaves every other message to the dialog manager's default handling.
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wp), code = HIWORD(wp);
    // OK and Cancel are logged before EndDialog, which only marks the dialog to end once this
    // procedure returns; the focus leaves the field afterwards, hence "ok single.killfocus". In
    // the multi-line row, Enter first moves the focus to the default button, hence
    // "multi.killfocus ok".
    if (id == IDOK || id == IDCANCEL) {
        note(id == IDOK ? "ok" : "cancel");
        EndDialog(dialog, id);
    } else if (const char* name = notification_name(id, code)) {
        note(std::string(control_name(id)) + "." + name);
    }
    // Every WM_COMMAND counts as handled, whether logged or not.
    return TRUE;
}

// Adds the texts in the given order with CB_ADDSTRING. In the sorted DROPLIST they take their
// sorted places instead, so indexes there follow the sort.
void add_items(ui::Window& d, int id, const std::vector<const char*>& items)
{
    for (const char* s : items) SendMessageA(d.item(id), CB_ADDSTRING, 0, (LPARAM)s);
}

// The items' texts joined with commas and no blank: items b and d give "b,d", and an empty list
// gives "".
std::string items_of(ui::Window& d, int id)
{
    std::string s;
    for (int i = 0, n = d.count(id); i < n; ++i) s += (i ? "," : "") + d.item_text(id, i);
    return s;
}

// The clipboard's CF_TEXT, which is what Ctrl+X and Ctrl+C put there. It returns "(no clipboard)"
// when the clipboard cannot be opened and "" when it holds no text. The clipboard is opened with
// no owner and closed again before returning.
std::string clipboard_text()
{
    std::string s;
    if (!OpenClipboard(NULL)) return "(no clipboard)";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (auto* p = static_cast<const char*>(GlobalLock(h))) {
            s = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return s;
}

// The ID of the dialog's direct child that holds the focus, or that holds the focused window:
// focus in a combo box's edit part reads as the combo box's ID, 104. The focus is asked of the
// dialog's thread through GetGUIThreadInfo, since GetFocus on the driver thread would not see it.
// Returns 0 when the focus is on the dialog itself or outside it.
int focused_id(HWND dialog)
{
    GUITHREADINFO gi = { sizeof gi };
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, NULL), &gi);
    for (HWND w = gi.hwndFocus; w && w != dialog; w = GetParent(w))
        if (GetParent(w) == dialog) return GetDlgCtrlID(w);
    return 0;
}

// Sends a message to a control synchronously: the driver thread waits until the dialog's thread,
// which owns the control, has answered.
LRESULT send(ui::Window& d, int id, UINT message, WPARAM wp = 0, LPARAM lp = 0)
{
    return SendMessageA(d.item(id), message, wp, lp);
}

// Widened to long long so that both runs print the same digits; CB_ERR prints as -1.
std::string number(LRESULT r) { return std::to_string((long long)r); }

// Marks a row's field as not checked. -100 is no selection index, flag, item index or control ID
// that any row expects.
const int NOT_READ = -100;

// One row of the table. Rows are aggregate-initialized in field order and may stop after text,
// which leaves the later fields at NOT_READ and unchecked. A row that ends the dialog gives null
// for text and stops there.
struct Behaviour {
    const char* name;
    int control;                                   // the control read afterwards
    std::function<void(ui::Window&)> setup;        // before the notifications are recorded
    std::function<std::string(ui::Window&)> act;   // returns what it observed on the way ("" for nothing)
    const char* observed;
    const char* notifications;                     // in order; "ok" and "cancel" when the dialog ended
    const char* text;                              // the control's text afterwards; null: the dialog closed
    // Read from field_of the control with EM_GETSEL, so for DROPDOWN it is the selection of the
    // combo box's edit part. DROPLIST has no field, and its rows leave these at NOT_READ.
    int sel_start = NOT_READ, sel_end = NOT_READ;  // its field's selection
    int modified = NOT_READ;                       // its field's modified flag
    int current = NOT_READ;                        // a combo box's current item
    int focus = NOT_READ;                          // the control with the focus
};

// Lets googletest print a row by its name in failure messages, since the std::function members
// cannot be printed.
void PrintTo(const Behaviour& b, std::ostream* os) { *os << b.name; }

// The setup for rows that start from the dialog as it opened.
void nothing(ui::Window&) {}

// The field of a control: itself, or a combo box's edit part (ID 1001 in both runs).
HWND field_of(ui::Window& d, int id)
{
    // For DROPLIST, which has no edit part, and for every plain field, the control itself is
    // returned.
    HWND c = d.item(id);
    if (id == DROPDOWN) return GetDlgItem(c, 1001);
    return c;
}

// Built once, at the first call, as a function-local static; INSTANTIATE_TEST_SUITE_P calls it
// while the suite is registered. Each row reads: name, control, setup, act, observed,
// notifications, text, then selection start and end, modified flag, current item and focus.
const std::vector<Behaviour>& behaviours()
{
    static const std::vector<Behaviour> table = {
        // Typing.
        { "typing into an empty field", SINGLE, nothing, [](ui::Window& d) { d.type(SINGLE, "abc"); return std::string(); }, "",
          "single.update single.change single.update single.change single.update single.change", "abc", 3, 3, 1 },
        { "the first key replaces the text the focus selected", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "12345"); },
          [](ui::Window& d) { d.type(SINGLE, "9"); return std::string(); }, "", "single.update single.change", "9", 1, 1, 1 },
        { "Backspace deletes before the caret, and nothing at the start", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "abc"); d.focus(SINGLE); send(d, SINGLE, EM_SETSEL, 3, 3); },
          [](ui::Window& d) {
              // With the caret at 3, the first Backspace deletes c. With the caret at 0, the
              // second deletes nothing and reports nothing, so a single update and change pair is
              // expected, and the caret stays at 0.
              d.keys(SINGLE, "\b");
              send(d, SINGLE, EM_SETSEL, 0, 0);
              d.keys(SINGLE, "\b");
              return std::string();
          }, "", "single.update single.change", "ab", 0, 0, 1 },
        { "Delete deletes after the caret", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "abc"); d.focus(SINGLE); send(d, SINGLE, EM_SETSEL, 1, 1); },
          [](ui::Window& d) { d.press(VK_DELETE); return std::string(); }, "", "single.update single.change", "ac", 1, 1, 1 },
        { "Left, Home and End move the caret", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "abc"); d.focus(SINGLE); send(d, SINGLE, EM_SETSEL, 3, 3); },
          [](ui::Window& d) {
              // From "abc" with the caret at 3: Left puts the caret at 2, and X gives "abXc"; Home
              // and Y give "YabXc"; End and Z give "YabXcZ", with the caret at 6.
              d.press(VK_LEFT);
              d.keys(SINGLE, "X");
              d.press(VK_HOME);
              d.keys(SINGLE, "Y");
              d.press(VK_END);
              d.keys(SINGLE, "Z");
              return std::string();
          }, "", "single.update single.change single.update single.change single.update single.change", "YabXcZ", 6, 6, 1 },
        { "an arrow key ends a selection one step from its caret", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "abcdef"); d.focus(SINGLE); send(d, SINGLE, EM_SETSEL, 1, 4); },
          [](ui::Window& d) { d.press(VK_LEFT); return std::string(); }, "", "", "abcdef", 3, 3, 0 },
        { "a number field takes digits only", NUMBER, nothing,
          [](ui::Window& d) { d.type(NUMBER, "1a-2."); return std::string(); }, "",
          "single.killfocus number.setfocus number.update number.change number.update number.change", "12", 2, 2, 1 },
        { "typing past the limit: maxtext, and the text stays", SINGLE,
          [](ui::Window& d) { send(d, SINGLE, EM_LIMITTEXT, 3); },
          [](ui::Window& d) { d.type(SINGLE, "abcd"); return number(send(d, SINGLE, EM_GETLIMITTEXT)); }, "3",
          "single.update single.change single.update single.change single.update single.change "
          "single.maxtext single.update single.change", "abc", 3, 3, 1 },
        { "the limit is 30000 until set; a limit of 0 is the largest", SINGLE, nothing,
          [](ui::Window& d) {
              // Reads the limit before any is set, then again after EM_LIMITTEXT 0, and joins the
              // two into the observed string "30000 2147483646".
              std::string before = number(send(d, SINGLE, EM_GETLIMITTEXT));
              send(d, SINGLE, EM_LIMITTEXT, 0);
              return before + " " + number(send(d, SINGLE, EM_GETLIMITTEXT));
          }, "30000 2147483646", "", "", 0, 0, 0 },

        // Text set by a program, selection, the modified flag.
        { "setting the text clears the modified flag and tells of the change", SINGLE,
          [](ui::Window& d) { d.type(SINGLE, "x"); },
          [](ui::Window& d) { d.set_text(SINGLE, "hello"); return std::string(); }, "",
          "single.update single.change", "hello", 0, 0, 0 },
        { "setting a multi-line field's text tells nothing", MULTI, nothing,
          [](ui::Window& d) { d.set_text(MULTI, "one\r\ntwo"); return std::string(); }, "", "", "one\r\ntwo", 0, 0, 0 },
        { "a selection given backwards is read in order, and replaced", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "abcdef"); d.focus(SINGLE); },
          [](ui::Window& d) {
              // Start 4 and end 1 are read back as 1-4, and the X replaces bcd, leaving "aXef"
              // with the caret at 2.
              send(d, SINGLE, EM_SETSEL, 4, 1);
              DWORD s = 0, e = 0;
              send(d, SINGLE, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
              std::string got = std::to_string(s) + "-" + std::to_string(e);
              d.keys(SINGLE, "X");
              return got;
          }, "1-4", "single.update single.change", "aXef", 2, 2, 1 },
        { "a selection is cut to the text; -1 leaves only the caret", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "abc"); },
          [](ui::Window& d) {
              // End 100 is cut to the text's length, 3, so the read gives 1-3. The start of -1
              // then drops the selection and leaves the caret at 3, as the row expects.
              send(d, SINGLE, EM_SETSEL, 1, 100);
              DWORD s = 0, e = 0;
              send(d, SINGLE, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
              std::string got = std::to_string(s) + "-" + std::to_string(e);
              send(d, SINGLE, EM_SETSEL, (WPARAM)-1, 0);
              return got;
          }, "1-3", "", "abc", 3, 3, 0 },
        { "a replaced selection tells of the change and keeps to the limit", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "ab"); send(d, SINGLE, EM_LIMITTEXT, 4); send(d, SINGLE, EM_SETSEL, 2, 2); },
          [](ui::Window& d) { send(d, SINGLE, EM_REPLACESEL, TRUE, (LPARAM)"cdef"); return std::string(); }, "",
          "single.maxtext single.update single.change", "abcd", 4, 4, 1 },
        { "the modified flag can be cleared", SINGLE, [](ui::Window& d) { d.type(SINGLE, "a"); },
          [](ui::Window& d) { send(d, SINGLE, EM_SETMODIFY, FALSE); return std::string(); }, "", "", "a", 1, 1, 0 },

        // Paste, copy and cut.
        { "paste into a line takes the first line of the clipboard", SINGLE, nothing,
          [](ui::Window& d) { d.paste(SINGLE, "47.4647, 8.5492\r\nsecond line"); return std::string(); }, "",
          "single.update single.change", "47.4647, 8.5492", 15, 15, 1 },
        { "paste into a multi-line field takes it all", MULTI, nothing,
          [](ui::Window& d) { d.paste(MULTI, "First line\r\nsecond line"); return std::string(); }, "",
          "single.killfocus multi.setfocus multi.update multi.change", "First line\r\nsecond line", 23, 23, 1 },
        { "paste keeps to the limit", SINGLE, [](ui::Window& d) { send(d, SINGLE, EM_LIMITTEXT, 4); },
          [](ui::Window& d) { d.paste(SINGLE, "abcdef"); return std::string(); }, "",
          "single.maxtext single.update single.change", "abcd", 4, 4, 1 },
        { "Shift+Insert pastes", SINGLE, [](ui::Window& d) { d.set_text(SINGLE, "old"); },
          [](ui::Window& d) { d.paste(SINGLE, "new text", ui::Window::PasteBy::shift_insert); return std::string(); }, "",
          "single.update single.change", "new text", 8, 8, 1 },
        { "Paste of the context menu pastes", SINGLE, [](ui::Window& d) { d.set_text(SINGLE, "old"); },
          [](ui::Window& d) { d.paste(SINGLE, "new text", ui::Window::PasteBy::context_menu); return std::string(); }, "",
          "single.update single.change", "new text", 8, 8, 1 },
        { "paste of Unicode text the code page has", SINGLE, nothing,
          [](ui::Window& d) { d.paste(SINGLE, "47\xC2\xB0" "27'N"); return std::string(); }, "",
          "single.update single.change", "47\xB0" "27'N", 7, 7, 1 },
        { "Ctrl+X cuts the selection to the clipboard", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "abcd"); d.focus(SINGLE); send(d, SINGLE, EM_SETSEL, 1, 3); },
          [](ui::Window& d) { d.keys(SINGLE, "\x18"); return clipboard_text(); }, "bc", "single.update single.change", "ad", 1, 1, 1 },
        { "Ctrl+C copies and changes nothing", SINGLE,
          [](ui::Window& d) { d.set_text(SINGLE, "abcd"); d.focus(SINGLE); send(d, SINGLE, EM_SETSEL, 0, 2); },
          [](ui::Window& d) { d.keys(SINGLE, "\x03"); return clipboard_text(); }, "ab", "", "abcd", 0, 2, 0 },

        // Keys of the dialog.
        { "Enter in a line presses the default button", SINGLE, [](ui::Window& d) { d.type(SINGLE, "a"); },
          [](ui::Window& d) { d.enter(); d.wait_closed(); return std::string(); }, "", "ok single.killfocus", nullptr },
        { "Enter in a multi-line field presses the default button, the focus moving to it", MULTI,
          [](ui::Window& d) { d.type(MULTI, "a"); },
          [](ui::Window& d) { d.enter(); d.wait_closed(); return std::string(); }, "", "multi.killfocus ok", nullptr },
        { "Escape in a multi-line field cancels the dialog", MULTI, [](ui::Window& d) { d.type(MULTI, "a"); },
          [](ui::Window& d) { d.escape(); d.wait_closed(); return std::string(); }, "", "cancel multi.killfocus", nullptr },
        { "Tab leaves a line for the next field, its text selected", NUMBER,
          [](ui::Window& d) { d.set_text(NUMBER, "123"); },
          [](ui::Window& d) { d.press(VK_TAB); return std::string(); }, "", "single.killfocus number.setfocus", "123", 0, 3, 0,
          NOT_READ, NUMBER },
        { "Tab leaves a multi-line field for the combo box", DROPDOWN, [](ui::Window& d) { d.type(MULTI, "a"); },
          [](ui::Window& d) { d.press(VK_TAB); return std::string(); }, "", "multi.killfocus dropdown.setfocus", "", 0, 0, 0,
          -1, DROPDOWN },
        { "Return and Tab as characters are left to the dialog in its multi-line field", MULTI,
          [](ui::Window& d) { d.type(MULTI, "a"); },
          [](ui::Window& d) { d.keys(MULTI, "\r\t"); return std::string(); }, "", "", "a", 1, 1, 1, NOT_READ, MULTI },

        // Combo box with a field.
        { "typing into a combo box's field", DROPDOWN, [](ui::Window& d) { add_items(d, DROPDOWN, { "alpha", "beta" }); },
          [](ui::Window& d) { d.type(DROPDOWN, "be"); return std::string(); }, "",
          "single.killfocus dropdown.setfocus dropdown.editupdate dropdown.editchange dropdown.editupdate dropdown.editchange",
          "be", 2, 2, 1, -1, DROPDOWN },
        { "choosing an item by program fills the field and tells nothing", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "alpha", "beta", "gamma" }); },
          [](ui::Window& d) { return number(send(d, DROPDOWN, CB_SETCURSEL, 1)) + " " + number(send(d, DROPDOWN, CB_SETCURSEL, 7)); },
          "1 -1", "", "beta", 0, 0, 0, 1 },
        { "choosing no item empties the field", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "alpha", "beta" }); send(d, DROPDOWN, CB_SETCURSEL, 1); },
          [](ui::Window& d) { return number(send(d, DROPDOWN, CB_SETCURSEL, (WPARAM)-1)); }, "-1", "", "", 0, 0, 0, -1 },
        { "typing after a choice leaves no item chosen", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "alpha", "beta" }); d.focus(DROPDOWN); send(d, DROPDOWN, CB_SETCURSEL, 0); },
          [](ui::Window& d) { d.type(DROPDOWN, "a"); return std::string(); }, "", "dropdown.editupdate dropdown.editchange", "a",
          1, 1, 1, -1 },
        { "the list drops with F4, follows the arrow and closes with Enter", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "alpha", "beta", "gamma" }); d.focus(DROPDOWN); send(d, DROPDOWN, CB_SETCURSEL, 0); },
          [](ui::Window& d) {
              // F4 drops the list (1), Down makes beta current, and Return closes the list (0).
              // The field then holds beta with all of it selected, 0 to 4.
              d.press(VK_F4);
              std::string dropped = number(send(d, DROPDOWN, CB_GETDROPPEDSTATE));
              d.press(VK_DOWN);
              d.press(VK_RETURN);
              return dropped + " " + number(send(d, DROPDOWN, CB_GETDROPPEDSTATE));
          }, "1 0", "dropdown.dropdown dropdown.selchange dropdown.selendok dropdown.closeup", "beta", 0, 4, 0, 1, DROPDOWN },
        { "typing into the dropped list chooses the item it begins; Escape closes it", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "alpha", "beta" }); d.focus(DROPDOWN); },
          [](ui::Window& d) {
              // With the list dropped, b goes into the field and makes beta, the item it begins,
              // current. Escape closes the list with selendcancel, and the field keeps b.
              d.press(VK_F4);
              d.keys(DROPDOWN, "b");
              std::string chosen = number(send(d, DROPDOWN, CB_GETCURSEL));
              d.press(VK_ESCAPE);
              return chosen;
          }, "1", "dropdown.dropdown dropdown.editupdate dropdown.editchange dropdown.selendcancel dropdown.closeup", "b", 1, 1, 1,
          1, DROPDOWN },
        { "emptying the list empties the field, quietly", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "alpha" }); send(d, DROPDOWN, CB_SETCURSEL, 0); },
          [](ui::Window& d) { send(d, DROPDOWN, CB_RESETCONTENT); return number(send(d, DROPDOWN, CB_GETCOUNT)); }, "0", "", "", 0, 0,
          0, -1 },
        { "deleting items before and at the current one", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "a", "b", "c", "d" }); send(d, DROPDOWN, CB_SETCURSEL, 2); },
          [](ui::Window& d) {
              // List a, b, c, d with c current. Deleting index 0 returns 3 items left and moves c
              // to index 1. Deleting index 1, which is c itself, returns 2 and leaves no item
              // current. Index 5 is past the end and gives -1. The field keeps c.
              std::string s = number(send(d, DROPDOWN, CB_DELETESTRING, 0));
              s += " " + number(send(d, DROPDOWN, CB_GETCURSEL));
              s += " " + number(send(d, DROPDOWN, CB_DELETESTRING, 1));
              s += " " + number(send(d, DROPDOWN, CB_DELETESTRING, 5));
              return s + " " + items_of(d, DROPDOWN);
          }, "3 1 2 -1 b,d", "", "c", 0, 0, 0, -1 },
        { "finding and selecting by text, letter case aside, from after a start", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "Alpha", "beta", "alphabet" }); },
          [](ui::Window& d) {
              // From -1 the search covers the whole list: ALP finds Alpha at 0 by prefix, letter
              // case aside. From 0 it starts after Alpha and finds alphabet at 2. The exact search
              // from 0 wraps round to Alpha at 0. alp matches no whole item, giving -1. BE selects
              // beta at 1 and fills the field. Item 1's data is 0, as CB_ADDSTRING left it.
              std::string s = number(send(d, DROPDOWN, CB_FINDSTRING, (WPARAM)-1, (LPARAM)"ALP"));
              s += " " + number(send(d, DROPDOWN, CB_FINDSTRING, 0, (LPARAM)"alp"));
              s += " " + number(send(d, DROPDOWN, CB_FINDSTRINGEXACT, 0, (LPARAM)"ALPHA"));
              s += " " + number(send(d, DROPDOWN, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"alp"));
              s += " " + number(send(d, DROPDOWN, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"BE"));
              return s + " " + number(send(d, DROPDOWN, CB_GETITEMDATA, 1));
          }, "0 2 0 -1 1 0", "", "beta", 0, 0, 0, 1 },
        { "item data is kept with its item", DROPDOWN,
          [](ui::Window& d) { add_items(d, DROPDOWN, { "a", "b" }); },
          [](ui::Window& d) {
              // 0x12345 is 74565. Inserting z at index 0 moves b to index 2 along with its data;
              // index 9 is past the end and gives -1.
              send(d, DROPDOWN, CB_SETITEMDATA, 1, 0x12345);
              send(d, DROPDOWN, CB_INSERTSTRING, 0, (LPARAM)"z");
              return number(send(d, DROPDOWN, CB_GETITEMDATA, 2)) + " " + number(send(d, DROPDOWN, CB_GETITEMDATA, 9)) + " " +
                     items_of(d, DROPDOWN);
          }, "74565 -1 z,a,b", "", "", 0, 0, 0, -1 },
        { "a limit on the field; its maxtext comes as errspace", DROPDOWN, [](ui::Window& d) { send(d, DROPDOWN, CB_LIMITTEXT, 2); },
          [](ui::Window& d) { d.type(DROPDOWN, "abc"); return std::string(); }, "",
          "single.killfocus dropdown.setfocus dropdown.editupdate dropdown.editchange dropdown.editupdate dropdown.editchange "
          "dropdown.errspace dropdown.editupdate dropdown.editchange",
          "ab", 2, 2, 1, -1 },

        // Drop-down list.
        { "a sorted list orders its items whatever their letter case", DROPLIST, nothing,
          [](ui::Window& d) {
              // CB_ADDSTRING returns the index each text took in the sorted list: Charlie 0, alpha
              // 0 before it, Bravo 1, then bravo 1 again, ahead of Bravo, giving
              // alpha,bravo,Bravo,Charlie.
              std::string s;
              for (const char* t : { "Charlie", "alpha", "Bravo", "bravo" })
                  s += number(send(d, DROPLIST, CB_ADDSTRING, 0, (LPARAM)t)) + " ";
              return s + items_of(d, DROPLIST);
          }, "0 0 1 1 alpha,bravo,Bravo,Charlie", "", "", NOT_READ, NOT_READ, NOT_READ, -1 },
        { "arrow keys choose in a closed list, the first one its first item", DROPLIST,
          [](ui::Window& d) { add_items(d, DROPLIST, { "alpha", "bravo", "charlie" }); d.focus(DROPLIST); },
          [](ui::Window& d) {
              // With no current item, the first Down chooses item 0, which is read at once. Two
              // more reach charlie, and the fourth, at the last item, still reports selendok and
              // selchange, four pairs in all.
              d.press(VK_DOWN);
              std::string s = number(send(d, DROPLIST, CB_GETCURSEL));
              d.press(VK_DOWN);
              d.press(VK_DOWN);
              d.press(VK_DOWN);
              return s;
          }, "0",
          "droplist.selendok droplist.selchange droplist.selendok droplist.selchange droplist.selendok droplist.selchange "
          "droplist.selendok droplist.selchange",
          "charlie", NOT_READ, NOT_READ, NOT_READ, 2, DROPLIST },
        { "a letter chooses the next item it begins", DROPLIST,
          [](ui::Window& d) { add_items(d, DROPLIST, { "alpha", "bravo", "beta" }); d.focus(DROPLIST); },
          [](ui::Window& d) { d.keys(DROPLIST, "b"); return std::string(); }, "", "droplist.selendok droplist.selchange", "beta",
          NOT_READ, NOT_READ, NOT_READ, 1, DROPLIST },
        { "the list's text is its current item's", DROPLIST, [](ui::Window& d) { add_items(d, DROPLIST, { "x", "yy" }); },
          [](ui::Window& d) {
              // With no item current the text is empty, length 0, giving "/0"; after CB_SETCURSEL
              // 1 the length is that of yy, 2.
              std::string before = d.text(DROPLIST) + "/" + number(GetWindowTextLengthA(d.item(DROPLIST)));
              send(d, DROPLIST, CB_SETCURSEL, 1);
              return before + " " + number(GetWindowTextLengthA(d.item(DROPLIST)));
          }, "/0 2", "", "yy", NOT_READ, NOT_READ, NOT_READ, 1 },
        { "the focus on a list and away from it", DROPLIST, nothing,
          [](ui::Window& d) { d.focus(DROPLIST); d.focus(SINGLE); return std::string(); }, "",
          "single.killfocus droplist.setfocus droplist.selendcancel droplist.killfocus single.setfocus", "", NOT_READ, NOT_READ, NOT_READ, -1, SINGLE },
    };
    return table;
}

class TextControls : public ::testing::TestWithParam<Behaviour> {};

// Opens the dialog modally on the test's thread through ui::drive, while the script runs the row
// on the driver thread and copies what it reads into the locals. The locals are compared only
// after the driver is done.
TEST_P(TextControls, BehaveAsTheTableSays)
{
    const Behaviour& b = GetParam();
    std::string observed, notified, text;
    DWORD sel_start = 0, sel_end = 0;
    // Values that no read gives: EM_GETMODIFY gives 0 or 1, and CB_GETCURSEL gives -1 or an index.
    // So a read that was skipped when it should have run shows as a mismatch.
    int modified = -1, current = -2, focus = 0;
    clear_notes();
    // DialogBoxParamA loads template DIALOG from the program's own module, with no owner, and
    // returns once probe_proc calls EndDialog.
    std::string failure = ui::drive([] { DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(DIALOG), NULL, probe_proc, 0); },
                                    [&] {
        auto d = ui::wait_for(CAPTION);
        b.setup(d);
        // Cleared after setup, so the log holds only what act caused.
        clear_notes();
        observed = b.act(d);
        notified = notes();
        // A row without text ended the dialog in act, so there is nothing left to read.
        if (!b.text) return;
        text = d.text(b.control);
        HWND field = field_of(d, b.control);
        // EM_ messages go to the edit field, and a drop-down list has none.
        if (b.control != DROPLIST) {
            SendMessageA(field, EM_GETSEL, (WPARAM)&sel_start, (LPARAM)&sel_end);
            modified = (int)SendMessageA(field, EM_GETMODIFY, 0, 0);
        }
        if (b.control == DROPDOWN || b.control == DROPLIST) current = (int)send(d, b.control, CB_GETCURSEL);
        // Read before Cancel is clicked, since the click could move the focus.
        focus = focused_id(d.handle());
        // Closing the dialog lets DialogBoxParamA return, so that ui::drive can end.
        d.click("Cancel");
        d.wait_closed();
    });
    // The copied values mean nothing when the driver failed, so the row stops here.
    ASSERT_EQ(failure, "");
    EXPECT_EQ(observed, b.observed);
    EXPECT_EQ(notified, b.notifications);
    // Rows that closed the dialog are checked by their observed text and notifications only.
    if (!b.text) return;
    EXPECT_EQ(text, b.text);
    if (b.sel_start != NOT_READ) {
        EXPECT_EQ((int)sel_start, b.sel_start) << "selection start";
        EXPECT_EQ((int)sel_end, b.sel_end) << "selection end";
    }
    if (b.modified != NOT_READ) EXPECT_EQ(modified, b.modified) << "modified flag";
    if (b.current != NOT_READ) EXPECT_EQ(current, b.current) << "current item";
    if (b.focus != NOT_READ) EXPECT_EQ(focus, b.focus) << "focus";
}

// Each row becomes a test named after it, with every character other than a letter or digit
// replaced by an underscore, since googletest takes only those in names: "the modified flag can be
// cleared" becomes the_modified_flag_can_be_cleared.
INSTANTIATE_TEST_SUITE_P(Table, TextControls, ::testing::ValuesIn(behaviours()),
                         [](const ::testing::TestParamInfo<Behaviour>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return n;
                         });

// Which controls the table ran against: the stand-ins exactly in 32-bit code.
TEST(TextControlsInUse, AreTheStandInsIn32BitCodeOnly)
{
    // Expects true exactly in a build with 4-byte pointers, the 32-bit run, and false in the
    // 64-bit one.
    EXPECT_EQ(vantor::standin_text_controls_in_use(), sizeof(void*) == 4);
}

} // namespace
