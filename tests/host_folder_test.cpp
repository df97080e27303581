// The module in a host folder as pilots' systems name them: letters of the ANSI code page beyond
// ASCII, blanks, brackets, ';' and '&'. The host hands the module that folder in the ANSI code page,
// and a pilot's whole use of the module finds and writes its files there.
#include "fixture.h"
#include "ui.h"
#include "resources/resource.h"
#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

std::string profile(const std::string& file, const char* section, const char* key)
{
    char value[512];
    GetPrivateProfileStringA(section, key, "(absent)", value, sizeof value, file.c_str());
    return value;
}

// Every file below `root`.
std::vector<fs::path> files_below(const fs::path& root)
{
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(e.path());
    return files;
}

} // namespace

class HostFolder : public ModuleTest {
protected:
    HostFolder() { host_folder = L"J\u00fcrgen M\u00fcller\\Spiele (alt)\\Caf\u00e9; Wei\u00df & Co\\Vantor"; }

    void dialog(const std::vector<std::string>& items, const char* caption, const std::function<void(ui::Window&)>& steps)
    {
        EXPECT_UI([&] { EXPECT_TRUE(host->choose(items)); }, [&] {
            auto d = ui::wait_for(caption);
            steps(d);
            d.wait_closed();
        });
    }
};

TEST_F(HostFolder, APilotsWholeUseFindsAndWritesItsFilesThere)
{
    ASSERT_NE(dir.find("J\xFCrgen M\xFCller\\Spiele (alt)\\Caf\xE9; Wei\xDF & Co\\Vantor"), std::string::npos)
        << "the host directory in the ANSI code page (" << GetACP() << "): " << dir;
    install_flights();
    const std::string default_situation = flight_path("SITUATIO\\DEFAIR.FLT");
    const std::string its_description = profile(default_situation, "Main", "Description");
    ASSERT_NE(its_description, "(absent)");

    start_with_menu();
    host->event(0x40);
    // The host's directory, as the module asked for it.
    const auto asked = host->calls("host_get_directory");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, dir);
    // The start-up pass found the default flights there.
    EXPECT_EQ(profile(default_situation, "Main", "Description"), "(absent)");
    EXPECT_EQ(profile(default_situation, "Main", "OldDescription"), its_description);
    EXPECT_FALSE(host->item_state(0x8100).grayed) << "the Kiv menu usable";

    // Select Flight lists the folder's flights and loads one; Save Flight writes a new one there,
    // which Select Flight then lists.
    std::vector<std::string> listed;
    auto list = [&](ui::Window& d) {
        listed.clear();
        for (int i = 0; i < d.count(IDC_FLIGHT_LIST); ++i) listed.push_back(d.item_text(IDC_FLIGHT_LIST, i));
    };
    dialog({ "&Kiv", "Select &Flight..." }, "Select Flight...", [&](ui::Window& d) {
        list(d);
        d.pick(IDC_FLIGHT_LIST, "Interlaken Pattern");
        d.click("&Ok");
    });
    EXPECT_NE(std::find(listed.begin(), listed.end(), "lake run"), listed.end());
    const auto loaded = host->calls("host_load_flight");
    ASSERT_EQ(loaded.size(), 1u);
    host->tick();
    EXPECT_NE(host->last_message.find("Interlaken Pattern"), std::string::npos) << host->last_message;

    dialog({ "&Kiv", "&Save Flight..." }, "Save Flight...", [&](ui::Window& d) {
        d.type(IDC_SAVE_TITLE, "Evening Circuit");
        d.type(IDC_SAVE_DESCRIPTION, "Two circuits, then a full stop landing.");
        d.click("&Ok");
    });
    EXPECT_EQ(profile(flight_path("PILOTS\\Evening Circuit.FLT"), "Main", "Title"), "Evening Circuit");
    dialog({ "&Kiv", "Select &Flight..." }, "Select Flight...", [&](ui::Window& d) {
        list(d);
        d.escape();
    });
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Evening Circuit"), listed.end());

    // The go-to dialog (in metres): a position gone to is written to the folder's configuration, and
    // the next opening reads it again.
    field<uint16_t>(3096) = 2;
    dialog({ "&Kiv", "&Go to...", "Exact &Location..." }, "Go to exact location...", [&](ui::Window& d) {
        d.type(IDC_GOTO_LAT, "N46:30:00");
        d.type(IDC_GOTO_LON, "E007:45:00");
        d.type(IDC_GOTO_ALT, "1500");
        d.type(IDC_GOTO_HDG, "90");
        d.click(IDOK);
    });
    ASSERT_EQ(host->calls("host_place_aircraft").size(), 1u);
    const std::string placed((const char*)host->state() + 1376, 36);
    EXPECT_EQ(profile(config_path(), "Positions", "Position.0"), "46.500000,7.750000,1500.00,90.00");
    std::string offered;
    dialog({ "&Kiv", "&Go to...", "Exact &Location..." }, "Go to exact location...", [&](ui::Window& d) {
        if (d.count(IDC_GOTO_RECENT) == 1) offered = d.item_text(IDC_GOTO_RECENT, 0);
        d.pick(IDC_GOTO_RECENT, 0);
        d.click(IDOK);
    });
    EXPECT_EQ(offered, "N46:30:00.0000 E007:45:00.0000 1500.00 90.00");
    EXPECT_EQ(host->calls("host_place_aircraft").size(), 2u);
    EXPECT_EQ(std::string((const char*)host->state() + 1376, 36), placed) << "the recent position, read again, is the same place";

    // Options: debugging on, written there.
    dialog({ "&Kiv", "Kiv Rivuror &Options..." }, "Kiv Rivuror Options...", [&](ui::Window& d) {
        d.check(IDC_OPTIONS_DEBUG, true);
        d.click("O&k");
    });
    EXPECT_EQ(profile(config_path(), "Main", "EnableDebug"), "1");
    stop();

    // Everything the module wrote is in the host folder, and nothing beside it in the test's own.
    const fs::path folder = vantor::path_from_ansi(dir);
    const fs::path test_root = vantor::path_from_ansi(exe_directory()) / "runs" / "HostFolder.APilotsWholeUseFindsAndWritesItsFilesThere";
    for (const fs::path& f : files_below(test_root))
        EXPECT_EQ(f.native().rfind(folder.native() + L"\\", 0), 0u) << f.string() << " is outside the host folder";
    for (const char* f : { "Kiv_Weather.cfg", "PILOTS\\Evening Circuit.FLT", "MODULES\\Kiv_Weather.dll" })
        EXPECT_TRUE(fs::is_regular_file(folder / f)) << f << " not in the host folder";
}
