#include "vantor_host.h"
#include "ai_playr/mission.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <utility>

namespace vantor {

static Host* g_current = nullptr;

Host* Host::current() { return g_current; }

std::string Call::str() const
{
    std::string s = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) s += ", ";
        s += g_current ? g_current->describe(args[i]) : std::to_string(args[i]);
    }
    s += ")";
    if (!text.empty()) s += " \"" + text + "\"";
    return s;
}

std::string Host::describe(uint64_t v) const
{
    char buf[64];
    if (module_base_ && v >= module_base_ && v < module_end_)
        snprintf(buf, sizeof buf, "Kiv_Weather+0x%llx", (unsigned long long)(v - module_base_));
    else if (v > 0xffff)
        snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)v);
    else if (v >= 10)
        snprintf(buf, sizeof buf, "0x%x (%u)", (unsigned)v, (unsigned)v);
    else
        snprintf(buf, sizeof buf, "%u", (unsigned)v);
    return buf;
}

void Host::record(const std::string& name, std::vector<uint64_t> args, const std::string& text)
{
    journal_.push_back(Call{ name, std::move(args), text });
    if (on_record) on_record(journal_.back());
}

void Host::unexpected(uint32_t module, unsigned entry)
{
    ++unexpected_;
    char buf[64];
    snprintf(buf, sizeof buf, "UNEXPECTED host module 0x%x entry %u", module, entry);
    record(buf, { module, entry });
    fprintf(stderr, "stand-in host: %s\n", buf);
}

// Entries that no operation of the host is known for: each records which one the module called.
template <uint32_t M, unsigned N>
static intptr_t unexpected_entry()
{
    if (g_current) g_current->unexpected(M, N);
    return 0;
}

template <uint32_t M, size_t... I>
static void fill_unexpected(std::vector<void*>& t, std::index_sequence<I...>)
{
    ((t[I] = reinterpret_cast<void*>(&unexpected_entry<M, I>)), ...);
}

template <uint32_t M>
static std::vector<void*> make_table()
{
    std::vector<void*> t(TABLE_ENTRIES);
    fill_unexpected<M>(t, std::make_index_sequence<TABLE_ENTRIES>());
    return t;
}

static uint64_t addr(const void* p) { return (uint64_t)(uintptr_t)p; }

static void fpu_fault(const char* what, const void* proc, unsigned before_x87, unsigned after_x87, unsigned before_sse,
                      unsigned after_sse);

// The FPU's control words as a call into the module found them (the x87's, and the SSE unit's control
// bits): the module must leave them so, whatever they are.
struct FpuWatch {
    const char* what;
    const void* proc;
    unsigned x87, sse;
    static unsigned read_x87()
    {
        uint16_t cw;
        asm volatile("fnstcw %0" : "=m"(cw));
        return cw;
    }
    static unsigned read_sse()
    {
        uint32_t csr;
        asm volatile("stmxcsr %0" : "=m"(csr));
        return csr & ~0x3Fu;   // without the sticky exception flags, which every computation sets
    }
    FpuWatch(const char* w, const void* p) : what(w), proc(p), x87(read_x87()), sse(read_sse()) {}
    ~FpuWatch()
    {
        const unsigned x = read_x87(), s = read_sse();
        if (x != x87 || s != sse) fpu_fault(what, proc, x87, x, sse, s);
    }
};

#if defined(__i386__)
// Code from other compilers keeps the stack aligned to 4 bytes only, and so does this host when it
// calls into a module: at the call the stack pointer is 4 bytes off a multiple of 8, never aligned
// as GCC's own code would have it. A module that relies on more alignment fails here.
// Every call is also checked for its calling convention: `callee_pops` is the number of bytes the
// procedure must take off the stack as it returns (0 for cdecl, its arguments for stdcall), and
// *moved receives how far the stack pointer is from there after the return (0 when balanced). The
// stack is restored from the frame either way, so the host goes on to report the fault.
extern "C" uintptr_t vantor_call_misaligned(const void* proc, const uintptr_t* args, int count, int callee_pops,
                                            int* moved);
