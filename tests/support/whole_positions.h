// Whole positions as pilots copy them, each from a kind of source that gives it in that form, with
// the latitude and longitude it stands for; and texts that are no whole position, with the reason.
// Shared by the native test of the reading and the go-to dialog's test, which pastes each line.
#pragma once
#include "location/position.h"
#include <string>

// One pasted text and the place it stands for, in decimal degrees with south and west negative:
// the row "-33.8688, 151.2093" expects -33.8688 and 151.2093, and a row written with S or W
// negates its DMS value. Tables of this type are static arrays in a header, so each test file that
// includes it gets its own copy, read with a range-for or std::size.
struct WholePosition {
    // Where such a text comes from, a label that tells the rows apart when one of them fails.
    const char* source;
    const char* line;   // UTF-8
    // The expected latitude and longitude in degrees. Forms with minutes or seconds are built by
    // DMS from the text's own numbers, while grid references carry their value written out to full
    // double precision, such as 47.464703350427285 for the MGRS reference to the metre.
    double latitude, longitude;
};

// Degrees, minutes and seconds become decimal degrees by plain addition, so a sign must stand in
// front of the whole macro: -DMS(33, 52, 8) gives -33.868889, while DMS(-33, 52, 8) would give
// -32.131111. Minutes may carry the fraction themselves: DMS(47, 27.88, 0) is 47 + 0.464667, the
// same place as DMS(47, 27, 52.8). Seconds of 60 simply add a minute: DMS(47, 30, 60) is
// 47.516667.
#define DMS(d, m, s) ((d) + (m) / 60.0 + (s) / 3600.0)

