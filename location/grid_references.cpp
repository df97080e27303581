#include "grid_references.h"
#include "../common/elementary.h"
#include <string.h>

namespace {

// ---- WGS 84 and the projections of UTM and UPS ----

const double A_AXIS = 6378137.0;
const double FLATTENING = 1 / 298.257223563;
const double E2 = FLATTENING * (2 - FLATTENING);   // the first eccentricity squared
const double UTM_K0 = 0.9996, UPS_K0 = 0.994;
const double DEGREE = 180 / 3.14159265358979323846;

// tan of the latitude from tan of the conformal latitude, by Newton's method (Karney 2011): two
// iterations give full precision; a few more cost nothing.
KIV_INLINE double taupf(double tau)
{
    const double e = kiv_sqrt(E2);
    const double tau1 = kiv_hypot(1, tau);
    const double sig = kiv_sinh(e * kiv_atanh(e * tau / tau1));
    return kiv_hypot(1, sig) * tau - sig * tau1;
}

KIV_INLINE double tauf(double taup)
{
    const double e2m = 1 - E2;
    const double limit = 1e-15 * (taup < 0 ? (taup < -1 ? -taup : 1) : (taup > 1 ? taup : 1));
    double tau = taup / e2m;
    for (int i = 0; i < 8; ++i) {
        const double taupa = taupf(tau);
        const double dtau = (taup - taupa) * (1 + e2m * tau * tau) / (e2m * kiv_hypot(1, tau) * kiv_hypot(1, taupa));
        tau += dtau;
        if (!(dtau >= -limit && dtau <= limit)) continue;
        break;
    }
    return tau;
}

// Latitude and longitude (from the central meridian) of the transverse Mercator projection's point
// (x, y) at scale k0, by Krueger's series to the sixth order in the third flattening: within a few
// nanometres anywhere in a zone.
void transverse_mercator_inverse(double x, double y, double k0, double* latitude, double* longitude)
{
    const double n = FLATTENING / (2 - FLATTENING), n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    const double rectifying = A_AXIS / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256);
    const double beta[6] = {
        n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800,
        n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720,
        17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720,
        4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600,
        4583 * n5 / 161280 - 108847 * n6 / 3991680,
        20648693 * n6 / 638668800,
    };
    const double xi = y / (k0 * rectifying), eta = x / (k0 * rectifying);
    double xi1 = xi, eta1 = eta;
    for (int j = 1; j <= 6; ++j) {
        double s, c;
        kiv_sincos(2 * j * xi, &s, &c);
        const double sh = kiv_sinh(2 * j * eta), ch = kiv_hypot(1, sh);
        xi1 -= beta[j - 1] * s * ch;
        eta1 -= beta[j - 1] * c * sh;
    }
    double s, c;
    kiv_sincos(xi1, &s, &c);
    const double sh = kiv_sinh(eta1);
    const double taup = s / kiv_hypot(sh, c);
    *latitude = kiv_atan2(tauf(taup), 1) * DEGREE;
    *longitude = kiv_atan2(sh, c) * DEGREE;
}

// The polar stereographic projection's point (x, y) from the pole at scale k0.
void polar_stereographic_inverse(bool north, double x, double y, double k0, double* latitude, double* longitude)
{
    const double e = kiv_sqrt(E2);
    const double c = (1 - FLATTENING) * kiv_exp(e * kiv_atanh(e));
    const double rho = kiv_hypot(x, y);
    const double t = rho != 0 ? rho / (2 * k0 * A_AXIS / c) : 1e-32;
    const double taup = (1 / t - t) / 2;
    *latitude = (north ? 1 : -1) * kiv_atan2(tauf(taup), 1) * DEGREE;
    *longitude = kiv_atan2(x, north ? -y : y) * DEGREE;
}

// ---- the texts ----

enum { MAX_GRID_CHARS = 48 };

char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// A reference's characters in upper case with the blanks left out, and where blanks stood.
struct Compact {
    char c[MAX_GRID_CHARS + 1];
    bool cut[MAX_GRID_CHARS + 1];   // cut[i]: blanks stood before c[i]
    size_t n;
};

