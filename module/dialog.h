// Running one of the module's dialogs.
#pragma once
#include <windows.h>

// Runs a dialog of the module's own templates modally, owned by the host's main window, with
// dialog_active set to 1 while it runs and put back afterwards; returns DialogBoxParamA's result.
int __x_run_dialog(int resource, DLGPROC procedure);
