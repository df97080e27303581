// Positions written the ways pilots' sources write them, generated: random places in every form the
// whole-position reading reads, with the variations real texts have (signs and letters in either
// case, every mark, every separator, blanks, line breaks and brackets around), read back; the same
// texts spoiled in the ways that must be refused; and GeographicLib's GeoConvert as a second judge
// of the texts it reads too.
#include "location/whole_position.h"
#include "tests/support/every_number.h"
#include "tests/support/whole_positions.h"
#include <gtest/gtest.h>
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rng {
    std::mt19937 engine;
    explicit Rng(unsigned seed) : engine(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }
    bool coin() { return pick(2) == 1; }
    template <typename T> const T& one_of(const std::vector<T>& v) { return v[(size_t)pick((int)v.size())]; }
};

// A number written with `places` decimals, and the value the text stands for.
struct Num {
    std::string text;
    double value;
};

Num fixed(double v, int places)
{
    char t[64];
    snprintf(t, sizeof t, "%.*f", places, v);
    return { t, strtod(t, nullptr) };
}

// A coordinate's magnitude cut into the parts a form writes: 1 decimal degrees, 2 degrees and
// decimal minutes, 3 degrees, minutes and seconds (`places` decimals on the last part, degrees
// padded with zeros to `degree_width`); each part's text, and the value the texts stand for (what
// the reading must give back).
struct Parts {
    std::vector<std::string> text;
    double value;
};

Parts split(double degrees, int parts, int degree_width, int places)
{
    if (parts == 1 && places == 0) places = 4;
    long long scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    const long long per_degree = (parts == 1 ? 1 : parts == 2 ? 60 : 3600) * scale;
    const long long units = llround(degrees * (double)per_degree);
    auto text = [&](long long n, int width) {
        char t[64];
        snprintf(t, sizeof t, "%0*lld", width, n);
        return std::string(t);
    };
    auto last = [&](long long n, int width) {   // a part with the decimals
        char t[64];
        if (places) snprintf(t, sizeof t, "%0*lld.%0*lld", width, n / scale, places, n % scale);
        else snprintf(t, sizeof t, "%0*lld", width, n);
        return std::string(t);
    };
    const long long whole = units / per_degree, rest = units % per_degree;
    if (parts == 1) return { { last(units, degree_width) }, (double)units / (double)scale };
    if (parts == 2) return { { text(whole, degree_width), last(rest, 2) }, (double)whole + (double)rest / (double)per_degree };
    const long long minutes = rest / (60 * scale), seconds = rest % (60 * scale);
    return { { text(whole, degree_width), text(minutes, 2), last(seconds, 2) },
             (double)whole + (double)minutes / 60 + (double)seconds / (double)per_degree };
}

// A written position: the text, the place it stands for, and what is known of it.
struct Written {
    Written(std::string f, std::string t, double lat, double lon) : form(std::move(f)), text(std::move(t)), latitude(lat), longitude(lon) {}
    std::string form;
    std::string text;
    double latitude, longitude;
    bool altitude = false;
    double metres = 0;
    bool lettered = false;      // both halves carry hemisphere letters
    bool geoconvert = false;    // in a form GeoConvert reads as well
    bool link = false;          // a link: its other numbers are its own
    std::vector<std::pair<size_t, size_t>> spans;   // of a link: where its position's two numbers are
};

const char* letter(bool latitude, double v, bool lower)
{
    static const char* L[] = { "N", "S", "E", "W", "n", "s", "e", "w" };
    return L[(lower ? 4 : 0) + (latitude ? 0 : 2) + (v < 0 ? 1 : 0)];
}

// The marks a coordinate's parts may carry, as sources write them.
struct Marks {
    const char* degrees;
    const char* minutes;
    const char* seconds;
    bool geoconvert;
};
const std::vector<Marks> MARK_SETS = {
    { "\u00B0", "'", "\"", true },           { "\u00B0", "\u2032", "\u2033", true }, { "\u00B0", "\u2019", "\u201D", true },
    { "\u00B0", "\u2019", "\u2019\u2019", true }, { "*", "'", "\"", true },       { "\u00BA", "'", "''", true },
    { "\u02DA", "\u2032", "\u2032\u2032", false }, { "", "", "", false },         { ":", ":", "", true },
};

