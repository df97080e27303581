// The stand-in host's game state, clock, placement, its own dialogs and the side of the Zavuz rules,
// as module operations.
#include "vantor_host.h"
#include "ai_playr/mission.h"
#include <math.h>
#include <stdio.h>
#include <string.h>

namespace vantor {

// Each op below fetches the current host through this on every call and does not keep it, so a
// test that installs another host is seen by the next call.
static Host* H() { return Host::current(); }
static uint64_t P(const void* p) { return (uint64_t)(uintptr_t)p; }
// llround rounds half away from zero and the cast keeps the sign in two's complement: 1.2345 is
// journalled as 1235 and -0.5 as the 64-bit pattern of -500.
static uint64_t D(double d) { return (uint64_t)(int64_t)llround(d * 1000.0); }   // doubles journalled in thousandths

// ---- the host's own dialogs, from templates built in memory ----

class Template {
public:
    // Lays down the fixed header the dialog manager expects: the DLGTEMPLATE with cdit still 0,
    // empty menu and class words, the caption, then a point size and face name, which must be
    // present because DS_SETFONT is in the style.
    Template(const char* caption, short cx, short cy)
    {
        DLGTEMPLATE t = {};
        t.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        t.cx = cx;
        t.cy = cy;
        add(&t, sizeof t);
        word(0);   // no menu
        word(0);   // default class
        text(caption);
        word(8);
        text("MS Shell Dlg");
        // The item count is reached through this offset rather than a pointer because bytes_ may
        // reallocate each time a control is added.
        count_at_ = offsetof(DLGTEMPLATE, cdit);
    }
    // Every item must start on a DWORD boundary, hence the padding first; the class is written as
    // the 0xFFFF marker plus one of the predefined class atoms, and the final zero word says no
    // creation data follows.
    void control(WORD id, WORD cls, DWORD style, short x, short y, short cx, short cy, const char* caption)
    {
        align(4);
        DLGITEMTEMPLATE it = {};
        it.style = style | WS_CHILD | WS_VISIBLE;
        it.x = x;
        it.y = y;
        it.cx = cx;
        it.cy = cy;
        it.id = id;
        add(&it, sizeof it);
        word(0xFFFF);
        word(cls);
        text(caption);
        word(0);
        // Bumps cdit in the header, so the template always counts exactly the controls added so
        // far.
        ++*reinterpret_cast<WORD*>(&bytes_[count_at_]);
    }
    // The pointer is only good until the next control() call and while the Template lives; run()
    // uses it within both limits.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void add(const void* p, size_t n) { bytes_.insert(bytes_.end(), (const char*)p, (const char*)p + n); }
    void word(WORD w) { add(&w, 2); }
    void text(const char* s)
    {
        // Each byte is widened on its own into a UTF-16 word, so byte values above 127 come out as
        // Latin-1 code points.
        for (; *s; ++s) word((WORD)(unsigned char)*s);
        word(0);
    }
    void align(size_t a)
    {
        while (bytes_.size() % a) bytes_.push_back(0);
    }
    std::vector<char> bytes_;
    size_t count_at_;
};

enum { BUTTON = 0x80, EDIT = 0x81, STATIC = 0x82, LISTBOX = 0x83 };
enum { ID_LIST = 100 };

// chosen stays -1 unless OK or a double click ends the dialog, and LB_GETCURSEL also gives -1 when
// OK is pressed with nothing selected.
struct DialogState {
    std::vector<std::string> items;
    int chosen = -1;
};

// The DialogState handed to run() arrives as lp of WM_INITDIALOG and is parked in DWLP_USER so
// later WM_COMMAND messages can reach it; the plain message dialogs pass none, so st is null and
// no list is filled.
static INT_PTR CALLBACK host_dialog_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        auto* st = reinterpret_cast<DialogState*>(lp);
        if (st)
            for (const auto& s : st->items) SendDlgItemMessageA(dlg, ID_LIST, LB_ADDSTRING, 0, (LPARAM)s.c_str());
        return TRUE;
    }
    case WM_COMMAND: {
        auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, DWLP_USER));
        WORD id = LOWORD(wp);
        // A double click in the list is turned into OK, so it reads the selection and ends the
        // dialog with 1 like the button.
        if (id == ID_LIST && HIWORD(wp) == LBN_DBLCLK) id = IDOK;
        if (id == IDOK) {
            if (st) st->chosen = (int)SendDlgItemMessageA(dlg, ID_LIST, LB_GETCURSEL, 0, 0);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        break;
    }
    // Closing the window ends the dialog with 0, the same result as Cancel.
    case WM_CLOSE:
        EndDialog(dlg, 0);
        return TRUE;
    }
    // FALSE hands every other message to the dialog manager's default handling.
    return FALSE;
}

