#include "repeat_rule.h"

#include "common/bounded_format.h"

static const wchar_t* const DAY_NAMES[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                            L"Thursday", L"Friday", L"Saturday"};
static const wchar_t* const MONTH_NAMES[12] = {L"January",   L"February", L"March",    L"April",
                                               L"May",       L"June",     L"July",     L"August",
                                               L"September", L"October",  L"November", L"December"};

// SYSTEMTIME's own range of years.
static const WORD FIRST_YEAR = 1601;
static const WORD LAST_YEAR = 30827;

// Every rule meets at least once in any run of this many days (a yearly one on 28 or 29 February).
static const int LONGEST_GAP_DAYS = 366;

// Days since 1 January 1601, a Monday. 1601 begins a 400-year cycle, so the whole years before
// the date hold y / 4 leap days, less the hundredth years that are not four-hundredth ones.
static int DayNumber(WORD year, WORD month, WORD day)
{
    int y = year - FIRST_YEAR;
    int days = y * 365 + y / 4 - y / 100 + y / 400;
    for (WORD m = 1; m < month; ++m) days += DaysInMonth(year, m);
    return days + day - 1;
}

// The date of a day number: a year from the mean length of the Gregorian year (at most one too
// few), corrected by counting, then the month by counting.
static void DateOfDayNumber(int number, WORD* year, WORD* month, WORD* day)
{
    int years = (int)((long long)number * 400 / 146097);
    if (years > 0) --years;
    while (DayNumber((WORD)(FIRST_YEAR + years + 1), 1, 1) <= number) ++years;
    WORD y = (WORD)(FIRST_YEAR + years);
    int left = number - DayNumber(y, 1, 1);
    WORD m = 1;
    while (left >= DaysInMonth(y, m)) left -= DaysInMonth(y, m++);
    *year = y;
    *month = m;
    *day = (WORD)(left + 1);
}