// False when the text holds anything but letters, digits, blanks and the characters of `also`.
bool compact(const char* s, size_t n, const char* also, Compact* out)
{
    out->n = 0;
    bool blank = false;
    for (size_t i = 0; i < n; ++i) {
        const char ch = upper(s[i]);
        if (ch == ' ' || ch == '\t') {
            blank = out->n > 0;
            continue;
        }
        if (!is_digit(ch) && !is_letter(ch) && !strchr(also, ch)) return false;
        if (out->n == MAX_GRID_CHARS) return false;
        out->cut[out->n] = blank;
        out->c[out->n++] = ch;
        blank = false;
    }
    out->c[out->n] = 0;
    out->cut[out->n] = false;
    return out->n > 0;
}

// Whether blanks stood only where `allowed` (a list of positions, ended by 0) says parts meet.
bool cuts_only_at(const Compact& t, const size_t* allowed, size_t count)
{
    for (size_t i = 1; i < t.n; ++i) {
        if (!t.cut[i]) continue;
        bool ok = false;
        for (size_t k = 0; k < count; ++k) ok = ok || allowed[k] == i;
        if (!ok) return false;
    }
    return true;
}

size_t digits_at(const Compact& t, size_t at)
{
    size_t i = at;
    while (i < t.n && is_digit(t.c[i])) ++i;
    return i - at;
}

// The digits at `at` up to a blank.
size_t word_digits_at(const Compact& t, size_t at)
{
    size_t i = at;
    while (i < t.n && is_digit(t.c[i]) && (i == at || !t.cut[i])) ++i;
    return i - at;
}

// The index of `c` in `letters`, or -1.
int index_in(const char* letters, char c)
{
    const char* at = c ? strchr(letters, c) : nullptr;
    return at ? (int)(at - letters) : -1;
}

long number_of(const Compact& t, size_t at, size_t count)
{
    long v = 0;
    for (size_t i = 0; i < count; ++i) v = v * 10 + (t.c[at + i] - '0');
    return v;
}

// The zone that begins a UTM or MGRS reference: its digits' count (0 where none is written: UPS)
// and its number, 1 to 60 (perhaps with a leading zero). False when the digits are no zone.
bool zone_at_start(const Compact& t, size_t* digits, int* zone)
{
    *digits = digits_at(t, 0);
    if (*digits > 2) return false;
    *zone = (int)number_of(t, 0, *digits);
    return *digits == 0 || (*zone >= 1 && *zone <= 60);
}

const char UTM_BANDS[] = "CDEFGHJKLMNPQRSTUVWX";
const char UPS_BANDS[] = "ABYZ";

// Whether the latitude band `band` (an index into UTM_BANDS: 8 degrees each from 80 S, X 12 degrees
// to 84 N) holds a latitude, or lies within a metre of it: a GPS unit takes the band from the place
// it has, which its reference, in whole metres, may put just across the band's edge.
bool band_holds(int band, double latitude)
{
    const double margin = 1e-5;   // 1.1 m of latitude
    const double south = -80 + 8 * band, north = band == 19 ? 84 : south + 8;
    return latitude >= south - margin && latitude <= north + margin;
}

KIV_INLINE double normalized_longitude(double lon)
{
    if (lon < -180) return lon + 360;
    if (lon >= 180) return lon - 360;
    return lon;
}

void found(double latitude, double longitude, PositionForm form, PositionText* out)
{
    *out = PositionText{ latitude, longitude, 0, 0, form };
}

// ---- MGRS ----

int floor_of(double x)
{
    const int i = (int)x;
    return i > x ? i - 1 : i;
}

const char* const UTM_COLUMNS[3] = { "ABCDEFGH", "JKLMNPQR", "STUVWXYZ" };
const char UTM_ROWS[] = "ABCDEFGHJKLMNPQRSTUV";
const char* const UPS_COLUMNS[4] = { "JKLPQRSTUXYZ", "ABCFGHJKLPQR", "RSTUXYZ", "ABCFGHJ" };
const char* const UPS_ROWS[2] = { "ABCDEFGHJKLMNPQRSTUVWXYZ", "ABCDEFGHJKLMNP" };

