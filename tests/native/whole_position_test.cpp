// Reading a whole position from one line of text, and leaving every other text to the one-coordinate
// reading the go-to dialog has always had.
#include "location/whole_position.h"
#include "location/position.h"
#include "tests/support/whole_positions.h"
#include <gtest/gtest.h>
#include <string>

// To the nearest 0.0001 second, as the dialog shows it.
TEST(WholePosition, EachSourcesLineGivesItsPosition)
{
    for (const auto& p : kWholePositions) {
        double lat = 1000, lon = 1000;
        ASSERT_EQ(kiv_read_whole_position(p.line, &lat, &lon), 1) << p.source << ": " << p.line;
        EXPECT_EQ(lat_text(lat), lat_text(p.latitude)) << p.source;
        EXPECT_EQ(lon_text(lon), lon_text(p.longitude)) << p.source;
    }
}

TEST(WholePosition, OtherTextsAreNoWholePositionAndSetNothing)
{
    for (const auto& t : kNotWholePositions) {
        double lat = 1000, lon = 1000;
        EXPECT_EQ(kiv_read_whole_position(t.text, &lat, &lon), 0) << t.why << ": " << t.text;
        EXPECT_EQ(lat, 1000) << t.why;
        EXPECT_EQ(lon, 1000) << t.why;
    }
    double lat, lon;
    EXPECT_EQ(kiv_read_whole_position(nullptr, &lat, &lon), 0);
    EXPECT_EQ(kiv_read_whole_position("47.5, 8.5", nullptr, &lon), 0);
    // Longer than any position: not read at all, however it ends.
    EXPECT_EQ(kiv_read_whole_position((std::string(600, ' ') + "47.5, 8.5").c_str(), &lat, &lon), 0);
}

// The ambiguity rule on texts that read both ways: decimal degrees followed by more numbers, or
// letters of both kinds, make a whole position; whole degrees followed by minutes stay one coordinate.
TEST(WholePosition, TheRuleBetweenOneCoordinateAndAWholePosition)
{
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        { "47.5, 30", true }, { "47, 30", false }, { "47 30, 8 15", false }, { "47 30 N, 8 15 E", true },
        { "N47 E8", true },   { "47 30 N, 8 15", false }, { "47.5; 8", true }, { "47; 8", false },
    };
    for (const auto& c : cases) {
        double lat, lon;
        EXPECT_EQ(kiv_read_whole_position(c.text, &lat, &lon), c.whole ? 1 : 0) << c.text;
    }
}
