// The flight catalogue: the host's flight files in PILOTS and SITUATIO, and the start-up pass that
// takes the host's default situations out of it.
#pragma once
#include <stdint.h>

enum { FLIGHT_TITLE_CHARS = 260, FLIGHT_DESCRIPTION_CHARS = 2048, FLIGHT_PATH_CHARS = 260 };

struct FlightEntry {
    int32_t protected_;     // 1: may not be deleted
    char    title[FLIGHT_TITLE_CHARS];
    char    description[FLIGHT_DESCRIPTION_CHARS];
    int32_t app_major, app_minor, app_build;
    int32_t flight_version;
    char    path[FLIGHT_PATH_CHARS];   // container\file name without extension, relative to the host directory
    int32_t location;                  // FLIGHT_LOCATION
};

// Titles in catalogue order: ASCII capitals folded to small letters, then unsigned byte by byte.
int kiv_compare_titles(const char* a, const char* b);

#ifdef _WIN32
#include <windows.h>

extern const char* const __g_defaultflights[];
extern uint32_t      __g_Flistc;
extern FlightEntry** __g_Flistv;

DWORD WINAPI __t_processflightfiles(LPVOID directory);
int  __x_mungeflightfile(const char* directory, const char* name);
int  __x_flight_setup(HWND dialog);
int  __x_flight_processcontainer(const char* directory, const char* container);
int  __x_flight_addentry(const char* container, WIN32_FIND_DATAA* found);
int  __x_flight_comparetitle(const void* a, const void* b);
int  __x_flight_cleanup(HWND dialog);
FlightEntry* __x_flight_entry(uintptr_t index);   // the catalogue's entry at index, or null
FlightEntry* __x_flight_at(HWND dialog, LRESULT at);   // the entry behind a list position, or null
// Shows the description of the flight at a list position and lets Delete act only when that flight
// may be deleted (nothing there: no description, Delete off).
void __x_flight_show(HWND dialog, LRESULT at);
// Whether the flight's file is in the host directory (after the host was asked to delete it).
int __x_flight_file_exists(const FlightEntry* e);
#endif
