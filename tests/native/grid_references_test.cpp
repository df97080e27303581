// Grid references written from random places in every form and precision, as tools and people write
// them, read back as the centre of their square or cell that a second judge gives: GeographicLib for
// MGRS, UTM and UPS, GEOREF and GARS; the Open Location Code library for plus codes; exact arithmetic
// for Maidenhead locators. And the same references spoiled, refused.
#include "location/grid_references.h"
#include "location/whole_position.h"
#include "tests/support/every_number.h"
#include <GeographicLib/GARS.hpp>
#include <GeographicLib/Georef.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <stdio.h>
#include <string.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using GeographicLib::GARS;
using GeographicLib::Georef;
using GeographicLib::MGRS;
using GeographicLib::UTMUPS;

struct Rng {
    std::mt19937_64 g;
    explicit Rng(uint64_t seed) : g(seed) {}
    int below(int n) { return (int)(g() % (uint64_t)n); }
    bool chance(int percent) { return below(100) < percent; }
    double uniform(double from, double to) { return std::uniform_real_distribution<double>(from, to)(g); }
};

struct Reference {
    std::string text;
    double latitude, longitude;   // the judge's centre
    PositionForm form;
    size_t band;                  // where an MGRS or UTM reference's band letter stands; npos elsewhere
};

// A place anywhere, a fifth of them in the polar regions.
void place(Rng& r, double* lat, double* lon)
{
    *lat = r.chance(20) ? (r.chance(50) ? 1 : -1) * r.uniform(78, 90) : r.uniform(-80, 84);
    *lon = r.uniform(-180, 180);
}

// Letters in either case, each on its own or the whole text at once.
std::string cased(Rng& r, std::string t)
{
    const int how = r.below(4);
    for (char& c : t)
        if (isalpha((unsigned char)c) && (how == 1 || (how == 2 && r.chance(50)))) c = (char)tolower((unsigned char)c);
    return t;
}

// The parts joined without blanks, with one blank each, or with blanks between some of them.
std::string joined(Rng& r, const std::vector<std::string>& parts)
{
    const int how = r.below(3);
    std::string t;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        if (!t.empty() && (how == 1 || (how == 2 && r.chance(50)))) t += r.chance(80) ? " " : "  ";
        t += parts[i];
    }
    return t;
}

// GeographicLib's reading of an MGRS reference (which it takes in capitals, without blanks).
bool judge_mgrs(const std::string& written, double* lat, double* lon)
{
    std::string text;
    for (char c : written)
        if (c != ' ') text += (char)toupper((unsigned char)c);
    try {
        int zone, prec;
        bool north;
        double x, y;
        MGRS::Reverse(text, zone, north, x, y, prec, true);
        if (prec < 0) return false;
        UTMUPS::Reverse(zone, north, x, y, *lat, *lon);
        return true;
    } catch (...) {
        return false;
    }
}

Reference mgrs(Rng& r)
{
    for (;;) {
        double lat, lon;
        place(r, &lat, &lon);
        const int prec = r.below(6);
        std::string m;
        int zone;
        bool north;
        double x, y;
        UTMUPS::Forward(lat, lon, zone, north, x, y);
        MGRS::Forward(zone, north, x, y, lat, prec, m);
        Reference ref{ "", 0, 0, POSITION_MGRS, std::string::npos };
        if (!judge_mgrs(m, &ref.latitude, &ref.longitude)) continue;
        const size_t zone_digits = zone ? 2 : 0;
        std::string zone_text = m.substr(0, zone_digits);
        if (zone && zone < 10 && r.chance(50)) zone_text = zone_text.substr(1);   // "4QFJ" as well as "04QFJ"
        const std::string digits = m.substr(zone_digits + 3);
        const std::vector<std::string> parts = { zone_text + (r.chance(10) && zone ? " " : "") + m.substr(zone_digits, 1),
                                                 m.substr(zone_digits + 1, 2), digits.substr(0, digits.size() / 2),
                                                 digits.substr(digits.size() / 2) };
        ref.text = cased(r, joined(r, parts));
        ref.band = ref.text.find_first_not_of("0123456789 ");
        return ref;
    }
}

