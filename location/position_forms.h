// The forms of a whole position that are strings of a standard or of a program rather than text a
// person wrote: geo: URIs, web maps' links, ISO 6709 strings and GeoJSON points. Each reader takes
// the whole text (trimmed) or nothing of it, and sets `out` only when it takes it.
#pragma once
#include "whole_position.h"
#include <stddef.h>

// geo:LAT,LON or geo:LAT,LON,ALT (the altitude in metres), any letter case of the scheme, parameters
// after ';' (u=, crs=wgs84) ignored; another crs than WGS 84 is no position here.
bool kiv_read_geo_uri(const char* s, size_t n, PositionText* out);

// A web map's address (http or https) holding a position: a marker (mlat=&mlon=, q=, query=, ll=, a
// place's !3dLAT!4dLON) before the view's centre (#map=ZOOM/LAT/LON, /@LAT,LON,ZOOMz, cp=LAT~LON); a
// comma may be written %2C, a tilde %7E. The first of these the link holds decides: where it is no
// position (a search by name), or the link is a route, the link is none. The zoom and the link's
// other parameters are the link's own, not a position's. Apple Maps' q= that is no position (a
// shared pin's "Dropped Pin", an address) is the label of the pin at ll=.
bool kiv_read_map_link(const char* s, size_t n, PositionText* out);

// ISO 6709 (its Annex H string): a sign, then the latitude's degrees (2 digits), perhaps minutes and
// seconds packed after them, decimals on the last; the same for the longitude (3 digits of degrees);
// perhaps a signed height in metres; the closing '/' may be missing.
bool kiv_read_iso6709(const char* s, size_t n, PositionText* out);

// Degrees from packed digits: `digits` characters of which the first `degree_digits` are degrees and
// the rest two of minutes and perhaps two of seconds, then `fraction` (the digits after a decimal
// point, perhaps none, at most 32) on the last part. False when the digits do not fit that shape or a
// minute or second is 60 or more.
bool kiv_unpack_degrees(const char* digits, size_t count, int degree_digits, const char* fraction, size_t fraction_count,
                        double* degrees);

// A GeoJSON point: {"type": "Point", "coordinates": [LON, LAT]} (the members in either order), or
// its "coordinates" member alone; the longitude first, as GeoJSON writes it, and perhaps a third
// number, the altitude in metres. The braces' object holds nothing else.
bool kiv_read_geojson(const char* s, size_t n, PositionText* out);
