// The module's own code linked into this program: debug log, heap and string helpers, the version
// gate and the start-up read of the configuration file, with their platform calls intercepted.
#include "fixture.h"
#include "common/debug.h"
#include "common/numbers.h"
#include "module/host.h"
#include "module/globals.h"
#include "location/position.h"
#include "location/goto_dialog.h"
#include "location/recent.h"
#include "flights/catalogue.h"
#include <functional>
#include <string.h>

class ModuleCode : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        intercept::install(GetModuleHandleA(NULL));
        intercept::reset();
        __g_enable_debug = 1;
        check_leaks = false;   // this program's own runtime may allocate through the same imports
    }
};

TEST_F(ModuleCode, DebugLineCarriesTheLocalTimeAndTheMessage)
{
    struct Case {
        WORD y, mo, d, h, mi, s;
        const char* stamp;
    } cases[] = { { 2003, 5, 7, 9, 4, 2, "2003-05-07 09:04:02" }, { 2003, 12, 31, 23, 59, 59, "2003-12-31 23:59:59" } };
    for (const auto& c : cases) {
        intercept::reset();
        intercept::set_clock(c.y, c.mo, c.d, c.h, c.mi, c.s);
        int n = __x_dbg("TQZ305I MRU WRITE INDEX(%d) VALUE(%s)\n", 0, "47.500000,-122.250000,304.80,90.00");
        const std::string message = "TQZ305I MRU WRITE INDEX(0) VALUE(47.500000,-122.250000,304.80,90.00)\n";
        EXPECT_EQ(n, (int)message.size());
        ASSERT_EQ(intercept::debug_lines().size(), 1u);
        EXPECT_EQ(intercept::debug_lines()[0], std::string(c.stamp) + "  " + message);
        EXPECT_STREQ(__x_Timestamp(), c.stamp);
    }
}

TEST_F(ModuleCode, DebugOffOrEmptyWritesNothing)
{
    __g_enable_debug = 0;
    EXPECT_EQ(__x_dbg("TQZ999I RET(%f)\n", 1.0), 0);
    __g_enable_debug = 1;
    EXPECT_EQ(__x_dbg("%s", ""), 0);
    EXPECT_TRUE(intercept::debug_lines().empty());
}

TEST_F(ModuleCode, LongestMessageFitsAndOneMoreIsDroppedWhole)
{
    std::string fits(4074, 'x');
    EXPECT_EQ(__x_dbg("%s", fits.c_str()), 4074);
    ASSERT_EQ(intercept::debug_lines().size(), 1u);
    EXPECT_EQ(intercept::debug_lines()[0].size(), 21u + 4074u);
    EXPECT_EQ(intercept::debug_lines()[0].substr(21), fits);

    std::string too_long(4075, 'y');
    EXPECT_LT(__x_dbg("%s", too_long.c_str()), 0);
    EXPECT_EQ(intercept::debug_lines().size(), 1u);
}

TEST_F(ModuleCode, HeapAndStringHelpers)
{
    unsigned char* block = (unsigned char*)__x_alloc(1080);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 1080; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
    EXPECT_EQ(intercept::live_blocks(), 1);
    EXPECT_NE(__x_free(block), 0);
    EXPECT_EQ(intercept::live_blocks(), 0);

    SetLastError(0);
    EXPECT_EQ(__x_free(nullptr), 0);
    EXPECT_EQ(GetLastError(), 87u);

    SetLastError(0);
    EXPECT_EQ(__x_strlen(nullptr), 0u);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(__x_strlen(""), 0u);
    EXPECT_EQ(__x_strlen("Kiv"), 3u);

    intercept::fail_allocation(1);
    SetLastError(0);
    EXPECT_EQ(__x_alloc(16), nullptr);
    EXPECT_EQ(GetLastError(), 8u);
}

