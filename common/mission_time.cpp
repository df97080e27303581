/*
 * Holds a time of day as unchecked hour, minute and second, compared field by field with the hour
 * most significant, and read from or written as colon-separated text. Init and FromStr store
 * whatever they get; IsValid is the separate range check.
 */
#include "mission_time.h"
#include "numbers.h"
#include <stdint.h>
#include "last_error.h"

MissionTime::MissionTime() : hour(0), minute(0), second(0) {}
MissionTime::MissionTime(const MissionTime& other)
    : hour(other.hour), minute(other.minute), second(other.second) {}
MissionTime::~MissionTime() {}

MissionTime& MissionTime::operator=(const MissionTime& other)
{
    hour = other.hour;
    minute = other.minute;
    second = other.second;
    return *this;
}

bool MissionTime::operator==(const MissionTime& other) const
{
    return hour == other.hour && minute == other.minute && second == other.second;
}

// The negation of ==: two times differ when any field differs.
bool MissionTime::operator!=(const MissionTime& other) const
{
    return !(*this == other);
}

bool MissionTime::operator<(const MissionTime& other) const
{
    // The hours decide before the minutes are looked at: 09:59:59 is less than 10:00:00.
    if (hour != other.hour) return hour < other.hour;
    if (minute != other.minute) return minute < other.minute;
    return second < other.second;
}

bool MissionTime::operator>(const MissionTime& other) const
{
    return other < *this;
}

bool MissionTime::Init(unsigned h, unsigned m, unsigned s)
{
    hour = h;
    minute = m;
    second = s;
    return true;
}

bool MissionTime::IsValid() const
{
    // Hour 24 passes with any minute and second, so 24:30:00 counts as valid.
    return hour <= 24 && minute <= 59 && second <= 59;
}

unsigned MissionTime::GetHour() const { return hour; }
unsigned MissionTime::GetMinute() const { return minute; }
unsigned MissionTime::GetSecond() const { return second; }

bool MissionTime::FromStr(const char* text)
{
    if (!text) {
        kiv_set_last_error(KIV_ERROR_INVALID_PARAMETER);
        return false;
    }
    int parts[3] = { 0, 0, 0 };   // "%d:%d:%d": those the text does not reach stay 0
    // "12:30" gives 12, 30 and 0; a negative number cast below wraps to a large unsigned value,
    // which IsValid rejects.
    kiv_scan_ints(text, ':', parts, 3);
    hour = (unsigned)parts[0];
    minute = (unsigned)parts[1];
    second = (unsigned)parts[2];
    return true;
}

void MissionTime::ToStr(char* buffer, bool with_seconds) const
{
    if (!buffer)
        return;
    // The size is given as SIZE_MAX, so the caller must supply room: 9 bytes for hh:mm:ss when
    // each field is below 100.
    if (with_seconds)
        kiv_format(buffer, SIZE_MAX, "%02d:%02d:%02d", (int)hour, (int)minute, (int)second);
    else
        kiv_format(buffer, SIZE_MAX, "%02d:%02d", (int)hour, (int)minute);
}

CEvent& CEvent::operator=(const CEvent&) { return *this; }
Waypoint& Waypoint::operator=(const Waypoint&) { return *this; }
