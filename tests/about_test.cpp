// The About box: the user's aircraft in the stand-in host's model control, Next in random and list
// order, the Style choice in the configuration file, and the list always handed back.
#include "fixture.h"
#include "ui.h"
#include "dialog_layout.h"
#include "resources/resource.h"
#include <atomic>
#include <functional>
#include <optional>
#include <string.h>

enum { DIALOG_ACTIVE = 620, USER_AIRCRAFT = 4576 };

class About : public ModuleTest {
protected:
    void about(const std::function<void(ui::Window&)>& steps)
    {
        if (!started) start_with_menu();
        EXPECT_UI([&] { EXPECT_TRUE(host->choose({ "&Kiv", "&About Kiv Rivuror..." })); }, [&] {
            auto d = ui::wait_for("About Kiv Rivuror...");
            steps(d);
            d.wait_closed();
        });
    }
    // Clicks Next and returns the title shown then.
    static std::string next(ui::Window& d)
    {
        if (!d.command(IDC_ABOUT_NEXT, BN_CLICKED)) throw ui::Failure("Next did not return");
        return d.text(IDC_ABOUT_TITLE);
    }
    std::string style() const
    {
        char v[16];
        GetPrivateProfileStringA("Main", "SequentialAircraftDisplay", "(absent)", v, sizeof v, config_path().c_str());
        return v;
    }
    // What the model control shows: the title of its record, or "" for none.
    std::string modelled(const ui::Window& d) const
    {
        auto it = host->model_views.find(d.item(IDC_ABOUT_MODEL));
        return it == host->model_views.end() || !it->second.record ? "" : (const char*)it->second.record;
    }
};

TEST_F(About, DialogIsBuiltFromItsTemplate)
{
    const std::vector<ui::ControlSpec> controls = {
        { 1, "Button", "&Ok", 222, 155, 50, 14, BS_DEFPUSHBUTTON },
        { -1, "Static", nullptr, 22, 13, -1, -1, SS_ICON },
        { -1, "Static", "Kiv Rivuror Version 7.5.7.3067\nAn add-on module for the Vantor flight simulator\n\n"
                        "Written and kept by the Kiv_Weather developers", 59, 7, 213, 34, 0 },
        { 1000, "VNTDLG3D", "Visual_Model", 7, 43, 150, 110, WS_BORDER },
        { 1001, "Static", "Click &Next to view a randomly selected aircraft from your collection.", 165, 58, 100, 35, 0 },
        { -1, "Button", " Style ", 165, 104, 107, 41, BS_GROUPBOX },
        { 1002, "Button", "&Random", 176, 116, 43, 10, BS_AUTORADIOBUTTON },
        { 1003, "Button", "&Sequential", 176, 130, 49, 10, BS_AUTORADIOBUTTON },
        { 1005, "Static", "Valley Courier (R)", 7, 158, 150, 10, SS_SUNKEN },
        { 1004, "Button", "&Next", 165, 155, 50, 14, 0 },
        { -1, "Button", "", 7, 169, 265, 46, BS_GROUPBOX },
        { -1, "Static", nullptr, 12, 176, 255, 10, 0 },
        { -1, "Static", nullptr, 12, 187, 255, 24, 0 },
    };
    HWND focused = NULL, ok = NULL;
    about([&](ui::Window& d) {
        ui::check_layout(d.handle(), 279, 223, controls, true);
        focused = ui::focused_in(d.handle());
        ok = d.item(IDOK);
        d.escape();
    });
    EXPECT_EQ(focused, ok) << "the box opens with the focus on its first control";
    std::vector<std::pair<int, int>> icons;
    for (const auto& item : ui::template_items(host->module(), IDD_ABOUT))
        if (_stricmp(item.cls.c_str(), "Static") == 0 && (item.style & SS_TYPEMASK) == SS_ICON) icons.push_back({ item.cx, item.cy });
    EXPECT_EQ(icons, (std::vector<std::pair<int, int>>{ { 21, 20 } })) << "the template gives the icon its size";
}

