// Interception of a loaded module's imports inside the test process: the local clock, the debug
// channel and heap allocation. The module's import address table is patched; the product has no hooks.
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
void clear_clock();                                   // GetLocalTime passes through again

const std::vector<std::string>& debug_lines();        // every OutputDebugStringA text, in order

void fail_allocation(int nth);                        // the nth HeapAlloc from now fails; 0: none fails
int allocations();                                    // HeapAlloc calls since reset
int live_blocks();                                    // blocks allocated and not yet freed since reset

// Replaces one import of `module`; returns the previous target, or null when it is not imported.
void* patch_import(HMODULE module, const char* dll, const char* function, void* replacement);

} // namespace intercept
