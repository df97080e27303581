// A whole position, latitude and longitude in one text, as pilots copy it from maps, charts, flight
// plans and the like: "47.4647, 8.5492", "N47 27.88 E008 32.95", "47°27'53"N 8°32'57"E",
// "4728N00833E", "+47.4647+008.5492/", "geo:47.4647,8.5492", a web map's address, "Lat: 47.4647
// Lon: 8.5492".
#pragma once
#include <stddef.h>

// The kinds of text a whole position is read from.
enum PositionForm {
    POSITION_GEO_URI,
    POSITION_MAP_LINK,
    POSITION_ISO6709,
    POSITION_LABELLED,
    POSITION_WRITTEN,   // a latitude and a longitude as people write them
    POSITION_GEOJSON,   // a GeoJSON point's coordinates, the longitude first
    POSITION_MGRS,      // grid references (location/grid_references.h), at the centre of their square
    POSITION_UTM,
    POSITION_GEOREF,
    POSITION_GARS,
    POSITION_MAIDENHEAD,
    POSITION_PLUS_CODE,
};

// What a text read as a whole position holds: the two coordinates in degrees, and an altitude in
// metres where the text gives one (a geo: URI's third coordinate, an ISO 6709 height, a GeoJSON
// position's third number); and the kind of text it was read as.
struct PositionText {
    double latitude, longitude;
    int has_altitude;
    double altitude;
    PositionForm form;
};

// Reads UTF-8 text as a whole position. The forms, in the order they are tried:
// - a geo: URI, a web map's address, an ISO 6709 string (location/position_forms.h);
// - labelled halves: "lat", "latitude" and "lon", "long", "lng", "longitude" in any letter case,
//   each followed by ':', '=', a blank or a JSON-style quote and colon, then its coordinate in any
//   form below; the labels tell the halves apart, so the longitude may come first;
// - a latitude and a longitude, separated by a comma, a semicolon, a slash or a line break, or told
//   apart by their hemisphere letters (one of each kind, before or after the numbers; then the
//   longitude may come first), or two decimal degrees with only blanks between them; each in decimal
//   degrees, degrees and decimal minutes, or degrees, minutes and seconds, with or without degree,
//   minute and second signs (° º ˚ * ' ′ ’ " ″ ” and two minute signs for seconds), a sign or a
//   hemisphere letter (in either case). A decimal comma only where a semicolon, a line break or a
//   slash separates the two, or, between two digits, where their letters alone do. Where a
//   hemisphere letter stands, a dash between degrees, minutes and seconds separates them
//   ("47-27-53N"), and the numbers may be packed as the aeronautical forms write them: degrees
//   (2 digits for a latitude, 3 for a longitude), minutes and perhaps seconds, two digits each and
//   below 60, decimals on the last ("4728N", "472753.20N", "N4727.53", "00832.950E").
// - a GeoJSON point (location/position_forms.h);
// - a grid reference: MGRS or USNG, UTM or UPS, GEOREF, GARS, a Maidenhead locator or a plus code,
//   read as the centre of its square or cell (location/grid_references.h).
// Brackets, ( ) or [ ], around the whole are no part of it.
//
// A text that reads both as one coordinate (as the go-to dialog has always read its fields) and as a
// whole position is a whole position only when its latitude is decimal degrees (no pilot means
// 47.4647 degrees plus 8.5 minutes), when both halves carry their hemisphere letters, or when each
// half holds degrees and minutes ("47 30, 8 15"); otherwise ("47, 30") it stays one coordinate.
//
// Returns 1 and fills `out` when the text is a whole position; 0, and sets nothing, otherwise. The
// numbers are not checked against the ranges of latitude and longitude: that is the dialog's OK.
int kiv_read_position_text(const char* text, PositionText* out);

// The same for a caller that has no place for an altitude: a text that gives one is refused, for an
// altitude the pilot gave is never dropped.
int kiv_read_whole_position(const char* text, double* latitude, double* longitude);

// Reads UTF-8 text as an item of the go-to dialog's recent positions, as its list shows it
// ("N47:30:00.0000 W122:15:00.0000 999.99 90.00"): a latitude and a longitude, each one word with its
// hemisphere letter, then the altitude and the heading as plain numbers, separated by blanks.
// Returns 1, sets the two coordinates and copies the altitude's and the heading's texts (each
// terminated, at most `size` bytes) when the text is one; 0, and sets nothing, otherwise.
int kiv_read_recent_item(const char* text, double* latitude, double* longitude, char* altitude, char* heading,
                         size_t size);

// Whether the go-to dialog's one-coordinate reading of a field (__x_latstringtodouble,
// __x_lonstringtodouble) uses every number of `text`, as the field holds it in the system's code
// page: no number among the words past the third, no digit in a word after where its number stopped,
// and no number after one with a fraction (47.4647 degrees and then 8.5 minutes). A text it would
// cut is refused rather than read in part.
int kiv_one_coordinate_uses_every_number(const char* text);

// What the go-to dialog's OK takes from a latitude or longitude field that holds no whole position:
// a blank text, which the one-coordinate reading gives as 0, or a text with a number of which the
// reading uses every one (kiv_one_coordinate_uses_every_number). A text with no digit at all (a word,
// an airport's location indicator, a hemisphere letter alone) the reading would also give as 0, the
// equator or the prime meridian; it names no such place, and is refused. 1 when the field is read.
int kiv_one_coordinate_reads_as_written(const char* text);