// This program's version resource says 7.50.0.0.
TEST_F(ModuleCode, VersionGateComparesMajorAndMinorAndFreesItsBuffer)
{
    EXPECT_EQ(__x_validate_simulator_version(7, 50), 1);
    EXPECT_EQ(intercept::live_blocks(), 0);

    SetLastError(0);
    EXPECT_EQ(__x_validate_simulator_version(7, 51), 0);
    EXPECT_EQ(GetLastError(), 1154u);
    EXPECT_EQ(__x_validate_simulator_version(8, 50), 0);
    EXPECT_EQ(intercept::live_blocks(), 0);
    EXPECT_GE(intercept::allocations(), 3);

    intercept::fail_allocation(1);
    EXPECT_EQ(__x_validate_simulator_version(7, 50), 0);
    EXPECT_EQ(intercept::live_blocks(), 0);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The module's entry as the loader calls it: it refuses to load on a processor without SSE2 (its
// floating point is SSE2 code) and into any program but the host of version 7.50, as the program's
// file says; every other call, its unloading included, it accepts. The program's file is named as
// Windows names it: this program (7.50); a copy of it at the longest name that fits the module's
// buffer, and the same name a letter longer, which Windows cuts to the copy's; a system DLL of
// another version; a file without a version; and no name at all.
TEST_F(ModuleCode, EntryLoadsOnlyWithSse2IntoTheHostsVersion)
{
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(NULL, self, MAX_PATH), 0u);
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    const std::string other_version = std::string(system) + "\\kernel32.dll";
    const std::string no_version = config_path();
    write_config("[Main]\n");
    const size_t letters = MAX_PATH - 1 - dir.size() - 1;   // the copy's name: MAX_PATH - 1 bytes in all
    ASSERT_GE(letters, 5u);
    ASSERT_LE(letters, 255u);
    const std::string longest = dir + "\\" + std::string(letters - 4, 'k') + ".exe";
    ASSERT_EQ(longest.size(), (size_t)MAX_PATH - 1);
    ASSERT_TRUE(CopyFileA(self, longest.c_str(), FALSE)) << GetLastError();

    struct Case {
        const char* name;
        DWORD reason;
        bool sse2;
        std::string program;   // empty: GetModuleFileNameA fails
        BOOL loads;
    } cases[] = {
        { "this program", DLL_PROCESS_ATTACH, true, self, TRUE },
        { "without SSE2", DLL_PROCESS_ATTACH, false, self, FALSE },
        { "another version", DLL_PROCESS_ATTACH, true, other_version, FALSE },
        { "a file without a version", DLL_PROCESS_ATTACH, true, no_version, FALSE },
        { "no name", DLL_PROCESS_ATTACH, true, "", FALSE },
        { "the longest name", DLL_PROCESS_ATTACH, true, longest, TRUE },
        { "a name cut to the longest", DLL_PROCESS_ATTACH, true, longest + "e", FALSE },
        { "unloaded without SSE2, in another version", DLL_PROCESS_DETACH, false, other_version, TRUE },
        { "a thread without SSE2, in another version", DLL_THREAD_ATTACH, false, other_version, TRUE },
        { "a thread's end without SSE2, in another version", DLL_THREAD_DETACH, false, other_version, TRUE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        intercept::reset();
        intercept::set_program_name(c.program, c.program.empty());
        if (!c.sse2) intercept::remove_sse2();
        EXPECT_EQ(DllMain(NULL, c.reason, NULL), c.loads);
        EXPECT_EQ(intercept::live_blocks(), 0);
    }
    intercept::reset();
    DeleteFileA(longest.c_str());
}

// The five switches, read by the profile functions' own rules from real files.
struct SwitchCase {
    const char* name;
    const char* file;    // null: no file at all
    int debug, systime, sequential, zavuz, change_display;
};

TEST_F(ModuleCode, SwitchesReadWithDefaultsAndWindowsProfileRules)
{
    const SwitchCase cases[] = {
        { "no file", nullptr, 0, 0, 0, 1, 0 },
        { "empty file", "", 0, 0, 0, 1, 0 },
        { "all on", "[Main]\nEnableDebug=TRUE\nSystemTime=1\nSequentialAircraftDisplay=True\nLoadZavuz=1\n"
                    "[MissionBuilder]\nChangeDisplay=tRuE\n", 1, 1, 1, 1, 1 },
        { "lower-case section, key and value", "[main]\nenabledebug=true\n", 1, 0, 0, 1, 0 },
        { "yes and 2 are off", "[Main]\nEnableDebug=yes\nSystemTime=2\n", 0, 0, 0, 1, 0 },
        { "zavuz off by 0", "[Main]\nLoadZavuz=0\n", 0, 0, 0, 0, 0 },
        { "empty value is off, even for the default-on switch", "[Main]\nLoadZavuz=\n", 0, 0, 0, 0, 0 },
        { "spaces around the value", "[Main]\nEnableDebug = TRUE \n", 1, 0, 0, 1, 0 },
        { "key in the wrong section", "[MissionBuilder]\nEnableDebug=TRUE\n[Main]\nChangeDisplay=TRUE\n", 0, 0, 0, 1, 0 },
        { "unknown keys are ignored", "[Main]\nWeather=1\nEnableDebug=1\n[Other]\nLoadZavuz=0\n", 1, 0, 0, 1, 0 },
    };
    int index = 0;
    for (const auto& c : cases) {
        // A file of its own per case: the profile functions may cache a file they have read.
        std::string file = ".\\case" + std::to_string(index++) + ".cfg";
        if (c.file) write_file(dir + "\\" + file.substr(2), c.file);
        __g_enable_debug = 7;
        __g_systime = __g_sequential_display = __g_load_zavuz = __g_change_display_for_builder = 7;
        __x_getconfigurationinformation(file.c_str());
        EXPECT_EQ(__g_enable_debug, c.debug) << c.name;
        EXPECT_EQ(__g_systime, c.systime) << c.name;
        EXPECT_EQ(__g_sequential_display, c.sequential) << c.name;
        EXPECT_EQ(__g_load_zavuz, c.zavuz) << c.name;
        EXPECT_EQ(__g_change_display_for_builder, c.change_display) << c.name;
    }
    __g_systime = 5;
    __x_getconfigurationinformation(nullptr);
    EXPECT_EQ(__g_systime, 5) << "no file name: nothing is read";
}

TEST_F(ModuleCode, ConfigurationFileIsTheOneInTheWorkingDirectory)
{
    EXPECT_STREQ(__g_config_file, ".\\Kiv_Weather.cfg");
    write_config("[Main]\nSystemTime=TRUE\n");
    __x_getconfigurationinformation(__g_config_file);
    EXPECT_EQ(__g_systime, 1);
}

// The normaliser checks its output buffer before clearing it: memory it may not write fails the call.
TEST_F(ModuleCode, NormaliserRefusesAnOutputBufferItCannotWrite)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const DWORD page = si.dwPageSize;
    char* pages = (char*)VirtualAlloc(NULL, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    DWORD old;
    // 64 bytes, starting `before` bytes before the second page, whose protection is `protect`: the last
    // 32 of them on it, none of them (the buffer ends where the page begins), or one.
    struct Case {
        DWORD protect;
        int before;
        int result;
    } cases[] = { { PAGE_READWRITE, 32, 1 }, { PAGE_READONLY, 32, 0 }, { PAGE_NOACCESS, 32, 0 },
                  { PAGE_READWRITE | PAGE_GUARD, 32, 0 }, { PAGE_NOACCESS, 64, 1 }, { PAGE_NOACCESS, 63, 0 } };
    for (const auto& c : cases) {
        ASSERT_TRUE(VirtualProtect(pages + page, page, c.protect, &old));
        SetLastError(0);
        EXPECT_EQ(__xyzzy_normalize_string("N47 30", pages + page - c.before, 64), c.result)
            << std::hex << c.protect << std::dec << ", " << c.before << " bytes before it";
        if (!c.result) EXPECT_EQ(GetLastError(), 87u);
        VirtualProtect(pages + page, page, PAGE_READWRITE, &old);
    }
    VirtualFree(pages, 0, MEM_RELEASE);
}

// The recent positions' functions, given no entry or no text, fail with the invalid-argument code and
// write nothing.
TEST_F(ModuleCode, RecentPositionsRefuseNullArguments)
{
    GotoEntry entry = {};
    const struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        { "comparing no first entry", [&] { return __x_goto_entry_equal(nullptr, &entry); } },
        { "comparing no second entry", [&] { return __x_goto_entry_equal(&entry, nullptr); } },
        { "reading no text", [&] { return __x_goto_parse_mru_entry(nullptr, &entry); } },
        { "reading into no entry", [&] { return __x_goto_parse_mru_entry("47.5,8.5,0,0", nullptr); } },
        { "writing no entry", [&] { return __x_goto_write_mru_entry(0, nullptr); } },
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), 87u) << c.what;
    }
    char value[64];
    EXPECT_EQ(GetPrivateProfileStringA("Positions", "Position.0", "(none)", value, sizeof value, ".\\Kiv_Weather.cfg"), 6u);
}