TEST_F(About, ShowsTheUsersAircraftAndPagesThroughTheListInOrder)
{
    field<uint32_t>(DIALOG_ACTIVE) = 0;
    std::vector<std::string> titles, models;
    std::string instructions;
    bool zapped = false;
    uint32_t during = 0;
    about([&](ui::Window& d) {
        during = field<uint32_t>(DIALOG_ACTIVE);
        titles.push_back(d.text(IDC_ABOUT_TITLE));
        models.push_back(modelled(d));
        auto view = host->model_views.find(d.item(IDC_ABOUT_MODEL));
        if (view != host->model_views.end() && view->second.record) {
            const uint8_t* r = view->second.record;
            static const uint8_t zero[16] = {};
            zapped = memcmp(r + 2572, zero, 16) == 0 && memcmp(r + 2592, zero, 16) == 0;
        }
        d.click("&Sequential");
        ui::until([&] { return d.text(IDC_ABOUT_INSTRUCTIONS).find("next aircraft in your collection") != std::string::npos; },
                  "the instructions for the list order");
        instructions = d.text(IDC_ABOUT_INSTRUCTIONS);
        for (int i = 0; i < 3; ++i) {
            titles.push_back(next(d));
            // The model control follows at the next timer step.
            ui::until([&] { return !modelled(d).empty() && titles.back().rfind(modelled(d), 0) == 0; },
                      "the model control to follow");
            models.push_back(modelled(d));
        }
        d.escape();
    });
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(field<uint32_t>(DIALOG_ACTIVE), 0u);
    EXPECT_EQ(titles, (std::vector<std::string>{ "Valley Courier (R)", "Lakeside Floatplane (M)", "Ridge Racer (R)",
                                                 "Kiv Trainer (R)" }))
        << "the user's aircraft first, then the list's order, wrapping after the last";
    EXPECT_EQ(models, (std::vector<std::string>{ "Valley Courier", "Lakeside Floatplane", "Ridge Racer", "Kiv Trainer" }));
    EXPECT_TRUE(zapped) << "the record's two blocks are cleared before it is shown";
    EXPECT_EQ(instructions, "Click &Next to view the next aircraft in your collection.");
    EXPECT_EQ(style(), "1") << "Sequential chosen, closed with Escape";
    EXPECT_EQ(intercept::profile_flushes(), (std::vector<std::string>{ ".\\Kiv_Weather.cfg" })) << "and flushed to the file";
    EXPECT_TRUE(host->aircraft_lists.empty()) << "the list was handed back";
    auto steps = host->calls("host_model_view");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().args[0], 2u) << "the model control is stopped before the box closes";
    // The list is asked for with the arguments 0 and 1, the user's aircraft's title with 1 and its
    // record in the state block.
    auto lists = host->calls("host_get_aircraft_list");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(std::vector<uint64_t>(lists[0].args.begin() + 2, lists[0].args.end()), (std::vector<uint64_t>{ 0, 1 }));
    auto asked = host->calls("host_get_aircraft_title");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args[0], (uint64_t)(uintptr_t)&field<uint8_t>(USER_AIRCRAFT));
    EXPECT_EQ(asked[0].args[1], 1u);
}

TEST_F(About, RandomNeverShowsTheSameAircraftTwiceInARow)
{
    std::vector<std::string> titles;
    about([&](ui::Window& d) {
        titles.push_back(d.text(IDC_ABOUT_TITLE));
        for (int i = 0; i < 12; ++i) titles.push_back(next(d));
        d.click("&Ok");
    });
    ASSERT_EQ(titles.size(), 13u);
    for (size_t i = 1; i < titles.size(); ++i) EXPECT_NE(titles[i], titles[i - 1]) << "press " << i;
    EXPECT_EQ(style(), "0") << "Random chosen, closed with Ok";
}

// The About box's animation timer, as the module sets it, and its ticks as the dialog's thread takes
// them. Each tick is counted when the thread takes it from its queue, before it is dispatched, so the
// ticks before it have been dispatched in full: the host's counts read there are those of exactly
// that many ticks, whatever the machine's speed. Only the ticks of the shown dialog count: the
// dialog's loop shows it once its queue is first empty, and on a slow machine the first tick can
// already be due then (a timer message is taken before the queue counts as empty); a step of a
// hidden window is not drawn, as nothing of it is.
static UINT g_timer_period;
static HWND g_timer_window;
static UINT_PTR g_timer_id;
static UINT_PTR WINAPI recording_SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC procedure)
{
    g_timer_period = period;
    g_timer_window = window;
    g_timer_id = id;
    return SetTimer(window, id, period, procedure);
}

