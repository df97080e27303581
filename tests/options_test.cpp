// The Options dialog on real configuration files, and the Zavuz rules in the stand-in host's own menu
// with the host's commands, options and padlock procedure.
#include "fixture.h"
#include "ui.h"
#include "dialog_layout.h"
#include "resources/resource.h"
#include <algorithm>
#include <functional>

enum { DIALOG_ACTIVE = 620 };

class Options : public ModuleTest {
protected:
    void options(const std::function<void(ui::Window&)>& steps)
    {
        EXPECT_UI([&] { EXPECT_TRUE(host->choose({ "&Kiv", "Kiv Rivuror &Options..." })); }, [&] {
            auto d = ui::wait_for("Kiv Rivuror Options...");
            steps(d);
            d.wait_closed();
        });
    }
    std::string key(const char* name)
    {
        char v[64];
        GetPrivateProfileStringA("Main", name, "(absent)", v, sizeof v, config_path().c_str());
        return v;
    }
};

// The sizes of a template's icon controls, as the module's resources hold them.
std::vector<std::pair<int, int>> icon_sizes(HMODULE module, int resource)
{
    std::vector<std::pair<int, int>> sizes;
    for (const auto& item : ui::template_items(module, resource))
        if (_stricmp(item.cls.c_str(), "Static") == 0 && (item.style & SS_TYPEMASK) == SS_ICON) sizes.push_back({ item.cx, item.cy });
    return sizes;
}

TEST_F(Options, DialogIsBuiltFromItsTemplate)
{
    const std::vector<ui::ControlSpec> controls = {
        { 2000, "Button", "&Debug", 7, 19, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP },
        { 2001, "Button", "Use &Local Time", 7, 6, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP },
        { 1, "Button", "O&k", 40, 49, 50, 14, BS_DEFPUSHBUTTON },
        { 2, "Button", "&Cancel", 106, 49, 50, 14, 0 },
        { -1, "Static", nullptr, 172, 6, -1, -1, SS_ICON },   // an icon sizes itself to the icon
    };
    start_with_menu();
    options([&](ui::Window& d) {
        ui::check_layout(d.handle(), 200, 70, controls, true);
        // Wine's WoW64 mode here loads no icon resource at all (LoadIcon fails, even for the
        // system's own icons): the icon is seen shown in the 64-bit run only.
        if (sizeof(void*) == 8 && !SendMessageA(GetWindow(d.item(2), GW_HWNDNEXT), STM_GETICON, 0, 0))
            throw ui::Failure("no icon shown");
        d.escape();
    });
    // The template itself gives the icon its size (the window takes the icon's own).
    EXPECT_EQ(icon_sizes(host->module(), IDD_OPTIONS), (std::vector<std::pair<int, int>>{ { 21, 20 } }));
}

