// The forms of a whole position that programs and standards write: packed aeronautical numbers, ISO
// 6709 strings, geo: URIs and web maps' links; each read exactly or not at all.
#include "location/position_forms.h"
#include "location/grid_references.h"
#include "location/whole_position.h"
#include "tests/support/whole_positions.h"
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

// Packed degrees, minutes and seconds: the widths the forms give them, and nothing of 60 or more.
TEST(PackedDegrees, DigitsUnpackIntoDegreesMinutesAndSeconds)
{
    const struct {
        const char* digits;
        int degree_digits;
        const char* fraction;
        bool read;
        double degrees;
    } cases[] = {
        { "4728", 2, "", true, DMS(47, 28, 0) },
        { "472753", 2, "", true, DMS(47, 27, 53) },
        { "472753", 2, "25", true, DMS(47, 27, 53.25) },
        { "4727", 2, "53", true, DMS(47, 27.53, 0) },
        { "47", 2, "4647", true, 47.4647 },
        { "00832", 3, "950", true, DMS(8, 32.95, 0) },
        { "1225959", 3, "", true, DMS(122, 59, 59) },
        { "475959", 2, "99", true, DMS(47, 59, 59.99) },
        { "4760", 2, "", false, 0 },          // minutes of 60
        { "4799", 2, "", false, 0 },
        { "472760", 2, "", false, 0 },        // seconds of 60
        { "472", 2, "", false, 0 },           // half a minute's digits
        { "4728", 3, "", false, 0 },          // a longitude's degrees need three digits
        { "47275300", 2, "", false, 0 },      // more than seconds
        // Decimals up to 32 digits, not one more.
        { "47", 2, "46470000000000000000000000000000", true, 47.4647 },
        { "47", 2, "464700000000000000000000000000000", false, 0 },
    };
    for (const auto& c : cases) {
        double degrees = -1;
        EXPECT_EQ(kiv_unpack_degrees(c.digits, strlen(c.digits), c.degree_digits, c.fraction, strlen(c.fraction), &degrees), c.read)
            << c.digits << "." << c.fraction;
        if (c.read) EXPECT_DOUBLE_EQ(degrees, c.degrees) << c.digits << "." << c.fraction;
    }
}

static bool reads(bool (*read)(const char*, size_t, PositionText*), const std::string& text, PositionText* out)
{
    *out = PositionText{ 1000, 1000, 0, 0, POSITION_WRITTEN };
    return read(text.c_str(), text.size(), out);
}

