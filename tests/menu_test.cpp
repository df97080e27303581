// The &Kiv menu on the stand-in host's real menu bar: installation, states by mode and settings.
#include "fixture.h"
#include "ui.h"
#include "ai_playr/mission.h"
#include <set>

using Menu = ModuleTest;

// The expected tree as shape() prints it: two spaces of indent per level, the caption, one space,
// then the item's ID in hex as the tree itself writes it, with "----" for separators. The
// comparison is exact text, so the order of items, their nesting, the access-key ampersands and
// the hex digits' case must all match the installed menu.
static const char* const kTree =
    "&Kiv 8100\n"
    "  Select &Flight... 8102\n  &Reset Flight 8103\n  &Save Flight... 8104\n  ----\n"
    "  &Go to... 8200\n"
    "    Main &Screen... 8201\n    ----\n    Fr&ee Flight... 8202\n    &Quick Combat... 8203\n"
    "    Single &Missions... 8204\n    ----\n    Mission &Builder... 8208\n    Advanced &Info... 8207\n    ----\n"
    "    &Advanced Scenery... 8209\n    Exact &Location... 820A\n"
    "  T&ime And Rivuror... 810C\n  Set &Local Time 810D\n  ----\n"
    "  Nav Ra&dios... 8113\n  &Communications... 8114\n  Auto&pilot... 8115\n  ----\n"
    "  Si&mulation Rate 8300\n"
    "    &Slowest 8301\n    &Half Speed 8302\n    &Normal 8303\n    &2x Speed 8304\n    &4x Speed 8305\n"
    "    &8x Speed 8306\n    &16x Speed 8307\n    &32x Speed 8308\n    &64x Speed 8309\n    &Fastest 830A\n"
    "  ----\n"
    "  &Tactical Display... 8400\n"
    "    &Off 8401\n    ----\n    &Air 8402\n    &Sea 8403\n    &Ground 8404\n    &Vehicles 8405\n"
    "  &Wingmen... 8600\n    &Help me 8601\n    &Attack 8602\n    &Rejoin 8603\n    &Split 8604\n"
    "  C&heats... 8700\n"
    "    &Allow slew 8701\n    &One shot kill 8702\n    &Free warp 8703\n    &Bomb trainer 8704\n    ----\n"
    "    R&eset Damage 8705\n    A&lien Death Ray! 8706\n"
    "  ----\n  Kiv Rivuror &Options... 810E\n  &About Kiv Rivuror... 810F\n";

// The tree without states, with single spaces between caption and ID.
static std::string shape(const std::string& tree)
{
    std::string out, line;
    // A newline is appended so that the last line is flushed even when the tree does not end in
    // one.
    for (char c : tree + "\n") {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!line.empty()) {
            // Every occurrence of each state marker is removed, so a line that carries both
            // "grayed" and "checked" comes out the same as a plain one.
            for (const char* st : { "  grayed", "  checked" }) {
                size_t p;
                while ((p = line.find(st)) != std::string::npos) line.erase(p, strlen(st));
            }
            // The leading spaces are counted and kept, so the depth of each item still takes part
            // in the comparison.
            size_t indent = line.find_first_not_of(' ');
            std::string body = line.substr(indent);
            // The ID is taken as the text after the last space. For "  &Kiv   8100", the caption
            // "&Kiv  " loses its trailing blanks and the body becomes "&Kiv 8100".
            size_t last = body.find_last_of(' ');
            if (body != "----") {
                std::string caption = body.substr(0, last);
                caption.erase(caption.find_last_not_of(' ') + 1);
                body = caption + " " + body.substr(last + 1);
            }
            out += std::string(indent, ' ') + body + "\n";
        }
        line.clear();
    }
    return out;
}

static std::vector<std::string> bar_captions(HMENU bar)
{
    std::vector<std::string> v;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        // The buffer starts zeroed, so an item whose text cannot be read shows up as an empty
        // caption instead of leftover bytes. Captions longer than 63 characters are cut off.
        char t[64] = { 0 };
        GetMenuStringA(bar, i, t, sizeof t, MF_BYPOSITION);
        v.push_back(t);
    }
    return v;
}

