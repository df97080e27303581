// Cost of a host tick with the module's title-bar hook registered and the second unchanged, against
// the same tick in the same host state with an empty hook in the title hook's place: the module is
// loaded and started, a mission runs, every hook stays registered, and only the title hook's
// procedure is swapped. The two are measured in alternating rounds, so that both meet the same
// machine. A measurement, not a test: prints the least, median and most of each over its rounds, and
// the ratio of the medians.
#include "vantor_host.h"
#include <algorithm>
#include <filesystem>
#include <stdio.h>
#include <vector>

static void empty_hook(uintptr_t, uintptr_t) {}

static double ns_per_tick(vantor::Host& host, int ticks)
{
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    for (int i = 0; i < ticks; ++i) host.tick();
    QueryPerformanceCounter(&b);
    return (double)(b.QuadPart - a.QuadPart) * 1e9 / (double)f.QuadPart / ticks;
}

static void print(const char* what, std::vector<double> ns)
{
    std::sort(ns.begin(), ns.end());
    printf("%s least %.2f, median %.2f, most %.2f ns\n", what, ns.front(), ns[ns.size() / 2], ns.back());
}

int main(int argc, char** argv)
{
    vantor::dirty_stack_on_calls = false;   // the module's cost, not the tests' checks
    const int ticks = argc > 1 ? atoi(argv[1]) : 200000;
    const int rounds = 11;
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    std::filesystem::path dir = std::filesystem::path(exe).parent_path();
    SetCurrentDirectoryA(dir.string().c_str());

    vantor::Host host(dir.string());
    if (!host.load((dir / "MODULES" / "Kiv_Weather.dll").string())) return 1;
    host.start();
    host.game_mode = 3;
    // The module's title hook is the tick hook it registers when the mission starts.
    const std::vector<vantor::HookProc> before = host.hooks(0x01);
    host.event(0x152, (uintptr_t)"bench");
    host.field<uint8_t>(570) = 30;
    host.tick();   // the first tick notes the second
    vantor::HookProc title = nullptr;
    for (vantor::HookProc p : host.hooks(0x01))
        if (host.in_module(p) && std::find(before.begin(), before.end(), p) == before.end()) title = p;
    if (!title) {
        fprintf(stderr, "the module registered no tick hook for the mission\n");
        return 1;
    }
    std::vector<double> module_ns, floor_ns;
    for (int round = 0; round < rounds; ++round) {
        module_ns.push_back(ns_per_tick(host, ticks));
        if (host.replace_hook(0x01, title, empty_hook) != 1) {
            fprintf(stderr, "the title hook is no longer registered once\n");
            return 1;
        }
        floor_ns.push_back(ns_per_tick(host, ticks));
        host.replace_hook(0x01, empty_hook, title);
    }
    host.stop();
    host.unload();

    printf("%d rounds of %d ticks each, the two kinds of tick in turn:\n", rounds, ticks);
    print("tick with the module's title hook, second unchanged:", module_ns);
    print("the same tick with an empty hook in its place:      ", floor_ns);
    std::sort(module_ns.begin(), module_ns.end());
    std::sort(floor_ns.begin(), floor_ns.end());
    printf("ratio of the medians: %.2f\n", module_ns[rounds / 2] / floor_ns[rounds / 2]);
    return 0;
}
