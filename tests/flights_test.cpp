// Flights: the start-up pass over the host's default situations, the catalogue behind Select Flight,
// loading, deleting, saving and resetting, on real flight files in the stand-in host's folders.
#include "fixture.h"
#include "ui.h"
#include "dialog_layout.h"
#include "resources/resource.h"
#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

// Byte offsets into the host state, read and written through field<>(); the tests set them to 5, 6
// and 7 so they can tell the module's temporary values from the restored ones.
enum { DIALOG_ACTIVE = 620, LOAD_PENDING = 845, BUSY = 1572, CHANGE_INHIBIT = 4708, CHANGE_ACTIVE = 4716 };

// The 21 situation names that the start-up pass treats as default flights: each gets its
// Description moved to OldDescription, and none of them is listed afterwards.
static const char* const kDefaults[] = { "DEFAIR",   "DEFGND",   "VANTOR",   "GROUND",   "HDGTEST",  "ME109AIR",
                                         "SFBFEPAR", "SFBGRRP4", "SFBXTLP4", "SFBXTTP5", "SFFWA150", "SFGGUN8",
                                         "SFGRRP4",  "SFOCT10G", "SFOCT10H", "SFOCT10L", "SFSOCT07", "SFSOCT10",
                                         "SFTMB8P5", "SFTMW8P4", "SPITAIR" };

// The titles of the stand-in host's flights that the catalogue lists, in the list's order.
static const std::vector<std::string> kListed = { " Program Generated Temporary Flight", "Alpine Valley Tour",
                                                  "Crosswind Practice", "Interlaken Pattern", "lake run",
                                                  "Meiringen Dawn", "Night Landing" };

// Reads one key with "(absent)" as the fallback, so a missing key can be told apart from an empty
// value; the 64 KB buffer holds the 6,000-character description whole.
static std::string profile(const std::string& file, const char* key, const char* section = "Main")
{
    char value[65536];
    GetPrivateProfileStringA(section, key, "(absent)", value, sizeof value, file.c_str());
    return value;
}

static std::string flight_text(const std::string& title, const std::string& description)
{
    // Builds the smallest flight file the catalogue reads: a Main section with CRLF line ends, a
    // title, a description and two version keys.
    return "[Main]\r\nTitle=" + title + "\r\nDescription=" + description + "\r\nAppVersion=7.50.0\r\nFlightVersion=1\r\n";
}

// 4 KB of every byte value but '[': no section can begin in it.
static std::string binary_garbage()
{
    // 7919 is odd, so i * 7919 runs through all 256 residues modulo 256 in every 256 steps, and
    // each byte value appears 16 times in the 4096 bytes before '[' is replaced.
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        char c = (char)((i * 7919 + 13) % 256);
        garbage += c == '[' ? ']' : c;
    }
    return garbage;
}

// Returns the list box entries in display order, which is sorted order because the list has
// LBS_SORT.
static std::vector<std::string> items(const ui::Window& d)
{
    std::vector<std::string> v;
    for (int i = 0; i < d.count(IDC_FLIGHT_LIST); ++i) v.push_back(d.item_text(IDC_FLIGHT_LIST, i));
    return v;
}

// LB_GETCURSEL gives -1 (LB_ERR) when nothing is selected, which the delete test shows as
// "(none)".
static int selection(const ui::Window& d) { return (int)SendMessageA(d.item(IDC_FLIGHT_LIST), LB_GETCURSEL, 0, 0); }

// A file held open by another program: without sharing, or shared for reading only.
struct Lock {
    // With share 0 the handle also asks for write access and shares nothing. With FILE_SHARE_READ
    // it asks only for read access and lets others read, but not write or delete.
    explicit Lock(const std::string& path, DWORD share = 0)
        : h(CreateFileA(path.c_str(), GENERIC_READ | (share ? 0 : GENERIC_WRITE), share, NULL, OPEN_EXISTING, 0, NULL)) {}
    // Closes only a handle that opened, so a failed Lock can still go out of scope.
    ~Lock() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
    HANDLE h;
};

class Flights : public ModuleTest {
protected:
    // Chooses Select Flight from the real menu and lets the pilot's steps end the dialog.
    void select_flight(const std::function<void(ui::Window&)>& steps)
    {
        // The first lambda chooses the menu item; the second finds the dialog by caption, runs the
        // steps, and returns only once the dialog is gone.
        EXPECT_UI([&] { EXPECT_TRUE(host->choose({ "&Kiv", "Select &Flight..." })); }, [&] {
            auto d = ui::wait_for("Select Flight...");
            steps(d);
            d.wait_closed();
        });
    }
    std::string original(const std::string& relative) const
    {
        // The untouched copy of a flight file, taken from beside the executable, which later
        // checks compare against byte for byte.
        return read_file(exe_directory() + "\\flights\\" + relative);
    }
};

