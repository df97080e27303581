// The module in the stand-in host: loading, the records the host reads, start, stop, version query.
#include "fixture.h"
#include "ui.h"
#include <shlwapi.h>
#include <string.h>

struct LinkageView {
    uint32_t module_id;
    void (*start)(void);
    void (*stop)(void);
    uint32_t reserved[5];
};
struct ImportView {
    uint32_t id;
    void* ptr;
};

using Frame = ModuleTest;

TEST_F(Frame, StartRegistersThenHooksAndStopUndoesItInOrder)
{
    write_config("[Main]\nLoadZavuz=0\n");
    load();
    auto* linkage = (LinkageView*)GetProcAddress(host->module(), "Linkage");
    start();

    const auto& j = host->journal();
    std::vector<std::string> expected = { "load", "ModuleInit", "host_register_module", "host_get_main_window",
                                          "host_get_directory", "host_add_hook", "host_add_hook", "host_add_hook" };
    ASSERT_EQ(call_names(), expected);
    EXPECT_EQ(j[2].args[0], (uint64_t)(uintptr_t)linkage);
    const uint64_t instance_var = j[2].args[1];
    EXPECT_EQ(j[5].args[0], 0x14u);
    EXPECT_EQ(j[6].args[0], 0x0bu);
    EXPECT_EQ(j[7].args[0], 0x1du);
    EXPECT_EQ(host->module_hooks(), 3u);
    // The host wrote the module's own instance into the variable it was given.
    EXPECT_EQ(*(HINSTANCE*)(uintptr_t)instance_var, (HINSTANCE)host->module());

    size_t mark = j.size();
    host->stop();
    started = false;
    std::vector<std::string> expected_stop = { "ModuleDeinit", "host_remove_hook", "host_remove_hook",
                                               "host_remove_hook", "host_unregister_module" };
    ASSERT_EQ(call_names(mark), expected_stop);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(j[mark + 1 + i].args, j[5 + i].args) << "stop removes the hook start added, kind and procedure";
    }
    EXPECT_EQ(j[mark + 4].args[0], instance_var);
    EXPECT_EQ(host->module_hooks(), 0u);
    host->unload();
}

TEST_F(Frame, LinkageAndImportTableAreWhatTheHostReads)
{
    load();
    auto* linkage = (LinkageView*)GetProcAddress(host->module(), "Linkage");
    auto* imports = (ImportView*)GetProcAddress(host->module(), "ImportTable");
    ASSERT_TRUE(linkage && imports);
    EXPECT_EQ(linkage->module_id, 0x2370u);
    for (uint32_t r : linkage->reserved) EXPECT_EQ(r, 0u);
    auto base = (uintptr_t)host->module();
    EXPECT_GT((uintptr_t)linkage->start, base);
    EXPECT_GT((uintptr_t)linkage->stop, base);
    EXPECT_NE((void*)linkage->start, (void*)linkage->stop);

    const uint32_t order[] = { 0x01, 0x02, 0x04, 0x03, 0x2c, 0x26, 0x17, 0x25, 0x12, 0x14, 0x11, 0x2376, 0x2379, 0 };
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(imports[i].id, order[i]) << "pair " << i;
        if (order[i] == 0x02) EXPECT_EQ(imports[i].ptr, host->state());
        else if (order[i] == 0x2376 || order[i] == 0x2379 || order[i] == 0) EXPECT_EQ(imports[i].ptr, nullptr);
        else EXPECT_EQ(imports[i].ptr, (void*)host->table(order[i])) << std::hex << order[i];
    }
}

TEST_F(Frame, HostDirectoryAndMainWindowReachTheModule)
{
    start();
    auto dirs = host->calls("host_get_directory");
    ASSERT_EQ(dirs.size(), 1u);
    char* buffer = (char*)(uintptr_t)dirs[0].args[0];
    EXPECT_STREQ(buffer, dir.c_str());
    auto mw = host->calls("host_get_main_window");
    ASSERT_EQ(mw.size(), 1u);
    EXPECT_EQ(*(HWND*)(uintptr_t)mw[0].args[0], host->main_window());
}

