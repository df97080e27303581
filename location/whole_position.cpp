#include "whole_position.h"
#include <stdlib.h>
#include <string.h>

namespace {

enum { MAX_TEXT = 512, MAX_TOKENS = 24, MAX_NUMBER_CHARS = 32 };

enum Kind { NUMBER, DEGREES_MARK, MINUTES_MARK, SECONDS_MARK, HEMISPHERE, SIGN, COLON, SEPARATOR };

struct Token {
    Kind kind;
    double value;       // NUMBER
    int digits;         // NUMBER: digits before its decimal point
    bool fraction;      // NUMBER: has a decimal fraction
    char letter;        // HEMISPHERE: N S E W; SIGN: + -
};

struct Tokens {
    Token t[MAX_TOKENS];
    int n = 0;
    bool add(const Token& token)
    {
        if (n == MAX_TOKENS) return false;
        t[n++] = token;
        return true;
    }
};

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The marks, as UTF-8 byte sequences, and what they mark.
struct Mark {
    const char* bytes;
    Kind kind;
};
const Mark MARKS[] = {
    { "\xC2\xB0", DEGREES_MARK },  // ° degree sign
    { "\xC2\xBA", DEGREES_MARK },  // º masculine ordinal, used for degrees
    { "\xCB\x9A", DEGREES_MARK },  // ˚ ring above, used for degrees
    { "*", DEGREES_MARK },
    { "\xE2\x80\xB2\xE2\x80\xB2", SECONDS_MARK },  // two primes
    { "\xE2\x80\x99\xE2\x80\x99", SECONDS_MARK },  // two right single quotes
    { "''", SECONDS_MARK },
    { "\xE2\x80\xB2", MINUTES_MARK },  // ′ prime
    { "\xE2\x80\x99", MINUTES_MARK },  // ’ right single quote
    { "'", MINUTES_MARK },
    { "\xE2\x80\xB3", SECONDS_MARK },  // ″ double prime
    { "\xE2\x80\x9D", SECONDS_MARK },  // ” right double quote
    { "\"", SECONDS_MARK },
};

// The separator of the two coordinates, chosen before anything is read: a line break, else a
// semicolon, else a slash, else a comma. A decimal comma can only stand beside the first two.
struct Layout {
    char separator;       // '\n', ';', '/', ',' or 0 for none
    bool decimal_comma;
};

Layout layout_of(const char* s, size_t n)
{
    if (memchr(s, '\n', n)) return { '\n', true };
    if (memchr(s, ';', n)) return { ';', true };
    if (memchr(s, '/', n)) return { '/', false };
    if (memchr(s, ',', n)) return { ',', false };
    return { 0, false };
}

bool read_number(const char* s, size_t n, size_t* at, bool decimal_comma, Token* out)
{
    char copy[MAX_NUMBER_CHARS + 1];
    size_t i = *at, len = 0;
    int digits = 0;
    while (i < n && is_digit((unsigned char)s[i])) {
        if (len == MAX_NUMBER_CHARS) return false;
        copy[len++] = s[i++];
        ++digits;
    }
    bool fraction = false;
    if (i + 1 < n && (s[i] == '.' || (decimal_comma && s[i] == ',')) && is_digit((unsigned char)s[i + 1])) {
        if (len == MAX_NUMBER_CHARS) return false;
        copy[len++] = '.';
        ++i;
        while (i < n && is_digit((unsigned char)s[i])) {
            if (len == MAX_NUMBER_CHARS) return false;
            copy[len++] = s[i++];
        }
        fraction = true;
    }
    copy[len] = 0;
    out->kind = NUMBER;
    out->value = strtod(copy, nullptr);
    out->digits = digits;
    out->fraction = fraction;
    *at = i;
    return true;
}

bool tokenize(const char* s, size_t n, const Layout& layout, Tokens* tokens)
{
    bool separated = false;
    for (size_t i = 0; i < n;) {
        const unsigned char c = (unsigned char)s[i];
        if (layout.separator && c == (unsigned char)layout.separator) {
            if (separated) return false;   // more than two parts
            separated = true;
            if (!tokens->add(Token{ SEPARATOR, 0, 0, false, 0 })) return false;
            ++i;
            continue;
        }
        if (is_blank(c)) {
            ++i;
            continue;
        }
        if (c == 0xC2 && i + 1 < n && (unsigned char)s[i + 1] == 0xA0) {   // no-break space
            i += 2;
            continue;
        }
        if (is_digit(c)) {
            Token t;
            if (!read_number(s, n, &i, layout.decimal_comma, &t) || !tokens->add(t)) return false;
            continue;
        }
        if (is_letter(c)) {
            // A hemisphere letter standing alone, not part of a word.
            if (i + 1 < n && is_letter((unsigned char)s[i + 1])) return false;
            const char up = (char)(c & ~0x20);
            if (up != 'N' && up != 'S' && up != 'E' && up != 'W') return false;
            if (!tokens->add(Token{ HEMISPHERE, 0, 0, false, up })) return false;
            ++i;
            continue;
        }
        if (c == '+' || c == '-') {
            if (!tokens->add(Token{ SIGN, 0, 0, false, (char)c })) return false;
            ++i;
            continue;
        }
        if (c == ':') {
            if (!tokens->add(Token{ COLON, 0, 0, false, 0 })) return false;
            ++i;
            continue;
        }
        bool marked = false;
        for (const Mark& m : MARKS) {
            const size_t len = strlen(m.bytes);
            if (i + len <= n && memcmp(s + i, m.bytes, len) == 0) {
                if (!tokens->add(Token{ m.kind, 0, 0, false, 0 })) return false;
                i += len;
                marked = true;
                break;
            }
        }
        if (!marked) return false;   // anything else: not a position
    }
    return true;
}

struct Coordinate {
    double value;
    bool decimal_degrees;   // one number, with a fraction
    bool lettered;          // has its hemisphere letter
};

bool is_latitude_letter(char c) { return c == 'N' || c == 'S'; }

// One coordinate from tokens [from, to): an optional hemisphere letter or sign, then degrees,
// minutes and seconds (marks, where given, in that order; only the last number may have a fraction),
// then the hemisphere letter if it did not come first.
bool read_coordinate(const Tokens& tokens, int from, int to, bool latitude, Coordinate* out)
{
    int i = from;
    char letter = 0, sign = 0;
    if (i < to && tokens.t[i].kind == HEMISPHERE) letter = tokens.t[i++].letter;
    if (i < to && tokens.t[i].kind == SIGN) sign = tokens.t[i++].letter;
    double part[3] = { 0, 0, 0 };
    int numbers = 0;
    bool fraction_seen = false;
    while (i < to && tokens.t[i].kind == NUMBER) {
        const Token& number = tokens.t[i++];
        if (fraction_seen || numbers == 3) return false;
        int role = numbers;
        if (i < to && (tokens.t[i].kind == DEGREES_MARK || tokens.t[i].kind == MINUTES_MARK || tokens.t[i].kind == SECONDS_MARK)) {
            const int marked = tokens.t[i].kind == DEGREES_MARK ? 0 : tokens.t[i].kind == MINUTES_MARK ? 1 : 2;
            if (marked != role) return false;
            ++i;
        }
        if (number.digits > (role == 0 ? 3 : 2) || number.digits == 0) return false;
        if (role > 0 && number.value > 60) return false;
        part[role] = number.value;
        fraction_seen = number.fraction;
        ++numbers;
        if (i < to && tokens.t[i].kind == COLON) {
            ++i;
            if (i == to || tokens.t[i].kind != NUMBER) return false;
        }
    }
    if (!numbers) return false;
    if (i < to && tokens.t[i].kind == HEMISPHERE && !letter) letter = tokens.t[i++].letter;
    if (i != to) return false;
    if (letter && is_latitude_letter(letter) != latitude) return false;
    if (letter && sign) return false;
    const bool negative = sign == '-' || letter == 'S' || letter == 'W';
    const double value = part[0] + part[1] / 60.0 + part[2] / 3600.0;
    out->value = negative ? -value : value;
    out->decimal_degrees = numbers == 1 && fraction_seen;
    out->lettered = letter != 0;
    return true;
}

int index_of_letter(const Tokens& tokens, bool latitude)
{
    int found = -1;
    for (int i = 0; i < tokens.n; ++i)
        if (tokens.t[i].kind == HEMISPHERE && is_latitude_letter(tokens.t[i].letter) == latitude) {
            if (found >= 0) return -2;   // two of a kind
            found = i;
        }
    return found;
}

} // namespace

