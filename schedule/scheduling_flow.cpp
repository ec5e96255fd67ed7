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
#include "scripts/script_runner.h"
#include "settings/schedule_method.h"

static const char CANCELED_TEXT[] = "Canceled!";
static const char NOT_REGISTERED_TEXT[] =
    "The alert was not registered!\nThe %s method did not create the task in the Task Scheduler.";
static const char UNCONFIRMED_TEXT[] =
    "The registration could not be confirmed!\nThe Task Scheduler could not be asked whether the %s method "
    "created the task.";
static const char STILL_RUNNING_TEXT[] =
    "The registration could not be confirmed!\nThe %s method had not finished after 30 seconds.";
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
};

// The task this scheduling asked for.
struct AskedScriptTask {
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];
    AskedTask task;
};

static void DescribeAskedTask(AskedScriptTask* asked)
{
    BuildAlertArguments(g_request, asked->arguments, ALERT_ARGUMENTS_ROOM);
    asked->task = {g_request.stampW, g_app.programPathW, asked->arguments, g_request.startBoundaryW};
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
    waitingForScript = true;
    EnableWindow(window, FALSE);
    HCURSOR previous = SetCursor(LoadCursorW(NULL, (LPCWSTR)IDC_WAIT));
    while (!LookAtScriptTask(wait)) {
        // Wake at once when the first process ends: a script usually ends right after registering.
        bool running = WaitForSingleObject(script.process, 0) == WAIT_TIMEOUT;
        MsgWaitForMultipleObjects(running ? 1 : 0, &script.process, FALSE, POLL_MS, QS_ALLINPUT);
        if (!PumpWithoutInput() || !IsWindow(window)) break;
    }
    activeWait = NULL;
    CloseTaskLookup(wait.lookup);
    SetCursor(previous);
    if (IsWindow(window)) EnableWindow(window, TRUE);
    waitingForScript = false;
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

static void ReportScriptOutcome(HWND window, ScriptOutcome outcome, const MethodInfo& method)
{
    if (outcome == SCRIPT_REGISTERED) {
        MessageBoxA(NULL, TASK_REGISTERED_TEXT, CREATE_ALERT_CAPTION, MB_OK | MB_ICONINFORMATION);
        return;
    }
    char text[200] = {};
    const char* format = outcome == SCRIPT_UNCONFIRMED     ? UNCONFIRMED_TEXT
                         : outcome == SCRIPT_STILL_RUNNING ? STILL_RUNNING_TEXT
                                                           : NOT_REGISTERED_TEXT;
    FormatA(text, sizeof(text), format, method.name);
    UINT icon = outcome == SCRIPT_NOT_REGISTERED ? MB_ICONERROR : MB_ICONWARNING;
    MessageBoxA(window, text, CREATE_ALERT_CAPTION, MB_OK | icon);
}

static void RegisterByScript(HWND window, const MethodInfo& method)
{
    ScriptFileResult written = method.script == SCRIPT_KIND_VBS ? WriteVbsScript() : WritePs1Script();
    // A script cut short is not run: its box has told the user, and the part is gone.
    if (written == SCRIPT_FILE_WRITE_FAILED) return;

    if (method.needsPwsh7 && !IsPwsh7Installed()) {
        MessageBoxA(window, PWSH7_MISSING_TEXT, PWSH7_CHECK_CAPTION, MB_ICONERROR);
        FallBackToComMethod();
        return;  // the script stays; the next scheduling by a deleting method removes it
    }

    ScriptProcess script;
    ScriptStart start = RunScript(method.code, &script);
    bool ended = true;
    ScriptOutcome outcome = start == SCRIPT_STARTED ? WaitForScriptTask(window, script, !method.keepsScript, &ended)
                                                    : SCRIPT_NOT_REGISTERED;
    CloseScriptProcess(&script);
    EndScheduling(window);
    // Read again: the runner falls back to C when PowerShell 7 went missing since the check above,
    // and a script that was never run is deleted then.
    const MethodInfo* now = FindMethod(g_app.method);
    // A script whose host still runs stays: the next scheduling writes over it.
    if (now && !now->keepsScript && ended) DeleteScripts();
    // RunScript's own box already says that nothing was scheduled when PowerShell 7 was missing;
    // once the session has ended with the window, nobody is there to be told.
    if (start != SCRIPT_PWSH7_MISSING && IsWindow(window)) ReportScriptOutcome(window, outcome, method);
}

INT_PTR OnScheduleButton(HWND window)
{
    ReadAlertTime(window);
    BuildAlertRequest();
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
    if (!method || method->script == SCRIPT_KIND_NONE)
        RegisterTaskCom();
    else
        RegisterByScript(window, *method);
    EndScheduling(window);
    EnableWindow(GetDlgItem(window, IDC_SCHEDULE), FALSE);
    return TRUE;
}
