// The communications radio dialog: the COM1 frequency.
#include "cockpit.h"
#include "../module/host.h"
#include "../resources/resource.h"

static const char CAPTION[] = "Kiv_Weather - Com Radios";
static const char MESSAGE[] = "You must enter a value between 118.000 and 136.975";

int __x_com_radios_init(HWND dialog)
{
    uint32_t frequency = host_field<uint16_t>(HOST_COM1_FREQUENCY);
    kiv_format_field(dialog, IDC_COM1_FREQUENCY, &frequency, VALUE_COM_FREQUENCY);
    kiv_note_shown(dialog, IDC_COM1_FREQUENCY);
    return 1;
}

// OK: the frequency when the pilot changed it and the host accepts it.
int __x_com_radios_set_globals(HWND dialog)
{
    uint32_t frequency;
    if (kiv_changed(dialog, IDC_COM1_FREQUENCY) && kiv_parse_field(dialog, IDC_COM1_FREQUENCY, VALUE_COM_FREQUENCY, &frequency))
        host_field<uint16_t>(HOST_COM1_FREQUENCY) = (uint16_t)frequency;
    return 1;
}

int __x_com_radios_validate_com_frequency(HWND dialog, WPARAM wparam)
{
    const int id = LOWORD(wparam);
    uint32_t frequency;
    if (!kiv_parse_field(dialog, id, VALUE_COM_FREQUENCY, &frequency))
        return kiv_refuse(dialog, CAPTION, MESSAGE);
    kiv_format_field(dialog, id, &frequency, VALUE_COM_FREQUENCY);
    return 1;   // accepted
}

// OK (or Enter) with a frequency the pilot typed and the host refuses: its message, the focus back on
// the field with its text selected, and the dialog stays, as the other cockpit dialogs do.
static int refused_at_ok(HWND dialog)
{
    uint32_t frequency;
    if (!kiv_typed_into(dialog, IDC_COM1_FREQUENCY) ||
        kiv_parse_field(dialog, IDC_COM1_FREQUENCY, VALUE_COM_FREQUENCY, &frequency))
        return 0;
    kiv_refuse(dialog, CAPTION, MESSAGE);
    __x_SetSelectFocus(dialog, (WPARAM)IDC_COM1_FREQUENCY);
    return 1;   // refused
}

INT_PTR CALLBACK __ComRadiosDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        __x_com_radios_init(dialog);
        return TRUE;   // the focus to the first control
    }
    if (message == WM_KIV_REFOCUS)
        return __x_SetSelectFocus(dialog, wparam);
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wparam)) {
    case IDOK:
        if (!refused_at_ok(dialog)) {
            __x_com_radios_set_globals(dialog);
            kiv_end_dialog(dialog, 1);
        }
        return TRUE;
    case IDCANCEL:
        kiv_end_dialog(dialog, 1);
        return TRUE;
    case IDC_COM1_FREQUENCY:
        if (HIWORD(wparam) == EN_KILLFOCUS) {
            kiv_field_left(dialog, wparam, __x_com_radios_validate_com_frequency);
            return TRUE;
        }
        break;
    }
    return FALSE;   // a command the dialog does not act on
}

int __dlg_com_radios(void) { return kiv_cockpit_dialog(IDD_COM_RADIOS, __ComRadiosDialogProc); }