TEST_F(Frame, HookOfKind1DAndUnknownEventsAndCommandsDoNothing)
{
    start();
    size_t mark = host->journal().size();
    host->fire(0x1d, 1, 2);
    for (uintptr_t code : { 0x25, 0x26, 0x27, 0x30, 0x33, 0x37, 0x39, 0x41, 0x44, 0x45, 0x60, 0x70, 0x93 })
        host->event(code);
    for (uintptr_t id : { 0x8205, 0x8100, 0x8200, 0x830b, 0x8406, 0x8605, 0x8707, 0x1234 })
        host->command(id);
    for (const auto& name : call_names(mark))
        EXPECT_EQ(name, "host_get_game_mode") << "an event the module ignores only asks the mode";
    EXPECT_EQ(host->field<uint32_t>(620), 0u);
}

struct VersionCase {
    DWORD size;
    HRESULT result;
    bool writes_version2;
};

TEST_F(Frame, DllGetVersionAnswersByStructureSize)
{
    load();
    auto get = (HRESULT(CALLBACK*)(DLLVERSIONINFO*))GetProcAddress(host->module(), "DllGetVersion");
    ASSERT_NE(get, nullptr);
    const VersionCase cases[] = { { 20, S_OK, false }, { 32, S_OK, true }, { 24, E_INVALIDARG, false },
                                  { 0, E_INVALIDARG, false }, { 36, E_INVALIDARG, false } };
    for (const auto& c : cases) {
        unsigned char raw[64];
        memset(raw, 0xAB, sizeof raw);
        memcpy(raw, &c.size, 4);
        unsigned char before[64];
        memcpy(before, raw, sizeof raw);
        EXPECT_EQ(get((DLLVERSIONINFO*)raw), c.result) << "size " << c.size;
        auto* v = (DLLVERSIONINFO2*)raw;
        if (c.result == S_OK) {
            EXPECT_EQ(v->info1.dwMajorVersion, 7u);
            EXPECT_EQ(v->info1.dwMinorVersion, 5u);
            EXPECT_EQ(v->info1.dwBuildNumber, 3067u);
            EXPECT_EQ(v->info1.dwPlatformID, (DWORD)DLLVER_PLATFORM_WINDOWS);
            if (c.writes_version2) {
                EXPECT_EQ(v->dwFlags, 0u);
                EXPECT_EQ(v->ullVersion, 0x0007000500070BFBull);
            } else {
                EXPECT_EQ(0, memcmp(raw + 20, before + 20, sizeof raw - 20)) << "size 20 writes past its structure";
            }
        } else {
            EXPECT_EQ(0, memcmp(raw, before, sizeof raw)) << "size " << c.size << " changed the structure";
        }
    }
}

// The module's entry point agrees to load only beside an executable of file version 7.50.x.x.
struct GateCase {
    const char* program;
    bool loads;
};

TEST_F(Frame, LoadsOnlyBesideHostVersion750)
{
    const GateCase cases[] = { { "gate_7_50_0_0.exe", true },  { "gate_7_50_12_3.exe", true },
                               { "gate_7_49_0_0.exe", false }, { "gate_7_51_0_0.exe", false },
                               { "gate_8_50_0_0.exe", false }, { "gate_none.exe", false } };
    for (const auto& c : cases) {
        std::string cmd = "\"" + exe_directory() + "\\" + c.program + "\" \"" + dll + "\"";
        STARTUPINFOA si = { sizeof si };
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) << c.program;
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, (DWORD)ui::scaled(30000)), WAIT_OBJECT_0) << c.program;
        DWORD code = 99;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        // A refusal is the entry point saying no (ERROR_DLL_INIT_FAILED), not some other load failure.
        EXPECT_EQ(code, c.loads ? 0u : (DWORD)ERROR_DLL_INIT_FAILED) << c.program;
    }
}

