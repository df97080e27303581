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
    { "a spreadsheet with decimal commas, cells joined by a slash", "51,4409 / 50,0243", 51.4409, 50.0243 },
    { "a spreadsheet with decimal commas, slash and signs", "-0,5894/-7,613851", -0.5894, -7.613851 },
    { "decimal commas beside hemisphere letters", "N47,4647 E8,5492", 47.4647, 8.5492 },
    { "longitude first, decimal", "E8.5492 N47.4647", 47.4647, 8.5492 },
    { "longitude first, a NOTAM's degrees and decimal minutes", "W122 15.000 S33 52.128", -DMS(33, 52.128, 0), -DMS(122, 15, 0) },
    { "longitude first, Google Maps' marks", "8\u00B032'57.2\"E 47\u00B027'52.8\"N", DMS(47, 27, 52.8), DMS(8, 32, 57.2) },
    { "two decimal degrees with a blank between", "47.4647 8.5492", 47.4647, 8.5492 },
    { "two cells of a table, a tab between", "-33.8688\t151.2093", -33.8688, 151.2093 },
    { "degrees and decimal minutes without letters", "47 27.88, 8 32.95", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "degrees, minutes and seconds, signed, without letters", "-33 52 07.68; 151 12 33.48", -DMS(33, 52, 7.68), DMS(151, 12, 33.48) },
    { "a survey list's degrees, minutes and seconds", "33 57 36.89, 72 58 07.22", DMS(33, 57, 36.89), DMS(72, 58, 7.22) },
    { "a line copied with its line break", "47.5, 8.5\r\n", 47.5, 8.5 },
    { "two cells each followed by a line break", "47.5\r\n8.5\r\n", 47.5, 8.5 },
    { "a web page's no-break spaces", "47.5\u00A0N\u00A08.5\u00A0E", 47.5, 8.5 },
    { "seconds written with two apostrophes", "47\u00B027'53''N 8\u00B032'57''E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "seconds of exactly 60, read as the dialog reads them", "47 30 60 N, 8 15 00 E", DMS(47, 30, 60), DMS(8, 15, 0) },
};

// Texts that are no whole position. The go-to dialog reads such a text in one field as it always has
// (one coordinate) when that reading uses every number of it, and refuses it otherwise: no number is
// ever dropped.
static const struct {
    const char* why;
    const char* text;   // UTF-8
    bool refused;
} kNotWholePositions[] = {
    { "whole degrees and minutes", "47, 30", false },
    { "one coordinate with its letter", "47 30 N", false },
    { "decimal degrees alone", "47.5", false },
    { "the dialog's own latitude", "N47:30:00.0000", false },
    { "degrees and minutes, signed", "-47 30", false },
    { "degrees alone", "60", false },
    { "two letters of one kind", "47 30 S N", false },
    { "signed numbers", "-47 -30", false },
    { "no number", "abc", false },
    { "degrees, minutes and seconds with marks", "47*30'00\"", false },
    { "empty", "", false },
    { "a decimal comma beside a comma", "47,4647, 8,5492", true },
    { "a decimal comma and nothing more", "47,5", true },
    { "whole degrees and minutes without a blank", "47,30", true },
    { "words", "Lat 47.4647, Lon 8.5492", true },
    { "three parts", "47.4647, 8.5492, 1200", true },
    { "three parts, the last an altitude", "47.4647, 8.5492, 0", true },
    { "four numbers", "47 30 15 20", true },
    { "letters of one kind", "N47 N8", false },
    { "minutes of a decimal degree", "47.5 30, 8", true },
    { "degrees of four digits", "4727.88, 832.95", true },
    { "a letter on one half only", "47 30 N, 8 15", true },
    { "minutes above 60", "N47 75 E8 30", true },
    { "decimal degrees followed by more numbers", "N47.5 30 E8", true },
    { "a mark on the wrong number", "47 27\u00B0 N, 8 32\u00B0 E", true },
    { "two letters of one kind after decimal degrees", "47.5 N, 8.5 N", true },
    { "a letter together with a sign", "N-47.5, E8.5", true },
    { "a decimal degree and whole minutes", "47.5 8", true },
    { "two decimal degrees joined by a minus sign, no blank", "47.4647-8.5492", true },
    { "a hexadecimal number, which a C library's scanf reads as 16", "0x10", true },
    { "a hexadecimal number with an exponent", "0x1p4 30", true },
};

// A text as a field holds it in the system's code page: UTF-8 characters of Latin-1 as their one
// byte, others as '?'.
inline std::string ansi(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            out += (char)c;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += (char)(((c & 0x03) << 6) | ((unsigned char)utf8[++i] & 0x3F));
        } else {
            while (i + 1 < utf8.size() && ((unsigned char)utf8[i + 1] & 0xC0) == 0x80) ++i;
            out += '?';
        }
    }
    return out;
}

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
