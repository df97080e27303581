// The Options dialog and the Zavuz rules.
#pragma once
#include <windows.h>
#include <stdint.h>

int __dlg_options(void);   // always 1
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int __x_processoptions(HWND dialog);

extern int __g_zavuz_rules;
extern uint32_t __g_SituationalOptions[6];
extern void (*__g_padlock_slam_proc)(void);

void __x_zavuz_rules_enable(void);
void __x_zavuz_rules_disable(void);
void __f_zavuz_trap_14(uintptr_t code, uintptr_t param);
void __f_zavuz_trap_11(uintptr_t command, uintptr_t param);
void __x_set_zavuz_rules(void);
void __x_reset_zavuz_rules(void);
void __x_zap_options(void);
void __x_xox_options(void);
int  __x_padlock_slam(void);

// Calls a procedure of the host that may fault: 1 when it returned, 0 when it raised an exception,
// which is then absorbed. Only exceptions raised on this thread while the call runs are caught.
int kiv_call_guarded(void (*procedure)(void));