TEST_F(Menu, InstalledBeforeHelpWithEveryItemAndUsableOnThe15thTick)
{
    start();
    // Before event 0x36 the module has added nothing, so the host's tree is empty.
    EXPECT_EQ(host->menu_tree(), "");
    host->event(0x36);
    EXPECT_EQ(bar_captions(host->menu_bar()),
              (std::vector<std::string>{ "&Flight", "&World", "&Aircraft", "&Views", "&Options", "&Kiv", "&Help" }));
    EXPECT_EQ(shape(host->menu_tree()), kTree);
    EXPECT_TRUE(host->item_state(0x8100).grayed);
    // Item 0x8100 stays grayed through 14 ticks and becomes usable on the 15th.
    for (int i = 0; i < 14; ++i) host->tick();
    EXPECT_TRUE(host->item_state(0x8100).grayed) << "still grayed after 14 ticks";
    host->tick();
    EXPECT_FALSE(host->item_state(0x8100).grayed);
    EXPECT_EQ(host->hooks(0x01).size(), 0u) << "the enabling hook goes once its work is done";

    // Installing again grays the menu for another 15 ticks; it is not duplicated.
    host->event(0x36);
    EXPECT_TRUE(host->item_state(0x8100).grayed);
    // A second installation still leaves seven entries on the bar, so "&Kiv" is not inserted
    // twice.
    EXPECT_EQ(bar_captions(host->menu_bar()).size(), 7u);
    for (int i = 0; i < 14; ++i) host->tick();
    EXPECT_TRUE(host->item_state(0x8100).grayed);
    host->tick();
    EXPECT_FALSE(host->item_state(0x8100).grayed);
}

TEST_F(Menu, SecondInstallationBeforeTheMenuCameAliveRestartsTheCount)
{
    start();
    host->event(0x36);
    for (int i = 0; i < 10; ++i) host->tick();
    host->event(0x36);
    // Installing again while the first count is still running leaves one enabling hook, not two.
    EXPECT_EQ(host->hooks(0x01).size(), 1u);
    // The count restarts at the second installation: 10 ticks before it plus 14 after it still
    // leave the menu grayed.
    for (int i = 0; i < 14; ++i) host->tick();
    EXPECT_TRUE(host->item_state(0x8100).grayed);
    host->tick();
    EXPECT_FALSE(host->item_state(0x8100).grayed);
    EXPECT_EQ(host->hooks(0x01).size(), 0u);
}

struct ModeCase {
    int mode;
    // Each item in `decided` that is not in this set must be enabled for the mode.
    std::set<int> grayed;   // of the items the mode decides
};

TEST_F(Menu, RefreshGraysWhatTheGameModeCloses)
{
    const int decided[] = { 0x8201, 0x8202, 0x8203, 0x8204, 0x8300, 0x8400, 0x8600, 0x8700, 0x8706 };
    // Mode 4 comes again after mode 5 to show that a refresh enables items as well as graying
    // them. 0x8201, 0x8203, 0x8204, 0x8300 and 0x8700 are grayed in mode 5 and must be usable
    // again. Mode 7 expects nothing grayed.
    const ModeCase cases[] = {
        { 0, {} },
        { 1, { 0x8204 } },
        { 2, {} },
        { 3, { 0x8203, 0x8706 } },
        { 4, { 0x8202, 0x8400, 0x8600, 0x8706 } },
        { 5, { 0x8300, 0x8600, 0x8700, 0x8201, 0x8202, 0x8203, 0x8204 } },
        { 4, { 0x8202, 0x8400, 0x8600, 0x8706 } },   // after 5: what 5 closed opens again
        { 7, {} },
    };
    start_with_menu();
    for (const auto& c : cases) {
        host->game_mode = c.mode;
        host->event(0x40);
        for (int item : decided)
            EXPECT_EQ(host->item_state(item).grayed, c.grayed.count(item) == 1)
                << "mode " << c.mode << " item " << std::hex << item;
    }
}

// Free flight leaves the tactical checks as they were, mode 5 the cheat checks.
TEST_F(Menu, SomeModesSkipTheTacticalOrCheatRefresh)
{
    start_with_menu();
    Mission* m = host->create_mission();
    // Cheat flag 0 set and tactical filter 2: in mode 1 both refreshes run, giving 0x8701 and
    // 0x8404 checked, the starting point for the two modes that follow.
    m->cheats = { 1, 0, 0, 0 };
    host->situational[0] = 1;
    host->tactical_filter = 2;
    host->game_mode = 1;
    host->event(0x40);
    ASSERT_TRUE(host->item_state(0x8404).checked);
    ASSERT_TRUE(host->item_state(0x8701).checked);

    host->tactical_filter = 3;
    m->cheats = { 0, 0, 0, 0 };
    host->game_mode = 4;
    host->event(0x40);
    // The filter has moved to 3, yet 0x8404 stays checked because mode 4 leaves the tactical
    // checks alone.
    EXPECT_TRUE(host->item_state(0x8404).checked) << "no tactical refresh in mode 4";
    EXPECT_FALSE(host->item_state(0x8701).checked) << "the cheat refresh runs in mode 4";

    m->cheats = { 1, 0, 0, 0 };
    host->game_mode = 5;
    host->event(0x40);
    EXPECT_FALSE(host->item_state(0x8701).checked) << "no cheat refresh in mode 5";
    // With filter 3, mode 5's tactical refresh moves the check to 0x8405.
    EXPECT_TRUE(host->item_state(0x8405).checked) << "the tactical refresh runs in mode 5";
}

