/*
 * Replaces chosen kernel32 and user32 imports of the loaded module with fakes that record what the
 * module does and let a test steer the answers: the clock, debug output, heap allocations (with
 * failures and call sites), profile writes, file searches, display modes, timers, the program's
 * name, SSE2 support and, in 32-bit x86 builds, dialog procedures. install patches one module's
 * import slots; reset clears what was recorded and configured and belongs before each test's load.
 * The fakes and the accessors at the end share file-scope statics. The real entries are taken
 * during static initialisation, before any slot is patched.
 */
#include "intercept.h"
#include "vantor_host.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <map>
#include <iterator>
#include <set>

namespace intercept {

static bool g_clock_set;
static SYSTEMTIME g_clock;
static std::vector<std::string> g_lines;
// 0: no allocation fails; otherwise the running allocation count at which HeapAlloc returns NULL,
// counting from 1.
static int g_fail_at;
static int g_allocations;
// Blocks the module got from HeapAlloc and has not yet given to HeapFree.
static std::set<void*> g_live;

// The system's own entries, taken from kernel32 itself: a program's reference to ::HeapAlloc may be a
// stub that jumps through the very import slot that gets patched.
template <typename F>
static F system_entry(const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name));
}
// user32's entries are taken with LoadLibraryA, which loads user32 if the program has not loaded
// it yet.
static auto real_EnumDisplaySettingsA = reinterpret_cast<BOOL (WINAPI*)(LPCSTR, DWORD, DEVMODEA*)>(
    GetProcAddress(LoadLibraryA("user32.dll"), "EnumDisplaySettingsA"));
static auto real_ChangeDisplaySettingsA = reinterpret_cast<LONG (WINAPI*)(DEVMODEA*, DWORD)>(
    GetProcAddress(LoadLibraryA("user32.dll"), "ChangeDisplaySettingsA"));
static bool g_display_set;
static DisplayMode g_current_mode;
static std::vector<DisplayMode> g_modes;
static LONG g_test_result, g_change_result;
static int g_enumerations;
static std::vector<DisplayChange> g_changes;

static void fill(DEVMODEA* dm, const DisplayMode& m)
{
    WORD size = dm->dmSize;
    memset(dm, 0, sizeof *dm);
    // The caller's dmSize is kept; a zero one is replaced by the size of the whole structure.
    dm->dmSize = size ? size : sizeof *dm;
    dm->dmPelsWidth = m.width;
    dm->dmPelsHeight = m.height;
    dm->dmBitsPerPel = m.bits;
    dm->dmDisplayFrequency = m.frequency;
    dm->dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
}

static BOOL WINAPI fake_EnumDisplaySettingsA(LPCSTR device, DWORD index, DEVMODEA* dm)
{
    if (!g_display_set) return real_EnumDisplaySettingsA(device, index, dm);
    // The current and registry settings are not counted as enumerations; a current mode of width 0
    // stands for "none", answered with FALSE.
    if (index == ENUM_CURRENT_SETTINGS || index == ENUM_REGISTRY_SETTINGS) {
        if (g_current_mode.width == 0) return FALSE;
        fill(dm, g_current_mode);
        return TRUE;
    }
    ++g_enumerations;
    // An index past the list ends the enumeration, as the system's does.
    if (index >= g_modes.size()) return FALSE;
    fill(dm, g_modes[index]);
    return TRUE;
}

static LONG WINAPI fake_ChangeDisplaySettingsA(DEVMODEA* dm, DWORD flags)
{
    // Every call is recorded, and the real ChangeDisplaySettingsA is never called, so the actual
    // display is never changed; without set_display each call reports success.
    DisplayChange c = {};
    c.has_mode = dm != nullptr;
    if (dm) c.mode = { dm->dmPelsWidth, dm->dmPelsHeight, dm->dmBitsPerPel, dm->dmDisplayFrequency };
    c.fields = dm ? dm->dmFields : 0;
    c.flags = flags;
    g_changes.push_back(c);
    if (!g_display_set) return DISP_CHANGE_SUCCESSFUL;
    // A CDS_TEST probe gets the test result, any other call the change result.
    return (flags & CDS_TEST) ? g_test_result : g_change_result;
}