asm(".text\n"
    ".globl _vantor_call_misaligned\n"
    "_vantor_call_misaligned:\n"
    "    pushl %ebp\n"
    "    movl  %esp, %ebp\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl  12(%ebp), %esi\n"       // args
    "    movl  16(%ebp), %ecx\n"       // count
    "    leal  (,%ecx,4), %eax\n"      // their bytes
    "    movl  %esp, %edx\n"
    "    subl  %eax, %edx\n"
    "    andl  $-16, %edx\n"
    "    subl  $4, %edx\n"             // the stack at the call: 12 modulo 16
    "    addl  %eax, %edx\n"
    "    movl  %edx, %esp\n"
    "1:  testl %ecx, %ecx\n"
    "    jz    2f\n"
    "    pushl -4(%esi,%ecx,4)\n"
    "    decl  %ecx\n"
    "    jmp   1b\n"
    "2:  movl  %esp, %edi\n"
    "    addl  20(%ebp), %edi\n"       // where the stack must be once the procedure has returned
    "    call  *8(%ebp)\n"
    "    movl  %esp, %ecx\n"
    "    subl  %edi, %ecx\n"
    "    movl  24(%ebp), %edx\n"
    "    movl  %ecx, (%edx)\n"         // *moved
    "    leal  -8(%ebp), %esp\n"
    "    popl  %edi\n"
    "    popl  %esi\n"
    "    popl  %ebp\n"
    "    ret\n");

// A call that left the stack unbalanced: the procedure was built with another calling convention
// than the host calls it with. Loud: on stderr, in the journal, and counted for the tests.
static void stack_fault(const char* what, const void* proc, int moved, int callee_pops)
{
    char text[256];
    snprintf(text, sizeof text, "STACK UNBALANCED after %s %s: the stack pointer is %+d bytes from where a %s procedure leaves it",
             what, g_current ? g_current->describe((uintptr_t)proc).c_str() : "?", moved,
             callee_pops ? "stdcall" : "cdecl");
    fprintf(stderr, "stand-in host: %s\n", text);
    if (!g_current) abort();
    g_current->stack_fault(text);
}

static void dirty_stack(void);
static uintptr_t call_checked(const char* what, const void* proc, const uintptr_t* args, int count, bool callee_pops)
{
    if (dirty_stack_on_calls) dirty_stack();
    int moved = 0;
    const int pops = callee_pops ? 4 * count : 0;
    uintptr_t result;
    {
        FpuWatch fpu(what, proc);
        result = vantor_call_misaligned(proc, args, count, pops, &moved);
    }
    if (moved) stack_fault(what, proc, moved, pops);
    return result;
}

void call_module(HookProc proc, uintptr_t code, uintptr_t param)
{
    const uintptr_t args[] = { code, param };
    call_checked("the hook", (const void*)proc, args, 2, false);
}

static void call_module(void (*entry)(void)) { call_checked("the entry", (const void*)entry, nullptr, 0, false); }

INT_PTR call_dialog_proc(DLGPROC proc, HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    const uintptr_t args[] = { (uintptr_t)dialog, message, wp, (uintptr_t)lp };
    return (INT_PTR)call_checked("the dialog procedure", (const void*)proc, args, 4, true);
}

int32_t call_station_callback(int32_t (*callback)(void*), void* record)
{
    const uintptr_t args[] = { (uintptr_t)record };
    return (int32_t)call_checked("the station callback", (const void*)callback, args, 1, false);
}
#else
// The 64-bit calling convention requires 16-byte alignment at every call, and has one convention.
static void dirty_stack(void);
void call_module(HookProc proc, uintptr_t code, uintptr_t param)
{
    if (dirty_stack_on_calls) dirty_stack();
    FpuWatch fpu("the hook", (const void*)proc);
    proc(code, param);
}
static void call_module(void (*entry)(void))
{
    if (dirty_stack_on_calls) dirty_stack();
    FpuWatch fpu("the entry", (const void*)entry);
    entry();
}
INT_PTR call_dialog_proc(DLGPROC proc, HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    if (dirty_stack_on_calls) dirty_stack();
    FpuWatch fpu("the dialog procedure", (const void*)proc);
    return proc(dialog, message, wp, lp);
}
int32_t call_station_callback(int32_t (*callback)(void*), void* record)
{
    if (dirty_stack_on_calls) dirty_stack();
    FpuWatch fpu("the station callback", (const void*)callback);
    return callback(record);
}
#endif