TEST_F(Flights, DialogsAreBuiltFromTheirTemplates)
{
    // Each row is id, class, text, x, y, width, height and style in dialog units; check_layout
    // also expects a 315 by 161 dialog.
    const std::vector<ui::ControlSpec> select = {
        // The list shows its vertical scroll bar only when it needs one (see the 1,500 flights).
        { 3000, "ListBox", nullptr, 7, 7, 150, 125, LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_TABSTOP },
        { -1, "Button", " Description ", 164, 8, 137, 123, BS_GROUPBOX },
        { 3001, "Static", "", 170, 18, 125, 107, SS_SUNKEN },
        { 1, "Button", "&Ok", 66, 140, 50, 14, BS_DEFPUSHBUTTON },
        { 3002, "Button", "&Delete", 132, 140, 50, 14, 0 },
        { 2, "Button", "&Cancel", 198, 140, 50, 14, 0 },
    };
    const std::vector<ui::ControlSpec> save = {
        { -1, "Button", " Title ", 7, 7, 301, 29, BS_GROUPBOX },
        { 4000, "Edit", "", 12, 18, 292, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP },
        { -1, "Button", " Description ", 7, 39, 301, 90, BS_GROUPBOX },
        { 4001, "Edit", "", 13, 52, 289, 71, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP },
        { 1, "Button", "&Ok", 99, 140, 50, 14, BS_DEFPUSHBUTTON },
        { 2, "Button", "&Cancel", 165, 140, 50, 14, 0 },
    };
    // Escape must close both dialogs without handing anything to the host.
    start_with_menu();   // no flights: the description stays empty
    const struct {
        const char* item;
        const char* caption;
        const std::vector<ui::ControlSpec>* controls;
    } dialogs[] = { { "Select &Flight...", "Select Flight...", &select }, { "&Save Flight...", "Save Flight...", &save } };
    for (const auto& dialog : dialogs) {
        EXPECT_UI([&] { EXPECT_TRUE(host->choose({ "&Kiv", dialog.item })); }, [&] {
            auto d = ui::wait_for(dialog.caption);
            ui::check_layout(d.handle(), 315, 161, *dialog.controls);
            d.escape();
            d.wait_closed();
        });
    }
    EXPECT_TRUE(host->calls("host_save_flight").empty()) << "Escape saves nothing";
}

TEST_F(Flights, StartUpPassMovesEveryDefaultDescriptionOnceAndWhole)
{
    // A description of several thousand characters moves whole.
    const std::string long_description = "Several thousand characters: " + std::string(6000, 'd') + " end.";
    // The folder is given once without and once with a trailing backslash, so both forms must lead
    // to the same flight files.
    for (const std::string& directory : { dir, dir + "\\" }) {
        install_flights();
        WritePrivateProfileStringA("Main", "Description", long_description.c_str(), flight_path("SITUATIO\\DEFGND.FLT").c_str());
        // Null section, key and value flush the cached profile data to the file before its
        // contents are read back.
        WritePrivateProfileStringA(NULL, NULL, NULL, flight_path("SITUATIO\\DEFGND.FLT").c_str());
        std::map<std::string, std::string> before;
        for (const char* name : kDefaults) before[name] = profile(flight_path(std::string("SITUATIO\\") + name + ".FLT"), "Description");

        // A fresh host on the chosen folder, so the pass runs against the files just written.
        host.reset();
        host = std::make_unique<vantor::Host>(directory);
        start();
        for (const char* name : kDefaults) {
            const std::string file = flight_path(std::string("SITUATIO\\") + name + ".FLT");
            // Each default must have lost Description, kept its text whole in OldDescription, and
            // kept its Title unchanged.
            EXPECT_EQ(profile(file, "Description"), "(absent)") << name << " under " << directory;
            EXPECT_EQ(profile(file, "OldDescription"), before[name]) << name;
            EXPECT_EQ(profile(file, "Title"), profile(exe_directory() + "\\flights\\SITUATIO\\" + name + ".FLT", "Title"));
        }
        // Flights outside the default list must stay byte-identical to their originals.
        for (const char* other : { "SITUATIO\\ALPINE.FLT", "SITUATIO\\NIGHTLND.FLT", "PILOTS\\TEMP.FLT", "PILOTS\\Lake Run.FLT" })
            EXPECT_EQ(read_file(flight_path(other)), original(other)) << other << " is not a default flight";
        stop();

        // A second start finds nothing to move and writes nothing.
        std::map<std::string, std::string> after_first;
        // Snapshots after the first pass; the second start must leave every default
        // byte-identical.
        for (const char* name : kDefaults) after_first[name] = read_file(flight_path(std::string("SITUATIO\\") + name + ".FLT"));
        host.reset();
        host = std::make_unique<vantor::Host>(directory);
        start();
        for (const char* name : kDefaults)
            EXPECT_EQ(read_file(flight_path(std::string("SITUATIO\\") + name + ".FLT")), after_first[name]) << name;
        stop();
    }
}