// Each text holds one latitude and one longitude. The third field is always the latitude, even
// when the text gives the longitude first, as in "E8.5492 N47.4647", labels it first, or orders
// its array as the GeoJSON rows do, longitude before latitude. The rows run from free forms
// through packed aeronautical ones, ISO 6709 strings, geo: URIs, web map addresses and labelled
// halves, to grid references and brackets.
static const WholePosition kWholePositions[] = {
    { "Google Maps, a point's coordinates", "47.46468, 8.54921", 47.46468, 8.54921 },
    { "Google Maps, a place's panel", "47\u00B027'52.8\"N 8\u00B032'57.2\"E", DMS(47, 27, 52.8), DMS(8, 32, 57.2) },
    { "OpenStreetMap, the map link's path", "47.46468/8.54921", 47.46468, 8.54921 },
    { "Wikipedia, the article's coordinates", "47\u00B027\u203253\u2033N 8\u00B032\u203257\u2033E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "Wikipedia, decimal", "47.464722\u00B0N 8.549167\u00B0E", 47.464722, 8.549167 },
    { "chart and AIP notation", "N47 27.88 E008 32.95", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "flight planner waypoint", "N47\u00B027.88' E008\u00B032.95'", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "forum post", "47 27 53 N, 8 32 57 E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "spreadsheet with decimal commas", "47,46468; 8,54921", 47.46468, 8.54921 },
    { "two cells of a table", "47.46468\r\n8.54921", 47.46468, 8.54921 },
    { "two lines of a waypoint list", "N47 27.88\nE008 32.95", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "Google Maps, south and east", "-33.8688, 151.2093", -33.8688, 151.2093 },
    { "Wikipedia, south and east", "33\u00B052\u203208\u2033S 151\u00B012\u203233\u2033E", -DMS(33, 52, 8), DMS(151, 12, 33) },
    { "Google Maps, north and west", "40.6413, -73.7781", 40.6413, -73.7781 },
    { "Wikipedia, north and west", "40\u00B038\u203223\u2033N 73\u00B046\u203244\u2033W", DMS(40, 38, 23), -DMS(73, 46, 44) },
    { "maps writing degrees with the ordinal sign", "47\u00BA27'53\"N 8\u00BA32'57\"E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "maps writing degrees with a ring", "47\u02DA27.88'N 8\u02DA32.95'E", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "a word processor's curly quotes", "47\u00B027\u201953\u201DN 8\u00B032\u201957\u201DE", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "GPS receiver display", "N 47.46468 E 8.54921", 47.46468, 8.54921 },
    { "this dialog's own form", "N47:27:52.8000 E008:32:57.2000", DMS(47, 27, 52.8), DMS(8, 32, 57.2) },
    { "a spreadsheet with decimal commas, cells joined by a slash", "51,4409 / 50,0243", 51.4409, 50.0243 },
    { "a spreadsheet with decimal commas, slash and signs", "-0,5894/-7,613851", -0.5894, -7.613851 },
    { "decimal commas beside hemisphere letters", "N47,4647 E8,5492", 47.4647, 8.5492 },
    { "longitude first, decimal", "E8.5492 N47.4647", 47.4647, 8.5492 },
    { "longitude first, a NOTAM's degrees and decimal minutes", "W122 15.000 S33 52.128", -DMS(33, 52.128, 0), -DMS(122, 15, 0) },
    { "longitude first, Google Maps' marks", "8\u00B032'57.2\"E 47\u00B027'52.8\"N", DMS(47, 27, 52.8), DMS(8, 32, 57.2) },
    { "two decimal degrees with a blank between", "47.4647 8.5492", 47.4647, 8.5492 },
    { "two decimal degrees with a no-break space between", "47.4647\u00A08.5492", 47.4647, 8.5492 },
    { "two cells of a table, a tab between", "-33.8688\t151.2093", -33.8688, 151.2093 },
    { "degrees and decimal minutes without letters", "47 27.88, 8 32.95", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "degrees, minutes and seconds, signed, without letters", "-33 52 07.68; 151 12 33.48", -DMS(33, 52, 7.68), DMS(151, 12, 33.48) },
    { "a survey list's degrees, minutes and seconds", "33 57 36.89, 72 58 07.22", DMS(33, 57, 36.89), DMS(72, 58, 7.22) },
    { "a line copied with its line break", "47.5, 8.5\r\n", 47.5, 8.5 },
    { "two cells each followed by a line break", "47.5\r\n8.5\r\n", 47.5, 8.5 },
    { "a web page's no-break spaces", "47.5\u00A0N\u00A08.5\u00A0E", 47.5, 8.5 },
    { "seconds written with two apostrophes", "47\u00B027'53''N 8\u00B032'57''E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "seconds of exactly 60, read as the dialog reads them", "47 30 60 N, 8 15 00 E", DMS(47, 30, 60), DMS(8, 15, 0) },
    { "plus signs written out", "+47.5, +8.5", 47.5, 8.5 },
    { "two cells of a spreadsheet with decimal commas, one per line", "47,46468\n8,54921", 47.46468, 8.54921 },
    { "asterisks for degree signs", "47*27'53\"N 8*32'57\"E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "seconds as two right single quotes", "47\u00B027\u201953\u2019\u2019N 8\u00B032\u201957\u2019\u2019E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "a table's cells copied with the line end of the row above", "\r\n-33.8688\t151.2093", -33.8688, 151.2093 },
    { "lower-case letters after the numbers", "47 27 53 n, 8 32 57 e", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "lower-case letters before the numbers", "s47.4647 w8.5492", -47.4647, -8.5492 },

    // Aeronautical forms: the numbers packed, the hemisphere letters always there.
    { "ICAO flight plan, a significant point", "4728N00833E", DMS(47, 28, 0), DMS(8, 33, 0) },
    { "ICAO flight plan, south and west, minutes of 59", "3359S12259W", -DMS(33, 59, 0), -DMS(122, 59, 0) },
    { "NOTAM, degrees, minutes and seconds", "472753N0083257E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "NOTAM, south and west, seconds of 59", "335959S1225958W", -DMS(33, 59, 59), -DMS(122, 59, 58) },
    { "flight plan, the halves apart", "472753N 0083257E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "AIP table, seconds with decimals", "472753.20N 0083257.00E", DMS(47, 27, 53.2), DMS(8, 32, 57) },
    { "AIP table, south and east beyond 100", "335207.68S 1511233.48E", -DMS(33, 52, 7.68), DMS(151, 12, 33.48) },
    { "FMS page, degrees and decimal minutes", "N4727.53 E00832.95", DMS(47, 27.53, 0), DMS(8, 32.95, 0) },
    { "FMS page, south and west, minutes near 60", "S3359.99 W12259.98", -DMS(33, 59.99, 0), -DMS(122, 59.98, 0) },
    { "GPS page, the letters after", "4727.530N 00832.950E", DMS(47, 27.53, 0), DMS(8, 32.95, 0) },
    { "chart with dashes, degrees, minutes and seconds", "47-27-53N 008-32-57E", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "chart with dashes, decimal minutes", "47-27.88N 008-32.95E", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "chart with dashes, south and west", "S33-52-08 W122-15-59", -DMS(33, 52, 8), -DMS(122, 15, 59) },

    // ISO 6709, its Annex H string.
    { "ISO 6709, decimal degrees", "+47.4647+008.5492/", 47.4647, 8.5492 },
    { "ISO 6709, degrees and decimal minutes", "+4727.88+00832.95/", DMS(47, 27.88, 0), DMS(8, 32.95, 0) },
    { "ISO 6709, degrees, minutes and seconds", "+472753+0083257/", DMS(47, 27, 53), DMS(8, 32, 57) },
    { "ISO 6709, south and west, without its closing slash", "-335959.5-1225959.5", -DMS(33, 59, 59.5), -DMS(122, 59, 59.5) },

    // geo: URIs, as phones share a place.
    { "geo: URI", "geo:47.4647,8.5492", 47.4647, 8.5492 },
    { "geo: URI with its uncertainty", "geo:47.4647,8.5492;u=35", 47.4647, 8.5492 },
    { "geo: URI, the scheme in capitals, south and east", "GEO:-33.8688,151.2093;crs=wgs84;u=10", -33.8688, 151.2093 },

    // Web maps' addresses.
    { "OpenStreetMap, the view", "https://www.openstreetmap.org/#map=15/47.4647/8.5492", 47.4647, 8.5492 },
    { "OpenStreetMap, a marker beside the view", "https://www.openstreetmap.org/?mlat=-33.8688&mlon=151.2093#map=12/-33.9000/151.0000", -33.8688, 151.2093 },
    { "Google Maps, the view", "https://www.google.com/maps/@47.4647,8.5492,15z", 47.4647, 8.5492 },
    { "Google Maps, a place and its view", "https://www.google.com/maps/place/JFK/@40.6413,-73.7781,14z/data=!3m1!4b1", 40.6413, -73.7781 },
    { "Google Maps, a place's own position beside the view", "https://www.google.com/maps/place/JFK/@40.6400,-73.7800,14z/data=!3m1!4b1!4m5!3m4!1s0x0:0x0!8m2!3d40.6413!4d-73.7781", 40.6413, -73.7781 },
    { "Google Maps URLs, a search, the comma encoded", "https://www.google.com/maps/search/?api=1&query=-33.8688%2C151.2093", -33.8688, 151.2093 },
    { "Google Maps, the marker before the view", "https://maps.google.com/maps?q=40.6413,-73.7781&ll=41.0000,-74.0000&z=12", 40.6413, -73.7781 },
    { "Apple Maps", "https://maps.apple.com/?ll=-33.8688,151.2093&z=15", -33.8688, 151.2093 },
    { "Bing Maps", "https://www.bing.com/maps?cp=47.4647~8.5492&lvl=15.0", 47.4647, 8.5492 },
    { "OpenStreetMap, a marker after the #", "https://www.openstreetmap.org/#mlat=47.4647&mlon=8.5492", 47.4647, 8.5492 },
    { "Google Maps, a search after the #", "https://www.google.com/maps?hl=de#q=47.4647,8.5492", 47.4647, 8.5492 },
    { "a map's link, the place after a ;", "https://maps.example.org/view;ll=47.4647,8.5492", 47.4647, 8.5492 },
    { "Google Maps, a view without its zoom, the path going on", "https://www.google.com/maps/@47.4647,8.5492/data=!3m1!1e3", 47.4647, 8.5492 },
    { "Google Maps, a place link with more data after the place's position",
      "https://www.google.com/maps/place/JFK/@40.64,-73.78,14z/data=!4m6!3m5!1s0x0:0x0!8m2!3d40.6413!4d-73.7781!16s%2Fm%2F0x", 40.6413, -73.7781 },

    // Labelled halves.
    { "labels with colons", "Lat: 47.4647 Lon: 8.5492", 47.4647, 8.5492 },
    { "labels with equals signs", "lat=47.4647, lon=8.5492", 47.4647, 8.5492 },
    { "labels joined by &, as in a query", "lat=47.4647&lon=8.5492", 47.4647, 8.5492 },
    { "long labels joined by &, south and east", "latitude=-33.8688&longitude=151.2093", -33.8688, 151.2093 },
    { "JSON", "{\"lat\": -33.8688, \"lng\": 151.2093}", -33.8688, 151.2093 },
    { "labels, the longitude first", "Longitude: -122.2500; Latitude: -33.8688", -33.8688, -122.25 },
    { "labels in capitals before degrees, minutes and seconds", "LATITUDE 33\u00B052'08\"S LONGITUDE 151\u00B012'33\"E", -DMS(33, 52, 8), DMS(151, 12, 33) },
    { "labels and blanks", "Lat 47.4647, Lon 8.5492", 47.4647, 8.5492 },

    // Grid references, at the centre of their square or cell.
    { "MGRS, a target's grid to the metre", "32TMT6602556905", 47.464703350427285, 8.5491935417524889 },
    { "USNG, the same with blanks", "32T MT 66025 56905", 47.464703350427285, 8.5491935417524889 },
    { "MGRS to ten metres, in lower case", "32tmt66025690", 47.4646988254677, 8.5491869459459622 },
    { "MGRS, a 100 km square", "32TMT", 47.401538120175246, 8.3373445073959598 },
    { "MGRS, a zone of one digit", "4QFJ12345678", 21.309478091865518, -157.91681890577107 },
    { "UTM as GeographicLib writes it", "32N 466026 5256905", 47.464698877634717, 8.5492002144871666 },
    { "UTM as a GPS unit writes it, a band and a leading zero", "32T 0466026 5256905", 47.464698877634717, 8.5492002144871666 },
    { "UTM with its units", "18T 585628mE 4511322mN", 40.748396011887316, -73.985704906321345 },
    { "GEOREF to the minute", "NKJC3227", 47 + 27.5 / 60, 8 + 32.5 / 60 },
    { "GEOREF to a tenth of a minute", "nkjc329278", 47 + 27.85 / 60, 8 + 32.95 / 60 },
    { "GARS, a 30-minute cell", "378ML", 47.25, 8.75 },
    { "GARS, a 15-minute quadrant", "378ML1", 47.375, 8.625 },
    { "GARS, a 5-minute keypad", "378ML11", 47 + 27.5 / 60, 8 + 32.5 / 60 },
    { "a Maidenhead square", "JN47", 47.5, 9 },
    { "a Maidenhead subsquare", "JN47wl", 47 + 11 / 24.0 + 1 / 48.0, 8 + 22 / 12.0 + 1 / 24.0 },
    { "a Maidenhead extended square", "JN47WL12", 47 + 11 / 24.0 + 2 / 240.0 + 1 / 480.0, 8 + 22 / 12.0 + 1 / 120.0 + 1 / 240.0 },
    { "a plus code", "8FVC9G8F+6X", 47.3655625, 8.5249375 },
    { "a plus code of 12 digits", "8fvc9g8f+6wgc", 47.3655625, 8.52481640625 },
    { "Apple Maps, a dropped pin shared from a phone", "https://maps.apple.com/?ll=47.4647,8.5492&q=Dropped%20Pin", 47.4647, 8.5492 },
    { "Apple Maps, an address's pin", "https://maps.apple.com/?q=1%20Infinite%20Loop&ll=37.3318,-122.0312", 37.3318, -122.0312 },
    { "GeoJSON, a point", "{\"type\":\"Point\",\"coordinates\":[8.5492,47.4647]}", 47.4647, 8.5492 },
    { "GeoJSON, a point's coordinates", "\"coordinates\": [8.5492, 47.4647]", 47.4647, 8.5492 },

    // Brackets around the pair.
    { "round brackets", "(47.4647, 8.5492)", 47.4647, 8.5492 },
    { "square brackets", "[-33.8688, 151.2093]", -33.8688, 151.2093 },
};

// Whole positions with an altitude, in metres.
static const struct {
    // One pasted text with a third number after the place, read as an altitude in metres. The
    // table holds heights above the sea and one below it, -12.5 in the geo: URI with parameters.
    const char* source;
    // The text as pasted, UTF-8 like WholePosition::line. In the ISO 6709 row the altitude is the
    // signed number before the closing slash, +432.5; in the GeoJSON row it is the third entry of
    // the array.
    const char* line;
    // Latitude and longitude as in WholePosition, the GeoJSON row again giving them in the reverse
    // of its array's order. The altitude is written as a plain number, never through DMS.
    double latitude, longitude, altitude;
} kWholePositionsWithAltitude[] = {
    { "geo: URI with an altitude", "geo:47.4647,8.5492,432", 47.4647, 8.5492, 432 },
    { "geo: URI, an altitude below the sea and parameters", "geo:-33.8688,151.2093,-12.5;u=5", -33.8688, 151.2093, -12.5 },
    { "ISO 6709 with a height", "+472753+0083257+432.5/", DMS(47, 27, 53), DMS(8, 32, 57), 432.5 },
    { "GeoJSON, a point with its altitude", "{\"type\": \"Point\", \"coordinates\": [-73.7781, 40.6413, 4]}", 40.6413, -73.7781, 4 },
};

// Grid references beyond the latitudes the go-to dialog takes (60 degrees either way): whole
// positions, read at the centre of their square or cell, which OK then refuses.
static const WholePosition kBeyondTheDialogsLatitudes[] = {
    { "MGRS in the north polar region (UPS)", "ZGC1234567890", 84.624011046442689, 43.659268887988453 },
    { "MGRS in the south polar region (UPS), a 100 km square", "BAN", -89.363109806396139, 45 },
    { "MGRS north of 60 degrees", "32WMT6602556905", 65.432955558913108, 8.2676523937698594 },
    { "UPS written as UTM", "N 2000000 1500000", 85.498684784983581, 0 },
    { "UTM north of 60 degrees", "33V 500000 7000000", 63.129339711806224, 15 },
    { "GEOREF", "NMJC3227", 77 + 27.5 / 60, 8 + 32.5 / 60 },
    { "GARS", "378PJ", 70.25, 8.75 },
    { "a Maidenhead square", "JQ47", 77.5, 9 },
    { "a plus code", "CFVC9G8F+6X", 87.3655625, 8.5249375 },
};

// Texts that are no whole position. The go-to dialog reads such a text in one field as it always has
// (one coordinate) when that reading uses every number of it, and refuses it otherwise: no number is
// ever dropped. A text with no number at all is refused too (see kNoNumber).
static const struct {
    // What the text has or lacks that keeps it from being a whole position; a label, printed when
    // a row fails.
    const char* why;
    // The text to paste into one field, in UTF-8. It may be empty, and the empty row expects no
    // refusal, since a blank field stays 0, as kNoNumber shows.
    const char* text;   // UTF-8
    // True when the go-to dialog is to refuse the text, false when it takes it as one coordinate.
    // The flag is the dialog's verdict on each text, not a rule of how close a text looks to a
    // whole form: "4775N00833E", with minutes of 75, is false, while "+4775+00833/" is true;
    // "geo:47.4647" is false, while the lone "geo:" is true.
    bool refused;
} kNotWholePositions[] = {
    { "whole degrees and minutes", "47, 30", false },
    { "one coordinate with its letter", "47 30 N", false },
    { "decimal degrees alone", "47.5", false },
    { "the dialog's own latitude", "N47:30:00.0000", false },
    { "degrees and minutes, signed", "-47 30", false },
    { "degrees alone", "60", false },
    { "two letters of one kind", "47 30 S N", false },
    { "signed numbers", "-47 -30", false },
    { "no number", "abc", true },
    { "degrees, minutes and seconds with marks", "47*30'00\"", false },
    { "empty", "", false },
    { "a decimal comma beside a comma", "47,4647, 8,5492", true },
    { "a decimal comma and nothing more", "47,5", true },
    { "whole degrees and minutes without a blank", "47,30", true },
    { "words", "Latitude 47.4647, Longitude 8.5492 and more", true },
    { "three parts", "47.4647, 8.5492, 1200", true },
    { "three parts, the last an altitude", "47.4647, 8.5492, 0", true },
    { "four numbers", "47 30 15 20", true },
    { "letters of one kind", "N47 N8", false },
    { "minutes of a decimal degree", "47.5 30, 8", true },
    { "degrees of four digits", "4727.88, 832.95", true },
    { "a letter on one half only", "47 30 N, 8 15", true },
    { "minutes above 60", "N47 75 E8 30", true },
    { "decimal degrees followed by more numbers", "N47.5 30 E8", true },
    { "a mark on the wrong number", "47 27\u00B0 N, 8 32\u00B0 E", true },
    { "two letters of one kind after decimal degrees", "47.5 N, 8.5 N", true },
    { "a letter together with a sign", "N-47.5, E8.5", true },
    { "a decimal degree and whole minutes", "47.5 8", true },
    { "a lone point between degrees and minutes, no fraction", "47 . 30", false },
    { "a word beginning with a point and no digit, no fraction", "47 .x 30", false },
    { "a fraction beside a lone point", "47 .5 . 30", true },
    { "two decimal degrees joined by a minus sign, no blank", "47.4647-8.5492", true },
    { "a hexadecimal number, which a C library's scanf reads as 16", "0x10", true },
    { "a hexadecimal number with an exponent", "0x1p4 30", true },
    { "a sign apart from its number", "47.4647 - 8.5492", true },
    { "longitude first, a letter on one half only", "8.5492, 47.4647N", true },
    { "colons followed by no number", "N47:30: E8:15:", true },
    { "decimal commas between blanks, no letters", "47,30 8,15", true },
    { "decimal commas between blanks, no letters, decimal degrees", "47,4647 8,5492", true },
    { "a second letter after a leading one", "N47.5 S, E8.5", true },
    { "a letter before and after", "N47.5N, E8.5E", true },
    { "a flight plan's point with minutes of 75", "4775N00833E", false },
    { "a flight plan's point with minutes of 60", "4760N00833E", false },
    { "a NOTAM's point with seconds of 60", "472760N0083257E", false },
    { "a packed longitude of four digits", "4728N0833E", false },
    { "packed without letters", "4728 00833", false },
    { "packed without letters, a comma between", "4728, 00833", false },
    { "dashes without hemisphere letters", "47-27, 8-32", true },
    { "dashes apart from the numbers", "47 -27N, 8 -32E", true },
    { "dashes with a blank after them", "47- 27N 008- 32E", true },
    { "an opening bracket without its pair", "(47.4647, 8.5492", true },
    { "a closing bracket without its pair", "47.4647, 8.5492)", true },
    { "a closing brace without its opening one", "lat: 47.4647, lon: 8.5492}", true },
    { "a label's quotes that do not match", "{\"lat': 47.4647, \"lng\": 8.5492}", true },
    { "a chart's dashed seconds of 60", "47-27-60N 008-32-57E", true },
    { "something after a packed number", "4728 30N 00833 15E", true },
    { "a geo: URI's reference system that only begins like WGS 84", "geo:47.4647,8.5492;crs=wgs84x", true },
    { "a geo: URI's reference system of WGS 84's grid", "geo:47.4647,8.5492;crs=WGS84-UTM", true },
    { "a plus sign before a geo: URI's altitude", "geo:47.4647,8.5492,+432", true },
    { "a geo: URI with a query after its coordinates", "geo:47.4647,8.5492?z=15", true },
    { "a web map's route given by route= alone",
      "https://www.openstreetmap.org/?route=47.46%2C8.55%3B46.94%2C7.44#map=9/47.2/8.0", true },
    { "ISO 6709 with a longitude of one digit", "+47.4647+8.5492/", true },
    { "ISO 6709 with minutes of 75", "+4775+00833/", true },
    { "ISO 6709 in another reference system", "+47.4647+008.5492+432CRSepsg4326/", true },
    { "a lone geo:", "geo:", true },
    { "a geo: URI with one coordinate", "geo:47.4647", false },
    { "a geo: URI in another reference system", "geo:47.4647,8.5492;crs=nad27", true },
    { "a web map's link without a position", "https://www.openstreetmap.org/", true },
    { "a web map's search by name", "https://www.google.com/maps/search/?api=1&query=Zurich+Airport", true },
    { "a web map's view of the world, zoom only", "https://www.openstreetmap.org/#map=3", true },
    { "a web map's route", "https://www.google.com/maps/dir/47.4647,8.5492/46.9480,7.4474/@47.2,8.0,9z", true },
    { "a web map's marker it cannot read, beside a view", "https://maps.google.com/maps?q=47.4647,8.5492+(Hangar)&ll=47.45,8.55&z=14", true },
    { "a chart's dashed minutes of 60", "47-60N 008-32E", true },
    { "one label", "Lat: 47.4647", false },
    { "two labels of one kind", "lat 47.5 lat 8.5", true },
    { "a label with its number right after it", "lat47.5 lon8.5", true },
    { "MGRS with an odd number of digits", "32TMT660255690", true },
    { "MGRS whose band does not hold its square", "32UMT6602556905", true },
    { "MGRS with an O, which no square has", "32TMO6602556905", true },
    { "MGRS in a zone past 60", "61TMT6602556905", true },
    { "UTM whose band does not hold its place", "32U 466026 5256905", false },
    { "UTM with S, a hemisphere or a band, each a place", "32S 466026 3600000", false },
    { "UTM with easting and northing run together", "32N 4660265256905", false },
    { "GEOREF with an I, which no square has", "NIJC3227", true },
    { "GEOREF's four letters alone, as an ICAO location indicator is written", "KJFK", true },
    { "an ICAO location indicator", "EGLL", true },
    { "degrees north, minutes and seconds, which no UTM easting is", "47N 30 15", false },
    { "a UTM easting below 100 km", "32N 66026 5256905", false },
    { "Apple Maps' address label beside no place", "https://maps.apple.com/?q=1%20Infinite%20Loop", true },
    { "GEOREF with minutes of 60", "NKJC6027", true },
    { "GARS past band 720", "721ML11", true },
    { "GARS with keypad digit 0", "378ML10", true },
    { "a short plus code", "9G8F+6X", true },
    { "a plus code north of the pole", "FFVC9G8F+6X", true },
    { "a plus code east of 180 degrees", "8WVC9G8F+6X", true },
    { "a plus code of 16 digits, finer than any place", "8FVC9G8F+6WGC2345", true },
    { "a web map's search beside its view's centre, elsewhere than Apple Maps", "https://maps.google.com/?q=Zurich&ll=47.45,8.55", true },
    { "a short plus code with its town", "9G8F+6X Zurich", true },
    { "a Maidenhead locator of 5 characters", "JN47w", false },
    { "GeoJSON of a line", "{\"type\":\"LineString\",\"coordinates\":[8.5492,47.4647]}", true },
    { "Apple Maps' pin without its place", "https://maps.apple.com/?q=Dropped%20Pin", true },
    { "a GIS point", "POINT(8.5492 47.4647)", true },
};

// A latitude or longitude field whose text holds no digit: the one-coordinate reading gives it as 0,
// the equator or the prime meridian, and the go-to dialog refuses it, for it names no such place (a
// mistake, or a place by its name). A blank field stays 0, and a text with a number is read as ever.
static const struct {
    // What kind of text this is; a label only, and several rows share "another", telling each
    // other apart only by their text.
    const char* why;
    // A field's whole text, in UTF-8. It goes beyond ASCII only in the town's name, whose ü ansi()
    // turns into the byte 0xFC, and in the row of marks.
    const char* text;   // UTF-8
    // True for each row without a digit; false for each row that is empty, holds only blanks, or
    // holds a digit, as "0", "N0" and "W 1" do. The flag thus follows from the text alone.
    bool refused;
} kNoNumber[] = {
    { "an ICAO location indicator", "KJFK", true },
    { "another, in small letters", "egll", true },
    { "the four letters of a GEOREF square", "NKJC", true },
    { "a hemisphere letter alone", "N", true },
    { "another", "W", true },
    { "a hemisphere letter between blanks", " S ", true },
    { "a word", "north", true },
    { "another", "unknown", true },
    { "a town's name, a letter beyond ASCII in it", "Z\u00FCrich", true },
    { "a sign alone", "-", true },
    { "a decimal point alone", ".", true },
    { "marks alone", "\u00B0'\"", true },
    { "empty", "", false },
    { "blanks", "   ", false },
    { "one digit", "0", false },
    { "a hemisphere letter and one digit", "N0", false },
    { "a letter, a blank and one digit", "W 1", false },
};

// A text as a field holds it in the system's code page: UTF-8 characters of Latin-1 as their one
// byte, others as '?'.
inline std::string ansi(const std::string& utf8)
{
    // One output byte per input character, so the result is never longer than the input, and an
    // empty input gives an empty output.
    std::string out;
    // i also moves inside the body, past the further bytes of a character, so each pass starts at
    // a character's first byte.
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Read as unsigned so that bytes from 0x80 up compare as 128 to 255, even where char is
        // signed.
        const unsigned char c = (unsigned char)utf8[i];
        // ASCII keeps its byte, line breaks and tabs included.
        if (c < 0x80) {
            out += (char)c;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            // Lead bytes C2 and C3 begin the characters U+0080 to U+00FF, whose code point is the
            // lead's low two bits above the continuation's low six. The degree sign, C2 B0, gives
            // (0x02 << 6) | 0x30 = 0xB0, and ü, C3 BC, gives 0xC0 | 0x3C = 0xFC. The ++i consumes
            // the second byte. A lead at the very end fails the size check and is written as '?'.
            out += (char)(((c & 0x03) << 6) | ((unsigned char)utf8[++i] & 0x3F));
        } else {
            while (i + 1 < utf8.size() && ((unsigned char)utf8[i + 1] & 0xC0) == 0x80) ++i;
            // Any other first byte, such as E2 for the prime in E2 80 B2, is taken together with
            // every continuation byte after it and written as one '?'. So "47°27′53″N" comes out
            // as "47", 0xB0, "27?53?N": the degree sign is kept, and the prime and double prime
            // are lost. A stray continuation byte goes the same way.
            out += '?';
        }
    }
    return out;
}

// A latitude and a longitude as the go-to dialog shows them.
inline std::string lat_text(double degrees)
{
    // The buffer is handed to the formatter together with its size. The std::string is built from
    // what __x_lat2string returns while t is still in scope, so a result that points into t is
    // copied before t is gone.
    char t[COORD_TEXT_CHARS];
    return __x_lat2string(degrees, t, sizeof t);
}

// The longitude's counterpart of lat_text: the same buffer size, and the same copy out of t before
// it goes out of scope.
inline std::string lon_text(double degrees)
{
    char t[COORD_TEXT_CHARS];
    return __x_lon2string(degrees, t, sizeof t);
}
