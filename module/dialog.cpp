#include "dialog.h"
#include "host.h"
#include "globals.h"
#include "../common/debug.h"

// The resource of the module's dialog that is open, 0 when none is.
static int __m_open_dialog;

int __x_run_dialog(int resource, DLGPROC procedure)
{
    // The host disables its main window while a dialog of the module runs, but not its timers and
    // hooks: a command that reaches the module meanwhile opens nothing. A second dialog would share
    // the open one's state (the go-to dialog's recent positions, the flight catalogue) and pull it
    // from under it.
    if (__m_open_dialog) {
        __x_dbg("TQZ101E DIALOG(%d) NOT OPENED, DIALOG(%d) IS OPEN\n", resource, __m_open_dialog);
        return 0;
    }
    __m_open_dialog = resource;
    uint32_t& dialog_active = host_field<uint32_t>(HOST_DIALOG_ACTIVE);
    const uint32_t noted = dialog_active;
    dialog_active = 1;
    INT_PTR result = DialogBoxParamA(__g_modinstance, MAKEINTRESOURCEA(resource), __g_simhwnd, procedure, 0);
    dialog_active = noted;
    __m_open_dialog = 0;
    if (result == -1)
        __x_dbg("TQZ100E DIALOG(%d) NOT OPENED, RC(%X)\n", resource, (unsigned)GetLastError());
    return (int)result;
}

int __x_dialog_open(void) { return __m_open_dialog != 0; }