TEST_F(Options, OkAppliesAndWritesOnlyWhatChanged)
{
    const char* const config = "[Main]\r\nEnableDebug=TRUE\r\nSystemTime=FALSE\r\nLoadZavuz=0\r\n";
    write_config(config);
    start_with_menu();
    intercept::set_clock(2003, 6, 9, 9, 5, 30);

    // Ok without a change writes nothing and touches neither the clock nor the menu.
    host->clear_journal();
    options([&](ui::Window& d) {
        if (!d.checked(2000) || d.checked(2001)) throw ui::Failure("the boxes do not show the settings");
        d.click("O&k");
    });
    EXPECT_EQ(read_file(config_path()), config);
    for (const char* op : { "host_set_menu_item_state", "host_set_default_time", "host_set_date_time" })
        EXPECT_TRUE(host->calls(op).empty()) << op;

    // Local time on: the computer's clock, the check mark, "1" in the file, flushed to it; silently.
    const auto flushes_since = [](size_t from) {
        const auto& all = intercept::profile_flushes();
        return std::vector<std::string>(all.begin() + (std::min)(from, all.size()), all.end());
    };
    size_t flushed = intercept::profile_flushes().size();
    options([&](ui::Window& d) {
        d.check(2001, true);
        d.click("O&k");
    });
    EXPECT_EQ(flushes_since(flushed), (std::vector<std::string>{ ".\\Kiv_Weather.cfg" })) << "the configuration file, flushed";
    EXPECT_EQ(key("SystemTime"), "1");
    EXPECT_EQ(key("EnableDebug"), "TRUE") << "an unchanged box is not written";
    ASSERT_EQ(host->calls("host_set_date_time").size(), 1u);
    EXPECT_EQ(host->calls("host_set_date_time")[0].args, (std::vector<uint64_t>{ 2003, 160, 9, 5 }));
    EXPECT_TRUE(host->item_state(0x810d).checked);
    EXPECT_TRUE(host->calls("host_show_message").empty());

    // Local time off and debugging off: the host's default clock call, no check mark, "0" twice.
    host->clear_journal();
    options([&](ui::Window& d) {
        if (!d.checked(2000) || !d.checked(2001)) throw ui::Failure("the boxes do not show both settings on");
        d.check(2001, false);
        d.check(2000, false);
        d.enter();
    });
    EXPECT_EQ(key("SystemTime"), "0");
    EXPECT_EQ(key("EnableDebug"), "0");
    ASSERT_EQ(host->calls("host_set_default_time").size(), 1u);
    EXPECT_EQ(host->calls("host_set_default_time")[0].args, (std::vector<uint64_t>{ 12, 0, 0 }));
    EXPECT_FALSE(host->item_state(0x810d).checked);
    // Debugging off takes effect for the next debug line: the diagnostic probe writes none.
    host->command(0x81f0);
    EXPECT_TRUE(intercept::debug_lines().empty());

    // Cancel after toggling both leaves the settings and the file as they were.
    const std::string before = read_file(config_path());
    uint32_t during = 0;
    field<uint32_t>(DIALOG_ACTIVE) = 7;
    flushed = intercept::profile_flushes().size();
    options([&](ui::Window& d) {
        during = field<uint32_t>(DIALOG_ACTIVE);
        d.check(2000, true);
        d.check(2001, true);
        d.click("&Cancel");
    });
    EXPECT_EQ(read_file(config_path()), before);
    EXPECT_TRUE(flushes_since(flushed).empty());
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(field<uint32_t>(DIALOG_ACTIVE), 7u);
    host->command(0x81f0);
    EXPECT_TRUE(intercept::debug_lines().empty()) << "debugging stays off";

    // Debugging on again: the next debug line is written.
    options([&](ui::Window& d) {
        d.check(2000, true);
        d.click("O&k");
    });
    EXPECT_EQ(key("EnableDebug"), "1");
    host->command(0x81f0);
    EXPECT_FALSE(intercept::debug_lines().empty());
}

// ---- the Zavuz rules ----

class Zavuz : public ModuleTest {
protected:
    void choose_rules() { ASSERT_TRUE(host->choose({ "&Views", "Zavuz rules" })); }
    std::vector<std::string> views_menu() const
    {
        std::vector<std::string> items;
        HMENU bar = host->menu_bar();
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            char caption[64] = { 0 };
            GetMenuStringA(bar, i, caption, sizeof caption, MF_BYPOSITION);
            if (std::string(caption) != "&Views") continue;
            HMENU views = GetSubMenu(bar, i);
            for (int j = 0; j < GetMenuItemCount(views); ++j) {
                char item[64] = { 0 };
                GetMenuStringA(views, j, item, sizeof item, MF_BYPOSITION);
                items.push_back(GetMenuState(views, j, MF_BYPOSITION) & MF_SEPARATOR ? "----" : item);
            }
        }
        return items;
    }
    std::vector<uint32_t> options() const { return { host->situational[0], host->situational[1], host->situational[2] }; }
};

TEST_F(Zavuz, NotInstalledWhenTheConfigurationSaysNo)
{
    write_config("[Main]\nLoadZavuz=FALSE\n");
    start_with_menu();
    EXPECT_EQ(views_menu(), (std::vector<std::string>{ "&Cockpit", "&Map" }));
    EXPECT_EQ(host->module_hooks(), 3u);
    host->clear_journal();
    stop();
    EXPECT_EQ(host->calls("host_remove_hook").size(), 3u);
}

TEST_F(Zavuz, TheOldRulesModuleIsReportedAndNothingInstalled)
{
    host->set_addon_present(0x2376, true);
    load();
    std::string message;
    EXPECT_UI([&] { start(); }, [&] {
        auto box = ui::wait_for("Vantor");
        message = box.message();
        box.answer(IDOK);
        box.wait_closed();
    });
    EXPECT_EQ(message, "ERROR: The Kiv_Zavuz.dll is deprecated; remove it from the MODULES directory AFTER you shut down Vantor.");
    host->event(0x36);
    EXPECT_EQ(views_menu(), (std::vector<std::string>{ "&Cockpit", "&Map" }));
    EXPECT_EQ(host->module_hooks(), 4u) << "the three hooks and the tick hook of the menu";
    host->clear_journal();
    stop();
    EXPECT_EQ(host->calls("host_remove_hook").size(), 4u) << "the module's own hooks, none of the rules'";
    EXPECT_EQ(host->module_hooks(), 0u);
}

