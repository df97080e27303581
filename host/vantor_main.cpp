// vantor.exe: runs the module in the stand-in host for one short session and tells what it did.
#include "vantor_host.h"
#include "ai_playr/mission.h"
#include "text_controls.h"
#include "ui.h"
#include <shlwapi.h>
#include <stdio.h>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <map>
#include <vector>

namespace fs = std::filesystem;

// Maps each regular file under dir, keyed by its path relative to dir, to its last write time.
// main compares one map taken before the host exists with one taken after unload to list what the
// module wrote. A directory that cannot be opened gives the end iterator at once, so the map comes
// back empty instead of throwing.
static std::map<std::string, fs::file_time_type> snapshot(const fs::path& dir)
{
    std::map<std::string, fs::file_time_type> files;
    std::error_code ec;
    // The error_code overloads keep failures from throwing; a failed increment sets ec, and the
    // check at the top of the next pass ends the walk with the files seen so far.
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // is_regular_file(ec) is false on error, so entries that cannot be queried are skipped,
        // and so are folders.
        if (it->is_regular_file(ec))
            files[fs::relative(it->path(), dir).string()] = it->last_write_time(ec);
    }
    return files;
}

// The host's frames: a timer on the main window, one tick per timer message.
static void run_ticks(vantor::Host& host, int count, const std::function<void(int)>& before_tick = nullptr)
{
    // done counts ticks delivered, not messages; every other message is dispatched normally, so
    // dialogs and posted messages keep working between frames.
    int done = 0;
    // Timer id 1 at the smallest interval Windows allows; each WM_TIMER for the main window
    // becomes exactly one host tick.
    SetTimer(host.main_window(), 1, USER_TIMER_MINIMUM, NULL);
    MSG msg;
    // GetMessageA returns 0 on WM_QUIT and -1 on error, and either ends the loop early, so fewer
    // than count ticks may run.
    while (done < count && GetMessageA(&msg, NULL, 0, 0) > 0) {
        // The timer message is consumed here and never dispatched, so the main window's procedure
        // does not see it. before_tick gets the zero-based index of the tick about to run: 0
        // through 239 for a count of 240.
        if (msg.message == WM_TIMER && msg.hwnd == host.main_window()) {
            if (before_tick) before_tick(done);
            host.tick();
            ++done;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // KillTimer does not remove a WM_TIMER already queued, so a later run_ticks may count such a
    // message as its first tick.
    KillTimer(host.main_window(), 1);
}

// Writes the mission's first kill counter directly, where the module can read the new count on a
// later tick.
static void set_kills(Mission* m, int kills)
{
    m->kills.counts[0] = kills;
}

// Labels for the hook kinds main lists; 0x0b and 0x14 are the kinds Host::command_hooks and
// Host::event fire, and any unlisted kind prints as a question mark.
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

// The pilot's session on everything that needs no text field: the menu, rate, local time, a mission.
static void session(vantor::Host& host)
{
    // Item 0x8100 is read through item_state from the real menu bar, so the two lines show whether
    // the module's own ticks changed its state.
    printf("\nThe host asks for the menu (event 0x36); it is grayed until the 15th tick\n");
    host.event(0x36);
    printf("  &Kiv is %s\n", host.item_state(0x8100).grayed ? "grayed" : "usable");
    run_ticks(host, 15);
    printf("  after 15 ticks &Kiv is %s\n", host.item_state(0x8100).grayed ? "grayed" : "usable");

    host.field<uint32_t>(1888) = 1;   // the aircraft has an autopilot, but no navigation radios
    // The simulation rate, which the later printout treats as real time at 256; choosing 4x speed
    // is expected to change this same field.
    host.field<uint16_t>(3098) = 256;
    // In this program event 0x40 follows each change of game_mode or of aircraft fields, before
    // the menu is read, so the module sees the new state first.
    host.game_mode = 3;
    host.event(0x40);
    printf("\nThe menu in quick combat (mode 3), read from the main window's menu bar:\n%s", host.menu_tree().c_str());

    printf("\nThe pilot chooses &Kiv > &Go to... > Fr&ee Flight...: the host goes to free flight (mode 4)\n");
    // choose returns false when an item on the way is missing or grayed; the result is ignored
    // here, and the menu tree printed after event 0x40 shows what came of it.
    host.choose({ "&Kiv", "&Go to...", "Fr&ee Flight..." });
    host.event(0x40);
    printf("%s", host.menu_tree().c_str());

    printf("\nThe pilot chooses Si&mulation Rate > &4x Speed (keys K, M, 4)\n");
    // Lowercase access letters, pressed in turn along the same path the captions take: K for the
    // menu, M for the rate submenu, 4 for the item.
    host.choose_keys("km4");
    printf("  sim_rate is now %u (256 is real time)\n", (unsigned)host.field<uint16_t>(3098));

    printf("\nThe pilot chooses Set &Local Time\n");
    host.choose({ "&Kiv", "Set &Local Time" });
    printf("  the host shows: \"%s\"\n", host.last_message.c_str());

    printf("\nA mission starts in quick combat (event 0x152); the title bar follows the simulation clock\n");
    host.choose({ "&Kiv", "&Go to...", "&Quick Combat..." });
    // The mission exists before event 0x152; set_kills later writes into this same object, and
    // destroy_mission ends it only after event 0x80.
    Mission* mission = host.create_mission();
    host.score = 250;
    host.player_status[0] = 400;
    // The title is reset to a known text, so any change seen afterwards is the module's.
    SetWindowTextA(host.main_window(), "Vantor");
    // The live account is set aside for the 240 ticks and restored at the end of session.
    auto quiet = host.on_record;
    host.on_record = nullptr;
    // The event's parameter is a pointer to a string literal, cast to uintptr_t; the literal lives
    // as long as the program.
    host.event(0x152, (uintptr_t)"Quick Combat");
    std::string last = host.title();
    printf("  title: %s\n", last.c_str());
    // Field 570 reads 0 during ticks 0 to 39, 1 during 40 to 79, and so on up to 5 during 200 to
    // 239. The callback runs before tick t, so a title change it sees came from tick t-1: at t =
    // 41 the change belongs to tick 40, and (41-1)/40 prints second 1.
    run_ticks(host, 240, [&](int t) {
        host.field<uint8_t>(570) = (uint8_t)(t / 40);   // a simulated second every 40 ticks
        // At ticks 90 and 170 the kills, score and first player status value change together: 1
        // kill, 400 points and 380, then 3 kills, 700 points and 310.
        if (t == 90) { set_kills(mission, 1); host.score = 400; host.player_status[0] = 380; }
        if (t == 170) { set_kills(mission, 3); host.score = 700; host.player_status[0] = 310; }
        // t > 0 skips the first call, because no tick has run yet since last was read.
        if (t > 0 && host.title() != last) {
            last = host.title();
            printf("  tick %3d, second %d: title: %s\n", t, (t - 1) / 40, last.c_str());
        }
    });
    // The title is read once more after event 0x80, while the mission object still exists.
    host.event(0x80);
    printf("  mission ended (event 0x80): title: %s\n", host.title().c_str());
    host.destroy_mission();
    host.on_record = quiet;
}

// The host's flight folders: each flight file with its title, and whether it still has its
// Description or the start-up pass moved it to OldDescription.
static void print_folders(const fs::path& dir)
{
    // Only these two subfolders are listed. A missing one leaves ec set and the iterator at its
    // end, so just its heading prints.
    for (const char* folder : { "PILOTS", "SITUATIO" }) {
        printf("  %s\\\n", folder);
        std::error_code ec;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir / folder, ec)) files.push_back(e.path());
        // Sorting by path makes the listing independent of the order in which the directory is
        // enumerated.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            char title[260], description[16], old[16];
            // The profile functions are A functions, so the path goes through ansi_path, as the
            // header requires.
            const std::string file = vantor::ansi_path(f);
            GetPrivateProfileStringA("Main", "Title", "", title, sizeof title, file.c_str());
            // Both buffers are only tested for emptiness, so a value truncated to 15 characters
            // still counts as present.
            GetPrivateProfileStringA("Main", "Description", "", description, sizeof description, file.c_str());
            GetPrivateProfileStringA("Main", "OldDescription", "", old, sizeof old, file.c_str());
            // Description wins when a file has both keys; a file with neither shows a blank last
            // column.
            printf("    %-22s %-38s %s\n", f.filename().string().c_str(), title,
                   description[0] ? "Description" : old[0] ? "OldDescription" : "");
        }
    }
}

