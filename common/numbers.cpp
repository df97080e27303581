// Decimal text to binary floating point and back, exactly, in integer arithmetic; a small printf.
#include "numbers.h"
#include <limits.h>
#include <stdint.h>
#include <string.h>

namespace {

// ---- an unsigned big integer: little-endian 32-bit words ----

// The largest value below takes about 3,800 bits (a decimal of 800 significant digits over a power
// of ten of 1,130 digits); 5,120 leave room.
enum { BIG_WORDS = 160 };

// Fixed room, little-endian: w[0] holds the lowest 32 bits. Zero is n == 0, and every routine
// keeps the top word in use nonzero. No routine checks n against BIG_WORDS: callers keep values
// within that room.
struct Big {
    uint32_t w[BIG_WORDS];
    int n;   // words in use, the top one nonzero
};

// Fills at most two words; v == 0 leaves n == 0, the form zero takes everywhere below.
void big_set(Big* b, uint64_t v)
{
    b->n = 0;
    while (v) {
        b->w[b->n++] = (uint32_t)v;
        v >>= 32;
    }
}

// Restores the rule that the top word in use is nonzero; big_cmp and big_bits depend on it.
void big_trim(Big* b)
{
    while (b->n && !b->w[b->n - 1]) --b->n;
}

void big_mul_small(Big* b, uint32_t m)
{
    uint64_t carry = 0;
    for (int i = 0; i < b->n; ++i) {
        // Cannot overflow 64 bits: (2^32 - 1) x (2^32 - 1) + (2^32 - 1) < 2^64. A multiplier of 0
        // zeroes every word, and big_trim then leaves n == 0.
        const uint64_t t = (uint64_t)b->w[i] * m + carry;
        b->w[i] = (uint32_t)t;
        carry = t >> 32;
    }
    if (carry) b->w[b->n++] = (uint32_t)carry;
    big_trim(b);
}

void big_add_small(Big* b, uint32_t a)
{
    uint64_t carry = a;
    // Stops once the carry is spent. No trim is needed: adding never clears the top word without
    // carrying a new one above it.
    for (int i = 0; carry && i < b->n; ++i) {
        const uint64_t t = (uint64_t)b->w[i] + carry;
        b->w[i] = (uint32_t)t;
        carry = t >> 32;
    }
    if (carry) b->w[b->n++] = (uint32_t)carry;
}

void big_mul_pow10(Big* b, int k)
{
    static const uint32_t pow10[9] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000 };
    // Nine decimal digits per step because 10^9 still fits in 32 bits; e.g. k = 20 multiplies by
    // 10^9, 10^9, then 100. A k of 0 or below leaves b as it was.
    for (; k >= 9; k -= 9) big_mul_small(b, 1000000000u);
    if (k > 0) big_mul_small(b, pow10[k]);
}

int big_bits(const Big* b)
{
    if (!b->n) return 0;
    int bits = 0;
    // Counts the top word's bits: w = {5}, n = 1 gives 3. Zero has 0 bits.
    for (uint32_t top = b->w[b->n - 1]; top; top >>= 1) ++bits;
    return (b->n - 1) * 32 + bits;
}

void big_shl(Big* b, int s)
{
    if (!b->n || s <= 0) return;
    const int words = s / 32, bits = s % 32;
    // One word more than the shift alone needs, for the bits pushed out of the old top word;
    // big_trim drops it if it stays empty.
    const int n = b->n + words + 1;
    // Goes from the top down: each word written reads only sources at or below its own index,
    // which are not yet overwritten. The bits == 0 case avoids a shift by 32, which C leaves
    // undefined.
    for (int i = n - 1; i >= 0; --i) {
        const int from = i - words;
        const uint32_t hi = from >= 0 && from < b->n ? b->w[from] : 0;
        const uint32_t lo = from - 1 >= 0 && from - 1 < b->n ? b->w[from - 1] : 0;
        b->w[i] = bits ? (hi << bits) | (lo >> (32 - bits)) : hi;
    }
    b->n = n;
    big_trim(b);
}

