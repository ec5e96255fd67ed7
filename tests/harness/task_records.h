// The Task Scheduler stand-in as the tests use it: registered for every process in the test
// prefix, recording into a fresh folder that TASKSTUB_DIR names for this process and its children.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "task_start.h"
#include "ui.h"

// The names of the tasks whose records the stand-in keeps in this folder ("<name>.xml"), without
// the registration records beside them ("<name>.call.xml").
std::vector<std::wstring> RecordedTaskNames(const std::wstring& folder);

// What in a stored task breaks the rules of the Task Scheduler's published task schema, as far as
// the program's tasks use it ("" when nothing does): the root element and its namespace, each part
// of the task at most once and its actions present, the kinds of trigger and their number, the
// elements of each trigger in the schema's order with none foreign, boundaries as xs:dateTime,
// durations as xs:duration, booleans, a logon trigger's user as a non-empty text; a calendar
// trigger's start boundary and its one schedule (by day: an interval of 1 to 365 days; by week: 1
// to 52 weeks and weekdays; by month: days 1 to 31 or "Last", and months), each weekday and month at
// most once; the settings, each at most once in any order (an xs:all group) and none foreign, their
// booleans, durations (ExecutionTimeLimit, DeleteExpiredTaskAfter, the idle ones), the
// multiple-instances policy one of Parallel, Queue, IgnoreNew and StopExisting, and a priority of 0 to
// 10; and the actions' context naming one of the principals, whose ids are unique.
std::wstring TaskSchemaFaults(const std::wstring& xml);

// The moment moved on by whole minutes (back when negative), with calendar carry.
SYSTEMTIME MinutesAfter(const SYSTEMTIME& moment, long long minutes);
// The moment as a task's boundary, "2035-03-10T09:15:00".
std::wstring BoundaryText(const SYSTEMTIME& moment);
// What is wrong with the stored task of an alert at this moment for this user ("" when nothing): a
// time trigger first and then a logon trigger for the user, no other trigger, both enabled, from the
// moment to 30 days after it, the multiple-instances policy at IgnoreNew, no time limit (PT0S), and
// the whole record within the task schema (TaskSchemaFaults).
std::wstring AlertTriggerFaults(const std::wstring& xml, const SYSTEMTIME& moment, const std::wstring& user);

// The user this test runs as, in the form the service stores in a logon trigger ("DOMAIN\\user"),
// as the service resolves it; "" when it cannot be had.
std::wstring ThisUserAsStored();

class StandInScheduler {
public:
    StandInScheduler();
    ~StandInScheduler();
    StandInScheduler(const StandInScheduler&) = delete;
    StandInScheduler& operator=(const StandInScheduler&) = delete;

    bool Ok() const { return ok_; }
    const std::wstring& Folder() const { return folder_; }
    bool HasTask(const std::wstring& name) const;
    // The whole record of the task, as the service stores it ("" when there is none).
    std::wstring Record(const std::wstring& name) const;
    // The names of the tasks it holds: its task records, not the registration records beside them.
    std::vector<std::wstring> TaskNames() const { return RecordedTaskNames(folder_); }
    // Text of one element of the recorded task (path as XmlElementText takes it), or "<absent>".
    std::wstring Field(const std::wstring& name, const wchar_t* path) const;
    std::wstring CallField(const std::wstring& name, const wchar_t* path) const;
    long LiveObjects() const;
    // What the command interpreter and script host stand-ins recorded in this folder, a line for
    // each call or run, for a test to show when it fails.
    std::wstring ScriptEvidence() const;
    // Makes the next service objects fail this step with this HRESULT ("" for none).
    void FailStep(const wchar_t* stepAndHresult);
    // Starts the recorded task now as the Task Scheduler does when its trigger fires (see
    // task_start.h); S_OK with the process started, or the service's refusal and nothing started.
    // While an instance of it runs, its multiple-instances policy decides: IgnoreNew drops the start
    // (SCHED_E_ALREADY_RUNNING), Queue holds it back (SCHED_S_TASK_QUEUED, see QueuedStartsCome),
    // Parallel starts another, StopExisting stops the running ones first.
    HRESULT StartTask(const std::wstring& name, ui::Process* process) const;
    // So much time passes on the stand-in's clock: each running instance whose task's time limit
    // (ExecutionTimeLimit, PT72H unless set, PT0S none) has been reached is stopped as the service
    // stops it, its windows closed and then its process ended. The tasks stopped, one name each.
    std::vector<std::wstring> TimePasses(long long seconds) const;
    // The starts held back by the policy Queue whose task no longer runs start now, one for each
    // such task (the next waits for that one to end); their names come back, each with its process.
    std::vector<std::wstring> QueuedStartsCome(std::vector<std::unique_ptr<ui::Process>>* started) const;
    int QueuedStarts(const std::wstring& name) const;
    // The machine runs on battery (or on mains again) for the next StartTask.
    bool SetOnBattery(bool onBattery) const;
    // From now on the caller is a standard user (or an administrator again): the service refuses
    // it a logon trigger for no user or for another user (E_ACCESSDENIED).
    bool SetStandardUser(bool standardUser) const;
    // The user ("DOMAIN\\user", or any form the service resolves) logs on at this local moment: the
    // tasks whose logon trigger that logon fires are started as the service starts them. Their names
    // come back, each with its process in `started` when it could be started.
    // The stand-in's "now" for the next run times it answers (the machine's clock again: nullptr).
    bool SetClock(const SYSTEMTIME* localMoment) const;
    // The local moment comes: the tasks whose calendar trigger fires then are started as the service
    // starts them. Their names come back, each with its process in `started` when it could be started.
    std::vector<std::wstring> CalendarMomentComes(const SYSTEMTIME& moment,
                                                  std::vector<std::unique_ptr<ui::Process>>* started) const;
    std::vector<std::wstring> UserLogsOn(const std::wstring& user, const SYSTEMTIME& moment,
                                         std::vector<std::unique_ptr<ui::Process>>* started) const;

private:
    // The service's start of the task by the plan, after its multiple-instances policy has let it.
    HRESULT Launch(const std::wstring& name, const TaskStartPlan& plan, ui::Process* process) const;