// Degrees, minutes and seconds with marks (or colons, or blanks), and a letter or a sign.
std::string marked(const Parts& p, const Marks& m, bool colons)
{
    std::string t;
    const char* mark[3] = { m.degrees, m.minutes, m.seconds };
    for (size_t i = 0; i < p.text.size(); ++i) {
        if (i && colons) t += ":";
        else if (i && !*mark[i - 1]) t += " ";
        t += p.text[i];
        if (!colons && (i + 1 < p.text.size() || *mark[i])) t += mark[i];
    }
    if (colons && !t.empty() && t.back() == ':') t.pop_back();
    return t;
}

// A random place, not on a pole or the date line.
void place(Rng& r, double* lat, double* lon)
{
    *lat = std::uniform_real_distribution<double>(-89.9, 89.9)(r.engine);
    *lon = std::uniform_real_distribution<double>(-179.9, 179.9)(r.engine);
    if (r.pick(8) == 0) *lat = r.coin() ? 59.99999 : -0.00005;   // near the carries
}

std::string around(Rng& r, const std::string& t)
{
    static const std::vector<std::string> BEFORE = { "", "", "", " ", "\n", "\r\n", "\t", " \r\n" };
    static const std::vector<std::string> AFTER = { "", "", "", " ", "\n", "\r\n", "\t" };
    return r.one_of(BEFORE) + t + r.one_of(AFTER);
}

// ---- the writers: one per kind of source ----

Written by_hand(Rng& r, double lat, double lon)
{
    // Degrees in any of the three cuttings, marks of any set, letters or signs, any separator.
    const int parts = 1 + r.pick(3);
    const Marks& m = MARK_SETS[(size_t)r.pick((int)MARK_SETS.size())];
    const bool colons = m.degrees[0] == ':';
    const int places = parts == 1 ? 1 + r.pick(6) : r.pick(4);
    const Parts a = split(fabs(lat), parts, r.coin() ? 1 : 2, places), o = split(fabs(lon), parts, r.pick(3) + 1, places);
    const int how = r.pick(3);   // 0 letters after, 1 letters before, 2 signs
    const bool lower = r.pick(4) == 0;
    auto coordinate = [&](const Parts& p, bool latitude, double v) {
        const std::string body = marked(p, m, colons);
        if (how == 0) return body + (r.coin() ? " " : "") + letter(latitude, v, lower);
        if (how == 1) return std::string(letter(latitude, v, lower)) + (r.coin() && !colons ? " " : "") + body;
        return std::string(v < 0 ? "-" : r.pick(4) == 0 ? "+" : "") + body;
    };
    std::vector<std::string> seps = { ", ", "; ", ";", "\n", "\r\n", " / " };
    if (how != 2 || (parts == 1)) seps.push_back(" ");
    if (how != 2 && parts == 1 && !*m.degrees) seps.push_back("\t");
    std::string sep = r.one_of(seps);
    // Blanks only between two halves that carry no marks, letters nor signs would be read as one
    // coordinate's parts; two decimal degrees are the exception.
    if (sep == " " && how == 2 && (parts != 1 || *m.degrees)) sep = ", ";
    const bool lon_first = how != 2 && r.pick(5) == 0;
    std::string t = lon_first ? coordinate(o, false, lon) + sep + coordinate(a, true, lat) : coordinate(a, true, lat) + sep + coordinate(o, false, lon);
    // Without letters, a latitude of whole degrees and minutes only is one coordinate to the dialog.
    Written w{ "by hand", "", lat < 0 ? -a.value : a.value, lon < 0 ? -o.value : o.value };
    w.lettered = how != 2;
    // GeoConvert reads two words: the halves with a blank or a comma and a blank between them.
    w.geoconvert = (m.geoconvert || parts == 1) && (sep == " " || sep == ", ") && t.find(' ') == t.rfind(' ');
    if (r.pick(6) == 0) t = r.coin() ? "(" + t + ")" : "[" + t + "]";
    w.text = around(r, t);
    return w;
}

