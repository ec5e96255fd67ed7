// An alert typed in one line: "in 20 min Tea", "tomorrow 9 Dentist", "every weekday at 9:15 Stand-up".
// The reader needs no window: the line and the local time now in, the moment, its rule and the
// message out, or the reason it cannot be read. Everything is local wall-clock time, as the
// calendar's own time picker gives it; whether a moment has passed in the computer's zone is the
// registration's to decide (AlertMomentHasPassed).
//
// The forms (English, any case):
//   in 20 min, in 1 h 30 min, in 90 minutes, in 2 hours, in 1h30m (90 minutes), in an hour, in 2 days
//   at 9, 9:30, 9am, 9:30 pm, 18:00      today, or tomorrow once that time has passed today
//   today, tomorrow, next week (7 days on), mon ... sunday (also "on friday"), 2028-03-10,
//   10 March, March 10 2028              at 9:00 when no time of day is given
//   every day, every weekday, every monday, every week, every month, every year
// Right after a day a bare hour is its time of day ("tomorrow 9"). A weekday is the next such day; the weekday it is
// today means today only when a time of day is given that is still to come today, otherwise the same day next week. A
// date without a year is the next one still to come. "in ..." names the moment alone: with a time of day or a day as
// well the line is refused. Every word that is none of these is the message, in the order typed; words in double quotes
// are the message as they stand (at 5 "Call in 10 minutes").
#pragma once
#include <windows.h>

#include "repeat_rule.h"

const size_t QUICK_LINE_ROOM = 260;    // the longest line read, with its terminator
const size_t QUICK_MESSAGE_ROOM = 96;  // the confirm dialog's 95 characters, with the terminator
const size_t QUICK_REASON_ROOM = 120;
const size_t QUICK_PREVIEW_ROOM = 300;

enum QuickLineResult {
    QUICK_LINE_READ,        // moment, series and message are filled
    QUICK_LINE_UNREADABLE,  // no moment, a time or date that does not exist, no message, ...: reason says which
    QUICK_LINE_PASSED,      // the moment named is not after now (also "in 0 min"): reason says so
};

struct QuickAlert {
    QuickLineResult result;
    SYSTEMTIME moment;    // local wall-clock, seconds and milliseconds 0, wDayOfWeek set
    RepeatSeries series;  // SeriesFromChoice of the rule at the moment; REPEAT_ONCE for a one-shot alert
    wchar_t messageW[QUICK_MESSAGE_ROOM];
    wchar_t reasonW[QUICK_REASON_ROOM];  // one sentence, "" when read
};

// Reads line against localNow (its date and time of day; its wDayOfWeek is not read). A series'
// moment is its first occurrence after now (FindFirstOccurrence). Fills *alert whatever the result;
// returns alert->result == QUICK_LINE_READ.
bool ReadQuickLine(const wchar_t* line, const SYSTEMTIME& localNow, QuickAlert* alert);

// What was understood, in the user's own date and time formats (GetDateFormatEx with DATE_LONGDATE
// and GetTimeFormatEx without seconds, the user default locale): "Friday, 8 January 2027 14:30, every
// weekday (Monday to Friday) — Stand-up"; for a line not read, its reason.
void FormatQuickPreview(const QuickAlert& alert, wchar_t* text, size_t room);
