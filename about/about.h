// The About box and its showcase of the user's aircraft.
#pragma once
#include <windows.h>
#include <stdint.h>

extern int32_t AircraftListCount;   // records in the host's list; 0 while the box is closed
extern void*   AircraftList;        // the host's list while the box is open
extern int32_t Thisindex;           // the aircraft chosen last; kept between openings
extern void*   Thisplane;           // the aircraft shown

int __dlg_about(void);   // always 1
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int   __x_setplane(HWND dialog, HWND model, int next);
void* __x_getcurrentplane(void);
void* __x_getrandomplane(void);   // the next aircraft by the Style rule
void* __x_zapentry(void* plane);
int   __x_setinstructions(HWND dialog);
void  __x_save_settings(void);
