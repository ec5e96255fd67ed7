#include "calendar_time.h"

#include "bounded_format.h"

// SYSTEMTIME's own first year: 1 January 1601, a Monday, begins a 400-year cycle.
static const WORD FIRST_YEAR = 1601;
static const WORD LAST_WEEK = 5;  // a change "in the fifth week" is in the month's last one

ULONGLONG SystemTimeToTicks(const SYSTEMTIME& time)
{
    FILETIME file = {};
    if (!SystemTimeToFileTime(&time, &file)) return 0;
    return ((ULONGLONG)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

bool TicksToSystemTime(ULONGLONG ticks, SYSTEMTIME* time)
{
    FILETIME file = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    return FileTimeToSystemTime(&file, time) != FALSE;
}

bool IsLeapYear(WORD year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

WORD DaysInMonth(WORD year, WORD month)
{
    static const WORD DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

WORD DayOfWeek(WORD year, WORD month, WORD day)
{
    // Days since 1 January 1601: the whole years before hold y / 4 leap days, less the hundredth
    // years that are not four-hundredth ones.
    int y = year - FIRST_YEAR;
    int days = y * 365 + y / 4 - y / 100 + y / 400;
    for (WORD m = 1; m < month; ++m) days += DaysInMonth(year, m);
    days += day - 1;
    return (WORD)((days + 1) % 7);
}

bool ZoneOfYear(const TIME_ZONE_INFORMATION* zone, WORD year, TIME_ZONE_INFORMATION* rule)
{
    if (zone) {
        *rule = *zone;
        return true;
    }
    if (GetTimeZoneInformationForYear(year, NULL, rule)) return true;
    return GetTimeZoneInformation(rule) != TIME_ZONE_ID_INVALID;
}

// The wall-clock time of a change of the zone's clock in the year, as the zone's rule writes it:
// a day of a week of the month ("the last Sunday of October", wDay the week, 5 the last) at the
// time of day the clock shows just before the change; a rule with its own year names its date.
static ULONGLONG ChangeTicks(const SYSTEMTIME& change, WORD year)
{
    SYSTEMTIME at = change;
    at.wYear = year;
    if (change.wYear == 0) {
        WORD first = DayOfWeek(year, change.wMonth, 1);
        int day = 1 + (change.wDayOfWeek + 7 - first) % 7 + ((change.wDay ? change.wDay : LAST_WEEK) - 1) * 7;
        while (day > DaysInMonth(year, change.wMonth)) day -= 7;
        at.wDay = (WORD)day;
    }
    at.wDayOfWeek = 0;
    return SystemTimeToTicks(at);
}

static bool HasDaylightTime(const TIME_ZONE_INFORMATION& rule)
{
    return rule.DaylightDate.wMonth != 0 && rule.StandardDate.wMonth != 0 && rule.DaylightBias != rule.StandardBias;
}

// The minutes the clock goes forward in spring and back in autumn, as ticks.
static LONGLONG ShiftTicks(const TIME_ZONE_INFORMATION& rule)
{
    LONG shift = rule.StandardBias - rule.DaylightBias;
    return (LONGLONG)(shift < 0 ? -shift : shift) * (LONGLONG)TICKS_PER_MINUTE;
}

// Whether a local wall-clock time is surely daylight time: from the end of the skipped hour to the
// start of the hour that comes twice. The two hours themselves are standard time.
static bool LocalIsDaylight(const TIME_ZONE_INFORMATION& rule, WORD year, ULONGLONG local)
{
    if (!HasDaylightTime(rule)) return false;
    LONGLONG at = (LONGLONG)local, shift = ShiftTicks(rule);
    LONGLONG forward = (LONGLONG)ChangeTicks(rule.DaylightDate, year);
    LONGLONG back = (LONGLONG)ChangeTicks(rule.StandardDate, year);
    if (!forward || !back) return false;
    LONGLONG from = forward + shift, to = back - shift;
    // In the southern half of the world daylight time runs over the new year.
    return forward < back ? at >= from && at < to : at >= from || at < to;
}

// Whether a moment in UTC falls in daylight time.
static bool UtcIsDaylight(const TIME_ZONE_INFORMATION& rule, WORD year, ULONGLONG utc)
{
    if (!HasDaylightTime(rule)) return false;
    LONGLONG forward = (LONGLONG)ChangeTicks(rule.DaylightDate, year);
    LONGLONG back = (LONGLONG)ChangeTicks(rule.StandardDate, year);
    if (!forward || !back) return false;
    LONGLONG at = (LONGLONG)utc;
    LONGLONG from = forward + (LONGLONG)(rule.Bias + rule.StandardBias) * (LONGLONG)TICKS_PER_MINUTE;
    LONGLONG to = back + (LONGLONG)(rule.Bias + rule.DaylightBias) * (LONGLONG)TICKS_PER_MINUTE;
    return forward < back ? at >= from && at < to : at >= from || at < to;
}

bool LocalToUtc(const SYSTEMTIME& local, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME* utc, int* offsetMinutes)
{
    TIME_ZONE_INFORMATION rule = {};
    ULONGLONG at = SystemTimeToTicks(local);
    if (!at || !ZoneOfYear(zone, local.wYear, &rule)) return false;
    LONG bias = rule.Bias + (LocalIsDaylight(rule, local.wYear, at) ? rule.DaylightBias : rule.StandardBias);
    if (!TicksToSystemTime((ULONGLONG)((LONGLONG)at + (LONGLONG)bias * (LONGLONG)TICKS_PER_MINUTE), utc)) return false;
    if (offsetMinutes) *offsetMinutes = -bias;
    return true;
}

bool UtcToLocal(const SYSTEMTIME& utc, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME* local, int* offsetMinutes)
{
    TIME_ZONE_INFORMATION rule = {};
    ULONGLONG at = SystemTimeToTicks(utc);
    if (!at || !ZoneOfYear(zone, utc.wYear, &rule)) return false;
    LONG bias = rule.Bias + (UtcIsDaylight(rule, utc.wYear, at) ? rule.DaylightBias : rule.StandardBias);
    if (!TicksToSystemTime((ULONGLONG)((LONGLONG)at - (LONGLONG)bias * (LONGLONG)TICKS_PER_MINUTE), local))
        return false;
    if (offsetMinutes) *offsetMinutes = -bias;
    return true;
}

static const wchar_t* ReadNumber(const wchar_t* text, int digits, int* value)
{
    *value = 0;
    for (int i = 0; i < digits; ++i, ++text) {
        if (*text < L'0' || *text > L'9') return NULL;
        *value = *value * 10 + (*text - L'0');
    }
    return text;
}

bool ReadBoundaryInstant(const wchar_t* boundary, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME* utc)
{
    // Each field's digits and the character after them.
    static const struct {
        int digits;
        wchar_t after;
    } FIELDS[] = {{4, L'-'}, {2, L'-'}, {2, L'T'}, {2, L':'}, {2, L':'}, {2, L'\0'}};
    int values[6] = {};
    const wchar_t* c = boundary;
    for (int i = 0; i < 6; ++i) {
        c = ReadNumber(c, FIELDS[i].digits, &values[i]);
        if (!c || (FIELDS[i].after && *c++ != FIELDS[i].after)) return false;
    }
    if (*c == L'.') {
        ++c;
        if (*c < L'0' || *c > L'9') return false;
        while (*c >= L'0' && *c <= L'9') ++c;
    }
    SYSTEMTIME time = {};
    time.wYear = (WORD)values[0];
    time.wMonth = (WORD)values[1];
    time.wDay = (WORD)values[2];
    time.wHour = (WORD)values[3];
    time.wMinute = (WORD)values[4];
    time.wSecond = (WORD)values[5];
    if (time.wDay < 1 || time.wDay > DaysInMonth(time.wYear, time.wMonth)) return false;
    if (*c == L'\0') return LocalToUtc(time, zone, utc, NULL);
    int offset = 0;
    if (c[0] == L'Z' && c[1] == L'\0') {
        offset = 0;
    } else if (c[0] == L'+' || c[0] == L'-') {
        int hours = 0, minutes = 0;
        const wchar_t* rest = ReadNumber(c + 1, 2, &hours);
        if (!rest || *rest != L':' || !(rest = ReadNumber(rest + 1, 2, &minutes)) || *rest) return false;
        if (hours > 14 || minutes > 59) return false;
        offset = (hours * 60 + minutes) * (c[0] == L'-' ? -1 : 1);
    } else {
        return false;
    }
    ULONGLONG ticks = SystemTimeToTicks(time);
    if (!ticks) return false;
    return TicksToSystemTime((ULONGLONG)((LONGLONG)ticks - (LONGLONG)offset * (LONGLONG)TICKS_PER_MINUTE), utc);
}

void FormatBoundaryWithOffset(const SYSTEMTIME& local, int offsetMinutes, wchar_t* out, size_t room)
{
    int size = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    FormatW(out, room, L"%.4u-%.2u-%.2uT%.2u:%.2u:%.2u%ls%.2d:%.2d", (unsigned)local.wYear, (unsigned)local.wMonth,
            (unsigned)local.wDay, (unsigned)local.wHour, (unsigned)local.wMinute, (unsigned)local.wSecond,
            offsetMinutes < 0 ? L"-" : L"+", size / 60, size % 60);
}
