// Select Flight with 1,024 and with 4,096 flights until it is ready, each against reading the same
// keys of those files once with the profile functions; and the start-up pass over the 21 default
// flights against rewriting those files directly. A measurement, not a test.
#include "dialog_timing.h"
#include <stdio.h>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// The 21 default flight names; startup_pass writes one file per name into SITUATIO and later
// rewrites the same files directly, in this order.
static const char* const kDefaults[] = { "DEFAIR",   "DEFGND",   "VANTOR",   "GROUND",   "HDGTEST",  "ME109AIR",
                                         "SFBFEPAR", "SFBGRRP4", "SFBXTLP4", "SFBXTTP5", "SFFWA150", "SFGGUN8",
                                         "SFGRRP4",  "SFOCT10G", "SFOCT10H", "SFOCT10L", "SFSOCT07", "SFSOCT10",
                                         "SFTMB8P5", "SFTMW8P4", "SPITAIR" };

// Writes a minimal flight file: a [Main] section with Title, Description, AppVersion and
// FlightVersion, with CRLF line ends. Binary mode keeps the CRLF as written.
static void write_flight(const fs::path& file, const std::string& title, const std::string& description)
{
    FILE* f = fopen(file.string().c_str(), "wb");
    // A file that cannot be opened is skipped silently, so that flight is simply missing from the
    // directory.
    if (!f) return;
    fprintf(f, "[Main]\r\nTitle=%s\r\nDescription=%s\r\nAppVersion=7.50.0\r\nFlightVersion=1\r\n", title.c_str(),
            description.c_str());
    fclose(f);
}

// The keys the catalogue reads of every flight, read once directly.
static double read_keys_once(const fs::path& pilots, int flights)
{
    // Only the time is kept. The values read are discarded, and all four reads share one buffer.
    double t0 = now_us();
    char value[2048];
    for (int i = 0; i < flights; ++i) {
        char name[32];
        // These names match the files select_flight writes: 0 gives F00000.FLT, 1023 gives
        // F01023.FLT.
        snprintf(name, sizeof name, "F%05d.FLT", i);
        const std::string file = (pilots / name).string();
        GetPrivateProfileStringA("Main", "Description", "", value, sizeof value, file.c_str());
        // Title and AppVersion are read with a 260-byte limit, and Description with the whole
        // 2048.
        GetPrivateProfileStringA("Main", "Title", "", value, 260, file.c_str());
        GetPrivateProfileStringA("Main", "AppVersion", "", value, 260, file.c_str());
        GetPrivateProfileIntA("Main", "FlightVersion", 0, file.c_str());
    }
    return now_us() - t0;
}

// The directory search alone, as the catalogue makes it.
static double search_once(const fs::path& pilots)
{
    double t0 = now_us();
    WIN32_FIND_DATAA found;
    // Walks every match of *.FLT with an empty loop body, so only the enumeration itself is timed.
    HANDLE h = FindFirstFileA((pilots / "*.FLT").string().c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        while (FindNextFileA(h, &found)) {
        }
        FindClose(h);
    }
    return now_us() - t0;
}

// Filling a sorted list box with that many titles alone, as the dialog's list is filled.
static double fill_list_once(int flights)
{
    // The list is created before the clock starts and is never shown, so only the additions are
    // timed.
    HWND list = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 0, 0,
                              300, 250, NULL, NULL, GetModuleHandleA(NULL), NULL);
    double t0 = now_us();
    for (int i = 0; i < flights; ++i) {
        char title[32];
        snprintf(title, sizeof title, "Flight F%05d", i);
        // With LBS_SORT each added title goes to its sorted place. The index returned is where the
        // item landed, and it is tagged there with its flight number.
        LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)title);
        SendMessageA(list, LB_SETITEMDATA, (WPARAM)at, i);
    }
    double t = now_us() - t0;
    DestroyWindow(list);
    return t;
}

