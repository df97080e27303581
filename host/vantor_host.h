// Stand-in for the Vantor host: loads a module as the simulator does, gives it the host's function
// tables and state block, runs its hooks, and keeps a journal of every call the module makes.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Mission;

namespace vantor {

typedef void (*HookProc)(uintptr_t code, uintptr_t param);

// Paths as the host hands them to a module and to the system's A functions: in the system's ANSI code
// page, as Vantor's own are. std::filesystem in this C++ library gives its narrow strings in UTF-8 on
// Windows, and reads them in the C runtime's "C" locale, byte for character: an A function reads such
// a path's letters beyond ASCII (C:\Users\Jürgen Müller) as others, and it leads nowhere. So a path
// crosses between the two only through these.
std::string ansi_path(const std::filesystem::path& path);
std::filesystem::path path_from_ansi(const std::string& ansi);

// Copies a folder and everything in it (the sample flights into a host directory), replacing files.
// Both are ANSI paths.
void copy_folder(const std::string& from, const std::string& to);

// Whether the calls below fill the stack under them with a pattern first (on: the tests, so that a
// variable the module reads before setting it holds no zero by luck; off: a benchmark of the calls'
// own cost).
extern bool dirty_stack_on_calls;

// Calls a module's procedure as the host does every call into a module (hooks, start and stop): in
// 32-bit code with the stack aligned to 4 bytes only, and checked afterwards for a balanced stack
// (hooks, entries and station callbacks are cdecl, dialog procedures stdcall); an unbalanced one is
// reported on stderr and counted in the current host's stack_faults().
void call_module(HookProc proc, uintptr_t code, uintptr_t param);
// The same for a station callback; returns what the callback returns.
int32_t call_station_callback(int32_t (*callback)(void*), void* record);
// A station record of 256 zeroed bytes that end where readable memory does, and its release.
uint8_t* new_station_record();
void free_station_record(uint8_t* record);
// The same for a dialog procedure, for callers that pass a module's dialog messages on as Windows
// itself would (Wine's user32 realigns the stack before it calls one).
INT_PTR call_dialog_proc(DLGPROC proc, HWND dialog, UINT message, WPARAM wp, LPARAM lp);

struct Call {
    std::string           name;    // host operation, e.g. "host_add_hook"
    std::vector<uint64_t> args;    // its arguments, widened
    std::string           text;    // text arguments and results, where there are any
    std::string str() const;       // readable form for accounts and test failures
};

enum : uint32_t { TABLE_ENTRIES = 256, STATE_BLOCK_BYTES = 8192 };

class Host {
public:
    // directory: the host directory given to modules; the main window is created at once.
    explicit Host(const std::string& directory);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* current();

    // Loading as the simulator does: LoadLibrary, fill ImportTable, then the start entry.
    bool load(const std::string& dll_path);   // false when the module refuses to load
    // Fills a module's ImportTable (pairs of id and pointer, ending with id 0) as load() does: each
    // host module's table, the state block, and the add-ons present (null when absent).
    void link_imports(void* import_table);
    void start();
    void stop();
    void unload();
    HMODULE module() const { return module_; }
    DWORD load_error() const { return load_error_; }

    // Other add-on modules the module looks for; absent unless set before load().
    void set_addon_present(uint32_t id, bool present);

    // Hooks.
    void fire(uint32_t kind, uintptr_t code, uintptr_t param);
    void event(uintptr_t code, uintptr_t param = 0) { fire(0x14, code, param); }
    void command(uintptr_t id) { command_hooks(id); }
    void command_hooks(uintptr_t id) { fire(0x0b, id, 0); }
    void tick();   // reports a flight loaded since the last tick first, as the host's frame does
    std::vector<HookProc> hooks(uint32_t kind) const;
    size_t module_hooks() const;   // hooks whose procedure lies in the loaded module
    bool in_module(HookProc proc) const;
    // Puts `to` in the place of `from` among the hooks of a kind, keeping their order (measurements);
    // returns how many it replaced.
    size_t replace_hook(uint32_t kind, HookProc from, HookProc to);