// UTM as GeographicLib writes it (N or S), or as GPS units do (the band), perhaps with units and
// the easting's leading zero; UPS with N or S alone. Metres whole or to a millimetre.
Reference utm(Rng& r, bool* both_meanings)
{
    for (;;) {
        double lat, lon;
        place(r, &lat, &lon);
        // A tenth of the places within half a metre of a band's edge, whose band the unit takes
        // from where it is, before the metres are rounded.
        if (r.chance(10)) lat = -80 + 8 * r.below(20) + r.uniform(-4.5e-6, 4.5e-6);
        const char band_letter = "CDEFGHJKLMNPQRSTUVWX"[std::max(0, std::min(19, (int)floor((lat + 80) / 8)))];
        int zone;
        bool north;
        double x, y;
        UTMUPS::Forward(lat, lon, zone, north, x, y);
        const int decimals = r.chance(70) ? 0 : 1 + r.below(3);
        const double scale = pow(10, decimals);
        x = round(x * scale) / scale;
        y = round(y * scale) / scale;
        Reference ref{ "", 0, 0, POSITION_UTM, std::string::npos };
        UTMUPS::Reverse(zone, north, x, y, ref.latitude, ref.longitude);
        char letter = north ? 'N' : 'S';
        if (zone && r.chance(50)) letter = band_letter;
        char easting[32], northing[32];
        // Seven digits before the point, the first a leading zero, as GPS units write it.
        snprintf(easting, sizeof easting, "%0*.*f", r.chance(30) && x < 1000000 ? 7 + (decimals ? decimals + 1 : 0) : 1, decimals, x);
        snprintf(northing, sizeof northing, "%.*f", decimals, y);
        const bool units = r.chance(30);
        std::string e = std::string(easting) + (units ? (r.chance(50) ? " mE" : "mE") : "");
        std::string n = std::string(northing) + (units ? (r.chance(50) ? " mN" : "mN") : "");
        const std::string zone_text = zone ? std::to_string(zone) + (r.chance(10) ? " " : "") : "";
        ref.text = cased(r, zone_text + letter + (r.chance(80) ? " " : "") + e + " " + n);
        if (zone) ref.band = ref.text.find_first_not_of("0123456789 ");
        // S is the southern hemisphere and the band from 32 to 40 degrees north.
        *both_meanings = false;
        if (zone && letter == 'S') {
            double band_lat, band_lon;
            try {
                UTMUPS::Reverse(zone, true, x, y, band_lat, band_lon);
                *both_meanings = band_lat >= 32 && band_lat < 40;
            } catch (...) {
            }
        }
        if (zone && letter == 'S' && north) *both_meanings = true;   // the band, read as it must be too
        return ref;
    }
}

Reference georef(Rng& r)
{
    double lat, lon;
    place(r, &lat, &lon);
    static const int PRECISIONS[] = { 2, 3, 4 };   // the minutes always: four letters alone are refused
    std::string g;
    Georef::Forward(lat, lon, PRECISIONS[r.below(3)], g);
    Reference ref{ "", 0, 0, POSITION_GEOREF, std::string::npos };
    int prec;
    Georef::Reverse(g, ref.latitude, ref.longitude, prec, true);
    const std::string digits = g.substr(4);
    ref.text = cased(r, joined(r, { g.substr(0, 2), g.substr(2, 2), digits.substr(0, digits.size() / 2), digits.substr(digits.size() / 2) }));
    return ref;
}

Reference gars(Rng& r)
{
    double lat, lon;
    place(r, &lat, &lon);
    std::string g;
    GARS::Forward(lat, lon, r.below(3), g);
    Reference ref{ "", 0, 0, POSITION_GARS, std::string::npos };
    int prec;
    GARS::Reverse(g, ref.latitude, ref.longitude, prec, true);
    ref.text = cased(r, joined(r, { g.substr(0, 3), g.substr(3, 2), g.substr(5) }));
    return ref;
}

