/*
 * Checks that the screen is at least 1024x768 for the mission builder and, when allowed, switches
 * to the deepest 1024x768 mode. The switch runs on a thread of its own, whose exit code carries
 * ChangeDisplaySettingsA's result back to the waiting caller.
 */
#include "display.h"
#include <string.h>

DWORD WINAPI __t_change_display(LPVOID mode)
{
    return (DWORD)ChangeDisplaySettingsA((DEVMODEA*)mode, 0);
}

LONG __x_change_display(DEVMODEA* mode)
{
    HANDLE thread = CreateThread(NULL, 0, __t_change_display, mode, 0, NULL);
    if (!thread)
        return (LONG)GetLastError();
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    // When GetExitCodeThread fails, its error code is returned in place of a display result.
    LONG result = GetExitCodeThread(thread, &code) ? (LONG)code : (LONG)GetLastError();
    CloseHandle(thread);
    return result;
}

static void tell_builder_cannot_run(void)
{
    MessageBoxA(NULL, "The Mission Builder won't run because the required video card resolution (1024x768) can't be set.",
                "Kiv_Weather Error...", MB_OK | MB_ICONINFORMATION);
}

int __x_video_ok_for_builder(int change_allowed)
{
    DEVMODEA current;
    memset(&current, 0, sizeof current);
    current.dmSize = sizeof current;
    EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &current);
    if (current.dmPelsWidth >= 1024 && current.dmPelsHeight >= 768)
        return 1;
    if (!change_allowed) {
        tell_builder_cannot_run();
        return 0;
    }

    DEVMODEA candidate, chosen;
    memset(&chosen, 0, sizeof chosen);
    int have_chosen = 0;
    for (DWORD i = 0;; ++i) {
        memset(&candidate, 0, sizeof candidate);
        candidate.dmSize = sizeof candidate;
        if (!EnumDisplaySettingsA(NULL, i, &candidate))
            break;
        // Only exact 1024x768 modes of at least 16 bits per pixel qualify; an equal depth does not
        // replace the one kept, so the first mode of the highest depth wins.
        if (candidate.dmPelsWidth != 1024 || candidate.dmPelsHeight != 768 || candidate.dmBitsPerPel < 16)
            continue;
        if (!have_chosen || candidate.dmBitsPerPel > chosen.dmBitsPerPel) {
            chosen = candidate;
            have_chosen = 1;
        }
    }
    if (!have_chosen) {
        tell_builder_cannot_run();
        return 0;
    }
    chosen.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    // A dry run with CDS_TEST first: a mode the driver refuses returns 0 with no message and no
    // change.
    if (ChangeDisplaySettingsA(&chosen, CDS_TEST) != DISP_CHANGE_SUCCESSFUL)
        return 0;
    return __x_change_display(&chosen) == DISP_CHANGE_SUCCESSFUL ? 1 : 0;
}