int kiv_read_whole_position(const char* text, double* latitude, double* longitude)
{
    if (!text || !latitude || !longitude) return 0;
    size_t n = strnlen(text, MAX_TEXT + 1);
    if (n > MAX_TEXT) return 0;
    // Blanks and line breaks around the text are no part of it.
    size_t start = 0;
    while (start < n && (is_blank((unsigned char)text[start]) || text[start] == '\n')) ++start;
    while (n > start && (is_blank((unsigned char)text[n - 1]) || text[n - 1] == '\n')) --n;
    const char* s = text + start;
    n -= start;

    const Layout layout = layout_of(s, n);
    Tokens tokens;
    if (!n || !tokenize(s, n, layout, &tokens)) return 0;

    int split = -1;   // the first token of the longitude
    int lat_end = -1;
    for (int i = 0; i < tokens.n; ++i)
        if (tokens.t[i].kind == SEPARATOR) lat_end = i, split = i + 1;
    if (split < 0) {
        // No separator: the hemisphere letters tell the two apart, one of each kind.
        const int ns = index_of_letter(tokens, true), ew = index_of_letter(tokens, false);
        if (ns < 0 || ew < 0) return 0;
        if (ns == 0) {   // letters before the numbers: N47 27.88 E008 32.95
            lat_end = split = ew;
        } else {         // letters after them: 47 27 53 N 8 32 57 E
            lat_end = split = ns + 1;
        }
    }
    Coordinate lat, lon;
    if (!read_coordinate(tokens, 0, lat_end, true, &lat) || !read_coordinate(tokens, split, tokens.n, false, &lon)) return 0;
    // Read as one coordinate as well, the text is a whole position only in these cases.
    if (!lat.decimal_degrees && !(lat.lettered && lon.lettered)) return 0;
    *latitude = lat.value;
    *longitude = lon.value;
    return 1;
}
