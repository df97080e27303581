// The navigation radios dialog: NAV1 and NAV2 with their OBS courses, ADF and transponder, and for
// each receiver the station the host finds on the frequency as it is typed.
#include "cockpit.h"
#include "../module/host.h"
#include "../resources/resource.h"
#include "../common/numbers.h"
#include <string.h>

enum {
    NAV1_FREQUENCY = 6000, NAV1_OBS = 6001, NAV2_FREQUENCY = 6010, NAV2_OBS = 6011, ADF_FREQUENCY = 6020,
    TRANSPONDER = 6029
};
enum { RADIO_NAV1, RADIO_NAV2, RADIO_ADF, RADIOS };

static const char CAPTION[] = "Kiv_Weather - Nav Radios";

// The open dialog, for the station callbacks; 0 when none is open.
HWND __g_hwnd;

// Where a station record holds what the dialog shows (NAV and ADF records differ).
struct StationLayout {
    unsigned found, latitude, longitude, ident, name;
};
enum { STATION_RECORD_BYTES = 256 };
static const StationLayout NAV_RECORD = { 100, 132, 136, 176, 182 };
static const StationLayout ADF_RECORD = { 92, 108, 112, 128, 134 };

struct Radio {
    int frequency;        // the frequency field
    int area;             // the first label of the station area: label, value, for ident, name, lat, lon
    uint32_t code;        // the frequency's type code
    const StationLayout* record;
};
static const Radio RADIO[RADIOS] = {
    { NAV1_FREQUENCY, 6002, VALUE_NAV_FREQUENCY, &NAV_RECORD },
    { NAV2_FREQUENCY, 6012, VALUE_NAV_FREQUENCY, &NAV_RECORD },
    { ADF_FREQUENCY, 6021, VALUE_BCD4, &ADF_RECORD },
};

int __x_nav_radios_clear_data(HWND dialog, int radio)
{
    if (radio < 0 || radio >= RADIOS)
        return 1;
    for (int pair = 0; pair < 4; ++pair) {
        const int label = RADIO[radio].area + 2 * pair;
        SetDlgItemTextA(dialog, label + 1, "");
        EnableWindow(GetDlgItem(dialog, label), FALSE);
    }
    return 1;
}

// Shows a station found on the radio's frequency, and hands the record back to the host.
static int32_t station_callback(void* record, int radio)
{
    const StationLayout& at = *RADIO[radio].record;
    const uint8_t* r = (const uint8_t*)record;
    uint32_t found = 0;
    if (r)
        memcpy(&found, r + at.found, 4);
    if (found && __g_hwnd) {
        const int area = RADIO[radio].area;
        char text[FIELD_CHARS];
        kiv_format(text, sizeof text, "%.5s", (const char*)r + at.ident);   // six bytes with its terminator
        SetDlgItemTextA(__g_hwnd, area + 1, text);
        EnableWindow(GetDlgItem(__g_hwnd, area), TRUE);
        // The name runs to its terminating byte or to the record's end, whichever comes first.
        kiv_format(text, sizeof text, "%.*s", (int)(STATION_RECORD_BYTES - at.name), (const char*)r + at.name);
        SetDlgItemTextA(__g_hwnd, area + 3, text);
        EnableWindow(GetDlgItem(__g_hwnd, area + 2), TRUE);
        // The record's 32-bit integer parts as lat48 and lon48: fraction and low bytes zero.
        uint32_t part;
        memcpy(&part, r + at.latitude, 4);
        uint64_t lat48 = (uint64_t)part << 32;
        kiv_format_field(__g_hwnd, area + 5, &lat48, VALUE_LATITUDE);
        EnableWindow(GetDlgItem(__g_hwnd, area + 4), TRUE);
        memcpy(&part, r + at.longitude, 4);
        uint64_t lon48 = (uint64_t)part << 32;
        kiv_format_field(__g_hwnd, area + 7, &lon48, VALUE_LONGITUDE);
        EnableWindow(GetDlgItem(__g_hwnd, area + 6), TRUE);
    }
    return host_station_record_done(record);
}

int32_t __x_nav_radios_update_nav1_callback(void* record) { return station_callback(record, RADIO_NAV1); }
int32_t __x_nav_radios_update_nav2_callback(void* record) { return station_callback(record, RADIO_NAV2); }
int32_t __x_nav_radios_update_adf_callback(void* record) { return station_callback(record, RADIO_ADF); }

