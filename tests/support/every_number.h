// The go-to dialog's rule for what a pilot puts into its latitude or longitude field: every number in
// it is used, or the field is refused. Checked without knowing how a text is read: a reading that
// accepts a text uses each of its numbers when changing any one digit of them changes what it gives,
// or makes it refuse. (A digit far below a number's precision cannot change anything: see
// unused_digit for the digits it changes.)
// Shared by the native test, which runs it over generated texts, and the whole-position fuzz target.
#pragma once
#include "location/position.h"
#include "location/whole_position.h"
#include <stdio.h>
#include <string.h>
#include <string>

namespace every_number {

// What a reading gives for a text: whether it accepts it, and what it makes of it.
struct Outcome {
    bool accepted = false;
    double a = 0, b = 0;
    std::string rest;   // texts it copies (the altitude and heading of a recent item)
    bool operator==(const Outcome& o) const { return accepted == o.accepted && a == o.a && b == o.b && rest == o.rest; }
};

// The go-to dialog's three readings of a field, in the order it tries them.
inline Outcome recent_item(const std::string& text)
{
    Outcome o;
    char alt[64], hdg[64];
    o.accepted = kiv_read_recent_item(text.c_str(), &o.a, &o.b, alt, hdg, sizeof alt) == 1;
    if (o.accepted) o.rest = std::string(alt) + " " + hdg;
    return o;
}

// A whole position, with the altitude some forms give (geo: URIs, ISO 6709 heights).
inline Outcome whole_position(const std::string& text)
{
    Outcome o;
    PositionText read;
    o.accepted = kiv_read_position_text(text.c_str(), &read) == 1;
    if (o.accepted) {
        o.a = read.latitude;
        o.b = read.longitude;
        if (read.has_altitude) {
            char alt[40];
            snprintf(alt, sizeof alt, "%.17g", read.altitude);
            o.rest = alt;
        }
    }
    return o;
}

inline Outcome one_latitude(const std::string& text)
{
    Outcome o;
    o.accepted = kiv_one_coordinate_reads_as_written(text.c_str()) && __x_latstringtodouble(text.c_str(), &o.a);
    return o;
}

// The text with the digit at `at` changed (to the digit five away).
inline std::string changed_digit(const std::string& text, size_t at)
{
    std::string t = text;
    t[at] = (char)('0' + (t[at] - '0' + 5) % 10);
    return t;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Empty when `read` accepts nothing of `text` or uses every number of it; otherwise the text with a
// digit changed that `read` did not notice. Of each number, the digits checked are its leading zeros,
// its first `significant` digits from the first one other than 0, and of those after its decimal
// point only the first `places` (a ten-billionth of a second is below any degree's precision).
template <typename Read>
std::string unused_digit(const std::string& text, Read read, int significant, int places)
{
    const Outcome outcome = read(text);
    if (!outcome.accepted) return "";
    int digits = 0;           // significant digits seen so far in the number at hand
    int place = 0;            // digits after its decimal point so far; 0 before the point
    bool nonzero = false;     // it has had a digit other than 0
    for (size_t i = 0; i < text.size(); ++i) {
        if (!is_digit(text[i])) {
            // A decimal point or comma before a digit continues the number, or starts it (".5"): one
            // after the number's decimal part starts the next number's, as in "4727,5462248.32", which
            // may be 47 27.5462248 and .32 or 4727 and 5462248.32 (counted as decimals, its digits
            // are checked the less).
            const bool point = (text[i] == '.' || text[i] == ',') && i + 1 < text.size() && is_digit(text[i + 1]);
            if (!point || place) {
                digits = 0;
                nonzero = false;
            }
            place = point ? 1 : 0;
            continue;
        }
        nonzero = nonzero || text[i] != '0';
        const bool beyond = (nonzero && ++digits > significant) || (place && place++ > places);
        if (beyond) continue;
        const std::string other = changed_digit(text, i);
        if (read(other) == outcome) return other;
    }
    return "";
}

// Empty when `read` accepts nothing of `text` or notices each of its letters changed to the next one
// (Z to A, in the same case); otherwise the text with a letter changed that it did not notice. The
// letter at `skip` (npos for none) is left as it is.
template <typename Read>
std::string unused_letter(const std::string& text, Read read, size_t skip = std::string::npos)
{
    const Outcome outcome = read(text);
    if (!outcome.accepted) return "";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
        if ((!upper && !lower) || i == skip) continue;
        const char base = upper ? 'A' : 'a';
        std::string other = text;
        other[i] = (char)(base + (c - base + 1) % 26);
        if (read(other) == outcome) return other;
    }
    return "";
}

} // namespace every_number
