// What only the 32-bit deliverable can show: a client module built as the Microsoft compiler builds
// them, the record layouts the host reads from the loaded module, and the stack alignment the host
// calls the module with.
#include "fixture.h"
#include <functional>
#include "ui.h"
#include <string.h>
#include <string>

using Deliverable = ModuleTest;

static_assert(sizeof(void*) == 4, "these tests run against the 32-bit module");

typedef int (*ClientRun)(char* report, int size);
typedef const void* (*ClientImport)(void);

TEST_F(Deliverable, MicrosoftCompilerClientUsesMissionTimeByDecoratedNames)
{
    load();
    HMODULE client = LoadLibraryA((exe_directory() + "\\msvc_client.dll").c_str());
    ASSERT_NE(client, nullptr) << "the loader could not resolve the client's imports, error " << GetLastError();
    // The loader gave the client the module the host had loaded, not another copy of it.
    auto destructor = (ClientImport)GetProcAddress(client, "kiv_client_destructor");
    ASSERT_NE(destructor, nullptr);
    EXPECT_EQ(destructor(), (const void*)GetProcAddress(host->module(), "??1MissionTime@@QAE@XZ"));

    auto run = (ClientRun)GetProcAddress(client, "kiv_client_run");
    ASSERT_NE(run, nullptr);
    char report[8192] = { 0 };
    EXPECT_EQ(run(report, sizeof report), 0) << report;
    FreeLibrary(client);
}

// Raw reads at the byte offsets the host uses, independent of any structure of the module's or the
// stand-in host's.
static uint32_t u32(const void* base, size_t offset)
{
    uint32_t v;
    memcpy(&v, (const char*)base + offset, 4);
    return v;
}
static uint16_t u16(const void* base, size_t offset)
{
    uint16_t v;
    memcpy(&v, (const char*)base + offset, 2);
    return v;
}

class Layout : public ModuleTest {
protected:
    bool in_module(uint32_t address) const
    {
        auto base = (uintptr_t)host->module();
        auto* nt = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
        return address >= base && address < base + nt->OptionalHeader.SizeOfImage;
    }

    // Walks a menu table of 20-byte rows as the host reads it; returns "ID caption" lines, depth-first.
    void walk(uint32_t table, uint16_t owner, std::vector<std::string>& items, int depth = 0)
    {
        ASSERT_TRUE(in_module(table)) << "table of menu " << std::hex << owner << " outside the module";
        ASSERT_LT(depth, 4);
        for (int i = 0;; ++i) {
            ASSERT_LT(i, 64) << "no end row in menu " << std::hex << owner;
            const void* row = (const void*)(uintptr_t)(table + 20 * i);
            const uint16_t item = u16(row, 2);
            const uint32_t caption = u32(row, 4), submenu = u32(row, 12);
            EXPECT_EQ(u16(row, 0), owner) << "row " << i << " of menu " << std::hex << owner;
            EXPECT_EQ(u32(row, 8), 0u);
            EXPECT_EQ(u32(row, 16), 0u);
            if (item == 0xFFFF || item == 0x0001) {
                EXPECT_EQ(caption, 0u);
                EXPECT_EQ(submenu, 0u);
                if (item == 0xFFFF) return;
                items.push_back("----");
                continue;
            }
            ASSERT_TRUE(in_module(caption)) << "caption of item " << std::hex << item;
            items.push_back(std::to_string(item) + " " + (const char*)(uintptr_t)caption);
            if (submenu) walk(submenu, item, items, depth + 1);
        }
    }
};

TEST_F(Layout, LinkageIs32BytesAndImportTable14PairsOf8)
{
    load();
    const void* linkage = (const void*)GetProcAddress(host->module(), "Linkage");
    const void* imports = (const void*)GetProcAddress(host->module(), "ImportTable");
    ASSERT_TRUE(linkage && imports);
    EXPECT_EQ(u32(linkage, 0), 0x2370u);
    EXPECT_TRUE(in_module(u32(linkage, 4))) << "start entry";
    EXPECT_TRUE(in_module(u32(linkage, 8))) << "stop entry";
    for (size_t offset = 12; offset < 32; offset += 4) EXPECT_EQ(u32(linkage, offset), 0u) << offset;

    const uint32_t ids[] = { 0x01, 0x02, 0x04, 0x03, 0x2c, 0x26, 0x17, 0x25, 0x12, 0x14, 0x11, 0x2376, 0x2379, 0 };
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(u32(imports, 8 * i), ids[i]) << "pair " << i;
        // What the stand-in host wrote into the pair's second word.
        uint32_t want = ids[i] == 0x02 ? (uint32_t)(uintptr_t)host->state()
                        : (ids[i] == 0x2376 || ids[i] == 0x2379 || !ids[i]) ? 0u
                        : (uint32_t)(uintptr_t)host->table(ids[i]);
        EXPECT_EQ(u32(imports, 8 * i + 4), want) << "pair " << i;
    }
}

TEST_F(Layout, MenuRowsAre20BytesAndTheHostBuildsTheMenuTheyDescribe)
{
    start_with_menu();
    auto installed = host->calls("host_install_menu");
    ASSERT_EQ(installed.size(), 1u);
    std::vector<std::string> items;
    walk((uint32_t)installed[0].args[1], 0, items);
    ASSERT_GT(items.size(), 30u);
    EXPECT_EQ(items[0], std::to_string(0x8100) + " &Kiv");
    // Every item the raw walk found is in the host's real menu, with the caption it read.
    for (const auto& line : items) {
        if (line == "----") continue;
        const uint16_t id = (uint16_t)std::stoi(line.substr(0, line.find(' ')));
        EXPECT_TRUE(host->item_state(id).found) << line;
        EXPECT_NE(host->menu_tree().find(line.substr(line.find(' ') + 1)), std::string::npos) << line;
    }
}