Written aeronautical(Rng& r, double lat, double lon)
{
    // Packed: DDMM, DDMMSS, decimals on the last part; or dashes between the parts.
    const bool dashes = r.pick(3) == 0;
    const int parts = 2 + r.pick(2);
    const int places = r.pick(3) == 0 ? 0 : r.pick(3);
    const Parts a = split(fabs(lat), parts, 2, places), o = split(fabs(lon), parts, 3, places);
    const bool before = !dashes && parts == 2 && r.coin();
    const bool lower = r.pick(6) == 0;
    auto packed = [&](const Parts& p, bool latitude, double v) {
        std::string body;
        for (size_t i = 0; i < p.text.size(); ++i) body += (i && dashes ? "-" : "") + p.text[i];
        return before ? letter(latitude, v, lower) + body : body + letter(latitude, v, lower);
    };
    const std::string sep = r.one_of(std::vector<std::string>{ "", " ", " ", ", ", "\n" });
    std::string t = packed(a, true, lat) + (dashes && sep.empty() ? " " : before && sep.empty() ? " " : sep) + packed(o, false, lon);
    Written w{ dashes ? "chart with dashes" : "flight plan or FMS", around(r, t), lat < 0 ? -a.value : a.value, lon < 0 ? -o.value : o.value };
    w.lettered = true;
    return w;
}

Written iso6709(Rng& r, double lat, double lon)
{
    const int parts = 1 + r.pick(3);
    const int places = parts == 1 ? 1 + r.pick(5) : r.pick(3);
    const Parts a = split(fabs(lat), parts, 2, places), o = split(fabs(lon), parts, 3, places);
    std::string t = std::string(lat < 0 ? "-" : "+");
    for (const auto& p : a.text) t += p;
    t += lon < 0 ? "-" : "+";
    for (const auto& p : o.text) t += p;
    Written w{ "ISO 6709", "", lat < 0 ? -a.value : a.value, lon < 0 ? -o.value : o.value };
    if (r.pick(3) == 0) {
        const Num h = fixed(std::uniform_real_distribution<double>(0, 3000)(r.engine), r.pick(3));
        const bool below = r.pick(5) == 0;
        t += (below ? "-" : "+") + h.text;
        w.altitude = true;
        w.metres = below ? -h.value : h.value;
    }
    if (r.pick(4)) t += "/";
    w.text = around(r, t);
    return w;
}

Written geo_uri(Rng& r, double lat, double lon)
{
    const Num a = fixed(lat, 1 + r.pick(7)), o = fixed(lon, 1 + r.pick(7));
    const std::string lead = around(r, "");
    std::string t = lead + r.one_of(std::vector<std::string>{ "geo:", "geo:", "GEO:", "Geo:" });
    Written w{ "geo: URI", "", a.value, o.value };
    // Its numbers are the coordinates and the altitude; the parameters' are the URI's own.
    auto add = [&](const std::string& number) {
        w.spans.push_back({ t.size(), t.size() + number.size() });
        t += number;
    };
    add(a.text);
    t += ",";
    add(o.text);
    if (r.coin()) {
        const Num h = fixed(std::uniform_real_distribution<double>(-50, 4000)(r.engine), r.pick(3));
        t += ",";
        add(h.text);
        w.altitude = true;
        w.metres = h.value;
    }
    if (r.coin()) t += ";u=" + std::to_string(r.pick(100));
    if (r.pick(4) == 0) t += ";crs=wgs84";
    w.text = t + r.one_of(std::vector<std::string>{ "", "", " ", "\n", "\r\n" });
    return w;
}

