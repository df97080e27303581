/*
 * Converts degrees and metres to and from the host's fixed-point position fields, writes latitude
 * and longitude as lettered degrees-minutes-seconds text, and reads such text back. Altitude and
 * latitude share __x_alttoalt48, with latitude turned into a distance along the meridian first;
 * longitude packs a 32-bit whole part and a 16-bit fraction. The inline decoders in position.h
 * reverse these encodings. Reading runs in three steps: __xyzzy_normalize_string folds hemisphere
 * letters and a leading '-' into a sign and reduces separators to single blanks, then
 * kiv_coordinate_word and kiv_coordinate_number take up to three words as degrees, minutes and
 * seconds.
 */
#include "position.h"
#include "../common/last_error.h"
#include <math.h>
#include "../common/numbers.h"
#include <string.h>

// With a null buffer the text is written here, one buffer per axis, and the next such call for
// that axis overwrites it.
static char __g_internallatbuffer[COORD_TEXT_CHARS];
static char __g_internallonbuffer[COORD_TEXT_CHARS];

uint64_t __x_alttoalt48(double meters)
{
    // One metre gives 4294967295, which the next two lines bring down to 0xFFFF0000, so the low 16
    // bits are always zero.
    int64_t t = kiv_trunc64(meters * 4294967295.0);
    t -= t % 65536;   // toward zero to a multiple of 65536
    return (uint64_t)t & ~(uint64_t)0xFFFF;
}

uint64_t __x_lattolat48(double degrees)
{
    // 10001750 m stand for 90 degrees, so 45 degrees is encoded as an altitude of 5000875 m.
    return __x_alttoalt48(degrees * KIV_ONE_NINETIETH * 10001750.0);
}

uint64_t __x_lontolon48(double degrees)
{
    // Longitudes are kept in [0, 360), so -90 becomes 270.
    if (degrees < 0)
        degrees += 360.0;
    // 180 degrees gives c = 2^31, so d = 0x80000000 goes in the high 32 bits; what is left of c
    // below one unit goes into bits 16 to 31.
    double c = degrees * KIV_ONE_360TH * KIV_TWO32;
    uint32_t d = (uint32_t)(uint64_t)kiv_trunc64(c);
    uint16_t fraction = (uint16_t)(uint64_t)kiv_trunc64((c - kiv_int64_to_double(d)) * 65536.0);
    return ((uint64_t)d << 32) | ((uint64_t)fraction << 16);
}

uint32_t __x_degtodeg32(double degrees)
{
    // The cast through uint64_t wraps negatives modulo 2^32: -90 gives 0xC0000000, the same as 270
    // degrees.
    return (uint32_t)(uint64_t)kiv_trunc64(degrees * KIV_ONE_360TH * KIV_TWO32);
}