TEST_F(Menu, ResetFlightAutopilotAndNavRadiosFollowFlightAndAircraft)
{
    struct Case {
        const char* flight;
        bool reset_grayed;
    } flights[] = { { "defair", true }, { "DefGnd", true }, { "Interlaken", false }, { "", false }, { "DEFAIR2", false } };
    start_with_menu();
    for (const auto& c : flights) {
        host->event(0x24, (uintptr_t)c.flight);
        host->event(0x40);
        EXPECT_EQ(host->item_state(0x8103).grayed, c.reset_grayed) << c.flight;
    }
    // Each field is read at its own offset: the bytes on either side of both are set.
    for (unsigned offset : { 1884u, 1892u, 1944u, 1952u }) field<uint32_t>(offset) = 0xFFFFFFFF;
    // 1888 decides Autopilot (0 grays it) and 1948 decides Nav Radios (0 grays it). The two cases
    // swap the values, so each item's state must follow its own field.
    field<uint32_t>(1888) = 0;
    field<uint32_t>(1948) = 1;
    host->event(0x40);
    EXPECT_TRUE(host->item_state(0x8115).grayed);
    EXPECT_FALSE(host->item_state(0x8113).grayed);
    field<uint32_t>(1888) = 1;
    field<uint32_t>(1948) = 0;
    host->event(0x40);
    EXPECT_FALSE(host->item_state(0x8115).grayed);
    EXPECT_TRUE(host->item_state(0x8113).grayed);
}

static int checked_rate(vantor::Host& h)
{
    // The result is 0 when no rate item is checked, the ID when exactly one is, and -1 when more
    // than one is; once found is -1 it stays nonzero and keeps -1.
    int found = 0;
    for (int id = 0x8301; id <= 0x830a; ++id)
        if (h.item_state(id).checked) found = found ? -1 : id;
    return found;
}

TEST_F(Menu, RateOutsideTheTableBecomesNormal)
{
    struct Case {
        uint16_t rate;
        int item;
        uint16_t after;
    } cases[] = { { 300, 0x8303, 256 }, { 0, 0x8303, 256 }, { 64, 0x8301, 64 }, { 1024, 0x8305, 1024 },
                  { 32768, 0x830a, 32768 }, { 65535, 0x8303, 256 } };
    start_with_menu();
    for (const auto& c : cases) {
        field<uint16_t>(3098) = c.rate;
        host->event(0x40);
        EXPECT_EQ(checked_rate(*host), c.item) << c.rate;
        EXPECT_EQ(field<uint16_t>(3098), c.after) << c.rate;
    }
}

TEST_F(Menu, TacticalDisplayCheckFollowsTheHost)
{
    struct Case {
        bool present;
        uint32_t shown;
        bool filter_known;
        int filter;
        int checked;   // 0: none
    } cases[] = {
        { false, 0, true, 0, 0 },     { true, 0, true, 2, 0x8401 }, { true, 1, true, 0, 0x8402 },
        { true, 1, true, 3, 0x8405 }, { true, 1, true, 7, 0x8401 }, { true, 1, true, -1, 0x8401 },
        { true, 1, false, 2, 0x8401 },
    };
    start_with_menu();
    host->game_mode = 1;
    for (const auto& c : cases) {
        host->situational_present = c.present;
        host->situational[0] = c.shown;
        host->tactical_filter_known = c.filter_known;
        host->tactical_filter = c.filter;
        host->event(0x40);
        int found = 0;
        for (int id = 0x8401; id <= 0x8405; ++id)
            if (host->item_state(id).checked) found = found ? -1 : id;
        EXPECT_EQ(found, c.checked) << "present " << c.present << " shown " << c.shown << " filter " << c.filter;
    }
}