// Modal, owned by the host's main window: 1 for OK, 0 for Cancel or close, and -1 if the dialog
// cannot be created, which every caller here treats as not OK.
static INT_PTR run(const Template& t, DialogState* st = nullptr)
{
    return DialogBoxIndirectParamA(GetModuleHandleA(NULL), t.get(), H()->main_window(), host_dialog_proc, (LPARAM)st);
}

// ---- operations ----

static void op_install_menu(uint32_t place, const void* rows) { H()->install_menu(place, rows); }
static void op_set_menu_item_state(uint32_t id, uint32_t state) { H()->set_item_state(id, state); }

// Returns a pointer into h->airfields; null when the dialog is cancelled, cannot be shown, or ends
// with no valid selection.
static const char* op_choose_airfield(const char* current)
{
    Host* h = H();
    h->record("host_choose_airfield", { P(current) }, current ? current : "");
    Template t("Airfields", 180, 140);
    t.control(0, STATIC, SS_LEFT, 7, 7, 160, 10, "&Airfield:");
    t.control(ID_LIST, LISTBOX, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 19, 166, 90, "");
    t.control(IDOK, BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 66, 116, 50, 14, "OK");
    t.control(IDCANCEL, BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 123, 116, 50, 14, "Cancel");
    DialogState st;
    for (const auto& a : h->airfields) st.items.push_back(a.name);
    if (run(t, &st) != 1 || st.chosen < 0 || st.chosen >= (int)h->airfields.size()) return nullptr;
    return h->airfields[st.chosen].name.c_str();
}

// Only name and one are read; name comes after four 32-bit words, so its offset is 16 on both
// 32-bit and 64-bit builds.
struct AirfieldRequestView {
    uint32_t unused1[4];
    const char* name;
    uint32_t unused2[3];
    uint32_t one;
};

// The name is matched exactly and case-sensitively; on a match the 36-byte position is written and
// 1 returned, otherwise 0 and position is left as it was.
static int op_airfield_position(AirfieldRequestView* request, uint8_t* position)
{
    Host* h = H();
    const char* name = request ? request->name : nullptr;
    h->record("host_airfield_position", { P(request), P(position), request ? request->one : 0 }, name ? name : "");
    if (!name || !position) return 0;
    for (const auto& a : h->airfields)
        if (a.name == name) {
            Host::encode_position(a.lat, a.lon, a.alt_m, a.heading, position);
            return 1;
        }
    return 0;
}

// Only the position takes effect, copied into the state block at offset 1376; speed, on_ground and
// how are journalled but otherwise unused.
static void op_place_aircraft(const uint8_t* position, uint32_t speed, uint32_t on_ground, uint32_t how)
{
    Host* h = H();
    h->record("host_place_aircraft", { P(position), speed, on_ground, how });
    if (position) memcpy(h->state() + 1376, position, 36);
}

static int op_game_mode() { H()->record("host_get_game_mode", {}); return H()->game_mode; }

static void op_prepare_screen_change(uint32_t how) { H()->record("host_prepare_screen_change", { how }); }

// For example goto_screen(3) leaves game_mode 1, and any screen not listed, such as 2, gives mode
// 2.
static void op_goto_screen(int32_t screen)
{
    Host* h = H();
    h->record("host_goto_screen", { (uint64_t)(int64_t)screen });
    h->screen = screen;
    switch (screen) {   // the mode follows the screen
    case -1: h->game_mode = 0; break;
    case 0: h->game_mode = 4; break;
    case 1: h->game_mode = 3; break;
    case 3: h->game_mode = 1; break;
    case 4: h->game_mode = 5; break;
    default: h->game_mode = 2; break;
    }
}

