// One keystroke in the NAV1 frequency field of the navigation radios (the station lookup and the update
// of the station area it brings) against the host's station lookup alone. A measurement, not a test.
#include "dialog_timing.h"
#include <stdio.h>
#include <filesystem>

static int g_keys;
static char g_key;
static double g_keystrokes_us;

// Once the dialog is ready: the field holds 114.8, and keystrokes alternate between g_key and a
// backspace. With a 5 the field holds 114.85, where a station is found and shown, and 114.8, where
// none is; with a 7 (114.87, no frequency) the station area stays empty either way.
static LRESULT CALLBACK after_call(int code, WPARAM wp, LPARAM lp)
{
    auto* m = (CWPRETSTRUCT*)lp;
    if (code == HC_ACTION && m->message == WM_INITDIALOG) {
        HWND field = GetDlgItem(m->hwnd, 6000);
        SetWindowTextA(field, "114.8");
        SendMessageA(field, EM_SETSEL, 5, 5);
        double t0 = now_us();
        for (int i = 0; i < g_keys; ++i) SendMessageA(field, WM_CHAR, i % 2 ? VK_BACK : g_key, 0);
        g_keystrokes_us = now_us() - t0;
        PostMessageA(m->hwnd, WM_COMMAND, IDCANCEL, 0);
    }
    return CallNextHookEx(NULL, code, wp, lp);
}

// The same keystrokes into an edit control of a window of its own: what the edit control alone costs.
static double bare_keystroke_us()
{
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 50, NULL, NULL, GetModuleHandleA(NULL), NULL);
    HWND field = CreateWindowA("EDIT", "114.8", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 80, 20, parent,
                               NULL, GetModuleHandleA(NULL), NULL);
    SendMessageA(field, EM_SETSEL, 5, 5);
    double t0 = now_us();
    for (int i = 0; i < g_keys; ++i) SendMessageA(field, WM_CHAR, i % 2 ? VK_BACK : '5', 0);
    double t = (now_us() - t0) / g_keys;
    DestroyWindow(parent);
    return t;
}

static int32_t record_back(void* record)
{
    auto done = (int32_t (*)(void*))vantor::Host::current()->table(0x12)[24];
    return done(record);
}

int main(int argc, char** argv)
{
    vantor::dirty_stack_on_calls = false;   // the module's cost, not the tests' checks
    g_keys = argc > 1 ? atoi(argv[1]) : 2000;
    const std::filesystem::path bin = program_folder();
    const std::filesystem::path dir = enter_host_directory("bench-cockpit");

    vantor::Host host(dir.string());
    uint8_t position[36];
    vantor::Host::encode_position(46.68, 7.88, 1000, 0, position);
    memcpy(host.state() + 1376, position, 36);
    if (!host.load((bin / "MODULES" / "Kiv_Weather.dll").string())) return 1;
    host.start();

    std::vector<double> keystroke, quiet_keystroke, lookup, bare;
    for (int round = 0; round < 5; ++round) {
        for (char key : { '5', '7' }) {
            g_key = key;
            HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, after_call, NULL, GetCurrentThreadId());
            host.command(0x8113);
            UnhookWindowsHookEx(hook);
            (key == '5' ? keystroke : quiet_keystroke).push_back(g_keystrokes_us / g_keys);
        }
        bare.push_back(bare_keystroke_us());

        // The host's lookup alone, on the same two frequencies, its record handed back at once.
        auto parse = (int (*)(const char*, uint32_t, void*))host.table(0x11)[7];
        auto find = (uintptr_t (*)(uint32_t, void*, int32_t (*)(void*), uint32_t))host.table(0x12)[45];
        auto search_done = (void (*)(uintptr_t))host.table(0x12)[25];
        uint32_t with = 0, without = 0;
        parse("114.85", 50, &with);
        parse("114.8", 50, &without);
        double t0 = now_us();
        for (int i = 0; i < g_keys; ++i) {
            uintptr_t search = find(i % 2 ? without : with, host.state() + 1376, record_back, 0);
            if (search) search_done(search);
        }
        lookup.push_back((now_us() - t0) / g_keys);
    }
    host.stop();
    host.unload();
    printf("NAV1 frequency field, %d keystrokes a round, median of 5 rounds:\n", g_keys);
    printf("  one keystroke, the station shown and cleared in turn:  %8.2f us   ratio %.0f\n", median(keystroke),
           median(keystroke) / median(lookup));
    printf("  one keystroke, no station either way:                  %8.2f us   ratio %.0f\n", median(quiet_keystroke),
           median(quiet_keystroke) / median(lookup));
    printf("  the host's station lookup alone:                       %8.2f us\n", median(lookup));
    printf("  a keystroke into a bare edit control:                  %8.2f us\n", median(bare));
    return 0;
}