struct TickCount {
    int ticks = 0;   // ticks dispatched in full
    int steps = 0;   // the host's animation steps then
    int drawn = 0;   // ... and those of them drawn before they returned
};
static std::atomic<int> g_ticks_taken;   // of the shown dialog
static TickCount g_at_first_tick, g_at_last_tick;
static vantor::Host* g_counted_host;
static LRESULT CALLBACK count_ticks(int code, WPARAM removed, LPARAM message)
{
    const MSG* m = (const MSG*)message;
    if (code == HC_ACTION && removed == PM_REMOVE && m->message == WM_TIMER && m->hwnd == g_timer_window &&
        m->wParam == g_timer_id && g_counted_host && IsWindowVisible(m->hwnd)) {
        const TickCount now = { g_ticks_taken.load(), g_counted_host->model_steps, g_counted_host->model_steps_drawn };
        if (now.ticks == 0) g_at_first_tick = now;
        g_at_last_tick = { now.ticks, now.steps - g_at_first_tick.steps, now.drawn - g_at_first_tick.drawn };
        ++g_ticks_taken;
    }
    return CallNextHookEx(NULL, code, removed, message);
}

// Counts the About box's timer ticks on this thread (the dialog's) while it lives.
class TickCounter {
public:
    explicit TickCounter(vantor::Host* host)
    {
        g_timer_window = NULL;
        g_ticks_taken = 0;
        g_at_first_tick = g_at_last_tick = {};
        g_counted_host = host;
        hook_ = SetWindowsHookExA(WH_GETMESSAGE, count_ticks, NULL, GetCurrentThreadId());
    }
    ~TickCounter()
    {
        UnhookWindowsHookEx(hook_);
        g_counted_host = nullptr;
    }
    bool hooked() const { return hook_ != NULL; }

private:
    HHOOK hook_;
};

// Each tick of the timer turns the model one step, and each step is drawn; counted in ticks taken,
// not in time, so that a slow or loaded machine, which takes fewer ticks, counts as well.
TEST_F(About, TheModelTurnsOneStepEveryTimerTick)
{
    start_with_menu();
    g_timer_period = 0;
    ASSERT_TRUE(intercept::patch_import(host->module(), "user32.dll", "SetTimer", (void*)&recording_SetTimer));
    TickCounter counter(host.get());
    ASSERT_TRUE(counter.hooked());
    about([&](ui::Window& d) {
        ui::until([&] { return g_ticks_taken >= 6; }, "six timer ticks");
        d.escape();
    });
    const TickCount at = g_at_last_tick;
    EXPECT_GE(at.ticks, 5);
    EXPECT_EQ(at.steps, at.ticks) << "one animation step for every tick";
    EXPECT_EQ(at.drawn, at.steps) << "every step drawn with the aircraft";
    for (const auto& c : host->calls("host_model_view"))
        if (c.args[0] == 3) EXPECT_EQ(c.args[2], 0u) << "a step names the record, not the control";
    EXPECT_EQ(g_timer_period, 50u) << "milliseconds between steps";
}

// Without the user's aircraft (no title, or a title not in the list) the first aircraft is shown,
// and Next in list order goes on from the aircraft chosen last, also from an earlier opening.
TEST_F(About, WithoutTheUsersAircraftTheFirstIsShown)
{
    write_config("[Main]\nSequentialAircraftDisplay=1\n");
    start_with_menu();
    std::vector<std::string> shown;
    for (const char* user : { "", "A plane of another collection", "" }) {
        host->user_aircraft_title = user;
        about([&](ui::Window& d) {
            shown.push_back(d.text(IDC_ABOUT_TITLE));
            shown.push_back(next(d));
            d.escape();
        });
    }
    EXPECT_EQ(shown, (std::vector<std::string>{ "Kiv Trainer (R)", "Alpine Glider (M)", "Kiv Trainer (R)", "Valley Courier (R)",
                                                "Kiv Trainer (R)", "Lakeside Floatplane (M)" }));
}

// The pilot's aircraft is found in the list whatever its letter case; Random, clicked, is stored as
// "0" and explained.
TEST_F(About, TheUsersAircraftInAnyLetterCaseAndRandomChosen)
{
    write_config("[Main]\nSequentialAircraftDisplay=1\n");
    start_with_menu();
    host->user_aircraft_title = "VALLEY courier";
    std::string first, instructions;
    about([&](ui::Window& d) {
        first = d.text(IDC_ABOUT_TITLE);
        d.click("&Random");
        ui::until([&] { return d.text(IDC_ABOUT_INSTRUCTIONS).find("randomly") != std::string::npos; },
                  "the instructions for random order");
        instructions = d.text(IDC_ABOUT_INSTRUCTIONS);
        d.escape();
    });
    EXPECT_EQ(first, "Valley Courier (R)");
    EXPECT_EQ(instructions, "Click &Next to view a randomly selected aircraft from your collection.");
    EXPECT_EQ(style(), "0");
}