static const StationCallback CALLBACK_OF[RADIOS] = { __x_nav_radios_update_nav1_callback,
                                                     __x_nav_radios_update_nav2_callback,
                                                     __x_nav_radios_update_adf_callback };

// Looks up the station on what the frequency field holds now, even partly typed.
static void update(HWND dialog, int radio)
{
    uint32_t frequency;
    kiv_parse_field(dialog, RADIO[radio].frequency, RADIO[radio].code, &frequency);
    __x_nav_radios_clear_data(__g_hwnd, radio);
    void* user_lat48 = &host_field<uint8_t>(HOST_USER_LAT);
    uintptr_t search = radio == RADIO_ADF ? host_find_adf_station(frequency, user_lat48, CALLBACK_OF[radio], 0)
                                          : host_find_nav_station(frequency, user_lat48, CALLBACK_OF[radio], 0);
    if (search)
        host_station_search_done(search);
}

void __x_nav_radios_update_nav1(HWND dialog) { update(dialog, RADIO_NAV1); }
void __x_nav_radios_update_nav2(HWND dialog) { update(dialog, RADIO_NAV2); }
void __x_nav_radios_update_adf(HWND dialog) { update(dialog, RADIO_ADF); }

// Each radio's station looked up by its own function (RADIO's order).
static void (*const UPDATE[RADIOS])(HWND) = { __x_nav_radios_update_nav1, __x_nav_radios_update_nav2,
                                              __x_nav_radios_update_adf };

// ---- fields ----

static int check_nav_frequency(HWND dialog, int id, uint32_t* v) { return kiv_parse_field(dialog, id, VALUE_NAV_FREQUENCY, v); }
static int check_obs(HWND dialog, int id, uint32_t* v)
{
    char text[FIELD_CHARS];
    kiv_field_text(dialog, id, text);
    int degrees = 0;
    if (!kiv_obs_parse(text, &degrees))
        return 0;
    *v = (uint32_t)degrees;
    return 1;   // accepted
}
static int check_adf(HWND dialog, int id, uint32_t* v)
{
    return kiv_parse_field(dialog, id, VALUE_BCD4, v) && (uint16_t)*v >= ADF_MIN && (uint16_t)*v <= ADF_MAX;
}
static int check_transponder(HWND dialog, int id, uint32_t* v) { return kiv_parse_field(dialog, id, VALUE_BCD4, v); }

// Each field with the 16-bit host field it shows and stores, in the order they are filled and stored.
struct Field {
    int id;
    unsigned offset;
    int (*check)(HWND, int, uint32_t*);
    uint32_t code;          // the type code the value is shown with; 0: "%03d"
    const char* message;
    int (*validate)(HWND, WPARAM);   // the field's own validator, when the pilot leaves it
};
int __x_nav_radios_validate_nav_frequency(HWND dialog, WPARAM wparam);
int __x_nav_radios_validate_nav_obs(HWND dialog, WPARAM wparam);
int __x_nav_radios_validate_adf_frequency(HWND dialog, WPARAM wparam);
int __x_nav_radios_validate_xpdr(HWND dialog, WPARAM wparam);
static const Field FIELDS[] = {
    { NAV1_FREQUENCY, HOST_NAV1_FREQUENCY, check_nav_frequency, VALUE_NAV_FREQUENCY,
      "You must enter a value between 108.00 and 117.95", __x_nav_radios_validate_nav_frequency },
    { NAV1_OBS, HOST_NAV1_OBS, check_obs, 0, "You must enter a value between 1 and 360", __x_nav_radios_validate_nav_obs },
    { NAV2_FREQUENCY, HOST_NAV2_FREQUENCY, check_nav_frequency, VALUE_NAV_FREQUENCY,
      "You must enter a value between 108.00 and 117.95", __x_nav_radios_validate_nav_frequency },
    { NAV2_OBS, HOST_NAV2_OBS, check_obs, 0, "You must enter a value between 1 and 360", __x_nav_radios_validate_nav_obs },
    { ADF_FREQUENCY, HOST_ADF_FREQUENCY, check_adf, VALUE_BCD4, "You must enter a value between 200 and 999",
      __x_nav_radios_validate_adf_frequency },
    { TRANSPONDER, HOST_TRANSPONDER, check_transponder, VALUE_BCD4, "You must enter a value between 0000 and 7777",
      __x_nav_radios_validate_xpdr },
};

