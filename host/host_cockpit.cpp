// The stand-in host's value-text service (module 0x11) and navigation stations (module 0x12).
//
// Encodings of the value-text service, by type code (values of 16-bit codes are read and written
// as 16 bits at the address given; the others as 32 bits, or 8 bytes for positions):
//   15  vertical speed: a signed 16-bit integer, shown as it is ("-500"); any integer from -32768
//       to 32767 parses.
//   18  COM frequency: channel number from 118.000 MHz in 25 kHz steps, 0 to 759; shown as MHz with
//       three decimals ("121.500"). Text parses when it is a frequency of that band on a 25 kHz step,
//       written with at most three decimals.
//   20  longitude and 21 latitude: lon48 and lat48, shown as hemisphere, degrees and minutes with
//       two decimals ("E007 52.67", "N46 41.00"); display only, nothing parses.
//   25  four BCD digits (ADF frequency, transponder code), shown as four digits ("0350", "7700");
//       text of one to four decimal digits parses (8 and 9 included: the ADF needs them).
//   28  Mach: unsigned 16.16, shown with two decimals ("0.82"); a non-negative decimal number
//       parses, rounded to the nearest 1/65536.
//   50  NAV frequency: channel number from 108.00 MHz in 50 kHz steps, 0 to 199; shown as MHz with
//       two decimals ("114.85"). Text parses when it is a frequency of that band on a 50 kHz step.
//   63  altitude: unsigned 16.16 metres, shown in whole feet or whole metres by units_setting (2:
//       metres), the fraction dropped; a whole or decimal number of the unit parses, from 0 to what
//       16.16 metres hold, the conversion cut toward zero as well. Feet parsed and shown again can
//       come back a foot short: the module adds one foot after every parse in feet. With
//       Host::altitude_rounded, both ways round to the nearest instead (another host's choice).
//   64  airspeed: unsigned 16.16 knots, shown rounded to whole knots; a whole number 0 to 65535 parses.
//   75  heading: a 16-bit fraction of a turn, shown in whole degrees 1 to 360 (north is 360); a whole
//       number 1 to 360 parses.
// A value with no text of its code (a channel beyond its band, an unknown code) is shown as "----",
// which no code parses.
#include "vantor_host.h"
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace vantor {

static Host* H() { return Host::current(); }

static uint16_t read16(const void* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
static uint32_t read32(const void* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// A decimal number with at most `decimals` decimals, as an integer in units of 10^-decimals.
// Leading and trailing blanks are allowed, a sign is not.
static bool fixed_point(const char* text, int decimals, uint64_t* units)
{
    while (*text == ' ') ++text;
    uint64_t whole = 0, fraction = 0;
    int digits = 0, fraction_digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        if (digits >= 12) return false;
        whole = whole * 10 + (uint64_t)(*text - '0');
    }
    if (*text == '.') {
        for (++text; *text >= '0' && *text <= '9'; ++text, ++fraction_digits) {
            if (fraction_digits >= decimals) return false;
            fraction = fraction * 10 + (uint64_t)(*text - '0');
        }
    }
    while (*text == ' ') ++text;
    if (*text || (digits == 0 && fraction_digits == 0)) return false;
    for (int i = fraction_digits; i < decimals; ++i) fraction *= 10;
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    *units = whole * scale + fraction;
    return true;
}

// A whole number, optionally signed, with blanks around it.
static bool whole_number(const char* text, long* value)
{
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (end == text || errno) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    *value = v;
    return true;
}

static void coordinate(double degrees, char positive, char negative, int width, char* text)
{
    char letter = degrees < 0 ? negative : positive;
    double a = fabs(degrees);
    int d = (int)a;
    double minutes = (a - d) * 60.0;
    snprintf(text, 260, "%c%0*d %05.2f", letter, width, d, minutes);
}

static void format_value(const void* value, uint32_t code, char* text)
{
    Host* h = H();
    h->record("host_format_value", { code });
    if (!text) return;
    text[0] = 0;
    if (!value) return;
    switch (code) {
    case 15: snprintf(text, 260, "%d", (int16_t)read16(value)); return;
    case 18: {
        uint16_t channel = read16(value);
        if (channel <= 759) {
            unsigned khz = 118000 + channel * 25u;
            snprintf(text, 260, "%u.%03u", khz / 1000, khz % 1000);
            return;
        }
        break;
    }
    case 20: {
        uint64_t lon48;
        memcpy(&lon48, value, 8);
        double east = (double)(lon48 >> 16) / 65536.0 / 4294967296.0 * 360.0;
        coordinate(east > 180.0 ? east - 360.0 : east, 'E', 'W', 3, text);
        return;
    }
    case 21: {
        int64_t lat48;
        memcpy(&lat48, value, 8);
        coordinate((double)(lat48 & ~(int64_t)0xFFFF) / 4294967296.0 * (90.0 / 10001750.0), 'N', 'S', 2, text);
        return;
    }
    case 25: snprintf(text, 260, "%04X", read16(value)); return;
    case 28: snprintf(text, 260, "%.2f", read32(value) / 65536.0); return;
    case 50: {
        uint16_t channel = read16(value);
        if (channel <= 199) {
            unsigned khz = 108000 + channel * 50u;
            snprintf(text, 260, "%u.%02u", khz / 1000, khz % 1000 / 10);
            return;
        }
        break;
    }
    case 63: {
        double metres = read32(value) / 65536.0;
        double shown = h->field<uint16_t>(3096) == 2 ? metres : metres / 0.3048;
        snprintf(text, 260, "%u", (unsigned)(h->altitude_rounded ? shown + 0.5 : shown));
        return;
    }
    case 64: snprintf(text, 260, "%u", (unsigned)((read32(value) + 0x8000ull) >> 16)); return;
    case 75: {
        unsigned degrees = (unsigned)lround(read16(value) * 360.0 / 65536.0);
        snprintf(text, 260, "%u", degrees == 0 ? 360 : degrees);
        return;
    }
    }
    snprintf(text, 260, "----");
}

// 0 when the text is a valid value of the code, which is then written; 1 otherwise.
static int parse_value(const char* text, uint32_t code, void* value)
{
    Host* h = H();
    // What the variable held before: for a 16-bit code the module must have set its 32 bits to 0,
    // since only the low half is written here and the whole variable is used after.
    uint32_t before = 0;
    if (value) memcpy(&before, value, 4);
    h->record("host_parse_value", { code, before }, text ? text : "(null)");
    if (!text || !value) return 1;
    uint64_t units;
    long whole;
    uint16_t v16;
    uint32_t v32;
    switch (code) {
    case 15:
        if (!whole_number(text, &whole) || whole < -32768 || whole > 32767) return 1;
        v16 = (uint16_t)(int16_t)whole;
        memcpy(value, &v16, 2);
        return 0;
    case 18:
        if (!fixed_point(text, 3, &units) || units < 118000 || units > 136975 || (units - 118000) % 25) return 1;
        v16 = (uint16_t)((units - 118000) / 25);
        memcpy(value, &v16, 2);
        return 0;
    case 25: {
        const char* p = text;
        while (*p == ' ') ++p;
        int digits = 0;
        v16 = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (digits == 4) return 1;
            v16 = (uint16_t)(v16 << 4 | (*p - '0'));
        }
        while (*p == ' ') ++p;
        if (*p || digits == 0) return 1;
        memcpy(value, &v16, 2);
        return 0;
    }
    case 28:
        if (!fixed_point(text, 4, &units) || units > 655359999) return 1;
        v32 = (uint32_t)((units * 65536 + 5000) / 10000);
        memcpy(value, &v32, 4);
        return 0;
    case 50:
        if (!fixed_point(text, 3, &units) || units < 108000 || units > 117950 || (units - 108000) % 50) return 1;
        v16 = (uint16_t)((units - 108000) / 50);
        memcpy(value, &v16, 2);
        return 0;
    case 63: {
        if (!fixed_point(text, 2, &units)) return 1;
        double metres = units / 100.0 * (h->field<uint16_t>(3096) == 2 ? 1.0 : 0.3048);
        if (metres >= 65536.0) return 1;
        // The fraction's last bit dropped, as the display drops it, or rounded.
        v32 = (uint32_t)(metres * 65536.0 + (h->altitude_rounded ? 0.5 : 0.0));
        memcpy(value, &v32, 4);
        return 0;
    }
    case 64:
        if (!whole_number(text, &whole) || whole < 0 || whole > 65535) return 1;
        v32 = (uint32_t)whole << 16;
        memcpy(value, &v32, 4);
        return 0;
    case 75:
        if (!whole_number(text, &whole) || whole < 1 || whole > 360) return 1;
        v16 = (uint16_t)((whole % 360) * 65536 / 360);
        memcpy(value, &v16, 2);
        return 0;
    }
    return 1;
}

// ---- navigation stations ----

// The stations' records, as the module reads them (NAV: found 100, latitude 132, longitude 136,
// identifier 176, name 182; ADF: 92, 108, 112, 128, 134), each 256 bytes.
struct RecordLayout {
    unsigned found, latitude, longitude, ident, name;
};
static const RecordLayout NAV_LAYOUT = { 100, 132, 136, 176, 182 };
static const RecordLayout ADF_LAYOUT = { 92, 108, 112, 128, 134 };
enum { RECORD_BYTES = 256 };

// A record ends where its page does, and the page after it cannot be read: a module that reads past
// a record faults at once (the host's module-fault watch counts it) instead of reading what lies
// beyond by luck.
uint8_t* new_station_record()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    uint8_t* pages = (uint8_t*)VirtualAlloc(NULL, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pages) abort();
    DWORD old;
    VirtualProtect(pages + page, page, PAGE_NOACCESS, &old);
    return pages + page - RECORD_BYTES;   // zeroed, as committed pages are
}

