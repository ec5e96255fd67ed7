// The rules of alerts that repeat: their texts, and the dates of a series' occurrences, against
// dates worked out by hand on a calendar.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "app/alert_text.h"
#include "harness/moment.h"
#include "schedule/alert_marks.h"
#include "schedule/alert_arguments.h"
#include "schedule/repeat_rule.h"

// Tables of dates and texts worked out by hand are held against the calendar functions, the repeat
// texts, the occurrence searches and the argument text that a series is written to and read from.
// Results are compared as text from Show, which prints the record's own weekday, so a wrong
// wDayOfWeek fails just as a wrong date does. SeriesFromChoice builds a series as a user's choice
// would, while Series then overrides its day and month, which is how a start on a shortened month
// end is made. Found turns a search into text, with "none" for failure, so that both outcomes fit
// one table column. The tests share no changing state and can run in any order.
static const char* const WEEKDAY_ABBREVIATIONS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// "Fri 2027-04-30 09:00:00", with the record's own weekday; milliseconds shown only when not 0.
static std::string Show(const SYSTEMTIME& t)
{
    // The usual text takes 23 characters. Even with five digits in each of the six numbers, the
    // most a WORD can hold, it takes 38, so a nonsense record is still shown whole.
    char text[80];
    snprintf(text, sizeof text, "%s %04u-%02u-%02u %02u:%02u:%02u",
             t.wDayOfWeek < 7 ? WEEKDAY_ABBREVIATIONS[t.wDayOfWeek] : "???", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
    std::string shown = text;
    // The expected texts carry no " ms", so a search that lets the chosen moment's milliseconds
    // through fails on this suffix.
    if (t.wMilliseconds != 0) shown += " ms " + std::to_string(t.wMilliseconds);
    return shown;
}

// What a search found, or "none" when it found nothing.
template <class Search> static std::string Found(Search search)
{
    // The record starts as a date in 1999 that no case expects. A search that reports success
    // without writing its result therefore shows that date and fails, and does not pass on
    // leftover data. What a failing search leaves in the record is not looked at.
    SYSTEMTIME found = Moment(1999, 9, 9, 9, 9, 9);
    return search(&found) ? Show(found) : "none";
}

// Used for failure messages. The rule's number is the index, so NAMES has to keep the order of the
// rules, and a new rule needs its name here too: the range check goes by REPEAT_RULE_COUNT, not by
// the length of NAMES.
static std::string RuleName(RepeatRule rule)
{
    static const char* const NAMES[] = {"once", "daily", "weekdays", "weekly", "monthly", "yearly"};
    return rule >= REPEAT_ONCE && rule < REPEAT_RULE_COUNT ? NAMES[rule] : "?";
}

// A series made by hand: its start, and the day (and month) that the rule names.
static RepeatSeries Series(RepeatRule rule, const SYSTEMTIME& start, WORD day, WORD month = 0)
{
    // The rule and start come from the same function the other tests use; then day and month are
    // replaced unchecked. This allows a day later than the start's own, such as 31 with a start on
    // 30 April, and also impossible days such as 32. With month left out it becomes 0, so the
    // monthly cases built that way also show that a monthly series does not depend on it.
    RepeatSeries series = SeriesFromChoice(rule, start);
    series.day = day;
    series.month = month;
    return series;
}

TEST(RepeatRule, DaysInMonthAndDayOfWeek)
{
    struct Case {
        WORD year, month, day;
        WORD daysInMonth, dayOfWeek;
    };
    // The years try the leap rule from each side: 1900 and 2100 divide by 100 but not by 400, so
    // February has 28 days, while 2000 divides by 400 and 2028 by 4, so it has 29. Weekdays count
    // from 0 for Sunday as in SYSTEMTIME: 2027-02-28 expects 0, and 1601-01-01, a Monday, expects
    // 1.
    const Case cases[] = {
        {1601, 1, 1, 31, 1},   {1900, 2, 28, 28, 3}, {2000, 2, 29, 29, 2},  {2026, 12, 18, 31, 5},
        {2026, 12, 19, 31, 6}, {2027, 2, 28, 28, 0}, {2027, 4, 30, 30, 5},  {2028, 2, 29, 29, 2},
        {2028, 12, 31, 31, 0}, {2100, 2, 28, 28, 0}, {9999, 12, 31, 31, 5}, {2027, 9, 29, 30, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.daysInMonth, DaysInMonth(c.year, c.month)) << c.year << "-" << c.month;
        EXPECT_EQ(c.dayOfWeek, DayOfWeek(c.year, c.month, c.day)) << c.year << "-" << c.month << "-" << c.day;
    }
    // Months just outside 1 to 12 have 0 days, so no day number from 1 up can fit in them.
    EXPECT_EQ(0, DaysInMonth(2027, 0));
    EXPECT_EQ(0, DaysInMonth(2027, 13));
}

TEST(RepeatRule, TextsNameTheChosenDate)
{
    struct Case {
        RepeatRule rule;
        SYSTEMTIME chosen;
        const wchar_t* text;
    };
    // Only the weekly, monthly and yearly texts depend on the date. The weekday rule keeps its
    // fixed text even when the chosen date is Saturday 19 December 2026, and day numbers are
    // written without a leading zero, as in "day 1".
    const Case cases[] = {
        {REPEAT_ONCE, Date(2026, 12, 21), L"Once"},
        {REPEAT_DAILY, Date(2026, 12, 21), L"Every day"},
        {REPEAT_WEEKDAYS, Date(2026, 12, 19), L"Every weekday (Monday to Friday)"},
        {REPEAT_WEEKLY, Date(2026, 12, 21), L"Every week on Monday"},
        {REPEAT_WEEKLY, Date(2026, 12, 18), L"Every week on Friday"},
        {REPEAT_WEEKLY, Date(2026, 12, 19), L"Every week on Saturday"},
        {REPEAT_WEEKLY, Date(2027, 2, 28), L"Every week on Sunday"},
        {REPEAT_WEEKLY, Date(2027, 9, 29), L"Every week on Wednesday"},
        {REPEAT_MONTHLY, Date(2027, 1, 31), L"Every month on day 31"},
        {REPEAT_MONTHLY, Date(2027, 1, 1), L"Every month on day 1"},
        {REPEAT_YEARLY, Date(2028, 2, 29), L"Every year on 29 February"},
        {REPEAT_YEARLY, Date(2026, 12, 31), L"Every year on 31 December"},
        {REPEAT_YEARLY, Date(2027, 1, 1), L"Every year on 1 January"},
        {REPEAT_YEARLY, Date(2027, 9, 29), L"Every year on 29 September"},
    };
    for (const Case& c : cases) {
        // The buffer starts with a text that no case expects, so a call that writes nothing fails
        // clearly.
        wchar_t text[REPEAT_TEXT_ROOM] = L"unchanged";
        FormatRepeatText(SeriesFromChoice(c.rule, c.chosen), text, REPEAT_TEXT_ROOM);
        EXPECT_STREQ(c.text, text) << RuleName(c.rule) << " " << Show(c.chosen);
    }
}

// The drop-down's entries for one date, in the order the rules are numbered.
TEST(RepeatRule, TextsInTheDropDownsOrder)
{
    // The date used below, Tuesday 29 February 2028, gives the weekday, the day and the month
    // named in the last three texts. The array is sized by REPEAT_RULE_COUNT, so a rule added
    // without a text leaves a null entry, which EXPECT_STREQ reports as a difference from the
    // formatted text.
    const wchar_t* const expected[REPEAT_RULE_COUNT] = {L"Once",
                                                        L"Every day",
                                                        L"Every weekday (Monday to Friday)",
                                                        L"Every week on Tuesday",
                                                        L"Every month on day 29",
                                                        L"Every year on 29 February"};
    // The loop counts in an int because a plain enum has no ++, and casts back for the call.
    for (int rule = REPEAT_ONCE; rule < REPEAT_RULE_COUNT; ++rule) {
        wchar_t text[REPEAT_TEXT_ROOM] = L"unchanged";
        FormatRepeatText(SeriesFromChoice((RepeatRule)rule, Moment(2028, 2, 29, 7, 30)), text, REPEAT_TEXT_ROOM);
        EXPECT_STREQ(expected[rule], text) << rule;
    }
}

// A series that started on a shortened month end still names the day the user chose.
TEST(RepeatRule, TextsNameTheSeriesDayNotItsStart)
{
    wchar_t text[REPEAT_TEXT_ROOM] = {};
    // The start is 30 April but the series' day is 31, and the text has to say 31. Taking the day
    // from the start would give "day 30" here and "28 February" in the yearly case below.
    FormatRepeatText(Series(REPEAT_MONTHLY, Date(2027, 4, 30), 31), text, REPEAT_TEXT_ROOM);
    EXPECT_STREQ(L"Every month on day 31", text);
    FormatRepeatText(Series(REPEAT_YEARLY, Date(2029, 2, 28), 29, 2), text, REPEAT_TEXT_ROOM);
    EXPECT_STREQ(L"Every year on 29 February", text);
}

// One search for a first occurrence: the moment the user chose, the current time, and the text
// Found should give, which is "none" where the search must refuse the date.
struct FirstCase {
    RepeatRule rule;
    SYSTEMTIME chosen, now;
    const char* first;
};

TEST(RepeatRule, FirstOccurrenceFromTheChosenMomentAndNow)
{
    const SYSTEMTIME now = Moment(2026, 12, 18, 10, 0, 0);  // a Friday
    // The chosen moment is a lower limit as well as a pattern: yearly from 29 February 2028 gives
    // that very day though now is in 2026, not 28 February 2027. Shortening applies to each month
    // separately: with 31 March chosen and now one second past 08:00 on 30 April, the April
    // occurrence is gone and the next is 31 May, not 30 May. For weekly from Friday 11 December at
    // 09:00, the 18th is an hour past at 10:00, so the 25th is expected.
    const FirstCase cases[] = {
        // Once is the chosen moment, past or not: the caller warns about a past one.
        {REPEAT_ONCE, Moment(2026, 12, 17, 9, 0), now, "Thu 2026-12-17 09:00:00"},
        {REPEAT_ONCE, Moment(2026, 12, 24, 18, 0), now, "Thu 2026-12-24 18:00:00"},
        // The same second has not passed; one second earlier has.
        {REPEAT_DAILY, Moment(2026, 12, 18, 10, 0, 0), now, "Fri 2026-12-18 10:00:00"},
        {REPEAT_DAILY, Moment(2026, 12, 18, 9, 59, 59), now, "Sat 2026-12-19 09:59:59"},
        {REPEAT_DAILY, Moment(2026, 12, 10, 11, 0), now, "Fri 2026-12-18 11:00:00"},
        {REPEAT_DAILY, Moment(2026, 12, 31, 23, 30), Moment(2026, 12, 31, 23, 45), "Fri 2027-01-01 23:30:00"},
        // Weekdays over the weekend.
        {REPEAT_WEEKDAYS, Moment(2026, 12, 19, 8, 0), now, "Mon 2026-12-21 08:00:00"},
        {REPEAT_WEEKDAYS, Moment(2026, 12, 20, 8, 0), now, "Mon 2026-12-21 08:00:00"},
        {REPEAT_WEEKDAYS, Moment(2026, 12, 18, 9, 0), now, "Mon 2026-12-21 09:00:00"},
        {REPEAT_WEEKDAYS, Moment(2026, 12, 18, 11, 0), now, "Fri 2026-12-18 11:00:00"},
        {REPEAT_WEEKDAYS, Moment(2026, 12, 31, 23, 0), now, "Thu 2026-12-31 23:00:00"},
        {REPEAT_WEEKDAYS, Moment(2027, 1, 1, 9, 0), Moment(2027, 1, 1, 9, 1), "Mon 2027-01-04 09:00:00"},
        // Weekly on the chosen weekday.
        {REPEAT_WEEKLY, Moment(2026, 12, 14, 8, 0), now, "Mon 2026-12-21 08:00:00"},
        {REPEAT_WEEKLY, Moment(2026, 12, 18, 10, 30), now, "Fri 2026-12-18 10:30:00"},
        {REPEAT_WEEKLY, Moment(2026, 12, 11, 9, 0), now, "Fri 2026-12-25 09:00:00"},
        {REPEAT_WEEKLY, Moment(2026, 12, 31, 9, 0), Moment(2027, 1, 1, 9, 0), "Thu 2027-01-07 09:00:00"},
        // Monthly, with month ends falling on the month's last day.
        {REPEAT_MONTHLY, Moment(2026, 12, 31, 9, 0), now, "Thu 2026-12-31 09:00:00"},
        {REPEAT_MONTHLY, Moment(2026, 11, 30, 9, 0), now, "Wed 2026-12-30 09:00:00"},
        {REPEAT_MONTHLY, Moment(2026, 12, 18, 9, 0), now, "Mon 2027-01-18 09:00:00"},
        {REPEAT_MONTHLY, Moment(2027, 1, 31, 9, 0), Moment(2027, 2, 10), "Sun 2027-02-28 09:00:00"},
        {REPEAT_MONTHLY, Moment(2028, 1, 31, 9, 0), Moment(2028, 2, 10), "Tue 2028-02-29 09:00:00"},
        {REPEAT_MONTHLY, Moment(2027, 1, 29, 9, 0), Moment(2027, 2, 1), "Sun 2027-02-28 09:00:00"},
        {REPEAT_MONTHLY, Moment(2027, 3, 31, 8, 0), Moment(2027, 4, 2), "Fri 2027-04-30 08:00:00"},
        {REPEAT_MONTHLY, Moment(2027, 3, 31, 8, 0), Moment(2027, 4, 30, 8, 0, 1), "Mon 2027-05-31 08:00:00"},
        {REPEAT_MONTHLY, Moment(2026, 12, 31, 9, 0), Moment(2026, 12, 31, 9, 1), "Sun 2027-01-31 09:00:00"},
        // Yearly, with 29 February on 28 February in common years.
        {REPEAT_YEARLY, Moment(2024, 2, 29, 12, 0), now, "Sun 2027-02-28 12:00:00"},
        {REPEAT_YEARLY, Moment(2028, 2, 29, 12, 0), now, "Tue 2028-02-29 12:00:00"},
        {REPEAT_YEARLY, Moment(2028, 2, 29, 12, 0), Moment(2028, 2, 29, 13, 0), "Wed 2029-02-28 12:00:00"},
        {REPEAT_YEARLY, Moment(2025, 12, 18, 9, 0), now, "Sat 2027-12-18 09:00:00"},
        {REPEAT_YEARLY, Moment(2026, 12, 31, 23, 59, 59), now, "Thu 2026-12-31 23:59:59"},
        // Milliseconds neither count nor come out.
        {REPEAT_DAILY, Moment(2026, 12, 18, 10, 0, 0, 999), now, "Fri 2026-12-18 10:00:00"},
        // A date that does not exist gives nothing.
        {REPEAT_DAILY, Moment(2027, 2, 29, 9, 0), now, "none"},
        {REPEAT_ONCE, Moment(2027, 4, 31, 9, 0), now, "none"},
        {REPEAT_WEEKLY, Moment(2027, 1, 1, 24, 0), now, "none"},
    };
    for (const FirstCase& c : cases) {
        RepeatSeries series = SeriesFromChoice(c.rule, c.chosen);
        // The lambda fits the search to Found's single output argument. It captures by reference,
        // which holds because Found calls it before returning. The expected char pointer is
        // compared with a std::string, so the contents count and not the addresses.
        EXPECT_EQ(c.first, Found([&](SYSTEMTIME* out) { return FindFirstOccurrence(series, c.now, out); }))
            << RuleName(c.rule) << " chosen " << Show(c.chosen) << ", now " << Show(c.now);
    }
}

// Both searches get the same series and the same now. An occurrence must fall on one side only: at
// now or earlier it belongs to latest, later than now to next.
struct OccurrenceCase {
    RepeatSeries series;
    SYSTEMTIME now;
    const char* latest;  // not after now
    const char* next;    // after now
};

TEST(RepeatRule, LatestAndNextOccurrenceAroundNow)
{
    const RepeatSeries day31 = Series(REPEAT_MONTHLY, Moment(2027, 1, 31, 9, 0), 31);
    // The same rule as day31, but begun on a month end that was already shortened. From 1 July
    // 2027 it must give 30 June and then 31 July, which shows that the day comes from the series
    // and not from its start.
    const RepeatSeries day31FromApril = Series(REPEAT_MONTHLY, Moment(2027, 4, 30, 9, 0), 31);
    const RepeatSeries leapDay = Series(REPEAT_YEARLY, Moment(2028, 2, 29, 12, 0), 29, 2);
    // Started in a common year, so its first occurrence is 28 February 2029, yet it must return to
    // 29 February in 2032.
    const RepeatSeries leapDayFrom2029 = Series(REPEAT_YEARLY, Moment(2029, 2, 28, 12, 0), 29, 2);
    const RepeatSeries weekdays = Series(REPEAT_WEEKDAYS, Moment(2026, 12, 21, 8, 0), 21);
    const RepeatSeries mondays = Series(REPEAT_WEEKLY, Moment(2026, 12, 21, 8, 0), 21);
    const RepeatSeries daily = Series(REPEAT_DAILY, Moment(2026, 12, 31, 23, 30), 31);
    const RepeatSeries once = Series(REPEAT_ONCE, Moment(2026, 12, 18, 10, 0), 18);
    // The day31 rows step over one occurrence: at 08:59:59 on 30 April the latest is still 31
    // March, and at 09:00:00 April's becomes the latest and 31 May the next. Nothing exists before
    // the start, so an hour ahead of it latest is "none", not 31 December. The last three rows are
    // series that cannot be: a start on 30 February, a day 32, and a yearly 31 February. Both
    // searches must refuse them, unlike 29 February, which exists in leap years.
    const OccurrenceCase cases[] = {
        {day31, Moment(2027, 5, 15), "Fri 2027-04-30 09:00:00", "Mon 2027-05-31 09:00:00"},
        {day31, Moment(2027, 4, 30, 8, 59, 59), "Wed 2027-03-31 09:00:00", "Fri 2027-04-30 09:00:00"},
        {day31, Moment(2027, 4, 30, 9, 0, 0), "Fri 2027-04-30 09:00:00", "Mon 2027-05-31 09:00:00"},
        {day31, Moment(2027, 3, 1), "Sun 2027-02-28 09:00:00", "Wed 2027-03-31 09:00:00"},
        {day31, Moment(2027, 12, 31, 9, 30), "Fri 2027-12-31 09:00:00", "Mon 2028-01-31 09:00:00"},
        {day31, Moment(2027, 1, 31, 8, 0), "none", "Sun 2027-01-31 09:00:00"},
        {day31, Moment(2026, 6, 1), "none", "Sun 2027-01-31 09:00:00"},
        {day31FromApril, Moment(2027, 5, 1), "Fri 2027-04-30 09:00:00", "Mon 2027-05-31 09:00:00"},
        {day31FromApril, Moment(2027, 7, 1), "Wed 2027-06-30 09:00:00", "Sat 2027-07-31 09:00:00"},
        {leapDay, Moment(2031, 6, 1), "Fri 2031-02-28 12:00:00", "Sun 2032-02-29 12:00:00"},
        {leapDay, Moment(2032, 3, 1), "Sun 2032-02-29 12:00:00", "Mon 2033-02-28 12:00:00"},
        {leapDay, Moment(2028, 2, 29, 11, 0), "none", "Tue 2028-02-29 12:00:00"},
        {leapDayFrom2029, Moment(2031, 3, 1), "Fri 2031-02-28 12:00:00", "Sun 2032-02-29 12:00:00"},
        {leapDayFrom2029, Moment(2029, 1, 1), "none", "Wed 2029-02-28 12:00:00"},
        {weekdays, Moment(2027, 1, 3, 20, 0), "Fri 2027-01-01 08:00:00", "Mon 2027-01-04 08:00:00"},
        {weekdays, Moment(2027, 1, 4, 7, 0), "Fri 2027-01-01 08:00:00", "Mon 2027-01-04 08:00:00"},
        {weekdays, Moment(2027, 1, 4, 8, 0), "Mon 2027-01-04 08:00:00", "Tue 2027-01-05 08:00:00"},
        {weekdays, Moment(2026, 12, 25, 9, 0), "Fri 2026-12-25 08:00:00", "Mon 2026-12-28 08:00:00"},
        {mondays, Moment(2027, 1, 1), "Mon 2026-12-28 08:00:00", "Mon 2027-01-04 08:00:00"},
        {mondays, Moment(2026, 12, 21, 8, 0, 1), "Mon 2026-12-21 08:00:00", "Mon 2026-12-28 08:00:00"},
        {daily, Moment(2027, 1, 1, 23, 0), "Thu 2026-12-31 23:30:00", "Fri 2027-01-01 23:30:00"},
        {daily, Moment(2027, 1, 1, 23, 30), "Fri 2027-01-01 23:30:00", "Sat 2027-01-02 23:30:00"},
        {once, Moment(2026, 12, 18, 9, 0), "none", "Fri 2026-12-18 10:00:00"},
        {once, Moment(2026, 12, 18, 10, 0), "Fri 2026-12-18 10:00:00", "none"},
        {once, Moment(2027, 3, 1), "Fri 2026-12-18 10:00:00", "none"},
        {Series(REPEAT_MONTHLY, Moment(2027, 2, 30), 31), Moment(2027, 3, 1), "none", "none"},
        {Series(REPEAT_MONTHLY, Moment(2027, 1, 31), 32), Moment(2027, 3, 1), "none", "none"},
        {Series(REPEAT_YEARLY, Moment(2027, 1, 31), 31, 2), Moment(2027, 3, 1), "none", "none"},
    };
    for (const OccurrenceCase& c : cases) {
        // The failure message is built once for both checks. It includes the series' day because
        // two series here can share a rule and differ only in start or day.
        const std::string what = RuleName(c.series.rule) + " from " + Show(c.series.start) + " on day " +
                                 std::to_string(c.series.day) + ", now " + Show(c.now);
        EXPECT_EQ(c.latest, Found([&](SYSTEMTIME* out) { return FindLatestOccurrence(c.series, c.now, out); })) << what;
        EXPECT_EQ(c.next, Found([&](SYSTEMTIME* out) { return FindNextOccurrence(c.series, c.now, out); })) << what;
    }
}

// A series followed from its first occurrence, one next occurrence after another.
TEST(RepeatRule, SeriesRunsThroughMonthEndsLeapDaysWeekendsAndYearEnds)
{
    // The longest list has 14 entries, so the unused places are null and end the walk. A list that
    // filled all 15 would be ended by the loop's own limit.
    struct Case {
        RepeatRule rule;
        SYSTEMTIME chosen;
        const char* occurrences[15];
    };
    // The yearly series from 2096 crosses 2100, so it goes eight years without a 29 February and
    // must still come back to it in 2104. The monthly series from the 31st has to recover after
    // each short month: 28 February is followed by 31 March, not 28 March.
    const Case cases[] = {
        {REPEAT_MONTHLY,
         Moment(2027, 1, 31, 9, 0),
         {"Sun 2027-01-31 09:00:00", "Sun 2027-02-28 09:00:00", "Wed 2027-03-31 09:00:00", "Fri 2027-04-30 09:00:00",
          "Mon 2027-05-31 09:00:00", "Wed 2027-06-30 09:00:00", "Sat 2027-07-31 09:00:00", "Tue 2027-08-31 09:00:00",
          "Thu 2027-09-30 09:00:00", "Sun 2027-10-31 09:00:00", "Tue 2027-11-30 09:00:00", "Fri 2027-12-31 09:00:00",
          "Mon 2028-01-31 09:00:00", "Tue 2028-02-29 09:00:00"}},
        {REPEAT_MONTHLY,
         Moment(2027, 1, 30, 9, 0),
         {"Sat 2027-01-30 09:00:00", "Sun 2027-02-28 09:00:00", "Tue 2027-03-30 09:00:00"}},
        {REPEAT_YEARLY,
         Moment(2028, 2, 29, 12, 0),
         {"Tue 2028-02-29 12:00:00", "Wed 2029-02-28 12:00:00", "Thu 2030-02-28 12:00:00", "Fri 2031-02-28 12:00:00",
          "Sun 2032-02-29 12:00:00", "Mon 2033-02-28 12:00:00"}},
        // 2100 is no leap year, 2104 is.
        {REPEAT_YEARLY,
         Moment(2096, 2, 29, 12, 0),
         {"Wed 2096-02-29 12:00:00", "Thu 2097-02-28 12:00:00", "Fri 2098-02-28 12:00:00", "Sat 2099-02-28 12:00:00",
          "Sun 2100-02-28 12:00:00", "Mon 2101-02-28 12:00:00", "Tue 2102-02-28 12:00:00", "Wed 2103-02-28 12:00:00",
          "Fri 2104-02-29 12:00:00"}},
        {REPEAT_DAILY, Moment(2100, 2, 28, 6, 0), {"Sun 2100-02-28 06:00:00", "Mon 2100-03-01 06:00:00"}},
        {REPEAT_YEARLY, Moment(2026, 12, 31, 23, 0), {"Thu 2026-12-31 23:00:00", "Fri 2027-12-31 23:00:00"}},
        {REPEAT_WEEKDAYS,
         Moment(2026, 12, 31, 8, 0),
         {"Thu 2026-12-31 08:00:00", "Fri 2027-01-01 08:00:00", "Mon 2027-01-04 08:00:00", "Tue 2027-01-05 08:00:00"}},
        {REPEAT_WEEKLY,
         Moment(2026, 12, 24, 8, 0),
         {"Thu 2026-12-24 08:00:00", "Thu 2026-12-31 08:00:00", "Thu 2027-01-07 08:00:00"}},
        {REPEAT_DAILY,
         Moment(2028, 2, 28, 23, 59, 59),
         {"Mon 2028-02-28 23:59:59", "Tue 2028-02-29 23:59:59", "Wed 2028-03-01 23:59:59"}},
    };
    // This is earlier than every chosen moment in the table, so the first occurrence of each
    // series is the chosen moment itself.
    const SYSTEMTIME now = Moment(2026, 12, 18, 10, 0);
    for (const Case& c : cases) {
        RepeatSeries series = SeriesFromChoice(c.rule, c.chosen);
        SYSTEMTIME occurrence = {};
        // An ASSERT leaves the whole test on failure, later cases included. Going on would compare
        // a record that the search never filled.
        ASSERT_TRUE(FindFirstOccurrence(series, now, &occurrence)) << RuleName(c.rule) << " " << Show(c.chosen);
        for (int i = 0; i < 15 && c.occurrences[i]; ++i) {
            EXPECT_EQ(c.occurrences[i], Show(occurrence)) << RuleName(c.rule) << " " << Show(c.chosen) << ", #" << i;
            SYSTEMTIME latest = {};
            ASSERT_TRUE(FindLatestOccurrence(series, occurrence, &latest));
            EXPECT_EQ(c.occurrences[i], Show(latest)) << "an occurrence is the latest at its own moment";
            // The same record is passed as now and as the result, so the search has to be finished
            // with now before it writes. This step also runs after the last listed date: a further
            // occurrence must exist, but its date is not compared.
            ASSERT_TRUE(FindNextOccurrence(series, occurrence, &occurrence));
        }
    }
}

// The argument text a series' task starts the program with carries its rule after the moment, and
// reads back as the same series: the alert and the list know the series from it.
TEST(SeriesArguments, EachRuleWritesWordsThatReadBackAsTheSameSeries)
{
    // One series with its start as display text, the full argument text expected from it, and the
    // start as read back. After the moment comes the rule's word, nothing at all for once; monthly
    // adds a two-digit day and yearly adds month then day, as in "yearly 02 29". The message holds
    // spaces and a percent sign, which must come through unchanged.
    const struct {
        RepeatSeries series;
        const wchar_t* display;
        const wchar_t* arguments;
        const char* start;  // as read back, its weekday worked out by hand
    } cases[] = {
        {Series(REPEAT_ONCE, Moment(2027, 1, 31, 9, 0, 0), 31, 1), L"2027 01 31 09:00:00",
         L"-2027 01 31 09:00:00 -Pay 100% rent", "Sun 2027-01-31 09:00:00"},
        {Series(REPEAT_DAILY, Moment(2027, 1, 31, 9, 0, 0), 31, 1), L"2027 01 31 09:00:00",
         L"-2027 01 31 09:00:00 daily -Pay 100% rent", "Sun 2027-01-31 09:00:00"},
        {Series(REPEAT_WEEKDAYS, Moment(2027, 2, 1, 7, 30, 0), 1, 2), L"2027 02 01 07:30:00",
         L"-2027 02 01 07:30:00 weekdays -Pay 100% rent", "Mon 2027-02-01 07:30:00"},
        {Series(REPEAT_WEEKLY, Moment(2027, 2, 6, 23, 59, 59), 6, 2), L"2027 02 06 23:59:59",
         L"-2027 02 06 23:59:59 weekly -Pay 100% rent", "Sat 2027-02-06 23:59:59"},
        // Chosen on 31 January, started in February: the 31st is still the day named.
        {Series(REPEAT_MONTHLY, Moment(2027, 2, 28, 9, 0, 0), 31, 2), L"2027 02 28 09:00:00",
         L"-2027 02 28 09:00:00 monthly 31 -Pay 100% rent", "Sun 2027-02-28 09:00:00"},
        {Series(REPEAT_MONTHLY, Moment(2027, 3, 5, 9, 0, 0), 5, 3), L"2027 03 05 09:00:00",
         L"-2027 03 05 09:00:00 monthly 05 -Pay 100% rent", "Fri 2027-03-05 09:00:00"},
        {Series(REPEAT_YEARLY, Moment(2027, 2, 28, 9, 0, 0), 29, 2), L"2027 02 28 09:00:00",
         L"-2027 02 28 09:00:00 yearly 02 29 -Pay 100% rent", "Sun 2027-02-28 09:00:00"},
    };
    for (const auto& c : cases) {
        AlertRequest request = {};
        request.series = c.series;
        wcscpy(request.displayTimeW, c.display);
        wcscpy(request.messageW, L"Pay 100% rent");
        wchar_t arguments[ALERT_ARGUMENTS_ROOM];
        BuildAlertArguments(request, arguments, ALERT_ARGUMENTS_ROOM);
        EXPECT_STREQ(c.arguments, arguments);
        EXPECT_TRUE(IsAlertArguments(arguments)) << RuleName(c.series.rule);

        wchar_t time[ALERT_TIME_ROOM + 1], message[ALERT_MESSAGE_ROOM + 1];
        // The two buffers have no contents until the split succeeds, so a failure has to stop the
        // test before they are read.
        ASSERT_TRUE(SplitAlertCommandLine(arguments, time, message));
        EXPECT_STREQ(L"Pay 100% rent", message);
        RepeatSeries read = {};
        // The time part still holds the rule's words after the split, which is why the whole
        // series can be read from it alone.
        ASSERT_TRUE(ReadAlertSchedule(time, &read)) << RuleName(c.series.rule);
        EXPECT_EQ(c.series.rule, read.rule);
        // The argument text carries no weekday, so reading has to work it out for this comparison
        // to match.
        EXPECT_EQ(c.start, Show(read.start));
        // The other rules do not write their day or month into the text, so those fields are
        // compared only where the words carry them: the day for monthly and yearly, the month for
        // yearly alone.
        if (c.series.rule == REPEAT_MONTHLY || c.series.rule == REPEAT_YEARLY) {
            EXPECT_EQ(c.series.day, read.day);
        }
        if (c.series.rule == REPEAT_YEARLY) {
            EXPECT_EQ(c.series.month, read.month);
        }
    }
}

TEST(SeriesArguments, TextsThatAreNoSeriesAreNotRead)
{
    // Each text breaks one rule of the form: a day or month out of range, a one-digit day, a
    // missing day, a capital letter, letters after the word, a number after a rule that takes
    // none, or extra spaces. "yearly 02 30" fails because no February has 30 days, and the daily
    // text with 02 29 because 2027 is not a leap year.
    const wchar_t* const times[] = {
        L"2027 01 31 09:00:00 monthly 32",   L"2027 01 31 09:00:00 monthly 00",   L"2027 01 31 09:00:00 monthly 5",
        L"2027 01 31 09:00:00 yearly 02 30", L"2027 01 31 09:00:00 yearly 13 01", L"2027 01 31 09:00:00 yearly 02",
        L"2027 01 31 09:00:00 Daily",        L"2027 01 31 09:00:00 dailyish",     L"2027 01 31 09:00:00 weekly 3",
        L"2027 01 31 09:00:00 daily  ",      L"2027 02 29 09:00:00 daily",        L"2027 01 31 09:00:00  daily",
    };
    for (const wchar_t* time : times) {
        // The series starts out weekly so that the check after the refused read can see whether
        // its rule was left as it was.
        RepeatSeries read = Series(REPEAT_WEEKLY, Moment(1999, 9, 9), 9);
        EXPECT_FALSE(ReadAlertSchedule(time, &read)) << testing::PrintToString(std::wstring(time));
        EXPECT_EQ(REPEAT_WEEKLY, read.rule);
        // The same text is put into full argument form with a proper message, so only the time
        // part can be the reason for refusing it.
        std::wstring arguments = L"-" + std::wstring(time) + L" -Message";
        EXPECT_FALSE(IsAlertArguments(arguments.c_str())) << testing::PrintToString(arguments);
    }
    // An empty message is accepted as long as the " -" that introduces it is there; without that
    // mark the same series is refused.
    EXPECT_TRUE(IsAlertArguments(L"-2027 01 31 09:00:00 yearly 02 29 -"));
    EXPECT_FALSE(IsAlertArguments(L"-2027 01 31 09:00:00 yearly 02 29"));
}
