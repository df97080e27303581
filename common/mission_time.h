// Time of day (hours, minutes, seconds) exported for other modules of the host.
#pragma once

class MissionTime {
public:
    MissionTime();
    MissionTime(const MissionTime& other);
    ~MissionTime();
    MissionTime& operator=(const MissionTime& other);
    bool operator==(const MissionTime& other) const;
    bool operator!=(const MissionTime& other) const;
    bool operator<(const MissionTime& other) const;
    bool operator>(const MissionTime& other) const;
    bool Init(unsigned hour, unsigned minute, unsigned second);
    bool IsValid() const;
    unsigned GetHour() const;
    unsigned GetMinute() const;
    unsigned GetSecond() const;
    bool FromStr(const char* text);
    void ToStr(char* buffer, bool with_seconds) const;

private:
    unsigned hour;
    unsigned minute;
    unsigned second;
};

// Classes without data that other modules copy through these operators.
class CEvent {
public:
    CEvent& operator=(const CEvent& other);
};

class Waypoint {
public:
    Waypoint& operator=(const Waypoint& other);
};
