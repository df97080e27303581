// Settings of the configuration file, read once at start.
#include "globals.h"
#include "../common/debug.h"
#include "../common/numbers.h"
#include <string.h>

const char* __g_config_file = ".\\Kiv_Weather.cfg";
int __g_systime;
int __g_sequential_display;
int __g_load_zavuz;
int __g_change_display_for_builder;

// A switch is on when its text is "TRUE" or "1", in any case.
static int read_switch(const char* file, const char* section, const char* key, const char* fallback)
{
    char value[TEXT_CHARS];
    memset(value, 0, sizeof value);
    GetPrivateProfileStringA(section, key, fallback, value, sizeof value, file);
    // "True" or "tRuE" turns a switch on; "yes" or "2" leaves it off. A missing key takes the
    // fallback, so LoadZavuz is on unless the file says otherwise.
    return lstrcmpiA(value, "TRUE") == 0 || strcmp(value, "1") == 0;
}

void __x_getconfigurationinformation(const char* file)
{
    // A null file leaves every switch as it was.
    if (!file)
        return;
    __g_enable_debug = read_switch(file, "Main", "EnableDebug", "FALSE");
    __g_systime = read_switch(file, "Main", "SystemTime", "FALSE");
    __g_sequential_display = read_switch(file, "Main", "SequentialAircraftDisplay", "FALSE");
    __g_load_zavuz = read_switch(file, "Main", "LoadZavuz", "TRUE");
    __g_change_display_for_builder = read_switch(file, "MissionBuilder", "ChangeDisplay", "FALSE");
}

// Always writes to the Main section of the file at __g_config_file, with the value as decimal
// text; 16 bytes hold any int with its sign.
void kiv_write_setting(const char* key, int value)
{
    char text[16];
    kiv_format(text, sizeof text, "%d", value);
    WritePrivateProfileStringA("Main", key, text, __g_config_file);
}
