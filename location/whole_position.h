// A whole position, latitude and longitude on one line, as pilots copy it from maps, charts and
// flight planners: "47.4647, 8.5492", "N47 27.88 E008 32.95", "47°27'53"N 8°32'57"E".
#pragma once
#include <stddef.h>

// Reads UTF-8 text as a whole position: a latitude and a longitude, separated by a comma, a
// semicolon, a slash or a line break, or told apart by their hemisphere letters (one of each kind,
// before or after the numbers; then the longitude may come first), or two decimal degrees with only
// blanks between them; each in decimal degrees, degrees and decimal minutes, or degrees, minutes and
// seconds, with or without degree, minute and second signs (° º ˚ * ' ′ ’ " ″ ” and two minute
// signs for seconds), a sign or a hemisphere letter. A decimal comma only where a semicolon, a line
// break or a slash separates the two, or, between two digits, where their letters alone do.
//
// A text that reads both as one coordinate (as the go-to dialog has always read its fields) and as a
// whole position is a whole position only when its latitude is decimal degrees (no pilot means
// 47.4647 degrees plus 8.5 minutes), when both halves carry their hemisphere letters, or when each
// half holds degrees and minutes ("47 30, 8 15"); otherwise ("47, 30") it stays one coordinate.
//
// Returns 1 and sets both when the text is a whole position; 0, and sets nothing, otherwise. The
// numbers are not checked against the ranges of latitude and longitude: that is the dialog's OK.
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
