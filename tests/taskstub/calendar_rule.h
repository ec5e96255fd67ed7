// The calendar triggers of a stored task (<CalendarTrigger> with ScheduleByDay, ScheduleByWeek or
// ScheduleByMonth) and the moments at which the service starts them.
//
// The service's rules, as the stand-in keeps them:
// - Every occurrence is at the start boundary's time of day, never before the start boundary and
//   never after the end boundary.
// - By day: every DaysInterval-th day counted from the start boundary's day.
// - By week: the named weekdays of every WeeksInterval-th week, weeks running Sunday to Saturday
//   and counted from the week of the start boundary.
// - By month: the named days of the named months; a day the month lacks (29, 30 or 31) is skipped
//   in that month, and only "Last" falls on each month's last day.
#pragma once

#include <windows.h>

#include <string>

enum CalendarKind { CALENDAR_NONE, CALENDAR_DAILY, CALENDAR_WEEKLY, CALENDAR_MONTHLY };

struct CalendarRule {
    CalendarKind kind = CALENDAR_NONE;
    bool enabled = true;
    SYSTEMTIME start = {};
    bool hasEnd = false;
    SYSTEMTIME end = {};
    int interval = 1;               // days (daily) or weeks (weekly)
    unsigned daysOfWeek = 0;        // Sunday 0x1 ... Saturday 0x40
    unsigned long daysOfMonth = 0;  // day n is bit n-1; bit 31 is the month's last day
    unsigned months = 0;            // January 0x1 ... December 0x800
};

// A boundary as the service reads an xs:dateTime: "2035-03-10T17:15:00" is local wall-clock time
// (*utc false, the time as written); with "Z" or an offset ("2035-03-10T17:15:00-05:00") it is fixed
// whatever the zone (*utc true, the moment in UTC). A fraction of a second is read and dropped.
bool ParseBoundaryMoment(const std::wstring& text, SYSTEMTIME* moment, bool* utc);

// The calendar trigger's XML, from "<CalendarTrigger" to "</CalendarTrigger>", read into a rule;
// false when it is no calendar trigger the stand-in knows or its start boundary cannot be read.
bool ReadCalendarRule(const std::wstring& triggerXml, CalendarRule* rule);
// Every calendar trigger of a stored task, each as its own XML text.
void CalendarTriggersOf(const std::wstring& taskXml, std::wstring* triggers, size_t room, size_t* count);
// The first occurrence of the rule strictly after the local moment `after`; false when none comes
// (the rule disabled, past its end boundary, or no date matching it within the next 28 years).
bool NextCalendarRun(const CalendarRule& rule, const SYSTEMTIME& after, SYSTEMTIME* next);
// Whether an occurrence of the rule falls on the local moment (to the second).
bool CalendarRunsAt(const CalendarRule& rule, const SYSTEMTIME& moment);
// The earliest next occurrence over all enabled calendar triggers of a stored task.
bool NextCalendarRunOfTask(const std::wstring& taskXml, const SYSTEMTIME& after, SYSTEMTIME* next);