void big_shr(Big* b, int s)
{
    if (s <= 0) return;
    const int words = s / 32, bits = s % 32;
    // Shifting by the whole length or more leaves zero.
    if (words >= b->n) {
        b->n = 0;
        return;
    }
    const int n = b->n - words;
    // Goes upward, the mirror of big_shl: sources lie at or above the word being written.
    for (int i = 0; i < n; ++i) {
        const uint32_t lo = b->w[i + words];
        const uint32_t hi = i + words + 1 < b->n ? b->w[i + words + 1] : 0;
        b->w[i] = bits ? (lo >> bits) | (hi << (32 - bits)) : lo;
    }
    b->n = n;
    big_trim(b);
}

int big_bit(const Big* b, int at)
{
    return at / 32 < b->n ? (int)((b->w[at / 32] >> (at % 32)) & 1) : 0;
}

// Whether any of the `count` lowest bits is set.
bool big_low_bits(const Big* b, int count)
{
    // Whole words first, then the low `rest` bits of the next word; count = 40 checks w[0] and the
    // lowest 8 bits of w[1]. A count of 0 gives false.
    for (int i = 0; i < count / 32 && i < b->n; ++i)
        if (b->w[i]) return true;
    const int rest = count % 32;
    return rest && count / 32 < b->n && (b->w[count / 32] & ((1u << rest) - 1));
}

int big_cmp(const Big* a, const Big* b)
{
    // Valid only on trimmed values: a longer value is then always the greater.
    if (a->n != b->n) return a->n < b->n ? -1 : 1;
    for (int i = a->n - 1; i >= 0; --i)
        if (a->w[i] != b->w[i]) return a->w[i] < b->w[i] ? -1 : 1;
    return 0;
}

// a -= b, for a >= b.
void big_sub(Big* a, const Big* b)
{
    uint32_t borrow = 0;
    for (int i = 0; i < a->n; ++i) {
        // The subtrahend word plus the borrow is summed in 64 bits, so 0xFFFFFFFF plus a borrow of
        // 1 does not wrap. The cast below takes the difference modulo 2^32. With a < b the last
        // borrow is lost.
        const uint64_t take = (uint64_t)(i < b->n ? b->w[i] : 0) + borrow;
        borrow = (uint64_t)a->w[i] < take;
        a->w[i] = (uint32_t)((uint64_t)a->w[i] - take);
    }
    big_trim(a);
}

// b /= d; returns the remainder.
uint32_t big_div_small(Big* b, uint32_t d)
{
    uint64_t r = 0;
    for (int i = b->n - 1; i >= 0; --i) {
        // r is always below d, so (r << 32) | word fits in 64 bits. The only caller divides by
        // 10^9.
        const uint64_t cur = (r << 32) | b->w[i];
        b->w[i] = (uint32_t)(cur / d);
        r = cur % d;
    }
    big_trim(b);
    return (uint32_t)r;
}

// ---- reading ----

// Significant digits kept; a nonzero digit beyond them is kept as a last digit 1. No halfway point
// between two doubles has this many significant digits, so the rounding is the exact value's.
enum { KEPT_DIGITS = 800 };