// The true row of 100 km squares (from the equator, -90 to 94) of a square whose row letter repeats
// every 20 rows, in the band `band` (-10 to 9, from the equator), column `column` (0 to 7); 100 when the
// band holds no such square. The bands' rows overlap where a band's edge crosses a square: the rows
// within a band are those its edges cross or lie between, with the exceptions where an edge at 71
// and 80 degrees of latitude crosses only some columns.
int utm_row(int band, int column, int periodic_row)
{
    const double centre = 100 * (8 * band + 4) / 90.0;
    const bool north = band >= 0;
    const double lower = centre - 4.3 - 0.1 * north, upper = centre + 4.4 - 0.1 * north;
    const int min_row = band > -10 ? floor_of(lower) : -90;
    const int max_row = band < 9 ? floor_of(upper) : 94;
    const int base = (min_row + max_row) / 2 - 10;
    const int row = (periodic_row - base + 100) % 20 + base;
    if (row >= min_row && row <= max_row) return row;
    const int folded_band = band >= 0 ? band : -band - 1;
    const int folded_row = row >= 0 ? row : -row - 1;
    const int folded_column = column < 4 ? column : 7 - column;
    if ((folded_row == 70 && folded_band == 8 && folded_column >= 2) ||
        (folded_row == 71 && folded_band == 7 && folded_column <= 2) ||
        (folded_row == 79 && folded_band == 9 && folded_column >= 1) ||
        (folded_row == 80 && folded_band == 8 && folded_column <= 1))
        return row;
    return 100;
}

} // namespace

void kiv_utm_ups_place(int zone, bool north, double x, double y, double* latitude, double* longitude)
{
    double lon;
    if (zone == 0) {
        polar_stereographic_inverse(north, x - 2000000, y - 2000000, UPS_K0, latitude, &lon);
    } else {
        transverse_mercator_inverse(x - 500000, y - (north ? 0 : 10000000), UTM_K0, latitude, &lon);
        lon += 6 * zone - 183;   // from the zone's central meridian
    }
    *longitude = normalized_longitude(lon);
}

bool kiv_read_mgrs(const char* s, size_t n, PositionText* out)
{
    Compact t;
    size_t zone_digits;
    int zone;
    if (!compact(s, n, "", &t) || !zone_at_start(t, &zone_digits, &zone)) return false;
    size_t i = zone_digits;
    const int band = index_in(zone_digits ? UTM_BANDS : UPS_BANDS, t.c[i]);
    if (band < 0 || i + 3 > t.n) return false;
    const char column_letter = t.c[i + 1], row_letter = t.c[i + 2];
    i += 3;
    const size_t digits = t.n - i;
    if (digits_at(t, i) != digits || digits % 2 || digits > 10) return false;
    const size_t half = digits / 2;
    const size_t cuts[] = { zone_digits, zone_digits + 1, i, i + half };
    if (!cuts_only_at(t, zone_digits ? cuts : cuts + 1, zone_digits ? 4 : 3)) return false;
    // The place within the square, its centre: the digits' unit halved.
    double unit = 100000;
    for (size_t k = 0; k < half; ++k) unit /= 10;
    const double east = number_of(t, i, half) * unit + unit / 2, north_part = number_of(t, i + half, half) * unit + unit / 2;

    bool north;
    double x, y;
    if (zone_digits) {
        const int column = index_in(UTM_COLUMNS[(zone - 1) % 3], column_letter);
        int row = index_in(UTM_ROWS, row_letter);
        if (column < 0 || row < 0) return false;
        row = (row + 20 - ((zone - 1) % 2) * 5) % 20;   // the rows of even zones begin 5 letters on
        row = utm_row(band - 10, column, row);
        if (row == 100) return false;
        north = band >= 10;
        x = (column + 1) * 100000.0 + east;
        y = row * 100000.0 + (north ? 0 : 10000000.0) + north_part;
    } else {
        north = band >= 2;
        int column = index_in(UPS_COLUMNS[band], column_letter);
        int row = index_in(UPS_ROWS[north], row_letter);
        if (column < 0 || row < 0) return false;
        column += band & 1 ? 20 : (north ? 13 : 8);
        row += north ? 13 : 8;
        x = column * 100000.0 + east;
        y = row * 100000.0 + north_part;
    }
    double lat, lon;
    kiv_utm_ups_place(zone, north, x, y, &lat, &lon);
    found(lat, lon, POSITION_MGRS, out);
    return true;
}

