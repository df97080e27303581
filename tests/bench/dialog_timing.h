// Timing a module dialog opened by a menu command: until it is ready (its WM_INITDIALOG returned)
// and while it closes (from the Cancel that is posted to it then, to the command's return).
#pragma once
#include "vantor_host.h"
#include <algorithm>
#include <filesystem>
#include <vector>

// The benchmark program's folder, which holds the module copy in MODULES.
inline std::filesystem::path program_folder()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    return std::filesystem::path(exe).parent_path();
}

// A host directory of the benchmark's own beside the program, made the working directory (where the
// configuration file lives).
inline std::filesystem::path enter_host_directory(const char* name)
{
    std::filesystem::path dir = program_folder() / name;
    std::filesystem::create_directories(dir);
    SetCurrentDirectoryA(dir.string().c_str());
    return dir;
}

inline double now_us()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart * 1e6 / (double)f.QuadPart;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct DialogTimings {
    std::vector<double> open, close;
};

namespace dialog_timing {
inline double g_ready, g_closing;
inline HWND g_dialog;

inline LRESULT CALLBACK after_call(int code, WPARAM wp, LPARAM lp)
{
    auto* m = (CWPRETSTRUCT*)lp;
    if (code == HC_ACTION && m->message == WM_INITDIALOG) {
        g_ready = now_us();
        g_dialog = m->hwnd;
        PostMessageA(m->hwnd, WM_COMMAND, IDCANCEL, 0);
    }
    return CallNextHookEx(NULL, code, wp, lp);
}

// The posted Cancel, as the dialog's message loop takes it.
inline LRESULT CALLBACK before_dispatch(int code, WPARAM wp, LPARAM lp)
{
    auto* m = (MSG*)lp;
    if (code == HC_ACTION && wp == PM_REMOVE && m->hwnd == g_dialog && m->message == WM_COMMAND && LOWORD(m->wParam) == IDCANCEL)
        g_closing = now_us();
    return CallNextHookEx(NULL, code, wp, lp);
}
} // namespace dialog_timing

// Opens the dialog behind `command` `rounds` times; each time it is cancelled as soon as it is ready.
inline DialogTimings open_and_close(vantor::Host& host, uintptr_t command, int rounds)
{
    using namespace dialog_timing;
    HHOOK h1 = SetWindowsHookExA(WH_CALLWNDPROCRET, after_call, NULL, GetCurrentThreadId());
    HHOOK h2 = SetWindowsHookExA(WH_GETMESSAGE, before_dispatch, NULL, GetCurrentThreadId());
    DialogTimings t;
    for (int r = 0; r < rounds; ++r) {
        g_ready = g_closing = 0;
        double t0 = now_us();
        host.command(command);
        double t1 = now_us();
        t.open.push_back(g_ready - t0);
        t.close.push_back(t1 - g_closing);
    }
    UnhookWindowsHookEx(h1);
    UnhookWindowsHookEx(h2);
    return t;
}