// Writes "<letter><deg>:<min>:<sec>" with the seconds to four decimals. Seconds that the formatting
// rounds up to 60 carry into the minutes, and minutes of 60 into the degrees.
static char* coordinate_text(double value, char* buffer, size_t size, char* fallback, size_t minimum,
                             char positive, char negative, const char* format)
{
    if (!buffer) {
        buffer = fallback;
        size = COORD_TEXT_CHARS;
    }
    // minimum counts the letter, the fixed-width fields and the NUL: "N00:00:00.0000" is 14
    // characters, and the longitude's three-digit degrees make 15.
    if (size < minimum) {
        kiv_set_last_error(KIV_ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Degrees are printed as an int: a value that is not finite or does not fit cannot be written.
    if (!(value > -2147483647.0 && value < 2147483647.0)) {
        kiv_set_last_error(KIV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zero is not above zero, so it takes the negative letter: "S00:00:00.0000".
    char letter = value > 0 ? positive : negative;
    double a = kiv_fabs(value);
    int deg = (int)a;
    double m = (a - deg) * 60.0;
    int min = (int)m;
    double sec = (m - min) * 60.0;
    char seconds[32];
    kiv_format(seconds, sizeof seconds, "%07.4f", sec);
    // For example 10.99999999 gives min 59 and sec about 59.99996, which prints as "60.0000" and
    // so becomes 11:00:00.0000.
    if (strcmp(seconds, "60.0000") == 0) {
        sec = 0.0;
        if (++min == 60) {
            min = 0;
            ++deg;
        }
    }
    buffer[0] = letter;
    kiv_format(buffer + 1, size - 1, format, deg, min, sec);
    return buffer;
}

char* __x_lat2string(double latitude, char* buffer, size_t size)
{
    return coordinate_text(latitude, buffer, size, __g_internallatbuffer, 15, 'N', 'S', "%02d:%02d:%07.4f");
}

char* __x_lon2string(double longitude, char* buffer, size_t size)
{
    return coordinate_text(longitude, buffer, size, __g_internallonbuffer, 16, 'E', 'W', "%03d:%02d:%07.4f");
}

static int is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static unsigned char upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? (unsigned char)(c - 'a' + 'A') : c;
}

#ifdef _WIN32
// The output buffer comes from the caller; before clearing it, make sure every byte of it is
// committed, writable memory, so a bad buffer fails the call instead of faulting the host.
static bool writable(void* p, size_t size)
{
    char* at = (char*)p;
    char* end = at + size;
    while (at < end) {
        MEMORY_BASIC_INFORMATION mbi;
        if (!VirtualQuery(at, &mbi, sizeof mbi) || mbi.State != MEM_COMMIT ||
            (mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
            !(mbi.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
            return false;
        // Each query reports a whole region of pages in one state, so the walk jumps to the
        // region's end rather than going page by page.
        at = (char*)mbi.BaseAddress + mbi.RegionSize;
    }
    return true;
}
#else
static bool writable(void*, size_t) { return true; }
#endif

int __xyzzy_normalize_string(const char* source, char* output, size_t size)
{
    if (!source || !output || size == 0) {
        kiv_set_last_error(KIV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = strlen(source);
    if (size <= length) {
        kiv_set_last_error(KIV_ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (!writable(output, size)) {
        kiv_set_last_error(KIV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    memset(output, 0, size);

    int sign = 1;
    const unsigned char* s = (const unsigned char*)source;
    while (*s && is_space(*s))
        ++s;
    unsigned char first = upper(*s);
    // Any hemisphere letter later in the text sets the sign again, and the last one wins.
    if (first == '-' || first == 'S' || first == 'W') {
        sign = -1;
        ++s;
    } else if (first == 'N' || first == 'E') {
        sign = 1;
        ++s;
    }
    while (*s && is_space(*s))
        ++s;

    size_t n = 0;   // the output holds at most strlen(source) characters, so it always fits
    for (; *s; ++s) {
        unsigned char c = upper(*s);
        bool separator = false;
        // "47 30 15 W" normalizes to "47 30 15" and returns -1: the W is a separator that
        // collapses into the blank before it.
        if (c == ':' || c == '*' || c == '\'' || c == '"' || c == 0xB0 || is_space(c)) {
            separator = true;
        } else if (c == 'N' || c == 'E') {
            separator = true;
            sign = 1;
        } else if (c == 'S' || c == 'W') {
            separator = true;
            sign = -1;
        }
        if (separator) {
            if (n > 0 && output[n - 1] == ' ')
                continue;
            output[n++] = ' ';
        } else {
            output[n++] = (char)c;
        }
    }
    // The n > 1 test keeps a lone blank, so "N:" normalizes to " ".
    while (n > 1 && is_space((unsigned char)output[n - 1]))
        output[--n] = 0;
    return sign;
}

const char* kiv_coordinate_word(const char* text, char* word)
{
    while (*text == ' ')
        ++text;
    if (!*text)
        return nullptr;
    const char* end = text;
    while (*end && *end != ' ')
        ++end;
    // The copy is bounded only by the word's length, so `word` must have room for it and its NUL.
    memcpy(word, text, (size_t)(end - text));
    word[end - text] = 0;
    return end;
}

size_t kiv_coordinate_number(const char* word, float* value)
{
    size_t end = 0, digits = 0;
    if (word[end] == '+' || word[end] == '-') ++end;
    for (; word[end] >= '0' && word[end] <= '9'; ++end) ++digits;
    if (word[end] == '.')
        for (++end; word[end] >= '0' && word[end] <= '9'; ++end) ++digits;
    char number[COORD_TEXT_CHARS];
    // A lone sign or point has no digit and yields 0, as does a number too long for the local
    // copy.
    if (!digits || end >= sizeof number) return 0;
    memcpy(number, word, end);
    number[end] = 0;
    if (kiv_read_decimal_float(number, value) != end) return 0;
    return end;
}

int __xyzzy_latlonstringtodouble(const char* text, double max_degrees, double* result)
{
    if (!result) {
        kiv_set_last_error(KIV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    *result = 0;
    // Null or empty text reads as 0 degrees and succeeds.
    if (!text || !*text)
        return 1;
    char work[COORD_TEXT_CHARS];
    int sign = __xyzzy_normalize_string(text, work, sizeof work);
    if (sign == 0)
        return 0;

    float parts[3] = { 0, 0, 0 };
    int count = 0;
    const char* p = work;
    char token[COORD_TEXT_CHARS];
    while (count < 3 && (p = kiv_coordinate_word(p, token)) != nullptr) {
        // Words after the third are never read, and missing words leave their parts 0, so "47 30"
        // reads as 47.5 degrees.
        kiv_coordinate_number(token, &parts[count]);
        ++count;
    }
    float degrees = parts[0], minutes = parts[1], seconds = parts[2];
    // The sign was already taken, so a negative part fails: "47 -30" is refused. NaN fails every
    // comparison.
    if (!(degrees >= 0 && degrees <= max_degrees && minutes >= 0 && minutes <= 60 && seconds >= 0 && seconds <= 60)) {
        kiv_set_last_error(KIV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    const double S = 1.0 / 3600.0, T = 1.0 / 60.0;
    *result = ((double)seconds * S + (double)minutes * T + (double)degrees) * sign;
    return 1;
}

int __x_latstringtodouble(const char* text, double* result)
{
    return __xyzzy_latlonstringtodouble(text, 60.0, result);
}

int __x_lonstringtodouble(const char* text, double* result)
{
    return __xyzzy_latlonstringtodouble(text, 180.0, result);
}
