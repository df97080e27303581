// DLL entry with the host-version gate, the records the host reads, start and stop.
#include "host.h"
#include "globals.h"
#include "../common/debug.h"
#include "../flights/catalogue.h"
#include "../options/options.h"
#include <shlwapi.h>
#include <string.h>

void ModuleInit(void);
void ModuleDeinit(void);
extern "C" HRESULT CALLBACK DllGetVersion(DLLVERSIONINFO* info);

extern "C" {
LinkageRecord Linkage = { 0x2370, ModuleInit, ModuleDeinit, { 0, 0, 0, 0, 0 } };

ImportEntry ImportTable[14] = {
    { HOSTMOD_SHELL, 0 },     { HOSTMOD_STATE, 0 },      { HOSTMOD_HOOKS, 0 },     { HOSTMOD_CLOCK, 0 },
    { HOSTMOD_FLIGHTS, 0 },   { HOSTMOD_GAME, 0 },       { HOSTMOD_AIRCRAFT, 0 },  { HOSTMOD_PLACEMENT, 0 },
    { HOSTMOD_STATIONS, 0 },  { HOSTMOD_UNUSED14, 0 },   { HOSTMOD_VALUETEXT, 0 }, { HOSTMOD_ADDON_2376, 0 },
    { HOSTMOD_ADDON_2379, 0 }, { 0, 0 },
};
}

#if defined(__i386__)
// Layouts the host reads from the 32-bit module.
static_assert(sizeof(LinkageRecord) == 32, "Linkage is 32 bytes");
static_assert(sizeof(ImportEntry) == 8 && sizeof ImportTable == 14 * 8, "ImportTable is 14 pairs of 8 bytes");
#endif

// The compiler's runtime calls this from its thread-attach callback for threads the process starts
// once the module is loaded (where the system calls a DLL's TLS callbacks despite
// DisableThreadLibraryCalls; Wine does not), and its own version resets the thread's x87 FPU (fninit:
// extended precision). A thread's FPU state belongs to whoever runs the thread: this one leaves it as
// the thread starts.
extern "C" void _fpreset(void) {}

HINSTANCE __g_modinstance;
HWND      __g_simhwnd;
HINSTANCE __g_siminstance;
char      __g_simdirectory[TEXT_CHARS];
char      __g_current_flight[TEXT_CHARS];
char      __g_current_airfield[TEXT_CHARS];
char      __g_current_mission[TEXT_CHARS];

void* __x_host_module(uint32_t id)
{
    for (const ImportEntry* e = ImportTable; e->id; ++e)
        if (e->id == id)
            return e->ptr;
    return 0;   // a module the table does not import
}

int __x_validate_simulator_version(uint16_t major, uint16_t minor)
{
    char path[MAX_PATH + 1] = { 0 };
    DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 0;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return 0;
    void* block = __x_alloc(size);
    if (!block)
        return 0;
    int ok = 0;
    VS_FIXEDFILEINFO* fixed = 0;
    UINT fixed_size = 0;
    if (GetFileVersionInfoA(path, 0, size, block) &&
        VerQueryValueA(block, "\\", (void**)&fixed, &fixed_size) && fixed && fixed_size >= sizeof *fixed) {
        if (HIWORD(fixed->dwFileVersionMS) == major && LOWORD(fixed->dwFileVersionMS) == minor)
            ok = 1;
        else
            SetLastError(ERROR_INVALID_DLL);
    }
    DWORD err = GetLastError();
    __x_free(block);
    SetLastError(err);
    return ok;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH)
        return TRUE;
    // Its floating point is SSE2 code (see the build): on a processor without SSE2 the module does
    // not load, and the host runs without it.
    if (reason == DLL_PROCESS_ATTACH && !IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE))
        return FALSE;
    if (reason == DLL_PROCESS_ATTACH && !__x_validate_simulator_version(7, 50))
        return FALSE;
    DisableThreadLibraryCalls(instance);
    return TRUE;
}

void ModuleInit(void)
{
    __x_getconfigurationinformation(__g_config_file);
    host_register_module(&Linkage, &__g_modinstance);
    host_get_main_window(&__g_simhwnd, &__g_siminstance);
    __g_simdirectory[0] = 0;
    host_get_directory(__g_simdirectory);
    __t_processflightfiles(__g_simdirectory);   // runs to its end here, before any hook is registered
    __g_current_flight[0] = 0;
    __g_current_airfield[0] = 0;
    __g_current_mission[0] = 0;
    host_add_hook(HOOK_EVENT, __f_trap_14);
    host_add_hook(HOOK_COMMAND, __f_trap_11);
    host_add_hook(HOOK_1D, __f_trap_1D);
    if (__g_load_zavuz)
        __x_zavuz_rules_enable();   // may clear __g_load_zavuz again
}

void ModuleDeinit(void)
{
    if (__g_load_zavuz)
        __x_zavuz_rules_disable();
    host_remove_hook(HOOK_EVENT, __f_trap_14);
    host_remove_hook(HOOK_COMMAND, __f_trap_11);
    host_remove_hook(HOOK_1D, __f_trap_1D);
    __x_remove_tick_hooks();
    host_unregister_module(&__g_modinstance);
    ChangeDisplaySettingsA(NULL, 0);
}

HRESULT CALLBACK DllGetVersion(DLLVERSIONINFO* info)
{
    if (!info)
        return E_INVALIDARG;
    if (info->cbSize != sizeof(DLLVERSIONINFO) && info->cbSize != sizeof(DLLVERSIONINFO2))
        return E_INVALIDARG;
    info->dwMajorVersion = 7;
    info->dwMinorVersion = 5;
    info->dwBuildNumber = 3067;
    info->dwPlatformID = DLLVER_PLATFORM_WINDOWS;
    if (info->cbSize == sizeof(DLLVERSIONINFO2)) {
        DLLVERSIONINFO2* info2 = (DLLVERSIONINFO2*)info;
        info2->dwFlags = 0;
        info2->ullVersion = MAKEDLLVERULL(7, 5, 7, 3067);
    }
    return S_OK;
}