static void select_flight(const fs::path& bin, int flights, int rounds)
{
    // Each flight count gets its own directory, for example bench-flights-1024.
    const fs::path dir = bin / ("bench-flights-" + std::to_string(flights));
    const fs::path pilots = dir / "PILOTS";
    // Removing the directory first makes the PILOTS folder hold exactly `flights` files, with none
    // left from an earlier run.
    fs::remove_all(dir);
    fs::create_directories(pilots);
    for (int i = 0; i < flights; ++i) {
        char name[32];
        snprintf(name, sizeof name, "F%05d", i);
        write_flight(pilots / (std::string(name) + ".FLT"), std::string("Flight ") + name, "A flight of the benchmark.");
    }
    // The working directory is set before the host is built on it.
    SetCurrentDirectoryA(dir.string().c_str());
    vantor::Host host(dir.string());
    // If the module does not load, nothing is printed for this count.
    if (!host.load((bin / "MODULES" / "Kiv_Weather.dll").string())) return;
    host.start();
    // The dialog rounds all run while the module is started. The direct comparisons below run only
    // after it is unloaded.
    DialogTimings t = open_and_close(host, 0x8102, rounds);
    host.stop();
    host.unload();
    std::vector<double> direct, search, fill;
    for (int r = 0; r < rounds; ++r) {
        direct.push_back(read_keys_once(pilots, flights));
        search.push_back(search_once(pilots));
        fill.push_back(fill_list_once(flights));
    }
    printf("Select Flight with %d flights, median of %d rounds:\n", flights, rounds);
    // The ratio is the median open time over the median time of the direct key reads.
    printf("  open until ready:                 %11.1f us   ratio %.2f\n", median(t.open), median(t.open) / median(direct));
    printf("  the same keys read once directly: %11.1f us\n", median(direct));
    printf("  per flight: %.1f us open, %.1f us direct\n", median(t.open) / flights, median(direct) / flights);
    printf("  of the open, measured alone: the directory search %.1f us, filling a sorted list %.1f us\n",
           median(search), median(fill));
}

static void startup_pass(const fs::path& bin, int rounds)
{
    const fs::path dir = bin / "bench-startup";
    const fs::path situatio = dir / "SITUATIO";
    // Each call starts SITUATIO afresh with exactly the 21 default files, so every start meets the
    // same unrewritten files.
    auto fresh_defaults = [&] {
        fs::remove_all(situatio);
        fs::create_directories(situatio);
        for (const char* name : kDefaults)
            write_flight(situatio / (std::string(name) + ".FLT"), name, std::string("The default flight ") + name + ".");
    };
    fs::create_directories(dir);
    SetCurrentDirectoryA(dir.string().c_str());
    std::vector<double> with_defaults, without, direct;
    // One host serves all starts. The module is loaded and unloaded around each start, and only
    // start() is inside the clock.
    vantor::Host host(dir.string());
    for (int r = 0; r < rounds; ++r) {
        for (bool defaults : { true, false }) {
            fresh_defaults();
            // For the comparison start, the folder is removed entirely, so the module finds no
            // default flights at all.
            if (!defaults) fs::remove_all(situatio);
            if (!host.load((bin / "MODULES" / "Kiv_Weather.dll").string())) return;
            double t0 = now_us();
            host.start();
            (defaults ? with_defaults : without).push_back(now_us() - t0);
            host.stop();
            host.unload();
        }
        // The same rewrite, done directly: read the description, keep it as OldDescription, remove it.
        fresh_defaults();
        double t0 = now_us();
        for (const char* name : kDefaults) {
            const std::string file = (situatio / (std::string(name) + ".FLT")).string();
            char value[2048];
            // "ERROR:2" is what a missing Description reads as, and that value would then be
            // stored as OldDescription.
            GetPrivateProfileStringA("Main", "Description", "ERROR:2", value, sizeof value, file.c_str());
            WritePrivateProfileStringA("Main", "OldDescription", value, file.c_str());
            // A NULL value deletes the Description key.
            WritePrivateProfileStringA("Main", "Description", NULL, file.c_str());
            // All NULL arguments flush the profile functions' cached copy of the file to disk, so
            // the write cost is counted here.
            WritePrivateProfileStringA(NULL, NULL, NULL, file.c_str());
        }
        direct.push_back(now_us() - t0);
    }
    // The pass's cost is taken as the difference of the two medians, not as a median of per-round
    // differences.
    const double pass = median(with_defaults) - median(without);
    printf("Start-up pass over the 21 default flights, median of %d rounds:\n", rounds);
    printf("  module start with the defaults:   %11.1f us\n", median(with_defaults));
    printf("  module start without them:        %11.1f us\n", median(without));
    printf("  the pass (the difference):        %11.1f us   ratio %.2f\n", pass, pass / median(direct));
    printf("  the same rewrite done directly:   %11.1f us\n", median(direct));
}

int main(int argc, char** argv)
{
    vantor::dirty_stack_on_calls = false;   // the module's cost, not the tests' checks
    // The round count comes from the first argument and defaults to 5.
    const int rounds = argc > 1 ? atoi(argv[1]) : 5;
    const fs::path bin = program_folder();
    select_flight(bin, 1024, rounds);
    select_flight(bin, 4096, rounds);
    // The start-up pass gets four times the rounds, for example 20 rounds and so 40 module starts
    // by default.
    startup_pass(bin, rounds * 4);
    return 0;
}
