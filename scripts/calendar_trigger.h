// One calendar trigger of an alert that repeats, as the Task Scheduler's daily, weekly and monthly
// triggers take it. The COM registration and both scripts set exactly these values.
#pragma once

// The trigger types, as TASK_TRIGGER_TYPE2 numbers them.
enum CalendarTriggerType {
    CALENDAR_TRIGGER_DAILY = 2,
    CALENDAR_TRIGGER_WEEKLY = 3,
    CALENDAR_TRIGGER_MONTHLY = 4,
};

struct CalendarTrigger {
    CalendarTriggerType type;
    short daysInterval;        // daily: 1, every day
    short daysOfWeek;          // weekly: Sunday 0x1, Monday 0x2, ... Saturday 0x40
    short weeksInterval;       // weekly: 1, every week
    long daysOfMonth;          // monthly: day n is bit n - 1; 0 when only the last day is named
    short monthsOfYear;        // monthly: January 0x1 ... December 0x800
    bool runOnLastDayOfMonth;  // monthly: also (or only) on each named month's last day
};

// A series needs at most two: a day of the month and, for February, its last day.
const int SERIES_TRIGGER_MOST = 2;