struct Decimal {
    // Room for KEPT_DIGITS plus the sticky '1' added after them. Not terminated; count 0 means the
    // value is zero.
    char digits[KEPT_DIGITS + 2];   // significant digits, the first nonzero
    int count;
    long exp10;   // the value is digits x 10^exp10
    bool negative;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal (and an exponent, when `exponent`): how many characters it takes, 0 for none.
size_t parse_decimal(const char* text, bool exponent, Decimal* d)
{
    size_t at = 0;
    d->count = 0;
    d->exp10 = 0;
    d->negative = false;
    bool sticky = false;
    if (text[at] == '+' || text[at] == '-') d->negative = text[at++] == '-';
    size_t digits = 0;
    for (; is_digit(text[at]); ++at, ++digits) {
        // Leading zeros before the first significant digit change neither the digits nor exp10.
        if (d->count == 0 && text[at] == '0') continue;
        if (d->count < KEPT_DIGITS) {
            d->digits[d->count++] = text[at];
        } else {
            sticky = sticky || text[at] != '0';
            // Each integer digit dropped past KEPT_DIGITS would have multiplied the kept ones by
            // ten.
            ++d->exp10;
        }
    }
    if (text[at] == '.') {
        const size_t point = at++;
        for (; is_digit(text[at]); ++at, ++digits) {
            // Fraction zeros before the first significant digit only lower the scale: "0.0025"
            // ends as digits "25", exp10 -4.
            if (d->count == 0 && text[at] == '0') {
                --d->exp10;
            } else if (d->count < KEPT_DIGITS) {
                d->digits[d->count++] = text[at];
                --d->exp10;
            } else {
                // A dropped fraction digit lies below the kept ones' scale, so exp10 stays as it
                // is.
                sticky = sticky || text[at] != '0';
            }
        }
        // A point with no digit on either side is not taken, and "." alone then reads as no
        // number; "5." and ".5" are both taken whole.
        if (!digits) at = point;
    }
    if (!digits) return 0;
    // The letter counts only when a digit follows it, after an optional sign: "1e" and "1e+" take
    // just the "1".
    if (exponent && (text[at] == 'e' || text[at] == 'E')) {
        size_t e = at + 1;
        const bool minus = text[e] == '-';
        if (text[e] == '+' || text[e] == '-') ++e;
        if (is_digit(text[e])) {
            long value = 0;
            for (; is_digit(text[e]); ++e)
                if (value < 100000) value = value * 10 + (text[e] - '0');
            d->exp10 += minus ? -value : value;
            at = e;
        }
    }
    // A nonzero digit beyond those kept becomes a last digit 1, so the value lies strictly between
    // the kept digits and the next step up, never on a halfway point.
    if (sticky) {
        d->digits[d->count++] = '1';
        --d->exp10;
    }
    // Trailing zeros move into the exponent ("2.500" becomes 25 x 10^-1), keeping the big integers
    // small; an all-zero input ends with count 0.
    while (d->count && d->digits[d->count - 1] == '0') {
        --d->count;
        ++d->exp10;
    }
    return at;
}

struct BinaryFormat {
    int precision;   // significand bits, the hidden one included
    int min_exp;     // exponent of the smallest subnormal's unit
    int max_biased;  // the biased exponent of infinity
    int exp_bits;
    int max10, min10;   // beyond 10^max10 infinite, below 10^min10 zero
};

// The bias used below is max_biased / 2: 1023 here, 127 for FLOAT.
const BinaryFormat DOUBLE = { 53, -1074, 2047, 11, 309, -323 };
const BinaryFormat FLOAT = { 24, -149, 255, 8, 39, -45 };

// The IEEE bits of the value nearest to d, ties to even.
uint64_t nearest(const Decimal* d, const BinaryFormat& f)
{
    const int total_bits = f.precision + f.exp_bits;   // 64 or 32
    const uint64_t sign = d->negative ? (uint64_t)1 << (total_bits - 1) : 0;
    const uint64_t infinity = sign | ((uint64_t)f.max_biased << (f.precision - 1));
    if (!d->count) return sign;
    // "1.5" is digits "15", exp10 -1: magnitude 1. The two early returns also keep num and den
    // within BIG_WORDS.
    const long magnitude = d->count + d->exp10;   // 10^(magnitude - 1) <= value < 10^magnitude
    if (magnitude - 1 > f.max10) return infinity;
    if (magnitude < f.min10) return sign;

    Big num, den;
    big_set(&num, 0);
    // num is the digit string as an integer; the power of ten then goes to num when positive and
    // to den when negative, so both stay integers.
    for (int i = 0; i < d->count; ++i) {
        big_mul_small(&num, 10);
        big_add_small(&num, (uint32_t)(d->digits[i] - '0'));
    }
    big_set(&den, 1);
    if (d->exp10 >= 0)
        big_mul_pow10(&num, (int)d->exp10);
    else
        big_mul_pow10(&den, (int)-d->exp10);

    // value = num / den; find q = floor(value / 2^s) with precision + 1 bits (the last a guard bit).
    const int k = big_bits(&num) - big_bits(&den);   // 2^(k-1) < value < 2^(k+1)
    // This gives value / 2^s at least 2^precision and below 2^(precision + 2). The floor at
    // min_exp - 1 keeps subnormals on the unit 2^min_exp once the guard bit is shifted out.
    int s = k - f.precision - 1;
    if (s < f.min_exp - 1) s = f.min_exp - 1;
    if (s >= 0)
        big_shl(&den, s);
    else
        big_shl(&num, -s);
    uint64_t q = 0;
    // Restoring long division: step starts at den x 2^(precision + 1) and halves each round,
    // producing quotient bits precision + 1 down to 0. Whatever remains in num is the inexact
    // part.
    Big step = den;
    big_shl(&step, f.precision + 1);
    for (int bit = f.precision + 1; bit >= 0; --bit) {
        if (big_cmp(&num, &step) >= 0) {
            big_sub(&num, &step);
            q |= (uint64_t)1 << bit;
        }
        big_shr(&step, 1);
    }
    bool sticky = num.n != 0;
    // A quotient of precision + 2 bits gives its lowest bit to the sticky flag, so exactly
    // precision + 1 bits remain.
    if (q >> (f.precision + 1)) {   // one bit more than asked for
        sticky = sticky || (q & 1);
        q >>= 1;
        ++s;
    }
    const bool guard = q & 1;
    q >>= 1;
    ++s;
    // Ties to even: with the guard bit set and nothing below it, q rounds up only when odd.
    if (guard && (sticky || (q & 1))) ++q;
    // All ones plus one: e.g. 2^53 for doubles is halved back to 53 bits and the exponent raised.
    if (q >> f.precision) {   // rounded up to the next power of two
        q >>= 1;
        ++s;
    }
    if (!q) return sign;
    const uint64_t hidden = (uint64_t)1 << (f.precision - 1);
    // q below the hidden bit happens only when s was held at min_exp - 1, so the exponent field
    // stays 0.
    if (q < hidden) return sign | q;   // subnormal: s is min_exp
    // For 1.0: k = 0, s = -54, q comes out with 55 bits and is halved (s = -53), the guard shift
    // gives q = 2^52, s = -52, so biased = -52 + 52 + 1023 = 1023.
    const long biased = s + (f.precision - 1) + f.max_biased / 2;   // the bias: 1023 or 127
    if (biased >= f.max_biased) return infinity;
    return sign | ((uint64_t)biased << (f.precision - 1)) | (q - hidden);
}

double to_double(uint64_t bits)
{
    double v;
    // memcpy reinterprets the bits without the aliasing rules a pointer cast would break.
    memcpy(&v, &bits, sizeof v);
    return v;
}

float to_float(uint64_t bits)
{
    // Only the low 32 bits carry a float's encoding.
    const uint32_t b = (uint32_t)bits;
    float v;
    memcpy(&v, &b, sizeof v);
    return v;
}

// The characters isspace accepts in the C locale, without consulting any locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// ---- writing ----

struct Out {
    char* buffer;
    size_t size;
    // Counting characters that do not fit gives snprintf's return value.
    size_t length;   // of the whole text, written or not
};

void put(Out* o, char c)
{
    // Stores only while a byte is left for the terminator; size 0 stores nothing.
    if (o->size && o->length < o->size - 1) o->buffer[o->length] = c;
    ++o->length;
}

void put_text(Out* o, const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i) put(o, text[i]);
}

