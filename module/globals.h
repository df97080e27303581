// Module globals shared between the subsystems.
#pragma once
#include <windows.h>
#include <stdint.h>

enum { TEXT_CHARS = 260 };

extern HINSTANCE __g_modinstance;
extern HWND      __g_simhwnd;
extern HINSTANCE __g_siminstance;
extern char      __g_simdirectory[TEXT_CHARS];
extern char      __g_current_flight[TEXT_CHARS];
extern char      __g_current_airfield[TEXT_CHARS];
extern char      __g_current_mission[TEXT_CHARS];

// Settings read from the configuration file at start.
extern const char* __g_config_file;
extern int __g_systime;
extern int __g_sequential_display;
extern int __g_load_zavuz;
extern int __g_change_display_for_builder;

void __x_getconfigurationinformation(const char* file);
// Writes a setting of section "Main" as a number ("%d"); the caller flushes.
void kiv_write_setting(const char* key, int value);

// Hook procedures registered at start.
void __f_trap_14(uintptr_t code, uintptr_t param);
void __f_trap_11(uintptr_t code, uintptr_t param);
void __f_trap_1D(uintptr_t code, uintptr_t param);
void __f_trap_core(uintptr_t kind, uintptr_t code, uintptr_t param);
void __ticks_trap(uintptr_t, uintptr_t);
void __update_title_bar(void);
void __kok(void);
void __x_remove_tick_hooks(void);
int  __x_is_default_flight(const char* name);   // DEFAIR or DEFGND, in any case

extern char __g_simtitle[TEXT_CHARS];
extern int  __g_checktime;
extern int  __g_last_second;

int __x_validate_simulator_version(uint16_t major, uint16_t minor);