TEST_F(Zavuz, MenuItemFollowsTheRulesAndTheMode)
{
    start_with_menu();
    EXPECT_EQ(views_menu(), (std::vector<std::string>{ "&Cockpit", "&Map", "----", "Zavuz rules" }));
    const struct {
        int mode;
        bool rules_on;
        std::vector<uint64_t> states;
        bool grayed, checked;
    } cases[] = { { 3, false, { 0 }, false, false }, { 4, false, { 0, 2 }, true, false }, { 3, true, { 1 }, false, true },
                  { 4, true, { 1, 2 }, true, false } };
    bool rules = false;
    for (const auto& c : cases) {
        if (c.rules_on && !rules) {
            host->game_mode = 3;
            host->event(0x40);   // the item comes out of gray first
            choose_rules();
            rules = true;
        }
        host->game_mode = c.mode;
        host->clear_journal();
        host->event(0x40);
        std::vector<uint64_t> states;
        for (const auto& call : host->calls("host_set_menu_item_state"))
            if (call.args[0] == 0xd100) states.push_back(call.args[1]);
        EXPECT_EQ(states, c.states) << "mode " << c.mode;
        EXPECT_EQ(host->item_state(0xd100).grayed, c.grayed) << "mode " << c.mode;
        EXPECT_EQ(host->item_state(0xd100).checked, c.checked) << "mode " << c.mode;
    }
}

TEST_F(Zavuz, OnTheGuardedOptionsStayOffOffTheyComeBack)
{
    const struct {
        std::vector<uint32_t> before;
    } cases[] = { { { 1, 1, 1 } }, { { 0, 0, 0 } }, { { 1, 0, 1 } } };
    start_with_menu();
    for (const auto& c : cases) {
        host->situational[0] = c.before[0];
        host->situational[1] = c.before[1];
        host->situational[2] = c.before[2];
        host->clear_journal();
        choose_rules();
        EXPECT_EQ(options(), (std::vector<uint32_t>{ 0, 0, 0 }));
        EXPECT_EQ(host->calls("host_padlock_release").size(), 1u);
        EXPECT_EQ(host->padlock_slams, 1);
        EXPECT_EQ(host->last_message, "Zavuz rules set.");
        // The host turns them on again; the rules turn them straight back off.
        for (uint32_t command : { 0x1027au, 0x10299u, 0x10297u }) host->carry_out(command);
        EXPECT_EQ(options(), (std::vector<uint32_t>{ 0, 0, 0 }));
        for (uint32_t command : { 0x10294u, 0x10295u, 0x102ddu }) host->carry_out(command);
        EXPECT_FALSE(host->padlocked);
        EXPECT_EQ(host->padlock_slams, 4);
        host->carry_out(0x10300);   // not watched: left alone
        choose_rules();
        EXPECT_EQ(options(), c.before) << "switched off: what was on comes back";
        EXPECT_EQ(host->last_message, "Zavuz rules cleared.");
        // Off: the host's commands are not answered.
        host->carry_out(0x1027a);
        host->carry_out(0x10294);
        EXPECT_EQ(host->situational[0], 1u);
        EXPECT_TRUE(host->padlocked);
        host->padlock_slams = 0;
    }
}

// Each watched command, carried out by the host alone while the rules are on, gets its own answer.
TEST_F(Zavuz, EachWatchedCommandGetsItsOwnAnswer)
{
    const struct {
        uint32_t command;
        std::vector<std::string> answer;
    } cases[] = {
        { 0x1027a, { "host_show_tactical_display" } },
        { 0x10294, { "host_padlock_release", "host_padlock_slam" } },
        { 0x10295, { "host_padlock_release", "host_padlock_slam" } },
        { 0x102dd, { "host_padlock_release", "host_padlock_slam" } },
        { 0x10297, { "host_toggle_option_word2" } },
        { 0x10299, { "host_toggle_option_word1" } },
        { 0x10296, {} },
    };
    start_with_menu();
    choose_rules();
    for (const auto& c : cases) {
        const int slams = host->padlock_slams;
        host->clear_journal();
        host->carry_out(c.command);
        std::vector<std::string> answer;
        for (const auto& call : host->journal())
            if (call.name.rfind("host_", 0) == 0 && call.name != "host_get_situational_options") answer.push_back(call.name);
        EXPECT_EQ(answer, c.answer) << std::hex << c.command;
        EXPECT_EQ(host->padlock_slams - slams, c.answer.size() == 2 ? 1 : 0) << std::hex << c.command;
    }
}

// Switched off, an option comes back on only when it was on at switching on and is off now: one the
// host has turned on meanwhile by other means is not toggled off again.
TEST_F(Zavuz, SwitchedOffAnOptionIsToggledOnlyWhenItIsOff)
{
    const struct {
        uint32_t at_on, live_at_off, after;
    } cases[] = { { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 }, { 0, 0, 0 } };
    start_with_menu();
    for (const auto& c : cases) {
        host->situational[1] = host->situational[2] = c.at_on;
        choose_rules();
        host->situational[1] = host->situational[2] = c.live_at_off;
        choose_rules();
        EXPECT_EQ(host->situational[1], c.after) << "word 1, on at switching on " << c.at_on << ", at off " << c.live_at_off;
        EXPECT_EQ(host->situational[2], c.after) << "word 2, on at switching on " << c.at_on << ", at off " << c.live_at_off;
    }
}