static bool IsValidMoment(const SYSTEMTIME& t)
{
    return t.wYear >= FIRST_YEAR && t.wYear <= LAST_YEAR && t.wDay >= 1 && t.wDay <= DaysInMonth(t.wYear, t.wMonth) &&
           t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

static int SecondOfDay(const SYSTEMTIME& t)
{
    return (t.wHour * 60 + t.wMinute) * 60 + t.wSecond;
}

static bool IsValidSeries(const RepeatSeries& series)
{
    if (series.rule < REPEAT_ONCE || series.rule >= REPEAT_RULE_COUNT || !IsValidMoment(series.start)) return false;
    if (series.rule == REPEAT_MONTHLY) return series.day >= 1 && series.day <= 31;
    if (series.rule == REPEAT_YEARLY) return series.day >= 1 && series.day <= DaysInMonth(2000, series.month);
    return true;
}

// The day of the month the series names, moved back to the month's last day when the month is
// shorter (31 to 30 April, 29 February to 28 February in a common year).
static WORD DayFallingIn(WORD named, WORD year, WORD month)
{
    WORD last = DaysInMonth(year, month);
    return named < last ? named : last;
}

static bool FallsOnRule(const RepeatSeries& series, int number)
{
    WORD year, month, day;
    DateOfDayNumber(number, &year, &month, &day);
    WORD weekday = DayOfWeek(year, month, day);
    switch (series.rule) {
    case REPEAT_ONCE:
        return number == DayNumber(series.start.wYear, series.start.wMonth, series.start.wDay);
    case REPEAT_DAILY:
        return true;
    case REPEAT_WEEKDAYS:
        return weekday >= 1 && weekday <= 5;
    case REPEAT_WEEKLY:
        return weekday == DayOfWeek(series.start.wYear, series.start.wMonth, series.start.wDay);
    case REPEAT_MONTHLY:
        return day == DayFallingIn(series.day, year, month);
    case REPEAT_YEARLY:
        return month == series.month && day == DayFallingIn(series.day, year, month);
    default:
        return false;
    }
}

// The series' time of day on the day number.
static bool MomentOnDay(const RepeatSeries& series, int number, SYSTEMTIME* moment)
{
    SYSTEMTIME result = {};
    DateOfDayNumber(number, &result.wYear, &result.wMonth, &result.wDay);
    if (result.wYear > LAST_YEAR) return false;
    result.wDayOfWeek = DayOfWeek(result.wYear, result.wMonth, result.wDay);
    result.wHour = series.start.wHour;
    result.wMinute = series.start.wMinute;
    result.wSecond = series.start.wSecond;
    *moment = result;
    return true;
}

// The first occurrence on or after the day number `from`, not before the start's day.
static bool SearchForward(const RepeatSeries& series, int from, SYSTEMTIME* found)
{
    int startDay = DayNumber(series.start.wYear, series.start.wMonth, series.start.wDay);
    if (from < startDay) from = startDay;
    for (int number = from; number <= from + LONGEST_GAP_DAYS; ++number) {
        if (FallsOnRule(series, number)) return MomentOnDay(series, number, found);
    }
    return false;
}

// The first occurrence after now, or at now too when `nowCounts`.
static bool SearchFromNow(const RepeatSeries& series, const SYSTEMTIME& now, bool nowCounts, SYSTEMTIME* found)
{
    if (!IsValidSeries(series)) return false;
    int today = DayNumber(now.wYear, now.wMonth, now.wDay);
    int at = SecondOfDay(series.start), nowAt = SecondOfDay(now);
    bool todayTooLate = nowCounts ? at < nowAt : at <= nowAt;
    return SearchForward(series, todayTooLate ? today + 1 : today, found);
}

RepeatSeries SeriesFromChoice(RepeatRule rule, const SYSTEMTIME& chosen)
{
    RepeatSeries series = {};
    series.rule = rule;
    series.start = chosen;
    series.day = chosen.wDay;
    series.month = chosen.wMonth;
    return series;
}

void FormatRepeatText(const RepeatSeries& series, wchar_t* text, size_t room)
{
    const SYSTEMTIME& start = series.start;
    switch (series.rule) {
    case REPEAT_ONCE:
        FormatW(text, room, L"Once");
        return;
    case REPEAT_DAILY:
        FormatW(text, room, L"Every day");
        return;
    case REPEAT_WEEKDAYS:
        FormatW(text, room, L"Every weekday (Monday to Friday)");
        return;
    case REPEAT_WEEKLY:
        if (!IsValidMoment(start)) break;
        FormatW(text, room, L"Every week on %ls", DAY_NAMES[DayOfWeek(start.wYear, start.wMonth, start.wDay)]);
        return;
    case REPEAT_MONTHLY:
        FormatW(text, room, L"Every month on day %u", (unsigned)series.day);
        return;
    case REPEAT_YEARLY:
        if (series.month < 1 || series.month > 12) break;
        FormatW(text, room, L"Every year on %u %ls", (unsigned)series.day, MONTH_NAMES[series.month - 1]);
        return;
    default:
        break;
    }
    FormatW(text, room, L"");
}

bool FindFirstOccurrence(const RepeatSeries& chosen, const SYSTEMTIME& now, SYSTEMTIME* first)
{
    if (chosen.rule != REPEAT_ONCE) return SearchFromNow(chosen, now, true, first);
    if (!IsValidMoment(chosen.start)) return false;
    SYSTEMTIME result = chosen.start;
    result.wMilliseconds = 0;
    result.wDayOfWeek = DayOfWeek(result.wYear, result.wMonth, result.wDay);
    *first = result;
    return true;
}

bool FindNextOccurrence(const RepeatSeries& series, const SYSTEMTIME& now, SYSTEMTIME* next)
{
    return SearchFromNow(series, now, false, next);
}

bool FindLatestOccurrence(const RepeatSeries& series, const SYSTEMTIME& now, SYSTEMTIME* latest)
{
    if (!IsValidSeries(series)) return false;
    int startDay = DayNumber(series.start.wYear, series.start.wMonth, series.start.wDay);
    int day = DayNumber(now.wYear, now.wMonth, now.wDay);
    if (SecondOfDay(series.start) > SecondOfDay(now)) --day;
    for (int number = day; number >= startDay && number >= day - LONGEST_GAP_DAYS; --number) {
        if (FallsOnRule(series, number)) return MomentOnDay(series, number, latest);
    }
    return false;
}
