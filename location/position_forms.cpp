#include "position_forms.h"
#include "../common/numbers.h"
#include <string.h>

namespace {

enum { MAX_LINK = 4096, MAX_NUMBER_CHARS = 32 };

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

// Whether s[at..] begins with `word`, in any letter case.
bool starts_with(const char* s, size_t n, size_t at, const char* word)
{
    const size_t len = strlen(word);
    if (at + len > n) return false;
    for (size_t i = 0; i < len; ++i)
        if (lower(s[at + i]) != lower(word[i])) return false;
    return true;
}

// A decimal number as standards and links write it: an optional minus sign (a plus sign too, where
// `plus` allows it), 1 to `max_digits` digits, and perhaps a point and at least one digit.
bool decimal(const char* s, size_t n, size_t* at, int max_digits, bool plus, double* value)
{
    char copy[MAX_NUMBER_CHARS + 1];
    size_t i = *at, len = 0;
    if (i < n && (s[i] == '-' || (plus && s[i] == '+'))) copy[len++] = s[i++];
    const size_t first = i;
    while (i < n && is_digit(s[i]) && len < MAX_NUMBER_CHARS) copy[len++] = s[i++];
    if (i == first || (int)(i - first) > max_digits) return false;
    if (i + 1 < n && s[i] == '.' && is_digit(s[i + 1])) {
        copy[len++] = s[i++];
        while (i < n && is_digit(s[i]) && len < MAX_NUMBER_CHARS) copy[len++] = s[i++];
    }
    if (i < n && is_digit(s[i])) return false;   // longer than any coordinate needs
    copy[len] = 0;
    kiv_read_decimal(copy, value);
    *at = i;
    return true;
}

// ---- geo: URIs ----

// The parameters after the coordinates: ";name=value" each; a crs other than WGS 84 is refused.
bool geo_parameters(const char* s, size_t n, size_t at)
{
    while (at < n) {
        if (s[at] != ';') return false;
        const size_t name = ++at;
        while (at < n && s[at] != ';') ++at;
        if (at == name) return false;
        if (starts_with(s, at, name, "crs=") && !(at - name == 9 && starts_with(s, at, name, "crs=wgs84"))) return false;
    }
    return true;
}

// ---- web maps' links ----

// The link with its percent-encoded commas and tildes decoded; false when it is too long or holds
// a blank (a link has none).
bool decoded_link(const char* s, size_t n, char* out, size_t* length)
{
    if (n > MAX_LINK) return false;
    size_t len = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') return false;
        if (s[i] == '%' && i + 2 < n && s[i + 1] == '2' && lower(s[i + 2]) == 'c') {
            out[len++] = ',';
            i += 2;
        } else if (s[i] == '%' && i + 2 < n && s[i + 1] == '7' && lower(s[i + 2]) == 'e') {
            out[len++] = '~';
            i += 2;
        } else {
            out[len++] = s[i];
        }
    }
    out[len] = 0;
    *length = len;
    return true;
}

// Where the link's position may stand, in the order they are taken: the markers (the place the map
// points at) before the view's centre.
enum Shape {
    PAIR,           // key=LAT<separator>LON, the value ending the parameter
    MLAT_MLON,      // mlat=LAT&mlon=LON, in either order
    MAP_FRAGMENT,   // #map=ZOOM/LAT/LON
    AT_VIEW,        // /@LAT,LON then ',ZOOMz' (or another of the view's own numbers) or the path's end
    DATA_MARKER,    // !3dLAT!4dLON, in the data of a place's link
};
struct LinkForm {
    const char* key;
    const char* before;   // characters one of which must come right before the key ("" for any)
    Shape shape;
    char separator;
};
const char PARAMETER[] = "?&#;";
const LinkForm LINK_FORMS[] = {
    { "mlat=", PARAMETER, MLAT_MLON, 0 },     // OpenStreetMap's marker
    { "mlon=", PARAMETER, MLAT_MLON, 0 },
    { "q=", PARAMETER, PAIR, ',' },           // Google Maps, Apple Maps: the place searched for
    { "query=", PARAMETER, PAIR, ',' },       // Google Maps URLs
    { "ll=", PARAMETER, PAIR, ',' },          // Apple Maps, older Google Maps
    { "!3d", "", DATA_MARKER, 0 },            // Google Maps: a place's own position
    { "#map=", "", MAP_FRAGMENT, '/' },       // OpenStreetMap's view
    { "/@", "", AT_VIEW, ',' },               // Google Maps' view
    { "cp=", PARAMETER, PAIR, '~' },          // Bing Maps' view
};

// A route's link holds several places and none is the position: it is no position.
const char* const ROUTES[] = { "/dir/", "/directions", "route=" };

bool parameter_end(const char* s, size_t n, size_t at) { return at == n || s[at] == '&' || s[at] == '#'; }