// The pilot's flights: select and load one, delete one after confirming, reset.
static void flights(vantor::Host& host, const fs::path& dir)
{
    printf("\nThe pilot chooses &Kiv > Select &Flight..., looks at the list and loads Interlaken Pattern\n");
    // A non-empty text from ui::drive means the steps did not go through; it is printed and the
    // session goes on.
    std::string failure = ui::drive([&] { host.choose({ "&Kiv", "Select &Flight..." }); }, [&] {
        auto d = ui::wait_for("Select Flight...");
        printf("  flights offered:\n");
        // Control 3000 is the flight list and 3001 the field showing the picked flight's
        // description.
        for (int i = 0; i < d.count(3000); ++i) printf("    \"%s\"\n", d.item_text(3000, i).c_str());
        d.pick(3000, "Interlaken Pattern");
        printf("  its description: %s\n", d.text(3001).c_str());
        d.click("&Ok");
        d.wait_closed();
    });
    if (!failure.empty()) printf("  the dialog did not go as planned: %s\n", failure.c_str());
    // One tick, because the host reports a flight loaded since the last tick at the start of the
    // next one.
    run_ticks(host, 1);
    printf("  at the next frame the host names the flight; the module shows: \"%s\"\n", host.last_message.c_str());

    printf("\nThe pilot opens Select Flight again and deletes Meiringen Dawn\n");
    failure = ui::drive([&] { host.choose({ "&Kiv", "Select &Flight..." }); }, [&] {
        auto d = ui::wait_for("Select Flight...");
        // LB_GETCURSEL gives -1 when nothing is selected.
        int sel = (int)SendMessageA(d.item(3000), LB_GETCURSEL, 0, 0);
        printf("  selected on opening: \"%s\" (the flight loaded last)\n", d.item_text(3000, sel).c_str());
        d.pick(3000, "Meiringen Dawn");
        // The count is taken before Delete, so the wait below can tell when the list has shrunk by
        // the deleted flight.
        const int n = d.count(3000);
        d.click("&Delete");
        auto box = ui::wait_for("Confirm delete...");
        printf("  the module asks: %s  The pilot answers OK.\n", box.message().c_str());
        box.answer(IDOK);
        ui::until([&] { return d.count(3000) != n; }, "the flight to leave the list");
        printf("  %d flights are left in the list\n", d.count(3000));
        d.click("&Cancel");
        d.wait_closed();
    });
    if (!failure.empty()) printf("  the dialog did not go as planned: %s\n", failure.c_str());

    printf("\nThe pilot chooses &Kiv > &Reset Flight\n");
    // The host answers the reset with reset_result, which is 1 unless a caller changed it.
    host.choose({ "&Kiv", "&Reset Flight" });

    printf("\nThe host's folders now:\n");
    print_folders(dir);
}

