// The Windows test programs' entry: in 32-bit code the stand-in text fields and combo boxes take the
// place of Wine's own before any window is made (host/text_controls.h); then GoogleTest runs.
//
// Each case has a time limit of its own, as ctest gives each case run in a process of its own: when
// a program's cases run in one process (KIV_WHOLE_PROGRAMS), a case still running after 240 s
// (stretched by KIV_TIME_SCALE; KIV_CASE_TIME_LIMIT sets other seconds, 0 none) ends the program with
// a line that names it.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include "text_controls.h"
#include "ui.h"

namespace {

class CaseTimeLimit : public ::testing::EmptyTestEventListener {
public:
    explicit CaseTimeLimit(std::chrono::seconds limit) : limit_(limit)
    {
        std::thread([this] { watch(); }).detach();
    }

private:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        started_ = now();
        running_ = true;
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = false;
    }

    // A window of this program, with its class, caption and whether it is shown and enabled.
    static BOOL CALLBACK print_window(HWND h, LPARAM)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid != GetCurrentProcessId()) return TRUE;
        // The caption as the window holds it: asking the window could wait on a thread that hangs.
        char cls[64] = { 0 }, caption[256] = { 0 };
        wchar_t wide[128] = { 0 };
        GetClassNameA(h, cls, sizeof cls);
        InternalGetWindowText(h, wide, 128);
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, caption, sizeof caption, NULL, NULL);
        std::fprintf(stderr, "  %p %s \"%s\"%s%s\n", (void*)h, cls, caption, IsWindowVisible(h) ? "" : " (hidden)",
                     IsWindowEnabled(h) ? "" : " (disabled)");
        return TRUE;
    }

    static long long now()
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void watch()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::lock_guard<std::mutex> hold(lock_);
            if (running_ && now() - started_ > limit_.count()) {
                std::fprintf(stderr, "\n[  TIMEOUT ] %s ran past its limit of %lld s; the program ends here\n",
                             name_.c_str(), (long long)limit_.count());
                std::fprintf(stderr, "the program's windows then:\n");
                EnumWindows(print_window, 0);
                std::fflush(stderr);
                std::fflush(stdout);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    }

    const std::chrono::seconds limit_;
    std::mutex lock_;
    std::string name_;
    long long started_ = 0;
    bool running_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    vantor::use_standin_text_controls();
    ::testing::InitGoogleTest(&argc, argv);
    char given[16] = { 0 };
    const bool set = GetEnvironmentVariableA("KIV_CASE_TIME_LIMIT", given, sizeof given) > 0;
    const int seconds = set ? atoi(given) : 240 * ui::time_scale();
    if (seconds > 0)   // 0: no limit (the long soak)
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseTimeLimit(std::chrono::seconds(seconds)));
    return RUN_ALL_TESTS();
}
