// The host's side of the module: import table, function-table entries, state block and host DLLs.
#pragma once
#include <windows.h>
#include <stdint.h>

// Host module IDs as they stand in ImportTable.
enum {
    HOSTMOD_SHELL = 0x01, HOSTMOD_STATE = 0x02, HOSTMOD_CLOCK = 0x03, HOSTMOD_HOOKS = 0x04,
    HOSTMOD_VALUETEXT = 0x11, HOSTMOD_STATIONS = 0x12, HOSTMOD_UNUSED14 = 0x14,
    HOSTMOD_AIRCRAFT = 0x17, HOSTMOD_PLACEMENT = 0x25, HOSTMOD_GAME = 0x26, HOSTMOD_FLIGHTS = 0x2c,
    HOSTMOD_ADDON_2376 = 0x2376, HOSTMOD_ADDON_2379 = 0x2379
};

// Hook kinds.
enum { HOOK_TICK = 0x01, HOOK_COMMAND = 0x0b, HOOK_EVENT = 0x14, HOOK_1D = 0x1d };

struct ImportEntry {
    uint32_t id;
    void*    ptr;
};

struct LinkageRecord {
    uint32_t module_id;
    void (*start)(void);
    void (*stop)(void);
    uint32_t reserved[5];
};

typedef void (*HookProc)(uintptr_t code, uintptr_t param);

extern "C" {
extern LinkageRecord Linkage;
extern ImportEntry   ImportTable[14];
}

// The pointer the host stored for a module ID, or null when the host gave none.
void* __x_host_module(uint32_t id);

// Entry n of host module m, cast to the operation's type. Read afresh at each use.
template <typename F>
static inline F host_entry(uint32_t m, unsigned n)
{
    void** table = (void**)__x_host_module(m);
    return (F)table[n];
}

// Host state block fields, by byte offset.
template <typename T>
static inline T& host_field(unsigned offset)
{
    return *(T*)((char*)__x_host_module(HOSTMOD_STATE) + offset);
}
#define HOST_DIALOG_ACTIVE 620

// Host operations of the module frame.
static inline void host_register_module(LinkageRecord* l, HINSTANCE* inst)
{ host_entry<void (*)(LinkageRecord*, HINSTANCE*)>(HOSTMOD_SHELL, 166)(l, inst); }
static inline void host_unregister_module(HINSTANCE* inst)
{ host_entry<void (*)(HINSTANCE*)>(HOSTMOD_SHELL, 167)(inst); }
static inline void host_get_main_window(HWND* wnd, HINSTANCE* inst)
{ host_entry<void (*)(HWND*, HINSTANCE*)>(HOSTMOD_SHELL, 21)(wnd, inst); }
static inline void host_get_directory(char* buffer260)
{ host_entry<void (*)(char*)>(HOSTMOD_SHELL, 76)(buffer260); }
static inline void host_add_hook(uint32_t kind, HookProc proc)
{ host_entry<void (*)(uint32_t, HookProc)>(HOSTMOD_HOOKS, 6)(kind, proc); }
static inline void host_remove_hook(uint32_t kind, HookProc proc)
{ host_entry<void (*)(uint32_t, HookProc)>(HOSTMOD_HOOKS, 7)(kind, proc); }

// ai_playr.dll, imported by ordinal.
struct _cheats {
    uint32_t allow_slew;
    uint32_t one_shot_kill;
    uint32_t free_warp;
    uint32_t bomb_trainer;
};
struct CKills {
    int32_t counts[2];
};
class Mission {
public:
    __declspec(dllimport) void     CheckResetDamage();
    __declspec(dllimport) _cheats* GetCheats();
    __declspec(dllimport) CKills*  GetKills();
};
extern "C" __declspec(dllimport) Mission* g_pMission;

// vntres.dll, imported by ordinal.
extern "C" __declspec(dllimport) int VntMessageBox(const char* text, unsigned style);

void     __x_reset_player_damage(void);
_cheats* __x_get_cheats(void);
int      __x_get_kills(void);
