// Reading a whole position from one line of text, and leaving every other text to the one-coordinate
// reading the go-to dialog has always had.
#include "location/whole_position.h"
#include "location/position.h"
#include "location/recent.h"
#include "tests/support/every_number.h"
#include "tests/support/whole_positions.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// To the nearest 0.0001 second, as the dialog shows it; grid references beyond the dialog's
// latitudes too, which its OK refuses.
TEST(WholePosition, EachSourcesLineGivesItsPosition)
{
    std::vector<WholePosition> lines(std::begin(kWholePositions), std::end(kWholePositions));
    lines.insert(lines.end(), std::begin(kBeyondTheDialogsLatitudes), std::end(kBeyondTheDialogsLatitudes));
    for (const auto& p : lines) {
        double lat = 1000, lon = 1000;
        ASSERT_EQ(kiv_read_whole_position(p.line, &lat, &lon), 1) << p.source << ": " << p.line;
        EXPECT_EQ(lat_text(lat), lat_text(p.latitude)) << p.source;
        EXPECT_EQ(lon_text(lon), lon_text(p.longitude)) << p.source;
    }
}

// Forms that give an altitude as well: it comes with the position, in metres; a caller without a
// place for it gets no position, for the altitude is never dropped.
TEST(WholePosition, AnAltitudeInTheTextComesWithThePosition)
{
    for (const auto& p : kWholePositionsWithAltitude) {
        PositionText read = {};
        ASSERT_EQ(kiv_read_position_text(p.line, &read), 1) << p.source << ": " << p.line;
        EXPECT_EQ(lat_text(read.latitude), lat_text(p.latitude)) << p.source;
        EXPECT_EQ(lon_text(read.longitude), lon_text(p.longitude)) << p.source;
        EXPECT_TRUE(read.has_altitude) << p.source;
        EXPECT_DOUBLE_EQ(read.altitude, p.altitude) << p.source;
        double lat = 1000, lon = 1000;
        EXPECT_EQ(kiv_read_whole_position(p.line, &lat, &lon), 0) << p.source;
        EXPECT_EQ(lat, 1000) << p.source;
    }
    for (const auto& p : kWholePositions) {
        PositionText read = {};
        ASSERT_EQ(kiv_read_position_text(p.line, &read), 1) << p.source;
        EXPECT_FALSE(read.has_altitude) << p.source << ": " << p.line;
    }
}

// No whole position: nothing set; in a field of the dialog, read as one coordinate where that reading
// uses every number of the text, refused where it would drop one.
TEST(WholePosition, OtherTextsAreNoWholePositionAndSetNothing)
{
    for (const auto& t : kNotWholePositions) {
        double lat = 1000, lon = 1000;
        EXPECT_EQ(kiv_read_whole_position(t.text, &lat, &lon), 0) << t.why << ": " << t.text;
        EXPECT_EQ(lat, 1000) << t.why;
        EXPECT_EQ(lon, 1000) << t.why;
        EXPECT_EQ(kiv_one_coordinate_reads_as_written(ansi(t.text).c_str()), t.refused ? 0 : 1) << t.why << ": " << t.text;
    }
    double lat, lon;
    EXPECT_EQ(kiv_read_whole_position(nullptr, &lat, &lon), 0);
    EXPECT_EQ(kiv_read_whole_position("47.5, 8.5", nullptr, &lon), 0);
    // Longer than any position: not read at all, however it ends.
    EXPECT_EQ(kiv_read_whole_position((std::string(5000, ' ') + "47.5, 8.5").c_str(), &lat, &lon), 0);
}