static auto real_GetLocalTime = system_entry<void (WINAPI*)(LPSYSTEMTIME)>("GetLocalTime");
static auto real_HeapAlloc = system_entry<LPVOID (WINAPI*)(HANDLE, DWORD, SIZE_T)>("HeapAlloc");
static auto real_HeapFree = system_entry<BOOL (WINAPI*)(HANDLE, DWORD, LPVOID)>("HeapFree");

static void WINAPI fake_GetLocalTime(LPSYSTEMTIME t)
{
    if (g_clock_set) *t = g_clock;
    else real_GetLocalTime(t);
}

static void WINAPI fake_OutputDebugStringA(LPCSTR text)
{
    // A null text is recorded as an empty line.
    g_lines.push_back(text ? text : "");
}

// The code of the module whose imports are patched: its executable sections, where the return
// addresses that name an allocation's site point.
static std::vector<std::pair<uintptr_t, uintptr_t>> g_code;
static std::vector<Site> g_sites;

static void find_code(HMODULE module)
{
    g_code.clear();
    auto* base = reinterpret_cast<char*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    // Only executable sections count, each bounded by its VirtualSize.
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if (section->Characteristics & IMAGE_SCN_MEM_EXECUTE)
            g_code.emplace_back((uintptr_t)base + section->VirtualAddress,
                                (uintptr_t)base + section->VirtualAddress + section->Misc.VirtualSize);
}

// A word of the stack that a call into the module's code left: an address in its code just after a
// call instruction (a direct call, a call through memory or through a register).
static bool return_address(uintptr_t word)
{
    for (const auto& [from, to] : g_code) {
        // The +6 keeps the reads of up to six bytes before `word` inside the section.
        if (word < from + 6 || word >= to) continue;
        const auto* p = reinterpret_cast<const unsigned char*>(word);
        // The four forms, by length: E8 and a 32-bit offset (5 bytes), FF 15 and an address (6),
        // FF D0+register (2), and FF with reg field 2 and mod 01, a call through a register and an
        // 8-bit displacement (3).
        return p[-5] == 0xE8 || (p[-6] == 0xFF && p[-5] == 0x15) || (p[-2] == 0xFF && (p[-1] & 0xF8) == 0xD0) ||
               (p[-3] == 0xFF && (p[-2] & 0x38) == 0x10 && (p[-2] & 0xC0) == 0x40);
    }
    return false;
}

// Where an allocation was asked for: the first two return addresses into the module's code on the
// stack above this call, those of the module's allocating function and of its caller, as offsets
// in the module. (The stack is read only as far as it reaches.)
static Site site_of_this_call()
{
    Site site{ 0, 0 };
    // The walk starts at this function's frame and goes up at most 256 words, never past the
    // thread's StackBase.
    auto* word = reinterpret_cast<const uintptr_t*>(__builtin_frame_address(0));
    const auto* top = reinterpret_cast<const uintptr_t*>(reinterpret_cast<NT_TIB*>(NtCurrentTeb())->StackBase);
    const uintptr_t base = g_code.empty() ? 0 : g_code.front().first;
    int found = 0;
    for (int n = 0; word < top && n < 256 && found < 2; ++word, ++n)
        if (return_address(*word)) (found++ ? site.caller : site.allocator) = *word - base;
    return site;
}

static LPVOID WINAPI fake_HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    // The count and the site are taken for every call, the failed one included.
    ++g_allocations;
    g_sites.push_back(site_of_this_call());
    // e.g. fail_allocation(2) after 5 allocations sets 7, so the second allocation from then
    // returns NULL; the count only grows, so it fails once.
    if (g_fail_at && g_allocations == g_fail_at) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    void* p = real_HeapAlloc(heap, flags, bytes);
    if (p) g_live.insert(p);
    return p;
}

static BOOL WINAPI fake_HeapFree(HANDLE heap, DWORD flags, LPVOID block)
{
    // A block this file did not record is simply not in the set.
    g_live.erase(block);
    return real_HeapFree(heap, flags, block);
}

