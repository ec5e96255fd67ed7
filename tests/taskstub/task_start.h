// Starting a recorded task as the Task Scheduler does when its trigger fires, and ending it as the
// service does at a time limit. Reads the stand-in's own record (<dir>\<name>.xml).
//
// What the service does, and so the stand-in:
// - It refuses a task whose settings disable it (SCHED_E_TASK_DISABLED), one whose trigger's end
//   boundary has passed (SCHED_E_PAST_END_BOUNDARY), and, while the machine runs on battery, one
//   whose settings disallow a start on battery (DisallowStartIfOnBatteries, true in a new
//   definition): HRESULT_FROM_WIN32(ERROR_REQUEST_REFUSED), the "last run result" Windows shows.
// - It expands environment variables in the action's path, arguments and working directory, with
//   the user's environment, as ExpandEnvironmentStrings does: "%NAME%" of a defined variable (in any
//   case) becomes its value; "%NAME%" of no variable stays whole, and the search for the next name
//   begins after it, so "%NO_SUCH%PATH%" stays as it is.
// - The program is the action's path (quotes around it removed); the command line is the path in
//   double quotes, then, when there are arguments, one blank and the arguments exactly as they stand.
// - Without a working directory the program starts in the system folder.
// - A start while an instance of the task runs goes by the task's MultipleInstancesPolicy: IgnoreNew
//   (the default) drops it, Parallel starts another instance, Queue holds it until the running ones
//   have ended, StopExisting stops the running ones first.
// - It stops an instance once the task's ExecutionTimeLimit (PT72H when none is set; a zero duration,
//   PT0S, never) has passed since the instance started: WM_CLOSE to its windows, then the process ended.
#pragma once

#include <windows.h>
#include <taskschd.h>

#include <string>
#include <vector>

HRESULT const SCHED_E_TASK_DISABLED_STUB = static_cast<HRESULT>(0x80041326L);
HRESULT const SCHED_E_PAST_END_BOUNDARY_STUB = static_cast<HRESULT>(0x8004131EL);
HRESULT const SCHED_E_REFUSED_ON_BATTERY_STUB = HRESULT_FROM_WIN32(ERROR_REQUEST_REFUSED);
// A task with no record, or a record without an exec action.
HRESULT const SCHED_E_TASK_NOT_FOUND_STUB = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
// A start dropped because an instance runs (IgnoreNew), and one held back until it ends (Queue).
HRESULT const SCHED_E_ALREADY_RUNNING_STUB = static_cast<HRESULT>(0x8004131FL);
HRESULT const SCHED_S_TASK_QUEUED_STUB = static_cast<HRESULT>(0x00041325L);

// How the service would start the task.
struct TaskStartPlan {
    std::wstring program;           // the expanded path, as CreateProcess's application name
    std::wstring commandLine;       // "\"<program>\" <arguments>"
    std::wstring workingDirectory;  // the expanded working directory, or the system folder
};

// Whether the stand-in's machine runs on battery (a marker in the record folder), until it is set again.
bool TaskStubSetOnBattery(const wchar_t* dir, bool onBattery);
bool TaskStubOnBattery(const wchar_t* dir);

// Whether the caller of the stand-in of this record folder is a standard user, not an administrator
// (a marker in the folder), until it is set again. The registration matrix of logon triggers
// applies to such a caller: a logon trigger for no user or for another user is refused with
// E_ACCESSDENIED.
bool TaskStubSetStandardUser(const wchar_t* dir, bool standardUser);
bool TaskStubStandardUser(const wchar_t* dir);

// A user as a logon trigger names it ("DOMAIN\user", "user" or a SID string), resolved as the
// service resolves it: the account's SID and the "DOMAIN\user" form the service stores. False when
// no account has that name (the service refuses it with HRESULT_FROM_WIN32(ERROR_NONE_MAPPED)).
bool TaskStubResolveUser(const std::wstring& user, std::vector<BYTE>* sid, std::wstring* stored);
// The SID of the user this process runs as.
bool TaskStubCallerSid(std::vector<BYTE>* sid);