// A field without a digit is no place, though the one-coordinate reading gives it as 0; a blank field
// is 0, and one with a number is read as ever.
TEST(WholePosition, AFieldWithoutADigitIsNoPlaceAndABlankOneIsZero)
{
    for (const auto& t : kNoNumber) {
        const std::string text = ansi(t.text);
        double lat = 1000, lon = 1000, one = 1000;
        EXPECT_EQ(kiv_read_whole_position(t.text, &lat, &lon), 0) << t.why << ": " << t.text;
        EXPECT_EQ(kiv_one_coordinate_reads_as_written(text.c_str()), t.refused ? 0 : 1) << t.why << ": " << t.text;
        // What the reading itself makes of a refused text: 0.
        ASSERT_TRUE(__x_latstringtodouble(text.c_str(), &one)) << t.text;
        if (t.refused) {
            EXPECT_EQ(one, 0) << t.why << ": the reading's own value";
        }
    }
    EXPECT_EQ(kiv_one_coordinate_reads_as_written(nullptr), 1);
    // A digit anywhere decides as the numbers do: used whole, or refused for one dropped.
    EXPECT_EQ(kiv_one_coordinate_reads_as_written("north 4"), 1);
    // A text too long for the reading's buffer is left to the reading, which refuses it itself.
    for (size_t length : { 259, 260, 300 }) {
        std::string text = "47 30";
        text.resize(length, ' ');
        EXPECT_EQ(kiv_one_coordinate_reads_as_written(text.c_str()), 1) << length;
    }
    EXPECT_EQ(kiv_one_coordinate_reads_as_written("KJFK1"), 0);
}

// The ambiguity rule on texts that read both ways: decimal degrees followed by more numbers, or
// letters of both kinds, make a whole position; whole degrees followed by minutes stay one coordinate.
TEST(WholePosition, TheRuleBetweenOneCoordinateAndAWholePosition)
{
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        { "47.5, 30", true }, { "47, 30", false },        { "47 30, 8 15", true }, { "47 30 N, 8 15 E", true },
        { "N47 E8", true },   { "47 30 N, 8 15", false }, { "47.5; 8", true },     { "47; 8", false },
        { "47 30, 8", false }, { "47; 8 15", false },     { "47.5 8", false },     { "47 8.5", false },
        { "47, 8.5", false },  { "47 30, 8.25", false },
    };
    for (const auto& c : cases) {
        double lat, lon;
        EXPECT_EQ(kiv_read_whole_position(c.text, &lat, &lon), c.whole ? 1 : 0) << c.text;
    }
}

// What a field makes of a text that is no whole position: one coordinate, as the dialog has always
// read it. Its third number is seconds, its second minutes, whatever separates them; a minute or
// second of 60 carries into the next larger part.
TEST(WholePosition, TextsThatStayOneCoordinateReadAsTheFieldAlwaysHas)
{
    const struct {
        const char* text;
        double latitude;
    } cases[] = {
        { "47, 8.5", DMS(47, 8.5, 0) },
        { "47 30, 8.25", DMS(47, 30, 8.25) },
        { "47 30 60", DMS(47, 31, 0) },
        { "N47:30:60", DMS(47, 31, 0) },
        { "47 60", DMS(48, 0, 0) },
    };
    for (const auto& c : cases) {
        double lat = 1000, lon = 1000, one = 1000;
        EXPECT_EQ(kiv_read_whole_position(c.text, &lat, &lon), 0) << c.text;
        ASSERT_TRUE(kiv_one_coordinate_uses_every_number(c.text)) << c.text;
        ASSERT_TRUE(__x_latstringtodouble(c.text, &one)) << c.text;
        EXPECT_EQ(lat_text(one), lat_text(c.latitude)) << c.text;
    }
}

