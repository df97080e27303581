#include "catalogue.h"
#include "../module/host.h"
#include "../module/globals.h"
#include "../common/debug.h"
#include "../resources/resource.h"
#include "../common/numbers.h"
#include <stdlib.h>
#include <string.h>

// The host's own situations, which the start-up pass takes out of the catalogue.
const char* const __g_defaultflights[] = {
    "DEFAIR.FLT",   "DEFGND.FLT",   "VANTOR.FLT",   "GROUND.FLT",   "HDGTEST.FLT",  "ME109AIR.FLT",
    "SFBFEPAR.FLT", "SFBGRRP4.FLT", "SFBXTLP4.FLT", "SFBXTTP5.FLT", "SFFWA150.FLT", "SFGGUN8.FLT",
    "SFGRRP4.FLT",  "SFOCT10G.FLT", "SFOCT10H.FLT", "SFOCT10L.FLT", "SFSOCT07.FLT", "SFSOCT10.FLT",
    "SFTMB8P5.FLT", "SFTMW8P4.FLT", "SPITAIR.FLT",  0,
};

// The catalogue. The table starts with room for 1024 entries and doubles when it is full, so no
// flight is ever left out; it exists while the Select Flight dialog is open.
uint32_t      __g_Flistc;
FlightEntry** __g_Flistv;
static uint32_t __m_Flistcap;

enum { FLIST_INITIAL = 1024 };

static const char MAIN[] = "Main";
static const char NOT_THERE[] = "ERROR:2";

// ---- the start-up pass ----

