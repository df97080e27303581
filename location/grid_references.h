// Grid references: the forms of a whole position that name a square or a cell of a grid rather than
// a point. Each stands for the centre of its square or cell, on WGS 84. Each reader takes the whole
// text (trimmed) or nothing of it, in any letter case, with or without blanks between its parts (not
// inside one), and sets `out` only when it takes it. The places are not checked against the ranges
// the go-to dialog takes: that is the dialog's OK.
#pragma once
#include "whole_position.h"
#include <stddef.h>

// MGRS (and USNG, the same with blanks): zone 1 to 60 (perhaps with a leading zero), latitude band C
// to X, the 100 km square's two letters, then 0 to 5 digits each of easting and northing
// ("32TMT6602556905", "32T MT 66025 56905", "4QFJ12345678"); or, in the polar regions (UPS), band
// A, B, Y or Z without a zone. A band that does not hold the square is no reference.
bool kiv_read_mgrs(const char* s, size_t n, PositionText* out);

// UTM: zone 1 to 60, then N or S for the hemisphere or a latitude band C to X (which must hold the
// place, to within a metre), then easting (100 to 900 km) and northing in metres, perhaps decimal,
// perhaps with mE and mN after them ("32N 466026 5256905", "32T 0466026mE 5256905mN"). Zone and S
// read as two different places where the northing lies inside band S (32 to 40 degrees north): no
// reference. N or S without a zone is UPS.
bool kiv_read_utm(const char* s, size_t n, PositionText* out);

// GEOREF: four letters (the 15-degree square of longitude and latitude, then the degree in each),
// then 2, 3 or 4 digits each for the minutes of longitude and of latitude ("NKJC3227"). The four
// letters alone are no reference here: an ICAO location indicator ("KJFK") is four letters too.
bool kiv_read_georef(const char* s, size_t n, PositionText* out);

// GARS: the 30-minute band of longitude (001 to 720), the two letters of the band of latitude (AA to
// QZ), perhaps the 15-minute quadrant (1 to 4) and then the 5-minute keypad digit (1 to 9): "378ML11".
bool kiv_read_gars(const char* s, size_t n, PositionText* out);

// A Maidenhead locator of 4, 6 or 8 characters: "JN47", "JN47wl", "JN47WL12".
bool kiv_read_maidenhead(const char* s, size_t n, PositionText* out);

// A full plus code (Open Location Code) of 10 to 15 digits, the '+' after the eighth: "8FVC9G8F+6X".
// A short code names no place without a reference.
bool kiv_read_plus_code(const char* s, size_t n, PositionText* out);

// The place of UTM zone `zone` (1 to 60) or of UPS (zone 0), in the northern or the southern
// hemisphere, at easting `x` and northing `y` in metres; latitude and longitude in degrees, the
// longitude in [-180, 180).
void kiv_utm_ups_place(int zone, bool north, double x, double y, double* latitude, double* longitude);