static auto real_WritePrivateProfileStringA = system_entry<BOOL (WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR)>("WritePrivateProfileStringA");
static auto real_FindFirstFileA = system_entry<HANDLE (WINAPI*)(LPCSTR, WIN32_FIND_DATAA*)>("FindFirstFileA");
static auto real_FindNextFileA = system_entry<BOOL (WINAPI*)(HANDLE, WIN32_FIND_DATAA*)>("FindNextFileA");
static std::string g_failing_key, g_failing_file;
static std::vector<std::string> g_flushes, g_searches;
static std::map<std::string, std::string> g_renamed;
static bool g_reversed = false;
// The rest of each search served in reverse, by the system's own handle (which the module closes).
static std::map<HANDLE, std::vector<WIN32_FIND_DATAA>> g_served;

static BOOL WINAPI fake_WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    // A call with only a file name flushes the profile cache for that file; it is recorded before
    // the failure check.
    if (!section && !key && !value && file) g_flushes.push_back(file);
    // Fails only for a key equal to the set one in a file whose name contains the set part; an
    // empty key turns this off.
    if (!g_failing_key.empty() && key && file && g_failing_key == key && strstr(file, g_failing_file.c_str())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return real_WritePrivateProfileStringA(section, key, value, file);
}

static void rename(WIN32_FIND_DATAA* found)
{
    auto it = g_renamed.find(found->cFileName);
    if (it == g_renamed.end()) return;
    // A name longer than cFileName is cut to fit, with its terminator.
    snprintf(found->cFileName, sizeof found->cFileName, "%s", it->second.c_str());
}

static HANDLE WINAPI fake_FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* found)
{
    // The pattern is recorded before the real call, so a search that finds nothing is recorded
    // too.
    g_searches.push_back(pattern ? pattern : "(null)");
    HANDLE h = real_FindFirstFileA(pattern, found);
    if (h == INVALID_HANDLE_VALUE) return h;
    // The whole real search is read at the first call; the first of the reversed entries is
    // answered now and the rest kept under the real handle.
    if (g_reversed) {
        std::vector<WIN32_FIND_DATAA> all{ *found };
        WIN32_FIND_DATAA next;
        while (real_FindNextFileA(h, &next)) all.push_back(next);
        std::reverse(all.begin(), all.end());
        *found = all.front();
        all.erase(all.begin());
        g_served[h] = all;
    }
    // Renaming looks up the real name, so it applies whichever order the entries come in.
    rename(found);
    return h;
}

static BOOL WINAPI fake_FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found)
{
    auto served = g_served.find(search);
    if (served != g_served.end()) {
        if (served->second.empty()) {
            // The kept entries are dropped once the last one has been served, and the answer is
            // what the system gives at the end of a search.
            g_served.erase(served);
            SetLastError(ERROR_NO_MORE_FILES);
            return FALSE;
        }
        *found = served->second.front();
        served->second.erase(served->second.begin());
        rename(found);
        return TRUE;
    }
    BOOL more = real_FindNextFileA(search, found);
    if (more) rename(found);
    return more;
}

static std::set<std::pair<HWND, UINT_PTR>> g_timers;
static auto real_SetTimer = reinterpret_cast<UINT_PTR (WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC)>(
    GetProcAddress(LoadLibraryA("user32.dll"), "SetTimer"));
static auto real_KillTimer = reinterpret_cast<BOOL (WINAPI*)(HWND, UINT_PTR)>(GetProcAddress(LoadLibraryA("user32.dll"), "KillTimer"));

static UINT_PTR WINAPI fake_SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC procedure)
{
    UINT_PTR made = real_SetTimer(window, id, period, procedure);
    // A timer without a window is known by the ID the system made, which is what KillTimer is then
    // given; a window's timer is known by the caller's ID.
    if (made) g_timers.insert({ window, window ? id : made });
    return made;
}

static BOOL WINAPI fake_KillTimer(HWND window, UINT_PTR id)
{
    g_timers.erase({ window, id });
    return real_KillTimer(window, id);
}

int live_timers()
{
    // A timer of a window that is gone went with it.
    for (auto it = g_timers.begin(); it != g_timers.end();)
        it = it->first && !IsWindow(it->first) ? g_timers.erase(it) : std::next(it);
    return (int)g_timers.size();
}