// What each reader of the forms takes, and what it leaves: its own numbers are not the position's, a
// marker wins over the view, and a text of the form that holds no position is no position.
TEST(PositionForms, EachReaderTakesItsFormExactly)
{
    typedef bool (*Reader)(const char*, size_t, PositionText*);
    const struct {
        const char* form;
        Reader read;
        const char* text;
        bool read_it;
        double latitude, longitude;
    } cases[] = {
        { "geo", kiv_read_geo_uri, "geo:47.4647,8.5492", true, 47.4647, 8.5492 },
        { "geo", kiv_read_geo_uri, "Geo:-47.4647,-108.5492;u=12;crs=WGS84", true, -47.4647, -108.5492 },
        { "geo", kiv_read_geo_uri, "geo:47.4647,8.5492;", false, 0, 0 },             // an empty parameter
        { "geo", kiv_read_geo_uri, "geo:47.4647, 8.5492", false, 0, 0 },             // a blank
        { "geo", kiv_read_geo_uri, "geo:47.4647,8.5492,", false, 0, 0 },             // a comma without an altitude
        { "geo", kiv_read_geo_uri, "geo:1047.4647,8.5492", false, 0, 0 },            // four digits of degrees
        { "geo", kiv_read_geo_uri, "geo:+47.4647,8.5492", false, 0, 0 },             // RFC 5870 writes no plus sign
        { "geo", kiv_read_geo_uri, "geo:47.,8.5492", false, 0, 0 },
        { "link", kiv_read_map_link, "https://www.openstreetmap.org/#map=18/-47.46470/-108.54920", true, -47.4647, -108.5492 },
        { "link", kiv_read_map_link, "HTTP://www.openstreetmap.org/?mlon=8.5492&zoom=9&mlat=47.4647", true, 47.4647, 8.5492 },
        { "link", kiv_read_map_link, "https://www.google.com/maps/@47.4647,8.5492,3a,75y,90t/data=!3m6", true, 47.4647, 8.5492 },
        { "link", kiv_read_map_link, "https://www.google.com/maps?q=47.4647%2c8.5492", true, 47.4647, 8.5492 },
        { "link", kiv_read_map_link, "https://www.google.com/maps/@47.4647,8.5492,15z?q=-33.8688,151.2093", true, -33.8688, 151.2093 },
        { "link", kiv_read_map_link, "https://www.bing.com/maps?cp=47.4647%7E8.5492&lvl=11", true, 47.4647, 8.5492 },
        { "link", kiv_read_map_link, "https://example.org/?faq=47.4647,8.5492", false, 0, 0 },   // q= inside another name
        { "link", kiv_read_map_link, "https://www.google.com/maps?q=47.4647,8.5492,15", false, 0, 0 },   // a third number
        { "link", kiv_read_map_link, "https://www.openstreetmap.org/#map=15/47.4647", false, 0, 0 },
        // The view's pair ends its parameter, or the link is refused.
        { "link", kiv_read_map_link, "https://www.openstreetmap.org/#map=15/47.4647/8.5492&layers=H", true, 47.4647, 8.5492 },
        { "link", kiv_read_map_link, "https://www.openstreetmap.org/#map=15/47.4647/8.5492x", false, 0, 0 },
        { "link", kiv_read_map_link, "https://www.openstreetmap.org/#map=15/47.4647/8.5492/3", false, 0, 0 },
        // A marker that cannot be read leaves the link refused, never read at the view's centre.
        { "link", kiv_read_map_link, "https://www.openstreetmap.org/?mlat=47.4647#map=15/1.0/2.0", false, 0, 0 },
        { "link", kiv_read_map_link, "https://maps.google.com/maps?q=47.4647,8.5492+(Hangar)&ll=47.45,8.55&z=14", false, 0, 0 },
        { "link", kiv_read_map_link, "https://www.google.com/maps/@47.2,8.0,9z?q=Zurich+Airport", false, 0, 0 },
        { "link", kiv_read_map_link, "https://www.google.com/maps/place/X/@47.2,8.0,9z/data=!3d47.4582!4e1", false, 0, 0 },
        // A route holds several places, none of them the position.
        { "link", kiv_read_map_link, "https://www.google.com/maps/dir/47.4647,8.5492/46.9480,7.4474/@47.2,8.0,9z", false, 0, 0 },
        { "link", kiv_read_map_link, "https://www.openstreetmap.org/directions?route=47.46%2C8.55%3B46.94%2C7.44#map=9/47.2/8.0", false, 0, 0 },
        // A place's own position in its data, before the view.
        { "link", kiv_read_map_link, "https://www.google.com/maps/place/X/@47.2,8.0,9z/data=!4m5!3m4!8m2!3d-47.4582!4d108.5555", true, -47.4582, 108.5555 },
        { "link", kiv_read_map_link, "https://www.google.com/maps/@47.4647,8.5492,15z extra", false, 0, 0 },
        { "link", kiv_read_map_link, "ftp://example.org/?q=47.4647,8.5492", false, 0, 0 },
        { "link", kiv_read_map_link, "https://www.openstreetmap.org/#map=15/1047.4647/8.5492", false, 0, 0 },
        // Apple Maps' pin label is passed over only on Apple's own host, the name ending there.
        { "link", kiv_read_map_link, "https://maps.apple.com?q=Dropped%20Pin&ll=47.4647,8.5492", true, 47.4647, 8.5492 },
        { "link", kiv_read_map_link, "https://maps.apple.community.example/?q=Dropped%20Pin&ll=47.4647,8.5492", false, 0, 0 },
        // ISO 6709 ends after its last coordinate or the closing slash.
        { "iso", kiv_read_iso6709, "+47.4647+008.5492X", false, 0, 0 },
        { "iso", kiv_read_iso6709, "+47.4647+008.5492/X", false, 0, 0 },
        { "iso", kiv_read_iso6709, "+47.4647-108.5492", true, 47.4647, -108.5492 },
        { "iso", kiv_read_iso6709, "-4727.88+10832.95/", true, -DMS(47, 27.88, 0), DMS(108, 32.95, 0) },
        { "iso", kiv_read_iso6709, "+47.4647+008.5492//", false, 0, 0 },
        { "iso", kiv_read_iso6709, "+47.4647 +008.5492/", false, 0, 0 },
        { "iso", kiv_read_iso6709, "+472753+00832/", true, DMS(47, 27, 53), DMS(8, 32, 0) },   // each its own precision
        { "iso", kiv_read_iso6709, "+4727.88+00832.95+/", false, 0, 0 },   // a sign without a height
    };
    for (const auto& c : cases) {
        PositionText read;
        EXPECT_EQ(reads(c.read, c.text, &read), c.read_it) << c.form << ": " << c.text;
        if (c.read_it) {
            EXPECT_EQ(lat_text(read.latitude), lat_text(c.latitude)) << c.text;
            EXPECT_EQ(lon_text(read.longitude), lon_text(c.longitude)) << c.text;
            EXPECT_FALSE(read.has_altitude) << c.text;
        } else {
            EXPECT_EQ(read.latitude, 1000) << c.text << ": nothing set";
        }
    }

    // A link is read up to 4,096 characters (a long path of data after the view), and refused beyond.
    for (size_t length : { 4096, 4097 }) {
        std::string link = "https://www.google.com/maps/@47.4647,8.5492,15z/data=";
        link.resize(length, 'x');
        PositionText read;
        EXPECT_EQ(reads(kiv_read_map_link, link, &read), length == 4096) << length;
        EXPECT_EQ(read.latitude, length == 4096 ? 47.4647 : 1000) << length;
    }
}

