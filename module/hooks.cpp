// Hook procedures the module registers with the host.
#include "host.h"
#include "globals.h"

void __f_trap_core(uintptr_t, uintptr_t, uintptr_t) {}

void __f_trap_1D(uintptr_t code, uintptr_t param)
{
    __f_trap_core(HOOK_1D, code, param);
}

// Host events: the menu, flight and mission events join here as their parts land.
void __f_trap_14(uintptr_t, uintptr_t) {}

// Menu commands of the add-on menu.
void __f_trap_11(uintptr_t, uintptr_t) {}
