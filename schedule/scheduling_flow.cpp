#include "scheduling_flow.h"

#include <commctrl.h>

#include "alert_request.h"
#include "alert_scripts.h"
#include "confirm_dialog.h"
#include "register_com.h"
#include "task_service.h"
#include "app/app_state.h"
#include "common/bounded_format.h"
#include "res/resource_ids.h"
#include "scripts/script_lock.h"
#include "scripts/script_runner.h"
#include "settings/schedule_method.h"

static const char CANCELED_TEXT[] = "Canceled!";
static const char NOT_REGISTERED_HEAD[] = "The alert was not registered!\n";
static const char UNCONFIRMED_HEAD[] = "The registration could not be confirmed!\n";
static const char NOT_REGISTERED_REASON[] = "The %s method did not create the task in the Task Scheduler.";
static const char UNCONFIRMED_REASON[] =
    "The Task Scheduler could not be asked whether the %s method created the task.";
static const char STILL_RUNNING_REASON[] = "The %s method had not finished after 30 seconds.";
static const char NOT_RUN_REASON[] = "The %s method did not run its script.";
static const char SCRIPT_BUSY_REASON[] =
    "The script of an earlier alert is still running. Try again when it has finished.";
static const char UNKNOWN_METHOD_REASON[] = "The schedule method in the settings file is unknown.";
static const char MOMENT_PASSED_TEXT[] = "The alert time has already passed!\nPick a later date or time.";
static const char PWSH7_MISSING_TEXT[] =
    "PowerShell 7 was not found!\ntherefore the schedule task was not created.\nScheduling again will use C.";
static const DWORD POLL_MS = 50;

static const wchar_t SHUTDOWN_REASON[] = L"Registering an alert";

static bool waitingForScript;
static bool schedulingUnderWay;

bool IsWaitingForScript()
{
    return waitingForScript;
}

bool IsSchedulingUnderWay()
{
    return schedulingUnderWay;
}

// From "Confirmed" until the outcome is known, Windows shows the reason to a user who ends the
// session, and the calendar answers that it may not end yet.
static void BeginScheduling(HWND window)
{
    schedulingUnderWay = true;
    ShutdownBlockReasonCreate(window, SHUTDOWN_REASON);
}

static void EndScheduling(HWND window)
{
    schedulingUnderWay = false;
    if (IsWindow(window)) ShutdownBlockReasonDestroy(window);
}

// The lock on the script files of the program's folder, opened at the first scheduling by a script.
static HANDLE scriptLock;
// A host of this process still running when its scheduling stopped waiting for it: the lock stays
// taken, and its script in place, until it ends.
static ScriptProcess lingeringScript;
static bool lingeringDeletesScript;
static UINT_PTR lingeringTimer;
static const UINT LINGERING_POLL_MS = 500;

// Only the time of day counts; BuildAlertRequest puts it on the saved start date.
static void ReadAlertTime(HWND window)
{
    SendMessageA(GetDlgItem(window, IDC_TIMEPICK), DTM_GETSYSTEMTIME, 0, (LPARAM)&g_app.alertTime);
}

static bool IsUserInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// While the calendar waits for a script: input held off, a wait cursor, the windows painted.
static HCURSOR BeginScriptWait(HWND window)
{
    waitingForScript = true;
    EnableWindow(window, FALSE);
    return SetCursor(LoadCursorW(NULL, (LPCWSTR)IDC_WAIT));
}

static void EndScriptWait(HWND window, HCURSOR previous)
{
    SetCursor(previous);
    if (IsWindow(window)) EnableWindow(window, TRUE);
    waitingForScript = false;
}