    std::wstring folder_;
    bool ok_ = false;
};

// The stand-in served to this process alone, in the multithreaded apartment that the thread which
// made the holder keeps joined, recording into a fresh folder that TASKSTUB_DIR names. The failures
// a test may inject (TASKSTUB_FAIL, TASKSTUB_DELETE_FAIL, TASKSTUB_READ_FAIL) are cleared when it is
// made and when it ends. For tests that call the Task Scheduler's interfaces, or the program's
// registration, in their own process.
class InProcessScheduler {
public:
    InProcessScheduler();
    ~InProcessScheduler();
    InProcessScheduler(const InProcessScheduler&) = delete;
    InProcessScheduler& operator=(const InProcessScheduler&) = delete;

    bool Ok() const { return ok_; }
    const wchar_t* Dir() const { return folder_.c_str(); }
    const wchar_t* DllPath() const { return dll_; }

private:
    std::wstring folder_;
    wchar_t dll_[MAX_PATH] = {};
    DWORD cookie_ = 0;
    bool joined_ = false;
    bool ok_ = false;
};

// Runs a command line and returns its exit code (or -1000 when it did not end in the time, scaled;
// it is then ended, with whatever it started).
int RunAndWait(const std::wstring& commandLine, DWORD timeoutMs = ui::DEFAULT_WAIT_MS);

// The PowerShell stand-ins at Windows PowerShell's and PowerShell 7's fixed paths in the test
// prefix, for the life of the object (Wine's own powershell.exe comes back afterwards). They record
// each call in the stand-in scheduler's folder and, when `registers`, register the script's task.
class PowerShellStandIns {
public:
    PowerShellStandIns(bool pwsh7Present, bool registers);
    ~PowerShellStandIns();
    PowerShellStandIns(const PowerShellStandIns&) = delete;
    PowerShellStandIns& operator=(const PowerShellStandIns&) = delete;
    bool Ok() const { return ok_; }
    // One line per call: the command line, a tab, and "[console without window]" (what
    // CREATE_NO_WINDOW gives), "[console window]" or "[no console]".
    std::vector<std::wstring> Calls(const StandInScheduler& scheduler) const;

private:
    bool ok_ = false;
    bool pwsh7_ = false;
};

// The command-interpreter stand-in as cmd.exe in the test prefix's system folder, where Windows'
// own is, for the life of the object (Wine's own cmd comes back afterwards), with the script host
// stand-in behind it, so that "cmd /c" opens the program's .vbs as Windows would. Its calls are
// read with CmdCalls: the command line, a tab, the program or document it found, a tab and the
// current folder it was started in.
class CmdStandIn {
public:
    CmdStandIn();
    ~CmdStandIn();
    CmdStandIn(const CmdStandIn&) = delete;
    CmdStandIn& operator=(const CmdStandIn&) = delete;
    bool Ok() const { return ok_; }
    static std::wstring Path();  // cmd.exe in the system folder

private:
    bool ok_ = false;
};
std::vector<std::wstring> CmdCalls(const StandInScheduler& scheduler);
// The lines of a record that the stand-ins append to (UTF-16, one call a line); none when absent.
std::vector<std::wstring> ReadCalls(const std::wstring& path);

// The record of a series the program registered, as the service holds it: a task of author "Orvanta"
// with one program action (BuildForeignTaskXml's), its one trigger a calendar trigger from `start`
// with the schedule element given ("<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>"),
// no end boundary. "" when it cannot be built.
std::wstring SeriesTaskXml(const std::wstring& program, const SYSTEMTIME& start, const std::wstring& schedule,
                           const std::wstring& arguments);
