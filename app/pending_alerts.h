// The alerts still to come: which tasks in the Task Scheduler's root folder are this program's
// alerts, read into a fixed list in the order they will show, and the deletion of one.
#pragma once
#include <windows.h>

#include "alert_text.h"
#include "schedule/alert_request.h"
#include "schedule/alert_tasks.h"

const int PENDING_ALERTS_ROOM = 256;  // the most alerts the list holds: the earliest are kept
const size_t TASK_NAME_ROOM = 64;     // a stamp and a "-n" ending, with room to spare

struct PendingAlert {
    wchar_t taskName[TASK_NAME_ROOM];
    wchar_t timeText[ALERT_TIME_ROOM + 1];    // as the alert window will show it
    wchar_t message[ALERT_MESSAGE_ROOM + 1];  // the whole message, as the alert window will show it
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];  // the task's own text, to know it again before deleting
};

struct PendingAlerts {
    PendingAlert items[PENDING_ALERTS_ROOM];
    int count;  // held in items
    int found;  // alerts still to come, also those past the room
};

extern PendingAlerts g_pending;

// True when the boundary ("2035-12-31T20:00:00", a zone after it is not read) is not later than now;
// false for an empty or unreadable one.
bool BoundaryPassed(const wchar_t* boundary, const SYSTEMTIME& now);
// Fills alert from a task of this program whose end has not passed; false for any other task.
bool ReadAlertTask(const AlertTaskFacts& task, const SYSTEMTIME& now, PendingAlert* alert);
// Counts the alert as found and holds it while there is room; once the list is full, it takes the
// place of the latest one held when it comes earlier, so the list holds the earliest alerts.
void KeepPendingAlert(PendingAlerts* list, const PendingAlert& alert);
// Earliest first; alerts of one moment by task name ("…00" before "…00-2" before "…00-10").
void SortPendingAlerts(PendingAlerts* list);

// Reads the alerts still to come from the Task Scheduler into list, sorted; the failing step's
// HRESULT when it cannot be asked (the list is then empty).
HRESULT ReadPendingAlerts(PendingAlerts* list);
// Deletes the alert's task. S_OK also when the task is gone already, or when its name now holds
// another task, which is left alone; otherwise the HRESULT of the step that failed, also when the
// task cannot be read to know it again.
HRESULT DeletePendingAlert(const PendingAlert& alert);