TEST_F(Frame, ExportedMissionTimeWorksAcrossTheModuleBoundary)
{
    load();
    HMODULE m = host->module();
    auto ctor = (void (KIV_THISCALL*)(void*))GetProcAddress(m, "_ZN11MissionTimeC1Ev");
    auto from = (bool (KIV_THISCALL*)(void*, const char*))GetProcAddress(m, "_ZN11MissionTime7FromStrEPKc");
    auto to = (void (KIV_THISCALL*)(const void*, char*, bool))GetProcAddress(m, "_ZNK11MissionTime5ToStrEPcb");
    auto ne = (bool (KIV_THISCALL*)(const void*, const void*))GetProcAddress(m, "_ZNK11MissionTimeneERKS_");
    auto lt = (bool (KIV_THISCALL*)(const void*, const void*))GetProcAddress(m, "_ZNK11MissionTimeltERKS_");
    ASSERT_TRUE(ctor && from && to && ne && lt);
    unsigned a[3] = { 9, 9, 9 }, b[3];
    ctor(a);
    EXPECT_EQ(a[0] | a[1] | a[2], 0u);
    ctor(b);
    EXPECT_TRUE(from(a, "10:20:30"));
    EXPECT_TRUE(from(b, "10:21:31"));
    char text[16];
    to(a, text, true);
    EXPECT_STREQ(text, "10:20:30");
    EXPECT_TRUE(ne(a, b));
    EXPECT_TRUE(lt(a, b));
    EXPECT_FALSE(ne(a, a));
}

// The stand-in host itself: hooks in registration order, removal during a round, loud wrong entries.
static std::vector<int> g_order;
static vantor::Host* g_host_for_hooks;
static void hook_a(uintptr_t, uintptr_t);
static void hook_b(uintptr_t, uintptr_t) { g_order.push_back(2); }
static void hook_c(uintptr_t, uintptr_t) { g_order.push_back(3); }
static void hook_a(uintptr_t, uintptr_t)
{
    g_order.push_back(1);
    auto remove = (void (*)(uint32_t, vantor::HookProc))g_host_for_hooks->table(0x04)[7];
    remove(0x01, hook_b);
}

TEST(StandinHost, HooksRunInOrderAndMayBeRemovedDuringARound)
{
    vantor::Host host(exe_directory());
    g_host_for_hooks = &host;
    g_order.clear();
    auto add = (void (*)(uint32_t, vantor::HookProc))host.table(0x04)[6];
    add(0x01, hook_a);
    add(0x01, hook_b);
    add(0x01, hook_c);
    host.tick();
    EXPECT_EQ(g_order, (std::vector<int>{ 1, 3 }));
    g_order.clear();
    host.tick();
    EXPECT_EQ(g_order, (std::vector<int>{ 1, 3 }));
}

TEST(StandinHost, UnknownEntryIsRecordedLoudly)
{
    vantor::Host host(exe_directory());
    auto entry = (intptr_t (*)(void))host.table(0x26)[200];
    intptr_t answer = -1;
    EXPECT_EQ(standard_error_of([&] { answer = entry(); }), "stand-in host: UNEXPECTED host module 0x26 entry 200\n");
    EXPECT_EQ(answer, 0) << "an entry the host has no operation for answers nothing";
    EXPECT_EQ(host.unexpected_calls(), 1);
    EXPECT_EQ(host.journal().back().name, "UNEXPECTED host module 0x26 entry 200");
}

// A menu table as a module hands it over: each row, the end row too, names the menu that holds it.
struct MenuRowView {
    uint16_t owner;
    uint16_t item;
    const char* caption;
    uint32_t reserved1;
    const MenuRowView* submenu;
    uint32_t reserved2;
};

TEST(StandinHost, AMenuRowNamingAnotherMenuIsRecordedLoudly)
{
    vantor::Host host(exe_directory());
    static const MenuRowView items[] = {
        { 0x9000, 0x9001, "&One", 0, nullptr, 0 },
        { 0x9001, 0x9002, "&Two", 0, nullptr, 0 },      // names its neighbour, not its menu
        { 0x9000, 0x0001, nullptr, 0, nullptr, 0 },
        { 0x8fff, 0xFFFF, nullptr, 0, nullptr, 0 },      // the end row names the menu before
    };
    static const MenuRowView top[] = { { 0, 0x9000, "&Test", 0, items, 0 }, { 1, 0xFFFF, nullptr, 0, nullptr, 0 } };
    host.install_menu(0x1006, top);
    EXPECT_EQ(host.misplaced_menu_rows(), 3);
    std::vector<std::string> said;
    for (const auto& call : host.journal())
        if (call.name.rfind("MISPLACED", 0) == 0) said.push_back(call.name);
    EXPECT_EQ(said, (std::vector<std::string>{ "MISPLACED menu row 0x9002 naming the menu 0x9001 in the menu 0x9000",
                                               "MISPLACED menu row 0xffff naming the menu 0x8fff in the menu 0x9000",
                                               "MISPLACED menu row 0xffff naming the menu 0x1 in the menu 0x0" }));
}