// An item of the recent positions as the dialog's list shows it, for a few stored values in both
// units: read back into the stored place, the altitude and heading as their texts.
TEST(RecentItem, TheListsOwnItemGivesItsFourFields)
{
    const struct {
        float stored[4];
        int units;
    } cases[] = {
        { { 47.5f, -122.25f, 304.8f, 90 }, 0 },
        { { -33.8688f, 151.2093f, 1500, 359.5f }, 2 },
        { { 46.743332f, 8.11f, -1, -1 }, 0 },        // no altitude or heading stored
        { { 0, -0.5f, 0, 0 }, 1 },
    };
    for (const auto& c : cases) {
        GotoEntry e = {};
        ASSERT_EQ(kiv_fill_position_entry(&e, c.stored, c.units), 1);
        char item[1024];
        snprintf(item, sizeof item, "%s %s %s %s", e.lattext, e.lontext, e.alttext, e.hdgtext);
        double lat = 1000, lon = 1000;
        char alt[64] = "", hdg[64] = "";
        ASSERT_EQ(kiv_read_recent_item(item, &lat, &lon, alt, hdg, sizeof alt), 1) << item;
        EXPECT_EQ(lat_text(lat), e.lattext) << item;
        EXPECT_EQ(lon_text(lon), e.lontext) << item;
        EXPECT_STREQ(alt, e.alttext) << item;
        EXPECT_STREQ(hdg, e.hdgtext) << item;
        // It is no whole position: without the list's form it would be refused.
        EXPECT_EQ(kiv_read_whole_position(item, &lat, &lon), 0) << item;
    }
    const char* not_items[] = {
        "N47:30:00.0000 W122:15:00.0000 999.99",                // three words
        "N47:30:00.0000 W122:15:00.0000 999.99 90.00 1",        // five
        "47.5 -122.25 999.99 90.00",                            // coordinates without their letters
        "N47:30:00.0000 N122:15:00.0000 999.99 90.00",          // two latitudes
        "N47:30:00.0000 W122:15:00.0000 999.99ft 90.00",        // a unit on the altitude
        "N47:30:00.0000 W122:15:00.0000 999.99 90deg",          // a unit on the heading
        "4728N 00833E 3500 270",                                 // packed coordinates are no item of the list
        "47-28N 008-33E 3500 270",
        "N47:30:00.0000 W122:15:00.0000 1,000 90.00",
        "N47:30:00.0000 W122:15:00.0000 . 90.00",
        "",
    };
    for (const char* t : not_items) {
        double lat = 1000, lon = 1000;
        char alt[64] = "x", hdg[64] = "y";
        EXPECT_EQ(kiv_read_recent_item(t, &lat, &lon, alt, hdg, sizeof alt), 0) << t;
        EXPECT_EQ(lat, 1000) << t;
        EXPECT_STREQ(alt, "x") << t;
    }
    // Numbers longer than the caller's room make no item.
    double lat, lon;
    char alt[8], hdg[8];
    EXPECT_EQ(kiv_read_recent_item("N47:30:00.0000 W122:15:00.0000 12345678 90.00", &lat, &lon, alt, hdg, sizeof alt), 0);
    EXPECT_EQ(kiv_read_recent_item("N47:30:00.0000 W122:15:00.0000 1234567 90.00", &lat, &lon, alt, hdg, sizeof alt), 1);
    // Blanks between the words, however many; a text longer than any item (4,096 characters) is none,
    // however it ends.
    const std::string item = "N47:30:00.0000  W122:15:00.0000 \t 100.00   90.00";
    EXPECT_EQ(kiv_read_recent_item(item.c_str(), &lat, &lon, alt, hdg, sizeof alt), 1) << item;
    EXPECT_STREQ(hdg, "90.00");
    for (size_t length : { 4096, 4097 }) {
        std::string long_item = item;
        long_item.resize(length, ' ');
        lat = 1000;
        EXPECT_EQ(kiv_read_recent_item(long_item.c_str(), &lat, &lon, alt, hdg, sizeof alt), length == 4096 ? 1 : 0) << length;
        EXPECT_EQ(lat == 1000, length != 4096) << length;
    }
}