Written web_link(Rng& r, double lat, double lon)
{
    const Num a = fixed(lat, 1 + r.pick(7)), o = fixed(lon, 1 + r.pick(7));
    const std::string zoom = std::to_string(1 + r.pick(20));
    const std::string comma = r.pick(4) == 0 ? "%2C" : ",";
    // The view beside a marker: the link's own numbers, like the zoom.
    const std::string view_lat = std::to_string(r.pick(90)) + ".5", view_lon = std::to_string(r.pick(180)) + ".25";
    // Each link as the text before its first coordinate, between the two, and after them.
    const struct {
        std::string before, between, after;
        bool longitude_first;
    } links[] = {
        { "https://www.openstreetmap.org/#map=" + zoom + "/", "/", "", false },
        { "https://www.openstreetmap.org/?mlat=", "&mlon=", "#map=" + zoom + "/" + view_lat + "/" + view_lon, false },
        { "https://www.openstreetmap.org/?mlon=", "&mlat=", "#map=" + zoom + "/" + view_lat + "/" + view_lon, true },
        { "https://www.google.com/maps/@", ",", "," + zoom + "z", false },
        { "https://www.google.com/maps/place/Field+" + zoom + "/@", ",", "," + zoom + "z/data=!3m1!4b1", false },
        { "https://www.google.com/maps/search/?api=1&query=", comma, "", false },
        { "https://maps.google.com/?q=", comma, "&z=" + zoom, false },
        { "https://maps.apple.com/?ll=", comma, "&z=" + zoom, false },
        { "https://www.bing.com/maps?cp=", "~", "&lvl=" + zoom, false },
        { "https://www.google.com/maps/@" + view_lat + "," + view_lon + "," + zoom + "z?q=", comma, "", false },
        // A marker after the # or a ;, a view whose path goes on without its zoom, a place link with
        // more data after the place's own position.
        { "https://www.openstreetmap.org/#mlat=", "&mlon=", "", false },
        { "https://www.google.com/maps?hl=de#q=", comma, "", false },
        { "https://maps.example.org/view;ll=", comma, "", false },
        { "https://www.google.com/maps/@", ",", "/data=!3m1!1e3", false },
        { "https://www.google.com/maps/place/Field/@" + view_lat + "," + view_lon + "," + zoom + "z/data=!4m6!3m5!1s0x0:0x0!8m2!3d",
          "!4d", "!16s%2Fm%2F0x", false },
    };
    const auto& l = links[r.pick(sizeof links / sizeof links[0])];
    const std::string& first = l.longitude_first ? o.text : a.text;
    const std::string& second = l.longitude_first ? a.text : o.text;
    const std::string lead = around(r, "");   // blanks or a line break before; the link itself has none
    const std::string text = lead + l.before + first + l.between + second + l.after;
    Written w{ "web map's link", text, a.value, o.value };
    w.link = true;
    const size_t at = lead.size() + l.before.size();
    w.spans = { { at, at + first.size() }, { at + first.size() + l.between.size(), at + first.size() + l.between.size() + second.size() } };
    return w;
}

Written labelled(Rng& r, double lat, double lon)
{
    const bool decimal = r.coin();
    const Parts a = split(fabs(lat), decimal ? 1 : 3, 1, decimal ? 1 + r.pick(6) : r.pick(3));
    const Parts o = split(fabs(lon), decimal ? 1 : 3, 1, decimal ? 1 + r.pick(6) : r.pick(3));
    const Marks& m = MARK_SETS[(size_t)r.pick(3)];
    auto value = [&](const Parts& p, bool latitude, double v) {
        if (decimal) return std::string(v < 0 ? "-" : "") + p.text[0];
        return marked(p, m, false) + letter(latitude, v, false);
    };
    auto cased = [&](std::string word) {
        const int c = r.pick(3);
        for (size_t i = 0; i < word.size(); ++i)
            if (c == 1 || (c == 2 && i == 0)) word[i] = (char)(word[i] - 32);
        return word;
    };
    const std::string lat_label = cased(r.coin() ? "lat" : "latitude");
    const std::string lon_label = cased(r.one_of(std::vector<std::string>{ "lon", "long", "lng", "longitude" }));
    const std::string lv = value(a, true, lat), ov = value(o, false, lon);
    const bool lon_first = r.pick(4) == 0;
    std::string t;
    switch (r.pick(4)) {
    case 0: t = lon_first ? lon_label + ": " + ov + " " + lat_label + ": " + lv : lat_label + ": " + lv + " " + lon_label + ": " + ov; break;
    case 1: {
        // Decimals as a query string joins them, too.
        const std::string join = decimal && r.coin() ? "&" : ", ";
        t = lon_first ? lon_label + "=" + ov + join + lat_label + "=" + lv : lat_label + "=" + lv + join + lon_label + "=" + ov;
        break;
    }
    case 2: t = lon_first ? lon_label + " " + ov + "\n" + lat_label + " " + lv : lat_label + " " + lv + "\n" + lon_label + " " + ov; break;
    default:
        t = lon_first ? "{\"" + lon_label + "\": " + ov + ", \"" + lat_label + "\": " + lv + "}"
                      : "{\"" + lat_label + "\": " + lv + ", \"" + lon_label + "\": " + ov + "}";
        if (!decimal) t = lon_first ? "{\"" + lon_label + "\": \"" + ov + "\", \"" + lat_label + "\": \"" + lv + "\"}"
                                    : "{\"" + lat_label + "\": \"" + lv + "\", \"" + lon_label + "\": \"" + ov + "\"}";
        break;
    }
    return Written{ "labelled", around(r, t), lat < 0 ? -a.value : a.value, lon < 0 ? -o.value : o.value };
}