TEST_F(Layout, PositionRecordOf36BytesReachesTheAircraftsPosition)
{
    start();
    host->airfields = { { "Interlaken", 46.6717, 7.8780, 577.0, 52.0 } };
    // The record the host fills for the airfield and the one the module hands back are the same
    // 36 bytes; the host copies them to the aircraft's position at offset 1376, heading at 1408.
    memset(host->state() + 1376, 0xEE, 40);
    std::string failure = ui::drive([&] { host->command(0x8209); }, [&] {
        auto d = ui::wait_for("Airfields");
        d.pick(100, "Interlaken");
        d.click("OK");
        d.wait_closed();
    });
    ASSERT_EQ(failure, "");
    auto filled = host->calls("host_airfield_position");
    auto placed = host->calls("host_place_aircraft");
    ASSERT_EQ(filled.size(), 1u);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].args[0], filled[0].args[1]);
    uint8_t expected[36];
    vantor::Host::encode_position(46.6717, 7.8780, 577.0, 52.0, expected);
    EXPECT_EQ(0, memcmp(host->state() + 1376, expected, 36));
    EXPECT_EQ(u32(host->state(), 1408), u32(expected, 32)) << "heading";
    EXPECT_EQ(u32(host->state(), 1412), 0xEEEEEEEEu) << "nothing past the 36 bytes";
}

// The stack pointer at the call into a procedure (before the return address was pushed), from the
// procedure's own frame.
#define SP_AT_CALL() ((uintptr_t)__builtin_frame_address(0) + 8)

static uintptr_t g_hook_sp, g_dialog_sp;

static INT_PTR CALLBACK probe_dialog(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        g_dialog_sp = SP_AT_CALL();
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

__attribute__((noinline)) static void probe_hook(uintptr_t, uintptr_t)
{
    g_hook_sp = SP_AT_CALL();
    // A dialog opened from inside the hook through the intercepted DialogBoxParamA, as the module's
    // commands open theirs, with its procedure reached through Windows.
    DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(900), vantor::Host::current()->main_window(), probe_dialog, 0);
}

// The probes stand in for the module's procedures: this program's own imports are intercepted as the
// module's are.
TEST(StandinHost32, CallsIntoTheModuleWithTheStackAlignedTo4BytesOnly)
{
    vantor::Host host(exe_directory());
    intercept::install(GetModuleHandleA(NULL));
    auto add = (void (*)(uint32_t, vantor::HookProc))host.table(0x04)[6];
    add(0x01, probe_hook);
    g_hook_sp = g_dialog_sp = 0;
    host.tick();
    ASSERT_NE(g_hook_sp, 0u);
    EXPECT_EQ(g_hook_sp % 8, 4u) << "the hook was called with the stack at " << std::hex << g_hook_sp;
    ASSERT_NE(g_dialog_sp, 0u);
    EXPECT_EQ(g_dialog_sp % 8, 4u) << "the dialog procedure was called with the stack at " << std::hex << g_dialog_sp;
    EXPECT_EQ(host.stack_faults(), 0) << "procedures of the right calling convention leave the stack balanced";
}

// Procedures built with the other calling convention than the host calls them with: the host finds
// the unbalanced stack after each call, says so in its journal and counts it, and goes on.
__attribute__((stdcall, noinline)) static void stdcall_hook(uintptr_t, uintptr_t) {}
__attribute__((stdcall, noinline)) static int32_t stdcall_station_callback(void*) { return 0; }
__attribute__((cdecl, noinline)) static INT_PTR cdecl_dialog(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) EndDialog(dialog, 1);
    return message == WM_INITDIALOG;
}

TEST(StandinHost32, ReportsEveryCallThatLeavesTheStackUnbalanced)
{
    struct Case {
        const char* what;
        std::function<void(vantor::Host&)> call;
    } cases[] = {
        { "a stdcall hook", [](vantor::Host& host) {
              auto add = (void (*)(uint32_t, vantor::HookProc))host.table(0x04)[6];
              add(0x01, (vantor::HookProc)(void*)stdcall_hook);
              host.tick();
          } },
        { "a stdcall station callback", [](vantor::Host& host) {
              auto find = (uintptr_t (*)(uint32_t, void*, vantor::Host::StationCallback, uint32_t))host.table(0x12)[45];
              find(137, host.state() + 1376, (vantor::Host::StationCallback)(void*)stdcall_station_callback, 0);
          } },
        { "a cdecl dialog procedure", [](vantor::Host& host) {
              intercept::install(GetModuleHandleA(NULL));
              DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(900), host.main_window(), (DLGPROC)(void*)cdecl_dialog, 0);
          } },
    };
    for (const auto& c : cases) {
        vantor::Host host(exe_directory());
        const std::string error = standard_error_of([&] { c.call(host); });
        EXPECT_NE(error.find("stand-in host: STACK UNBALANCED after "), std::string::npos) << c.what << ": " << error;
        EXPECT_GE(host.stack_faults(), 1) << c.what;
        bool journaled = false;
        for (const auto& call : host.journal()) journaled |= call.name.find("STACK UNBALANCED") == 0;
        EXPECT_TRUE(journaled) << c.what;
    }
}