TEST_F(Flights, StartUpPassWritesNothingItShouldNot)
{
    install_flights();
    auto situation = [&](const char* name) { return flight_path(std::string("SITUATIO\\") + name + ".FLT"); };
    const std::string garbage = binary_garbage();
    // The two descriptions are literal text, in capitals and in small letters, and both files must
    // stay as they are.
    write_file(situation("DEFAIR"), flight_text("Literal", "ERROR:2"));
    write_file(situation("DEFGND"), flight_text("Literal, small letters", "error:2"));
    DeleteFileA(situation("VANTOR").c_str());
    // GROUND has no Main section, HDGTEST is binary garbage, VANTOR is missing and SFBGRRP4 is a
    // folder; none may be written or created.
    write_file(situation("GROUND"), "[Other]\r\nTitle=No main section\r\nDescription=elsewhere\r\n");
    write_file(situation("HDGTEST"), garbage);
    DeleteFileA(situation("SFBGRRP4").c_str());
    CreateDirectoryA(situation("SFBGRRP4").c_str(), NULL);
    std::map<std::string, std::string> before;
    for (const char* name : kDefaults) before[name] = read_file(situation(name));
    // The description is kept when its copy cannot be written: it is removed only after that.
    intercept::fail_profile_write("OldDescription", "SFBXTTP5");
    {
        // Another program holds one open without sharing and one shared for reading: the second can
        // be read, but not written.
        Lock locked(situation("SFBFEPAR")), read_only(situation("ME109AIR"), FILE_SHARE_READ);
        ASSERT_NE(locked.h, INVALID_HANDLE_VALUE);
        ASSERT_NE(read_only.h, INVALID_HANDLE_VALUE);
        // start() runs while both Locks are held; they close at the brace, before the files are
        // read back.
        start();
    }
    for (const char* name : { "DEFAIR", "DEFGND", "GROUND", "HDGTEST", "ME109AIR", "SFBFEPAR", "SFBXTTP5" })
        EXPECT_EQ(read_file(situation(name)), before[name]) << name << " was written";
    EXPECT_EQ(GetFileAttributesA(situation("VANTOR").c_str()), INVALID_FILE_ATTRIBUTES) << "a missing flight is not made";
    EXPECT_TRUE(GetFileAttributesA(situation("SFBGRRP4").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // The failures must not stop the pass: SFBXTLP4, a sound default, still loses its Description.
    EXPECT_EQ(profile(situation("SFBXTLP4"), "Description"), "(absent)") << "the sound default flights were still done";
}

TEST_F(Flights, SelectFlightListsBothFoldersSortedWithTheirDescriptions)
{
    install_flights();
    start_with_menu();
    // Values that show whether the module set its own values while the dialog was open and put
    // these back after it closed.
    field<uint32_t>(DIALOG_ACTIVE) = 5;
    field<uint32_t>(CHANGE_INHIBIT) = 6;
    field<uint32_t>(CHANGE_ACTIVE) = 7;
    std::vector<uint32_t> during;
    std::vector<std::string> listed;
    std::vector<std::pair<std::string, bool>> shown;   // description and Delete, per flight picked
    select_flight([&](ui::Window& d) {
        // Read inside the steps, while the dialog is open, where 1, 0, 1 is expected.
        during = { field<uint32_t>(DIALOG_ACTIVE), field<uint32_t>(CHANGE_INHIBIT), field<uint32_t>(CHANGE_ACTIVE) };
        listed = items(d);
        if (selection(d) != 0) throw ui::Failure("the first title is not selected");
        shown.push_back({ d.text(IDC_FLIGHT_DESCRIPTION), d.enabled(IDC_FLIGHT_DELETE) });
        // Delete is expected off for the temporary flight and for Alpine Valley Tour, and on for
        // the two pilot flights picked.
        for (const char* title : { "Interlaken Pattern", "Alpine Valley Tour", "lake run" }) {
            d.pick(IDC_FLIGHT_LIST, title);
            shown.push_back({ d.text(IDC_FLIGHT_DESCRIPTION), d.enabled(IDC_FLIGHT_DELETE) });
        }
        d.click("&Cancel");
    });
    EXPECT_EQ(during, (std::vector<uint32_t>{ 1, 0, 1 }));
    EXPECT_EQ(field<uint32_t>(DIALOG_ACTIVE), 5u);
    EXPECT_EQ(field<uint32_t>(CHANGE_INHIBIT), 6u);
    EXPECT_EQ(field<uint32_t>(CHANGE_ACTIVE), 7u);
    EXPECT_EQ(listed, kListed) << "the host's default situations are gone, the temporary flight comes first";
    const std::vector<std::pair<std::string, bool>> expected = {
        { "Saved by the host when a flight was interrupted.", false },
        { "Circuits at Interlaken, left-hand pattern, 1900 ft.", true },
        { "Follow the valley from Interlaken to Meiringen below the peaks.", false },
        { "Low along the lake, then a climb over the ridge.", true },
    };
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(host->calls("host_load_flight").empty()) << "Cancel loads nothing";
    // The catalogue read each flight through the host, by its relative path and location code.
    bool read_pilot = false;
    // The catalogue must have asked the host for the Title in Main of the pilot flight, named by
    // its path without the extension and with 39 as the second argument.
    for (const auto& c : host->calls("host_read_profile_string"))
        if (c.text == "PILOTS\\Lake Run [Main] Title" && c.args[1] == 39) read_pilot = true;
    EXPECT_TRUE(read_pilot);
}

// The list, and what each title shows, are the same whatever order the folders give their files in
// (no file system promises one): titles the list box holds equal, which differ only in the case of a
// letter beyond ASCII, come in the catalogue's own order.
TEST_F(Flights, TheListIsTheSameWhateverOrderTheFoldersGiveTheirFilesIn)
{
    const std::pair<const char*, const char*> flights[] = {
        { "PILOTS\\EDITH1.FLT", "\xC9" "dith" }, { "PILOTS\\EDITH2.FLT", "\xE9" "dith" }, { "PILOTS\\ALPINE.FLT", "alpine" },
        { "SITUATIO\\BRAVO.FLT", "Bravo" },      { "PILOTS\\ZERMATT.FLT", "Zermatt" } };
    CreateDirectoryA(flight_path("PILOTS").c_str(), NULL);
    CreateDirectoryA(flight_path("SITUATIO").c_str(), NULL);
    for (const auto& f : flights) write_file(flight_path(f.first), flight_text(f.second, std::string("From ") + f.first));
    start_with_menu();
    std::vector<std::vector<std::pair<std::string, std::string>>> seen;   // each title and its description
    for (bool reversed : { false, true }) {
        // Every folder search in the second pass returns its files in reverse, yet the titles and
        // descriptions must come out the same.
        intercept::reverse_searches(reversed);
        std::vector<std::pair<std::string, std::string>> listed;
        select_flight([&](ui::Window& d) {
            for (int i = 0; i < d.count(IDC_FLIGHT_LIST); ++i) {
                d.pick(IDC_FLIGHT_LIST, i);
                listed.push_back({ d.item_text(IDC_FLIGHT_LIST, i), d.text(IDC_FLIGHT_DESCRIPTION) });
            }
            d.click("&Cancel");
        });
        seen.push_back(listed);
    }
    // Put back so that nothing after this loop sees reversed searches.
    intercept::reverse_searches(false);
    ASSERT_EQ(seen[0].size(), 5u);
    EXPECT_EQ(seen[1], seen[0]);
}

TEST_F(Flights, OnlyOkOrEnterLoadsAndTheHostReportsTheFlight)
{
    install_flights();
    start_with_menu();
    field<uint32_t>(CHANGE_INHIBIT) = 6;
    bool open_after_double_click = false;
    select_flight([&](ui::Window& d) {
        d.pick(IDC_FLIGHT_LIST, "lake run");
        // command() returns true once the dialog has handled the message; the dialog must still be
        // open and nothing loaded.
        if (!d.command(IDC_FLIGHT_LIST, LBN_DBLCLK)) throw ui::Failure("the double-click did not return");
        open_after_double_click = d.exists() && IsWindowVisible(d.handle()) && host->calls("host_load_flight").empty();
        d.focus(IDC_FLIGHT_LIST);
        // Enter with the focus in the list acts as Ok and loads the picked flight.
        d.enter();
    });
    EXPECT_TRUE(open_after_double_click) << "a double-click does not load";
    std::vector<std::string> order;
    for (const auto& c : host->journal())
        if (c.name == "host_set_busy" || c.name == "host_load_flight")
            order.push_back(c.name + (c.name == "host_set_busy" ? std::to_string(c.args[0]) : " " + c.text));
    // Busy is set around the load and cleared only after it; the flight goes by its relative path
    // without ".FLT".
    EXPECT_EQ(order, (std::vector<std::string>{ "host_set_busy1", "host_load_flight PILOTS\\Lake Run", "host_set_busy0" }));
    auto load = host->calls("host_load_flight");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0].args, (std::vector<uint64_t>{ 1, 0, 1, 39 })) << "dialog_active, inhibit, active, location";
    // The load leaves LOAD_PENDING at 1; CHANGE_INHIBIT is back at 6 and BUSY back at 0.
    EXPECT_EQ(field<uint8_t>(LOAD_PENDING), 1u);
    EXPECT_EQ(field<uint32_t>(CHANGE_INHIBIT), 6u);
    EXPECT_EQ(field<uint32_t>(BUSY), 0u);

    // The host names the loaded flight at its next frame; the module announces it and selects it
    // when the dialog opens again.
    host->tick();
    auto shown = host->calls("host_show_message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Flight \"lake run\" loaded.");
    std::string selected;
    select_flight([&](ui::Window& d) {
        selected = d.item_text(IDC_FLIGHT_LIST, selection(d));
        d.escape();
    });
    EXPECT_EQ(selected, "lake run");
}