// A Maidenhead locator, written and its centre found by plain arithmetic on the grid's sizes.
Reference maidenhead(Rng& r)
{
    double lat, lon;
    place(r, &lat, &lon);
    const int pairs = 2 + r.below(3);
    // Sizes in units of 1/240 degree of latitude (a fourth pair's 15 seconds) and 1/120 of longitude.
    static const long LON_UNITS[] = { 20 * 120, 2 * 120, 10, 1 }, LAT_UNITS[] = { 10 * 240, 240, 10, 1 };
    static const char FIRST[] = { 'A', '0', 'a', '0' };
    long x = (long)floor((lon + 180) * 120), y = (long)floor((lat + 90) * 240);
    if (x >= 360 * 120) x = 360 * 120 - 1;
    if (y >= 180 * 240) y = 180 * 240 - 1;
    std::vector<std::string> parts;
    long lon_start = 0, lat_start = 0;
    for (int p = 0; p < pairs; ++p) {
        const long i = (x - lon_start) / LON_UNITS[p], j = (y - lat_start) / LAT_UNITS[p];
        lon_start += i * LON_UNITS[p];
        lat_start += j * LAT_UNITS[p];
        parts.push_back({ (char)(FIRST[p] + i), (char)(FIRST[p] + j) });
    }
    Reference ref{ "", 0, 0, POSITION_MAIDENHEAD, std::string::npos };
    ref.latitude = -90 + (lat_start + LAT_UNITS[pairs - 1] / 2.0) / 240;
    ref.longitude = -180 + (lon_start + LON_UNITS[pairs - 1] / 2.0) / 120;
    ref.text = cased(r, joined(r, parts));
    return ref;
}

// Plus codes of random places and their centres, from the Open Location Code library.
std::vector<Reference> plus_codes(Rng& r, int count)
{
    const char* modules = getenv("NODE_PATH");
    const std::string command = std::string("node ") + KIV_SOURCE_DIR + "/tests/native/plus_codes_judge.js " +
                                std::to_string(count) + " " + std::to_string(r.below(1 << 30)) + " 2>&1";
    std::vector<Reference> codes;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return codes;
    char code[64];
    double lat, lon;
    while (fscanf(p, "%63s %lf %lf", code, &lat, &lon) == 3)
        codes.push_back(Reference{ cased(r, code), lat, lon, POSITION_PLUS_CODE, std::string::npos });
    const int status = pclose(p);
    EXPECT_EQ(status, 0) << "node and the open-location-code package (scripts/setup.sh installs them; NODE_PATH "
                         << (modules ? modules : "unset") << ")";
    return codes;
}

std::vector<Reference> references(uint64_t seed, int per_form, std::vector<Reference>* two_meanings = nullptr)
{
    Rng r(seed);
    std::vector<Reference> all;
    for (int i = 0; i < per_form; ++i) {
        all.push_back(mgrs(r));
        bool both;
        Reference u = utm(r, &both);
        if (both) {
            if (two_meanings) two_meanings->push_back(u);
        } else {
            all.push_back(u);
        }
        all.push_back(georef(r));
        all.push_back(gars(r));
        all.push_back(maidenhead(r));
    }
    for (const Reference& code : plus_codes(r, per_form)) all.push_back(code);
    return all;
}

double longitude_apart(double a, double b)
{
    const double d = fabs(a - b);
    return d > 180 ? 360 - d : d;
}

const char* const FORM_NAMES[] = { "geo", "link", "iso", "labelled", "written", "geojson", "MGRS", "UTM", "GEOREF",
                                   "GARS", "Maidenhead", "plus code" };

} // namespace