// The pilot saves the current flight under a new title.
static void save_flight(vantor::Host& host, const fs::path& dir)
{
    printf("\nThe pilot chooses &Kiv > &Save Flight..., types a title and a description and clicks Ok\n");
    std::string failure = ui::drive([&] { host.choose({ "&Kiv", "&Save Flight..." }); }, [&] {
        auto d = ui::wait_for("Save Flight...");
        // Field 4000 takes the title and 4001 the description; the header gives the saved file's
        // name as flight_file_name of the title, under PILOTS.
        d.type(4000, "Evening Circuit");
        d.type(4001, "Two circuits at Interlaken, then a full stop landing.");
        d.click("&Ok");
        d.wait_closed();
    });
    if (!failure.empty()) printf("  the dialog did not go as planned: %s\n", failure.c_str());
    printf("  the host's folders now:\n");
    print_folders(dir);
}

// The Zavuz rules against the host's own commands, and three aircraft of the About box.
static void rules_and_about(vantor::Host& host)
{
    auto options = [&] {
        char text[64];
        snprintf(text, sizeof text, "tactical display %u, option word 1 %u, option word 2 %u", host.situational[0],
                 host.situational[1], host.situational[2]);
        return std::string(text);
    };
    // Quick combat again, with the tactical display and option word 1 on, so the rules item has
    // something to turn off.
    host.game_mode = 3;
    host.event(0x40);
    host.situational[0] = 1;
    host.situational[1] = 1;
    printf("\nThe host's situational options: %s\n", options().c_str());
    printf("The pilot chooses &Views > Zavuz rules (the item the module added to the host's menu)\n");
    host.choose({ "&Views", "Zavuz rules" });
    printf("  the host shows \"%s\"; %s; padlock slammed %d time(s)\n", host.last_message.c_str(), options().c_str(),
           host.padlock_slams);
    printf("The host turns the tactical display on (command 0x1027a), then option word 1 (0x10299)\n");
    // carry_out performs the command in the host and only then reports it to the command hooks, so
    // the module sees each option already on.
    host.carry_out(0x1027a);
    host.carry_out(0x10299);
    printf("  the rules turn them straight back off: %s\n", options().c_str());
    printf("The pilot chooses Zavuz rules again\n");
    host.choose({ "&Views", "Zavuz rules" });
    printf("  the host shows \"%s\"; what was on before comes back: %s\n", host.last_message.c_str(), options().c_str());

    printf("\nThe pilot opens &About Kiv Rivuror..., chooses Sequential and clicks Next twice\n");
    std::string failure = ui::drive([&] { host.choose({ "&Kiv", "&About Kiv Rivuror..." }); }, [&] {
        auto d = ui::wait_for("About Kiv Rivuror...");
        printf("  shown first (the pilot's own aircraft): %s\n", d.text(1005).c_str());
        d.click("&Sequential");
        for (int i = 0; i < 2; ++i) {
            // Steps are counted before each Next. The wait asks for ten more, which at six degrees
            // a step is a turn of at least 60 degrees.
            const int steps = host.model_steps;
            // Next is pressed as a BN_CLICKED notification for control 1004 instead of by its
            // caption.
            d.command(1004, BN_CLICKED);
            ui::until([&] { return host.model_steps >= steps + 10; }, "the model to turn");
            printf("  Next: %s, the model control turning it step by step (%d steps so far)\n", d.text(1005).c_str(),
                   host.model_steps);
        }
        d.click("&Ok");
        d.wait_closed();
    });
    if (!failure.empty()) printf("  the dialog did not go as planned: %s\n", failure.c_str());
    char style[16];
    // The relative path works because main made the host directory current; an absent key leaves
    // style empty.
    GetPrivateProfileStringA("Main", "SequentialAircraftDisplay", "", style, sizeof style, ".\\Kiv_Weather.cfg");
    printf("  the Style choice in Kiv_Weather.cfg: SequentialAircraftDisplay=%s\n", style);
}