// GeoJSON: a position of two or three numbers, its altitude up to six digits before the point; an
// object with one type and one coordinates member.
TEST(PositionForms, GeoJsonTakesAnAltitudeOfSixDigitsAndEachMemberOnce)
{
    const struct {
        const char* text;
        bool read;
        bool has_altitude;
        double altitude;
    } cases[] = {
        { "\"coordinates\": [8.5492, 47.4647]", true, false, 0 },
        { "\"coordinates\": [8.5492, 47.4647, 432]", true, true, 432 },
        { "\"coordinates\": [8.5492, 47.4647, 1234]", true, true, 1234 },
        { "\"coordinates\": [8.5492, 47.4647, 123456]", true, true, 123456 },
        { "\"coordinates\": [8.5492, 47.4647, 123456.5]", true, true, 123456.5 },
        { "\"coordinates\": [8.5492, 47.4647, 1234567]", false, false, 0 },
        { "\"coordinates\": [8.5492, 47.4647, 432, 1]", false, false, 0 },
        { "{\"type\": \"Point\", \"coordinates\": [8.5492, 47.4647]}", true, false, 0 },
        { "{\"type\": \"Point\", \"type\": \"Point\", \"coordinates\": [8.5492, 47.4647]}", false, false, 0 },
        { "{\"coordinates\": [8.5492, 47.4647], \"coordinates\": [8.5492, 47.4647]}", false, false, 0 },
    };
    for (const auto& c : cases) {
        PositionText read;
        EXPECT_EQ(reads(kiv_read_geojson, c.text, &read), c.read) << c.text;
        if (!c.read) continue;
        EXPECT_EQ(read.latitude, 47.4647) << c.text;
        EXPECT_EQ(read.longitude, 8.5492) << c.text;
        EXPECT_EQ(read.has_altitude, c.has_altitude) << c.text;
        if (c.has_altitude) EXPECT_EQ(read.altitude, c.altitude) << c.text;
    }
}

