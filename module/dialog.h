// Running one of the module's dialogs.
#pragma once
#include <windows.h>

// Runs a dialog of the module's own templates modally, owned by the host's main window, with
// dialog_active set to 1 while it runs and put back afterwards; returns DialogBoxParamA's result.
// One dialog of the module at a time: while one is open, another is not opened and 0 is returned
// (as a cancelled dialog returns).
int __x_run_dialog(int resource, DLGPROC procedure);
int __x_dialog_open(void);   // 1 while a dialog of the module is open
