// Calendar times written as the tests write them: the day, and a time of day that is midnight unless
// given. wDayOfWeek stays 0 (Sunday), which a time-zone rule reads as the day of its change.
#pragma once
#include <windows.h>

inline SYSTEMTIME Moment(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                         WORD milliseconds = 0)
{
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}

// The day alone, at midnight.
inline SYSTEMTIME Date(WORD year, WORD month, WORD day)
{
    return Moment(year, month, day);
}

// The calendar time the given seconds after moment (before it when negative), its weekday set.
inline SYSTEMTIME SecondsAfter(const SYSTEMTIME& moment, long long seconds)
{
    FILETIME time;
    SystemTimeToFileTime(&moment, &time);
    ULARGE_INTEGER ticks = {{time.dwLowDateTime, time.dwHighDateTime}};
    ticks.QuadPart += (ULONGLONG)(seconds * 10000000LL);
    time = {ticks.LowPart, ticks.HighPart};
    SYSTEMTIME moved = {};
    FileTimeToSystemTime(&time, &moved);
    return moved;
}

// The local time the given seconds from now (before it when negative), to the whole second.
inline SYSTEMTIME SecondsFromNow(int seconds)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    return SecondsAfter(now, seconds);
}