// A stored value that cannot be read fails with the bad-data code and leaves its entry cleared, every
// byte of it, whatever it held before.
TEST_F(ModuleCode, AStoredValueThatCannotBeReadLeavesItsEntryCleared)
{
    for (const char* text : { "47.5,8.5", "47.5,8.5,0", "abc", "", "47.5;8.5;0;0" }) {
        GotoEntry entry;
        memset(&entry, 0xAB, sizeof entry);
        SetLastError(0);
        EXPECT_EQ(__x_goto_parse_mru_entry(text, &entry), 0) << text;
        EXPECT_EQ(GetLastError(), 13u) << text;
        const unsigned char* bytes = (const unsigned char*)&entry;
        size_t set = 0;
        for (size_t i = 0; i < sizeof entry; ++i) set += bytes[i] != 0;
        EXPECT_EQ(set, 0u) << text << ": bytes of the entry not cleared";
    }
}

// An entry written on its own goes to the file at once, before a write-back of the list and after
// one (which gathers its own entries into a single write).
TEST_F(ModuleCode, AnEntryWrittenOnItsOwnGoesToTheFileAtOnce)
{
    GotoEntry entry = {};
    entry.lat = 47.5;
    entry.lon = 8.5;
    entry.alt = 100;
    entry.hdg = 90;
    for (const char* when : { "before a write-back", "after a write-back" }) {
        ASSERT_EQ(__x_goto_write_mru_entry(5, &entry), 1) << when;
        char value[64];
        GetPrivateProfileStringA("Positions", "Position.5", "(none)", value, sizeof value, ".\\Kiv_Weather.cfg");
        EXPECT_STREQ(value, "47.500000,8.500000,100.00,90.00") << when;
        ASSERT_EQ(__x_goto_cleanup(nullptr), 1);   // the write-back of an empty list
    }
}

