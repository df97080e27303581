// The host's side of the module: import table, function-table entries, state block and host DLLs.
#pragma once
#include <windows.h>
#include <stdint.h>

// Host module IDs as they stand in ImportTable.
enum {
    HOSTMOD_SHELL = 0x01, HOSTMOD_STATE = 0x02, HOSTMOD_CLOCK = 0x03, HOSTMOD_HOOKS = 0x04,
    HOSTMOD_VALUETEXT = 0x11, HOSTMOD_STATIONS = 0x12, HOSTMOD_UNUSED14 = 0x14,
    HOSTMOD_AIRCRAFT = 0x17, HOSTMOD_PLACEMENT = 0x25, HOSTMOD_GAME = 0x26, HOSTMOD_FLIGHTS = 0x2c,
    HOSTMOD_ADDON_2376 = 0x2376, HOSTMOD_ADDON_2379 = 0x2379
};

// Hook kinds.
enum { HOOK_TICK = 0x01, HOOK_COMMAND = 0x0b, HOOK_EVENT = 0x14, HOOK_1D = 0x1d };

struct ImportEntry {
    uint32_t id;
    void*    ptr;
};

struct LinkageRecord {
    uint32_t module_id;
    void (*start)(void);
    void (*stop)(void);
    uint32_t reserved[5];
};

typedef void (*HookProc)(uintptr_t code, uintptr_t param);

extern "C" {
extern LinkageRecord Linkage;
extern ImportEntry   ImportTable[14];
}

// The pointer the host stored for a module ID, or null when the host gave none.
void* __x_host_module(uint32_t id);

// Entry n of host module m, cast to the operation's type. Read afresh at each use.
template <typename F>
static inline F host_entry(uint32_t m, unsigned n)
{
    void** table = (void**)__x_host_module(m);
    return (F)table[n];
}

// Host state block fields, by byte offset.
template <typename T>
static inline T& host_field(unsigned offset)
{
    return *(T*)((char*)__x_host_module(HOSTMOD_STATE) + offset);
}

// Host operations of the module frame.
static inline void host_register_module(LinkageRecord* l, HINSTANCE* inst)
{ host_entry<void (*)(LinkageRecord*, HINSTANCE*)>(HOSTMOD_SHELL, 166)(l, inst); }
static inline void host_unregister_module(HINSTANCE* inst)
{ host_entry<void (*)(HINSTANCE*)>(HOSTMOD_SHELL, 167)(inst); }
static inline void host_get_main_window(HWND* wnd, HINSTANCE* inst)
{ host_entry<void (*)(HWND*, HINSTANCE*)>(HOSTMOD_SHELL, 21)(wnd, inst); }
static inline void host_get_directory(char* buffer260)
{ host_entry<void (*)(char*)>(HOSTMOD_SHELL, 76)(buffer260); }
static inline void host_add_hook(uint32_t kind, HookProc proc)
{ host_entry<void (*)(uint32_t, HookProc)>(HOSTMOD_HOOKS, 6)(kind, proc); }
static inline void host_remove_hook(uint32_t kind, HookProc proc)
{ host_entry<void (*)(uint32_t, HookProc)>(HOSTMOD_HOOKS, 7)(kind, proc); }

struct MenuRow;

// What the host needs to find an airfield's position: nine 32-bit fields in 32-bit code, the fifth
// the airfield's name and the ninth 1.
struct AirfieldRequest {
    uint32_t    unused1[4];
    const char* name;
    uint32_t    unused2[3];
    uint32_t    one;
};
#if defined(__i386__)
static_assert(sizeof(AirfieldRequest) == 36, "nine 32-bit fields");
#endif

// Menus and shell services (module 0x01).
static inline void host_install_menu(uint32_t place, const MenuRow* table)
{ host_entry<void (*)(uint32_t, const MenuRow*)>(HOSTMOD_SHELL, 148)(place, table); }
static inline void host_set_menu_item_state(uint32_t item, uint32_t state)
{ host_entry<void (*)(uint32_t, uint32_t)>(HOSTMOD_SHELL, 149)(item, state); }
static inline const char* host_choose_airfield(const char* current)
{ return host_entry<const char* (*)(const char*)>(HOSTMOD_SHELL, 173)(current); }

