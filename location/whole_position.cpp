#include "whole_position.h"
#include "position.h"
#include <stdio.h>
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
    bool spaced;        // blanks came before it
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
// semicolon, else a slash, else a comma. A decimal comma can stand beside the first three; beside
// hemisphere letters of both kinds and no other separator, a comma between two digits is one too.
struct Layout {
    char separator;       // '\n', ';', '/', ',' or 0 for none
    bool decimal_comma;
};

Layout layout_of(const char* s, size_t n)
{
    if (memchr(s, '\n', n)) return { '\n', true };
    if (memchr(s, ';', n)) return { ';', true };
    if (memchr(s, '/', n)) return { '/', true };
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
    bool separated = false, spaced = false;
    auto add = [&](Token t) {
        t.spaced = spaced;
        spaced = false;
        return tokens->add(t);
    };
    for (size_t i = 0; i < n;) {
        const unsigned char c = (unsigned char)s[i];
        if (layout.separator && c == (unsigned char)layout.separator) {
            if (separated) return false;   // more than two parts
            separated = true;
            if (!add(Token{ SEPARATOR, 0, 0, false, 0, false })) return false;
            ++i;
            continue;
        }
        if (is_blank(c)) {
            spaced = true;
            ++i;
            continue;
        }
        if (c == 0xC2 && i + 1 < n && (unsigned char)s[i + 1] == 0xA0) {   // no-break space
            spaced = true;
            i += 2;
            continue;
        }
        if (is_digit(c)) {
            Token t = {};
            if (!read_number(s, n, &i, layout.decimal_comma, &t) || !add(t)) return false;
            continue;
        }
        if (is_letter(c)) {
            // A hemisphere letter standing alone, not part of a word.
            if (i + 1 < n && is_letter((unsigned char)s[i + 1])) return false;
            const char up = (char)(c & ~0x20);
            if (up != 'N' && up != 'S' && up != 'E' && up != 'W') return false;
            if (!add(Token{ HEMISPHERE, 0, 0, false, up, false })) return false;
            ++i;
            continue;
        }
        if (c == '+' || c == '-') {
            if (!add(Token{ SIGN, 0, 0, false, (char)c, false })) return false;
            ++i;
            continue;
        }
        if (c == ':') {
            if (!add(Token{ COLON, 0, 0, false, 0, false })) return false;
            ++i;
            continue;
        }
        bool marked = false;
        for (const Mark& m : MARKS) {
            const size_t len = strlen(m.bytes);
            if (i + len <= n && memcmp(s + i, m.bytes, len) == 0) {
                if (!add(Token{ m.kind, 0, 0, false, 0, false })) return false;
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
    int numbers;            // 1 to 3: degrees, minutes, seconds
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
    out->numbers = numbers;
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

// Two coordinates from tokens [0, end1) and [start2, n): latitude first, or longitude first where
// both halves carry their letters.
bool read_halves(const Tokens& tokens, int end1, int start2, Coordinate* lat, Coordinate* lon)
{
    if (read_coordinate(tokens, 0, end1, true, lat) && read_coordinate(tokens, start2, tokens.n, false, lon))
        return true;
    return read_coordinate(tokens, 0, end1, false, lon) && read_coordinate(tokens, start2, tokens.n, true, lat) &&
           lat->lettered && lon->lettered;
}

// Two decimal degrees with nothing but blanks between them, each perhaps signed: "47.4647 8.5492".
bool two_spaced_decimals(const Tokens& tokens, int* second)
{
    int i = 0, found = 0;
    while (i < tokens.n) {
        const int start = i;
        if (tokens.t[i].kind == SIGN) ++i;
        if (i == tokens.n || tokens.t[i].kind != NUMBER || !tokens.t[i].fraction) return false;
        if (i > start && tokens.t[i].spaced) return false;   // a sign belongs to its number
        if (found == 1) {
            if (!tokens.t[start].spaced) return false;
            *second = start;
        }
        ++found;
        ++i;
    }
    return found == 2;
}

// The text as one layout: whether it is a whole position, and which. With `by_letters`, only the
// hemisphere letters may tell the halves apart.
bool read_layout(const char* s, size_t n, const Layout& layout, bool by_letters, Coordinate* lat, Coordinate* lon)
{
    Tokens tokens;
    if (!tokenize(s, n, layout, &tokens)) return false;
    int split = -1;   // the first token of the second half
    int end1 = -1;
    for (int i = 0; i < tokens.n; ++i)
        if (tokens.t[i].kind == SEPARATOR) end1 = i, split = i + 1;
    if (split < 0) {
        const int ns = index_of_letter(tokens, true), ew = index_of_letter(tokens, false);
        if (ns == -1 && ew == -1 && !by_letters && two_spaced_decimals(tokens, &split)) {
            end1 = split;
        } else {
            // The hemisphere letters tell the two apart, one of each kind.
            if (ns < 0 || ew < 0) return false;
            const int first = ns < ew ? ns : ew, second = ns < ew ? ew : ns;
            if (first == 0)   // letters before the numbers: N47 27.88 E008 32.95
                end1 = split = second;
            else              // letters after them: 47 27 53 N 8 32 57 E
                end1 = split = first + 1;
        }
    }
    if (!read_halves(tokens, end1, split, lat, lon)) return false;
    // Read as one coordinate as well, the text is a whole position only in these cases: its
    // latitude is decimal degrees (no pilot means 47.4647 degrees and 8.5 minutes), both halves
    // carry their letters, or neither does and each holds degrees and minutes, with seconds or not.
    return lat->decimal_degrees || (lat->lettered && lon->lettered) ||
           (!lat->lettered && !lon->lettered && lat->numbers >= 2 && lon->numbers >= 2);
}

// The text trimmed of blanks and line breaks around it, or null when it is too long to be a position.
const char* trimmed(const char* text, size_t* length)
{
    size_t n = strnlen(text, MAX_TEXT + 1);
    if (n > MAX_TEXT) return nullptr;
    size_t start = 0;
    while (start < n && (is_blank((unsigned char)text[start]) || text[start] == '\n')) ++start;
    while (n > start && (is_blank((unsigned char)text[n - 1]) || text[n - 1] == '\n')) --n;
    *length = n - start;
    return text + start;
}

// A plain number: an optional minus sign, digits, and an optional fraction.
bool plain_number(const char* s, size_t n)
{
    size_t i = 0;
    if (i < n && s[i] == '-') ++i;
    const size_t first = i;
    while (i < n && is_digit((unsigned char)s[i])) ++i;
    if (i == first) return false;
    if (i < n && s[i] == '.') {
        const size_t fraction = ++i;
        while (i < n && is_digit((unsigned char)s[i])) ++i;
        if (i == fraction) return false;
    }
    return i == n;
}

} // namespace

int kiv_read_whole_position(const char* text, double* latitude, double* longitude)
{
    if (!text || !latitude || !longitude) return 0;
    // Blanks and line breaks around the text are no part of it.
    size_t n;
    const char* s = trimmed(text, &n);
    if (!s || !n) return 0;

    Coordinate lat, lon;
    const Layout layout = layout_of(s, n);
    bool read = read_layout(s, n, layout, false, &lat, &lon);
    // Commas beside hemisphere letters and no other separator: decimal commas (N47,4647 E8,5492).
    if (!read && layout.separator == ',') read = read_layout(s, n, Layout{ 0, true }, true, &lat, &lon);
    if (!read) return 0;
    *latitude = lat.value;
    *longitude = lon.value;
    return 1;
}

int kiv_read_recent_item(const char* text, double* latitude, double* longitude, char* altitude, char* heading,
                         size_t size)
{
    if (!text || !latitude || !longitude || !altitude || !heading || !size) return 0;
    size_t n;
    const char* s = trimmed(text, &n);
    if (!s) return 0;
    // Four words, blanks between them.
    const char* word[4];
    size_t length[4];
    int words = 0;
    for (size_t i = 0; i < n;) {
        if (is_blank((unsigned char)s[i])) {
            ++i;
            continue;
        }
        if (words == 4) return 0;
        word[words] = s + i;
        while (i < n && !is_blank((unsigned char)s[i])) ++i;
        length[words] = (size_t)(s + i - word[words]);
        ++words;
    }
    if (words != 4 || !plain_number(word[2], length[2]) || !plain_number(word[3], length[3])) return 0;
    if (length[2] >= size || length[3] >= size) return 0;
    // The two coordinates, each with its letter, told apart by them.
    Coordinate lat, lon;
    if (!read_layout(word[0], (size_t)(word[1] + length[1] - word[0]), Layout{ 0, false }, true, &lat, &lon) ||
        !lat.lettered || !lon.lettered)
        return 0;
    *latitude = lat.value;
    *longitude = lon.value;
    memcpy(altitude, word[2], length[2]);
    altitude[length[2]] = 0;
    memcpy(heading, word[3], length[3]);
    heading[length[3]] = 0;
    return 1;
}

int kiv_one_coordinate_uses_every_number(const char* text)
{
    // What the reading cannot take at all it refuses itself.
    if (!text || strlen(text) >= COORD_TEXT_CHARS) return 1;
    char work[COORD_TEXT_CHARS];
    if (!__xyzzy_normalize_string(text, work, sizeof work)) return 1;
    // The words as the reading takes them: the first three are read as numbers, the rest not at all.
    int index = 0;
    bool fraction_before = false;
    char token[COORD_TEXT_CHARS];
    for (const char* p = work; (p = kiv_coordinate_word(p, token)) != nullptr;) {
        const size_t len = strlen(token);
        size_t used = 0;
        if (index < 3) {
            float value;
            if ((used = kiv_coordinate_number(token, &value)) > 0) {
                if (fraction_before) return 0;
                fraction_before = memchr(token, '.', used) != nullptr;
            }
        }
        for (size_t i = used; i < len; ++i)
            if (is_digit((unsigned char)token[i])) return 0;
        ++index;
    }
    return 1;
}