// Stopping a module whose rules are installed leaves no hook of it registered: a host that unloads
// the module would otherwise call into freed code.
TEST_F(Zavuz, StopLeavesNoHookOfTheRules)
{
    start_with_menu();
    choose_rules();
    EXPECT_EQ(host->module_hooks(), 5u) << "the module's three and the rules' two";
    host->clear_journal();
    stop();
    EXPECT_EQ(host->module_hooks(), 0u);
    EXPECT_EQ(host->calls("host_remove_hook").size(), 5u);
}

TEST_F(Zavuz, WithoutTheHostsOptionsOnlyTheSwitchChanges)
{
    start_with_menu();
    host->situational_present = false;
    choose_rules();
    EXPECT_TRUE(host->calls("host_show_message").empty());
    EXPECT_EQ(host->padlock_slams, 0);
    host->situational_present = true;
    host->clear_journal();
    host->event(0x40);
    std::vector<uint64_t> first;
    for (const auto& c : host->calls("host_set_menu_item_state"))
        if (c.args[0] == 0xd100 && first.empty()) first = c.args;
    EXPECT_EQ(first, (std::vector<uint64_t>{ 0xd100, 1 })) << "the rules are on";
    // Off again while the host has no record: nothing is shown, nothing is turned back on.
    host->situational_present = false;
    host->situational[0] = 0;
    host->clear_journal();
    choose_rules();
    EXPECT_TRUE(host->calls("host_show_message").empty());
    EXPECT_TRUE(host->calls("host_show_tactical_display").empty());
    host->event(0x40);
    first.clear();
    for (const auto& c : host->calls("host_set_menu_item_state"))
        if (c.args[0] == 0xd100 && first.empty()) first = c.args;
    EXPECT_EQ(first, (std::vector<uint64_t>{ 0xd100, 0 })) << "the rules are off";
}

// The host's padlock procedure may fault: the fault is absorbed, the procedure is never called again
// in the run, and the rest of the rules carry on. Each run first shows that the procedure is reached.
TEST_F(Zavuz, APadlockProcedureThatFaultsIsAbsorbedAndNotCalledAgain)
{
    using Padlock = vantor::Host::Padlock;
    const struct {
        const char* name;
        Padlock fault;
        int cleanups;   // the procedure's own frame is told of the unwind
    } cases[] = { { "access violation", Padlock::access_violation, 0 },
                  { "illegal instruction", Padlock::illegal_instruction, 0 },
                  { "noncontinuable exception", Padlock::noncontinuable, 0 },
                  { "fault in a frame that cleans up", Padlock::cleaning_up, 1 },
                  { "nothing at the address", Padlock::unmapped, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        host = std::make_unique<vantor::Host>(dir);
        ASSERT_TRUE(host->set_padlock(Padlock::procedure));
        start_with_menu();
        choose_rules();
        ASSERT_EQ(host->padlock_slams, 1) << "the procedure is reached";
        ASSERT_TRUE(host->set_padlock(c.fault));
        host->carry_out(0x10294);
        EXPECT_EQ(host->padlock_slams, 1);
        EXPECT_EQ(host->padlock_cleanups, c.cleanups);
        host->carry_out(0x1027a);
        EXPECT_EQ(host->situational[0], 0u) << "the rules carry on";
        // The procedure is sound again, but the module no longer calls it.
        ASSERT_TRUE(host->set_padlock(Padlock::procedure));
        host->carry_out(0x10295);
        EXPECT_EQ(host->calls("host_padlock_release").size(), 3u);
        EXPECT_EQ(host->padlock_slams, 1) << "never called again in this run";
        choose_rules();
        EXPECT_EQ(host->last_message, "Zavuz rules cleared.");
        stop();
    }
}

// An exception the procedure raises and handles itself is no fault: the guard sees only what the
// procedure leaves unhandled.
TEST_F(Zavuz, APadlockProcedureThatHandlesItsOwnExceptionIsNoFault)
{
    ASSERT_TRUE(host->set_padlock(vantor::Host::Padlock::talking));
    start_with_menu();
    choose_rules();
    host->carry_out(0x10294);
    EXPECT_EQ(host->debug_exceptions_seen, 2) << "the debug channel raised its exception each time";
    EXPECT_EQ(host->padlock_slams, 2) << "and the procedure ran to its end each time";
    stop();
}
