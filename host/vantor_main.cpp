// vantor.exe: runs the module in the stand-in host for one short session and tells what it did.
#include "vantor_host.h"
#include <shlwapi.h>
#include <stdio.h>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

static std::map<std::string, fs::file_time_type> snapshot(const fs::path& dir)
{
    std::map<std::string, fs::file_time_type> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec))
            files[fs::relative(it->path(), dir).string()] = it->last_write_time(ec);
    }
    return files;
}

static void pump_messages()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

static const char* hook_kind(uint32_t kind)
{
    switch (kind) {
    case 0x01: return "tick";
    case 0x0b: return "command";
    case 0x14: return "event";
    case 0x1d: return "kind 0x1d";
    default: return "?";
    }
}

int main(int argc, char** argv)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    fs::path dir = fs::path(exe).parent_path();
    fs::path dll = dir / "MODULES" / "Kiv_Weather.dll";
    if (argc > 1) dll = argv[1];
    SetCurrentDirectoryA(dir.string().c_str());

    printf("Vantor stand-in host 7.50.0.0\n  host directory %s\n  module %s\n\n", dir.string().c_str(), dll.string().c_str());
    auto before = snapshot(dir);

    vantor::Host host(dir.string());
    host.on_record = [](const vantor::Call& c) { printf("  module -> host: %s\n", c.str().c_str()); };

    printf("Loading the module (its entry point checks the host's version first)\n");
    if (!host.load(dll.string())) {
        printf("The module refused to load (error %lu).\n", host.load_error());
        return 1;
    }
    auto get_version = (HRESULT(CALLBACK*)(DLLVERSIONINFO*))GetProcAddress(host.module(), "DllGetVersion");
    DLLVERSIONINFO2 v = {};
    v.info1.cbSize = sizeof v;
    if (get_version && get_version(&v.info1) == S_OK)
        printf("  DllGetVersion: %lu.%lu build %lu\n", v.info1.dwMajorVersion, v.info1.dwMinorVersion, v.info1.dwBuildNumber);

    printf("\nStarting the module (ModuleInit)\n");
    host.start();
    printf("\nHooks the module registered:\n");
    for (uint32_t kind : { 0x01u, 0x0bu, 0x14u, 0x1du })
        for (auto proc : host.hooks(kind))
            printf("  %-9s %s\n", hook_kind(kind), host.describe((uintptr_t)proc).c_str());

    printf("\nThe host runs: events 0x36 (menu), 0x40 (refresh), kind 0x1d and 20 ticks\n");
    host.event(0x36);
    host.event(0x40);
    host.fire(0x1d, 0, 0);
    for (int i = 0; i < 20; ++i) {
        host.tick();
        pump_messages();
    }

    printf("\nStopping the module (ModuleDeinit)\n");
    host.stop();
    printf("  hooks of the module still registered: %zu\n", host.module_hooks());
    host.on_record = nullptr;
    host.unload();

    auto after = snapshot(dir);
    printf("\nFiles the module wrote in the host directory:\n");
    int written = 0;
    for (const auto& f : after) {
        auto b = before.find(f.first);
        if (b == before.end() || b->second != f.second) {
            printf("  %s\n", f.first.c_str());
            ++written;
        }
    }
    if (!written) printf("  none\n");
    printf("\nUnexpected host calls: %d\n", host.unexpected_calls());
    return host.unexpected_calls() ? 2 : 0;
}