namespace {

// A number of metres: 1 to `max_digits` digits, perhaps a decimal point and more digits.
bool metres_at(const Compact& t, size_t* at, size_t max_digits, double* value)
{
    size_t i = *at;
    const size_t whole = word_digits_at(t, i);
    if (whole == 0 || whole > max_digits) return false;
    double v = (double)number_of(t, i, whole);
    i += whole;
    if (i < t.n && t.c[i] == '.') {
        const size_t decimals = i + 1 < t.n && !t.cut[i + 1] ? word_digits_at(t, i + 1) : 0;
        if (decimals == 0 || decimals > 6) return false;
        double unit = 1;
        for (size_t k = 0; k < decimals; ++k) {
            unit /= 10;
            v += (t.c[i + 1 + k] - '0') * unit;
        }
        i += 1 + decimals;
    }
    *value = v;
    *at = i;
    return true;
}

// Whether UTM or UPS coordinates lie where the projection is used, as GeographicLib takes them
// (the zones with 100 km to spare around them): UTM northings up to 9600 km in the north, 900 to
// 10000 km in the south and continued across the equator (to 19600 km in the south); UPS 700 to
// 3300 km in the south, 1200 to 2800 km in the north. UTM eastings are held to 100 to 900 km (a zone
// is at most 668 km wide, from 166 to 834 km): a smaller one is no easting anyone writes, and would
// read "47N 30 15", 47 degrees 30 minutes 15 seconds north, as zone 47 at the equator.
bool in_range(int zone, bool north, double x, double y)
{
    double low_x, high_x, low_y, high_y;
    if (zone) {
        low_x = 100000, high_x = 900000;
        low_y = north ? -9100000 : 900000, high_y = north ? 9600000 : 19600000;
    } else {
        low_x = low_y = north ? 1200000 : 700000;
        high_x = high_y = north ? 2800000 : 3300000;
    }
    return x >= low_x && x <= high_x && y >= low_y && y <= high_y;
}

} // namespace

bool kiv_read_utm(const char* s, size_t n, PositionText* out)
{
    Compact t;
    size_t zone_digits;
    int zone;
    if (!compact(s, n, ".", &t) || !zone_at_start(t, &zone_digits, &zone)) return false;
    size_t i = zone_digits;
    const char letter = t.c[i];
    const int band = index_in(UTM_BANDS, letter);
    if (zone_digits ? band < 0 : letter != 'N' && letter != 'S') return false;
    const size_t after_letter = ++i;
    // Easting and northing, each perhaps with its unit; parted by a blank or by the unit.
    double x, y;
    if (!metres_at(t, &i, 7, &x)) return false;
    const size_t easting_end = i;
    if (i + 1 < t.n && t.c[i] == 'M' && t.c[i + 1] == 'E') i += 2;
    const size_t northing = i;
    if (northing == t.n || (northing == easting_end && !t.cut[northing])) return false;
    if (!metres_at(t, &i, 8, &y)) return false;
    const size_t northing_end = i;
    if (i + 1 < t.n && t.c[i] == 'M' && t.c[i + 1] == 'N') i += 2;
    if (i != t.n) return false;
    const size_t cuts[] = { zone_digits, after_letter, easting_end, northing, northing_end };
    if (!cuts_only_at(t, cuts, 5)) return false;

    // N is the northern hemisphere, and also the band just north of the equator; S the southern
    // hemisphere, or the band from 32 to 40 degrees north; the other letters are bands.
    double lat, lon;
    if (zone_digits && letter != 'N' && letter != 'S') {
        const bool north = band >= 10;
        if (!in_range(zone, north, x, y)) return false;
        kiv_utm_ups_place(zone, north, x, y, &lat, &lon);
        if (!band_holds(band, lat)) return false;
    } else {
        const bool north = letter == 'N';
        if (!in_range(zone, north, x, y)) return false;
        kiv_utm_ups_place(zone, north, x, y, &lat, &lon);
        if (zone_digits && !north && in_range(zone, true, x, y)) {
            double band_lat, band_lon;
            kiv_utm_ups_place(zone, true, x, y, &band_lat, &band_lon);
            if (band_holds(index_in(UTM_BANDS, 'S'), band_lat)) return false;   // two places: neither is taken
        }
    }
    found(lat, lon, POSITION_UTM, out);
    return true;
}