    // Journal.
    const std::vector<Call>& journal() const { return journal_; }
    std::vector<Call> calls(const std::string& name) const;
    void clear_journal() { journal_.clear(); }
    void record(const std::string& name, std::vector<uint64_t> args = {}, const std::string& text = {});
    int unexpected_calls() const { return unexpected_; }
    int misplaced_menu_rows() const { return misplaced_rows_; }   // rows naming another menu than their own
    // Faults raised while the module is loaded (an access violation, an illegal instruction, a
    // division by zero...), in its own code or in the system's when the module hands it a bad pointer,
    // seen as they are raised, before anything handles them: the system swallows such a fault on the
    // way back from a window procedure, and a dialog then goes on as if nothing had happened. The
    // faults the host raises on purpose at the padlock's address are not counted. Each is reported on
    // stderr and in the journal.
    int module_faults() const { return module_faults_; }
    void module_fault(uint32_t code, uintptr_t address);
    // Calls into the module that left the stack unbalanced (32-bit code: a wrong calling convention).
    int stack_faults() const { return stack_faults_; }
    void stack_fault(const std::string& text);
    // Calls into the module that left the FPU's control words (x87 and SSE) otherwise than they were.
    int fpu_faults() const { return fpu_faults_; }
    void fpu_fault(const std::string& text);
    std::function<void(const Call&)> on_record;   // e.g. the demo's live account

    // State block and tables.
    uint8_t* state() { return state_.data(); }
    size_t state_size() const { return state_.size(); }
    template <typename T> T& field(unsigned offset) { return *reinterpret_cast<T*>(state_.data() + offset); }
    void** table(uint32_t id);
    void set_entry(uint32_t id, unsigned n, void* fn) { table(id)[n] = fn; }

    // The host's current mission in ai_playr.dll.
    Mission* create_mission();
    void destroy_mission();
    Mission* mission() const;

    // Game state.
    int game_mode = 0;                         // 1 single missions, 3 quick combat, 4 free flight, 5 closed
    int screen = -1;                           // last screen gone to
    uint32_t situational[6] = {};              // word 0: tactical display shown
    bool situational_present = true;           // host_get_situational_options gives null when false
    int tactical_filter = 0;
    bool tactical_filter_known = true;         // host_get_tactical_filter stores nothing when false
    int32_t player_status[5] = {};             // first value: guns
    int score = 0;
    double diagnostic_result = 42.5;
    std::vector<uint8_t> diagnostic_positions;   // the 48-byte record of the last diagnostic query
    std::string last_message;                  // last host_show_message text, drawn in the main window
    struct SimClock { int year = 0, day = 0, hour = 0, minute = 0, second = 0; } sim_clock;

    // Flights. The flight-file services resolve a path relative to the host directory, without
    // extension, with location code 39, to <directory>\<path>.FLT; other codes resolve to nothing.
    std::string flight_file(const char* path, uint32_t location) const;
    static std::string flight_file_name(const std::string& title);   // PILOTS\<this>.FLT on save
    int reset_result = 1;           // what host_reset_flight answers
    std::string current_flight;     // the flight loaded last, named by its title
    bool flight_loaded = false;     // reported with events 0x24 and 0x28 at the next tick
    bool load_asked = false;        // a load was asked for: its pending flag (845) ends at the next tick

    // Altitudes (type code 63) shown and parsed rounded to the nearest, not cut toward zero.
    bool altitude_rounded = false;

    // Navigation stations. A find hands the module's callback a station record (256 bytes): before
    // the find returns, or after it (from the host's message queue, as a host that searches in the
    // background would call it), or only when run_station_callbacks() is called.
    struct Station {
        bool adf;
        uint16_t frequency;   // NAV channel, or four BCD digits for an NDB
        std::string ident, name;
        double lat, lon;
    };
    typedef int32_t (*StationCallback)(void* record);
    std::vector<Station> stations;
    enum class Callbacks { before_return, posted, held } station_callbacks = Callbacks::before_return;
    const Station* find_station(bool adf, uint16_t frequency, const void* user_position) const;
    void run_station_callbacks();   // the callbacks still to come, now
    struct PendingStation {
        StationCallback callback;
        uint8_t* record;
    };
    std::vector<PendingStation> pending_station_callbacks;
    std::set<uint8_t*> station_records;   // handed to a callback and not yet given back
    // Damaged records: identifiers empty, or filling their six bytes with no terminating byte.
    enum class Idents { sound, empty, unterminated } station_idents = Idents::sound;
    // Names that run to the record's last byte with no terminating byte.
    enum class Names { sound, unterminated } station_names = Names::sound;
    uintptr_t searches = 0;
    enum { WM_STATION_CALLBACKS = WM_APP + 1 };

