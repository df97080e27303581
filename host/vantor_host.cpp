/*
 * Stands in for the host program of a loaded module and keeps a journal of every host call the
 * module makes. Each Host builds tables of function pointers keyed by id, fills them with its
 * operations, and writes them into the module's export named ImportTable when the module loads.
 * The Host last constructed is kept in g_current, which the static operations, the window
 * procedure and Call::str all read, so only one Host can serve at a time. Calls follow the order
 * construct, load, start, then tick or fire, then stop and unload; the destructor does the stop
 * and unload that are still owed. Hook procedures are kept in lists, one per kind, and fire runs
 * them through call_module.
 */
#include "host_checks.h"
#include "ai_playr/mission.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <utility>

namespace vantor {

static Host* g_current = nullptr;

Host* Host::current() { return g_current; }

// Arguments are formatted by the current Host's describe if there is one, and in plain decimal
// otherwise. For example, name "f" with args {3, 300} and text "x" gives f(3, 0x12c (300)) "x".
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

// For example, module_base_+0x1000 prints in module-relative form, 0x12345 prints as 0x12345, 42
// prints as 0x2a (42) and 7 prints as 7. The module range is only tried while a module is loaded,
// because unload zeroes module_base_.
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
    // on_record receives a reference to the stored entry, which stays valid only until journal_
    // grows again.
    journal_.push_back(Call{ name, std::move(args), text });
    if (on_record) on_record(journal_.back());
}

static uint64_t addr(const void* p) { return (uint64_t)(uintptr_t)p; }

// Host operations, one plain function per table entry.
struct Ops {
    static void register_module(void* linkage, HINSTANCE* instance)
    {
        Host* h = g_current;
        h->record("host_register_module", { addr(linkage), addr(instance) });
        // The handle written back is the loaded module's own handle, not the executable's.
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
        // Unlike register_module, this gives the executable's handle.
        if (instance) *instance = GetModuleHandleA(NULL);
    }
    static void get_directory(char* buffer)
    {
        g_current->record("host_get_directory", { addr(buffer) }, g_current->directory_);
        if (buffer) {
            // The caller's buffer must hold MAX_PATH chars: longer directories are cut to
            // MAX_PATH-1 and always terminated.
            strncpy(buffer, g_current->directory_.c_str(), MAX_PATH - 1);
            buffer[MAX_PATH - 1] = 0;
        }
    }
    static void add_hook(uint32_t kind, HookProc proc)
    {
        g_current->record("host_add_hook", { kind, addr((void*)proc) });
        // Duplicates are kept, so a procedure added twice runs twice per fire.
        g_current->hooks_[kind].push_back(proc);
    }
    static void remove_hook(uint32_t kind, HookProc proc)
    {
        g_current->record("host_remove_hook", { kind, addr((void*)proc) });
        auto& v = g_current->hooks_[kind];
        auto it = std::find(v.begin(), v.end(), proc);
        // Only the first match is removed.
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
            // The last message is drawn centred on one line; nothing is drawn while it is empty.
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
    // g_current is set first because main_window_proc can receive messages during CreateWindowA,
    // and the install steps below may read it.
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

    // Entries are set only after their tables exist; set_entry writes into tables_.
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
    // A second Host finds the class already registered; the failure is ignored and the existing
    // class, with the same procedure, is used.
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
        // stop clears both entries, so a module already stopped is not stopped twice.
        if (stop_entry_ && start_entry_) stop();
        unload();
    }
    destroy_mission();
    for (uint8_t* record : station_records) free_station_record(record);
    for (uint8_t* list : aircraft_lists) free(list);
    if (main_window_) DestroyWindow(main_window_);
    if (ai_playr_) FreeLibrary(ai_playr_);
    // g_current is cleared only if no newer Host has replaced it.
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
    // Cleared first so load_error_ reflects only this LoadLibraryA.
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
    // This range is what describe and in_module test against.
    module_end_ = module_base_ + nt->OptionalHeader.SizeOfImage;

    struct LinkageView { uint32_t id; void (*start)(void); void (*stop)(void); };
    // The Linkage export is read as an id followed by the start and stop entry points.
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
    // Passing 1 puts the handler ahead of the others already registered.
    fault_watch_ = AddVectoredExceptionHandler(1, watch_module_faults);
    return true;
}

void Host::link_imports(void* import_table)
{
    // The module's table is a list of id and pointer pairs ended by a pair with id 0; each pointer
    // is overwritten in place.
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
    // Clearing the entries tells the destructor that no stop is owed.
    start_entry_ = stop_entry_ = nullptr;
}

void Host::unload()
{
    if (!module_) return;
    record("unload");
    // The handler is removed before the library is freed, and the range is zeroed afterwards, so
    // no address still matches the unmapped module.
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
    // Hooks added during the round are not in the copy and first run on the next fire. For
    // example, with A, B and C registered, if A removes B, then B is skipped and C still runs.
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
        // The byte is cleared before the events and the tick hooks run, so those already see no
        // load pending.
        field<uint8_t>(845) = 0;   // flight_load_pending: the load asked for has been dealt with
    }
    if (flight_loaded) {
        flight_loaded = false;
        // The flight name is passed as a pointer that is valid only while the call runs.
        event(0x24, (uintptr_t)current_flight.c_str());
        event(0x28);
    }
    fire(0x01, 0, 0);
}

std::vector<HookProc> Host::hooks(uint32_t kind) const
{
    auto it = hooks_.find(kind);
    // find is used so that a const lookup never adds an empty list.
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
    // Matches are copied in journal order.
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
    // The new Mission is zero-filled before on_call is set, so the module's mission calls are
    // journalled through the current Host.
    memset(mission_, 0, sizeof *mission_);
    mission_->on_call = journal_mission_call;
    *g_pMission_ = mission_;
    return mission_;
}

void Host::destroy_mission()
{
    // The published pointer is cleared before the delete, so the library never holds a pointer to
    // a freed Mission.
    if (g_pMission_) *g_pMission_ = nullptr;
    delete mission_;
    mission_ = nullptr;
}

// This reads through the library's pointer, so it returns whatever is stored there, not
// necessarily mission_.
Mission* Host::mission() const { return g_pMission_ ? *g_pMission_ : nullptr; }

} // namespace vantor