// Every reference reads, in the form written, at its judge's centre: within 1e-11 degrees (a
// micrometre), far inside the 1e-8 (a millimetre) asked of it, so that the projections' series are
// held to their fourth order (their fifth and sixth move a place by less than 1e-13 degrees).
TEST(GridReferences, EveryFormReadsAsTheCentreItsJudgeGives)
{
    std::vector<Reference> two_meanings;
    const std::vector<Reference> all = references(20261214, 3000, &two_meanings);
    std::map<int, int> per_form;
    for (const Reference& ref : all) {
        PositionText read = {};
        ASSERT_EQ(kiv_read_position_text(ref.text.c_str(), &read), 1) << FORM_NAMES[ref.form] << ": \"" << ref.text << "\"";
        ASSERT_EQ(read.form, ref.form) << ref.text;
        EXPECT_NEAR(read.latitude, ref.latitude, 1e-11) << ref.text;
        if (fabs(ref.latitude) < 90 - 1e-9)   // at a pole every longitude is the place
            EXPECT_LT(longitude_apart(read.longitude, ref.longitude), 1e-11) << ref.text << ": " << read.longitude << ", judge " << ref.longitude;
        EXPECT_FALSE(read.has_altitude) << ref.text;
        ++per_form[ref.form];
    }
    for (int form = POSITION_MGRS; form <= POSITION_PLUS_CODE; ++form) EXPECT_GE(per_form[form], 2500) << FORM_NAMES[form];
    // Zone and S with a northing of band S: the southern hemisphere's place and band S's, two places.
    EXPECT_GT(two_meanings.size(), 20u);
    for (const Reference& ref : two_meanings) {
        PositionText read;
        EXPECT_EQ(kiv_read_position_text(ref.text.c_str(), &read), 0) << ref.text;
    }
}

