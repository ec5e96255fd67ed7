/*
 * Turns a series' repeat rule into one or two trigger values for the caller's array.
 * PlanSeriesTriggers picks the case; the monthly and yearly planners check their day and month
 * first, then Daily, Weekly and Monthly fill in the fields. Every refusal returns 0 before
 * anything is written to the array.
 */
#include "series_triggers.h"

static const short EVERY_MONTH = 0xFFF;
static const short FEBRUARY = 0x2;
// Bits 1 to 5, as Sunday is bit 0: 0x02 + 0x04 + 0x08 + 0x10 + 0x20.
static const short MONDAY_TO_FRIDAY = 0x3E;
static const WORD COMMON_YEAR = 2001;  // the month lengths every year has

static CalendarTrigger Daily()
{
    CalendarTrigger trigger = {};
    trigger.type = CALENDAR_TRIGGER_DAILY;
    trigger.daysInterval = 1;
    return trigger;
}

static CalendarTrigger Weekly(short days)
{
    CalendarTrigger trigger = {};
    trigger.type = CALENDAR_TRIGGER_WEEKLY;
    trigger.daysOfWeek = days;
    trigger.weeksInterval = 1;
    return trigger;
}

// day 0: the last day of the month alone.
static CalendarTrigger Monthly(WORD day, short months)
{
    CalendarTrigger trigger = {};
    trigger.type = CALENDAR_TRIGGER_MONTHLY;
    // Day 15 gives 1L << 14, 0x4000; day 0 must skip the shift, whose count would be -1.
    trigger.daysOfMonth = day ? 1L << (day - 1) : 0;
    trigger.monthsOfYear = months;
    trigger.runOnLastDayOfMonth = day == 0;
    return trigger;
}

static int PlanMonthly(WORD day, CalendarTrigger* triggers)
{
    if (day < 1 || day > 31) return 0;
    if (day == 31) {
        triggers[0] = Monthly(0, EVERY_MONTH);
        return 1;
    }
    if (day <= DaysInMonth(COMMON_YEAR, 2)) {
        triggers[0] = Monthly(day, EVERY_MONTH);
        return 1;
    }
    // A day and the last day in one trigger would fire twice in a month of 31 days.
    triggers[0] = Monthly(day, EVERY_MONTH & ~FEBRUARY);
    // For day 30, the first trigger covers eleven months and this one fires on 28 or 29 February.
    triggers[1] = Monthly(0, FEBRUARY);
    return 2;
}

static int PlanYearly(WORD day, WORD month, CalendarTrigger* triggers)
{
    // 2000 is a leap year, so 29 February passes here and 30 February does not.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(2000, month)) return 0;
    short months = (short)(1 << (month - 1));
    triggers[0] = Monthly(day <= DaysInMonth(COMMON_YEAR, month) ? day : 0, months);
    return 1;
}

int PlanSeriesTriggers(const RepeatSeries& series, CalendarTrigger* triggers)
{
    const SYSTEMTIME& start = series.start;
    switch (series.rule) {
    case REPEAT_DAILY:
        triggers[0] = Daily();
        return 1;
    case REPEAT_WEEKDAYS:
        triggers[0] = Weekly(MONDAY_TO_FRIDAY);
        return 1;
    case REPEAT_WEEKLY:
        if (!DaysInMonth(start.wYear, start.wMonth)) return 0;
        // A start on a Wednesday, day 3 counted from Sunday as 0, gives 0x8.
        triggers[0] = Weekly((short)(1 << DayOfWeek(start.wYear, start.wMonth, start.wDay)));
        return 1;
    case REPEAT_MONTHLY:
        return PlanMonthly(series.day, triggers);
    case REPEAT_YEARLY:
        return PlanYearly(series.day, series.month, triggers);
    default:
        return 0;
    }
}
