// A whole position, latitude and longitude on one line, as pilots copy it from maps, charts and
// flight planners: "47.4647, 8.5492", "N47 27.88 E008 32.95", "47°27'53"N 8°32'57"E".
#pragma once

// Reads UTF-8 text as a whole position: a latitude, then a longitude, separated by a comma, a
// semicolon, a slash or a line break, or told apart by their hemisphere letters (N or S, then E or
// W, before or after the numbers); each in decimal degrees, degrees and decimal minutes, or degrees,
// minutes and seconds, with or without degree, minute and second signs (° º ˚ * ' ′ ’ " ″ ” and two
// minute signs for seconds); a decimal comma only where a semicolon or a line break separates them.
//
// A text that reads both as one coordinate (as the go-to dialog has always read its fields) and as a
// whole position is a whole position only when its latitude is decimal degrees (no pilot means
// 47.4647 degrees plus 8.5 minutes), or when it has hemisphere letters of both kinds; otherwise
// ("47, 30") it stays one coordinate.
//
// Returns 1 and sets both when the text is a whole position; 0, and sets nothing, otherwise. The
// numbers are not checked against the ranges of latitude and longitude: that is the dialog's OK.
int kiv_read_whole_position(const char* text, double* latitude, double* longitude);