// The first place in s where `key` stands (after one of `before`, where it names any); n if none.
size_t find_key(const char* s, size_t n, const char* key, const char* before)
{
    for (size_t at = 0; at < n; ++at) {
        if (!starts_with(s, n, at, key)) continue;
        if (!*before || (at > 0 && strchr(before, s[at - 1]))) return at;
    }
    return n;
}

bool pair_at(const char* s, size_t n, size_t* at, char separator, PositionText* out)
{
    size_t i = *at;
    double lat, lon;
    if (!decimal(s, n, &i, 3, false, &lat) || i == n || s[i] != separator) return false;
    ++i;
    if (!decimal(s, n, &i, 3, false, &lon)) return false;
    out->latitude = lat;
    out->longitude = lon;
    *at = i;
    return true;
}

// The value of a parameter `key` (one of the link's parameters) as a number ending the parameter.
bool parameter_number(const char* s, size_t n, const char* key, double* value)
{
    size_t i = find_key(s, n, key, PARAMETER);
    if (i == n) return false;
    i += strlen(key);
    return decimal(s, n, &i, 3, false, value) && parameter_end(s, n, i);
}

// The form's position, its key standing at `at`; false when the value there is no position.
bool link_form(const char* s, size_t n, size_t at, const LinkForm& form, PositionText* out)
{
    size_t i = at + strlen(form.key);
    switch (form.shape) {
    case PAIR:
        return pair_at(s, n, &i, form.separator, out) && parameter_end(s, n, i);
    case MLAT_MLON:
        return parameter_number(s, n, "mlat=", &out->latitude) && parameter_number(s, n, "mlon=", &out->longitude);
    case MAP_FRAGMENT: {
        double zoom;
        if (!decimal(s, n, &i, 2, false, &zoom) || i == n || s[i] != form.separator) return false;
        ++i;
        return pair_at(s, n, &i, form.separator, out) && parameter_end(s, n, i);
    }
    case AT_VIEW:
        // The view's own numbers (zoom, distance, tilt) follow after a comma; the path goes on after '/'.
        return pair_at(s, n, &i, form.separator, out) &&
               (i == n || s[i] == ',' || s[i] == '/' || s[i] == '?' || s[i] == '#');
    case DATA_MARKER:
    default:
        if (!decimal(s, n, &i, 3, false, &out->latitude) || !starts_with(s, n, i, "!4d")) return false;
        i += 3;
        return decimal(s, n, &i, 3, false, &out->longitude) && (i == n || strchr("!?&#/", s[i]));
    }
}

// ---- ISO 6709 ----

// One coordinate: a sign, packed degrees (and minutes, and seconds), perhaps decimals.
bool iso_coordinate(const char* s, size_t n, size_t* at, int degree_digits, double* value)
{
    size_t i = *at;
    if (i == n || (s[i] != '+' && s[i] != '-')) return false;
    const bool negative = s[i++] == '-';
    const size_t digits = i;
    while (i < n && is_digit(s[i])) ++i;
    const size_t count = i - digits;
    size_t fraction = i, fraction_count = 0;
    if (i + 1 < n && s[i] == '.' && is_digit(s[i + 1])) {
        fraction = ++i;
        while (i < n && is_digit(s[i])) ++i;
        fraction_count = i - fraction;
    }
    double degrees;
    if (!kiv_unpack_degrees(s + digits, count, degree_digits, s + fraction, fraction_count, &degrees)) return false;
    *value = negative ? -degrees : degrees;
    *at = i;
    return true;
}

} // namespace

bool kiv_unpack_degrees(const char* digits, size_t count, int degree_digits, const char* fraction, size_t fraction_count,
                        double* degrees)
{
    const size_t d = (size_t)degree_digits;
    if (count != d && count != d + 2 && count != d + 4) return false;
    if (fraction_count > MAX_NUMBER_CHARS) return false;
    double part[3] = { 0, 0, 0 };
    for (size_t p = 0, at = 0; at < count; ++p) {
        const size_t width = p == 0 ? d : 2;
        for (size_t i = 0; i < width; ++i) part[p] = part[p] * 10 + (digits[at + i] - '0');
        at += width;
        if (at == count && fraction_count) {
            char text[MAX_NUMBER_CHARS + 3] = "0.";
            memcpy(text + 2, fraction, fraction_count);
            text[fraction_count + 2] = 0;
            double decimals = 0;
            kiv_read_decimal(text, &decimals);
            part[p] += decimals;
        }
        if (p > 0 && part[p] >= 60) return false;
    }
    *degrees = part[0] + part[1] / 60.0 + part[2] / 3600.0;
    return true;
}

bool kiv_read_geo_uri(const char* s, size_t n, PositionText* out)
{
    if (!starts_with(s, n, 0, "geo:")) return false;
    size_t i = 4;
    double lat, lon, alt = 0;
    if (!decimal(s, n, &i, 3, false, &lat) || i == n || s[i] != ',') return false;
    ++i;
    if (!decimal(s, n, &i, 3, false, &lon)) return false;
    const bool altitude = i < n && s[i] == ',';
    if (altitude) {
        ++i;
        if (!decimal(s, n, &i, 6, false, &alt)) return false;
    }
    if (!geo_parameters(s, n, i)) return false;
    *out = PositionText{ lat, lon, altitude, alt, POSITION_GEO_URI };
    return true;
}