typedef Written (*Writer)(Rng&, double, double);
const Writer WRITERS[] = { by_hand, aeronautical, iso6709, geo_uri, web_link, labelled };

Written written(Rng& r)
{
    double lat, lon;
    place(r, &lat, &lon);
    return WRITERS[r.pick(sizeof WRITERS / sizeof WRITERS[0])](r, lat, lon);
}

// ---- spoiling a text so that it must be refused ----

// Indexes of the hemisphere letters that stand alone (not part of a word) in t.
std::vector<size_t> letters_in(const std::string& t)
{
    std::vector<size_t> at;
    auto alpha = [&](size_t i) { return i < t.size() && isalpha((unsigned char)t[i]); };
    for (size_t i = 0; i < t.size(); ++i)
        if (strchr("NSEWnsew", t[i]) && t[i] && !alpha(i + 1) && (i == 0 || !alpha(i - 1))) at.push_back(i);
    return at;
}

// The ways a written text is spoiled; each returns "" where it does not apply.
std::string contradicting_letter(Rng& r, const Written& w)
{
    if (!w.lettered) return "";
    const std::vector<size_t> at = letters_in(w.text);
    if (at.size() != 2) return "";
    std::string t = w.text;
    const size_t i = at[(size_t)r.pick(2)];
    const bool lat = strchr("NSns", t[i]) != nullptr;
    t[i] = lat ? "EW"[r.pick(2)] : "NS"[r.pick(2)];   // two of a kind
    return t;
}

std::string second_letter(Rng& r, const Written& w)
{
    if (!w.lettered || w.form == "labelled") return "";
    const std::vector<size_t> at = letters_in(w.text);
    if (at.size() != 2) return "";
    std::string t = w.text;
    const size_t i = at[0];
    const bool lat = strchr("NSns", t[i]) != nullptr;
    // Another letter of the same kind beside the first: one coordinate with two letters.
    const std::string other = lat ? std::string(1, "NS"[r.pick(2)]) : std::string(1, "EW"[r.pick(2)]);
    return i == 0 || !isdigit((unsigned char)t[i - 1]) ? t.insert(i + 1, other + " ") : t.insert(i, other + " ");
}

std::string dangling(Rng& r, const Written& w)
{
    if (w.form != "by hand" && w.form != "flight plan or FMS") return "";
    // A colon or a seconds mark right after the text's last number.
    std::string t = w.text;
    const size_t last_digit = t.find_last_of("0123456789");
    if (last_digit == std::string::npos) return "";
    t.insert(last_digit + 1, r.coin() ? ":" : "\u2033\u2033");
    return t;
}

std::string sign_apart(Rng& r, const Written& w)
{
    // The place as two decimal degrees with a blank between, the longitude's sign apart from it:
    // "47.4647 - 8.5492" is never 8.5492 west.
    if (w.form != "by hand") return "";
    return around(r, fixed(w.latitude, 1 + r.pick(6)).text + (r.coin() ? " - " : " + ") + fixed(fabs(w.longitude), 1 + r.pick(6)).text);
}

std::string sixty_in_packed(Rng& r, const Written& w)
{
    if (w.form != "flight plan or FMS") return "";
    // The latitude's minutes (the two digits after its two of degrees) made 60 to 99.
    std::string t = w.text;
    size_t first = t.find_first_of("0123456789");
    if (first == std::string::npos || first + 4 > t.size() || !isdigit((unsigned char)t[first + 3])) return "";
    const int minutes = 60 + r.pick(40);
    t[first + 2] = (char)('0' + minutes / 10);
    t[first + 3] = (char)('0' + minutes % 10);
    return t;
}