// A hook that reads what its frame held before it ran, as a module's variable read before it is set
// would: the host leaves no zero there. Before the call, the stack below is cleared, so that only the
// host's own pattern can be found. Only the deeper half of the frame is read: the host's own calls
// between the pattern and the hook (the FPU watch's, where the compiler does not inline them) leave
// their return addresses and locals in the upper part, as a real host's would.
static size_t g_zero_bytes;
__attribute__((noinline)) static void reads_its_frame(uintptr_t, uintptr_t)
{
    volatile unsigned char frame[1024];
    asm volatile("" : : "r"(frame) : "memory");   // never written here: what the stack held
    size_t zeros = 0;
    for (size_t i = 0; i < sizeof frame / 2; ++i) zeros += frame[i] == 0;
    g_zero_bytes = zeros;
}
__attribute__((noinline)) static void clear_the_stack_below()
{
    volatile unsigned char below[32768];
    for (size_t i = 0; i < sizeof below; ++i) below[i] = 0;
}

TEST(StandinHost, LeavesNoZeroBelowACallIntoTheModule)
{
    EXPECT_TRUE(vantor::dirty_stack_on_calls) << "every test's calls into the module go with the pattern";
    vantor::Host host(exe_directory());
    auto add = (void (*)(uint32_t, vantor::HookProc))host.table(0x04)[6];
    add(0x01, reads_its_frame);
    for (bool dirty : { true, false }) {
        vantor::dirty_stack_on_calls = dirty;
        g_zero_bytes = 0;
        clear_the_stack_below();
        host.tick();
        if (dirty) EXPECT_EQ(g_zero_bytes, 0u) << "with the pattern";
        else EXPECT_GT(g_zero_bytes, 256u) << "without it, the frame holds the zeros cleared before";
    }
    vantor::dirty_stack_on_calls = true;
}

