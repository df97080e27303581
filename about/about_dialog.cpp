// The About box: the module's name and version, and the user's aircraft one by one in the host's
// 3-D model control, at random or in the list's order.
#include "about.h"
#include "../module/host.h"
#include "../module/globals.h"
#include "../module/dialog.h"
#include "../resources/resource.h"
#include "../common/numbers.h"
#include <stdlib.h>
#include <string.h>
#include <time.h>

int32_t AircraftListCount;
void*   AircraftList;
int32_t Thisindex;
void*   Thisplane;

enum { TITLE_OFFSET = 0, R_BLOCK_OFFSET = 2304, ZAP1_OFFSET = 2572, ZAP2_OFFSET = 2592, ZAP_BYTES = 16 };
enum { ANIMATION_TIMER = 1, ANIMATION_MS = 50 };

// The record at an index of the host's list; null when the list has no such record.
static void* record(int32_t index)
{
    if (!AircraftList || index < 0 || index >= AircraftListCount)
        return 0;
    return (char*)AircraftList + (size_t)index * AIRCRAFT_RECORD_BYTES;
}

static const char* title_of(void* plane) { return (const char*)plane + TITLE_OFFSET; }

void* __x_zapentry(void* plane)
{
    if (!plane)
        return 0;
    memset((char*)plane + ZAP1_OFFSET, 0, ZAP_BYTES);
    memset((char*)plane + ZAP2_OFFSET, 0, ZAP_BYTES);
    return plane;
}

void* __x_getcurrentplane(void)
{
    char title[260];
    memset(title, 0, sizeof title);
    if (host_get_aircraft_title(&host_field<uint8_t>(HOST_USER_AIRCRAFT), 1, title, sizeof title)) {
        title[sizeof title - 1] = 0;
        for (int32_t i = 0; i < AircraftListCount; ++i)
            if (_stricmp(title_of(record(i)), title) == 0) {
                Thisindex = i;
                return record(i);
            }
    }
    return record(0);
}

void* __x_getrandomplane(void)
{
    if (AircraftListCount <= 0)
        return 0;
    if (__g_sequential_display == 1) {
        int32_t next = Thisindex + 1;
        Thisindex = next >= AircraftListCount || next < 0 ? 0 : next;
        return record(Thisindex);
    }
    // With one aircraft there is no other to draw: it is shown again.
    if (AircraftListCount == 1) {
        Thisindex = 0;
        return record(0);
    }
    srand((unsigned)time(0));
    int32_t drawn;
    do {
        do
            drawn = rand();
        while (drawn >= AircraftListCount);
    } while (drawn == Thisindex);
    Thisindex = drawn;
    return record(drawn);
}

int __x_setinstructions(HWND dialog)
{
    SetDlgItemTextA(dialog, IDC_ABOUT_INSTRUCTIONS,
                    __g_sequential_display == 1 ? "Click &Next to view the next aircraft in your collection."
                                                : "Click &Next to view a randomly selected aircraft from your collection.");
    return 1;
}

int __x_setplane(HWND dialog, HWND, int next)
{
    void* plane = __x_zapentry(next ? __x_getrandomplane() : __x_getcurrentplane());
    Thisplane = plane;
    char text[260] = "";
    if (plane)
        kiv_format(text, sizeof text, host_aircraft_is_r((char*)plane + R_BLOCK_OFFSET) ? "%.*s (R)" : "%.*s (M)",
                 (int)sizeof text - 1, title_of(plane));
    SetDlgItemTextA(dialog, IDC_ABOUT_TITLE, text);
    return 1;
}

void __x_save_settings(void)
{
    kiv_write_setting("SequentialAircraftDisplay", __g_sequential_display);
    WritePrivateProfileStringA(NULL, NULL, NULL, __g_config_file);
}

// Gives the host back its list and stops the model; nothing is held after it.
static void release_aircraft(HWND dialog, HWND model)
{
    host_model_view(MODEL_STOP, 0, model);
    host_free_aircraft_list(&AircraftList);
    AircraftList = 0;
    AircraftListCount = 0;
    Thisplane = 0;
    KillTimer(dialog, ANIMATION_TIMER);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    HWND model = GetDlgItem(dialog, IDC_ABOUT_MODEL);
    switch (message) {
    case WM_INITDIALOG:
        CheckDlgButton(dialog, __g_sequential_display == 1 ? IDC_ABOUT_SEQUENTIAL : IDC_ABOUT_RANDOM, BST_CHECKED);
        __x_setinstructions(dialog);
        AircraftListCount = 0;
        AircraftList = 0;
        host_get_aircraft_list(&AircraftListCount, &AircraftList, 0, 1);
        if (!AircraftList || AircraftListCount < 0)
            AircraftListCount = 0;
        __x_setplane(dialog, model, 0);
        if (Thisplane)   // nothing that does not exist goes to the model control
            host_model_view(MODEL_SHOW, Thisplane, model);
        SetTimer(dialog, ANIMATION_TIMER, ANIMATION_MS, NULL);
        return TRUE;   // the focus to the first control
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
            release_aircraft(dialog, model);
            __x_save_settings();
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_ABOUT_RANDOM:
        case IDC_ABOUT_SEQUENTIAL:
            if (HIWORD(wparam) == BN_CLICKED) {
                __g_sequential_display = LOWORD(wparam) == IDC_ABOUT_SEQUENTIAL ? 1 : 0;
                __x_setinstructions(dialog);
                return TRUE;
            }
            break;
        case IDC_ABOUT_NEXT:
            if (AircraftListCount > 0)
                __x_setplane(dialog, model, 1);
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (Thisplane)
            host_model_view(MODEL_STEP, Thisplane, 0);
        return TRUE;
    case WM_DESTROY:
        // Destroyed without Ok or Cancel (its owner went first): the list still goes back to the host.
        if (AircraftList)
            release_aircraft(dialog, model);
        return FALSE;
    }
    return FALSE;
}

int __dlg_about(void)
{
    __x_run_dialog(IDD_ABOUT, AboutDialogProc);
    return 1;
}