// Reads a key whole, however long: the buffer grows until the value fits. Null when the value does
// not fit in the largest buffer tried or no memory is left (the last error says which).
static char* read_whole(const char* section, const char* key, const char* fallback, const char* file)
{
    for (DWORD size = 2048; size <= (1u << 22); size *= 2) {
        char* value = (char*)__x_alloc(size);
        if (!value)
            return 0;
        DWORD n = GetPrivateProfileStringA(section, key, fallback, value, size, file);
        if (n < size - 1)
            return value;
        __x_free(value);
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
}

int __x_mungeflightfile(const char* directory, const char* name)
{
    if (!directory || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Without a host directory the path would lead to the root of the drive.
    size_t n = strlen(directory);
    if (!n) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char path[MAX_PATH];
    kiv_format(path, sizeof path, directory[n - 1] == '\\' ? "%sSITUATIO\\%s" : "%s\\SITUATIO\\%s", directory, name);
    char* description = read_whole(MAIN, "Description", NOT_THERE, path);
    if (!description)
        return 0;
    if (_stricmp(description, NOT_THERE) == 0) {
        __x_free(description);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // The text is kept first and the original removed only when that worked: a file that cannot be
    // written (read-only, locked) keeps its description.
    int moved = WritePrivateProfileStringA(MAIN, "OldDescription", description, path) &&
                WritePrivateProfileStringA(MAIN, "Description", NULL, path);
    WritePrivateProfileStringA(NULL, NULL, NULL, path);
    __x_free(description);
    return moved ? 1 : 0;
}

DWORD WINAPI __t_processflightfiles(LPVOID directory)
{
    for (const char* const* name = __g_defaultflights; *name; ++name)
        __x_mungeflightfile((const char*)directory, *name);
    return 0;
}

// ---- the catalogue ----

FlightEntry* __x_flight_entry(uintptr_t index)
{
    return index < __g_Flistc && __g_Flistv ? __g_Flistv[index] : 0;
}

// Room for one more entry; 0 when the table cannot grow.
static int make_room(void)
{
    if (__g_Flistc < __m_Flistcap)
        return 1;   // room left
    uint32_t capacity = __m_Flistcap ? __m_Flistcap * 2 : (uint32_t)FLIST_INITIAL;
    FlightEntry** table = (FlightEntry**)__x_alloc(capacity * sizeof *table);
    if (!table)
        return 0;
    if (__g_Flistv) {
        memcpy(table, __g_Flistv, __g_Flistc * sizeof *table);
        __x_free(__g_Flistv);
    }
    __g_Flistv = table;
    __m_Flistcap = capacity;
    return 1;   // grown
}

int __x_flight_addentry(const char* container, WIN32_FIND_DATAA* found)
{
    if (!container || !found) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FlightEntry* e = (FlightEntry*)__x_alloc(sizeof(FlightEntry));
    if (!e)
        return 0;
    // The search also matches a long name whose short 8.3 name ends in .FLT (X.FLTBAK): only a name
    // that is a flight file's is cut. A path that does not fit would name another file.
    char* dot = strrchr(found->cFileName, '.');
    if (!dot || _stricmp(dot, ".FLT") != 0) {
        __x_free(e);
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    *dot = 0;
    if (kiv_format(e->path, sizeof e->path, "%s\\%s", container, found->cFileName) >= (int)sizeof e->path) {
        __x_free(e);
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    e->location = FLIGHT_LOCATION;

    host_read_profile_string(MAIN, "Description", e->description, sizeof e->description, e->path, FLIGHT_LOCATION);
    if (_stricmp(container, "SITUATIO") == 0) {
        e->protected_ = 1;
        if (!e->description[0]) {
            __x_free(e);
            SetLastError(ERROR_INVALID_FUNCTION);
            return 0;
        }
    }
    host_read_profile_string(MAIN, "Title", e->title, sizeof e->title, e->path, FLIGHT_LOCATION);
    if (_stricmp(container, "PILOTS") == 0 && _stricmp(e->title, "Program Generated Temporary Flight") == 0) {
        e->protected_ = 1;
        kiv_format(e->title, sizeof e->title, "%s", " Program Generated Temporary Flight");
    }
    char version[260];
    memset(version, 0, sizeof version);
    host_read_profile_string(MAIN, "AppVersion", version, sizeof version, e->path, FLIGHT_LOCATION);
    // "%d.%d.%d": a part the text does not reach is left as it was.
    int parts[3] = { e->app_major, e->app_minor, e->app_build };
    kiv_scan_ints(version, '.', parts, 3);
    e->app_major = parts[0];
    e->app_minor = parts[1];
    e->app_build = parts[2];
    host_read_profile_int(MAIN, "FlightVersion", &e->flight_version, e->path, FLIGHT_LOCATION);

    if (!make_room()) {
        __x_free(e);
        return 0;
    }
    __g_Flistv[__g_Flistc++] = e;
    return 1;   // added
}

int __x_flight_processcontainer(const char* directory, const char* container)
{
    if (!directory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char base[MAX_PATH];
    kiv_format(base, sizeof base, "%s", directory);
    size_t n = strlen(base);
    if (n && base[n - 1] == '\\')
        base[n - 1] = 0;
    char pattern[MAX_PATH];
    kiv_format(pattern, sizeof pattern, "%s\\%s\\*.FLT", base, container);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            __x_flight_addentry(container, &found);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 1;   // searched
}

int __x_flight_file_exists(const FlightEntry* e)
{
    const size_t n = strlen(__g_simdirectory);
    char file[MAX_PATH];
    const int written = kiv_format(file, sizeof file, n && __g_simdirectory[n - 1] == '\\' ? "%s%s.FLT" : "%s\\%s.FLT",
                                 __g_simdirectory, e->path);
    if (written < 0 || written >= (int)sizeof file)
        return 0;
    return GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES;
}

int __x_flight_comparetitle(const void* a, const void* b)
{
    const FlightEntry* x = *(const FlightEntry* const*)a;
    const FlightEntry* y = *(const FlightEntry* const*)b;
    return kiv_compare_titles(x->title, y->title);
}

// Shows the description of the entry behind list position `at` and lets Delete act only on a flight
// that may be deleted. No entry there: no description, Delete off.
FlightEntry* __x_flight_at(HWND dialog, LRESULT at)
{
    if (at == LB_ERR)
        return 0;
    LRESULT data = SendDlgItemMessageA(dialog, IDC_FLIGHT_LIST, LB_GETITEMDATA, (WPARAM)at, 0);
    return data == LB_ERR ? 0 : __x_flight_entry((uintptr_t)data);
}

void __x_flight_show(HWND dialog, LRESULT at)
{
    FlightEntry* e = __x_flight_at(dialog, at);
    SetDlgItemTextA(dialog, IDC_FLIGHT_DESCRIPTION, e ? e->description : "");
    HWND button = GetDlgItem(dialog, IDC_FLIGHT_DELETE);
    const BOOL deletable = e && e->protected_ != 1;
    // The button the pilot just pressed may turn itself off: the keyboard goes on in the list.
    if (!deletable && GetFocus() == button)
        SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_FLIGHT_LIST), TRUE);
    EnableWindow(button, deletable);
}

int __x_flight_setup(HWND dialog)
{
    __x_flight_cleanup(dialog);   // nothing is left from an earlier opening, but never leak it
    __g_Flistc = 0;
    make_room();
    __x_flight_processcontainer(__g_simdirectory, "PILOTS");
    __x_flight_processcontainer(__g_simdirectory, "SITUATIO");
    if (__g_Flistc)
        qsort(__g_Flistv, __g_Flistc, sizeof *__g_Flistv, __x_flight_comparetitle);

    for (uint32_t i = 0; i < __g_Flistc; ++i) {
        LRESULT at = SendDlgItemMessageA(dialog, IDC_FLIGHT_LIST, LB_ADDSTRING, 0, (LPARAM)__g_Flistv[i]->title);
        if (at >= 0)
            SendDlgItemMessageA(dialog, IDC_FLIGHT_LIST, LB_SETITEMDATA, (WPARAM)at, (LPARAM)i);
    }
    LRESULT at = SendDlgItemMessageA(dialog, IDC_FLIGHT_LIST, LB_FINDSTRING, (WPARAM)-1, (LPARAM)__g_current_flight);
    if (at == LB_ERR)
        at = 0;
    if (SendDlgItemMessageA(dialog, IDC_FLIGHT_LIST, LB_SETCURSEL, (WPARAM)at, 0) == LB_ERR)
        at = LB_ERR;
    __x_flight_show(dialog, at);
    return 1;
}

int __x_flight_cleanup(HWND)
{
    if (!__g_Flistv)
        return 1;
    for (uint32_t i = 0; i < __g_Flistc; ++i) {
        if (__g_Flistv[i])
            __x_free(__g_Flistv[i]);
        __g_Flistv[i] = 0;
    }
    __x_free(__g_Flistv);
    __g_Flistv = 0;
    __g_Flistc = 0;
    __m_Flistcap = 0;
    return 1;
}