// Simulation clock (module 0x03).
static inline void host_set_date_time(uint32_t year, uint32_t day, uint32_t hour, uint32_t minute)
{ host_entry<void (*)(uint32_t, uint32_t, uint32_t, uint32_t)>(HOSTMOD_CLOCK, 56)(year, day, hour, minute); }
static inline void host_set_clock(uint32_t hour, uint32_t minute, uint32_t second)
{ host_entry<void (*)(uint32_t, uint32_t, uint32_t)>(HOSTMOD_CLOCK, 43)(hour, minute, second); }

// Aircraft placement (module 0x25).
static inline int host_airfield_position(AirfieldRequest* request, void* position)
{ return host_entry<int (*)(AirfieldRequest*, void*)>(HOSTMOD_PLACEMENT, 12)(request, position); }
static inline void host_place_aircraft(void* position, uint32_t speed, uint32_t on_ground, uint32_t how)
{ host_entry<void (*)(void*, uint32_t, uint32_t, uint32_t)>(HOSTMOD_PLACEMENT, 23)(position, speed, on_ground, how); }

// Game state (module 0x26).
static inline void host_goto_screen(int32_t screen)
{ host_entry<void (*)(int32_t)>(HOSTMOD_GAME, 7)(screen); }
static inline void host_run_mission_builder(const char* text, uint32_t flags)
{ host_entry<void (*)(const char*, uint32_t)>(HOSTMOD_GAME, 10)(text, flags); }
static inline void host_prepare_screen_change(uint32_t how)
{ host_entry<void (*)(uint32_t)>(HOSTMOD_GAME, 18)(how); }
static inline double host_diagnostic_query(uint32_t what, void* positions, double* values, double a, double b)
{ return host_entry<double (*)(uint32_t, void*, double*, double, double)>(HOSTMOD_GAME, 19)(what, positions, values, a, b); }
static inline int host_time_and_weather_dialog(void)
{ return host_entry<int (*)(void)>(HOSTMOD_GAME, 27)(); }
static inline uint32_t* host_get_situational_options(void)
{ return host_entry<uint32_t* (*)(void)>(HOSTMOD_GAME, 28)(); }
static inline void host_show_tactical_display(uint32_t show)
{ host_entry<void (*)(uint32_t)>(HOSTMOD_GAME, 42)(show); }
static inline void host_get_player_status(int32_t* five)
{ host_entry<void (*)(int32_t*)>(HOSTMOD_GAME, 48)(five); }
static inline int host_get_game_mode(void)
{ return host_entry<int (*)(void)>(HOSTMOD_GAME, 66)(); }
static inline void host_show_message(uint32_t kind, const char* text)
{ host_entry<void (*)(uint32_t, const char*)>(HOSTMOD_GAME, 67)(kind, text); }
static inline void host_set_tactical_filter(uint32_t filter)
{ host_entry<void (*)(uint32_t)>(HOSTMOD_GAME, 70)(filter); }
static inline int host_get_tactical_filter(int* filter)
{ return host_entry<int (*)(int*)>(HOSTMOD_GAME, 71)(filter); }
static inline void host_reset_damage(void)
{ host_entry<void (*)(void)>(HOSTMOD_GAME, 79)(); }
static inline void host_death_ray(void)
{ host_entry<void (*)(void)>(HOSTMOD_GAME, 90)(); }
static inline int host_get_score(void)
{ return host_entry<int (*)(void)>(HOSTMOD_GAME, 116)(); }
static inline void host_situational_option_changed(uint32_t value)
{ host_entry<void (*)(uint32_t)>(HOSTMOD_GAME, 123)(value); }
static inline void host_issue_command(uint32_t command)
{ host_entry<void (*)(uint32_t)>(HOSTMOD_GAME, 131)(command); }
static inline void host_advanced_info(void)
{ host_entry<void (*)(void)>(HOSTMOD_GAME, 132)(); }

// Flight files (module 0x01) and flights (module 0x2c). A flight is named by its path relative to the
// host directory, without extension, and the location code the host resolves it with.
enum { FLIGHT_LOCATION = 39 };
struct FlightFileRef {
    uint32_t location;
    char     path[260];
};
static inline int host_read_profile_string(const char* section, const char* key, char* out, uint32_t size,
                                           const char* path, uint32_t location)
{ return host_entry<int (*)(const char*, const char*, char*, uint32_t, const char*, uint32_t)>(HOSTMOD_SHELL, 60)(section, key, out, size, path, location); }
static inline int host_read_profile_int(const char* section, const char* key, int32_t* value, const char* path, uint32_t location)
{ return host_entry<int (*)(const char*, const char*, int32_t*, const char*, uint32_t)>(HOSTMOD_SHELL, 52)(section, key, value, path, location); }
static inline void host_set_busy(uint32_t busy)
{ host_entry<void (*)(uint32_t)>(HOSTMOD_SHELL, 20)(busy); }
static inline int host_delete_file(const char* path, uint32_t location)
{ return host_entry<int (*)(const char*, uint32_t)>(HOSTMOD_SHELL, 83)(path, location); }
static inline int host_reset_flight(void)
{ return host_entry<int (*)(void)>(HOSTMOD_FLIGHTS, 18)(); }
static inline int host_load_flight(const FlightFileRef* flight)
{ return host_entry<int (*)(const FlightFileRef*)>(HOSTMOD_FLIGHTS, 19)(flight); }
static inline int host_save_flight(const char* title, const char* description)
{ return host_entry<int (*)(const char*, const char*)>(HOSTMOD_FLIGHTS, 20)(title, description); }