// Keeps the windows painted while input is held off. False once WM_QUIT has come (it is posted
// again for the loop that ends the program).
static bool PumpWithoutInput()
{
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage((int)message.wParam);
            return false;
        }
        if (IsUserInput(message.message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

enum ScriptOutcome {
    SCRIPT_REGISTERED,  // the task asked for is in the Task Scheduler
    SCRIPT_NOT_REGISTERED,
    SCRIPT_UNCONFIRMED,    // the Task Scheduler could not be asked
    SCRIPT_STILL_RUNNING,  // not registered yet, and a process of the script still ran at the deadline
    SCRIPT_NOT_RUN,        // not written whole, or PowerShell 7 missing: a box has said so
    SCRIPT_BUSY,           // the script files were still another scheduling's at the deadline
};

// The task this scheduling asked for.
struct AskedScriptTask {
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];
    AskedTask task;
};

static void DescribeAskedTask(AskedScriptTask* asked)
{
    BuildAlertArguments(g_request, asked->arguments, ALERT_ARGUMENTS_ROOM);
    asked->task = {g_request.registeredNameW, g_app.programPathW, asked->arguments, g_request.startBoundaryW};
}

// Another alert for the same moment keeps its task: this one is registered under a name of its own.
static void ChooseRegisteredName()
{
    AskedScriptTask alert;
    DescribeAskedTask(&alert);
    alert.task.name = g_request.stampW;
    ChooseTaskName(alert.task, g_request.registeredNameW, REQUEST_TEXT_ROOM);
}

// The wait for a script's task, looked at every POLL_MS by the calendar's loop, or to its end by
// the end of the session.
struct ScriptWait {
    ScriptProcess* script;
    bool deletesScript;
    AskedScriptTask asked;
    TaskLookup lookup;
    bool reachable;
    DWORD start;
    bool registered;
    bool ended;
    bool over;
};

static ScriptWait* activeWait;

// One look: true once the wait is over.
static bool LookAtScriptTask(ScriptWait& wait)
{
    if (wait.over) return true;
    wait.ended = ScriptProcessesEnded(*wait.script);
    // Looked at after the end too: the script may have registered just before it ended.
    if (wait.reachable && !wait.registered) wait.registered = TaskIsTheOneAsked(wait.lookup, wait.asked.task);
    wait.over =
        wait.ended || (wait.registered && !wait.deletesScript) || GetTickCount() - wait.start > SCRIPT_DEADLINE_MS;
    return wait.over;
}

// Waits until the task asked for exists; for a method that deletes its script also until every
// process of the script has ended, since the script may be read until then. Gives up when the
// processes have all ended, or at the deadline: then SCRIPT_STILL_RUNNING, unless the task is
// already there, and *ended false either way, so that the caller leaves the script in place. Also
// ends when the calendar window has gone or WM_QUIT came.
static ScriptOutcome WaitForScriptTask(HWND window, ScriptProcess& script, bool deletesScript, bool* ended)
{
    ScriptWait wait = {};
    wait.script = &script;
    wait.deletesScript = deletesScript;
    DescribeAskedTask(&wait.asked);
    wait.reachable = OpenTaskLookup(wait.lookup);
    wait.start = GetTickCount();
    activeWait = &wait;
    HCURSOR previous = BeginScriptWait(window);
    while (!LookAtScriptTask(wait)) {
        // Wake at once when the first process ends: a script usually ends right after registering.
        bool running = WaitForSingleObject(script.process, 0) == WAIT_TIMEOUT;
        MsgWaitForMultipleObjects(running ? 1 : 0, &script.process, FALSE, POLL_MS, QS_ALLINPUT);
        if (!PumpWithoutInput() || !IsWindow(window)) break;
    }
    activeWait = NULL;
    CloseTaskLookup(wait.lookup);
    EndScriptWait(window, previous);
    *ended = wait.ended;
    if (wait.registered) return SCRIPT_REGISTERED;
    if (!wait.ended) return SCRIPT_STILL_RUNNING;
    return wait.reachable ? SCRIPT_NOT_REGISTERED : SCRIPT_UNCONFIRMED;
}

void FinishSchedulingBeforeSessionEnds()
{
    if (!activeWait) return;
    while (!LookAtScriptTask(*activeWait)) {
        bool running = WaitForSingleObject(activeWait->script->process, 0) == WAIT_TIMEOUT;
        if (running)
            WaitForSingleObject(activeWait->script->process, POLL_MS);
        else
            Sleep(POLL_MS);
    }
}

static const char* ScriptOutcomeReason(ScriptOutcome outcome)
{
    switch (outcome) {
    case SCRIPT_UNCONFIRMED:
        return UNCONFIRMED_REASON;
    case SCRIPT_STILL_RUNNING:
        return STILL_RUNNING_REASON;
    case SCRIPT_NOT_RUN:
        return NOT_RUN_REASON;
    case SCRIPT_BUSY:
        return SCRIPT_BUSY_REASON;
    default:
        return NOT_REGISTERED_REASON;
    }
}

static void ReportScriptOutcome(HWND window, ScriptOutcome outcome, const MethodInfo& method)
{
    // The writer, the PowerShell 7 check and the runner have told the user why the script did not run.
    if (outcome == SCRIPT_NOT_RUN) return;
    if (outcome == SCRIPT_REGISTERED) {
        MessageBoxA(NULL, TASK_REGISTERED_TEXT, CREATE_ALERT_CAPTION, MB_OK | MB_ICONINFORMATION);
        return;
    }
    char reason[200] = {};
    FormatA(reason, sizeof(reason), ScriptOutcomeReason(outcome), method.name);
    char text[300] = {};
    bool notRegistered = outcome == SCRIPT_NOT_REGISTERED || outcome == SCRIPT_BUSY;
    FormatA(text, sizeof(text), "%s%s", notRegistered ? NOT_REGISTERED_HEAD : UNCONFIRMED_HEAD, reason);
    UINT icon = outcome == SCRIPT_NOT_REGISTERED ? MB_ICONERROR : MB_ICONWARNING;
    MessageBoxA(window, text, CREATE_ALERT_CAPTION, MB_OK | icon);
}

// The lingering host has ended: its script goes where its method deletes it, and the lock is free.
static void FinishLingeringScript()
{
    if (lingeringDeletesScript) DeleteScripts();
    CloseScriptProcess(&lingeringScript);
    if (lingeringTimer) KillTimer(NULL, lingeringTimer);
    lingeringTimer = 0;
    ReleaseMutex(scriptLock);
}

static void CALLBACK OnLingeringTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (lingeringScript.process && ScriptProcessesEnded(lingeringScript)) FinishLingeringScript();
}

