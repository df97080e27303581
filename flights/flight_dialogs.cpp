// Select Flight, Save Flight and Reset Flight.
#include "flight_dialogs.h"
#include "catalogue.h"
#include "../module/host.h"
#include "../module/globals.h"
#include "../module/clock.h"
#include "../module/dialog.h"
#include "../resources/resource.h"
#include "../common/numbers.h"
#include <string.h>

// The entry behind the list's selection, with its position; null when nothing valid is selected.
static FlightEntry* selected(HWND dialog, LRESULT* at)
{
    LRESULT sel = SendDlgItemMessageA(dialog, IDC_FLIGHT_LIST, LB_GETCURSEL, 0, 0);
    FlightEntry* e = __x_flight_at(dialog, sel);
    if (e && at)
        *at = sel;
    return e;
}

int __x_flight_lbn_selchange(HWND dialog)
{
    LRESULT at = LB_ERR;
    if (selected(dialog, &at))
        __x_flight_show(dialog, at);
    return 1;
}

int __x_flight_load(HWND dialog)
{
    FlightEntry* e = selected(dialog, 0);
    if (!e)
        return 0;
    FlightFileRef flight;
    memset(&flight, 0, sizeof flight);
    flight.location = FLIGHT_LOCATION;
    kiv_format(flight.path, sizeof flight.path, "%s", e->path);
    host_set_busy(1);
    uint32_t& inhibit = host_field<uint32_t>(HOST_FLIGHT_CHANGE_INHIBIT);
    const uint32_t noted = inhibit;
    inhibit = 0;
    host_load_flight(&flight);
    host_field<uint8_t>(HOST_FLIGHT_LOAD_PENDING) = 1;
    inhibit = noted;
    host_set_busy(0);
    return 1;
}

int __x_flight_delete(HWND dialog)
{
    LRESULT at = LB_ERR;
    FlightEntry* e = selected(dialog, &at);
    if (!e || e->protected_ != 0)
        return 1;
    char question[FLIGHT_TITLE_CHARS + 64];
    kiv_format(question, sizeof question, "Are you sure that you want to delete flight \"%s\"?", e->title);
    if (MessageBoxA(dialog, question, "Confirm delete...", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return 1;
    host_delete_file(e->path, FLIGHT_LOCATION);
    // The host says nothing of a delete that failed (another program holds the file, it is read-only):
    // a flight whose file is still there stays in the list, and the pilot is told.
    if (__x_flight_file_exists(e)) {
        char message[FLIGHT_TITLE_CHARS + 64];
        kiv_format(message, sizeof message, "The flight \"%s\" could not be deleted.", e->title);
        MessageBoxA(dialog, message, "Kiv_Weather Error...", MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    SendDlgItemMessageA(dialog, IDC_FLIGHT_LIST, LB_DELETESTRING, (WPARAM)at, 0);
    if (SendDlgItemMessageA(dialog, IDC_FLIGHT_LIST, LB_SETCURSEL, (WPARAM)at, 0) == LB_ERR)
        at = LB_ERR;
    // The flight that moved into the deleted one's place decides the description and Delete.
    __x_flight_show(dialog, at);
    return 1;
}

INT_PTR CALLBACK FlightSelectDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        __x_flight_setup(dialog);
        return TRUE;   // the focus to the first control
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            __x_flight_load(dialog);
            __x_flight_cleanup(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            __x_flight_cleanup(dialog);
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_FLIGHT_LIST:
            if (HIWORD(wparam) == LBN_SELCHANGE) {
                __x_flight_lbn_selchange(dialog);
                return TRUE;
            }
            break;
        case IDC_FLIGHT_DELETE:
            __x_flight_delete(dialog);
            break;
        }
        break;
    }
    return FALSE;
}

// Select Flight and Reset Flight run with dialog_active 1, flight_change_active 1 and
// flight_change_inhibit 0; the values they found are put back afterwards.
struct FlightChange {
    uint32_t dialog_active, active, inhibit;
};

static FlightChange enter_flight_change(void)
{
    uint32_t& dialog_active = host_field<uint32_t>(HOST_DIALOG_ACTIVE);
    uint32_t& active = host_field<uint32_t>(HOST_FLIGHT_CHANGE_ACTIVE);
    uint32_t& inhibit = host_field<uint32_t>(HOST_FLIGHT_CHANGE_INHIBIT);
    const FlightChange noted = { dialog_active, active, inhibit };
    inhibit = 0;
    dialog_active = 1;
    active = 1;
    return noted;
}

static void leave_flight_change(const FlightChange& noted)
{
    host_field<uint32_t>(HOST_FLIGHT_CHANGE_ACTIVE) = noted.active;
    host_field<uint32_t>(HOST_FLIGHT_CHANGE_INHIBIT) = noted.inhibit;
    host_field<uint32_t>(HOST_DIALOG_ACTIVE) = noted.dialog_active;
}

int __dlg_flight_select(void)
{
    const FlightChange noted = enter_flight_change();
    const int result = __x_run_dialog(IDD_FLIGHT_SELECT, FlightSelectDialogProc);
    leave_flight_change(noted);
    return result;
}

int __x_flight_save(HWND dialog)
{
    char title[FLIGHT_TITLE_CHARS];
    char description[FLIGHT_DESCRIPTION_CHARS];
    memset(title, 0, sizeof title);
    memset(description, 0, sizeof description);
    GetDlgItemTextA(dialog, IDC_SAVE_TITLE, title, sizeof title);
    GetDlgItemTextA(dialog, IDC_SAVE_DESCRIPTION, description, sizeof description);
    return host_save_flight(title, description);
}

INT_PTR CALLBACK FlightSaveDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // The fields take no more than is handed to the host: the pilot sees where they stop, instead
        // of losing the rest without a word.
        SendDlgItemMessageA(dialog, IDC_SAVE_TITLE, EM_LIMITTEXT, FLIGHT_TITLE_CHARS - 1, 0);
        SendDlgItemMessageA(dialog, IDC_SAVE_DESCRIPTION, EM_LIMITTEXT, FLIGHT_DESCRIPTION_CHARS - 1, 0);
        return TRUE;   // the focus to the first control
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            __x_flight_save(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int __dlg_flight_save(void) { return __x_run_dialog(IDD_FLIGHT_SAVE, FlightSaveDialogProc); }

int __x_flight_reset(void)
{
    const FlightChange noted = enter_flight_change();
    int result = host_reset_flight();
    if (result)
        __x_end_local_time();
    leave_flight_change(noted);
    return result;
}
