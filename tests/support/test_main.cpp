// The Windows test programs' entry: in 32-bit code the stand-in text fields and combo boxes take the
// place of Wine's own before any window is made (host/text_controls.h); then GoogleTest runs.
//
// Each case has a time limit of its own, as ctest gives each case run in a process of its own: when
// a program's cases run in one process (KIV_WHOLE_PROGRAMS), a case still running after 240 s
// (stretched by KIV_TIME_SCALE; KIV_CASE_TIME_LIMIT sets other seconds, 0 none) ends the program with
// a line that names it.
//
// Two files tell the scripts how a program fares (scripts/wine-run, scripts/ctest-tree.sh):
// KIV_STARTED_FILE is made before anything else of the program runs, so that a program without it
// was never started by Wine; KIV_PROGRESS_FILE, when set, gets a line as each case ends and one
// with the program's counts as it ends, for a run whose programs each run all their cases at once.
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

// Appends one line to the file named by the variable, if it is set: a line written at once, so that
// programs writing into the same file at the same time do not cut into each other's lines.
void append_line(const char* variable, const std::string& line)
{
    char path[MAX_PATH] = { 0 };
    const DWORD length = GetEnvironmentVariableA(variable, path, sizeof path);
    if (length == 0 || length >= sizeof path) return;   // unset, or a path too long to be one
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line.data(), (DWORD)line.size(), &written, NULL);
    CloseHandle(file);
}

// Before any other constructor of the program.
__attribute__((constructor(101))) void say_started()
{
    append_line("KIV_STARTED_FILE", "");
}

// A line as each case ends and the program's counts at its end.
class Progress : public ::testing::EmptyTestEventListener {
public:
    explicit Progress(const char* argv0)
    {
        program_ = argv0;
        const size_t slash = program_.find_last_of("/\\");
        if (slash != std::string::npos) program_ = program_.substr(slash + 1);
        if (program_.size() > 4 && _stricmp(program_.c_str() + program_.size() - 4, ".exe") == 0)
            program_.resize(program_.size() - 4);
    }

private:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const auto* r = info.result();
        const char* how = r->Skipped() ? "skipped" : r->Failed() ? "FAILED" : "passed";
        append_line("KIV_PROGRESS_FILE", "  " + program_ + ": " + info.test_suite_name() + "." + info.name() + " " + how + " (" +
                                             std::to_string(r->elapsed_time()) + " ms)\n");
    }
    void OnTestProgramEnd(const ::testing::UnitTest& u) override
    {
        append_line("KIV_PROGRESS_FILE", program_ + ": " + std::to_string(u.test_to_run_count()) + " cases, " +
                                             std::to_string(u.successful_test_count()) + " passed, " +
                                             std::to_string(u.failed_test_count()) + " failed, " +
                                             std::to_string(u.skipped_test_count()) + " skipped (" +
                                             std::to_string(u.elapsed_time() / 1000) + " s)\n");
    }

    std::string program_;
};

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new Progress(argv[0]));
    return RUN_ALL_TESTS();
}