TEST_F(Menu, CheatChecksFollowTheMissionsFlags)
{
    // Add-on 0x2379 is marked absent so that it cannot affect the bomb trainer check (see the next
    // test).
    host->set_addon_present(0x2379, false);
    start_with_menu();
    host->event(0x40);
    for (int id = 0x8701; id <= 0x8704; ++id) EXPECT_FALSE(host->item_state(id).checked) << "no mission";

    Mission* m = host->create_mission();
    // The four flags map in order onto 0x8701 to 0x8704.
    m->cheats = { 1, 0, 1, 1 };
    host->event(0x40);
    EXPECT_TRUE(host->item_state(0x8701).checked);
    EXPECT_FALSE(host->item_state(0x8702).checked);
    EXPECT_TRUE(host->item_state(0x8703).checked);
    EXPECT_TRUE(host->item_state(0x8704).checked);

    // Each flag turned over, each check with it: every one of the four is refreshed.
    m->cheats = { 0, 1, 0, 0 };
    host->event(0x40);
    const bool flipped[] = { false, true, false, false };
    for (int id = 0x8701; id <= 0x8704; ++id) EXPECT_EQ(host->item_state(id).checked, flipped[id - 0x8701]) << std::hex << id;
}

TEST_F(Menu, BombTrainerIsNotCheckedWhileAddon2379IsLoaded)
{
    host->set_addon_present(0x2379, true);
    start_with_menu();
    host->create_mission()->cheats = { 0, 0, 0, 1 };
    host->event(0x40);
    // With add-on 0x2379 present, the flag alone does not check Bomb Trainer.
    EXPECT_FALSE(host->item_state(0x8704).checked);
}

TEST_F(Menu, SetLocalTimeIsCheckedInLocalTimeMode)
{
    // SystemTime=1 in the module's configuration selects local time mode.
    write_config("[Main]\nSystemTime=1\n");
    start_with_menu();
    host->event(0x40);
    EXPECT_TRUE(host->item_state(0x810d).checked);
}

TEST_F(Menu, PilotChoosesItemsByClickOrAccessKeysButNotWhileGrayed)
{
    start();
    host->event(0x36);
    EXPECT_FALSE(host->choose({ "&Kiv", "Si&mulation Rate", "&4x Speed" })) << "the menu is grayed at first";
    // A refused choice leaves the rate field at its starting 0.
    EXPECT_EQ(field<uint16_t>(3098), 0);
    for (int i = 0; i < 15; ++i) host->tick();

    EXPECT_TRUE(host->choose({ "&Kiv", "Si&mulation Rate", "&4x Speed" }));
    EXPECT_EQ(field<uint16_t>(3098), 1024);
    EXPECT_TRUE(host->item_state(0x8305).checked);

    // The keys follow each level's ampersand: k for &Kiv, m for Si&mulation Rate, f for &Fastest.
    EXPECT_TRUE(host->choose_keys("kmf"));   // Kiv, Simulation Rate, Fastest
    EXPECT_EQ(field<uint16_t>(3098), 32768);
    EXPECT_TRUE(host->item_state(0x830a).checked);
    EXPECT_FALSE(host->item_state(0x8305).checked);

    host->game_mode = 5;
    host->event(0x40);
    // Mode 5 grays 0x8300, so the keys reach no item and the rate stays 32768.
    EXPECT_FALSE(host->choose_keys("kmn")) << "mode 5 closes the rate submenu";
    EXPECT_EQ(field<uint16_t>(3098), 32768);
}

// The pilot's keys go through Windows' own menu loop on the host's window: Alt+K opens "&Kiv",
// M the rate submenu, 4 chooses "&4x Speed"; Windows sends the item's ID, the host hands it on.
// The keys arrive as the characters the keyboard's translation makes of them.
TEST_F(Menu, AccessKeysThroughTheWindowsMenuLoop)
{
    start_with_menu();
    HWND w = host->main_window();
    // The window is shown so that its menus open on screen, where ui::menus_shown counts them.
    ShowWindow(w, SW_SHOW);
    std::string failure = ui::drive(
        [&] {
            // The host's message loop, until the command came through or time is up.
            for (int waited = 0, limit = ui::scaled(5000); waited < limit && field<uint16_t>(3098) != 1024; waited += 10) {
                MSG m;
                while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
                Sleep(10);
            }
        },
        [&] {
            // Each key once the menu it goes to is on the screen, however long that takes here.
            PostMessageA(w, WM_SYSCHAR, 'k', 0x20000001);   // Alt+K
            ui::until([] { return ui::menus_shown() >= 1; }, "the Kiv menu to open");
            // Each key is posted only after its menu is counted as open. Sent earlier, it could
            // reach the window before the menu loop is there to read it as an access key.
            PostMessageA(w, WM_CHAR, 'm', 1);
            ui::until([] { return ui::menus_shown() >= 2; }, "the rate submenu to open");
            PostMessageA(w, WM_CHAR, '4', 1);
        });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(field<uint16_t>(3098), 1024);
    EXPECT_TRUE(host->item_state(0x8305).checked);
    // The module's last state call checked 0x8305, the item the menu loop chose.
    EXPECT_EQ(host->calls("host_set_menu_item_state").back().args, (std::vector<uint64_t>{ 0x8305, 1 }));
}
