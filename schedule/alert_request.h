// The alert being scheduled: the texts that the confirm dialog, the COM registration and the
// script writers share, and the operations that fill them.
#pragma once
#include <windows.h>

#include "repeat_rule.h"

const size_t REQUEST_TEXT_ROOM = 100;
const size_t MESSAGE_ROOM = 100;  // the message as typed, with its terminator
const size_t USER_ID_ROOM = 300;  // "DOMAIN\user": a domain name and the longest user name, with room

struct AlertRequest {
    wchar_t startBoundaryW[REQUEST_TEXT_ROOM];   // "2024-12-31T20:00:00", the start date at the alert's time of day
    wchar_t endBoundaryW[REQUEST_TEXT_ROOM];     // ALERT_END_SPAN after the start, same format; "" for a series
    wchar_t stampW[REQUEST_TEXT_ROOM];           // "20241231200000": the moment as digits
    wchar_t registeredNameW[REQUEST_TEXT_ROOM];  // the task's name: the stamp, or "20241231200000-2", ...
    bool nameHoldsThisAlert;                     // the name holds this very alert already: a script updates it
    wchar_t displayTimeW[REQUEST_TEXT_ROOM];     // "2024 12 31 20:00:00"
    wchar_t messageW[MESSAGE_ROOM];              // the message as typed, lone surrogates replaced
    wchar_t taskNameW[REQUEST_TEXT_ROOM];        // the task's author
    wchar_t descriptionW[REQUEST_TEXT_ROOM];
    wchar_t userIdW[USER_ID_ROOM];  // the registering user, whose logon also starts the alert
    // The rule the alert repeats by, REPEAT_ONCE for a one-shot alert. For a series the moment above
    // is its first occurrence, and the start and the named day and month are the series'.
    RepeatSeries series;
};

extern AlertRequest g_request;

// From the start boundary to the end boundary of both triggers: 30 days in FILETIME units of 100 ns.
// An alert missed while the computer was off, asleep or logged off for up to a month still shows.
const ULONGLONG ALERT_END_SPAN = 30ULL * 24 * 60 * 60 * 10000000;

// The user this program runs as, in the form the Task Scheduler stores a logon trigger's user:
// "DOMAIN\user" (for a local account the computer's name stands as the domain). Only when the
// account cannot be looked up, the bare user name, which the Task Scheduler resolves itself. False,
// with an empty text, when not even that can be had.
bool FindCurrentUserId(wchar_t* out, size_t room);

// Fills every field but the message from g_app.startDate (date) and g_app.alertTime (time of day);
// alertTime's date becomes the start date. The request is a one-shot alert (series REPEAT_ONCE,
// starting at that moment) until the confirm dialog chooses a rule. Always returns 1.
int BuildAlertRequest();
// Fills g_request for an alert at the moment (local wall-clock time) with the series and the message,
// as the calendar fills it for a picked day and time: a typed line and an edited alert alike.
void BuildAlertRequestFor(const SYSTEMTIME& moment, const RepeatSeries& series, const wchar_t* message);

// For a series: moves the request's moment (start boundary, display time, stamp, name,
// g_app.alertTime and the series' start) to the series' first occurrence from localNow on
// (FindFirstOccurrence): a chosen moment already past becomes the next occurrence, a chosen day
// the rule skips the first day it names. A series has no end boundary: it is left empty. A one-shot
// alert stays as it is, past or not. False, with nothing changed, when the series has no occurrence.
bool MoveSeriesToFirstOccurrence(const SYSTEMTIME& localNow);

// True when the local moment lies before now (in UTC), to the second, in the zone given (NULL: the
// computer's): the Task Scheduler would start such an alert at once, or never. Milliseconds do not
// count; the same second has not passed. The local time is read by LocalToUtc's rule
// (common/calendar_time.h): in the hour the clocks go back it names two moments and has passed only
// once the later one has; in the hour the clocks skip it is read in standard time, an hour after the
// same reading in daylight time, so a one-shot alert there is not refused before that hour ends.
bool LocalMomentHasPassed(const SYSTEMTIME& localMoment, const SYSTEMTIME& utcNow, const TIME_ZONE_INFORMATION* zone);
// Whether g_app.alertTime, once BuildAlertRequest has put it on the start date, has passed now.
bool AlertMomentHasPassed();

// The argument text the task starts the program with is written and read in alert_arguments.h.
