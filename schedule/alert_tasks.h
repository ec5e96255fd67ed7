// The program's alerts among the Task Scheduler's tasks: telling them from other programs' tasks,
// listing them from the root folder (hidden ones too), and deleting one. The one way the calendar
// reads and deletes tasks; the marks it tells an alert by are alert_marks'.
#pragma once
#include <windows.h>

// What one task holds, as far as telling an alert of this program goes.
struct AlertTaskFacts {
    const wchar_t* name;
    const wchar_t* author;
    int actionCount;
    bool firstActionIsExec;
    const wchar_t* programPath;          // the first action's program
    const wchar_t* arguments;            // the first action's arguments
    const wchar_t* endBoundary;          // the first trigger's end, "" when it has none
    const wchar_t* startBoundary = L"";  // the first trigger's start: the alert's moment
    bool running = false;                // the Task Scheduler runs it now: the alert is on the screen
};

// True for a task this program registered, from any folder and under any file name: a name of the
// program's, author "Orvanta", and one program action that starts an .exe with an alert argument text.
bool IsAlertTask(const AlertTaskFacts& task);

// Called once for each alert of this program; the facts last for the call only.
typedef void (*AlertTaskVisitor)(const AlertTaskFacts& task, void* context);

// Visits every alert of this program in the root folder, hidden ones included, whether or not its end
// has passed. Other tasks are passed over by their names before anything else of them is read; a task
// that cannot be read is passed over. The HRESULT of the step that failed when the folder cannot be
// listed.
HRESULT ListAlertTasks(AlertTaskVisitor visit, void* context);

// The alert the user has answered, as this run of the program knows it.
struct AnsweredAlert {
    const wchar_t* arguments;    // as the task gave them, before anything of them is taken away
    const wchar_t* programPath;  // this program file's full path
    const wchar_t* keepName;     // NULL for none: the alert put off may have been registered again as itself
};

// Deletes the task that started the answered alert: an alert of this program whose arguments are
// exactly these and whose program is this very file (a copy in another folder holding the same
// alert keeps its own task), never one named keepName, and never a series' task (its arguments carry
// a rule): an occurrence answered, the series goes on. Only one: of several such tasks (the same
// alert registered twice), one the Task Scheduler runs now, else the first. S_OK when one is deleted,
// S_FALSE when none is there; otherwise the HRESULT of the step that failed. When the Task Scheduler
// refuses the deletion, the task is disabled in its stead so that no trigger starts it again, and
// *disabled says whether that worked.
HRESULT DeleteAnsweredAlert(const AnsweredAlert& answered, bool* disabled);

// Deletes the task of that name when it still holds the alert with these arguments. S_OK when it is
// deleted or gone already; S_FALSE when the name now holds another task, which is left alone;
// otherwise the HRESULT of the step that failed, also of reading the task to check it.
HRESULT DeleteAlertTask(const wchar_t* name, const wchar_t* arguments);
