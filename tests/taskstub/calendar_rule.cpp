// Occurrences of the stand-in's calendar triggers, by civil-date arithmetic.
#include "calendar_rule.h"

#include <cwchar>
#include <cwctype>

namespace {

// Days since 1 January 1970 of a civil date (proleptic Gregorian).
long long DayNumber(int year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before. The leap
    // day then comes last in its year, and the month formula below needs no leap case.
    year -= month <= 2 ? 1 : 0;
    long long era = (year >= 0 ? year : year - 399) / 400;
    long long yoe = year - era * 400;
    // Days before the month, with March as month 0. For 1 January 1970 the year is 1969 and the
    // month 10, so doy is (1530 + 2) / 5 = 306; with era 4 and yoe 369 the sum is 719468, and the
    // result is 0.
    long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilDate(long long days, int* year, int* month, int* day)
{
    days += 719468;
    // Division truncates towards zero, so a negative count is moved down first to land in the era
    // that contains it.
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long doe = days - era * 146097;
    // The corrections take out the leap days passed so far. Day 1460 is the leap day that ends
    // year 3: 1460 / 365 would give 4, while 1459 / 365 gives 3.
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return days[month - 1] + (month == 2 && leap ? 1 : 0);
}

long long DayOf(const SYSTEMTIME& t)
{
    return DayNumber(t.wYear, t.wMonth, t.wDay);
}

long long SecondOfDay(const SYSTEMTIME& t)
{
    return t.wHour * 3600LL + t.wMinute * 60LL + t.wSecond;
}

long long Seconds(const SYSTEMTIME& t)
{
    return DayOf(t) * 86400 + SecondOfDay(t);
}

// 0 for Sunday.
int Weekday(long long day)
{
    long long w = (day + 4) % 7;  // 1 January 1970 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Judges the date alone; the time of day, the end boundary and the enabled flag are left to the
// callers. The interval must be at least 1, since the daily and weekly cases divide by it.
bool DayMatches(const CalendarRule& rule, long long day)
{
    long long first = DayOf(rule.start);
    if (day < first) return false;
    int year = 0, month = 0, dayOfMonth = 0;
    CivilDate(day, &year, &month, &dayOfMonth);
    switch (rule.kind) {
    case CALENDAR_DAILY:
        return (day - first) % rule.interval == 0;
    case CALENDAR_WEEKLY: {
        // Weeks count from the Sunday on or before the start. With a start on Wednesday 10 March
        // 2027, an interval of 2 and Monday and Friday named, Friday the 12th matches, the week
        // from the 14th is skipped, and Monday the 22nd matches next.
        long long firstSunday = first - Weekday(first);
        return ((day - firstSunday) / 7) % rule.interval == 0 && (rule.daysOfWeek >> Weekday(day)) & 1;
    }
    case CALENDAR_MONTHLY:
        if (!((rule.months >> (month - 1)) & 1)) return false;
        // A day the month lacks never comes up as dayOfMonth, which is how day 31 is skipped in
        // April. The shift is at most 30, so this test cannot hit bit 31, the flag for the last
        // day.
        if ((rule.daysOfMonth >> (dayOfMonth - 1)) & 1) return true;
        return (rule.daysOfMonth & 0x80000000UL) && dayOfMonth == DaysInMonth(year, month);
    default:
        return false;
    }
}

SYSTEMTIME MomentOn(long long day, const SYSTEMTIME& timeOfDay)
{
    SYSTEMTIME t = timeOfDay;
    int year = 0, month = 0, dayOfMonth = 0;
    CivilDate(day, &year, &month, &dayOfMonth);
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(dayOfMonth);
    t.wDayOfWeek = static_cast<WORD>(Weekday(day));
    t.wMilliseconds = 0;
    return t;
}

bool ParseMoment(const std::wstring& text, SYSTEMTIME* t)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six fields must be read. Text after the seconds is not looked at, so ParseBoundaryMoment
    // passes in just the first 19 characters and reads the rest itself.
    if (swscanf(text.c_str(), L"%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    // The month is tested first because DaysInMonth indexes its table with it. 29 February passes
    // for 2028 and fails for 2027.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    *t = SYSTEMTIME{};
    t->wYear = static_cast<WORD>(year);
    t->wMonth = static_cast<WORD>(month);
    t->wDay = static_cast<WORD>(day);
    t->wHour = static_cast<WORD>(hour);
    t->wMinute = static_cast<WORD>(minute);
    t->wSecond = static_cast<WORD>(second);
    return true;
}

// The text of the first <name>...</name> inside xml, "" when there is none.
std::wstring Inner(const std::wstring& xml, const wchar_t* name)
{
    std::wstring open = std::wstring(L"<") + name + L">", close = std::wstring(L"</") + name + L">";
    size_t at = xml.find(open);
    if (at == std::wstring::npos) return L"";
    at += open.size();
    size_t end = xml.find(close, at);
    return end == std::wstring::npos ? L"" : xml.substr(at, end - at);
}

bool Has(const std::wstring& xml, const wchar_t* name)
{
    std::wstring tag = std::wstring(L"<") + name;
    for (size_t at = xml.find(tag); at != std::wstring::npos; at = xml.find(tag, at + 1)) {
        // The character after the name tells a whole name from a longer one, so ScheduleByMonth is
        // not found in ScheduleByMonthDayOfWeek. Empty elements such as a weekday count as
        // present.
        wchar_t after = at + tag.size() < xml.size() ? xml[at + tag.size()] : 0;
        if (after == L'>' || after == L'/' || after == L' ') return true;
    }
    return false;
}

}  // namespace

bool ParseBoundaryMoment(const std::wstring& text, SYSTEMTIME* moment, bool* utc)
{
    SYSTEMTIME at = {};
    if (text.size() < 19 || !ParseMoment(text.substr(0, 19), &at)) return false;
    // ParseMoment bounds the month and the day but not the time, so hour 24 is refused here.
    if (at.wHour > 23 || at.wMinute > 59 || at.wSecond > 59) return false;
    size_t rest = 19;
    if (rest < text.size() && text[rest] == L'.') {
        ++rest;
        size_t digits = rest;
        while (rest < text.size() && iswdigit(text[rest])) ++rest;
        if (rest == digits) return false;
    }
    std::wstring zone = text.substr(rest);
    if (zone.empty()) {
        *moment = at;
        *utc = false;
        return true;
    }
    int offset = 0;
    if (zone != L"Z") {
        wchar_t sign = zone[0];
        if (zone.size() != 6 || (sign != L'+' && sign != L'-') || zone[3] != L':' || !iswdigit(zone[1]) ||
            !iswdigit(zone[2]) || !iswdigit(zone[4]) || !iswdigit(zone[5]))
            return false;
        int hours = (zone[1] - L'0') * 10 + (zone[2] - L'0');
        int minutes = (zone[4] - L'0') * 10 + (zone[5] - L'0');
        if (hours > 14 || minutes > 59) return false;
        offset = (hours * 60 + minutes) * (sign == L'-' ? -1 : 1);
    }
    FILETIME file = {};
    if (!SystemTimeToFileTime(&at, &file)) return false;
    ULARGE_INTEGER ticks = {{file.dwLowDateTime, file.dwHighDateTime}};
    // An offset minute is 600,000,000 ticks of 100 nanoseconds. 17:15 at -05:00 has offset -300,
    // and subtracting it gives 22:15 UTC; the unsigned arithmetic wraps, so taking away a negative
    // offset adds. FILETIME carries the result over midnight, month and year ends.
    ticks.QuadPart -= static_cast<ULONGLONG>(static_cast<LONGLONG>(offset) * 600000000LL);
    file = {ticks.LowPart, ticks.HighPart};
    if (!FileTimeToSystemTime(&file, moment)) return false;
    *utc = true;
    return true;
}

bool ReadCalendarRule(const std::wstring& triggerXml, CalendarRule* rule)
{
    *rule = CalendarRule{};
    if (!ParseMoment(Inner(triggerXml, L"StartBoundary"), &rule->start)) return false;
    std::wstring end = Inner(triggerXml, L"EndBoundary");
    rule->hasEnd = !end.empty();
    // No end boundary means a series without end, but one that is there and cannot be read refuses
    // the whole rule.
    if (rule->hasEnd && !ParseMoment(end, &rule->end)) return false;
    std::wstring enabled = Inner(triggerXml, L"Enabled");
    rule->enabled = !(enabled == L"false" || enabled == L"0");
    if (Has(triggerXml, L"ScheduleByDay")) {
        rule->kind = CALENDAR_DAILY;
        std::wstring interval = Inner(triggerXml, L"DaysInterval");
        // _wtoi gives 0 for text that is no number, and the test that ends this method then
        // refuses the rule.
        rule->interval = interval.empty() ? 1 : _wtoi(interval.c_str());
    } else if (Has(triggerXml, L"ScheduleByWeek")) {
        rule->kind = CALENDAR_WEEKLY;
        std::wstring interval = Inner(triggerXml, L"WeeksInterval");
        rule->interval = interval.empty() ? 1 : _wtoi(interval.c_str());
        static const wchar_t* const days[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                              L"Thursday", L"Friday", L"Saturday"};
        std::wstring inner = Inner(triggerXml, L"DaysOfWeek");
        for (int i = 0; i < 7; ++i)
            if (Has(inner, days[i])) rule->daysOfWeek |= 1u << i;
    } else if (Has(triggerXml, L"ScheduleByMonth")) {
        rule->kind = CALENDAR_MONTHLY;
        std::wstring days = Inner(triggerXml, L"DaysOfMonth");
        for (size_t at = days.find(L"<Day>"); at != std::wstring::npos; at = days.find(L"<Day>", at + 1)) {
            std::wstring day = Inner(days.substr(at), L"Day");
            int n = _wtoi(day.c_str());
            if (day == L"Last")
                rule->daysOfMonth |= 0x80000000UL;
            else if (n >= 1 && n <= 31)
                rule->daysOfMonth |= 1UL << (n - 1);
        }
        static const wchar_t* const months[] = {L"January",   L"February", L"March",    L"April",
                                                L"May",       L"June",     L"July",     L"August",
                                                L"September", L"October",  L"November", L"December"};
        std::wstring inner = Inner(triggerXml, L"Months");
        for (int i = 0; i < 12; ++i)
            if (Has(inner, months[i])) rule->months |= 1u << i;
    } else {
        return false;
    }
    return rule->interval >= 1;
}

void CalendarTriggersOf(const std::wstring& taskXml, std::wstring* triggers, size_t room, size_t* count)
{
    *count = 0;
    const std::wstring close = L"</CalendarTrigger>";
    // The tag is searched without its closing bracket, so a trigger with attributes is found too.
    // Triggers beyond the room given are left out without notice to the caller.
    for (size_t at = taskXml.find(L"<CalendarTrigger"); at != std::wstring::npos && *count < room;
         at = taskXml.find(L"<CalendarTrigger", at + 1)) {
        size_t end = taskXml.find(close, at);
        if (end == std::wstring::npos) return;
        triggers[(*count)++] = taskXml.substr(at, end + close.size() - at);
    }
}

bool NextCalendarRun(const CalendarRule& rule, const SYSTEMTIME& after, SYSTEMTIME* next)
{
    if (!rule.enabled || rule.kind == CALENDAR_NONE || rule.interval < 1) return false;
    long long from = DayOf(after) > DayOf(rule.start) ? DayOf(after) : DayOf(rule.start);
    // The bound ends the search for a rule that no date fits, such as day 30 of February alone.
    for (long long day = from; day < from + 28 * 366; ++day) {
        if (!DayMatches(rule, day)) continue;
        SYSTEMTIME moment = MomentOn(day, rule.start);
        // Strictly after: asked at 08:00:00 about a daily run at 08:00:00, this passes over today
        // and gives tomorrow.
        if (Seconds(moment) <= Seconds(after) || Seconds(moment) < Seconds(rule.start)) continue;
        // Days are tried in rising order, so once one lies past the end no later one can count.
        if (rule.hasEnd && Seconds(moment) > Seconds(rule.end)) return false;
        *next = moment;
        return true;
    }
    return false;
}

bool CalendarRunsAt(const CalendarRule& rule, const SYSTEMTIME& moment)
{
    if (!rule.enabled || SecondOfDay(moment) != SecondOfDay(rule.start)) return false;
    if (Seconds(moment) < Seconds(rule.start) || (rule.hasEnd && Seconds(moment) > Seconds(rule.end))) return false;
    return DayMatches(rule, DayOf(moment));
}

bool NextCalendarRunOfTask(const std::wstring& taskXml, const SYSTEMTIME& after, SYSTEMTIME* next)
{
    std::wstring triggers[48];
    size_t count = 0;
    CalendarTriggersOf(taskXml, triggers, 48, &count);
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        CalendarRule rule;
        SYSTEMTIME one;
        // A trigger that cannot be read or has no run left is passed over, and the others still
        // count.
        if (!ReadCalendarRule(triggers[i], &rule) || !NextCalendarRun(rule, after, &one)) continue;
        // The first hit is taken without comparing, because until then *next holds nothing this
        // method has set.
        if (!found || Seconds(one) < Seconds(*next)) *next = one;
        found = true;
    }
    return found;
}