void free_station_record(uint8_t* record)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    VirtualFree(record + RECORD_BYTES - info.dwPageSize, 0, MEM_RELEASE);
}

// Station search: among the stations on the frequency, the one nearest the position at `user`
// (lat48, then lon48), by great-circle distance.
const Host::Station* Host::find_station(bool adf, uint16_t frequency, const void* user) const
{
    double lat = 0, lon = 0;
    if (user) {
        uint8_t position[36] = {};
        memcpy(position, user, 16);
        double alt, heading;
        decode_position(position, &lat, &lon, &alt, &heading);
    }
    const Station* best = nullptr;
    double best_distance = 0;
    for (const auto& s : stations) {
        if (s.adf != adf || s.frequency != frequency) continue;
        const double r = M_PI / 180.0;
        double c = sin(lat * r) * sin(s.lat * r) + cos(lat * r) * cos(s.lat * r) * cos((lon - s.lon) * r);
        double distance = acos(c > 1 ? 1 : c < -1 ? -1 : c);
        if (!best || distance < best_distance) {
            best = &s;
            best_distance = distance;
        }
    }
    return best;
}

static uintptr_t find_station(bool adf, uint32_t frequency, void* user, Host::StationCallback callback, uint32_t zero)
{
    Host* h = H();
    const Host::Station* s = h->find_station(adf, (uint16_t)frequency, user);
    h->record(adf ? "host_find_adf_station" : "host_find_nav_station", { frequency, zero, s ? 1u : 0u },
              s ? s->ident : "");
    if (!callback) return 0;
    const RecordLayout& at = adf ? ADF_LAYOUT : NAV_LAYOUT;
    uint8_t* record = new_station_record();
    if (s) {
        uint32_t found = 1;
        uint8_t position[36];
        Host::encode_position(s->lat, s->lon, 0, 0, position);
        memcpy(record + at.found, &found, 4);
        memcpy(record + at.latitude, position + 4, 4);    // integer parts of the lat48 and lon48
        memcpy(record + at.longitude, position + 12, 4);
        snprintf((char*)record + at.ident, 6, "%s", s->ident.c_str());
        if (h->station_idents == Host::Idents::empty) record[at.ident] = 0;
        if (h->station_idents == Host::Idents::unterminated) memset(record + at.ident, 'X', 6);   // into the name
        snprintf((char*)record + at.name, RECORD_BYTES - at.name, "%s", s->name.c_str());
        if (h->station_names == Host::Names::unterminated) memset(record + at.name, 'N', RECORD_BYTES - at.name);
    }
    h->station_records.insert(record);
    const uintptr_t search = ++h->searches;
    if (h->station_callbacks == Host::Callbacks::before_return) {
        call_station_callback(callback, record);
    } else {
        h->pending_station_callbacks.push_back({ callback, record });
        if (h->station_callbacks == Host::Callbacks::posted) PostMessageA(h->main_window(), Host::WM_STATION_CALLBACKS, 0, 0);
    }
    // A search that found nothing ends with the callback; one that found a station is closed by the
    // module with host_station_search_done.
    return s ? search : 0;
}