#if defined(__i386__)
// Windows passes a host's 4-byte stack alignment on to the dialog procedures of the dialogs a module
// opens from a hook, but Wine's user32 realigns the stack before it calls one. The module's dialogs
// therefore get a procedure of this file, which hands each message on to the module's own procedure
// through the stand-in host's misaligned call, as Windows would.
static auto real_DialogBoxParamA = reinterpret_cast<INT_PTR (WINAPI*)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM)>(
    GetProcAddress(LoadLibraryA("user32.dll"), "DialogBoxParamA"));
static std::vector<DLGPROC> g_opening;            // procedures of the dialogs being run, innermost last
// Maps each open dialog to the module's procedure; an entry lives from the dialog's first message
// to WM_NCDESTROY, its last.
static std::map<HWND, DLGPROC> g_dialog_procs;

static INT_PTR CALLBACK misaligned_dialog_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    auto it = g_dialog_procs.find(dialog);
    // A dialog's first message arrives before DialogBoxParamA has returned its handle, so it takes
    // the innermost procedure being opened; with none, the message is left unhandled.
    if (it == g_dialog_procs.end()) {
        if (g_opening.empty()) return FALSE;
        it = g_dialog_procs.emplace(dialog, g_opening.back()).first;   // the dialog's first message
    }
    DLGPROC proc = it->second;
    // The procedure is copied before the entry is erased, so the handle can be used again by a
    // later window without finding a stale entry.
    if (message == WM_NCDESTROY) g_dialog_procs.erase(it);
    return vantor::call_dialog_proc(proc, dialog, message, wp, lp);
}

static INT_PTR WINAPI fake_DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM lp)
{
    // With no procedure there is nothing to hand messages on to, so the call goes straight
    // through.
    if (!proc) return real_DialogBoxParamA(instance, name, owner, proc, lp);
    g_opening.push_back(proc);
    INT_PTR result = real_DialogBoxParamA(instance, name, owner, misaligned_dialog_proc, lp);
    g_opening.pop_back();
    return result;
}
#endif

// Finds the import of `function` from `dll` (case-insensitive DLL name) by its name in the lookup
// table; the slots of FirstThunk already hold addresses once the module is loaded. Imports by
// ordinal are skipped. Only the first match is patched; returns the slot's previous address, or
// nullptr when the module does not import it.
void* patch_import(HMODULE module, const char* dll, const char* function, void* replacement)
{
    auto* base = reinterpret_cast<char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (_stricmp(base + d->Name, dll) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
            DWORD old;
            // The slot's page may be read-only; its protection is restored afterwards.
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
            void* previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
            return previous;
        }
    }
    return nullptr;
}

static auto real_GetModuleFileNameA = system_entry<DWORD (WINAPI*)(HMODULE, LPSTR, DWORD)>("GetModuleFileNameA");
static auto real_IsProcessorFeaturePresent = system_entry<BOOL (WINAPI*)(DWORD)>("IsProcessorFeaturePresent");
static bool g_program_named, g_program_name_fails, g_no_sse2;
static std::string g_program_name;

