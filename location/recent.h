// Recent positions: the list the go-to dialog offers, stored in the configuration file.
#pragma once
#include <stdint.h>
#include "position.h"

struct GotoEntry {
    int32_t skip;        // 1: not written back (deleted, equal to the new position, or a duplicate)
    double  lat;         // degrees, north positive
    double  lon;         // degrees, east positive
    double  alt;         // meters; -1: none
    double  hdg;         // degrees true; -1: none
    char    lattext[COORD_TEXT_CHARS];
    char    lontext[COORD_TEXT_CHARS];
    char    alttext[COORD_TEXT_CHARS];
    char    hdgtext[COORD_TEXT_CHARS];
};

enum { GOTO_LIST_MAX = 128, UNITS_METERS = 2 };

// Platform-free parts of reading one stored value.
// Scans "%f,%f,%f,%f"; 0 with code 13 when fewer than four numbers are there.
int kiv_scan_position_value(const char* text, float numbers[4]);
// Stores the numbers and writes the entry's texts; 0 with code 13 when a number is not finite or
// the coordinate texts cannot be written.
int kiv_fill_position_entry(GotoEntry* entry, const float numbers[4], int units_setting);
// 1 when the two entries are the same place: stored and read back alike (see recent_value.cpp).
int kiv_position_entries_equal(const GotoEntry* a, const GotoEntry* b);

#ifdef _WIN32
#include <windows.h>
extern GotoEntry* __g_Glistv[GOTO_LIST_MAX];
extern int        __g_Glistc;
extern GotoEntry* __g_Thisgoto;

int __x_goto_read_mru(void);
int __x_goto_parse_mru_entry(const char* text, GotoEntry* entry);
int __x_goto_write_mru_entry(int index, const GotoEntry* entry);
int __x_goto_entry_equal(const GotoEntry* a, const GotoEntry* b);
int __x_goto_cleanup(HWND dialog);
#endif
