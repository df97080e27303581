/*
 * Declares the go-to dialog's entry point, its dialog procedure and the on-ground flag it sets.
 */
#pragma once
#include <windows.h>
#include <stdint.h>

extern int32_t __g_Onground;

/* Fills `record` (36 bytes) and `on_ground` only when the dialog ends with OK (result 1). */
int __dlg_goto(void* record, int32_t* on_ground);
INT_PTR CALLBACK GotoDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
