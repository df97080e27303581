// Every test gets its own host directory (also the working directory, where the configuration file
// lives), a fresh copy of the module in its MODULES folder, a new stand-in host and a clean journal.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <set>
#include <string.h>
#include <string>
#include <vector>
#include "vantor_host.h"
#include "intercept.h"
#include "text_controls.h"

std::string exe_directory();
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
// What a call writes on the process's standard error, where the stand-in host says its findings.
std::string standard_error_of(const std::function<void()>& call);

// Member functions of the module's exported classes, called from test code: thiscall in 32-bit code.
#if defined(__i386__)
#define KIV_THISCALL __attribute__((thiscall))
#else
#define KIV_THISCALL
#endif

// A check that needs something of Windows' own controls that the stand-in text fields and combo boxes
// of the 32-bit run (host/text_controls.h) do not have: skipped there, with the reason.
#define SKIP_WITH_STANDIN_CONTROLS(what)                                                                  \
    if (vantor::standin_text_controls_in_use())                                                           \
    GTEST_SKIP() << "needs " what ", which the stand-in text controls of the 32-bit run do not have"

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes .\Kiv_Weather.cfg in the host directory.
    void write_config(const std::string& text);
    std::string config_path() const { return dir + "\\Kiv_Weather.cfg"; }

    // Puts a fresh copy of the stand-in host's flight files (PILOTS and SITUATIO) into the host directory.
    void install_flights();
    std::string flight_path(const std::string& relative) const { return dir + "\\" + relative; }

    void load();    // loads the module and intercepts its imports
    void start();   // loads if needed, then ModuleInit
    void stop();    // ModuleDeinit, then unload
    void start_with_menu();   // start, host event 0x36 and the 15 ticks after which the menu is usable

    template <typename T> T& field(unsigned offset) { return host->field<T>(offset); }

    // Names of the journal's calls, in order, from index `from`.
    std::vector<std::string> call_names(size_t from = 0) const;

    // The host directory's path below the test's own folder (runs\<Suite.Test>), as the test's
    // constructor sets it: none by default.
    std::wstring host_folder;
    std::string dir;                        // host directory and working directory, in the ANSI code page
    std::string dll;                        // the module copy this test loads
    std::unique_ptr<vantor::Host> host;
    bool started = false;
    bool check_leaks = true;                // every block the module allocated is freed by the end
};