// Hooks standing for a module's procedures: one leaves the FPU as it found it, one sets only the SSE
// unit's sticky exception flags (as every computation may, and which no caller relies on), and the
// others change a control word, as a module that set the x87's precision or the SSE unit's rounding
// and did not put it back would.
static uint16_t x87_control()
{
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
static void set_x87_control(uint16_t cw) { asm volatile("fnclex\n\tfldcw %0" : : "m"(cw)); }
static uint32_t sse_control()
{
    uint32_t csr;
    asm volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}
static void set_sse_control(uint32_t csr) { asm volatile("ldmxcsr %0" : : "m"(csr)); }
static void leaves_the_fpu(uintptr_t, uintptr_t) {}
static void sets_sse_flags(uintptr_t, uintptr_t) { set_sse_control(sse_control() | 0x3F); }
static void changes_x87_precision(uintptr_t, uintptr_t) { set_x87_control(x87_control() ^ 0x300); }
static void changes_x87_masks(uintptr_t, uintptr_t) { set_x87_control(x87_control() ^ 0x01); }
static void changes_sse_rounding(uintptr_t, uintptr_t) { set_sse_control(sse_control() ^ 0x6000); }
static void changes_sse_masks(uintptr_t, uintptr_t) { set_sse_control(sse_control() ^ 0x80); }

TEST(StandinHost, ReportsEveryCallThatChangesTheFpuControlWords)
{
    const struct {
        vantor::HookProc hook;
        int faults;
        const char* what;
    } cases[] = {
        { leaves_the_fpu, 0, "leaves the FPU as it found it" },
        { sets_sse_flags, 0, "sets the SSE unit's sticky flags only" },
        { changes_x87_precision, 1, "changes the x87's precision" },
        { changes_x87_masks, 1, "unmasks an x87 exception" },
        { changes_sse_rounding, 1, "changes the SSE unit's rounding" },
        { changes_sse_masks, 1, "unmasks an SSE exception" },
    };
    for (const auto& c : cases) {
        const uint16_t x87 = x87_control();
        const uint32_t sse = sse_control();
        vantor::Host host(exe_directory());
        auto add = (void (*)(uint32_t, vantor::HookProc))host.table(0x04)[6];
        add(0x01, c.hook);
        const std::string error = standard_error_of([&] { host.tick(); });
        set_x87_control(x87);
        set_sse_control(sse);
        EXPECT_EQ(host.fpu_faults(), c.faults) << c.what;
        const bool said = !host.journal().empty() && host.journal().back().name.rfind("FPU STATE CHANGED by the hook", 0) == 0;
        EXPECT_EQ(said, c.faults == 1) << c.what;
        EXPECT_EQ(error.rfind("stand-in host: FPU STATE CHANGED by the hook", 0) == 0, c.faults == 1) << c.what << ": " << error;
    }
}

// A finding with no host to count it (a test calling the module's code by itself) is said on stderr,
// and the program stops there with status 3: the fault cannot go unseen.
#if defined(__i386__)
__attribute__((cdecl, noinline)) static INT_PTR cdecl_dialog_procedure(HWND, UINT, WPARAM, LPARAM) { return 0; }
#endif

TEST(StandinHostDeathTest, StopsTheProgramAtAFindingWithNoHostToCountIt)
{
    EXPECT_EXIT(vantor::call_module(changes_x87_precision, 1, 0), ::testing::ExitedWithCode(3),
                "stand-in host: FPU STATE CHANGED by the hook");
#if defined(__i386__)
    EXPECT_EXIT(vantor::call_dialog_proc((DLGPROC)(void*)cdecl_dialog_procedure, NULL, WM_NULL, 0, 0),
                ::testing::ExitedWithCode(3), "stand-in host: STACK UNBALANCED after the dialog procedure");
#endif
}

// A fault while the module is loaded is counted even where something swallows it, as the system does
// on the way back from a window procedure: here an access violation raised and then taken back by a
// handler of the test's own. Before the load and after the unload nothing is watched.
static LONG CALLBACK swallow_access_violations(EXCEPTION_POINTERS* info)
{
    return info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? EXCEPTION_CONTINUE_EXECUTION
                                                                              : EXCEPTION_CONTINUE_SEARCH;
}

TEST(StandinHost, ReportsEveryFaultWhileTheModuleIsLoaded)
{
    void* const swallow = AddVectoredExceptionHandler(0, swallow_access_violations);
    auto fault = [] { RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr); };
    vantor::Host host(exe_directory());
    fault();
    EXPECT_EQ(host.module_faults(), 0);
    ASSERT_TRUE(host.load(exe_directory() + "\\Kiv_Weather.dll"));
    const std::string error = standard_error_of(fault);
    EXPECT_EQ(error.rfind("stand-in host: FAULT 0xC0000005 at ", 0), 0u) << error;
    EXPECT_EQ(host.module_faults(), 1);
    EXPECT_EQ(host.journal().back().name.rfind("FAULT 0xC0000005 at ", 0), 0u) << host.journal().back().name;
    host.unload();
    fault();
    EXPECT_EQ(host.module_faults(), 1);
    RemoveVectoredExceptionHandler(swallow);
}

TEST(StandinHost, MissionIsPublishedThroughAiPlayr)
{
    vantor::Host host(exe_directory());
    HMODULE ai = GetModuleHandleA("ai_playr.dll");
    ASSERT_NE(ai, nullptr);
    auto** current = (void**)GetProcAddress(ai, MAKEINTRESOURCEA(489));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(*current, nullptr);
    void* m = host.create_mission();
    EXPECT_EQ(*current, m);
    host.destroy_mission();
    EXPECT_EQ(*current, nullptr);
}
