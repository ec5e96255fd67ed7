// What marks a task in the Task Scheduler as an alert of this program: the author it is registered
// with, its name, and the shape of the argument text BuildAlertArguments gives it. The registration
// writes these marks and the Pending Alerts list reads them back: both take them from here.
#pragma once
#include <windows.h>

#include "repeat_rule.h"

// The author every alert is registered with.
extern const wchar_t ALERT_TASK_AUTHOR[];

// True for a name the program gives its alerts: the stamp's 14 digits ("20351231200000"), alone or
// with "-n" after it for a second alert of one moment ("20351231200000-2").
bool IsAlertTaskName(const wchar_t* name);

// True for an argument text of BuildAlertArguments' shape: "-2035 12 31 20:00:00 -" and the message,
// or for a series "-2035 12 31 20:00:00 monthly 31 -" and the message (words ReadAlertSchedule reads).
bool IsAlertArguments(const wchar_t* arguments);

// A series' words in the argument text, between the display time and " -": "daily", "weekdays",
// "weekly" (on the start's weekday), "monthly 31" (the day named), "yearly 02 29" (the month and day
// named, in the display time's order); none for a one-shot alert. No hyphen stands in them, so the
// time part of the argument text still ends at the first hyphen after it.
const size_t SERIES_WORDS_ROOM = 16;
void FormatSeriesWords(const RepeatSeries& series, wchar_t* out, size_t room);

// Reads the time part of an argument text: "2035 12 31 20:00:00" alone (a one-shot alert:
// REPEAT_ONCE) or with a blank and a series' words after it; one trailing blank is allowed. The start
// is the moment written (wDayOfWeek right, milliseconds 0); day and month are the start's unless the
// words name them. False, with *series untouched, for any other text or a day or time that does not
// exist.
bool ReadAlertSchedule(const wchar_t* timeText, RepeatSeries* series);

// True for the program file of an alert: the registration starts this very program, whatever the
// file is called, so any ".exe" path (quoted or not) is one; a script or a document is not.
bool IsAlertProgramPath(const wchar_t* path);