TEST_F(Flights, TheCurrentFlightIsSelectedWhenTheDialogOpens)
{
    // The current flight is matched to a title ignoring case, and a leading part is enough
    // ("Night"). A name that matches nothing, or an empty one, leaves the first title, the
    // temporary flight, selected.
    const std::pair<const char*, const char*> cases[] = {
        { "INTERLAKEN", "Interlaken Pattern" }, { "meiringen dawn", "Meiringen Dawn" }, { "Night", "Night Landing" },
        { "Zermatt", " Program Generated Temporary Flight" }, { "", " Program Generated Temporary Flight" },
    };
    install_flights();
    start_with_menu();
    for (auto [name, expected] : cases) {
        // Event 0x24 alone sets the current flight name; no load is needed for the dialog to use
        // it.
        host->event(0x24, (uintptr_t)name);
        std::string selected;
        select_flight([&](ui::Window& d) {
            selected = d.item_text(IDC_FLIGHT_LIST, selection(d));
            d.escape();
        });
        EXPECT_EQ(selected, expected) << "current flight \"" << name << "\"";
    }
}

// The current flight first in the list is found there, not after it: a search that began after the
// first title would wrap round to a later one that begins with the same name, and OK would load it.
TEST_F(Flights, TheCurrentFlightFirstInTheListIsSelectedNotALaterOneBeginningWithIt)
{
    CreateDirectoryA(flight_path("PILOTS").c_str(), NULL);
    write_file(flight_path("PILOTS\\Alps.FLT"), flight_text("Alps", "Once round the peaks."));
    write_file(flight_path("PILOTS\\Alps Tour.FLT"), flight_text("Alps Tour", "Twice round the peaks."));
    start_with_menu();
    host->event(0x24, (uintptr_t)"Alps");
    std::vector<std::string> listed;
    std::string selected;
    select_flight([&](ui::Window& d) {
        listed = items(d);
        selected = d.item_text(IDC_FLIGHT_LIST, selection(d));
        d.escape();
    });
    // "Alps" is a leading part of both titles, and the exact one, listed first, must be selected.
    EXPECT_EQ(listed, (std::vector<std::string>{ "Alps", "Alps Tour" }));
    EXPECT_EQ(selected, "Alps");
}