// Blocks in a placeholder dialog until it closes; text and flags are only journalled.
static void op_run_mission_builder(const char* text, uint32_t flags)
{
    H()->record("host_run_mission_builder", { flags }, text ? text : "(null)");
    Template t("Mission Builder", 200, 60);
    t.control(0, STATIC, SS_LEFT, 7, 7, 186, 20, "Build a mission, then leave the builder.");
    t.control(IDOK, BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 143, 40, 50, 14, "E&xit");
    run(t);
}

// Returns 1 only when OK closes the dialog; Cancel, close and a failure to create it all give 0.
static int op_time_and_weather_dialog()
{
    H()->record("host_time_and_weather_dialog", {});
    Template t("Time and Weather", 200, 70);
    t.control(0, STATIC, SS_LEFT, 7, 7, 186, 20, "Time of day, season and weather of the simulation.");
    t.control(IDOK, BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 86, 50, 50, 14, "OK");
    t.control(IDCANCEL, BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 143, 50, 50, 14, "Cancel");
    return run(t) == 1 ? 1 : 0;
}

static void op_advanced_info()
{
    H()->record("host_advanced_info", {});
    Template t("Advanced Information", 200, 60);
    t.control(0, STATIC, SS_LEFT, 7, 7, 186, 20, "Aircraft, engines and systems.");
    t.control(IDOK, BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 143, 40, 50, 14, "Close");
    run(t);
}

// Hands out the host's own array, so the module reads and changes the situational words in place;
// null when situational_present is off.
static uint32_t* op_situational_options()
{
    Host* h = H();
    h->record("host_get_situational_options", {});
    return h->situational_present ? h->situational : nullptr;
}

// Any nonzero show stores 1 in word 0, so the word only ever holds 0 or 1 from here.
static void op_show_tactical_display(uint32_t show)
{
    H()->record("host_show_tactical_display", { show });
    H()->situational[0] = show ? 1 : 0;
}

static void op_set_tactical_filter(uint32_t filter)
{
    H()->record("host_set_tactical_filter", { filter });
    H()->tactical_filter = (int)filter;
}

// Reports a filter only once tactical_filter_known is set; op_set_tactical_filter stores the value
// without setting that flag, so a filter set alone still returns 0.
static int op_get_tactical_filter(int* filter)
{
    Host* h = H();
    h->record("host_get_tactical_filter", { P(filter) });
    if (!h->tactical_filter_known || !filter) return 0;
    *filter = h->tactical_filter;
    return 1;
}

// Copies the whole player_status array, sizeof player_status bytes, so the caller's buffer must
// hold that much.
static void op_get_player_status(int32_t* five)
{
    H()->record("host_get_player_status", { P(five) });
    if (five) memcpy(five, H()->player_status, sizeof H()->player_status);
}

static int op_get_score() { H()->record("host_get_score", {}); return H()->score; }

// Keeps the text and invalidates the main window, so its next paint can show the last message.
static void op_show_message(uint32_t kind, const char* text)
{
    Host* h = H();
    h->record("host_show_message", { kind }, text ? text : "");
    h->last_message = text ? text : "";
    InvalidateRect(h->main_window(), NULL, TRUE);
}

// The journal holds what, both pointers, the first seven values in thousandths when values is
// given, then a and b; 48 bytes of positions are kept (an empty copy when it is null) and the
// preset diagnostic_result is returned.
static double op_diagnostic_query(uint32_t what, void* positions, double* values, double a, double b)
{
    Host* h = H();
    std::vector<uint64_t> args = { what, P(positions), P(values) };
    for (int i = 0; i < 7 && values; ++i) args.push_back(D(values[i]));
    args.push_back(D(a));
    args.push_back(D(b));
    h->record("host_diagnostic_query", args);
    const uint8_t* record = static_cast<const uint8_t*>(positions);
    h->diagnostic_positions.assign(record, record ? record + 48 : record);
    return h->diagnostic_result;
}

