// One animation step of the About box (its timer message, the module asking the host's model
// control for a step) against the model control's own step and drawing, asked for directly.
// A measurement, not a test.
#include "dialog_timing.h"
#include <stdio.h>
#include <string.h>
#include <filesystem>

static int g_steps;
static double g_box_us, g_control_us;

// At the box's first timer message, when it is on the screen and the model control draws.
static LRESULT CALLBACK before_dispatch(int code, WPARAM wp, LPARAM lp)
{
    auto* m = (MSG*)lp;
    char cls[16] = { 0 };
    if (code == HC_ACTION && wp == PM_REMOVE && m->message == WM_TIMER && GetClassNameA(m->hwnd, cls, sizeof cls) &&
        strcmp(cls, "#32770") == 0 && !g_box_us) {
        vantor::Host& host = *vantor::Host::current();
        auto view = (void (*)(uint32_t, const void*, HWND))host.table(0x17)[27];
        const void* shown = host.model_views[host.model_control].record;
        // In turn: a step through the box (its timer message, as the timer sends it), and the same
        // step asked of the host directly, for the aircraft shown.
        double box = 0, control = 0;
        for (int i = 0; i < g_steps; ++i) {
            double t0 = now_us();
            SendMessageA(m->hwnd, WM_TIMER, 1, 0);
            double t1 = now_us();
            view(3, shown, NULL);
            double t2 = now_us();
            box += t1 - t0;
            control += t2 - t1;
        }
        g_box_us = box / g_steps;
        g_control_us = control / g_steps;
        PostMessageA(m->hwnd, WM_COMMAND, IDCANCEL, 0);
    }
    return CallNextHookEx(NULL, code, wp, lp);
}

int main(int argc, char** argv)
{
    vantor::dirty_stack_on_calls = false;   // the module's cost, not the tests' checks
    g_steps = argc > 1 ? atoi(argv[1]) : 500;
    const std::filesystem::path bin = program_folder();
    const std::filesystem::path dir = enter_host_directory("bench-about");

    vantor::Host host(dir.string());
    ShowWindow(host.main_window(), SW_SHOW);
    if (!host.load((bin / "MODULES" / "Kiv_Weather.dll").string())) return 1;
    host.start();
    std::vector<double> box, control;
    for (int round = 0; round < 5; ++round) {
        g_box_us = 0;
        HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, before_dispatch, NULL, GetCurrentThreadId());
        host.command(0x810f);
        UnhookWindowsHookEx(hook);
        box.push_back(g_box_us);
        control.push_back(g_control_us);
    }
    host.stop();
    host.unload();
    printf("About box, %d animation steps a round, median of 5 rounds:\n", g_steps);
    printf("  one step through the box (its timer message):   %8.2f us   ratio %.2f\n", median(box), median(box) / median(control));
    printf("  the model control's step and drawing, alone:    %8.2f us\n", median(control));
    return 0;
}