// The plan for starting the recorded task now, or the service's refusal.
HRESULT TaskStubPlanStart(const wchar_t* dir, const wchar_t* name, TaskStartPlan* plan);

// The tasks that the user's logon at this local moment starts, by name: those enabled, with an
// enabled logon trigger for that user (or for any user) whose start boundary has passed and whose
// end boundary has not. The plan for starting one of them is TaskStubPlanLogonStart's.
std::vector<std::wstring> TaskStubTasksStartedByLogon(const wchar_t* dir, const std::wstring& user,
                                                      const SYSTEMTIME& localMoment);
HRESULT TaskStubPlanLogonStart(const wchar_t* dir, const wchar_t* name, TaskStartPlan* plan);

// The stand-in's clock: the local moment it takes for "now" when it answers a task's next run time,
// set by a test (a "clock" file in the record folder holding "YYYY-MM-DDTHH:MM:SS") until it is
// cleared (nullptr); without it the machine's local time.
bool TaskStubSetClock(const wchar_t* dir, const SYSTEMTIME* localMoment);
SYSTEMTIME TaskStubNow(const wchar_t* dir);

// The tasks whose calendar trigger fires at this local moment, by name: those enabled, with an
// enabled calendar trigger (calendar_rule.h) that has an occurrence at the moment. They start as
// TaskStubPlanStart plans, the end boundary judged at that moment.
std::vector<std::wstring> TaskStubTasksDueAt(const wchar_t* dir, const SYSTEMTIME& localMoment);
HRESULT TaskStubPlanStartAt(const wchar_t* dir, const wchar_t* name, const SYSTEMTIME& localMoment,
                            TaskStartPlan* plan);

// Ends a started task as the service does at its time limit: WM_CLOSE to each of the process's
// top-level windows, and, if it has not ended after graceMs, the process ended with
// SCHED_S_TASK_TERMINATED. True when it ended by the close.
bool TaskStubEndTask(DWORD processId, HANDLE process, DWORD graceMs);

// The stored task's multiple-instances policy (IgnoreNew when its record names none) and time limit
// (PT72H when its record has none), as the service reads them from its settings.
TASK_INSTANCES_POLICY TaskStubInstancesPolicy(const wchar_t* dir, const wchar_t* name);
std::wstring TaskStubExecutionTimeLimit(const wchar_t* dir, const wchar_t* name);

// What the service does with a start of the task while instances of it run, by its policy: S_OK when
// the start goes ahead (for StopExisting once the running instances have been stopped, each given
// graceMs to close), SCHED_E_ALREADY_RUNNING for IgnoreNew and SCHED_S_TASK_QUEUED for Queue (the start
// waits in the task's queue, task_instances.h), with nothing started.
HRESULT TaskStubAdmitStart(const wchar_t* dir, const wchar_t* name, DWORD graceMs);

// The moment at which an instance started at startedAt (local FILETIME ticks) reaches the limit, an
// xs:duration: years and months by the calendar, the rest by its seconds. False for a zero duration
// (no limit) and for a text that is no duration.
bool TaskStubLimitDeadline(const std::wstring& limit, ULONGLONG startedAt, ULONGLONG* deadline);

// The stand-in's clock moves on by that many seconds (from the machine's local time when no clock is
// set), and every running instance of a stored task whose time limit has been reached by then is
// stopped as the service stops it, each given graceMs to close. The names of the tasks stopped come
// back, one for each instance stopped.
std::vector<std::wstring> TaskStubTimePasses(const wchar_t* dir, LONGLONG seconds, DWORD graceMs);

// The plan for a start that waited in the queue, now that the task's instances have ended.
HRESULT TaskStubPlanQueuedStart(const wchar_t* dir, const wchar_t* name, TaskStartPlan* plan);
// The stored tasks, by name (their records, not the registration records beside them).
std::vector<std::wstring> TaskStubStoredTaskNames(const wchar_t* dir);