// Texts made of the pieces positions are written with: correct positions in random forms, with a
// piece added, dropped or changed now and then, and random runs of pieces.
static std::string generated_text(std::mt19937& rng)
{
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto number = [&](int max, bool fraction) {
        std::string n = std::to_string(pick(max + 1));
        if (fraction) {
            n += '.';
            for (int d = 1 + pick(6); d > 0; --d) n += (char)('0' + pick(10));
        }
        return n;
    };
    static const char* MARKS[] = { "\u00B0", "'", "\"", "\u2032", "\u2033", "''", "*", "\u00BA" };
    static const char* SEPARATORS[] = { ",", ", ", ";", "; ", "/", " / ", "\n", "\r\n", " ", "\t", "" };
    auto coordinate = [&](bool latitude) {
        const int parts = 1 + pick(3);
        const bool marks = pick(2), colons = !marks && pick(3) == 0;
        std::string c;
        const int letter = pick(4);   // 0 none, 1 before, 2 after, 3 sign
        const char* letters = latitude ? "NS" : "EW";
        if (letter == 1) c += letters[pick(2)];
        if (letter == 3 && pick(2)) c += '-';
        for (int p = 0; p < parts; ++p) {
            if (p) c += colons ? ":" : " ";
            c += number(p == 0 ? (latitude ? 90 : 180) : 60, p == parts - 1 && pick(2));
            if (marks) c += MARKS[p == 0 ? 0 : p == 1 ? 1 + 2 * pick(2) : 2 + 2 * pick(2)];
        }
        if (letter == 2) c += std::string(pick(2) ? " " : "") + letters[pick(2)];
        return c;
    };
    std::string t;
    if (pick(10) == 0) {   // an item of the recent positions, as the dialog's list shows it
        char lat[COORD_TEXT_CHARS], lon[COORD_TEXT_CHARS];
        __x_lat2string(std::uniform_real_distribution<double>(-60, 60)(rng), lat, sizeof lat);
        __x_lon2string(std::uniform_real_distribution<double>(-180, 180)(rng), lon, sizeof lon);
        t = std::string(lat) + " " + lon + " " + number(99999, true) + " " + number(360, true);
        if (pick(3) == 0) t.erase(pick((int)t.size()), 1);
    } else if (pick(3)) {
        const bool longitude_first = pick(5) == 0;
        t = coordinate(!longitude_first) + SEPARATORS[pick(11)] + coordinate(longitude_first);
        switch (pick(6)) {
        case 0: t += " " + number(60, pick(2)); break;                 // one number more
        case 1: t.insert(pick((int)t.size() + 1), number(9, false)); break;
        case 2: t.erase(pick((int)t.size()), 1); break;               // a piece dropped
        case 3: t += " " + number(999, true) + " " + number(360, true); break;   // as a list item
        default: break;
        }
    } else {
        static const char* PIECES[] = { "N", "S", "E", "W", "-", "+", ":", ",", ".", ";", "/", " ", "\t", "\n",
                                        "\u00B0", "'", "\"", "\u00A0", "x" };
        for (int n = 1 + pick(9); n > 0; --n) t += pick(2) ? number(99, pick(2)) : PIECES[pick(19)];
    }
    return t;
}

// The rule of the go-to dialog's fields over many texts: whatever reads a text as a whole position,
// a recent item or one coordinate uses every number of it (a digit changed changes the result or
// makes it refuse); what is none of them is refused in the dialog. All three outcomes are met.
TEST(WholePosition, EveryNumberOfAnAcceptedTextIsUsed)
{
    std::mt19937 rng(20261213);
    int whole = 0, items = 0, one = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string t = generated_text(rng);
        const std::string a = every_number::unused_digit(t, every_number::whole_position, 12, 8);
        ASSERT_EQ(a, "") << "a whole position of \"" << t << "\" is the same as of \"" << a << "\"";
        const std::string b = every_number::unused_digit(t, every_number::recent_item, 12, 8);
        ASSERT_EQ(b, "") << "a recent item of \"" << t << "\" is the same as of \"" << b << "\"";
        if (every_number::whole_position(t).accepted) {
            ++whole;
        } else if (every_number::recent_item(t).accepted) {
            ++items;
        } else {
            const std::string field = ansi(t);
            const std::string c = every_number::unused_digit(field, every_number::one_latitude, 5, 5);
            ASSERT_EQ(c, "") << "one latitude of \"" << field << "\" is the same as of \"" << c << "\"";
            ++(every_number::one_latitude(field).accepted ? one : refused);
        }
    }
    EXPECT_GT(whole, 2000);
    EXPECT_GT(items, 100);
    EXPECT_GT(one, 1000);
    EXPECT_GT(refused, 2000);
}