// Waits until this process's lingering host has ended and the script files' lock is ours, with
// input held off; false when either still holds at the deadline. Without a lock to be had (no
// named objects), the scheduling goes on unguarded rather than not at all.
static bool TakeScriptTurn(HWND window)
{
    if (!scriptLock) scriptLock = OpenScriptLock(g_app.programPathW);
    if (!scriptLock) return true;
    if (!lingeringScript.process) {
        DWORD state = WaitForSingleObject(scriptLock, 0);
        if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED) return true;
    }
    HCURSOR previous = BeginScriptWait(window);
    DWORD start = GetTickCount();
    bool ours = false;
    for (;;) {
        if (lingeringScript.process && ScriptProcessesEnded(lingeringScript)) FinishLingeringScript();
        // A wait on the lock takes it when it is free; an abandoned lock is ours as well.
        DWORD woken =
            MsgWaitForMultipleObjects(lingeringScript.process ? 0 : 1, &scriptLock, FALSE, POLL_MS, QS_ALLINPUT);
        if (!lingeringScript.process && (woken == WAIT_OBJECT_0 || woken == WAIT_ABANDONED_0)) {
            ours = true;
            break;
        }
        if (GetTickCount() - start > SCRIPT_DEADLINE_MS) break;
        if (!PumpWithoutInput() || !IsWindow(window)) break;
    }
    EndScriptWait(window, previous);
    return ours;
}

static void ReleaseScriptTurn()
{
    if (scriptLock) ReleaseMutex(scriptLock);
}

// Frees the lock, unless the script's host still runs: then the host is kept, and the lock stays
// taken until a timer on this thread sees it end.
static void EndScriptTurn(ScriptProcess* script, bool ended, bool deletesScript)
{
    if (!ended && script->process) {
        lingeringScript = *script;
        *script = ScriptProcess{NULL, NULL};
        lingeringDeletesScript = deletesScript;
        lingeringTimer = SetTimer(NULL, 0, LINGERING_POLL_MS, OnLingeringTimer);
        return;
    }
    CloseScriptProcess(script);
    ReleaseScriptTurn();
}

static ScriptOutcome WriteAndRunScript(HWND window, const MethodInfo& method)
{
    ScriptFileResult written = method.script == SCRIPT_KIND_VBS ? WriteVbsScript() : WritePs1Script();
    // A script cut short is not run: its box has told the user, and the part is gone.
    if (written == SCRIPT_FILE_WRITE_FAILED) {
        ReleaseScriptTurn();
        return SCRIPT_NOT_RUN;
    }

    if (method.needsPwsh7 && !IsPwsh7Installed()) {
        ReleaseScriptTurn();
        MessageBoxA(window, PWSH7_MISSING_TEXT, PWSH7_CHECK_CAPTION, MB_ICONERROR);
        FallBackToComMethod();
        return SCRIPT_NOT_RUN;  // the script stays; the next scheduling by a deleting method removes it
    }

    ScriptProcess script = {NULL, NULL};
    ScriptStart start = RunScript(method.code, &script);
    bool ended = true;
    ScriptOutcome outcome = start == SCRIPT_STARTED ? WaitForScriptTask(window, script, !method.keepsScript, &ended)
                                                    : SCRIPT_NOT_REGISTERED;
    // Read again: the runner falls back to C when PowerShell 7 went missing since the check above,
    // and a script that was never run is deleted then.
    const MethodInfo* now = FindMethod(g_app.method);
    bool deletesScript = now && !now->keepsScript;
    // A script whose host still runs stays until the host has ended.
    if (deletesScript && ended) DeleteScripts();
    EndScriptTurn(&script, ended, deletesScript);
    // RunScript's own box already says that nothing was scheduled when PowerShell 7 was missing.
    return start == SCRIPT_PWSH7_MISSING ? SCRIPT_NOT_RUN : outcome;
}