TEST_F(Flights, DeleteAsksFirstAndDeleteFollowsTheFlightThatMovesUp)
{
    install_flights();
    write_file(flight_path("PILOTS\\Zulu.FLT"), flight_text("Zulu Run", "The last title of the list."));
    start_with_menu();
    std::vector<std::string> questions, after_cancel, after_delete;
    struct State {
        std::string selected, description;
        bool delete_enabled, focus_on_list;
    };
    auto state = [](const ui::Window& d) {
        int s = selection(d);
        GUITHREADINFO gi = { sizeof gi };
        // Asks the dialog's own thread which window has the keyboard focus, since focus is per
        // thread.
        GetGUIThreadInfo(GetWindowThreadProcessId(d.handle(), NULL), &gi);
        return State{ s < 0 ? "(none)" : d.item_text(IDC_FLIGHT_LIST, s), d.text(IDC_FLIGHT_DESCRIPTION),
                      d.enabled(IDC_FLIGHT_DELETE), gi.hwndFocus == d.item(IDC_FLIGHT_LIST) };
    };
    // Counts the entries before clicking, records the question, and after an Ok waits until one
    // entry has gone, so the state read next reflects the deletion.
    auto delete_answering = [&](ui::Window& d, int answer) {
        const int n = d.count(IDC_FLIGHT_LIST);
        d.click("&Delete");
        auto box = ui::wait_for("Confirm delete...");
        questions.push_back(box.message());
        box.answer(answer);
        box.wait_closed();
        // Deletion is awaited by polling the entry count rather than assumed right after the box
        // closes.
        if (answer == IDOK) ui::until([&] { return d.count(IDC_FLIGHT_LIST) == n - 1; }, "the item to go");
    };
    std::vector<State> states;
    bool box_for_protected = false;
    select_flight([&](ui::Window& d) {
        d.pick(IDC_FLIGHT_LIST, "Interlaken Pattern");
        delete_answering(d, IDCANCEL);
        after_cancel = items(d);
        delete_answering(d, IDOK);
        after_delete = items(d);
        states.push_back(state(d));   // lake run moved up: deletable
        d.pick(IDC_FLIGHT_LIST, "Meiringen Dawn");
        delete_answering(d, IDOK);
        states.push_back(state(d));   // Night Landing moved up: a situation, which may not be deleted
        d.pick(IDC_FLIGHT_LIST, "Zulu Run");
        delete_answering(d, IDOK);
        // Zulu Run is the last title, so after it goes nothing moves up: no selection, an empty
        // description, Delete off.
        states.push_back(state(d));   // nothing moved up
        // A protected flight: the button is off, and a Delete that reaches the dialog asks nothing.
        d.pick(IDC_FLIGHT_LIST, " Program Generated Temporary Flight");
        states.push_back(state(d));
        // A confirmation box would keep the command from returning, so a true return means no box
        // was shown.
        box_for_protected = !d.command(IDC_FLIGHT_DELETE, BN_CLICKED);   // a question would hold the dialog
        d.click("&Cancel");
    });
    // Four questions: the cancelled one and the three answered Ok.
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0], "Are you sure that you want to delete flight \"Interlaken Pattern\"?");
    EXPECT_EQ(questions[3], "Are you sure that you want to delete flight \"Zulu Run\"?");
    std::vector<std::string> with_zulu = kListed;
    with_zulu.push_back("Zulu Run");
    EXPECT_EQ(after_cancel, with_zulu) << "Cancel deletes nothing";
    with_zulu.erase(std::find(with_zulu.begin(), with_zulu.end(), "Interlaken Pattern"));
    EXPECT_EQ(after_delete, with_zulu);
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0].selected, "lake run");
    EXPECT_EQ(states[0].description, "Low along the lake, then a climb over the ridge.");
    EXPECT_TRUE(states[0].delete_enabled);
    EXPECT_EQ(states[1].selected, "Night Landing");
    EXPECT_FALSE(states[1].delete_enabled) << "Delete follows the flight that moved into the selected place";
    EXPECT_TRUE(states[1].focus_on_list) << "the keyboard goes on in the list, not on the button that turned off";
    EXPECT_EQ(states[2].selected, "(none)");
    EXPECT_EQ(states[2].description, "");
    EXPECT_FALSE(states[2].delete_enabled);
    EXPECT_TRUE(states[2].focus_on_list);
    EXPECT_FALSE(states[3].delete_enabled);
    EXPECT_FALSE(box_for_protected);

    // The three confirmed deletions removed their files, while TEMP.FLT, never deletable here, is
    // still on disk.
    for (const char* gone : { "PILOTS\\Interlaken Pattern.FLT", "PILOTS\\Meiringen Dawn.FLT", "PILOTS\\Zulu.FLT" })
        EXPECT_EQ(GetFileAttributesA(flight_path(gone).c_str()), INVALID_FILE_ATTRIBUTES) << gone;
    EXPECT_NE(GetFileAttributesA(flight_path("PILOTS\\TEMP.FLT").c_str()), INVALID_FILE_ATTRIBUTES);
    auto deleted = host->calls("host_delete_file");
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted[0].text, "PILOTS\\Interlaken Pattern");
    // The host is asked to delete by relative path without the extension and with 39, as for
    // reading.
    EXPECT_EQ(deleted[0].args[0], 39u);
}