static void op_reset_damage() { H()->record("host_reset_damage", {}); }
static void op_death_ray() { H()->record("host_death_ray", {}); }
static void op_situational_option_changed(uint32_t v) { H()->record("host_situational_option_changed", { v }); }
static void op_issue_command(uint32_t code) { H()->record("host_issue_command", { code }); }

// Day is cut to 16 bits and hour and minute to 8 bits before storing, while year is taken whole;
// hour 0x10C, for example, is stored as 12. Seconds are left alone.
static void op_set_date_time(uint32_t year, uint32_t day, uint32_t hour, uint32_t minute)
{
    Host* h = H();
    h->record("host_set_date_time", { year, day, hour, minute });
    h->sim_clock.year = (int)year;
    h->sim_clock.day = (int)(uint16_t)day;
    h->sim_clock.hour = (int)(uint8_t)hour;
    h->sim_clock.minute = (int)(uint8_t)minute;
}

// Besides the clock, the second is mirrored into the state byte at offset 570.
static void op_set_clock(uint32_t hour, uint32_t minute, uint32_t second)
{
    Host* h = H();
    h->record("host_set_clock", { hour, minute, second });
    h->sim_clock.hour = (int)(uint8_t)hour;
    h->sim_clock.minute = (int)(uint8_t)minute;
    h->sim_clock.second = (int)(uint8_t)second;
    h->field<uint8_t>(570) = (uint8_t)second;
}

static void op_set_default_time(uint32_t hour, uint32_t minute, uint32_t second)
{
    H()->record("host_set_default_time", { hour, minute, second });
}

// ---- the Zavuz rules' side of the host ----

// Appends an item (1: a separator) to the host's own menu with that ID; its command reaches the
// command hooks through the main window, as every menu command does.
static void op_append_menu_item(uint32_t menu, uint32_t item, const char* text, uint32_t zero)
{
    // Only top-level popups are searched; if none has the ID given as menu, nothing is appended
    // and no redraw happens.
    Host* h = H();
    h->record("host_append_menu_item", { menu, item, zero }, text ? text : "");
    HMENU bar = h->menu_bar();
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
        if (GetMenuItemID(bar, i) != (UINT)-1) continue;   // a popup has no command ID of its own
        MENUITEMINFOA mi = { sizeof mi };
        mi.fMask = MIIM_ID | MIIM_SUBMENU;
        // Positions are used (TRUE), so i indexes the bar directly; the popup's ID is read from
        // its MENUITEMINFO since GetMenuItemID gave -1 for it.
        if (!GetMenuItemInfoA(bar, i, TRUE, &mi) || mi.wID != menu || !mi.hSubMenu) continue;
        if (item == 1) AppendMenuA(mi.hSubMenu, MF_SEPARATOR, 0, NULL);
        else AppendMenuA(mi.hSubMenu, MF_STRING, item, text ? text : "");
        DrawMenuBar(h->main_window());
        return;
    }
}

// Any nonzero value turns into 0 and 0 into 1, so a word holding 2 comes back 0 after one toggle.
static void op_toggle_option_word1()
{
    H()->record("host_toggle_option_word1", {});
    H()->situational[1] = H()->situational[1] ? 0 : 1;
}

static void op_toggle_option_word2()
{
    H()->record("host_toggle_option_word2", {});
    H()->situational[2] = H()->situational[2] ? 0 : 1;
}

static void op_padlock_release()
{
    H()->record("host_padlock_release", {});
    H()->padlocked = false;
}

// The host's own procedure behind the fixed address, and its variants.
static void padlock_slam()
{
    Host* h = H();
    h->record("host_padlock_slam", {});
    ++h->padlock_slams;
}

// Counts only DBG_PRINTEXCEPTION_C, the exception OutputDebugStringA raises inside itself, and
// keeps searching so the normal handling of the exception goes on.
static LONG CALLBACK count_debug_exception(EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode == DBG_PRINTEXCEPTION_C)
        ++H()->debug_exceptions_seen;
    return EXCEPTION_CONTINUE_SEARCH;
}

