// Interception of a loaded module's imports inside the test process: the local clock, the debug
// channel, heap allocation, display modes, failing profile writes, names found by directory search,
// the program's file name, the processor's SSE2 and, in 32-bit code, the stack alignment its dialog
// procedures are called with. The module's import address table is patched; the product has no hooks.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace intercept {

// Patches the imports of `module` (a DLL, or the test program itself when the module's code is linked in).
void install(HMODULE module);
// Forgets clock, captured lines and allocation counts.
void reset();

void set_clock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second);

const std::vector<std::string>& debug_lines();        // every OutputDebugStringA text, in order

void fail_allocation(int nth);                        // the nth HeapAlloc from now fails; 0: none fails
int allocations();                                    // HeapAlloc calls since reset
int live_blocks();                                    // blocks allocated and not yet freed since reset
// Where each HeapAlloc since reset was asked for, in order: the return addresses, as offsets in the
// module's code, into the module's allocating function and into its caller. Equal sites are the
// same line of the module's code asking again.
struct Site {
    uintptr_t allocator, caller;
    bool operator<(const Site& o) const { return allocator != o.allocator ? allocator < o.allocator : caller < o.caller; }
};
const std::vector<Site>& allocation_sites();

// Display modes: once set, EnumDisplaySettingsA answers from these and ChangeDisplaySettingsA is
// recorded and answered with `change_result` (and `test_result` for the test flag) without touching
// the display. A current mode of width 0 is one the driver cannot tell: asked for it, EnumDisplaySettingsA
// fails and writes nothing.
struct DisplayMode {
    DWORD width, height, bits, frequency;
};
struct DisplayChange {
    bool has_mode;           // false: back to the mode stored in the system
    DisplayMode mode;
    DWORD fields;
    DWORD flags;
};
void set_display(const DisplayMode& current, const std::vector<DisplayMode>& modes,
                 LONG test_result = DISP_CHANGE_SUCCESSFUL, LONG change_result = DISP_CHANGE_SUCCESSFUL);
int display_enumerations();                            // numbered modes asked for
const std::vector<DisplayChange>& display_changes();

// Profile writes: a write of `key` to a file whose path contains `file_part` fails (access denied).
void fail_profile_write(const std::string& key, const std::string& file_part);
// The files whose profile cache the module flushed (a write with section, key and value all null), in
// order.
const std::vector<std::string>& profile_flushes();

// Directory search: a file the search finds as `real` reaches the module named `seen` (a name no file
// system here could hold, say).
void rename_found(const std::string& real, const std::string& seen);
// Directory searches give their files in the reverse of the system's order (which no file system
// promises) until reset.
void reverse_searches(bool reversed);
// The patterns of the directory searches begun since reset, in order.
const std::vector<std::string>& searches();

// The program's file, as GetModuleFileNameA names it for a null module: `name`, cut to the buffer as
// Windows cuts a name too long for it; with `fails`, the call fails. Until reset: the program's own.
void set_program_name(const std::string& name, bool fails = false);
// A processor without SSE2, as IsProcessorFeaturePresent tells it, until reset.
void remove_sse2();

// Timers the module set and has not killed yet.
int live_timers();

// Replaces one import of `module`; returns the previous target, or null when it is not imported.
void* patch_import(HMODULE module, const char* dll, const char* function, void* replacement);

} // namespace intercept