// Value text (module 0x11): a value of a type code to text of at most 260 bytes and back; the parse
// answers 0 when the text is a valid value and has then written it.
static inline void host_format_value(const void* value, uint32_t code, char* text260)
{ host_entry<void (*)(const void*, uint32_t, char*)>(HOSTMOD_VALUETEXT, 6)(value, code, text260); }
static inline int host_parse_value(const char* text, uint32_t code, void* value)
{ return host_entry<int (*)(const char*, uint32_t, void*)>(HOSTMOD_VALUETEXT, 7)(text, code, value); }

// Navigation stations (module 0x12). A find hands the station record to the callback, which hands it
// back with host_station_record_done; a nonzero result of the find goes to host_station_search_done.
typedef int32_t (*StationCallback)(void* record);
static inline uintptr_t host_find_nav_station(uint32_t frequency, void* user_lat48, StationCallback callback, uint32_t zero)
{ return host_entry<uintptr_t (*)(uint32_t, void*, StationCallback, uint32_t)>(HOSTMOD_STATIONS, 45)(frequency, user_lat48, callback, zero); }
static inline uintptr_t host_find_adf_station(uint32_t frequency, void* user_lat48, StationCallback callback, uint32_t zero)
{ return host_entry<uintptr_t (*)(uint32_t, void*, StationCallback, uint32_t)>(HOSTMOD_STATIONS, 46)(frequency, user_lat48, callback, zero); }
static inline int32_t host_station_record_done(void* record)
{ return host_entry<int32_t (*)(void*)>(HOSTMOD_STATIONS, 24)(record); }
static inline void host_station_search_done(uintptr_t search)
{ host_entry<void (*)(uintptr_t)>(HOSTMOD_STATIONS, 25)(search); }

// Menus of the host's own, the clock's default, situational options and the padlock (Zavuz rules).
static inline void host_append_menu_item(uint32_t menu, uint32_t item, const char* text, uint32_t zero)
{ host_entry<void (*)(uint32_t, uint32_t, const char*, uint32_t)>(HOSTMOD_SHELL, 145)(menu, item, text, zero); }
static inline void host_set_default_time(uint32_t hour, uint32_t minute, uint32_t second)
{ host_entry<void (*)(uint32_t, uint32_t, uint32_t)>(HOSTMOD_CLOCK, 53)(hour, minute, second); }
static inline void host_toggle_option_word1(void)
{ host_entry<void (*)(void)>(HOSTMOD_GAME, 54)(); }
static inline void host_toggle_option_word2(void)
{ host_entry<void (*)(void)>(HOSTMOD_GAME, 57)(); }
static inline void host_padlock_release(void)
{ host_entry<void (*)(void)>(HOSTMOD_GAME, 61)(); }

// Aircraft (module 0x17) for the About box: the list of the user's aircraft, records 2,680 bytes
// apart, handed back to the host afterwards; the model control's view of one of them.
enum { AIRCRAFT_RECORD_BYTES = 2680 };
static inline void host_get_aircraft_list(int32_t* count, void** list, uint32_t zero, uint32_t one)
{ host_entry<void (*)(int32_t*, void**, uint32_t, uint32_t)>(HOSTMOD_AIRCRAFT, 8)(count, list, zero, one); }
static inline void host_free_aircraft_list(void** list)
{ host_entry<void (*)(void**)>(HOSTMOD_SHELL, 133)(list); }
static inline int host_get_aircraft_title(void* user_aircraft, uint32_t one, char* title, uint32_t size)
{ return host_entry<int (*)(void*, uint32_t, char*, uint32_t)>(HOSTMOD_AIRCRAFT, 14)(user_aircraft, one, title, size); }
enum { MODEL_SHOW = 1, MODEL_STOP = 2, MODEL_STEP = 3 };
static inline void host_model_view(uint32_t operation, void* record, HWND control)
{ host_entry<void (*)(uint32_t, void*, HWND)>(HOSTMOD_AIRCRAFT, 27)(operation, record, control); }
static inline int host_aircraft_is_r(void* block)
{ return host_entry<int (*)(void*)>(HOSTMOD_GAME, 29)(block); }