// The counter is added just before and removed just after the output call, so only exceptions from
// that one call are counted.
static void padlock_slam_talking()
{
    void* counter = AddVectoredExceptionHandler(0, count_debug_exception);
    OutputDebugStringA("stand-in host: padlock slammed\n");
    RemoveVectoredExceptionHandler(counter);
    padlock_slam();
}

// Once an exception is raised noncontinuable, a handler that asks to continue execution gets a
// further exception instead, so the module cannot simply resume from it.
static void padlock_slam_noncontinuable()
{
    RaiseException(0xE0504C4B, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

// A frame with a handler of its own that only cleans up: told of the unwind, it counts it.
extern "C" EXCEPTION_DISPOSITION __cdecl standin_padlock_cleanup(EXCEPTION_RECORD* record, void*, CONTEXT*, void*)
{
    // The search pass is ignored; only the unwind pass, run when a handler further out takes the
    // fault, is counted.
    if (record->ExceptionFlags & EXCEPTION_UNWINDING)
        ++H()->padlock_cleanups;
    return ExceptionContinueSearch;
}

// Stores to address 0 while its frame carries standin_padlock_cleanup, so a handler further out
// that takes the fault unwinds through this frame and the cleanup sees it.
extern "C" void standin_padlock_faulting_frame(void);
#if defined(__i386__)
// 32-bit form: pushes the handler and the old fs:0 link to make a registration record on the stack
// and links it in, then undoes both if the store ever returns.
asm(".text\n"
    "_standin_padlock_faulting_frame:\n"
    "    pushl $_standin_padlock_cleanup\n"
    "    pushl %fs:0\n"
    "    movl  %esp, %fs:0\n"
    "    xorl  %eax, %eax\n"
    "    movl  %eax, (%eax)\n"
    "    popl  %fs:0\n"
    "    addl  $4, %esp\n"
    "    ret\n");
#else
// 64-bit form: the handler is declared through the unwind tables with @unwind only, so it is
// called while unwinding and not while a handler is searched for; the 40 bytes keep the stack
// 16-byte aligned.
asm(".text\n"
    ".def standin_padlock_faulting_frame; .scl 2; .type 32; .endef\n"
    ".seh_proc standin_padlock_faulting_frame\n"
    "standin_padlock_faulting_frame:\n"
    "    subq  $40, %rsp\n"
    "    .seh_stackalloc 40\n"
    "    .seh_endprologue\n"
    "    .seh_handler standin_padlock_cleanup, @unwind\n"
    "    xorl  %eax, %eax\n"
    "    movl  %eax, (%rax)\n"
    "    addq  $40, %rsp\n"
    "    ret\n"
    ".seh_endproc\n");
#endif

// The faults the host raises on purpose, in the procedure it puts at the padlock's address (the
// region around it, and the faulting frame it may jump to): no fault of the module's.
bool Host::provoked_fault(uintptr_t address)
{
    // A fault counts as provoked anywhere in the 64 KB region holding the fixed address, or within
    // the first 32 bytes of the faulting frame, which hold its store.
    const uintptr_t region = PADLOCK_ADDRESS & ~(uintptr_t)0xFFFF, frame = (uintptr_t)&standin_padlock_faulting_frame;
    return (address >= region && address < region + 0x10000) || (address >= frame && address < frame + 32);
}

// The region is had once at its 64 KB base and then kept; each later call only rewrites the code
// at PADLOCK_ADDRESS, which can lie anywhere inside it.
bool Host::set_padlock(Padlock what)
{
    // The 64 KB region around the fixed address, kept for the process once it was had.
    static uint8_t* region;
    uint8_t* const base = (uint8_t*)(PADLOCK_ADDRESS & ~(uintptr_t)0xFFFF);
    // Release also clears region, so a later call for any other kind reserves it afresh.
    if (what == Padlock::unmapped) {
        if (region) VirtualFree(region, 0, MEM_RELEASE);
        region = nullptr;
        return true;
    }
    if (!region)
        region = (uint8_t*)VirtualAlloc(base, 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    // VirtualAlloc with a 64 KB-aligned base gives that base or null, so a mismatch means the
    // address range is taken; region stays null and the next call tries again.
    if (region != base) {
        fprintf(stderr, "stand-in host: the padlock address %p cannot be had\n", (void*)PADLOCK_ADDRESS);
        return false;
    }
    uint8_t* code = (uint8_t*)PADLOCK_ADDRESS;
    uintptr_t target = 0;
    switch (what) {
    case Padlock::procedure: target = (uintptr_t)&padlock_slam; break;
    case Padlock::talking: target = (uintptr_t)&padlock_slam_talking; break;
    case Padlock::noncontinuable: target = (uintptr_t)&padlock_slam_noncontinuable; break;
    case Padlock::cleaning_up: target = (uintptr_t)&standin_padlock_faulting_frame; break;
    case Padlock::access_violation: {   // xor eax, eax; mov [eax/rax], eax
        const uint8_t fault[] = { 0x31, 0xC0, 0x89, 0x00, 0xC3 };
        memcpy(code, fault, sizeof fault);
        break;
    }
    case Padlock::illegal_instruction: {   // ud2
        const uint8_t ud2[] = { 0x0F, 0x0B, 0xC3 };
        memcpy(code, ud2, sizeof ud2);
        break;
    }
    case Padlock::unmapped:
        break;
    }
    // A jump, not a call, so the target returns straight to the module's caller with the module's
    // arguments and return address as they were; the stub is 12 bytes on 64-bit (prefix, opcode,
    // 8-byte address, 2-byte jump) and 7 on 32-bit.
    if (target) {   // mov eax/rax, target; jmp eax/rax
        uint8_t* at = code;
        if (sizeof target == 8) *at++ = 0x48;
        *at++ = 0xB8;
        memcpy(at, &target, sizeof target);
        at += sizeof target;
        *at++ = 0xFF;
        *at++ = 0xE0;
    }
    // Sixteen bytes cover the longest sequence written, the 12-byte 64-bit stub.
    FlushInstructionCache(GetCurrentProcess(), code, 16);
    return true;
}

// The host carries out its command, then its command hooks see it.
void Host::carry_out(uint32_t command)
{
    // The state changes before the hooks run so they see the new values; 0x10297 twice returns
    // word 2 to where it started, and any command not listed reaches the hooks with no change.
    switch (command) {
    case 0x1027a: situational[0] = 1; break;                          // tactical display on
    case 0x10297: situational[2] = situational[2] ? 0 : 1; break;     // option word 2 toggled
    case 0x10299: situational[1] = situational[1] ? 0 : 1; break;     // option word 1 toggled
    case 0x10294: case 0x10295: case 0x102dd: padlocked = true; break;
    }
    command_hooks(command);
}

// Each op goes into its module's table at its slot; the airfield list set last is what
// choose_airfield offers and airfield_position looks up by name.
void Host::install_game_ops()
{
    set_entry(0x01, 145, (void*)&op_append_menu_item);
    set_entry(0x26, 54, (void*)&op_toggle_option_word1);
    set_entry(0x26, 57, (void*)&op_toggle_option_word2);
    set_entry(0x26, 61, (void*)&op_padlock_release);
    set_entry(0x01, 148, (void*)&op_install_menu);
    set_entry(0x01, 149, (void*)&op_set_menu_item_state);
    set_entry(0x01, 173, (void*)&op_choose_airfield);
    set_entry(0x03, 43, (void*)&op_set_clock);
    set_entry(0x03, 53, (void*)&op_set_default_time);
    set_entry(0x03, 56, (void*)&op_set_date_time);
    set_entry(0x25, 12, (void*)&op_airfield_position);
    set_entry(0x25, 23, (void*)&op_place_aircraft);
    set_entry(0x26, 7, (void*)&op_goto_screen);
    set_entry(0x26, 10, (void*)&op_run_mission_builder);
    set_entry(0x26, 18, (void*)&op_prepare_screen_change);
    set_entry(0x26, 19, (void*)&op_diagnostic_query);
    set_entry(0x26, 27, (void*)&op_time_and_weather_dialog);
    set_entry(0x26, 28, (void*)&op_situational_options);
    set_entry(0x26, 42, (void*)&op_show_tactical_display);
    set_entry(0x26, 48, (void*)&op_get_player_status);
    set_entry(0x26, 66, (void*)&op_game_mode);
    set_entry(0x26, 67, (void*)&op_show_message);
    set_entry(0x26, 70, (void*)&op_set_tactical_filter);
    set_entry(0x26, 71, (void*)&op_get_tactical_filter);
    set_entry(0x26, 79, (void*)&op_reset_damage);
    set_entry(0x26, 90, (void*)&op_death_ray);
    set_entry(0x26, 116, (void*)&op_get_score);
    set_entry(0x26, 123, (void*)&op_situational_option_changed);
    set_entry(0x26, 131, (void*)&op_issue_command);
    set_entry(0x26, 132, (void*)&op_advanced_info);

    airfields = { { "Interlaken", 46.6717, 7.8780, 577.0, 52.0 },
                  { "Meiringen", 46.7433, 8.1100, 577.0, 100.0 },
                  { "Payerne", 46.8433, 6.9150, 450.0, 50.0 },
                  { "Sion", 46.2196, 7.3267, 482.0, 74.0 } };
}

// The host's encodings: lat48 and alt48 as signed 64-bit values of 1/65536 units (a latitude unit is
// 90/10001750 degree, an altitude unit a meter), lon48 unsigned with 2^32 units per turn, heading as
// a 32-bit fraction of a turn. The two low bytes are zero.
void Host::encode_position(double lat, double lon, double alt_m, double heading, uint8_t out[36])
{
    // Bytes 24 to 31 stay zero; each value is rounded to a whole unit and then shifted up by
    // 65536, which is what zeroes the two low bytes: latitude 45 is 5000875 units before both
    // scalings.
    memset(out, 0, 36);
    int64_t lat48 = (int64_t)llround(lat / (90.0 / 10001750.0) * 65536.0) * 65536;
    // West longitudes wrap into 0 to 360 so lon48 stays unsigned: -7.5 is stored as 352.5 degrees.
    double east = lon < 0 ? lon + 360.0 : lon;
    uint64_t lon48 = (uint64_t)llround(east / 360.0 * 4294967296.0 * 65536.0) * 65536;
    int64_t alt48 = (int64_t)llround(alt_m * 65536.0) * 65536;
    // fmod keeps the sign, and the negative result wraps when cast: heading -90 becomes
    // 0xC0000000, three quarters of a turn, as 270 would; 360 becomes 0.
    uint32_t hdg = (uint32_t)(uint64_t)llround(fmod(heading, 360.0) / 360.0 * 4294967296.0);
    memcpy(out, &lat48, 8);
    memcpy(out + 8, &lon48, 8);
    memcpy(out + 16, &alt48, 8);
    memcpy(out + 32, &hdg, 4);
}

} // namespace vantor

namespace vantor {

// Undoes encode_position with the two low bytes masked off; longitudes past 180 fold back to
// negative, so -7.5 stored as 352.5 comes back as -7.5.
void Host::decode_position(const uint8_t in[36], double* lat, double* lon, double* alt_m, double* heading)
{
    int64_t lat48, alt48;
    uint64_t lon48;
    uint32_t hdg;
    memcpy(&lat48, in, 8);
    memcpy(&lon48, in + 8, 8);
    memcpy(&alt48, in + 16, 8);
    memcpy(&hdg, in + 32, 4);
    *lat = (double)(lat48 & ~(int64_t)0xFFFF) / 4294967296.0 * (90.0 / 10001750.0);
    // Shifting out the 16 fraction bits and dividing by 65536 and then 2^32 gives the fraction of
    // a turn, which is scaled to degrees.
    double east = (double)(lon48 >> 16) / 65536.0 / 4294967296.0 * 360.0;
    *lon = east > 180.0 ? east - 360.0 : east;
    *alt_m = (double)(alt48 & ~(int64_t)0xFFFF) / 4294967296.0;
    *heading = (double)hdg / 4294967296.0 * 360.0;
}

} // namespace vantor