// No two schedulings of the program's folder, in this process or another, write, run or delete the
// script files at once; the name is chosen under the same lock, so that two alerts for one moment
// get two names. SCRIPT_BUSY when nothing was tried: the lock was still held at the deadline.
static ScriptOutcome RegisterByScript(HWND window, const MethodInfo& method)
{
    if (!TakeScriptTurn(window)) return SCRIPT_BUSY;
    ChooseRegisteredName();
    return WriteAndRunScript(window, method);
}

struct QuietComOutcome {
    bool registered;
    char* why;
    size_t room;
};

static void KeepComOutcome(const ComOutcome& outcome, void* context)
{
    QuietComOutcome* quiet = (QuietComOutcome*)context;
    quiet->registered = outcome.failureText == NULL;
    if (!quiet->registered) FormatComFailure(outcome, quiet->why, quiet->room);
}

bool RegisterAlertQuietly(HWND window, char* why, size_t room)
{
    FormatA(why, room, "%s", "");
    const MethodInfo* method = FindMethod(g_app.method);
    if (!method) {
        FormatA(why, room, "%s", UNKNOWN_METHOD_REASON);
        return false;
    }
    if (method->script == SCRIPT_KIND_NONE) {
        QuietComOutcome quiet = {false, why, room};
        ChooseRegisteredName();
        RegisterTaskComReporting(KeepComOutcome, &quiet);
        return quiet.registered;
    }
    ScriptOutcome outcome = RegisterByScript(window, *method);
    if (outcome != SCRIPT_REGISTERED) FormatA(why, room, ScriptOutcomeReason(outcome), method->name);
    return outcome == SCRIPT_REGISTERED;
}

// A moment already past (AM picked for PM, an earlier day left selected) is told before anything
// is typed; the button stays enabled for the corrected time.
static bool WarnIfMomentPassed(HWND window)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    if (!AlertMomentHasPassed(g_app.alertTime, now)) return false;
    MessageBoxA(window, MOMENT_PASSED_TEXT, CREATE_ALERT_CAPTION, MB_OK | MB_ICONWARNING);
    return true;
}

INT_PTR OnScheduleButton(HWND window)
{
    ReadAlertTime(window);
    BuildAlertRequest();
    if (WarnIfMomentPassed(window)) return FALSE;
    int confirmed = ShowConfirmDialog(window);
    // The session ended while the dialog was open: the window went with it, and nothing is registered.
    if (!IsWindow(window)) return TRUE;
    if (confirmed == CONFIRM_CANCELED) {
        MessageBoxA(NULL, CANCELED_TEXT, CREATE_ALERT_CAPTION, MB_OK);
        return FALSE;  // the button stays enabled: the user may try again at once
    }
    // The method is read once here: it changes during the scheduling only by a fall-back to C. Its
    // row is always found: the settings file, the method dialog and the fall-back write only codes
    // of the table.
    const MethodInfo* method = FindMethod(g_app.method);
    BeginScheduling(window);
    if (!method || method->script == SCRIPT_KIND_NONE) {
        ChooseRegisteredName();
        RegisterTaskCom();
        EndScheduling(window);
    } else {
        ScriptOutcome outcome = RegisterByScript(window, *method);
        EndScheduling(window);
        // Once the session has ended with the window, nobody is there to be told.
        if (IsWindow(window)) ReportScriptOutcome(window, outcome, *method);
        if (outcome == SCRIPT_BUSY) return FALSE;  // nothing was tried: the button stays enabled
    }
    EnableWindow(GetDlgItem(window, IDC_SCHEDULE), FALSE);
    return TRUE;
}