// No text reads as more than one form: of each table line, the form the whole reading names is the
// only one of the standards', programs' and grids' readers that takes it, and none takes a line read
// as labels or as written by hand.
TEST(PositionForms, NoTextReadsAsTwoForms)
{
    typedef bool (*Reader)(const char*, size_t, PositionText*);
    const struct {
        PositionForm form;
        Reader read;
    } readers[] = {
        { POSITION_GEO_URI, kiv_read_geo_uri }, { POSITION_MAP_LINK, kiv_read_map_link }, { POSITION_ISO6709, kiv_read_iso6709 },
        { POSITION_GEOJSON, kiv_read_geojson }, { POSITION_MGRS, kiv_read_mgrs }, { POSITION_UTM, kiv_read_utm },
        { POSITION_GEOREF, kiv_read_georef }, { POSITION_GARS, kiv_read_gars }, { POSITION_MAIDENHEAD, kiv_read_maidenhead },
        { POSITION_PLUS_CODE, kiv_read_plus_code },
    };
    std::vector<std::string> lines;
    for (const auto& p : kWholePositions) lines.push_back(p.line);
    for (const auto& p : kBeyondTheDialogsLatitudes) lines.push_back(p.line);
    for (const auto& p : kWholePositionsWithAltitude) lines.push_back(p.line);
    const int forms = POSITION_PLUS_CODE + 1;
    int met[forms] = {};
    for (std::string line : lines) {
        PositionText whole = {};
        ASSERT_EQ(kiv_read_position_text(line.c_str(), &whole), 1) << line;
        ++met[whole.form];
        line.erase(0, line.find_first_not_of(" \t\r\n"));
        line.erase(line.find_last_not_of(" \t\r\n") + 1);
        for (const auto& r : readers) {
            PositionText read;
            EXPECT_EQ(reads(r.read, line, &read), whole.form == r.form) << line;
        }
    }
    for (int form = 0; form < forms; ++form) EXPECT_GT(met[form], 0) << "form " << form;
}

// Each form's reader reads the n characters it is given and not one past them: a text at the very end
// of a buffer of its own size (no terminating byte: the sanitizer names a read past it), and the same
// text followed by a digit that is not part of it, read as the text alone is.
TEST(PositionForms, EachReaderReadsItsCharactersAndNotOnePast)
{
    using Reader = bool (*)(const char*, size_t, PositionText*);
    const struct {
        const char* name;
        Reader read;
    } readers[] = {
        { "geo: URI", kiv_read_geo_uri },   { "map link", kiv_read_map_link }, { "ISO 6709", kiv_read_iso6709 },
        { "GeoJSON", kiv_read_geojson },     { "MGRS", kiv_read_mgrs },         { "UTM", kiv_read_utm },
        { "GEOREF", kiv_read_georef },       { "GARS", kiv_read_gars },         { "Maidenhead", kiv_read_maidenhead },
        { "plus code", kiv_read_plus_code },
    };
    std::vector<std::string> texts;
    for (const auto& p : kWholePositions) texts.push_back(p.line);
    for (const char* t : { "geo:47.5,8.5", "geo:47.5,8.5,432", "+47.5+008.5/", "+47.5+008.5+432/", "[8.5, 47.5]",
                           "32TMT 12345 67890", "32T 456789 5261234", "MKPG2730", "361HN49", "JN47", "8FVC9G8F+6X" })
        texts.push_back(t);
    int read = 0;
    for (const std::string& text : texts) {
        for (const auto& r : readers) {
            PositionText alone = {}, exact = {}, followed = {};
            const bool a = r.read(text.c_str(), text.size(), &alone);
            std::vector<char> own(text.begin(), text.end());
            const bool e = r.read(own.data() + own.size() - text.size(), text.size(), &exact);
            const std::string longer = text + "7";
            const bool f = r.read(longer.c_str(), text.size(), &followed);
            EXPECT_EQ(e, a) << r.name << ": " << text;
            EXPECT_EQ(f, a) << r.name << ": " << text << " followed by a digit";
            if (a && f) {
                EXPECT_EQ(followed.latitude, alone.latitude) << r.name << ": " << text;
                EXPECT_EQ(followed.longitude, alone.longitude) << r.name << ": " << text;
            }
            read += a;
        }
    }
    EXPECT_GT(read, 30) << "texts that some reader takes";
}