// An empty list, or a list whose count is 0 or less (a faulty host), shows no aircraft.
TEST_F(About, AnEmptyListShowsNothingAndNextDoesNothing)
{
    start_with_menu();
    ASSERT_TRUE(intercept::patch_import(host->module(), "user32.dll", "SetTimer", (void*)&recording_SetTimer));
    const struct {
        size_t aircraft;
        std::optional<int32_t> count;
    } cases[] = { { 0, std::nullopt }, { 3, 0 }, { 3, -1 }, { 3, INT32_MIN } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aircraft << " aircraft, count " << (c.count ? *c.count : (int32_t)c.aircraft));
        host->aircraft.resize(c.aircraft);
        host->aircraft_count_reported = c.count;
        host->clear_journal();
        std::string title = "?", after = "?";
        TickCounter counter(host.get());
        about([&](ui::Window& d) {
            title = d.text(IDC_ABOUT_TITLE);
            after = next(d);
            ui::until([&] { return g_ticks_taken >= 3; }, "timer ticks to come and go");
            d.escape();
        });
        EXPECT_EQ(title, "");
        EXPECT_EQ(after, "");
        const auto views = host->calls("host_model_view");
        for (const auto& call : views)
            EXPECT_EQ(call.args[0], 2u) << "nothing is shown or turned; the control is only stopped";
        EXPECT_FALSE(views.empty()) << "the control is stopped as the box closes";
        EXPECT_TRUE(host->aircraft_lists.empty()) << "the list is handed back";
    }
}

TEST_F(About, ASingleAircraftInRandomOrderIsShownAgain)
{
    start_with_menu();
    host->aircraft.resize(1);
    std::vector<std::string> shown;
    about([&](ui::Window& d) {
        shown.push_back(d.text(IDC_ABOUT_TITLE));
        shown.push_back(next(d));
        shown.push_back(next(d));
        d.escape();
    });
    EXPECT_EQ(shown, std::vector<std::string>(3, "Kiv Trainer (R)"));
}

// A title is shown with its mark in 260 bytes: a title of 255 characters keeps the mark whole, a
// longer one is cut at 259 characters with the mark.
TEST_F(About, LongTitlesAreCutWithTheirMark)
{
    start_with_menu();
    const std::string t255(255, 'K'), t258(258, 'L');
    host->aircraft.resize(2);
    host->aircraft[0].title = t255;
    host->aircraft[1].title = t258;
    host->user_aircraft_title = "";
    write_config("[Main]\nSequentialAircraftDisplay=1\n");
    std::vector<std::string> shown;
    about([&](ui::Window& d) {
        shown.push_back(d.text(IDC_ABOUT_TITLE));
        shown.push_back(next(d));
        d.escape();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{ t255 + " (R)", t258 + " " }));
}

// The box may go without Ok or Cancel, when its owner is destroyed: the host still gets its list back
// and nothing is left turning.
TEST_F(About, TheListGoesBackWhenTheOwnerIsDestroyed)
{
    start_with_menu();
    about([&](ui::Window&) {
        ui::until([&] { return host->model_steps >= 1; }, "the model turning");
        PostMessageA(host->main_window(), WM_CLOSE, 0, 0);
    });
    EXPECT_FALSE(IsWindow(host->main_window()));
    EXPECT_TRUE(host->aircraft_lists.empty()) << "the list was handed back";
    const int steps = host->model_steps;
    Sleep(150);
    EXPECT_EQ(host->model_steps, steps);
}

// A box that cannot be built (here the model control's class is missing) is logged, and the host's
// dialog flag is as it was.
TEST_F(About, ABoxThatCannotBeBuiltIsLogged)
{
    write_config("[Main]\nEnableDebug=1\n");
    start_with_menu();
    ASSERT_TRUE(UnregisterClassA("VNTDLG3D", GetModuleHandleA(NULL)));
    field<uint32_t>(DIALOG_ACTIVE) = 0;
    intercept::reset();
    EXPECT_TRUE(host->choose({ "&Kiv", "&About Kiv Rivuror..." }));
    EXPECT_EQ(field<uint32_t>(DIALOG_ACTIVE), 0u);
    EXPECT_TRUE(host->aircraft_lists.empty());
    ASSERT_EQ(intercept::debug_lines().size(), 1u);
    EXPECT_NE(intercept::debug_lines()[0].find("TQZ100E DIALOG(101) NOT OPENED"), std::string::npos)
        << intercept::debug_lines()[0];
}