void put_many(Out* o, char c, long n)
{
    // A count of zero or below writes nothing, so callers may pass a negative zeros count.
    for (; n > 0; --n) put(o, c);
}

struct Spec {
    bool left, plus, space, alternate, zero;
    int width;
    int precision;   // -1: none given
};

// A field: prefix (sign, 0x), zeros, body, padded to the width.
void put_field(Out* o, const Spec& spec, const char* prefix, long zeros, const char* body, size_t length)
{
    // Space padding comes before the prefix and zero padding after it: width 6, prefix "-", body
    // "42" with the zero flag gives "-00042". The flags are expected not to be both set: callers
    // clear zero when left is on.
    const size_t prefix_length = strlen(prefix);
    const long used = (long)(prefix_length + length) + (zeros > 0 ? zeros : 0);
    long pad = spec.width > used ? spec.width - used : 0;
    if (!spec.left && !spec.zero) put_many(o, ' ', pad);
    put_text(o, prefix, prefix_length);
    if (!spec.left && spec.zero) put_many(o, '0', pad);
    put_many(o, '0', zeros);
    put_text(o, body, length);
    if (spec.left) put_many(o, ' ', pad);
}

void format_integer(Out* o, Spec spec, char conversion, unsigned long long magnitude, bool negative)
{
    const unsigned base = conversion == 'o' ? 8 : conversion == 'x' || conversion == 'X' ? 16 : 10;
    const char* digit_set = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[32];
    size_t n = 0;
    // Digits come out lowest first and are reversed below. A magnitude of 0 yields no digits; 64
    // bits in octal need 22 of the 32 places.
    for (unsigned long long v = magnitude; v; v /= base) digits[n++] = digit_set[v % base];
    char body[32];
    for (size_t i = 0; i < n; ++i) body[i] = digits[n - 1 - i];
    long zeros = 0;
    // A precision pads with zeros itself and turns off the zero flag: "%.5d" of 42 gives zeros =
    // 3, "00042"; "%.0d" of 0 gives an empty body.
    if (spec.precision >= 0) {
        spec.zero = false;
        zeros = spec.precision - (long)n;
    } else if (n == 0) {
        zeros = 1;   // 0 is written as one digit unless a precision of 0 asks for none
    }
    // '#' with 'o' makes sure the text starts with a 0.
    if (conversion == 'o' && spec.alternate && zeros <= 0) zeros = 1;
    const char* prefix = "";
    if (conversion == 'd' || conversion == 'i')
        prefix = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    else if (spec.alternate && magnitude && (conversion == 'x' || conversion == 'X'))
        prefix = conversion == 'x' ? "0x" : "0X";
    if (spec.left) spec.zero = false;
    put_field(o, spec, prefix, zeros, body, n);
}