static uintptr_t find_nav_station(uint32_t frequency, void* user, Host::StationCallback callback, uint32_t zero)
{
    return find_station(false, frequency, user, callback, zero);
}
static uintptr_t find_adf_station(uint32_t frequency, void* user, Host::StationCallback callback, uint32_t zero)
{
    return find_station(true, frequency, user, callback, zero);
}

static int32_t station_record_done(void* record)
{
    Host* h = H();
    h->record("host_station_record_done", { (uint64_t)(uintptr_t)record });
    auto it = h->station_records.find((uint8_t*)record);
    if (it == h->station_records.end()) return 0;
    h->station_records.erase(it);
    free_station_record((uint8_t*)record);
    return 1;
}

static void station_search_done(uintptr_t search)
{
    H()->record("host_station_search_done", { search });
}

void Host::run_station_callbacks()
{
    auto pending = std::move(pending_station_callbacks);
    pending_station_callbacks.clear();
    for (const auto& p : pending) call_station_callback(p.callback, p.record);
}

void Host::install_cockpit_ops()
{
    set_entry(0x11, 6, (void*)&format_value);
    set_entry(0x11, 7, (void*)&parse_value);
    set_entry(0x12, 24, (void*)&station_record_done);
    set_entry(0x12, 25, (void*)&station_search_done);
    set_entry(0x12, 45, (void*)&find_nav_station);
    set_entry(0x12, 46, (void*)&find_adf_station);

    // Frequencies: NAV channel (MHz - 108.00) / 0.05; ADF as four BCD digits.
    auto nav = [](double mhz) { return (uint16_t)lround((mhz - 108.0) / 0.05); };
    stations = {
        { false, nav(114.85), "FRI", "Fribourg VOR", 46.7733, 7.2233 },
        { false, nav(113.90), "SPR", "Spreitenbach VOR", 47.4667, 8.3667 },
        { false, nav(113.90), "CHI", "Chiemsee VOR", 47.8833, 12.5167 },   // the same frequency, far away
        { false, nav(116.60), "SIO", "Sion VOR", 46.2250, 7.3767 },
        { true, 0x0350, "INL", "Interlaken NDB", 46.6717, 7.8800 },
        { true, 0x0350, "OSL", "Oslo NDB", 60.1939, 11.1003 },            // the same frequency, far away
        { true, 0x0415, "MEI", "Meiringen NDB", 46.7433, 8.1100 },
    };
}


} // namespace vantor