// The vectored handler behind module_faults(): it sees every exception of the process first, and
// passes each on. (While the module is loaded, no fault is expected anywhere in the process: the
// tests' own code and the host's raise none but at the padlock.)
static LONG CALLBACK watch_module_faults(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    switch (r->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
        if (g_current && !Host::provoked_fault((uintptr_t)r->ExceptionAddress))
            g_current->module_fault((uint32_t)r->ExceptionCode, (uintptr_t)r->ExceptionAddress);
        break;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void Host::module_fault(uint32_t code, uintptr_t address)
{
    ++module_faults_;
    char text[128];
    snprintf(text, sizeof text, "FAULT 0x%08X at %s while the module is loaded", (unsigned)code, describe(address).c_str());
    fprintf(stderr, "stand-in host: %s\n", text);
    record(text, { code });
}

void Host::stack_fault(const std::string& text)
{
    ++stack_faults_;
    record(text);
}

void Host::fpu_fault(const std::string& text)
{
    ++fpu_faults_;
    record(text);
}

// A call that left the FPU's control words otherwise than it found them. Loud, as a stack fault.
static void fpu_fault(const char* what, const void* proc, unsigned before_x87, unsigned after_x87, unsigned before_sse,
                      unsigned after_sse)
{
    char text[256];
    snprintf(text, sizeof text, "FPU STATE CHANGED by %s %s: x87 control word %04X became %04X, SSE control %08X became %08X",
             what, g_current ? g_current->describe((uintptr_t)proc).c_str() : "?", before_x87, after_x87, before_sse,
             after_sse);
    fprintf(stderr, "stand-in host: %s\n", text);
    if (!g_current) abort();
    g_current->fpu_fault(text);
}

// A host's stack is full of old values: the stack below a call into the module is filled with a
// pattern first, so a variable the module reads before it sets it holds no zero by luck.
bool dirty_stack_on_calls = true;

__attribute__((noinline)) static void dirty_stack(void)
{
    volatile unsigned char below[16384];
    for (size_t i = 0; i < sizeof below; ++i) below[i] = 0xA5;
}

// Host operations, one plain function per table entry.
struct Ops {
    static void register_module(void* linkage, HINSTANCE* instance)
    {
        Host* h = g_current;
        h->record("host_register_module", { addr(linkage), addr(instance) });
        if (instance) *instance = (HINSTANCE)h->module_;
    }
    static void unregister_module(HINSTANCE* instance)
    {
        g_current->record("host_unregister_module", { addr(instance) });
    }
    static void get_main_window(HWND* window, HINSTANCE* instance)
    {
        g_current->record("host_get_main_window", { addr(window), addr(instance) });
        if (window) *window = g_current->main_window_;
        if (instance) *instance = GetModuleHandleA(NULL);
    }
    static void get_directory(char* buffer)
    {
        g_current->record("host_get_directory", { addr(buffer) }, g_current->directory_);
        if (buffer) {
            strncpy(buffer, g_current->directory_.c_str(), MAX_PATH - 1);
            buffer[MAX_PATH - 1] = 0;
        }
    }
    static void add_hook(uint32_t kind, HookProc proc)
    {
        g_current->record("host_add_hook", { kind, addr((void*)proc) });
        g_current->hooks_[kind].push_back(proc);
    }
    static void remove_hook(uint32_t kind, HookProc proc)
    {
        g_current->record("host_remove_hook", { kind, addr((void*)proc) });
        auto& v = g_current->hooks_[kind];
        auto it = std::find(v.begin(), v.end(), proc);
        if (it != v.end()) v.erase(it);
    }
};

static LRESULT CALLBACK main_window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_COMMAND:
        // A menu item the pilot chose goes to the command hooks.
        if (HIWORD(wp) == 0 && lp == 0 && g_current) {
            g_current->fire(0x0b, LOWORD(wp), 0);
            return 0;
        }
        break;
    case Host::WM_STATION_CALLBACKS:
        if (g_current) g_current->run_station_callbacks();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (g_current && !g_current->last_message.empty()) {
            RECT r;
            GetClientRect(w, &r);
            DrawTextA(dc, g_current->last_message.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        EndPaint(w, &ps);
        return 0;
    }
    }
    return DefWindowProcA(w, msg, wp, lp);
}

Host::Host(const std::string& directory) : directory_(directory), state_(STATE_BLOCK_BYTES, 0)
{
    g_current = this;
    tables_[0x01] = make_table<0x01>();
    tables_[0x03] = make_table<0x03>();
    tables_[0x04] = make_table<0x04>();
    tables_[0x11] = make_table<0x11>();
    tables_[0x12] = make_table<0x12>();
    tables_[0x14] = make_table<0x14>();
    tables_[0x17] = make_table<0x17>();
    tables_[0x25] = make_table<0x25>();
    tables_[0x26] = make_table<0x26>();
    tables_[0x2c] = make_table<0x2c>();

    set_entry(0x01, 166, (void*)&Ops::register_module);
    set_entry(0x01, 167, (void*)&Ops::unregister_module);
    set_entry(0x01, 21, (void*)&Ops::get_main_window);
    set_entry(0x01, 76, (void*)&Ops::get_directory);
    set_entry(0x04, 6, (void*)&Ops::add_hook);
    set_entry(0x04, 7, (void*)&Ops::remove_hook);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "VantorMainWindow";
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    main_window_ = CreateWindowA("VantorMainWindow", "Vantor", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                 NULL, NULL, wc.hInstance, NULL);
    build_menu_bar();
    install_game_ops();
    install_flight_ops();
    install_cockpit_ops();
    install_aircraft_ops();
    set_padlock(Padlock::procedure);

    ai_playr_ = LoadLibraryA("ai_playr.dll");
    if (ai_playr_)
        g_pMission_ = reinterpret_cast<Mission**>(GetProcAddress(ai_playr_, MAKEINTRESOURCEA(489)));
}

Host::~Host()
{
    if (module_) {
        if (stop_entry_ && start_entry_) stop();
        unload();
    }
    destroy_mission();
    for (uint8_t* record : station_records) free_station_record(record);
    for (uint8_t* list : aircraft_lists) free(list);
    if (main_window_) DestroyWindow(main_window_);
    if (ai_playr_) FreeLibrary(ai_playr_);
    if (g_current == this) g_current = nullptr;
}

void** Host::table(uint32_t id)
{
    auto it = tables_.find(id);
    return it == tables_.end() ? nullptr : it->second.data();
}

void Host::set_addon_present(uint32_t id, bool present) { addons_[id] = present; }

struct ImportPair {
    uint32_t id;
    void* ptr;
};

bool Host::load(const std::string& dll_path)
{
    SetLastError(0);
    module_ = LoadLibraryA(dll_path.c_str());
    if (!module_) {
        load_error_ = GetLastError();
        record("load refused", { load_error_ }, dll_path);
        return false;
    }
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(module_);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(reinterpret_cast<char*>(module_) + dos->e_lfanew);
    module_base_ = (uintptr_t)module_;
    module_end_ = module_base_ + nt->OptionalHeader.SizeOfImage;

    struct LinkageView { uint32_t id; void (*start)(void); void (*stop)(void); };
    auto* linkage = reinterpret_cast<LinkageView*>(GetProcAddress(module_, "Linkage"));
    auto* imports = reinterpret_cast<ImportPair*>(GetProcAddress(module_, "ImportTable"));
    if (!linkage || !imports) {
        record("load refused: no Linkage or ImportTable", {}, dll_path);
        FreeLibrary(module_);
        module_ = 0;
        return false;
    }
    start_entry_ = linkage->start;
    stop_entry_ = linkage->stop;
    link_imports(imports);
    record("load", { linkage->id }, dll_path);
    fault_watch_ = AddVectoredExceptionHandler(1, watch_module_faults);
    return true;
}

void Host::link_imports(void* import_table)
{
    for (ImportPair* p = static_cast<ImportPair*>(import_table); p->id; ++p) {
        if (p->id == 0x02)
            p->ptr = state_.data();
        else if (p->id == 0x2376 || p->id == 0x2379)
            p->ptr = addons_[p->id] ? reinterpret_cast<void*>(table(0x01)) : nullptr;
        else
            p->ptr = table(p->id);
    }
}

void Host::start()
{
    record("ModuleInit");
    call_module(start_entry_);
}

void Host::stop()
{
    record("ModuleDeinit");
    call_module(stop_entry_);
    start_entry_ = stop_entry_ = nullptr;
}

void Host::unload()
{
    if (!module_) return;
    record("unload");
    if (fault_watch_) RemoveVectoredExceptionHandler(fault_watch_);
    fault_watch_ = nullptr;
    FreeLibrary(module_);
    module_ = 0;
    module_base_ = module_end_ = 0;
}

void Host::fire(uint32_t kind, uintptr_t code, uintptr_t param)
{
    // Procedures are called in registration order; one removed during the round is not called.
    std::vector<HookProc> round = hooks_[kind];
    for (size_t i = 0; i < round.size(); ++i) {
        const auto& live = hooks_[kind];
        if (std::find(live.begin(), live.end(), round[i]) == live.end()) continue;
        call_module(round[i], code, param);
    }
}

void Host::tick()
{
    if (load_asked) {
        load_asked = false;
        field<uint8_t>(845) = 0;   // flight_load_pending: the load asked for has been dealt with
    }
    if (flight_loaded) {
        flight_loaded = false;
        event(0x24, (uintptr_t)current_flight.c_str());
        event(0x28);
    }
    fire(0x01, 0, 0);
}

std::vector<HookProc> Host::hooks(uint32_t kind) const
{
    auto it = hooks_.find(kind);
    return it == hooks_.end() ? std::vector<HookProc>{} : it->second;
}

bool Host::in_module(HookProc proc) const { return (uintptr_t)proc >= module_base_ && (uintptr_t)proc < module_end_; }

size_t Host::replace_hook(uint32_t kind, HookProc from, HookProc to)
{
    size_t n = 0;
    for (HookProc& p : hooks_[kind])
        if (p == from) p = to, ++n;
    return n;
}

size_t Host::module_hooks() const
{
    size_t n = 0;
    for (const auto& k : hooks_)
        for (HookProc p : k.second)
            if (in_module(p)) ++n;
    return n;
}

std::vector<Call> Host::calls(const std::string& name) const
{
    std::vector<Call> out;
    for (const auto& c : journal_)
        if (c.name == name) out.push_back(c);
    return out;
}

static void journal_mission_call(const char* what)
{
    if (g_current) g_current->record(what);
}

Mission* Host::create_mission()
{
    if (!g_pMission_) return nullptr;
    destroy_mission();
    mission_ = new Mission();
    memset(mission_, 0, sizeof *mission_);
    mission_->on_call = journal_mission_call;
    *g_pMission_ = mission_;
    return mission_;
}

void Host::destroy_mission()
{
    if (g_pMission_) *g_pMission_ = nullptr;
    delete mission_;
    mission_ = nullptr;
}

Mission* Host::mission() const { return g_pMission_ ? *g_pMission_ : nullptr; }

} // namespace vantor