TEST_F(ModuleCode, GotoDialogRefusesNullArguments)
{
    int32_t flag = 5;
    PositionRecord record;
    SetLastError(0);
    EXPECT_EQ(__dlg_goto(nullptr, &flag), 0);
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    EXPECT_EQ(__dlg_goto(&record, nullptr), 0);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(flag, 5);
}

// One file of the start-up pass: its description moved to OldDescription, and the answer saying
// whether it was, with the reason in the last error when it was not.
TEST_F(ModuleCode, ADefaultFlightsDescriptionIsMovedAndTheAnswerSaysWhetherItWas)
{
    CreateDirectoryA((dir + "\\SITUATIO").c_str(), NULL);
    const std::string flight = dir + "\\SITUATIO\\ONE.FLT";
    const std::string sound = "[Main]\r\nTitle=One\r\nDescription=Over the lake\r\n";
    const std::string trailing = dir + "\\";
    const struct {
        const char* what;
        const char* directory;
        const char* name;
        bool file;                  // the flight file is there (with a description unless the case says none)
        int failing_allocation;     // the nth allocation from the call fails; 0: none
        bool failing_write;         // writing OldDescription fails
        int answer;
        DWORD error;                // the last error when the answer is 0 (0: not said)
    } cases[] = {
        { "moved", dir.c_str(), "ONE.FLT", true, 0, false, 1, 0 },
        { "moved, the directory ending in a backslash", trailing.c_str(), "ONE.FLT", true, 0, false, 1, 0 },
        { "no directory", nullptr, "ONE.FLT", true, 0, false, 0, ERROR_INVALID_PARAMETER },
        { "no name", dir.c_str(), nullptr, true, 0, false, 0, ERROR_INVALID_PARAMETER },
        { "an empty directory", "", "ONE.FLT", true, 0, false, 0, ERROR_INVALID_PARAMETER },
        { "no such file", dir.c_str(), "ONE.FLT", false, 0, false, 0, ERROR_FILE_NOT_FOUND },
        { "no description in the file", dir.c_str(), "ONE.FLT", true, 0, false, 0, ERROR_FILE_NOT_FOUND },
        { "no memory for the description", dir.c_str(), "ONE.FLT", true, 1, false, 0, ERROR_NOT_ENOUGH_MEMORY },
        { "the file cannot be written", dir.c_str(), "ONE.FLT", true, 0, true, 0, 0 },
    };
    for (const auto& c : cases) {
        DeleteFileA(flight.c_str());
        const bool described = !strstr(c.what, "no description");
        if (c.file) write_file(flight, described ? sound : "[Main]\r\nTitle=One\r\n");
        intercept::reset();
        if (c.failing_write) intercept::fail_profile_write("OldDescription", "ONE.FLT");
        intercept::fail_allocation(c.failing_allocation);
        SetLastError(0);
        const int answer = __x_mungeflightfile(c.directory, c.name);
        const DWORD error = GetLastError();
        intercept::reset();
        EXPECT_EQ(answer, c.answer) << c.what;
        if (c.error) EXPECT_EQ(error, c.error) << c.what;
        char value[64];
        GetPrivateProfileStringA("Main", "Description", "(none)", value, sizeof value, flight.c_str());
        EXPECT_STREQ(value, c.answer || !c.file || !described ? "(none)" : "Over the lake") << c.what << ": the description";
        GetPrivateProfileStringA("Main", "OldDescription", "(none)", value, sizeof value, flight.c_str());
        EXPECT_STREQ(value, c.answer ? "Over the lake" : "(none)") << c.what << ": the old description";
    }
    DeleteFileA(flight.c_str());
}