// The host's text for a value of a type code, as the module shows it.
static std::string value_text(vantor::Host& host, uint32_t value, uint32_t code)
{
    // Entry 6 of table 0x11 is called with a pointer to the value, a type code and an output
    // buffer. The buffer is zeroed, so an entry that writes nothing gives an empty string.
    char text[260] = { 0 };
    ((void (*)(const void*, uint32_t, char*))host.table(0x11)[6])(&value, code, text);
    return text;
}

// The pilot sets the autopilot and tunes NAV1 to a station, watching the station as the frequency is typed.
static void cockpit(vantor::Host& host)
{
    host.field<uint32_t>(1888) = 1;   // the aircraft has an autopilot, with vertical speed hold
    host.field<uint32_t>(1892) = 1;
    host.field<uint32_t>(1948) = 1;   // and navigation radios
    uint8_t position[36];
    vantor::Host::encode_position(46.68, 7.88, 1000, 52, position);   // over Interlaken
    // The same 36 bytes at offset 1376 that go_to_positions later decodes to show where the
    // aircraft ended up.
    memcpy(host.state() + 1376, position, 36);
    host.event(0x40);

    printf("\nThe pilot opens &Kiv > Auto&pilot..., switches it on with altitude and heading hold, types\n"
           "12000 ft, 700 ft/min and 270 degrees and clicks Ok\n");
    std::string failure = ui::drive([&] { host.choose({ "&Kiv", "Auto&pilot..." }); }, [&] {
        auto d = ui::wait_for("Autopilot");
        // From the printout, 8001, 8004 and 8010 are the master switch, altitude hold and heading
        // hold; 8005, 8008 and 8011 take altitude, vertical speed and heading.
        for (int id : { 8001, 8004, 8010 }) d.check(id, true);
        d.type(8005, "12000");
        d.type(8008, "700");
        d.type(8011, "270");
        d.click("&Ok");
        d.wait_closed();
    });
    if (!failure.empty()) printf("  the dialog did not go as planned: %s\n", failure.c_str());
    // Vertical speed is the high 16 bits of field 2028, read signed so a descent prints negative:
    // 700 ft/min is stored as 700 << 16, 0x02BC0000. Altitude is formatted with code 63 and
    // heading with code 75.
    printf("  the host's autopilot: master %u, altitude hold %u at %s ft, vertical speed %d ft/min, heading hold %u at %s\n",
           host.field<uint32_t>(1976), host.field<uint32_t>(1996), value_text(host, host.field<uint32_t>(2000), 63).c_str(),
           (int16_t)(host.field<uint32_t>(2028) >> 16), host.field<uint32_t>(1988),
           value_text(host, host.field<uint16_t>(1992), 75).c_str());

    printf("\nThe pilot opens &Kiv > Nav Ra&dios... and types 114.85 into NAV1, key by key\n");
    failure = ui::drive([&] { host.choose({ "&Kiv", "Nav Ra&dios..." }); }, [&] {
        auto d = ui::wait_for("Navigation Radios");
        // The field is emptied first; each key of 114.85 is then typed alone, and the station
        // fields are read after every keystroke. An empty ident (6003) prints as none.
        d.type(6000, "");
        for (char key : std::string("114.85")) {
            d.keys(6000, std::string(1, key));
            std::string ident = d.text(6003);
            printf("    %-7s station: %s\n", d.text(6000).c_str(),
                   ident.empty() ? "(none)" : (ident + ", " + d.text(6005) + ", " + d.text(6007) + " " + d.text(6009)).c_str());
        }
        d.click("&Ok");
        d.wait_closed();
    });
    if (!failure.empty()) printf("  the dialog did not go as planned: %s\n", failure.c_str());
    printf("  the host's NAV1 frequency: %s\n", value_text(host, host.field<uint16_t>(824), 50).c_str());
}

