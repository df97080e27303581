// Opening the go-to dialog until it is ready and closing it, with no stored positions and with 128:
// the list's share of both, and beside them the cost of reading and writing the same configuration
// file once with the profile functions. A measurement, not a test.
#include "vantor_host.h"
#include <stdio.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

static double now_us()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart * 1e6 / (double)f.QuadPart;
}

static double g_ready, g_closing;
static HWND g_dialog;

static LRESULT CALLBACK after_call(int code, WPARAM wp, LPARAM lp)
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
static LRESULT CALLBACK before_dispatch(int code, WPARAM wp, LPARAM lp)
{
    auto* m = (MSG*)lp;
    if (code == HC_ACTION && wp == PM_REMOVE && m->hwnd == g_dialog && m->message == WM_COMMAND && LOWORD(m->wParam) == IDCANCEL)
        g_closing = now_us();
    return CallNextHookEx(NULL, code, wp, lp);
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timings {
    std::vector<double> open, close;
};

// Opens the dialog through the menu command `rounds` times; the hooks cancel it once it is ready.
static Timings open_and_close(vantor::Host& host, int rounds)
{
    Timings t;
    for (int r = 0; r < rounds; ++r) {
        g_ready = g_closing = 0;
        double t0 = now_us();
        host.command(0x820a);
        double t1 = now_us();
        t.open.push_back(g_ready - t0);
        t.close.push_back(t1 - g_closing);
    }
    return t;
}

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? atoi(argv[1]) : 21;
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    std::filesystem::path bin = std::filesystem::path(exe).parent_path();
    std::filesystem::path dir = bin / "bench-host";
    std::filesystem::create_directories(dir);
    SetCurrentDirectoryA(dir.string().c_str());

    std::string section;
    for (int i = 0; i < 128; ++i) {
        char line[128];
        snprintf(line, sizeof line, "Position.%d=%d.500000,%d.250000,%d.00,90.00", i, i % 60, i % 180, 100 + i);
        section += line;
        section += '\0';
    }
    section += '\0';
    const char* file = ".\\Kiv_Weather.cfg";
    WritePrivateProfileSectionA("Positions", NULL, file);
    WritePrivateProfileStringA(NULL, NULL, NULL, file);

    vantor::Host host(dir.string());
    if (!host.load((bin / "MODULES" / "Kiv_Weather.dll").string())) return 1;
    host.start();
    HHOOK h1 = SetWindowsHookExA(WH_CALLWNDPROCRET, after_call, NULL, GetCurrentThreadId());
    HHOOK h2 = SetWindowsHookExA(WH_GETMESSAGE, before_dispatch, NULL, GetCurrentThreadId());

    // No stored positions: the dialog alone, and a close with nothing to write.
    Timings none = open_and_close(host, rounds);

    WritePrivateProfileSectionA("Positions", section.data(), file);
    WritePrivateProfileStringA(NULL, NULL, NULL, file);
    Timings full = open_and_close(host, rounds);

    std::vector<double> read, write, keys;
    for (int r = 0; r < rounds; ++r) {
        std::vector<char> buf(65536);
        double a = now_us();
        GetPrivateProfileSectionA("Positions", buf.data(), (DWORD)buf.size(), file);
        double b = now_us();
        WritePrivateProfileSectionA("Positions", section.data(), file);
        WritePrivateProfileStringA(NULL, NULL, NULL, file);
        double c = now_us();
        read.push_back(b - a);
        write.push_back(c - b);

        // The dialog reads key by key, as the stored list is defined; this is that cost alone.
        char value[260];
        double d = now_us();
        for (int i = 0; i < 128; ++i) {
            char key[32];
            snprintf(key, sizeof key, "Position.%d", i);
            GetPrivateProfileStringA("Positions", key, "-1", value, sizeof value, file);
        }
        keys.push_back(now_us() - d);
    }
    UnhookWindowsHookEx(h1);
    UnhookWindowsHookEx(h2);
    host.stop();
    host.unload();

    printf("go-to dialog, median of %d rounds:\n", rounds);
    printf("  open until ready, no stored positions:    %9.1f us\n", median(none.open));
    printf("  open until ready, 128 stored positions:   %9.1f us   ratio %.2f to none\n", median(full.open),
           median(full.open) / median(none.open));
    printf("    read the file once:                     %9.1f us\n", median(read));
    printf("    128 key reads:                          %9.1f us\n", median(keys));
    printf("  close with nothing to write:              %9.1f us\n", median(none.close));
    printf("  close with the write-back of 128:         %9.1f us   ratio %.2f to nothing\n", median(full.close),
           median(full.close) / median(none.close));
    printf("    write the file once:                    %9.1f us\n", median(write));
    return 0;
}