static void show(HWND dialog, const Field& f, uint32_t v)
{
    if (f.code) {
        kiv_format_field(dialog, f.id, &v, f.code);
    } else {
        char text[16];
        kiv_format(text, sizeof text, "%03d", (int)v);
        SetDlgItemTextA(dialog, f.id, text);
    }
}

static const Field* field_of(int id)
{
    for (const Field& f : FIELDS)
        if (f.id == id)
            return &f;
    return nullptr;
}

// Validates a field the user left: refused, its message; accepted, its text rewritten canonically.
static int validate(HWND dialog, WPARAM wparam)
{
    const int id = LOWORD(wparam);
    const Field* f = field_of(id);
    if (!f)
        return 1;
    uint32_t v;
    if (!f->check(dialog, id, &v))
        return kiv_refuse(dialog, CAPTION, "%s", f->message);
    show(dialog, *f, v);
    return 1;   // accepted
}

int __x_nav_radios_validate_nav_frequency(HWND dialog, WPARAM wparam) { return validate(dialog, wparam); }
int __x_nav_radios_validate_nav_obs(HWND dialog, WPARAM wparam) { return validate(dialog, wparam); }
int __x_nav_radios_validate_adf_frequency(HWND dialog, WPARAM wparam) { return validate(dialog, wparam); }
int __x_nav_radios_validate_xpdr(HWND dialog, WPARAM wparam) { return validate(dialog, wparam); }

// ---- filling and storing ----

int __x_nav_radios_init(HWND dialog)
{
    for (int radio = 0; radio < RADIOS; ++radio)   // each search below empties its area again
        __x_nav_radios_clear_data(dialog, radio);
    for (const Field& f : FIELDS) {
        show(dialog, f, host_field<uint16_t>(f.offset));
        kiv_note_shown(dialog, f.id);
    }
    __g_hwnd = dialog;
    for (int radio = 0; radio < RADIOS; ++radio)
        UPDATE[radio](dialog);
    return 1;
}

// OK stores nothing while a field the pilot typed into would be refused on leaving it: that field's
// message, and the focus back on it. A field as the dialog filled it holds the host's own value,
// whatever it is (an ADF of 0 on an aircraft without one), and is stored only when it would be accepted.
static int refused_at_ok(HWND dialog)
{
    for (const Field& f : FIELDS) {
        uint32_t v;
        if (kiv_typed_into(dialog, f.id) && !f.check(dialog, f.id, &v)) {
            kiv_refuse(dialog, CAPTION, "%s", f.message);
            __x_SetSelectFocus(dialog, (WPARAM)f.id);
            return 1;   // refused
        }
    }
    return 0;
}

// OK: each field the pilot changed, when it is accepted.
int __x_nav_radios_set_globals(HWND dialog)
{
    for (const Field& f : FIELDS) {
        uint32_t v;
        if (!kiv_changed(dialog, f.id) || !f.check(dialog, f.id, &v))
            continue;
        if (f.id == ADF_FREQUENCY)
            host_field<uint16_t>(HOST_ADF_FREQUENCY_EXTRA) = 0;
        host_field<uint16_t>(f.offset) = (uint16_t)v;
    }
    return 1;
}

INT_PTR CALLBACK __RadiosDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        __x_nav_radios_init(dialog);
        return TRUE;   // the focus to the first control
    }
    if (message == WM_KIV_REFOCUS)
        return __x_SetSelectFocus(dialog, wparam);
    if (message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam), code = HIWORD(wparam);
    switch (id) {
    case IDOK:
        if (!refused_at_ok(dialog)) {
            __x_nav_radios_set_globals(dialog);
            kiv_end_dialog(dialog, 1);
            __g_hwnd = 0;
        }
        return TRUE;
    case IDCANCEL:
        kiv_end_dialog(dialog, 1);
        __g_hwnd = 0;
        return TRUE;
    }
    if (code == EN_UPDATE) {
        for (const Radio& radio : RADIO)
            if (radio.frequency == id) {
                UPDATE[&radio - RADIO](dialog);
                return TRUE;
            }
    }
    if (code == EN_KILLFOCUS && field_of(id)) {
        kiv_field_left(dialog, wparam, field_of(id)->validate);
        return TRUE;
    }
    return FALSE;   // a command the dialog does not act on
}

int __dlg_nav_radios(void) { return kiv_cockpit_dialog(IDD_NAV_RADIOS, __RadiosDialogProc); }