// The pilot's visits to the go-to dialog: typed positions and a recent one.
static void go_to_positions(vantor::Host& host)
{
    printf("\nThe pilot goes to an exact location: &Kiv > &Go to... > Exact &Location...\n");
    host.field<uint16_t>(3096) = 0;          // altitudes in feet
    host.field<uint32_t>(700) = 12800;       // placement speed
    // Each visit opens the dialog afresh, runs the given steps, waits for it to close, then
    // decodes the position at offset 1376 into degrees, metres and a heading.
    auto go_to = [&](const char* what, const std::function<void(ui::Window&)>& steps) {
        printf("  %s\n", what);
        std::string failure = ui::drive([&] { host.choose({ "&Kiv", "&Go to...", "Exact &Location..." }); }, [&] {
            auto d = ui::wait_for("Go to exact location...");
            steps(d);
            d.wait_closed();
        });
        if (!failure.empty()) printf("  the dialog did not go as planned: %s\n", failure.c_str());
        double lat, lon, alt, hdg;
        vantor::Host::decode_position(host.state() + 1376, &lat, &lon, &alt, &hdg);
        printf("  the aircraft is now at latitude %.6f, longitude %.6f, %.1f m, heading %.1f\n", lat, lon, alt, hdg);
    };
    go_to("types N46:41:00, E7 52 40, 1900 ft, heading 52 and presses Enter", [](ui::Window& d) {
        d.type(5000, "N46:41:00");
        d.type(5001, "E7 52 40");
        d.type(5002, "1900");
        d.type(5003, "52");
        d.enter();
    });
    go_to("types 46 44 36 N, 8 6 36 E, 0 ft (on the ground), heading 100 and clicks Ok", [](ui::Window& d) {
        d.type(5000, "46 44 36 N");
        d.type(5001, "8 6 36 E");
        d.type(5002, "0");
        d.type(5003, "100");
        d.click("&Ok");
    });
    // A text pasted into one of the two fields (both fill), then altitude and heading typed and Enter.
    auto pasted = [](int field, const char* text, const char* alt, const char* hdg) {
        return [=](ui::Window& d) {
            d.paste(field, text);
            // Both fields are printed after the paste, to show how the one pasted text was split
            // between latitude and longitude.
            printf("    the fields now: %s  %s\n", d.text(5000).c_str(), d.text(5001).c_str());
            d.type(5002, alt);
            d.type(5003, hdg);
            d.enter();
        };
    };
    go_to("pastes \"E7.86317 N46.68647\", copied longitude first, into the latitude field (both fields fill) "
          "and presses Enter",
          pasted(5000, "E7.86317 N46.68647", "2000", "270"));
    go_to("pastes \"4641N00752E\", a significant point of a flight plan, into the longitude field and presses Enter",
          pasted(5001, "4641N00752E", "5000", "90"));
    const char* link = "https://www.openstreetmap.org/?mlat=46.74333&mlon=8.11000#map=14/46.7433/8.1100";
    // The temporary string lasts until the end of the full expression, so its c_str stays valid
    // for the whole go_to call.
    go_to((std::string("pastes a web map's link by Ctrl+V into the latitude field and presses Enter\n    the link: ") + link).c_str(),
          pasted(5000, link, "3000", "180"));
    go_to("pastes \"32T MS 23783 58706\", a military grid reference (MGRS) to the metre, into the latitude field\n"
          "    and presses Enter: the aircraft goes to the centre of that square metre, above the Eiger",
          pasted(5000, "32T MS 23783 58706", "14000", "200"));
    go_to("picks the second recent position and clicks Ok", [](ui::Window& d) {
        printf("    recent positions offered:\n");
        for (int i = 0; i < d.count(5004); ++i) printf("      %s\n", d.item_text(5004, i).c_str());
        // Index 1 is the second entry, counting from zero.
        d.pick(5004, 1);
        d.click("&Ok");
    });
    printf("  stored in Kiv_Weather.cfg:\n");
    char section[4096] = { 0 };
    // The section comes back as name=value strings, each ending in a zero byte. n excludes the
    // final terminator, so the loop stops at n or at an empty string, whichever comes first.
    DWORD n = GetPrivateProfileSectionA("Positions", section, sizeof section, ".\\Kiv_Weather.cfg");
    for (const char* p = section; p < section + n && *p; p += strlen(p) + 1) printf("    %s\n", p);
}

