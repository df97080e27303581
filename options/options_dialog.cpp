// The Options dialog: the debug log and local-time mode, applied at once and written to the
// configuration file.
#include "options.h"
#include "../module/host.h"
#include "../module/globals.h"
#include "../module/clock.h"
#include "../module/dialog.h"
#include "../module/menu.h"
#include "../common/debug.h"
#include "../resources/resource.h"

// Any state other than checked, BST_INDETERMINATE included, gives 0, so the result compares
// directly with the 0 or 1 stored below.
static int checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

int __x_processoptions(HWND dialog)
{
    const int debug = checked(dialog, IDC_OPTIONS_DEBUG);
    // A setting is written only when it changed, so Ok with nothing changed writes no key.
    if (debug != __g_enable_debug) {
        __g_enable_debug = debug;
        kiv_write_setting("EnableDebug", debug);
    }
    const int local_time = checked(dialog, IDC_OPTIONS_LOCAL_TIME);
    if (local_time != __g_systime) {
        __g_systime = local_time;
        kiv_write_setting("SystemTime", local_time);
        // Menu item 0x810d gets the check mark to match, and turning local time off hands the host
        // the default time 12, 0, 0.
        if (local_time) {
            host_set_menu_item_state(0x810d, ITEM_CHECKED);
            __x_setlocaltime();
        } else {
            host_set_menu_item_state(0x810d, ITEM_NORMAL);
            host_set_default_time(12, 0, 0);
        }
    }
    // With all three strings NULL the call writes nothing and flushes the cached profile, so the
    // keys above reach the file now; it runs even when nothing changed.
    WritePrivateProfileStringA(NULL, NULL, NULL, __g_config_file);
    return 1;
}

// Ok and Cancel both end the dialog with 1, so its result does not tell them apart; only Ok
// applies the check boxes.
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CheckDlgButton(dialog, IDC_OPTIONS_DEBUG, __g_enable_debug ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_OPTIONS_LOCAL_TIME, __g_systime ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            __x_processoptions(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int __dlg_options(void)
{
    __x_run_dialog(IDD_OPTIONS, OptionsDialogProc);
    return 1;
}