// Host state block fields, by byte offset.
enum {
    HOST_CLOCK_SECONDS = 570,        // 8-bit
    HOST_DIALOG_ACTIVE = 620,        // 32-bit, set while a dialog of the module runs
    HOST_PLACEMENT_SPEED = 700,      // 32-bit
    HOST_FLIGHT_LOAD_PENDING = 845,  // 8-bit
    HOST_PLACE_ON_GROUND = 846,      // 8-bit
    HOST_USER_POSITION = 1376,       // 36 bytes: the aircraft's position record
    HOST_USER_LAT = 1376,            // lat48
    HOST_USER_LON = 1384,            // lon48
    HOST_USER_ALT = 1392,            // alt48
    HOST_USER_HEADING = 1408,        // deg32
    HOST_BUSY_STATE = 1572,          // 32-bit
    HOST_HAS_AUTOPILOT = 1888,       // 32-bit
    HOST_HAS_NAV_RADIOS = 1948,      // 32-bit
    HOST_POSITION_CHANGED = 2104,    // 32-bit
    HOST_UNITS_SETTING = 3096,       // 16-bit: 2 metres, otherwise feet
    HOST_SIM_RATE = 3098,            // unsigned 16-bit, 1/256 of real time
    HOST_FLIGHT_CHANGE_INHIBIT = 4708,   // 32-bit
    HOST_FLIGHT_CHANGE_ACTIVE = 4716,    // 32-bit
    // Radios (16-bit).
    HOST_ADF_FREQUENCY = 820, HOST_COM1_FREQUENCY = 822, HOST_NAV1_FREQUENCY = 824, HOST_NAV2_FREQUENCY = 826,
    HOST_TRANSPONDER = 828, HOST_ADF_FREQUENCY_EXTRA = 830, HOST_NAV1_OBS = 3150, HOST_NAV2_OBS = 3166,
    // Autopilot: availability, then the autopilot's fields (32-bit unless noted).
    HOST_HAS_VERTICAL_SPEED_HOLD = 1892, HOST_HAS_AIRSPEED_HOLD = 1896, HOST_HAS_MACH_HOLD = 1900,
    HOST_AP_MASTER = 1976, HOST_AP_WING_LEVELER = 1980, HOST_AP_NAV1_HOLD = 1984, HOST_AP_HEADING_HOLD = 1988,
    HOST_AP_HEADING = 1992,   // 16-bit
    HOST_AP_ALTITUDE_HOLD = 1996, HOST_AP_ALTITUDE = 2000, HOST_AP_ATTITUDE_HOLD = 2004, HOST_AP_AIRSPEED_HOLD = 2008,
    HOST_AP_AIRSPEED = 2012, HOST_AP_MACH_HOLD = 2016, HOST_AP_MACH = 2020, HOST_AP_VERTICAL_SPEED = 2028,
    HOST_AP_GLIDESLOPE_HOLD = 2040, HOST_AP_LOCALIZER_HOLD = 2044, HOST_AP_BACK_COURSE_HOLD = 2048,
    HOST_AP_YAW_DAMPER = 2052, HOST_AP_TOGA = 2056, HOST_AP_AUTOTHROTTLE_ARM = 2060,
    HOST_USER_AIRCRAFT = 4576
};

// ai_playr.dll, imported by ordinal.
struct _cheats {
    uint32_t allow_slew;
    uint32_t one_shot_kill;
    uint32_t free_warp;
    uint32_t bomb_trainer;
};
struct CKills {
    int32_t counts[2];
};
class Mission {
public:
    __declspec(dllimport) void     CheckResetDamage();
    __declspec(dllimport) _cheats* GetCheats();
    __declspec(dllimport) CKills*  GetKills();
};
extern "C" __declspec(dllimport) Mission* g_pMission;

// vntres.dll, imported by ordinal.
extern "C" __declspec(dllimport) int VntMessageBox(const char* text, unsigned style);

void     __x_reset_player_damage(void);
_cheats* __x_get_cheats(void);
int      __x_get_kills(void);
