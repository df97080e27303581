// Whole positions as pilots copy them, each from a kind of source that gives it in that form, with
// the latitude and longitude it stands for; and texts that are no whole position, with the reason.
// Shared by the native test of the reading and the go-to dialog's test, which pastes each line.
#pragma once
#include "location/position.h"
#include <string>

struct WholePosition {
    const char* source;
    const char* line;   // UTF-8
    double latitude, longitude;
};

#define DMS(d, m, s) ((d) + (m) / 60.0 + (s) / 3600.0)

static const WholePosition kWholePositions[] = {
    { "Google Maps, a point's coordinates", "47.46468, 8.54921", 47.46468, 8.54921 },
    { "Google Maps, a place's panel", "47\u00B027'52.8\"N 8\u00B032'57.2\"E", DMS(47, 27, 52.8), DMS(8, 32, 57.2) },
    { "OpenStreetMap, the map link's path", "47.46468/8.54921", 47.46468, 8.54921 },
    { "Wikipedia, the article's coordinates", "47\u00B027\u203253\u2033N 8\u00B032\u203257\u2033E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "Wikipedia, decimal", "47.464722\u00B0N 8.549167\u00B0E", 47.464722, 8.549167 },
    { "chart and AIP notation", "N47 27.88 E008 32.95", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "flight planner waypoint", "N47\u00B027.88' E008\u00B032.95'", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "forum post", "47 27 53 N, 8 32 57 E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "spreadsheet with decimal commas", "47,46468; 8,54921", 47.46468, 8.54921 },
    { "two cells of a table", "47.46468\r\n8.54921", 47.46468, 8.54921 },
    { "two lines of a waypoint list", "N47 27.88\nE008 32.95", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "Google Maps, south and east", "-33.8688, 151.2093", -33.8688, 151.2093 },
    { "Wikipedia, south and east", "33\u00B052\u203208\u2033S 151\u00B012\u203233\u2033E", -DMS(33, 52, 8), DMS(151, 12, 33) },
    { "Google Maps, north and west", "40.6413, -73.7781", 40.6413, -73.7781 },
    { "Wikipedia, north and west", "40\u00B038\u203223\u2033N 73\u00B046\u203244\u2033W", DMS(40, 38, 23), -DMS(73, 46, 44) },
    { "maps writing degrees with the ordinal sign", "47\u00BA27'53\"N 8\u00BA32'57\"E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "maps writing degrees with a ring", "47\u02DA27.88'N 8\u02DA32.95'E", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "a word processor's curly quotes", "47\u00B027\u201953\u201DN 8\u00B032\u201957\u201DE", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "GPS receiver display", "N 47.46468 E 8.54921", 47.46468, 8.54921 },
    { "this dialog's own form", "N47:27:52.8000 E008:32:57.2000", DMS(47, 27, 52.8), DMS(8, 32, 57.2) },
};

// Texts that stay one coordinate as the dialog has always read them, or are no position at all.
static const struct {
    const char* why;
    const char* text;
} kNotWholePositions[] = {
    { "whole degrees and minutes", "47, 30" },
    { "one coordinate with its letter", "47 30 N" },
    { "decimal degrees alone", "47.5" },
    { "the dialog's own latitude", "N47:30:00.0000" },
    { "two letters of one kind", "47 30 S N" },
    { "signed numbers", "-47 -30" },
    { "no number", "abc" },
    { "degrees, minutes and seconds with marks", "47*30'00\"" },
    { "a decimal comma without a semicolon or line break", "47,4647, 8,5492" },
    { "two numbers with nothing between", "47.4647 8.5492" },
    { "whole degrees and decimal minutes, no letters", "47 27.88, 8 32.95" },
    { "words", "Lat 47.4647, Lon 8.5492" },
    { "three parts", "47.4647, 8.5492, 1200" },
    { "longitude first", "E8.5492 N47.4647" },
    { "letters of one kind", "N47 N8" },
    { "a recent position's list text", "N46:44:35.9949 E008:06:35.9988 0.00 100.00" },
    { "minutes of a decimal degree", "47.5 30, 8" },
    { "degrees of four digits", "4727.88, 832.95" },
    { "empty", "" },
};

// A latitude and a longitude as the go-to dialog shows them.
inline std::string lat_text(double degrees)
{
    char t[COORD_TEXT_CHARS];
    return __x_lat2string(degrees, t, sizeof t);
}

inline std::string lon_text(double degrees)
{
    char t[COORD_TEXT_CHARS];
    return __x_lon2string(degrees, t, sizeof t);
}