std::string link_without_position(Rng&, const Written& w)
{
    if (!w.link) return "";
    std::string t = w.text;
    // The link with its digits gone from where the position stood: no position.
    for (char& c : t)
        if (isdigit((unsigned char)c)) c = 'x';
    return t;
}

// The text's first and last characters that are not blanks or line breaks.
std::pair<size_t, size_t> core(const std::string& t)
{
    const size_t first = t.find_first_not_of(" \t\r\n");
    return { first, t.find_last_not_of(" \t\r\n") };
}

std::string geo_neighbour(Rng& r, const Written& w)
{
    // What lies just beside a geo: URI: a reference system that only begins like WGS 84, a plus sign
    // before the altitude, anything after the coordinates but ;name=value parameters.
    if (w.form != "geo: URI") return "";
    std::string t = w.text;
    const size_t end = core(t).second + 1;
    switch (r.pick(3)) {
    case 0: {
        const std::string crs = ";crs=" + r.one_of(std::vector<std::string>{ "wgs84x", "WGS84-UTM", "wgs840", "wgs8" });
        const size_t at = t.find(";crs=wgs84");
        return at == std::string::npos ? t.insert(end, crs) : t.replace(at, 10, crs);
    }
    case 1:
        if (!w.altitude) return "";
        return t.insert(w.spans[2].first, "+");
    default:   // right after the coordinates (and the altitude), before any parameter
        return t.insert(w.spans.back().second, r.one_of(std::vector<std::string>{ "?z=15", "?q=Zurich", "#top", "/", "&u=5" }));
    }
}

std::string unpaired_bracket(Rng& r, const Written& w)
{
    // A bracket without its pair: the one of a pair gone, or one alone added.
    if (w.form != "by hand") return "";
    std::string t = w.text;
    const auto c = core(t);
    if (t[c.first] == '(' || t[c.first] == '[') return r.coin() ? t.erase(c.second, 1) : t.erase(c.first, 1);
    return r.coin() ? t.insert(c.second + 1, r.coin() ? ")" : "]") : t.insert(c.first, r.coin() ? "(" : "[");
}

std::string closing_brace_alone(Rng&, const Written& w)
{
    // A closing brace after labelled halves without its opening one.
    if (w.form != "labelled") return "";
    std::string t = w.text;
    const auto c = core(t);
    return t[c.first] == '{' ? t.erase(c.first, 1) : t.insert(c.second + 1, "}");
}

std::string unmatched_quote(Rng& r, const Written& w)
{
    // One of a quoted label's two quotes made a single quote.
    if (w.form != "labelled") return "";
    std::vector<size_t> quotes;
    for (size_t i = 0; i + 1 < w.text.size(); ++i) {
        if (w.text[i] != '"' || !isalpha((unsigned char)w.text[i + 1])) continue;
        const size_t close = w.text.find('"', i + 1);
        if (close == std::string::npos || close + 1 >= w.text.size() || w.text[close + 1] != ':') continue;
        quotes.push_back(i);
        quotes.push_back(close);
    }
    if (quotes.empty()) return "";
    std::string t = w.text;
    t[quotes[(size_t)r.pick((int)quotes.size())]] = '\'';
    return t;
}

// Where a chart's dashes stand: a '-' between two digits.
std::vector<size_t> dashes_in(const std::string& t)
{
    std::vector<size_t> at;
    for (size_t i = 1; i + 1 < t.size(); ++i)
        if (t[i] == '-' && isdigit((unsigned char)t[i - 1]) && isdigit((unsigned char)t[i + 1])) at.push_back(i);
    return at;
}

std::string dash_then_blank(Rng& r, const Written& w)
{
    // A blank after a dash: the dash no longer stands between two parts.
    if (w.form != "chart with dashes") return "";
    const std::vector<size_t> at = dashes_in(w.text);
    if (at.empty()) return "";
    std::string t = w.text;
    return t.insert(at[(size_t)r.pick((int)at.size())] + 1, " ");
}

std::string sixty_in_dashed(Rng& r, const Written& w)
{
    // Dashed minutes or seconds made 60 to 99.
    if (w.form != "chart with dashes") return "";
    const std::vector<size_t> at = dashes_in(w.text);
    if (at.empty()) return "";
    std::string t = w.text;
    const size_t i = at[(size_t)r.pick((int)at.size())] + 1;
    const int value = 60 + r.pick(40);
    t[i] = (char)('0' + value / 10);
    t[i + 1] = (char)('0' + value % 10);
    return t;
}

