#include "whole_position.h"
#include "position.h"
#include "position_forms.h"
#include "grid_references.h"
#include "../common/numbers.h"
#include <string.h>

namespace {

enum { MAX_TEXT = 4096, MAX_TOKENS = 24, MAX_NUMBER_CHARS = 32 };

enum Kind { NUMBER, DEGREES_MARK, MINUTES_MARK, SECONDS_MARK, HEMISPHERE, SIGN, COLON, SEPARATOR };

struct Token {
    Kind kind;
    double value;       // NUMBER
    int digits;         // NUMBER: digits before its decimal point
    bool fraction;      // NUMBER: has a decimal fraction
    char letter;        // HEMISPHERE: N S E W; SIGN: + -
    bool spaced;        // blanks came before it
    const char* chars;  // NUMBER: its digits in the text, then (after its decimal mark) `fraction_digits`
    int fraction_digits;
};

struct Tokens {
    Token t[MAX_TOKENS];
    int n = 0;
    bool aeronautical = true;   // packed numbers and dashes are read (not in the recent positions' items)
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

// A token other than a number.
Token mark_token(Kind kind, char letter)
{
    Token t = {};
    t.kind = kind;
    t.letter = letter;
    return t;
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
    kiv_read_decimal(copy, &out->value);
    out->digits = digits;
    out->fraction = fraction;
    out->chars = s + *at;
    out->fraction_digits = fraction ? (int)(len - digits - 1) : 0;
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
            if (!add(mark_token(SEPARATOR, 0))) return false;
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
            if (!add(mark_token(HEMISPHERE, up))) return false;
            ++i;
            continue;
        }
        if (c == '+' || c == '-') {
            if (!add(mark_token(SIGN, (char)c))) return false;
            ++i;
            continue;
        }
        if (c == ':') {
            if (!add(mark_token(COLON, 0))) return false;
            ++i;
            continue;
        }
        bool marked = false;
        for (const Mark& m : MARKS) {
            const size_t len = strlen(m.bytes);
            if (i + len <= n && memcmp(s + i, m.bytes, len) == 0) {
                if (!add(mark_token(m.kind, 0))) return false;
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

// A coordinate's numbers packed into one as the aeronautical forms write them, which always carry
// their hemisphere letter: degrees (2 digits for a latitude, 3 for a longitude), two of minutes and
// perhaps two of seconds, decimals on the last ("4728", "472753.20", "00832.950").
bool unpack(const Token& number, bool latitude, double* degrees, int* parts)
{
    if (!kiv_unpack_degrees(number.chars, (size_t)number.digits, latitude ? 2 : 3,
                            number.chars + number.digits + 1, (size_t)number.fraction_digits, degrees))
        return false;
    *parts = 1 + (number.digits - (latitude ? 2 : 3)) / 2;
    return true;
}

// One coordinate from tokens [from, to): an optional hemisphere letter or sign, then degrees,
// minutes and seconds (marks, where given, in that order; only the last number may have a fraction),
// then the hemisphere letter if it did not come first. With its letter, a dash between two numbers
// separates them as a colon does ("47-27-53N"), and the numbers may be packed into one ("472753N").
bool read_coordinate(const Tokens& tokens, int from, int to, bool latitude, Coordinate* out)
{
    int i = from;
    char letter = 0, sign = 0;
    const bool lettered = from < to && (tokens.t[from].kind == HEMISPHERE || tokens.t[to - 1].kind == HEMISPHERE);
    if (i < to && tokens.t[i].kind == HEMISPHERE) letter = tokens.t[i++].letter;
    if (i < to && tokens.t[i].kind == SIGN) sign = tokens.t[i++].letter;
    double part[3] = { 0, 0, 0 };
    int numbers = 0;
    bool fraction_seen = false, packed = false, dashed = false;
    while (i < to && tokens.t[i].kind == NUMBER) {
        const Token& number = tokens.t[i++];
        if (fraction_seen || numbers == 3 || packed) return false;
        int role = numbers;
        bool marked_number = false;
        if (i < to && (tokens.t[i].kind == DEGREES_MARK || tokens.t[i].kind == MINUTES_MARK || tokens.t[i].kind == SECONDS_MARK)) {
            const int marked = tokens.t[i].kind == DEGREES_MARK ? 0 : tokens.t[i].kind == MINUTES_MARK ? 1 : 2;
            if (marked != role) return false;
            marked_number = true;
            ++i;
        }
        if (role == 0 && number.digits > 3 && !marked_number && tokens.aeronautical) {
            int parts;
            if (!unpack(number, latitude, &part[0], &parts)) return false;
            packed = true;
            numbers = parts;
            continue;
        }
        if (number.digits > (role == 0 ? 3 : 2) || number.digits == 0) return false;
        if (role > 0 && number.value > 60) return false;
        part[role] = number.value;
        fraction_seen = number.fraction;
        ++numbers;
        if (i < to && tokens.t[i].kind == COLON) {
            ++i;
            if (i == to || tokens.t[i].kind != NUMBER) return false;
        } else if (lettered && tokens.aeronautical && i + 1 < to && tokens.t[i].kind == SIGN && tokens.t[i].letter == '-' &&
                   !tokens.t[i].spaced && tokens.t[i + 1].kind == NUMBER && !tokens.t[i + 1].spaced) {
            ++i;   // a dash between degrees, minutes and seconds
            dashed = true;
        }
    }
    if (!numbers) return false;
    if (i < to && tokens.t[i].kind == HEMISPHERE && !letter) letter = tokens.t[i++].letter;
    if (i != to) return false;
    if (letter && is_latitude_letter(letter) != latitude) return false;
    if (letter && sign) return false;
    if (packed && !letter) return false;
    // As in the packed forms, a dashed minute or second is below 60 (where blanks or colons stand, 60
    // carries, as the dialog has always read it).
    if (dashed && (part[1] >= 60 || part[2] >= 60)) return false;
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
bool read_layout(const char* s, size_t n, const Layout& layout, bool by_letters, Coordinate* lat, Coordinate* lon,
                 bool aeronautical = true)
{
    Tokens tokens;
    tokens.aeronautical = aeronautical;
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

// A latitude and a longitude as people write them (the forms of the header's last item).
bool read_plain(const char* s, size_t n, PositionText* out)
{
    Coordinate lat, lon;
    const Layout layout = layout_of(s, n);
    bool read = read_layout(s, n, layout, false, &lat, &lon);
    // Commas beside hemisphere letters and no other separator: decimal commas (N47,4647 E8,5492).
    if (!read && layout.separator == ',') read = read_layout(s, n, Layout{ 0, true }, true, &lat, &lon);
    if (!read) return false;
    *out = PositionText{ lat.value, lon.value, 0, 0, POSITION_WRITTEN };
    return true;
}

// ---- labelled halves: "Lat: 47.4647 Lon: 8.5492", "lat=47.4647, lon=8.5492", {"lat": 47.4647, "lng": 8.5492} ----

const struct Label {
    const char* word;
    bool latitude;
} LABELS[] = {
    { "latitude", true }, { "lat", true }, { "longitude", false }, { "long", false }, { "lng", false }, { "lon", false },
};

bool is_quote(char c) { return c == '"' || c == '\''; }
bool is_space(char c) { return is_blank((unsigned char)c) || c == '\n'; }

struct Labelled {
    size_t start, end;   // the label's word
    bool latitude;
};

// The label whose word is s[start, end), in any letter case; false for any other word.
bool label_of(const char* s, size_t start, size_t end, Labelled* out)
{
    for (const Label& l : LABELS) {
        if (strlen(l.word) != end - start) continue;
        size_t i = 0;
        while (i < end - start && (char)(s[start + i] | 0x20) == l.word[i]) ++i;
        if (i == end - start) {
            *out = Labelled{ start, end, l.latitude };
            return true;
        }
    }
    return false;
}

// One coordinate of its kind, alone in s[from, to) but for blanks, the separator after it and the
// quotes around it.
bool labelled_value(const char* s, size_t from, size_t to, bool latitude, Coordinate* out)
{
    while (from < to && is_space(s[from])) ++from;
    while (to > from && is_space(s[to - 1])) --to;
    if (to > from && (s[to - 1] == ',' || s[to - 1] == ';' || s[to - 1] == '&')) --to;
    while (to > from && is_space(s[to - 1])) --to;
    if (to - from >= 2 && is_quote(s[from]) && s[to - 1] == s[from]) ++from, --to;
    Tokens tokens;
    return to > from && tokenize(s + from, to - from, Layout{ 0, true }, &tokens) &&
           read_coordinate(tokens, 0, tokens.n, latitude, out);
}

bool read_labelled(const char* s, size_t n, PositionText* out)
{
    // The words: two labels, one of each kind, and hemisphere letters.
    Labelled labels[2];
    int count = 0;
    for (size_t i = 0; i < n;) {
        if (!is_letter((unsigned char)s[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < n && is_letter((unsigned char)s[i])) ++i;
        Labelled label;
        if (label_of(s, start, i, &label)) {
            if (count == 2) return false;
            labels[count++] = label;
        } else if (i - start != 1) {
            return false;
        }
    }
    if (count != 2 || labels[0].latitude == labels[1].latitude) return false;
    // Before the first: only an opening brace or quote.
    bool brace = false;
    for (size_t i = 0; i < labels[0].start; ++i) {
        if (s[i] == '{' && !brace) brace = true;
        else if (!is_space(s[i]) && !is_quote(s[i])) return false;
    }
    Coordinate values[2];
    for (int k = 0; k < 2; ++k) {
        // After the label: its closing quote, then ':' or '=' or a blank.
        size_t at = labels[k].end;
        if (labels[k].start > 0 && is_quote(s[labels[k].start - 1]) && at < n && s[at] == s[labels[k].start - 1]) ++at;
        const size_t before = at;
        while (at < n && is_blank((unsigned char)s[at])) ++at;
        if (at < n && (s[at] == ':' || s[at] == '=')) ++at;
        if (at == before) return false;
        size_t to = k == 0 ? labels[1].start : n;
        if (k == 0 && to > 0 && is_quote(s[to - 1])) --to;   // the next label's opening quote
        if (k == 1) {
            while (to > at && is_space(s[to - 1])) --to;
            if (brace && to > at && s[to - 1] == '}') --to;
        }
        if (!labelled_value(s, at, to, labels[k].latitude, &values[k])) return false;
    }
    const Coordinate& lat = labels[0].latitude ? values[0] : values[1];
    const Coordinate& lon = labels[0].latitude ? values[1] : values[0];
    *out = PositionText{ lat.value, lon.value, 0, 0, POSITION_LABELLED };
    return true;
}

// The forms of a whole position, in the order they are tried; no text reads as more than one. Each
// reader sets the form it reads.
bool (*const FORMS[])(const char* s, size_t n, PositionText* out) = {
    kiv_read_geo_uri, kiv_read_map_link, kiv_read_iso6709, read_labelled, read_plain, kiv_read_geojson,
    kiv_read_mgrs, kiv_read_utm, kiv_read_georef, kiv_read_gars, kiv_read_maidenhead, kiv_read_plus_code,
};

} // namespace

int kiv_read_position_text(const char* text, PositionText* out)
{
    if (!text || !out) return 0;
    // Blanks and line breaks around the text are no part of it, nor brackets around the pair.
    size_t n;
    const char* s = trimmed(text, &n);
    if (!s || !n) return 0;
    if (n >= 2 && ((s[0] == '(' && s[n - 1] == ')') || (s[0] == '[' && s[n - 1] == ']'))) {
        ++s, n -= 2;
        while (n && is_space(*s)) ++s, --n;
        while (n && is_space(s[n - 1])) --n;
    }
    for (auto read_form : FORMS) {
        PositionText read = {};
        if (read_form(s, n, &read)) {
            *out = read;
            return 1;
        }
    }
    return 0;
}

int kiv_read_whole_position(const char* text, double* latitude, double* longitude)
{
    PositionText read;
    if (!latitude || !longitude || !kiv_read_position_text(text, &read) || read.has_altitude) return 0;
    *latitude = read.latitude;
    *longitude = read.longitude;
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
    if (!read_layout(word[0], (size_t)(word[1] + length[1] - word[0]), Layout{ 0, false }, true, &lat, &lon, false) ||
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

int kiv_one_coordinate_reads_as_written(const char* text)
{
    if (!text) return 1;
    bool blank = true;
    for (const char* p = text; *p; ++p) {
        if (is_digit((unsigned char)*p)) return kiv_one_coordinate_uses_every_number(text);
        blank = blank && is_space(*p);
    }
    return blank;
}