    // Aircraft for the About box, and the 3-D model control (host_aircraft.cpp).
    struct Aircraft {
        std::string title;
        bool r;                            // host_aircraft_is_r answers 1
    };
    std::vector<Aircraft> aircraft;
    std::string user_aircraft_title;       // empty: the title cannot be had
    bool aircraft_titles_unterminated = false;   // each title fills its record up to the block at 2304
    std::optional<int32_t> aircraft_count_reported;   // a faulty host: this count given with the list
    std::set<uint8_t*> aircraft_lists;     // handed out and not yet given back
    struct ModelView {
        const uint8_t* record = nullptr;
        int angle = 0;                     // degrees; six more each animation step
    };
    std::map<HWND, ModelView> model_views;
    HWND model_control = nullptr;          // the control in use: animation steps go to it
    int model_steps = 0;                   // animation steps asked for
    int model_draws = 0;                   // pictures drawn with an aircraft in them
    int model_steps_drawn = 0;             // steps whose picture was drawn before the step returned
    void draw_model(HWND control, HDC dc);

    // The situational options' words 1 and 2 toggle; the padlock's state; the host's procedure for the
    // padlock slam at its fixed address, and what is found there (host_game.cpp).
    bool padlocked = false;
    int padlock_slams = 0;
    // procedure: the sound one. talking: it also writes to the debug channel, which raises an exception
    // and handles it inside (counted in debug_exceptions_seen). The rest fault: an access violation,
    // an illegal instruction, a noncontinuable exception raised, an access violation in a frame with a
    // handler that cleans up when the frame is unwound (counted in padlock_cleanups), or nothing
    // mapped at the address.
    enum class Padlock { procedure, talking, access_violation, illegal_instruction, noncontinuable, cleaning_up,
                         unmapped };
    int debug_exceptions_seen = 0;
    int padlock_cleanups = 0;
    bool set_padlock(Padlock what);   // false: the fixed address could not be had
    static bool provoked_fault(uintptr_t address);   // a fault of the procedure put there on purpose
    static const uintptr_t PADLOCK_ADDRESS = 0x2063EDF0;
    // A host command carried out by the host, then reported to the command hooks as the host does.
    void carry_out(uint32_t command);

    // Airfields of the host's list, with positions in the host's encodings.
    struct Airfield { std::string name; double lat, lon, alt_m, heading; };
    std::vector<Airfield> airfields;
    static void encode_position(double lat, double lon, double alt_m, double heading, uint8_t out[36]);
    static void decode_position(const uint8_t in[36], double* lat, double* lon, double* alt_m, double* heading);

    // Menu bar of the main window, read from the real menu.
    struct ItemState { bool found = false, enabled = false, checked = false, grayed = false; };
    ItemState item_state(uint16_t id) const;
    std::string menu_tree(const std::string& top_caption = "&Kiv") const;   // one line per item with its state
    // Chooses an item as a pilot does, by its captions from the menu bar down, or by access letters.
    // False when an item on the way is missing or grayed (Windows sends nothing for those).
    bool choose(const std::vector<std::string>& captions);
    bool choose_keys(const std::string& letters);
    std::string title() const;

    HWND main_window() const { return main_window_; }
    const std::string& directory() const { return directory_; }
    std::string describe(uint64_t value) const;   // "Kiv_Weather+0x1234" for addresses in the module

    void unexpected(uint32_t module, unsigned entry);
    HMENU menu_bar() const { return menu_bar_; }
    void install_menu(uint32_t place, const void* rows);   // host_install_menu
    void misplaced_menu_row(uint16_t owner, uint16_t item, uint16_t menu);
    void say_finding(const std::string& text, std::vector<uint64_t> args = {});   // journal and stderr
    void set_item_state(uint32_t id, uint32_t state);      // host_set_menu_item_state

private:
    friend struct Ops;
    std::string directory_;
    HWND main_window_ = 0;
    HMENU menu_bar_ = 0;
    HMENU kiv_menu_ = 0;
    void install_game_ops();
    void install_flight_ops();
    void install_cockpit_ops();
    void install_aircraft_ops();
    void build_menu_bar();

    HMODULE module_ = 0;
    HMODULE ai_playr_ = 0;
    DWORD load_error_ = 0;
    Mission** g_pMission_ = nullptr;
    Mission* mission_ = nullptr;
    std::map<uint32_t, std::vector<void*>> tables_;
    std::vector<uint8_t> state_;
    std::map<uint32_t, bool> addons_;
    std::map<uint32_t, std::vector<HookProc>> hooks_;
    std::vector<Call> journal_;
    int unexpected_ = 0;
    int misplaced_rows_ = 0;
    int stack_faults_ = 0;
    int fpu_faults_ = 0;
    uintptr_t module_base_ = 0, module_end_ = 0;
    int module_faults_ = 0;
    void* fault_watch_ = nullptr;
    void (*stop_entry_)(void) = nullptr;
    void (*start_entry_)(void) = nullptr;
};

} // namespace vantor