// The host's delete may fail (another program holds the file): the flight stays listed, selected,
// and the pilot is told.
TEST_F(Flights, AFlightTheHostCouldNotDeleteStaysListedAndThePilotIsTold)
{
    install_flights();
    start_with_menu();
    std::string message;
    std::vector<std::string> listed;
    std::string selected, description;
    {
        // FILE_SHARE_READ without delete sharing makes the host's delete fail while the catalogue
        // can still read the description.
        Lock held(flight_path("PILOTS\\Meiringen Dawn.FLT"), FILE_SHARE_READ);   // readable, not deletable
        ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
        select_flight([&](ui::Window& d) {
            d.pick(IDC_FLIGHT_LIST, "Meiringen Dawn");
            d.click("&Delete");
            auto question = ui::wait_for("Confirm delete...");
            question.answer(IDOK);
            question.wait_closed();
            // After the refusal an error box must follow the confirmation before the dialog can be
            // driven again.
            auto box = ui::wait_for("Kiv_Weather Error...");
            message = box.message();
            box.answer(IDOK);
            box.wait_closed();
            listed = items(d);
            selected = d.item_text(IDC_FLIGHT_LIST, selection(d));
            description = d.text(IDC_FLIGHT_DESCRIPTION);
            d.click("&Cancel");
        });
    }
    EXPECT_EQ(message, "The flight \"Meiringen Dawn\" could not be deleted.");
    EXPECT_EQ(listed, kListed);
    EXPECT_EQ(selected, "Meiringen Dawn");
    // The description must still be shown, read from the file that could not be deleted.
    EXPECT_EQ(description, profile(flight_path("PILOTS\\Meiringen Dawn.FLT"), "Description"));
    EXPECT_EQ(host->calls("host_delete_file").size(), 1u);
}

TEST_F(Flights, MoreThan1024FlightsAreAllListed)
{
    CreateDirectoryA(flight_path("PILOTS").c_str(), NULL);
    for (int i = 0; i < 1500; ++i) {
        char name[32];
        // Zero-padded to four digits, so sorted order is numeric order, from "Flight 0000" to
        // "Flight 1499".
        snprintf(name, sizeof name, "%04d", i);
        write_file(flight_path(std::string("PILOTS\\F") + name + ".FLT"), flight_text(std::string("Flight ") + name, "Number " + std::string(name)));
    }
    start_with_menu();
    int count = 0;
    bool scrolls = false;
    std::string first, last, description;
    select_flight([&](ui::Window& d) {
        count = d.count(IDC_FLIGHT_LIST);
        // The list only has WS_VSCROLL when it needs one, so 1,500 entries must add it.
        scrolls = (GetWindowLongA(d.item(IDC_FLIGHT_LIST), GWL_STYLE) & WS_VSCROLL) != 0;
        first = d.item_text(IDC_FLIGHT_LIST, 0);
        last = d.item_text(IDC_FLIGHT_LIST, count - 1);
        d.pick(IDC_FLIGHT_LIST, "Flight 1499");
        description = d.text(IDC_FLIGHT_DESCRIPTION);
        d.escape();
    });
    EXPECT_EQ(count, 1500);
    EXPECT_TRUE(scrolls);
    EXPECT_EQ(first, "Flight 0000");
    EXPECT_EQ(last, "Flight 1499");
    EXPECT_EQ(description, "Number 1499");
}

// Memory that cannot be had costs one flight, never the others, and leaves no block behind (the
// fixture checks that every block the module allocated was freed).
TEST_F(Flights, AllocationFailuresCostOnlyTheFlightConcerned)
{
    // The start-up pass: the third default flight's description cannot be read, so it stays.
    install_flights();
    // load() comes before fail_allocation(3) so that its own allocations are not counted: the
    // third allocation in start() falls on VANTOR, the third default.
    load();
    intercept::fail_allocation(3);
    start();
    const std::string third = flight_path("SITUATIO\\VANTOR.FLT");
    EXPECT_EQ(read_file(third), original("SITUATIO\\VANTOR.FLT"));
    // GROUND, the fourth default, is still processed after the failure.
    EXPECT_EQ(profile(flight_path("SITUATIO\\GROUND.FLT"), "Description"), "(absent)");
    // Event 0x36 leaves a menu hook pending, and these frames give it time to run before Select
    // Flight is chosen.
    host->event(0x36);
    for (int i = 0; i < 15; ++i) host->tick();

    // The catalogue: 1,030 flights, so that the table must grow. The allocations of an opening are
    // the table first, then each entry, and the bigger table when the 1,025th entry comes.
    for (int i = 0; i < 1030; ++i) {
        char name[32];
        snprintf(name, sizeof name, "%04d", i);
        write_file(flight_path(std::string("PILOTS\\G") + name + ".FLT"), flight_text(std::string("G ") + name, "x"));
    }
    // 1,038 titles: the 1,030 G files, the 7 listed samples, and VANTOR, which kept its
    // description and so is listed.
    const int listed_whole = 1030 + 7 + 1;   // the samples, and the default flight that kept its description
    const struct {
        const char* what;
        int nth, lost;
    } cases[] = { { "the first table", 1, 0 },   // the first entry asks again
                  { "one entry", 2, 1 },
                  { "the bigger table", 1027, 1 } };
    for (const auto& c : cases) {
        int listed = -1;
        // Each opening fails exactly one allocation, counted from the dialog's own first
        // allocation.
        intercept::fail_allocation(c.nth);
        select_flight([&](ui::Window& d) {
            listed = d.count(IDC_FLIGHT_LIST);
            d.escape();
        });
        EXPECT_EQ(listed, listed_whole - c.lost) << c.what << " could not be had";
    }
}