// ---- GEOREF, GARS, Maidenhead ----

namespace {

const char GEOREF_LONGITUDE_SQUARES[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";   // 15 degrees each, from 180 W
const char GEOREF_LATITUDE_SQUARES[] = "ABCDEFGHJKLM";                // 15 degrees each, from 90 S
const char GEOREF_DEGREES[] = "ABCDEFGHJKLMNPQ";
const char GARS_LETTERS[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";

} // namespace

bool kiv_read_georef(const char* s, size_t n, PositionText* out)
{
    Compact t;
    if (!compact(s, n, "", &t) || t.n < 4) return false;
    const int lon_square = index_in(GEOREF_LONGITUDE_SQUARES, t.c[0]), lat_square = index_in(GEOREF_LATITUDE_SQUARES, t.c[1]);
    const int lon_degree = index_in(GEOREF_DEGREES, t.c[2]), lat_degree = index_in(GEOREF_DEGREES, t.c[3]);
    if (lon_square < 0 || lat_square < 0 || lon_degree < 0 || lat_degree < 0) return false;
    // Four letters alone, a one-degree square, are refused: an ICAO location indicator ("KJFK",
    // "EGLL") is four letters too, and names another place.
    const size_t digits = t.n - 4;
    if (digits_at(t, 4) != digits || (digits != 4 && digits != 6 && digits != 8)) return false;
    const size_t half = digits / 2;
    const size_t cuts[] = { 2, 4, 4 + half };
    if (!cuts_only_at(t, cuts, 3)) return false;
    // Minutes to `half` - 2 decimals, the centre of the last one given.
    double lon = -180 + 15 * lon_square + lon_degree, lat = -90 + 15 * lat_square + lat_degree;
    const long lon_minutes = number_of(t, 4, half), lat_minutes = number_of(t, 4 + half, half);
    double per_minute = 1;
    for (size_t k = 2; k < half; ++k) per_minute *= 10;
    if (lon_minutes >= 60 * per_minute || lat_minutes >= 60 * per_minute) return false;
    lon += (lon_minutes + 0.5) / (60 * per_minute);
    lat += (lat_minutes + 0.5) / (60 * per_minute);
    found(lat, lon, POSITION_GEOREF, out);
    return true;
}

bool kiv_read_gars(const char* s, size_t n, PositionText* out)
{
    Compact t;
    if (!compact(s, n, "", &t) || t.n < 5 || t.n > 7) return false;
    if (digits_at(t, 0) != 3) return false;
    const long band = number_of(t, 0, 3);
    const int first = index_in(GARS_LETTERS, t.c[3]), second = index_in(GARS_LETTERS, t.c[4]);
    if (band < 1 || band > 720 || first < 0 || second < 0) return false;
    // Cells of 30 minutes, then quadrants of 15 (1 NW, 2 NE, 3 SW, 4 SE), then keypads of 5 (1 to 9
    // from the north-west corner, rows first).
    long x = band - 1, y = first * 24 + second, per_degree = 2;
    if (y >= 360) return false;
    if (t.n >= 6) {
        const int quadrant = t.c[5] - '0';
        if (quadrant < 1 || quadrant > 4) return false;
        x = 2 * x + (quadrant - 1) % 2;
        y = 2 * y + 1 - (quadrant - 1) / 2;
        per_degree = 4;
    }
    if (t.n == 7) {
        const int key = t.c[6] - '0';
        if (key < 1 || key > 9) return false;
        x = 3 * x + (key - 1) % 3;
        y = 3 * y + 2 - (key - 1) / 3;
        per_degree = 12;
    }
    const size_t cuts[] = { 3, 5, 6 };
    if (!cuts_only_at(t, cuts, 3)) return false;
    found(-90 + (y + 0.5) / per_degree, -180 + (x + 0.5) / per_degree, POSITION_GARS, out);
    return true;
}

bool kiv_read_maidenhead(const char* s, size_t n, PositionText* out)
{
    Compact t;
    if (!compact(s, n, "", &t) || (t.n != 4 && t.n != 6 && t.n != 8)) return false;
    // Pairs of longitude and latitude: fields of 20 by 10 degrees (A to R), squares of 2 by 1 (0 to 9),
    // subsquares of 5 by 2.5 minutes (A to X), extended squares of 30 by 15 seconds (0 to 9).
    static const struct { char first; int count; double lon_size; } PAIRS[4] = {
        { 'A', 18, 20 }, { '0', 10, 2 }, { 'A', 24, 2.0 / 24 }, { '0', 10, 2.0 / 240 },
    };
    double lon = -180, lat = -90, size = 20;
    for (size_t p = 0; p < t.n / 2; ++p) {
        const int a = t.c[2 * p] - PAIRS[p].first, b = t.c[2 * p + 1] - PAIRS[p].first;
        if (a < 0 || a >= PAIRS[p].count || b < 0 || b >= PAIRS[p].count) return false;
        size = PAIRS[p].lon_size;
        lon += a * size;
        lat += b * size / 2;
    }
    const size_t cuts[] = { 2, 4, 6 };
    if (!cuts_only_at(t, cuts, 3)) return false;
    found(lat + size / 4, lon + size / 2, POSITION_MAIDENHEAD, out);
    return true;
}

// ---- plus codes ----

bool kiv_read_plus_code(const char* s, size_t n, PositionText* out)
{
    static const char ALPHABET[] = "23456789CFGHJMPQRVWX";
    if (n < 11 || n > 16 || s[8] != '+') return false;
    int values[15];
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i == 8) continue;
        const int v = index_in(ALPHABET, upper(s[i]));
        if (v < 0) return false;
        values[count++] = v;
    }
    // The first latitude digit names 20 degrees from 90 S, the first longitude digit 20 from 180 W.
    if (values[0] > 8 || values[1] > 17) return false;
    // In whole units of the finest cell: 1/8000 degree divided by 5 (latitude) and 4 (longitude) for
    // each of the five grid digits a code may have, so that every sum is exact.
    long long lat = 0, lon = 0, lat_unit = 8000LL * 3125, lon_unit = 8000LL * 1024;
    long long lat_step = 20 * lat_unit, lon_step = 20 * lon_unit;
    for (size_t p = 0; p < 5; ++p) {
        lat += values[2 * p] * lat_step;
        lon += values[2 * p + 1] * lon_step;
        if (p < 4) lat_step /= 20, lon_step /= 20;
    }
    for (size_t i = 10; i < count; ++i) {
        lat_step /= 5;
        lon_step /= 4;
        lat += values[i] / 4 * lat_step;
        lon += values[i] % 4 * lon_step;
    }
    // Twice the centre's units, exact in a double (below 2^53), made one without the x87.
    const double lat_centre = kiv_int64_to_double(2 * lat + lat_step) / (2.0 * lat_unit);
    const double lon_centre = kiv_int64_to_double(2 * lon + lon_step) / (2.0 * lon_unit);
    found(-90 + lat_centre, -180 + lon_centre, POSITION_PLUS_CODE, out);
    return true;
}