// Whether the link is Apple Maps', whose q= is the label of the pin that ll= places.
static bool apple_maps(const char* s, size_t n)
{
    size_t at = starts_with(s, n, 0, "https://") ? 8 : 7;
    if (!starts_with(s, n, at, "maps.apple.com")) return false;
    at += 14;
    return at == n || s[at] == '/' || s[at] == '?' || s[at] == '#';
}

bool kiv_read_map_link(const char* s, size_t n, PositionText* out)
{
    if (!starts_with(s, n, 0, "https://") && !starts_with(s, n, 0, "http://")) return false;
    char link[MAX_LINK + 1];
    size_t len;
    if (!decoded_link(s, n, link, &len)) return false;
    for (const char* route : ROUTES)
        if (find_key(link, len, route, "") < len) return false;
    // The first form whose key the link holds gives the position, or none: a marker that cannot be
    // read leaves the link refused rather than read at the view's centre. Apple Maps' q= that is no
    // position (a shared pin's "Dropped Pin", an address) is the label of the pin at ll=.
    const bool apple = apple_maps(link, len);
    for (const LinkForm& form : LINK_FORMS) {
        const size_t at = find_key(link, len, form.key, form.before);
        if (at == len) continue;
        PositionText read = {};
        const bool label = apple && strcmp(form.key, "q=") == 0;
        if (!link_form(link, len, at, form, &read)) {
            if (label) continue;
            return false;
        }
        *out = PositionText{ read.latitude, read.longitude, 0, 0, POSITION_MAP_LINK };
        return true;
    }
    return false;
}

bool kiv_read_iso6709(const char* s, size_t n, PositionText* out)
{
    size_t i = 0;
    double lat, lon, height = 0;
    if (!iso_coordinate(s, n, &i, 2, &lat) || !iso_coordinate(s, n, &i, 3, &lon)) return false;
    const bool has_height = i < n && (s[i] == '+' || s[i] == '-');
    if (has_height && !decimal(s, n, &i, 6, true, &height)) return false;
    if (i < n && s[i] == '/') ++i;
    if (i != n) return false;
    *out = PositionText{ lat, lon, has_height, height, POSITION_ISO6709 };
    return true;
}

// ---- GeoJSON ----

namespace {

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_json_space(const char* s, size_t n, size_t* at)
{
    while (*at < n && json_space(s[*at])) ++*at;
}

// `"word"` at `at` (the quotes JSON's own), then blanks.
bool json_string(const char* s, size_t n, size_t* at, const char* word)
{
    const size_t len = strlen(word);
    if (*at + len + 2 > n || s[*at] != '"' || memcmp(s + *at + 1, word, len) != 0 || s[*at + len + 1] != '"') return false;
    *at += len + 2;
    skip_json_space(s, n, at);
    return true;
}

bool json_char(const char* s, size_t n, size_t* at, char c)
{
    if (*at == n || s[*at] != c) return false;
    ++*at;
    skip_json_space(s, n, at);
    return true;
}

// [LON, LAT] or [LON, LAT, ALT], as a GeoJSON position holds them.
bool json_position(const char* s, size_t n, size_t* at, PositionText* out)
{
    double v[3];
    int count = 0;
    if (!json_char(s, n, at, '[')) return false;
    for (;;) {
        if (count == 3 || !decimal(s, n, at, count == 2 ? 6 : 3, false, &v[count])) return false;
        ++count;
        skip_json_space(s, n, at);
        if (json_char(s, n, at, ']')) break;
        if (!json_char(s, n, at, ',')) return false;
    }
    if (count < 2) return false;
    *out = PositionText{ v[1], v[0], count == 3, count == 3 ? v[2] : 0, POSITION_GEOJSON };
    return true;
}

} // namespace

bool kiv_read_geojson(const char* s, size_t n, PositionText* out)
{
    size_t i = 0;
    const bool object = json_char(s, n, &i, '{');
    bool type = false, coordinates = false;
    PositionText read = {};
    for (;;) {
        if (!type && json_string(s, n, &i, "type")) {
            if (!json_char(s, n, &i, ':') || !json_string(s, n, &i, "Point")) return false;
            type = true;
        } else if (!coordinates && json_string(s, n, &i, "coordinates")) {
            if (!json_char(s, n, &i, ':') || !json_position(s, n, &i, &read)) return false;
            coordinates = true;
        } else {
            return false;
        }
        if (!json_char(s, n, &i, ',')) break;
    }
    if (object && !json_char(s, n, &i, '}')) return false;
    if (!coordinates || i != n) return false;
    *out = read;
    return true;
}