// Every 100 km square of every band, named with each band's letter: it reads as its judge says, at
// the judge's centre where the band holds the square (the bands overlap where an edge crosses a
// square, with the exceptions at 71 and 80 degrees), refused where it does not. The zones 1 to 6 hold
// every way the letters go (columns repeat every three zones, rows every two), 31 to 37 Norway's and
// Svalbard's zones.
TEST(GridReferences, EverySquareOfEveryBandReadsAsItsJudgeSays)
{
    const char BANDS[] = "CDEFGHJKLMNPQRSTUVWX";
    const char* const COLUMNS[3] = { "ABCDEFGH", "JKLMNPQR", "STUVWXYZ" };
    const char ROWS[] = "ABCDEFGHJKLMNPQRSTUV";
    int accepted = 0, refused = 0;
    for (int zone : { 1, 2, 3, 4, 5, 6, 31, 32, 33, 34, 35, 36, 37 }) {
        for (const char* band = BANDS; *band; ++band) {
            for (const char* column = COLUMNS[(zone - 1) % 3]; *column; ++column) {
                for (const char* row = ROWS; *row; ++row) {
                    char t[8];
                    snprintf(t, sizeof t, "%02d%c%c%c", zone, *band, *column, *row);
                    double jlat, jlon;
                    const bool valid = judge_mgrs(t, &jlat, &jlon);
                    PositionText read = {};
                    const int got = kiv_read_position_text(t, &read);
                    if (!valid) {
                        ++refused;
                        EXPECT_EQ(got, 0) << t << " read as " << read.latitude << ", " << read.longitude;
                        continue;
                    }
                    ++accepted;
                    ASSERT_EQ(got, 1) << t << ", judge " << jlat << ", " << jlon;
                    EXPECT_NEAR(read.latitude, jlat, 1e-9) << t;
                    EXPECT_LT(longitude_apart(read.longitude, jlon), 1e-9) << t;
                }
            }
        }
    }
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

// UTM and UPS coordinates at each end of the ranges they are read in, a metre inside and a metre
// outside: read at the judge's place within them, refused beyond, as the judge refuses them; UTM eastings
// are held to 100 to 900 km, narrower than the judge's. (No text gives a negative northing.)
TEST(GridReferences, UtmAndUpsAreReadToEachEndOfTheirRanges)
{
    const struct {
        const char* text;
        int zone;
        bool north;
        double x, y;
        bool within;
    } rows[] = {
        { "33N 100000 5000000", 33, true, 100000, 5000000, true },
        { "33N 100001 5000000", 33, true, 100001, 5000000, true },
        // Eastings the judge takes (to 0 and 1000 km) but no one writes.
        { "33N 99999 5000000", 33, true, 99999, 5000000, false },
        { "33N 900000 5000000", 33, true, 900000, 5000000, true },
        { "33N 899999 5000000", 33, true, 899999, 5000000, true },
        { "33N 900001 5000000", 33, true, 900001, 5000000, false },
        { "33N 500000 0", 33, true, 500000, 0, true },
        { "33N 500000 9600000", 33, true, 500000, 9600000, true },
        { "33N 500000 9599999", 33, true, 500000, 9599999, true },
        { "33N 500000 9600001", 33, true, 500000, 9600001, false },
        { "33S 500000 900000", 33, false, 500000, 900000, true },
        { "33S 500000 900001", 33, false, 500000, 900001, true },
        { "33S 500000 899999", 33, false, 500000, 899999, false },
        { "33S 500000 19600000", 33, false, 500000, 19600000, true },
        { "33S 500000 19599999", 33, false, 500000, 19599999, true },
        { "33S 500000 19600001", 33, false, 500000, 19600001, false },
        { "N 1200000 2000000", 0, true, 1200000, 2000000, true },
        { "N 1199999 2000000", 0, true, 1199999, 2000000, false },
        { "N 2800000 2000000", 0, true, 2800000, 2000000, true },
        { "N 2800001 2000000", 0, true, 2800001, 2000000, false },
        { "N 2000000 1200000", 0, true, 2000000, 1200000, true },
        { "N 2000000 1199999", 0, true, 2000000, 1199999, false },
        { "N 2000000 2800000", 0, true, 2000000, 2800000, true },
        { "N 2000000 2800001", 0, true, 2000000, 2800001, false },
        { "S 700000 2000000", 0, false, 700000, 2000000, true },
        { "S 699999 2000000", 0, false, 699999, 2000000, false },
        { "S 3300000 2000000", 0, false, 3300000, 2000000, true },
        { "S 3300001 2000000", 0, false, 3300001, 2000000, false },
        { "S 2000000 700000", 0, false, 2000000, 700000, true },
        { "S 2000000 699999", 0, false, 2000000, 699999, false },
        { "S 2000000 3300000", 0, false, 2000000, 3300000, true },
        { "S 2000000 3300001", 0, false, 2000000, 3300001, false },
    };
    for (const auto& row : rows) {
        double jlat = 0, jlon = 0;
        bool judged = true;
        try {
            UTMUPS::Reverse(row.zone, row.north, row.x, row.y, jlat, jlon);
        } catch (...) {
            judged = false;
        }
        if (row.zone == 0 || (row.x >= 100000 && row.x <= 900000))
            EXPECT_EQ(judged, row.within) << row.text << ": the judge's range";
        PositionText read = {};
        const int got = kiv_read_position_text(row.text, &read);
        EXPECT_EQ(got, row.within ? 1 : 0) << row.text << " read as " << read.latitude << ", " << read.longitude;
        if (got && judged) {
            EXPECT_NEAR(read.latitude, jlat, 1e-9) << row.text;
            EXPECT_LT(longitude_apart(read.longitude, jlon), 1e-9) << row.text;
        }
    }
}

// GARS cells at each end of their letters and numbers, one inside and one outside: the bands 001 and
// 720 (not 000, 721), the latitude letters AA to QZ (not RA), the quadrants 1 to 4 and the keypads 1
// to 9; blanks between the band, the letters, the quadrant and the keypad, none inside them. Each reads
// at its judge's centre, or is refused as the judge refuses it.
TEST(GridReferences, GarsCellsAreReadToEachEndOfTheirLettersAndNumbers)
{
    const struct {
        const char* text;
        bool read;
    } rows[] = {
        { "001AA", true }, { "000AA", false }, { "720QZ", true }, { "721QZ", false }, { "719QY", true },
        { "361QZ", true }, { "361RA", false }, { "361RB", false }, { "361QA", true },
        { "361HN1", true }, { "361HN4", true }, { "361HN0", false }, { "361HN5", false },
        { "361HN41", true }, { "361HN49", true }, { "361HN40", false },
        { "361 HN", true }, { "361HN 4", true }, { "361HN4 9", true }, { "361 HN 4 9", true },
        { "36 1HN", false }, { "361H N", false },
    };
    for (const auto& row : rows) {
        std::string compact;
        for (const char* c = row.text; *c; ++c)
            if (*c != ' ') compact += *c;
        double jlat = 0, jlon = 0;
        bool judged = true;
        try {
            int prec;
            GARS::Reverse(compact, jlat, jlon, prec, true);
        } catch (...) {
            judged = false;
        }
        if (!strchr(row.text, ' ')) EXPECT_EQ(judged, row.read) << row.text << ": the judge's reading";
        PositionText read = {};
        const int got = kiv_read_position_text(row.text, &read);
        EXPECT_EQ(got, row.read ? 1 : 0) << row.text << " read as " << read.latitude << ", " << read.longitude;
        if (got && judged) {
            EXPECT_EQ(read.form, POSITION_GARS) << row.text;
            EXPECT_NEAR(read.latitude, jlat, 1e-9) << row.text;
            EXPECT_LT(longitude_apart(read.longitude, jlon), 1e-9) << row.text;
        }
    }
}

// Of every reference, each digit and each letter counts: changed, the place changes or the text is
// refused. (A band letter may change to a neighbouring band that also holds the MGRS square, or the
// UTM place within a metre: the same place.)
TEST(GridReferences, EveryDigitAndLetterOfAReferenceCounts)
{
    for (const Reference& ref : references(1214, 400)) {
        ASSERT_TRUE(every_number::whole_position(ref.text).accepted) << ref.text;
        EXPECT_EQ(every_number::unused_digit(ref.text, every_number::whole_position, 12, 8), "") << ref.text;
        EXPECT_EQ(every_number::unused_letter(ref.text, every_number::whole_position, ref.band), "") << ref.text;
    }
}

// References spoiled as people and tools spoil them are refused: a band that does not hold the square
// or the place, a digit too few, I or O, a zone past 60, an easting or a northing beyond the zone, a
// blank inside a part, a GARS band past 720 or keypad digit 0, a short plus code.
TEST(GridReferences, SpoiledReferencesAreRefused)
{
    Rng r(5870);
    std::map<std::string, int> spoiled;
    auto refused = [&](const std::string& how, const std::string& text, const std::string& from) {
        PositionText read = {};
        ++spoiled[how];
        EXPECT_EQ(kiv_read_position_text(text.c_str(), &read), 0)
            << how << ": \"" << text << "\" from \"" << from << "\" read as " << read.latitude << ", " << read.longitude;
    };
    for (const Reference& ref : references(5870, 1500)) {
        std::string t = ref.text;
        std::vector<size_t> digits, letters;
        for (size_t i = 0; i < t.size(); ++i) {
            if (isdigit((unsigned char)t[i])) digits.push_back(i);
            if (isalpha((unsigned char)t[i])) letters.push_back(i);
        }
        if (ref.form == POSITION_MGRS && ref.band != std::string::npos && isdigit((unsigned char)t[0])) {
            std::string other = t;
            other[ref.band] = "CDEFGHJKLMNPQRSTUVWX"[r.below(20)];
            double lat, lon;
            if (!judge_mgrs(other, &lat, &lon)) refused("a band that does not hold the square", other, t);
            const size_t zone = t.find_first_not_of("0123456789");
            refused("a zone past 60", std::to_string(61 + r.below(39)) + t.substr(zone), t);
        }
        // The last digit of an MGRS reference's or a GEOREF's easting and northing dropped.
        const size_t first_letter = letters.empty() ? 0 : letters.front();
        if ((ref.form == POSITION_MGRS || ref.form == POSITION_GEOREF) && !digits.empty() && digits.back() > first_letter) {
            const size_t last = digits.back();
            refused("a digit too few", t.substr(0, last) + t.substr(last + 1), t);
        }
        if (ref.form == POSITION_MGRS || ref.form == POSITION_GEOREF) {
            std::string other = t;
            other[letters.back()] = r.chance(50) ? 'I' : 'O';
            refused("a letter no square has", other, t);
        }
        if (ref.form == POSITION_UTM && isdigit((unsigned char)t[0])) {
            // A band letter two bands away, which cannot hold the place.
            const size_t at = letters.front();
            const char* bands = "CDEFGHJKLMNPQRSTUVWX";
            const char* band = strchr(bands, toupper((unsigned char)t[at]));
            if (band && *band != 'N' && *band != 'S') {
                std::string other = t;
                const int index = (int)(band - bands);
                other[at] = bands[index >= 2 ? index - 2 : index + 2];
                if (other[at] != 'N' && other[at] != 'S') refused("a band that does not hold the place", other, t);
            }
        }
        if (ref.form == POSITION_GARS) {
            refused("a band past 720", std::to_string(721 + r.below(279)) + t.substr(3), t);
            std::string cell;
            for (char c : t)
                if (c != ' ') cell += c;
            if (cell.size() == 7) refused("keypad digit 0", cell.substr(0, 6) + "0", t);
        }
        if (ref.form == POSITION_UTM) {
            // An easting or a northing beyond the zone: eastings below 100 km or beyond 900 km; in
            // UPS beyond its 700 to 3300 km (south) and 1200 to 2800 km (north); northings beyond
            // 9600 km in the north and below 900 km in the south.
            const bool utm = isdigit((unsigned char)t[0]);
            const bool north = toupper((unsigned char)t[letters.front()]) != 'S' && !(utm && strchr("CDEFGHJKLM", toupper((unsigned char)t[letters.front()])));
            const size_t easting = t.find_first_of("0123456789", letters.front());
            const size_t easting_end = t.find_first_not_of("0123456789.", easting);
            const size_t northing = t.find_first_of("0123456789", easting_end);
            const size_t northing_end = std::min(t.size(), t.find_first_not_of("0123456789.", northing));
            const long far = utm ? (r.chance(50) ? r.below(100000) : 900001 + r.below(99000))
                                 : (r.chance(50) ? (north ? 1199999 : 699999) - r.below(100000) : (north ? 2800001 : 3300001) + r.below(100000));
            refused("an easting beyond the zone", t.substr(0, easting) + std::to_string(far) + t.substr(easting_end), t);
            if (utm) {
                const long beyond = north ? 9600001 + r.below(300000) : r.below(900000);
                refused("a northing beyond the zone", t.substr(0, northing) + std::to_string(beyond) + t.substr(northing_end), t);
            }
        }
        if ((ref.form == POSITION_MGRS || ref.form == POSITION_GEOREF || ref.form == POSITION_UTM) && digits.size() >= 4) {
            // A blank inside a part: between the first two digits of the easting.
            const size_t first = digits[digits.size() - 4];
            if (first + 1 < t.size() && isdigit((unsigned char)t[first + 1]) && (first == 0 || !isdigit((unsigned char)t[first - 1])))
                refused("a blank inside a part", t.substr(0, first + 1) + " " + t.substr(first + 1), t);
        }
        if (ref.form == POSITION_PLUS_CODE) {
            refused("a short plus code", t.substr(4), t);
            refused("a short plus code with its town", t.substr(4) + " Zurich", t);
        }
    }
    for (const auto& s : spoiled) EXPECT_GT(s.second, 100) << s.first;
    EXPECT_EQ(spoiled.size(), 12u);
}
