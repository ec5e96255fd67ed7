// The alerts still to come or missed: which tasks in the Task Scheduler's root folder are this
// program's alerts, read into a fixed list in the order they will show, each marked missed or
// showing where it is, and the deletion of one. An alert that repeats is listed at its next
// occurrence, with its rule.
#pragma once
#include <windows.h>

#include "alert_text.h"
#include "schedule/alert_request.h"
#include "schedule/alert_tasks.h"
#include "schedule/repeat_rule.h"

const int PENDING_ALERTS_ROOM = 256;  // the most alerts the list holds: the earliest are kept
const size_t TASK_NAME_ROOM = 64;     // a stamp and a "-n" ending, with room to spare

enum PendingMark {
    PENDING_TO_COME,  // its moment is still ahead
    PENDING_MISSED,   // its moment has passed, and it is not on the screen (never one that repeats)
    PENDING_SHOWING,  // the Task Scheduler runs it now: the alert is on the screen
};

struct PendingAlert {
    wchar_t taskName[TASK_NAME_ROOM];
    wchar_t timeText[ALERT_TIME_ROOM + 1];    // as the alert window will show it; a series' next occurrence
    RepeatSeries series;                      // REPEAT_ONCE for a one-shot alert
    wchar_t repeatText[REPEAT_TEXT_ROOM];     // "Once", or the rule: "Every day", ...
    wchar_t message[ALERT_MESSAGE_ROOM + 1];  // the whole message, as the alert window will show it
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];  // the task's own text, to know it again before deleting
    PendingMark mark;
};

struct PendingAlerts {
    PendingAlert items[PENDING_ALERTS_ROOM];
    int count;    // held in items
    int found;    // alerts listed, also those past the room
    int missed;   // of those found, PENDING_MISSED ones
    int showing;  // of those found, PENDING_SHOWING ones
};

extern PendingAlerts g_pending;

// True when the moment the boundary names is not later than utcNow: "2035-12-31T20:00:00" is local
// time in zone (NULL: this machine's), read by LocalToUtc's rule (common/calendar_time.h), and
// "2035-12-31T19:00:00Z" or "2035-12-31T20:00:00+01:00" (a put-off alert's) the moment it names
// whatever the zone. False for an empty or unreadable one.
bool BoundaryPassedAt(const wchar_t* boundary, const SYSTEMTIME& utcNow, const TIME_ZONE_INFORMATION* zone);
// The same against a local now in this machine's zone.
bool BoundaryPassed(const wchar_t* boundary, const SYSTEMTIME& now);
// Fills alert from a task of this program whose end has not passed; false for any other task. A
// one-shot alert's moment is the task's start boundary: a task that does not run now and whose start
// is not later than now is missed; its time is the one its argument text shows, local wall-clock
// time. An alert that repeats (its rule read from its argument text) is shown at its first
// occurrence after now and is never missed. now is the local time of utcNow in zone (NULL: this
// machine's).
bool ReadAlertTaskAt(const AlertTaskFacts& task, const SYSTEMTIME& now, const SYSTEMTIME& utcNow,
                     const TIME_ZONE_INFORMATION* zone, PendingAlert* alert);
// The same at a local now in this machine's zone.
bool ReadAlertTask(const AlertTaskFacts& task, const SYSTEMTIME& now, PendingAlert* alert);
// Counts the alert as found and holds it while there is room; once the list is full, it takes the
// place of the latest one held when it comes earlier, so the list holds the earliest alerts.
void KeepPendingAlert(PendingAlerts* list, const PendingAlert& alert);
// The "Alert time" column of the alert's row: its time, and " (missed)" or " (showing)" after it.
const size_t ALERT_TIME_COLUMN_ROOM = ALERT_TIME_ROOM + 16;
void FormatAlertTimeColumn(const PendingAlert& alert, wchar_t* text, size_t room);
// The question asked before the chosen alerts are deleted: one alert named by its time, or by its
// rule when it repeats, with its message; several counted, and those of them that repeat told apart.
const size_t DELETE_QUESTION_ROOM = 400;
void FormatDeleteQuestion(const PendingAlert* chosen, int count, wchar_t* text, size_t room);
// The line that names an alert whose deletion failed: "The alert of <time> could not be deleted!", or
// "The alert that repeats every day could not be deleted!".
void FormatDeleteFailureLine(const PendingAlert& alert, wchar_t* text, size_t room);
// The state line under the list once it is read: how many alerts it holds, the missed and showing
// ones counted apart, and how many of them it shows when they are more than it holds.
void DescribePendingAlerts(const PendingAlerts& list, wchar_t* text, size_t room);

// Earliest first; alerts of one moment by task name ("…00" before "…00-2" before "…00-10").
void SortPendingAlerts(PendingAlerts* list);

// Reads the alerts still to come from the Task Scheduler into list, sorted; the failing step's
// HRESULT when it cannot be asked (the list is then empty).
HRESULT ReadPendingAlerts(PendingAlerts* list);
// Deletes the alert's task. S_OK also when the task is gone already, or when its name now holds
// another task, which is left alone; otherwise the HRESULT of the step that failed, also when the
// task cannot be read to know it again.
HRESULT DeletePendingAlert(const PendingAlert& alert);
