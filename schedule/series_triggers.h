// The calendar triggers that register a series: one task, started at the series' time of day on
// each of its days, never twice on one day.
#pragma once
#include "repeat_rule.h"
#include "scripts/calendar_trigger.h"

// Fills triggers (room at least SERIES_TRIGGER_MOST) and returns how many the series needs; 0 for a
// one-shot alert or a series whose day or month is out of range. Each starts at the first
// occurrence, the one start boundary of the request, so only their schedules are planned here:
// - every day: daily, every day; every weekday: weekly, Monday to Friday; every week: weekly, on the
//   start's weekday;
// - every month on day 1 to 28: monthly, that day, every month; on day 31: monthly, the last day of
//   every month; on day 29 or 30: monthly, that day, every month but February, and monthly, the last
//   day of February (a day that a month lacks falls on its last day, and none fires twice);
// - every year: monthly in the one month, on the day, or on its last day for 29 February.
int PlanSeriesTriggers(const RepeatSeries& series, CalendarTrigger* triggers);