TEST_F(Flights, DamagedFlightFilesAreListedAsFarAsTheyCanBe)
{
    install_flights();
    const std::string garbage = binary_garbage();
    const std::string title300(300, 'T'), description3000(3000, 'D');
    struct Damage {
        const char* file;
        std::string content;   // empty: a folder of that name
    } damaged[] = {
        { "PILOTS\\NoMain.FLT", "[Other]\r\nTitle=Not in Main\r\n" },
        { "PILOTS\\Garbage.FLT", garbage },
        { "PILOTS\\LongLine.FLT", "[Main]\r\nTitle=Long line\r\nDescription=" + std::string(100000, 'x') + "\r\n" },
        { "PILOTS\\LongTitle.FLT", flight_text(title300, "A long title.") },
        { "PILOTS\\LongDescription.FLT", flight_text("Long description", description3000) },
        { "PILOTS\\BadVersion.FLT", "[Main]\r\nTitle=Bad version\r\nDescription=AppVersion seven\r\nAppVersion=seven\r\nFlightVersion=x\r\n" },
        { "PILOTS\\ReadOnly.FLT", flight_text("Read-only", "Cannot be written.") },
        { "PILOTS\\Locked.FLT", flight_text("Locked", "Held open by another program.") },
        { "PILOTS\\Folder.FLT", "" },
        { "SITUATIO\\LOCKED.FLT", flight_text("Locked situation", "Held open.") },
        { "SITUATIO\\EMPTY.FLT", flight_text("Empty description", "") },
        { "SITUATIO\\NODESC.FLT", "[Main]\r\nTitle=No description\r\n" },
        // Found by the search for *.FLT through its short name only: not a flight file.
        { "PILOTS\\Backup copy.FLTBAK", flight_text("Backup copy", "A long name whose short name ends in .FLT.") },
        // The temporary flight's title is the host's own only in PILOTS.
        { "SITUATIO\\TEMPSIT.FLT", flight_text("Program Generated Temporary Flight", "A situation of that title.") },
        // Reaches the module under a name whose relative path does not fit 260 bytes: refused, not cut.
        { "PILOTS\\Long name.FLT", flight_text("Long name", "Its path would be cut.") },
    };
    // The search returns a name of 253 Ns plus ".FLT", so "PILOTS\" and the name without its
    // extension already make 260 characters, with no room left for the terminator.
    intercept::rename_found("Long name.FLT", std::string(253, 'N') + ".FLT");
    for (const auto& d : damaged) {
        if (d.content.empty()) CreateDirectoryA(flight_path(d.file).c_str(), NULL);
        else write_file(flight_path(d.file), d.content);
    }
    SetFileAttributesA(flight_path("PILOTS\\ReadOnly.FLT").c_str(), FILE_ATTRIBUTE_READONLY);
    start_with_menu();
    std::vector<std::string> listed;
    std::map<std::string, size_t> description_length;
    {
        // Both are held without sharing while the dialog reads the folders.
        Lock a(flight_path("PILOTS\\Locked.FLT")), b(flight_path("SITUATIO\\LOCKED.FLT"));
        select_flight([&](ui::Window& d) {
            listed = items(d);
            for (const char* title : { "Long line", "Long description", "Bad version", "Read-only" }) {
                d.pick(IDC_FLIGHT_LIST, title);
                // Descriptions are expected to be cut to 2,047 characters; shorter ones arrive
                // whole.
                description_length[title] = d.text(IDC_FLIGHT_DESCRIPTION).size();
            }
            d.escape();
        });
    }
    std::vector<std::string> expected = kListed;
    // Three empty titles come from NoMain, Garbage and Locked. The folder, the backup file, the
    // long name and the three situations that are locked or have no description are not listed.
    for (const char* t : { "", "", "", "Long line", "Long description", "Bad version", "Read-only",
                           "Program Generated Temporary Flight" })
        expected.push_back(t);
    // The 300-character title is listed as its first 259 characters.
    expected.push_back(std::string(259, 'T'));
    std::vector<std::string> sorted_listed = listed;
    // Both sides are sorted, as only the set of titles is compared here, not the list box order.
    std::sort(expected.begin(), expected.end());
    std::sort(sorted_listed.begin(), sorted_listed.end());
    EXPECT_EQ(sorted_listed, expected) << "three flights without a readable title (no section Main, garbage, locked) "
                                          "are listed untitled; the situations without a description are not";
    EXPECT_EQ(description_length["Long line"], 2047u);
    EXPECT_EQ(description_length["Long description"], 2047u);
    EXPECT_EQ(description_length["Bad version"], strlen("AppVersion seven"));
    EXPECT_EQ(description_length["Read-only"], strlen("Cannot be written."));
    for (const auto& d : damaged)
        if (!d.content.empty()) EXPECT_EQ(read_file(flight_path(d.file)), d.content) << d.file << " was written";
    // Clears the read-only attribute so the file can be removed afterwards.
    SetFileAttributesA(flight_path("PILOTS\\ReadOnly.FLT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Flights, WithoutFlightsTheListIsEmptyAndOkLoadsNothing)
{
    start_with_menu();
    std::string description = "?";
    bool delete_enabled = true;
    select_flight([&](ui::Window& d) {
        if (d.count(IDC_FLIGHT_LIST) != 0) throw ui::Failure("flights listed");
        description = d.text(IDC_FLIGHT_DESCRIPTION);
        delete_enabled = d.enabled(IDC_FLIGHT_DELETE);
        d.click("&Ok");
    });
    EXPECT_EQ(description, "");
    EXPECT_FALSE(delete_enabled);
    EXPECT_TRUE(host->calls("host_load_flight").empty());
    // Ok with nothing listed must not even mark the host busy.
    EXPECT_TRUE(host->calls("host_set_busy").empty());
}

TEST_F(Flights, ResetRestartsTheFlightAndASuccessEndsLocalTimeMode)
{
    // SystemTime=1 starts the module in local-time mode.
    write_config("[Main]\nSystemTime=1\n");
    start_with_menu();
    // Result 0 is expected to keep local-time mode and result 1 to end it, as the menu check at
    // 0x810d shows after 0x40.
    for (int result : { 0, 1 }) {
        host->clear_journal();
        host->reset_result = result;
        field<uint32_t>(DIALOG_ACTIVE) = 5;
        field<uint32_t>(CHANGE_INHIBIT) = 6;
        field<uint32_t>(CHANGE_ACTIVE) = 7;
        EXPECT_TRUE(host->choose({ "&Kiv", "&Reset Flight" }));
        auto reset = host->calls("host_reset_flight");
        ASSERT_EQ(reset.size(), 1u);
        // During the reset the host sees dialog_active 1, inhibit 0 and active 1, and the old
        // values 5, 6, 7 return afterwards.
        EXPECT_EQ(reset[0].args, (std::vector<uint64_t>{ 1, 0, 1 })) << "dialog_active, inhibit, active during the reset";
        EXPECT_EQ(field<uint32_t>(DIALOG_ACTIVE), 5u);
        EXPECT_EQ(field<uint32_t>(CHANGE_INHIBIT), 6u);
        EXPECT_EQ(field<uint32_t>(CHANGE_ACTIVE), 7u);
        host->event(0x40);   // the menu refreshed from the module's settings
        EXPECT_EQ(host->item_state(0x810d).checked, result == 0) << "local-time mode after a reset answered " << result;
    }
}

TEST_F(Flights, SaveHandsTitleAndDescriptionToTheHost)
{
    install_flights();
    start_with_menu();
    field<uint32_t>(DIALOG_ACTIVE) = 5;
    // Like select_flight, but for Save Flight; the steps must end the dialog themselves.
    auto save = [&](const std::function<void(ui::Window&)>& steps) {
        EXPECT_UI([&] { EXPECT_TRUE(host->choose({ "&Kiv", "&Save Flight..." })); }, [&] {
            auto d = ui::wait_for("Save Flight...");
            steps(d);
            d.wait_closed();
        });
    };
    uint32_t during = 0;
    save([&](ui::Window& d) {
        during = field<uint32_t>(DIALOG_ACTIVE);
        d.type(IDC_SAVE_TITLE, "Evening Circuit");
        d.type(IDC_SAVE_DESCRIPTION, "Two circuits, then a full stop landing.");
        d.click("&Ok");
    });
    save([&](ui::Window& d) {
        d.type(IDC_SAVE_TITLE, "Not saved");
        d.click("&Cancel");
    });
    save([&](ui::Window& d) {
        d.paste(IDC_SAVE_TITLE, std::string(300, 'L'));
        d.paste(IDC_SAVE_DESCRIPTION, "First line\r\nsecond line");
        // Enter in the multi-line description still triggers the default Ok button.
        d.enter();   // in the description: the default button
    });
    // Cancel saves nothing, so four dialogs give three saves, the last with an empty title.
    save([&](ui::Window& d) { d.click("&Ok"); });   // an empty title goes to the host as it is
    auto saved = host->calls("host_save_flight");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].text, "Evening Circuit");
    // Only the description's length is checked, through the first argument of the save call.
    EXPECT_EQ(saved[0].args[0], strlen("Two circuits, then a full stop landing."));
    EXPECT_EQ(saved[1].text, std::string(259, 'L')) << "the title is cut to 259 characters";
    EXPECT_EQ(saved[1].args[0], strlen("First line\r\nsecond line"));
    EXPECT_EQ(saved[2].text, "");
    EXPECT_EQ(during, 1u);

    // The description scrolls: a pilot pastes a long text, types on to all 2,047 characters the module
    // passes on, and Enter in it still saves. (Typing it all key by key takes Wine's own control
    // some ten seconds: it lays the whole text out again at every key.)
    std::string long_description;
    // Pieces of nine characters ("circuitN ") are added until there are at least 2,047, and the
    // text is then cut to exactly 2,047.
    for (int i = 0; long_description.size() < 2047; ++i) long_description += "circuit" + std::to_string(i % 10) + " ";
    long_description.resize(2047);
    size_t held = 0, title_held = 0;
    save([&](ui::Window& d) {
        d.paste(IDC_SAVE_TITLE, "Long story" + std::string(300, '!'));
        // 310 characters are pasted, and the field is expected to hold only 259 of them.
        title_held = d.text(IDC_SAVE_TITLE).size();
        d.type(IDC_SAVE_TITLE, "Long story");
        d.paste(IDC_SAVE_DESCRIPTION, long_description.substr(0, 1900));
        // 147 characters are typed after the pasted 1,900, filling the 2,047; the six of "beyond"
        // must be refused by the field.
        d.keys(IDC_SAVE_DESCRIPTION, long_description.substr(1900) + "beyond");
        held = d.text(IDC_SAVE_DESCRIPTION).size();
        d.enter();
    });
    saved = host->calls("host_save_flight");
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[3].text, "Long story");
    EXPECT_EQ(saved[3].args[0], 2047u) << "the whole description typed";
    EXPECT_EQ(held, 2047u) << "the field takes no more than is saved: the pilot sees where it stops";
    EXPECT_EQ(title_held, 259u) << "so does the title";
    EXPECT_EQ(field<uint32_t>(DIALOG_ACTIVE), 5u);

    std::string description;
    std::vector<std::string> listed;
    // The saved flight must appear in the catalogue with the description given in the first save.
    select_flight([&](ui::Window& d) {
        listed = items(d);
        d.pick(IDC_FLIGHT_LIST, "Evening Circuit");
        description = d.text(IDC_FLIGHT_DESCRIPTION);
        d.escape();
    });
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Evening Circuit"), listed.end());
    EXPECT_EQ(description, "Two circuits, then a full stop landing.");
}
