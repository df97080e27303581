#include "cockpit.h"
#include "../module/host.h"
#include "../module/globals.h"
#include "../module/dialog.h"
#include <stdarg.h>
#include "../common/numbers.h"
#include <string.h>

int kiv_metric(void) { return host_field<uint16_t>(HOST_UNITS_SETTING) == 2; }

// Fields that lose the focus while this is above 0 are not validated: a refused field's message box
// and the focus going back to it take the focus from other fields on the way.
static int __m_quiet;
// Set once the dialog is ending: its fields lose the focus as it goes away.
static int __m_ending;

int __x_SetSelectFocus(HWND dialog, WPARAM wparam)
{
    HWND field = GetDlgItem(dialog, LOWORD(wparam));
    ++__m_quiet;
    SetFocus(field);
    --__m_quiet;
    SendMessageA(field, EM_SETSEL, 0, -1);
    return 1;
}

// What the open dialog's controls showed when it was filled (the autopilot's are the most: five
// fields, ten boxes and a list).
enum { SHOWN_FIELDS = 16 };
static struct {
    int id;
    char text[FIELD_CHARS];
} __m_shown[SHOWN_FIELDS];
static int __m_shownc;

int kiv_cockpit_dialog(int resource, DLGPROC procedure)
{
    if (__x_dialog_open())   // declined: the open dialog's state is left alone
        return __x_run_dialog(resource, procedure);
    __m_ending = 0;
    __m_shownc = 0;
    const int result = __x_run_dialog(resource, procedure);
    __m_ending = 0;
    return result;
}

void kiv_field_text(HWND dialog, int id, char text[FIELD_CHARS])
{
    memset(text, 0, FIELD_CHARS);
    GetDlgItemTextA(dialog, id, text, FIELD_CHARS);
}

int kiv_parse_field(HWND dialog, int id, uint32_t code, uint32_t* value)
{
    char text[FIELD_CHARS];
    kiv_field_text(dialog, id, text);
    *value = 0;
    return host_parse_value(text, code, value) == 0;
}

void kiv_format_field(HWND dialog, int id, const void* value, uint32_t code)
{
    char text[FIELD_CHARS];
    memset(text, 0, sizeof text);
    host_format_value(value, code, text);
    text[FIELD_CHARS - 1] = 0;
    SetDlgItemTextA(dialog, id, text);
}

// What a control shows, as text: a check box's state, or its text (a drop-down list's is the item
// chosen).
static void shown_state(HWND dialog, int id, char text[FIELD_CHARS])
{
    char cls[16] = { 0 };
    GetClassNameA(GetDlgItem(dialog, id), cls, sizeof cls);
    if (_stricmp(cls, "Button") == 0)
        kiv_format(text, FIELD_CHARS, "%u", IsDlgButtonChecked(dialog, id));
    else
        kiv_field_text(dialog, id, text);
}

void kiv_note_shown(HWND dialog, int id)
{
    if (__m_shownc == SHOWN_FIELDS)
        return;
    __m_shown[__m_shownc].id = id;
    shown_state(dialog, id, __m_shown[__m_shownc].text);
    ++__m_shownc;
}

int kiv_changed(HWND dialog, int id)
{
    char text[FIELD_CHARS];
    shown_state(dialog, id, text);
    for (int i = 0; i < __m_shownc; ++i)
        if (__m_shown[i].id == id)
            return strcmp(text, __m_shown[i].text) != 0;
    return 1;   // never shown: whatever it holds came from the pilot
}

int kiv_typed_into(HWND dialog, int id)
{
    return SendDlgItemMessageA(dialog, id, EM_GETMODIFY, 0, 0) != 0;
}

int kiv_refuse(HWND dialog, const char* caption, const char* format, ...)
{
    char message[FIELD_CHARS];
    va_list args;
    va_start(args, format);
    kiv_vformat(message, sizeof message, format, args);
    va_end(args);
    ++__m_quiet;
    MessageBoxA(dialog, message, caption, MB_OK | MB_ICONINFORMATION);
    --__m_quiet;
    return 0;
}

void kiv_end_dialog(HWND dialog, int result)
{
    __m_ending = 1;
    EndDialog(dialog, result);
}

void kiv_field_left(HWND dialog, WPARAM wparam, int (*validate)(HWND, WPARAM))
{
    // A field is left for another control of the dialog. The focus going to another window (the
    // pilot switched to another program) does not leave it, and leaving for Cancel is no reason to
    // be told about it: Cancel stores nothing. Nor is a field that still shows what the dialog put
    // there (a frequency the host holds beyond the band shows as "----"): OK leaves its value alone.
    HWND to = GetFocus();
    if (__m_quiet || __m_ending || !to || GetParent(to) != dialog || to == GetDlgItem(dialog, IDCANCEL))
        return;
    if (!kiv_changed(dialog, LOWORD(wparam)))
        return;
    if (!validate(dialog, wparam))
        PostMessageA(dialog, WM_KIV_REFOCUS, wparam, 0);
}