// The longest "%f": 309 digits before the point, the precision's after it (at most MAX_DECIMALS).
enum { MAX_DECIMALS = 350, FIXED_CHARS = 320 + MAX_DECIMALS };

void format_fixed(Out* o, Spec spec, bool upper, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = (int)((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & (((uint64_t)1 << 52) - 1);
    // The sign comes from the sign bit, so a negative NaN or -0.0 is written with its "-".
    const char* sign = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    if (biased == 0x7FF) {
        spec.zero = false;
        const char* word = mantissa ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        put_field(o, spec, sign, 0, word, 3);
        return;
    }
    int exp2;
    // Either way |value| = mantissa x 2^exp2: 1.0 has biased 1023, mantissa 2^52, exp2 -52.
    if (biased == 0) {
        exp2 = -1074;
    } else {
        mantissa |= (uint64_t)1 << 52;
        exp2 = biased - 1075;
    }
    const int decimals = spec.precision < 0 ? 6 : spec.precision > MAX_DECIMALS ? MAX_DECIMALS : spec.precision;

    // |value| x 10^decimals, exactly, then rounded to an integer: ties to even.
    Big r;
    big_set(&r, mantissa);
    big_mul_pow10(&r, decimals);
    if (exp2 >= 0) {
        big_shl(&r, exp2);
    } else {
        const int s = -exp2;
        // Bit s - 1 is the half; any bit under it makes it more than half. 2.5 with "%.0f":
        // mantissa 5 x 2^50, s = 51, half set, nothing below, r becomes 2, even, so it stays "2".
        const bool half = big_bit(&r, s - 1);
        const bool below_half = big_low_bits(&r, s - 1);
        big_shr(&r, s);
        if (half && (below_half || big_bit(&r, 0))) big_add_small(&r, 1);
    }

    char digits[FIXED_CHARS];
    size_t n = 0;
    while (r.n) {
        // Nine digits per division, lowest first. Every chunk but the top one gives all nine, its
        // zeros included; the top one stops at its last nonzero digit. 1000000005 gives 5, eight
        // zeros, then 1.
        uint32_t chunk = big_div_small(&r, 1000000000u);
        for (int i = 0; i < 9 && (r.n || chunk); ++i, chunk /= 10) digits[n++] = (char)('0' + chunk % 10);
    }
    while (n < (size_t)decimals + 1) digits[n++] = '0';   // at least one digit before the point
    char body[FIXED_CHARS + 2];
    size_t length = 0;
    for (size_t i = n; i > (size_t)decimals; --i) body[length++] = digits[i - 1];
    if (decimals || spec.alternate) body[length++] = '.';
    for (size_t i = (size_t)decimals; i > 0; --i) body[length++] = digits[i - 1];
    if (spec.left) spec.zero = false;
    put_field(o, spec, sign, 0, body, length);
}

// "inf", "infinity" or "nan" (perhaps with its "(chars)"), in any letter case, after a sign perhaps:
// how many characters, 0 for none; the float's bits in *bits.
size_t infinity_or_nan(const char* text, uint32_t* bits)
{
    size_t at = 0;
    const bool negative = text[at] == '-';
    if (text[at] == '+' || text[at] == '-') ++at;
    auto word = [&](const char* w) {
        size_t i = 0;
        for (; w[i]; ++i)
            if ((text[at + i] | 0x20) != w[i]) return (size_t)0;
        return i;
    };
    const uint32_t sign = negative ? 0x80000000u : 0;
    // "infinity" is tried before "inf" so the long form is taken whole; "infin" takes only "inf".
    if (size_t n = word("infinity")) {
        *bits = sign | 0x7F800000u;
        return at + n;
    }
    if (size_t n = word("inf")) {
        *bits = sign | 0x7F800000u;
        return at + n;
    }
    if (size_t n = word("nan")) {
        *bits = sign | 0x7FC00000u;
        at += n;
        // The parenthesised part counts only when closed by ')': "nan()" takes five characters,
        // "nan(x" only three.
        size_t close = at + (text[at] == '(' ? 1 : 0);
        while (close > at && (is_digit(text[close]) || ((text[close] | 0x20) >= 'a' && (text[close] | 0x20) <= 'z') ||
                              text[close] == '_'))
            ++close;
        if (close > at && text[close] == ')') at = close + 1;
        return at;
    }
    return 0;
}

} // namespace

size_t kiv_read_decimal(const char* text, double* value)
{
    Decimal d;
    const size_t taken = text ? parse_decimal(text, false, &d) : 0;
    // value is written only when a number was read.
    if (taken) *value = to_double(nearest(&d, DOUBLE));
    return taken;
}

size_t kiv_read_decimal_float(const char* text, float* value)
{
    Decimal d;
    const size_t taken = text ? parse_decimal(text, false, &d) : 0;
    if (taken) *value = to_float(nearest(&d, FLOAT));
    return taken;
}

size_t kiv_scan_float(const char* text, float* value)
{
    if (!text) return 0;
    // Blanks are counted only when a number follows them; blanks alone return 0.
    size_t blanks = 0;
    while (is_blank(text[blanks])) ++blanks;
    uint32_t special;
    if (const size_t n = infinity_or_nan(text + blanks, &special)) {
        *value = to_float(special);
        return blanks + n;
    }
    Decimal d;
    const size_t taken = parse_decimal(text + blanks, true, &d);
    if (!taken) return 0;
    *value = to_float(nearest(&d, FLOAT));
    return blanks + taken;
}

size_t kiv_scan_int(const char* text, int* value)
{
    if (!text) return 0;
    size_t at = 0;
    while (is_blank(text[at])) ++at;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    if (!is_digit(text[at])) return 0;
    // A negative number may reach INT_MAX + 1, which is INT_MIN once negated.
    const unsigned long long limit = negative ? (unsigned long long)INT_MAX + 1 : (unsigned long long)INT_MAX;
    unsigned long long magnitude = 0;
    for (; is_digit(text[at]); ++at) {
        magnitude = magnitude * 10 + (unsigned)(text[at] - '0');
        // Holding magnitude at the limit after each digit keeps the next multiplication by ten far
        // from overflowing.
        if (magnitude > limit) magnitude = limit;
    }
    *value = negative ? (int)(0 - (long long)magnitude) : (int)magnitude;
    return at;
}

template <typename T>
static int scan_list(const char* text, char separator, T values[], int count, size_t (*scan)(const char*, T*))
{
    int read = 0;
    // The next number must start right after the separator; any other character ends the list.
    // "12:30" with ':' and count 3 reads two numbers and returns 2, leaving values[2] as it was.
    for (const char* at = text; at && read < count; ++read) {
        const size_t taken = scan(at, &values[read]);
        if (!taken) break;
        at = at[taken] == separator ? at + taken + 1 : nullptr;
    }
    return read;
}

int kiv_scan_ints(const char* text, char separator, int values[], int count)
{
    return text ? scan_list(text, separator, values, count, kiv_scan_int) : 0;
}

int kiv_scan_floats(const char* text, char separator, float values[], int count)
{
    return text ? scan_list(text, separator, values, count, kiv_scan_float) : 0;
}

// A width's or precision's next digit; one written past KIV_FIELD_MAX is held there.
static int field_digit(int field, char digit)
{
    // e.g. a width of 999999 followed by another digit is held at KIV_FIELD_MAX.
    const int next = field * 10 + (digit - '0');   // field is at most KIV_FIELD_MAX: no overflow
    return next < KIV_FIELD_MAX ? next : KIV_FIELD_MAX;
}

int kiv_vformat(char* buffer, size_t size, const char* format, va_list args)
{
    Out o = { buffer, size, 0 };
    // After a '%' the whole text from the '%' through its conversion letter is copied when the
    // conversion is unknown or not formatted here.
    for (const char* f = format; *f;) {
        if (*f != '%') {
            put(&o, *f++);
            continue;
        }
        const char* start = f++;
        Spec spec = {};
        spec.precision = -1;
        for (;; ++f) {
            if (*f == '-') spec.left = true;
            else if (*f == '+') spec.plus = true;
            else if (*f == ' ') spec.space = true;
            else if (*f == '#') spec.alternate = true;
            else if (*f == '0') spec.zero = true;
            else break;
        }
        if (*f == '*') {
            spec.width = va_arg(args, int);
            if (spec.width < 0) {
                spec.left = true;
                // A negative width from '*' means left alignment; INT_MIN cannot be negated in
                // int, so it becomes INT_MAX.
                spec.width = spec.width == INT_MIN ? INT_MAX : -spec.width;
            }
            ++f;
        } else {
            for (; is_digit(*f); ++f) spec.width = field_digit(spec.width, *f);
        }
        if (*f == '.') {
            ++f;
            spec.precision = 0;
            if (*f == '*') {
                spec.precision = va_arg(args, int);
                // A negative precision from '*' counts as no precision.
                if (spec.precision < 0) spec.precision = -1;
                ++f;
            } else {
                for (; is_digit(*f); ++f) spec.precision = field_digit(spec.precision, *f);
            }
        }
        // Length: hh h l ll z j t, and the Microsoft I64.
        enum { INT, CHAR, SHORT, LONG, LLONG, SIZE, MAX, PTRDIFF } length = INT;
        if (f[0] == 'h' && f[1] == 'h') { length = CHAR; f += 2; }
        else if (f[0] == 'h') { length = SHORT; ++f; }
        else if (f[0] == 'l' && f[1] == 'l') { length = LLONG; f += 2; }
        else if (f[0] == 'l') { length = LONG; ++f; }
        else if (f[0] == 'z') { length = SIZE; ++f; }
        else if (f[0] == 'j') { length = MAX; ++f; }
        else if (f[0] == 't') { length = PTRDIFF; ++f; }
        else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') { length = LLONG; f += 3; }
        bool long_double = false;
        if (f[0] == 'L') { long_double = true; ++f; }
        const char conversion = *f;
        // At a '%' that ends the format, f stays on the terminator so the outer loop stops.
        if (conversion) ++f;
        switch (conversion) {
        case 'd':
        case 'i': {
            long long v;
            switch (length) {
            // Arguments narrower than int arrive promoted to int and are cut back here.
            case CHAR: v = (signed char)va_arg(args, int); break;
            case SHORT: v = (short)va_arg(args, int); break;
            case LONG: v = va_arg(args, long); break;
            case LLONG: v = va_arg(args, long long); break;
            case SIZE: case PTRDIFF: v = va_arg(args, ptrdiff_t); break;
            case MAX: v = va_arg(args, long long); break;
            default: v = va_arg(args, int); break;
            }
            // Negating in unsigned arithmetic handles LLONG_MIN, whose negation does not fit in
            // long long.
            const unsigned long long magnitude = v < 0 ? 0 - (unsigned long long)v : (unsigned long long)v;
            format_integer(&o, spec, conversion, magnitude, v < 0);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            unsigned long long v;
            switch (length) {
            case CHAR: v = (unsigned char)va_arg(args, unsigned); break;
            case SHORT: v = (unsigned short)va_arg(args, unsigned); break;
            case LONG: v = va_arg(args, unsigned long); break;
            case LLONG: case MAX: v = va_arg(args, unsigned long long); break;
            case SIZE: case PTRDIFF: v = va_arg(args, size_t); break;
            default: v = va_arg(args, unsigned); break;
            }
            format_integer(&o, spec, conversion, v, false);
            break;
        }
        case 'c': {
            const char c = (char)va_arg(args, int);
            spec.zero = false;
            put_field(&o, spec, "", 0, &c, 1);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            size_t n = 0;
            while ((spec.precision < 0 || n < (size_t)spec.precision) && s[n]) ++n;
            spec.zero = false;
            put_field(&o, spec, "", 0, s, n);
            break;
        }
        case '%':
            put(&o, '%');
            break;
        case 'f':
        case 'F':
            if (long_double) {
                (void)va_arg(args, long double);
                put_text(&o, start, (size_t)(f - start));
            } else {
                format_fixed(&o, spec, conversion == 'F', va_arg(args, double));
            }
            break;
        case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (long_double)
                (void)va_arg(args, long double);
            else
                (void)va_arg(args, double);
            put_text(&o, start, (size_t)(f - start));
            break;
        case 'p': case 'n':
            (void)va_arg(args, void*);
            put_text(&o, start, (size_t)(f - start));
            break;
        default:   // an unknown conversion, or the format's end
            put_text(&o, start, (size_t)(f - start));
        }
    }
    // The terminator goes after the text or, when cut short, into the last byte.
    if (o.size) o.buffer[o.length < o.size ? o.length : o.size - 1] = 0;
    return o.length > INT_MAX ? INT_MAX : (int)o.length;
}

int kiv_format(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = kiv_vformat(buffer, size, format, args);
    va_end(args);
    return n;
}

int64_t kiv_trunc64(double x)
{
    if (x != x) return 0;
    if (x >= 9223372036854775808.0) return INT64_MAX;
    if (x <= -9223372036854775808.0) return INT64_MIN;
    const double a = x < 0 ? -x : x;   // below 2^63: two 32-bit halves, each cut exactly by SSE2
    // a is below 2^63, so a / 2^32 is below 2^31 and fits int32; dividing by a power of two is
    // exact, and truncation of a non-negative value gives its floor.
    const int32_t high = (int32_t)(a / 4294967296.0);
    const double rest = a - (double)high * 4294967296.0;   // exact: below 2^32
    // An int32 conversion cannot take 2^31 or more, so the upper half is lowered by 2^31 and that
    // bit put back: a = 3 x 2^31 gives high 1, rest 2^31, low 0x80000000.
    const uint32_t low = rest < 2147483648.0 ? (uint32_t)(int32_t)rest
                                             : (uint32_t)(int32_t)(rest - 2147483648.0) + 0x80000000u;
    const uint64_t magnitude = ((uint64_t)(uint32_t)high << 32) | low;
    // magnitude is below 2^63, so its negation in unsigned arithmetic maps to the right int64.
    return x < 0 ? (int64_t)(0 - magnitude) : (int64_t)magnitude;
}