static DWORD WINAPI fake_GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size)
{
    // Only the program's own name (a null module) is faked, and only after set_program_name.
    if (module || !g_program_named) return real_GetModuleFileNameA(module, out, size);
    if (g_program_name_fails) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const DWORD n = (DWORD)g_program_name.size();
    // e.g. a name of 10 letters with size 11 is copied with its terminator and gives 10; with size
    // 10 it gets 9 letters and a terminator, gives 10 and ERROR_INSUFFICIENT_BUFFER.
    if (n < size) {
        memcpy(out, g_program_name.c_str(), n + 1);
        return n;
    }
    // Too long: as much as fits with its terminator, and the buffer's size for an answer.
    if (size) {
        memcpy(out, g_program_name.data(), size - 1);
        out[size - 1] = 0;
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

static BOOL WINAPI fake_IsProcessorFeaturePresent(DWORD feature)
{
    // PF_XMMI64_INSTRUCTIONS_AVAILABLE is the SSE2 feature.
    if (g_no_sse2 && feature == PF_XMMI64_INSTRUCTIONS_AVAILABLE) return FALSE;
    return real_IsProcessorFeaturePresent(feature);
}

void set_program_name(const std::string& name, bool fails)
{
    g_program_named = true;
    g_program_name = name;
    g_program_name_fails = fails;
}

void remove_sse2() { g_no_sse2 = true; }

void install(HMODULE module)
{
    // The code ranges must be known before the first patched HeapAlloc looks for its call site; an
    // import the module does not have is left alone.
    find_code(module);
    patch_import(module, "kernel32.dll", "GetModuleFileNameA", (void*)&fake_GetModuleFileNameA);
    patch_import(module, "kernel32.dll", "IsProcessorFeaturePresent", (void*)&fake_IsProcessorFeaturePresent);
    patch_import(module, "kernel32.dll", "GetLocalTime", (void*)&fake_GetLocalTime);
    patch_import(module, "kernel32.dll", "OutputDebugStringA", (void*)&fake_OutputDebugStringA);
    patch_import(module, "kernel32.dll", "HeapAlloc", (void*)&fake_HeapAlloc);
    patch_import(module, "kernel32.dll", "HeapFree", (void*)&fake_HeapFree);
    patch_import(module, "kernel32.dll", "WritePrivateProfileStringA", (void*)&fake_WritePrivateProfileStringA);
    patch_import(module, "kernel32.dll", "FindFirstFileA", (void*)&fake_FindFirstFileA);
    patch_import(module, "kernel32.dll", "FindNextFileA", (void*)&fake_FindNextFileA);
    patch_import(module, "user32.dll", "EnumDisplaySettingsA", (void*)&fake_EnumDisplaySettingsA);
    patch_import(module, "user32.dll", "SetTimer", (void*)&fake_SetTimer);
    patch_import(module, "user32.dll", "KillTimer", (void*)&fake_KillTimer);
    patch_import(module, "user32.dll", "ChangeDisplaySettingsA", (void*)&fake_ChangeDisplaySettingsA);
#if defined(__i386__)
    patch_import(module, "user32.dll", "DialogBoxParamA", (void*)&fake_DialogBoxParamA);
#endif
}

void reset()
{
    g_clock_set = false;
    g_lines.clear();
    g_fail_at = 0;
    g_allocations = 0;
    g_sites.clear();
    g_live.clear();
    // The current mode and the two results stay as they were, but with g_display_set false nothing
    // reads them.
    g_display_set = false;
    g_modes.clear();
    g_enumerations = 0;
    g_changes.clear();
    g_failing_key.clear();
    g_failing_file.clear();
    g_flushes.clear();
    g_searches.clear();
    g_renamed.clear();
    g_reversed = false;
    g_served.clear();
    g_timers.clear();
    g_program_named = false;
    g_program_name_fails = false;
    g_no_sse2 = false;
}

void fail_profile_write(const std::string& key, const std::string& file_part)
{
    g_failing_key = key;
    g_failing_file = file_part;
}

const std::vector<std::string>& profile_flushes() { return g_flushes; }
const std::vector<std::string>& searches() { return g_searches; }

void rename_found(const std::string& real, const std::string& seen) { g_renamed[real] = seen; }
void reverse_searches(bool reversed) { g_reversed = reversed; }

void set_display(const DisplayMode& current, const std::vector<DisplayMode>& modes, LONG test_result, LONG change_result)
{
    g_display_set = true;
    g_current_mode = current;
    g_modes = modes;
    g_test_result = test_result;
    g_change_result = change_result;
}

int display_enumerations() { return g_enumerations; }
const std::vector<DisplayChange>& display_changes() { return g_changes; }

void set_clock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    // The day of the week and the milliseconds are 0.
    g_clock = SYSTEMTIME{ year, month, 0, day, hour, minute, second, 0 };
    g_clock_set = true;
}

const std::vector<std::string>& debug_lines() { return g_lines; }
// `nth` counts from the allocations made so far; 0 turns failing off.
void fail_allocation(int nth) { g_fail_at = nth ? g_allocations + nth : 0; }
int allocations() { return g_allocations; }
const std::vector<Site>& allocation_sites() { return g_sites; }
int live_blocks() { return (int)g_live.size(); }

} // namespace intercept
