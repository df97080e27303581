// Cost of a host tick with the module's title-bar hook registered and the second unchanged, against
// a tick with an empty hook. A measurement, not a test: prints the two costs and their ratio.
#include "vantor_host.h"
#include <stdio.h>
#include <filesystem>

static void empty_hook(uintptr_t, uintptr_t) {}

static double ns_per_tick(vantor::Host& host, int ticks)
{
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        QueryPerformanceCounter(&a);
        for (int i = 0; i < ticks; ++i) host.tick();
        QueryPerformanceCounter(&b);
        double ns = (double)(b.QuadPart - a.QuadPart) * 1e9 / (double)f.QuadPart / ticks;
        if (ns < best) best = ns;
    }
    return best;
}

int main(int argc, char** argv)
{
    vantor::dirty_stack_on_calls = false;   // the module's cost, not the tests' checks
    const int ticks = argc > 1 ? atoi(argv[1]) : 2000000;
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    std::filesystem::path dir = std::filesystem::path(exe).parent_path();
    SetCurrentDirectoryA(dir.string().c_str());

    vantor::Host host(dir.string());
    if (!host.load((dir / "MODULES" / "Kiv_Weather.dll").string())) return 1;
    host.start();
    host.game_mode = 3;
    host.event(0x152, (uintptr_t)"bench");
    host.field<uint8_t>(570) = 30;
    host.tick();   // the first tick notes the second
    double module_ns = ns_per_tick(host, ticks);
    host.stop();
    host.unload();

    auto add = (void (*)(uint32_t, vantor::HookProc))host.table(0x04)[6];
    add(0x01, empty_hook);
    double empty_ns = ns_per_tick(host, ticks);

    printf("tick with the title hook, second unchanged: %.2f ns\n", module_ns);
    printf("tick with an empty hook:                    %.2f ns\n", empty_ns);
    printf("ratio: %.2f\n", module_ns / empty_ns);
    return 0;
}