// vantor.exe [--host DIR] [module]: the whole session, in the host directory DIR (this program's
// folder when none is given). The arguments come in the system's ANSI code page, and the host hands
// the module its directory in it, as Vantor does; what this program prints is UTF-8, for the terminal
// of the system it runs on.
int main(int argc, char** argv)
{
    // Unbuffered stdout keeps this output in order with what the host writes to stderr.
    setvbuf(stdout, NULL, _IONBF, 0);
    // The result only decides whether the note about text fields is printed below.
    const bool standin_controls = vantor::use_standin_text_controls();
    wchar_t exe[MAX_PATH];
    // The wide call finds the program's folder whatever characters it holds; the path stays a wide
    // fs::path until it is handed to the host.
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    fs::path dir = fs::path(exe).parent_path();
    fs::path dll;
    for (int i = 1; i < argc; ++i) {
        // --host takes the next argument; any other argument names the module, the last one
        // winning. A trailing --host with nothing after it is taken as the module path.
        if (strcmp(argv[i], "--host") == 0 && i + 1 < argc) dir = vantor::path_from_ansi(argv[++i]);
        else dll = vantor::path_from_ansi(argv[i]);
    }
    if (dll.empty()) dll = dir / "MODULES" / "Kiv_Weather.dll";
    // Relative reads later, such as .\Kiv_Weather.cfg, depend on the host directory being current.
    if (!SetCurrentDirectoryW(dir.c_str())) {
        printf("The host directory %s cannot be entered (error %lu).\n", dir.string().c_str(), GetLastError());
        return 1;
    }
    // 32 or 64; the stack balance count is printed only in 32-bit code.
    const int bits = (int)sizeof(void*) * 8;

    printf("Vantor stand-in host 7.50.0.0 (%d-bit)\n  host directory %s\n  module %s\n", bits, dir.string().c_str(),
           dll.string().c_str());
    if (standin_controls)
        printf("  text fields and combo boxes: the stand-in host's own (Wine's 32-bit ones cannot hold text on this\n"
               "  machine); they draw nothing, and take typing and paste as Windows' own do\n");
#if defined(__i386__)
    // As a host that renders through Direct3D runs its thread: the x87 FPU at single precision. The
    // module computes as it does in any other state, and leaves the FPU as it found it.
    uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    // Clearing bits 8 and 9, the precision control field, selects single precision: the usual
    // 0x037F becomes 0x007F.
    control = (uint16_t)(control & ~0x300);
    asm volatile("fldcw %0" : : "m"(control));
    printf("  the host's thread runs with the x87 FPU at single precision, as a Direct3D host's does\n");
#endif
    printf("\nThe host's flight folders:\n");
    print_folders(dir);
    printf("\n");
    // Taken before the host exists and compared with the snapshot after unload.
    auto before = snapshot(dir);

    vantor::Host host(vantor::ansi_path(dir));
    // The account leaves out the many menu-state calls, mode queries, flight-file reads and value texts;
    // the menu tree, the flight list and the dialogs' fields show their effect.
    host.on_record = [](const vantor::Call& c) {
        if (c.name == "host_set_menu_item_state" || c.name == "host_get_game_mode" ||
            c.name == "host_read_profile_string" || c.name == "host_read_profile_int" ||
            c.name == "host_format_value" || c.name == "host_parse_value")
            return;
        // Every call the filter above lets through is printed as it is recorded, in Call::str's
        // form.
        printf("  module -> host: %s\n", c.str().c_str());
    };

    printf("Loading the module (its entry point checks the host's version first)\n");
    if (!host.load(vantor::ansi_path(dll))) {
        printf("The module refused to load (error %lu).\n", host.load_error());
        return 1;
    }
    // DllGetVersion is optional. The zeroed DLLVERSIONINFO2 carries its own size and is passed as
    // its first member, so a module may fill the extended fields; only major, minor and build are
    // printed.
    auto get_version = (HRESULT(CALLBACK*)(DLLVERSIONINFO*))GetProcAddress(host.module(), "DllGetVersion");
    DLLVERSIONINFO2 v = {};
    v.info1.cbSize = sizeof v;
    if (get_version && get_version(&v.info1) == S_OK)
        printf("  DllGetVersion: %lu.%lu build %lu\n", v.info1.dwMajorVersion, v.info1.dwMinorVersion, v.info1.dwBuildNumber);

    printf("\nStarting the module (ModuleInit)\n");
    host.start();
    printf("\nHooks the module registered:\n");
    // Kinds are listed in a fixed order; a kind with no hooks prints nothing.
    for (uint32_t kind : { 0x01u, 0x0bu, 0x14u, 0x1du })
        for (auto proc : host.hooks(kind))
            printf("  %-9s %s\n", hook_kind(kind), host.describe((uintptr_t)proc).c_str());

    // The steps share the host's state and run in this order: save_flight saves the current flight
    // that flights loaded and reset, and go_to_positions starts from the position cockpit wrote.
    session(host);
    flights(host, dir);
    save_flight(host, dir);
    rules_and_about(host);
    cockpit(host);
    go_to_positions(host);

    printf("\nStopping the module (ModuleDeinit)\n");
    host.stop();
    // Counted after stop and before unload, while procedures can still be checked against the
    // module's address range.
    printf("  hooks of the module still registered: %zu\n", host.module_hooks());
    // The account is switched off before unload, so calls made while unloading are not printed.
    host.on_record = nullptr;
    host.unload();

    auto after = snapshot(dir);
    printf("\nFiles the module wrote in the host directory:\n");
    int written = 0;
    for (const auto& f : after) {
        auto b = before.find(f.first);
        // A file counts as written when it is new or its write time changed; files present only
        // before, such as a deleted flight, are not listed.
        if (b == before.end() || b->second != f.second) {
            printf("  %s\n", f.first.c_str());
            ++written;
        }
    }
    if (!written) printf("  none\n");
    printf("\nUnexpected host calls: %d\n", host.unexpected_calls());
    printf("Menu rows naming another menu than their own: %d\n", host.misplaced_menu_rows());
    // Stack faults are printed only in 32-bit code, but they count toward the exit code either
    // way.
    if (bits == 32) printf("Calls into the module that left the stack unbalanced: %d\n", host.stack_faults());
    printf("Calls into the module that changed the FPU's control words: %d\n", host.fpu_faults());
    // Exit 2 when any count is non-zero, 0 otherwise; 1 is reserved for a directory that cannot be
    // entered or a module that refuses to load.
    return host.unexpected_calls() || host.misplaced_menu_rows() || host.stack_faults() || host.fpu_faults() ? 2 : 0;
}
