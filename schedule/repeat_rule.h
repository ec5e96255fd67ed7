// Alerts that repeat: the rules a series follows, their texts, and the dates of its occurrences.
// Everything here is local wall-clock time without a zone, as the registered tasks hold it.
#pragma once
#include <windows.h>

#include "common/calendar_time.h"  // DaysInMonth, DayOfWeek

// In the order of the confirm dialog's drop-down.
enum RepeatRule {
    REPEAT_ONCE,
    REPEAT_DAILY,
    REPEAT_WEEKDAYS,  // Monday to Friday
    REPEAT_WEEKLY,    // on the weekday of the chosen date
    REPEAT_MONTHLY,   // on the day of the month of the chosen date
    REPEAT_YEARLY,    // on the day and month of the chosen date
    REPEAT_RULE_COUNT
};

// Room for a rule's text, the longest being "Every weekday (Monday to Friday)" and
// "Every year on 29 September".
const size_t REPEAT_TEXT_ROOM = 40;

// A series: its rule, the moment it starts from (every occurrence is at its time of day, none
// before it) and the day the rule names. The day is kept apart from the start because a series
// chosen on the 31st may start on 30 April, and one chosen on 29 February on 28 February.
struct RepeatSeries {
    RepeatRule rule;
    SYSTEMTIME start;
    WORD day;    // REPEAT_MONTHLY and REPEAT_YEARLY: the day of the month named, 1 to 31
    WORD month;  // REPEAT_YEARLY: the month named, 1 to 12
};

// The series the user makes by choosing the rule for the moment chosen: it starts there and names
// that moment's weekday, day and month.
RepeatSeries SeriesFromChoice(RepeatRule rule, const SYSTEMTIME& chosen);

// The rule as the drop-down and the list name it: "Once", "Every day", "Every weekday (Monday to
// Friday)", "Every week on Monday" (the start's weekday), "Every month on day 31" (the series'
// day), "Every year on 29 February" (its day and month). An empty text for a rule out of range.
void FormatRepeatText(const RepeatSeries& series, wchar_t* text, size_t room);

// The moment to register for a series chosen as `chosen` (SeriesFromChoice): its start when it has
// not passed (the same second has not) and falls on the rule; otherwise the first occurrence after
// it that has not passed (a chosen Saturday on every weekday starts on the Monday after; a start
// already past, at the next occurrence after now). REPEAT_ONCE gives the start, past or not.
// Milliseconds are not counted and come out 0; wDayOfWeek comes out right. False, with *first
// untouched, when the start is not a valid date and time.
bool FindFirstOccurrence(const RepeatSeries& chosen, const SYSTEMTIME& now, SYSTEMTIME* first);

// The latest occurrence not after now: the date an alert started by the series belongs to. False,
// with *latest untouched, when none is (now before the start, or an invalid start).
bool FindLatestOccurrence(const RepeatSeries& series, const SYSTEMTIME& now, SYSTEMTIME* latest);

// The first occurrence after now (strictly), the one still to come. For REPEAT_ONCE the start while
// it is after now. False, with *next untouched, when none is (a passed one-shot, an invalid start).
bool FindNextOccurrence(const RepeatSeries& series, const SYSTEMTIME& now, SYSTEMTIME* next);