// The flight catalogue, one flight file at a time and one folder at a time: an entry is added with
// what its file says, a name that is no flight file's or a path that does not fit is refused, and the
// answer says which, with the reason in the last error where there is one.
TEST_F(ModuleCode, TheCatalogueAddsAFlightFileAndTheAnswerSaysWhetherItDid)
{
    // The module's calls into the host reach the stand-in host's own tables while the case runs.
    struct Linked {
        explicit Linked(vantor::Host& host) { host.link_imports(ImportTable); }
        ~Linked() { for (ImportEntry* e = ImportTable; e->id; ++e) e->ptr = nullptr; }
    } linked(*host);
    kiv_format(__g_simdirectory, sizeof __g_simdirectory, "%s", dir.c_str());
    for (const char* folder : { "PILOTS", "SITUATIO", "EMPTY" }) CreateDirectoryA(flight_path(folder).c_str(), NULL);
    write_file(flight_path("PILOTS\\ONE.FLT"), "[Main]\r\nTitle=One\r\nDescription=Over the lake\r\nAppVersion=7.50.12\r\nFlightVersion=3\r\n");
    write_file(flight_path("PILOTS\\TWO.FLT"), "[Main]\r\nTitle=Two\r\nAppVersion=8.1\r\n");
    write_file(flight_path("PILOTS\\TEMP.FLT"), "[Main]\r\nTitle=program generated temporary flight\r\n");
    write_file(flight_path("SITUATIO\\SIT.FLT"), "[Main]\r\nTitle=Situation\r\nDescription=Held\r\n");
    write_file(flight_path("SITUATIO\\BARE.FLT"), "[Main]\r\nTitle=Bare\r\n");
    const std::string fits(259 - 7, 'N'), too_long(260 - 7, 'N');   // "PILOTS\" and the name: 259 bytes, then 260
    const struct {
        const char* what;
        const char* container;
        std::string name;           // the found name; empty: no find record
        int failing_allocation;     // the nth allocation from the call fails; 0: none
        int answer;
        DWORD error;                // the last error when the answer is 0 (0: not said)
        const char* path;           // the entry added (when the answer is 1; null: the 259-byte one)
        const char* title;          // null: not checked (no file can have the 259-byte path in the test's folder)
        const char* description;
        int protected_, major, minor, build, version;
    } cases[] = {
        { "a flight with every key", "PILOTS", "ONE.FLT", 0, 1, 0, "PILOTS\\ONE", "One", "Over the lake", 0, 7, 50, 12, 3 },
        { "a version of two parts, no flight version", "PILOTS", "TWO.FLT", 0, 1, 0, "PILOTS\\TWO", "Two", "", 0, 8, 1, 0, 0 },
        { "the extension in small letters", "PILOTS", "one.flt", 0, 1, 0, "PILOTS\\one", "One", "Over the lake", 0, 7, 50, 12, 3 },
        { "the host's temporary flight", "PILOTS", "TEMP.FLT", 0, 1, 0, "PILOTS\\TEMP", " Program Generated Temporary Flight", "", 1, 0, 0, 0, 0 },
        { "a situation", "SITUATIO", "SIT.FLT", 0, 1, 0, "SITUATIO\\SIT", "Situation", "Held", 1, 0, 0, 0, 0 },
        { "a situation without a description", "SITUATIO", "BARE.FLT", 0, 0, ERROR_INVALID_FUNCTION },
        { "a long name whose short name ends in .FLT", "PILOTS", "ONE.FLTBAK", 0, 0, ERROR_INVALID_NAME },
        { "a name without an extension", "PILOTS", "ONE", 0, 0, ERROR_INVALID_NAME },
        { "a path of 259 bytes", "PILOTS", fits + ".FLT", 0, 1, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0 },
        { "a path of 260 bytes", "PILOTS", too_long + ".FLT", 0, 0, ERROR_FILENAME_EXCED_RANGE },
        { "no folder", nullptr, "ONE.FLT", 0, 0, ERROR_INVALID_PARAMETER },
        { "no find record", "PILOTS", "", 0, 0, ERROR_INVALID_PARAMETER },
        { "no memory for the entry", "PILOTS", "ONE.FLT", 1, 0, 0 },
        { "no memory for the table", "PILOTS", "ONE.FLT", 2, 0, 0 },
    };
    for (const auto& c : cases) {
        __x_flight_cleanup(nullptr);   // an empty table: the first entry makes it
        WIN32_FIND_DATAA found = {};
        kiv_format(found.cFileName, sizeof found.cFileName, "%s", c.name.c_str());
        intercept::reset();
        intercept::fail_allocation(c.failing_allocation);
        SetLastError(0);
        const int answer = __x_flight_addentry(c.container, c.name.empty() ? nullptr : &found);
        const DWORD error = GetLastError();
        intercept::fail_allocation(0);
        EXPECT_EQ(answer, c.answer) << c.what;
        if (c.error) EXPECT_EQ(error, c.error) << c.what;
        ASSERT_EQ(__g_Flistc, c.answer ? 1u : 0u) << c.what;
        if (c.answer) {
            const FlightEntry* e = __x_flight_entry(0);
            ASSERT_TRUE(e) << c.what;
            EXPECT_STREQ(e->path, c.path ? c.path : ("PILOTS\\" + fits).c_str()) << c.what;
            if (c.title) EXPECT_STREQ(e->title, c.title) << c.what;
            if (c.description) EXPECT_STREQ(e->description, c.description) << c.what;
            EXPECT_EQ(e->protected_, c.protected_) << c.what;
            EXPECT_EQ(e->app_major, c.major) << c.what;
            EXPECT_EQ(e->app_minor, c.minor) << c.what;
            EXPECT_EQ(e->app_build, c.build) << c.what;
            EXPECT_EQ(e->flight_version, c.version) << c.what;
            EXPECT_EQ(e->location, 39) << c.what;
        }
        __x_flight_cleanup(nullptr);
        EXPECT_EQ(intercept::live_blocks(), 0) << c.what << ": blocks left after the catalogue's clean-up";
    }

    // A folder at a time: the answer says whether it could be searched.
    const std::string trailing = dir + "\\";
    const struct {
        const char* what;
        const char* directory;
        const char* container;
        int answer;
        DWORD error;
        uint32_t added;             // entries added; each search's pattern names the folder's flight files
    } folders[] = {
        { "a folder of flights", dir.c_str(), "PILOTS", 1, 0, 3 },
        { "the host directory ending in a backslash", trailing.c_str(), "PILOTS", 1, 0, 3 },
        { "a folder without flights", dir.c_str(), "EMPTY", 0, 0, 0 },
        { "a folder that is not there", dir.c_str(), "NOWHERE", 0, 0, 0 },
        { "no host directory", nullptr, "PILOTS", 0, ERROR_INVALID_PARAMETER, 0 },
    };
    for (const auto& f : folders) {
        __x_flight_cleanup(nullptr);
        intercept::reset();
        SetLastError(0);
        const int answer = __x_flight_processcontainer(f.directory, f.container);
        const DWORD error = GetLastError();
        EXPECT_EQ(answer, f.answer) << f.what;
        if (f.error) EXPECT_EQ(error, f.error) << f.what;
        EXPECT_EQ(__g_Flistc, f.added) << f.what;
        if (f.directory) {
            const std::vector<std::string> patterns = intercept::searches();
            EXPECT_EQ(patterns, std::vector<std::string>{ dir + "\\" + f.container + "\\*.FLT" }) << f.what;
        }
        __x_flight_cleanup(nullptr);
        EXPECT_EQ(intercept::live_blocks(), 0) << f.what << ": blocks left after the catalogue's clean-up";
    }
}
