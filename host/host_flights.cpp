// The stand-in host's flights: profile reads and deletes of flight files named relative to the host
// directory, and the load, save and reset operations. Flight files are private-profile files with a
// section "Main" (Title, Description, AppVersion, FlightVersion).
#include "vantor_host.h"
#include <string.h>
#include <filesystem>

namespace vantor {

enum { LOCATION_HOST_DIRECTORY = 39 };

static Host* H() { return Host::current(); }
static std::string text(const char* s) { return s ? s : "(null)"; }

std::string Host::flight_file(const char* path, uint32_t location) const
{
    if (!path || location != LOCATION_HOST_DIRECTORY) return {};
    return directory_ + "\\" + path + ".FLT";
}

static int op_read_profile_string(const char* section, const char* key, char* out, uint32_t size, const char* path,
                                  uint32_t location)
{
    Host* h = H();
    h->record("host_read_profile_string", { size, location }, text(path) + " [" + text(section) + "] " + text(key));
    if (!out || !size) return 0;
    out[0] = 0;
    std::string file = h->flight_file(path, location);
    if (file.empty() || !section || !key) return 0;
    return (int)GetPrivateProfileStringA(section, key, "", out, size, file.c_str());
}

static int op_read_profile_int(const char* section, const char* key, int32_t* value, const char* path, uint32_t location)
{
    Host* h = H();
    h->record("host_read_profile_int", { location }, text(path) + " [" + text(section) + "] " + text(key));
    std::string file = h->flight_file(path, location);
    if (!value || file.empty() || !section || !key) return 0;
    *value = (int32_t)GetPrivateProfileIntA(section, key, 0, file.c_str());
    return 1;
}

static void op_set_busy(uint32_t busy)
{
    H()->record("host_set_busy", { busy });
    H()->field<uint32_t>(1572) = busy;   // busy_state
}

static int op_delete_file(const char* path, uint32_t location)
{
    Host* h = H();
    h->record("host_delete_file", { location }, text(path));
    std::string file = h->flight_file(path, location);
    return !file.empty() && DeleteFileA(file.c_str()) ? 1 : 0;
}

// The state fields the flight operations are called under: dialog_active, flight_change_inhibit,
// flight_change_active.
static std::vector<uint64_t> flight_state(Host* h)
{
    return { h->field<uint32_t>(620), h->field<uint32_t>(4708), h->field<uint32_t>(4716) };
}

static int op_reset_flight()
{
    Host* h = H();
    h->record("host_reset_flight", flight_state(h));
    return h->reset_result;
}

struct FlightFileRefView {
    uint32_t location;
    char path[260];
};

// Loads the flight and names it by its title (by its file name when it has none); both are reported
// to the modules at the next tick.
static int op_load_flight(const FlightFileRefView* flight)
{
    Host* h = H();
    std::string path = flight ? std::string(flight->path, strnlen(flight->path, sizeof flight->path)) : "(null)";
    std::vector<uint64_t> args = flight_state(h);
    args.push_back(flight ? flight->location : 0);
    h->record("host_load_flight", args, path);
    h->load_asked = true;
    std::string file = flight ? h->flight_file(path.c_str(), flight->location) : std::string();
    if (file.empty() || GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
    char title[260] = { 0 };
    GetPrivateProfileStringA("Main", "Title", "", title, sizeof title, file.c_str());
    size_t slash = path.find_last_of('\\');
    h->current_flight = title[0] ? title : path.substr(slash == std::string::npos ? 0 : slash + 1);
    h->flight_loaded = true;
    return 1;
}

// The file name a title is saved under: characters a file name cannot hold become '_', and the name
// is cut to 64 characters; an empty title is saved as "Untitled".
std::string Host::flight_file_name(const std::string& title)
{
    std::string name;
    for (unsigned char c : title) {
        if (name.size() == 64) break;
        name += (c < 32 || strchr("\\/:*?\"<>|", c)) ? '_' : (char)c;
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return name.empty() ? "Untitled" : name;
}

// Saves the current flight into PILOTS, replacing a flight saved before under the same file name.
// A profile value is one line: line breaks of the description are stored as spaces.
static int op_save_flight(const char* title, const char* description)
{
    Host* h = H();
    h->record("host_save_flight", { description ? strlen(description) : 0 }, text(title));
    if (!title || !description) return 0;
    std::string pilots = h->directory() + "\\PILOTS";
    CreateDirectoryA(pilots.c_str(), NULL);
    std::string file = pilots + "\\" + Host::flight_file_name(title) + ".FLT";
    std::string one_line;
    for (const char* p = description; *p; ++p) {
        if (*p == '\r' && p[1] == '\n') continue;
        one_line += (*p == '\r' || *p == '\n') ? ' ' : *p;
    }
    bool ok = WritePrivateProfileStringA("Main", "Title", title, file.c_str()) &&
              WritePrivateProfileStringA("Main", "Description", one_line.c_str(), file.c_str()) &&
              WritePrivateProfileStringA("Main", "AppVersion", "7.50.0", file.c_str()) &&
              WritePrivateProfileStringA("Main", "FlightVersion", "1", file.c_str());
    WritePrivateProfileStringA(NULL, NULL, NULL, file.c_str());
    return ok ? 1 : 0;
}

std::string ansi_path(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), NULL, 0, NULL, NULL);
    std::string ansi(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), ansi.data(), n, NULL, NULL);
    return ansi;
}

std::filesystem::path path_from_ansi(const std::string& ansi)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), (int)ansi.size(), NULL, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), (int)ansi.size(), wide.data(), n);
    return std::filesystem::path(wide);
}

void copy_folder(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    const fs::path source = path_from_ansi(from), target = path_from_ansi(to);
    CreateDirectoryW(target.c_str(), NULL);
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        const fs::path copy = target / fs::relative(e.path(), source);
        if (e.is_directory()) CreateDirectoryW(copy.c_str(), NULL);
        else CopyFileW(e.path().c_str(), copy.c_str(), FALSE);
    }
}

void Host::install_flight_ops()
{
    set_entry(0x01, 20, (void*)&op_set_busy);
    set_entry(0x01, 52, (void*)&op_read_profile_int);
    set_entry(0x01, 60, (void*)&op_read_profile_string);
    set_entry(0x01, 83, (void*)&op_delete_file);
    set_entry(0x2c, 18, (void*)&op_reset_flight);
    set_entry(0x2c, 19, (void*)&op_load_flight);
    set_entry(0x2c, 20, (void*)&op_save_flight);
}

} // namespace vantor
