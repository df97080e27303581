// Select Flight, Save Flight and Reset Flight, the three flight commands of the menu.
#pragma once
#include <windows.h>

int __dlg_flight_select(void);   // 1 after Ok, 0 after Cancel
int __dlg_flight_save(void);     // 1 after Ok, 0 after Cancel
int __x_flight_reset(void);      // the host's result

INT_PTR CALLBACK FlightSelectDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FlightSaveDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int __x_flight_lbn_selchange(HWND dialog);
int __x_flight_load(HWND dialog);
int __x_flight_save(HWND dialog);
int __x_flight_delete(HWND dialog);
