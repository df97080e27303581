#include "dialog.h"
#include "host.h"
#include "globals.h"
#include "../common/debug.h"

int __x_run_dialog(int resource, DLGPROC procedure)
{
    uint32_t& dialog_active = host_field<uint32_t>(HOST_DIALOG_ACTIVE);
    const uint32_t noted = dialog_active;
    dialog_active = 1;
    INT_PTR result = DialogBoxParamA(__g_modinstance, MAKEINTRESOURCEA(resource), __g_simhwnd, procedure, 0);
    dialog_active = noted;
    if (result == -1)
        __x_dbg("Kiv_Weather: dialog %d could not be opened, RC(%X)\n", resource, (unsigned)GetLastError());
    return (int)result;
}
