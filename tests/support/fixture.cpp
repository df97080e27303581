#include "fixture.h"
#include <io.h>
#include <stdio.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string exe_directory()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    return vantor::ansi_path(fs::path(path).parent_path());
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string standard_error_of(const std::function<void()>& call)
{
    char folder[MAX_PATH], path[MAX_PATH];
    // GetTempFileNameA with 0 as its number creates the file, so fopen opens a file that already
    // exists.
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "err", 0, path)) return "(no file to catch it)";
    FILE* file = fopen(path, "w+b");
    if (!file) return "(no file to catch it)";
    // Flushing before the swap keeps earlier buffered output out of the capture; flushing after
    // the call puts all of its output into the file before descriptor 2 is restored from the copy
    // kept by _dup.
    fflush(stderr);
    const int saved = _dup(2);
    _dup2(_fileno(file), 2);
    call();
    fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    fclose(file);
    std::string said = read_file(path);
    DeleteFileA(path);
    return said;
}

void ModuleTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests hold '/', which would otherwise make nested folders.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    const fs::path runs = vantor::path_from_ansi(exe_directory()) / "runs" / name;
    // A run before may have left read-only files behind.
    std::error_code ec;
    // remove_all cannot delete read-only files on Windows, so their attributes are cleared first;
    // a folder that does not exist ends the loop at once through `ec`.
    for (auto it = fs::recursive_directory_iterator(runs, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    ec.clear();
    fs::remove_all(runs, ec);
    ASSERT_FALSE(ec) << "cannot empty " << runs.string() << ": " << ec.message();
    const fs::path root = host_folder.empty() ? runs : runs / host_folder;
    fs::create_directories(root / "MODULES");
    dir = vantor::ansi_path(root);
    dll = vantor::ansi_path(root / "MODULES" / "Kiv_Weather.dll");
    // `dir` is held in the ANSI code page; if converting it back does not give `root`, some letter
    // of the path was lost in the conversion.
    ASSERT_EQ(vantor::path_from_ansi(dir), root) << "the host directory " << root.string() << " has letters the system's code page "
                                                 << GetACP() << " does not hold";
    fs::copy_file(vantor::path_from_ansi(exe_directory()) / "Kiv_Weather.dll", root / "MODULES" / "Kiv_Weather.dll",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str())) << "error " << GetLastError();
    // The intercepts are reset before the Host exists, so no faked clock, failure or recorded call
    // of an earlier test carries over.
    intercept::reset();
    host = std::make_unique<vantor::Host>(dir);
}

void ModuleTest::TearDown()
{
    // A module that was loaded but never started is only unloaded, without ModuleDeinit.
    if (host && host->module()) {
        if (started) stop();
        else host->unload();
    }
    if (host) EXPECT_EQ(host->unexpected_calls(), 0) << "the module called host entries that no operation stands behind";
    if (host) EXPECT_EQ(host->misplaced_menu_rows(), 0) << "menu rows naming another menu than the one holding them (see the journal)";
    if (host) EXPECT_EQ(host->stack_faults(), 0) << "calls into the module left the stack unbalanced (see the journal)";
    if (host) EXPECT_EQ(host->fpu_faults(), 0) << "calls into the module changed the FPU's control words (see the journal)";
    if (host) EXPECT_EQ(host->module_faults(), 0) << "the module's code faulted (see the journal)";
    if (check_leaks) EXPECT_EQ(intercept::live_blocks(), 0) << "heap blocks of the module left allocated";
    host.reset();
    // Moves the working directory out of the test's folder, which otherwise stays the process's
    // current directory.
    SetCurrentDirectoryA(exe_directory().c_str());
}

void ModuleTest::write_config(const std::string& text) { write_file(config_path(), text); }

void ModuleTest::install_flights() { vantor::copy_folder(exe_directory() + "\\flights", dir); }

void ModuleTest::load()
{
    ASSERT_TRUE(host->load(dll)) << "load error " << host->load_error();
    // The imports are patched after loading and before ModuleInit, so every call the module makes
    // from its start goes through the fakes.
    intercept::install(host->module());
}

void ModuleTest::start()
{
    if (!host->module()) load();
    host->start();
    started = true;
}

void ModuleTest::start_with_menu()
{
    start();
    host->event(0x36);
    for (int i = 0; i < 15; ++i) host->tick();
}

void ModuleTest::stop()
{
    host->stop();
    started = false;
    // ModuleDeinit runs before the unload; `started` is cleared between them.
    host->unload();
}

std::vector<std::string> ModuleTest::call_names(size_t from) const
{
    std::vector<std::string> names;
    const auto& j = host->journal();
    // Passing the journal's size taken before an action gives only the calls that action made.
    for (size_t i = from; i < j.size(); ++i) names.push_back(j[i].name);
    return names;
}