std::string after_packed(Rng& r, const Written& w)
{
    // A number after a packed one, which holds all its parts already: "4728 30N".
    if (w.form != "flight plan or FMS") return "";
    std::string t = w.text;
    size_t end = t.find_first_of("0123456789");
    while (end < t.size() && (isdigit((unsigned char)t[end]) || t[end] == '.')) ++end;
    char number[8];
    snprintf(number, sizeof number, " %02d", r.pick(60));
    return t.insert(end, number);
}

std::string route_added(Rng& r, const Written& w)
{
    // A route in the link (OpenStreetMap's directions): never read at its view or its marker.
    if (!w.link) return "";
    std::string t = w.text;
    const std::string route = r.coin() ? "route=47.46%2C8.55%3B46.94%2C7.44" : "route=47.46,8.55;46.94,7.44";
    const size_t query = t.find('?');
    if (query != std::string::npos) return t.insert(query + 1, route + "&");
    const size_t hash = t.find('#');
    return t.insert(hash == std::string::npos ? core(t).second + 1 : hash, "?" + route);
}

typedef std::string (*Spoiler)(Rng&, const Written&);
const struct {
    const char* how;
    Spoiler spoil;
} SPOILERS[] = {
    { "a contradicting letter", contradicting_letter }, { "a second letter", second_letter },
    { "a dangling mark or colon", dangling },           { "a sign apart from its number", sign_apart },
    { "minutes of 60 or more in a packed form", sixty_in_packed }, { "a link without its position", link_without_position },
    { "what lies beside a geo: URI", geo_neighbour },   { "a bracket without its pair", unpaired_bracket },
    { "a closing brace without its opening one", closing_brace_alone },     { "a label's quotes that do not match", unmatched_quote },
    { "a blank after a chart's dash", dash_then_blank }, { "dashed minutes or seconds of 60 or more", sixty_in_dashed },
    { "a number after a packed one", after_packed },   { "a route in a link", route_added },
};

std::string shown(const std::string& t)
{
    std::string s;
    for (char c : t) s += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : c == '\t' ? std::string("\\t") : std::string(1, c);
    return s;
}

} // namespace

// Every form, written from random places with the variations of real texts, reads back as the
// place it was written from; its altitude, where it has one, too.
TEST(WrittenPositions, EveryFormReadsBackAsThePlaceWritten)
{
    Rng r(20261213);
    std::map<std::string, int> per_form;
    for (int i = 0; i < 20000; ++i) {
        const Written w = written(r);
        PositionText read = {};
        ASSERT_EQ(kiv_read_position_text(w.text.c_str(), &read), 1) << w.form << ": \"" << shown(w.text) << "\"";
        EXPECT_NEAR(read.latitude, w.latitude, 1e-9) << w.form << ": \"" << shown(w.text) << "\"";
        EXPECT_NEAR(read.longitude, w.longitude, 1e-9) << w.form << ": \"" << shown(w.text) << "\"";
        ASSERT_EQ(read.has_altitude != 0, w.altitude) << w.form << ": \"" << shown(w.text) << "\"";
        if (w.altitude) EXPECT_NEAR(read.altitude, w.metres, 1e-9) << shown(w.text);
        ++per_form[w.form];
    }
    EXPECT_EQ(per_form.size(), 7u) << "every writer's forms were met";
}

// Each text spoiled in a way that makes it no position is refused.
TEST(WrittenPositions, SpoiledTextsAreRefused)
{
    Rng r(1213);
    std::map<std::string, int> spoiled;
    for (int i = 0; i < 40000; ++i) {
        const Written w = written(r);
        for (const auto& s : SPOILERS) {
            const std::string t = s.spoil(r, w);
            if (t.empty()) continue;
            PositionText read = {};
            ++spoiled[s.how];
            EXPECT_EQ(kiv_read_position_text(t.c_str(), &read), 0)
                << s.how << ": \"" << shown(t) << "\" from \"" << shown(w.text) << "\" read as " << read.latitude << ", " << read.longitude;
        }
    }
    for (const auto& s : SPOILERS) EXPECT_GT(spoiled[s.how], 100) << s.how;
}

