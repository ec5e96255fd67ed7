// The alerts still to come: which tasks in the Task Scheduler's root folder are this program's
// alerts, read into a fixed list in the order they will show, and the deletion of one.
#pragma once
#include <windows.h>

#include "alert_text.h"
#include "schedule/alert_request.h"

const int PENDING_ALERTS_ROOM = 256;  // the most alerts the list holds
const size_t TASK_NAME_ROOM = 64;     // a stamp and a "-n" ending, with room to spare

struct PendingAlert {
    wchar_t taskName[TASK_NAME_ROOM];
    wchar_t timeText[ALERT_TIME_ROOM + 1];    // as the alert window will show it
    wchar_t message[ALERT_MESSAGE_ROOM + 1];  // the whole message, as the alert window will show it
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];  // the task's own text, to know it again before deleting
};

struct PendingAlerts {
    PendingAlert items[PENDING_ALERTS_ROOM];
    int count;
};

extern PendingAlerts g_pending;

// What one task in the root folder holds, as far as telling an alert of this program goes.
struct TaskFacts {
    const wchar_t* name;
    const wchar_t* author;
    int actionCount;
    bool firstActionIsExec;
    const wchar_t* programPath;  // the first action's program
    const wchar_t* arguments;    // the first action's arguments
    const wchar_t* endBoundary;  // the first trigger's end, "" when it has none
};

// True for a task this program registered from any folder: author "Orvanta", one program action that
// starts a Calendar.exe with an alert argument text.
bool IsAlertTask(const TaskFacts& task);
// True when the boundary ("2035-12-31T20:00:00", a zone after it is not read) is not later than now;
// false for an empty or unreadable one.
bool BoundaryPassed(const wchar_t* boundary, const SYSTEMTIME& now);
// Fills alert from a task of this program whose end has not passed; false for any other task.
bool ReadAlertTask(const TaskFacts& task, const SYSTEMTIME& now, PendingAlert* alert);
// Earliest first; alerts of one moment by task name ("…00" before "…00-2" before "…00-10").
void SortPendingAlerts(PendingAlerts* list);

// Reads the alerts still to come from the Task Scheduler into list, sorted; the failing step's
// HRESULT when it cannot be asked (the list is then empty).
HRESULT ReadPendingAlerts(PendingAlerts* list);
// Deletes the alert's task. S_OK also when the task is gone already, or when its name now holds
// another alert, which is left alone; otherwise the HRESULT of the step that failed.
HRESULT DeletePendingAlert(const PendingAlert& alert);