// Of an accepted text, every number is used (a digit changed changes the position or makes the text
// refused); of a link or a geo: URI, the numbers of its position, while its own (the zoom, the view
// beside a marker, the URI's parameters) change nothing.
TEST(WrittenPositions, EveryNumberOfAWrittenPositionIsUsed)
{
    Rng r(61213);
    for (int i = 0; i < 4000; ++i) {
        const Written w = written(r);
        if (w.spans.empty()) {
            const std::string other = every_number::unused_digit(w.text, every_number::whole_position, 12, 8);
            ASSERT_EQ(other, "") << w.form << ": \"" << shown(w.text) << "\" reads as \"" << shown(other) << "\" does";
            continue;
        }
        const every_number::Outcome outcome = every_number::whole_position(w.text);
        for (size_t at = 0; at < w.text.size(); ++at) {
            // Digits of a word (the crs parameter's wgs84) or of a percent escape are no number.
            if (!isdigit((unsigned char)w.text[at])) continue;
            size_t run = at;
            while (run > 0 && isdigit((unsigned char)w.text[run - 1])) --run;
            // ... or of a key of a link's data (!3d, !4d).
            if (run > 0 && (isalpha((unsigned char)w.text[run - 1]) || w.text[run - 1] == '%' || w.text[run - 1] == '!')) continue;
            bool in_position = false;
            for (const auto& span : w.spans) in_position = in_position || (at >= span.first && at < span.second);
            const std::string other = every_number::changed_digit(w.text, at);
            if (in_position)
                ASSERT_FALSE(every_number::whole_position(other) == outcome) << "a digit of the position unused: \"" << shown(other) << "\"";
            else
                ASSERT_TRUE(every_number::whole_position(other) == outcome) << "the link's own number read: \"" << shown(other) << "\"";
        }
    }
}

// GeoConvert (GeographicLib) reads degrees, minutes and seconds with letters and marks as well: on
// the generated texts of that kind, both readings give the same place.
TEST(WrittenPositions, GeoConvertReadsTheSamePlace)
{
    Rng r(5870);
    std::vector<Written> texts;
    while (texts.size() < 3000) {
        double lat, lon;
        place(r, &lat, &lon);
        Written w = by_hand(r, lat, lon);
        if (!w.geoconvert) continue;
        // GeoConvert reads one line of two words: no brackets, nothing around it.
        size_t from = w.text.find_first_not_of(" \t\r\n"), to = w.text.find_last_not_of(" \t\r\n");
        w.text = w.text.substr(from, to - from + 1);
        if (w.text[0] == '(' || w.text[0] == '[') continue;
        texts.push_back(w);
    }
    char in[] = "/tmp/kiv-geoconvert-XXXXXX";
    const int fd = mkstemp(in);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    for (const Written& w : texts) fprintf(f, "%s\n", w.text.c_str());
    fclose(f);
    const std::string command = std::string("GeoConvert -g -p 9 < ") + in + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr) << "GeoConvert, from Debian's geographiclib-tools (scripts/setup.sh installs it)";
    std::vector<std::string> lines;
    char line[256];
    while (fgets(line, sizeof line, p)) lines.push_back(line);
    const int status = pclose(p);
    unlink(in);
    for (size_t i = 0; i < lines.size() && i < texts.size(); ++i)
        ASSERT_EQ(lines[i].find("ERROR"), std::string::npos) << texts[i].text << ": GeoConvert says " << lines[i];
    ASSERT_EQ(status, 0) << "GeoConvert: " << (lines.empty() ? "no output" : lines[0]);
    ASSERT_EQ(lines.size(), texts.size()) << "GeoConvert: " << lines[0];
    for (size_t i = 0; i < texts.size(); ++i) {
        double glat, glon;
        ASSERT_EQ(sscanf(lines[i].c_str(), "%lf %lf", &glat, &glon), 2) << texts[i].text << ": GeoConvert says " << lines[i];
        PositionText read = {};
        ASSERT_EQ(kiv_read_position_text(texts[i].text.c_str(), &read), 1) << texts[i].text;
        EXPECT_NEAR(read.latitude, glat, 1e-8) << texts[i].text << ": GeoConvert says " << lines[i];
        EXPECT_NEAR(read.longitude, glon, 1e-8) << texts[i].text;
    }
}
