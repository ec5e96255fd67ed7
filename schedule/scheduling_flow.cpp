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
static const char NOT_REGISTERED_HEAD[] = "The alert was not registered!\n";
static const char UNCONFIRMED_HEAD[] = "The registration could not be confirmed!\n";
static const char NOT_REGISTERED_REASON[] = "The %s method did not create the task in the Task Scheduler.";
static const char UNCONFIRMED_REASON[] =
    "The Task Scheduler could not be asked whether the %s method created the task.";
static const char STILL_RUNNING_REASON[] = "The %s method had not finished after 30 seconds.";
static const char NOT_RUN_REASON[] = "The %s method did not run its script.";
static const char UNKNOWN_METHOD_REASON[] = "The schedule method in the settings file is unknown.";
static const char PWSH7_MISSING_TEXT[] =
    "PowerShell 7 was not found!\ntherefore the schedule task was not created.\nScheduling again will use C.";
static const DWORD POLL_MS = 50;

static bool waitingForScript;

bool IsWaitingForScript()
{
    return waitingForScript;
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

// Keeps the windows painted while input is held off.
static void PumpWithoutInput()
{
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage((int)message.wParam);
            return;
        }
        if (IsUserInput(message.message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

enum ScriptOutcome {
    SCRIPT_REGISTERED,  // the task asked for is in the Task Scheduler
    SCRIPT_NOT_REGISTERED,
    SCRIPT_UNCONFIRMED,    // the Task Scheduler could not be asked
    SCRIPT_STILL_RUNNING,  // not registered yet, and a process of the script still ran at the deadline
    SCRIPT_NOT_RUN,        // not written whole, or PowerShell 7 missing: a box has said so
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

// Waits until the task asked for exists; for a method that deletes its script also until every
// process of the script has ended, since the script may be read until then. Gives up when the
// processes have all ended, or at the deadline: then SCRIPT_STILL_RUNNING, unless the task is
// already there, and *ended false either way, so that the caller leaves the script in place.
static ScriptOutcome WaitForScriptTask(HWND window, ScriptProcess& script, bool deletesScript, bool* ended)
{
    AskedScriptTask asked;
    DescribeAskedTask(&asked);
    TaskLookup lookup;
    bool reachable = OpenTaskLookup(lookup);
    waitingForScript = true;
    EnableWindow(window, FALSE);
    HCURSOR previous = SetCursor(LoadCursorW(NULL, (LPCWSTR)IDC_WAIT));
    DWORD start = GetTickCount();
    bool registered = false;
    for (;;) {
        *ended = ScriptProcessesEnded(script);
        // Looked at after the end too: the script may have registered just before it ended.
        if (reachable && !registered) registered = TaskIsTheOneAsked(lookup, asked.task);
        if (*ended || (registered && !deletesScript) || GetTickCount() - start > SCRIPT_DEADLINE_MS) break;
        // Wake at once when the first process ends: a script usually ends right after registering.
        bool running = WaitForSingleObject(script.process, 0) == WAIT_TIMEOUT;
        MsgWaitForMultipleObjects(running ? 1 : 0, &script.process, FALSE, POLL_MS, QS_ALLINPUT);
        PumpWithoutInput();
    }
    CloseTaskLookup(lookup);
    SetCursor(previous);
    EnableWindow(window, TRUE);
    waitingForScript = false;
    if (registered) return SCRIPT_REGISTERED;
    if (!*ended) return SCRIPT_STILL_RUNNING;
    return reachable ? SCRIPT_NOT_REGISTERED : SCRIPT_UNCONFIRMED;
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
    FormatA(text, sizeof(text), "%s%s", outcome == SCRIPT_NOT_REGISTERED ? NOT_REGISTERED_HEAD : UNCONFIRMED_HEAD,
            reason);
    UINT icon = outcome == SCRIPT_NOT_REGISTERED ? MB_ICONERROR : MB_ICONWARNING;
    MessageBoxA(window, text, CREATE_ALERT_CAPTION, MB_OK | icon);
}

static ScriptOutcome RegisterByScript(HWND window, const MethodInfo& method)
{
    ScriptFileResult written = method.script == SCRIPT_KIND_VBS ? WriteVbsScript() : WritePs1Script();
    // A script cut short is not run: its box has told the user, and the part is gone.
    if (written == SCRIPT_FILE_WRITE_FAILED) return SCRIPT_NOT_RUN;

    if (method.needsPwsh7 && !IsPwsh7Installed()) {
        MessageBoxA(window, PWSH7_MISSING_TEXT, PWSH7_CHECK_CAPTION, MB_ICONERROR);
        FallBackToComMethod();
        return SCRIPT_NOT_RUN;  // the script stays; the next scheduling by a deleting method removes it
    }

    ScriptProcess script;
    ScriptStart start = RunScript(method.code, &script);
    bool ended = true;
    ScriptOutcome outcome = start == SCRIPT_STARTED ? WaitForScriptTask(window, script, !method.keepsScript, &ended)
                                                    : SCRIPT_NOT_REGISTERED;
    CloseScriptProcess(&script);
    // Read again: the runner falls back to C when PowerShell 7 went missing since the check above,
    // and a script that was never run is deleted then.
    const MethodInfo* now = FindMethod(g_app.method);
    // A script whose host still runs stays: the next scheduling writes over it.
    if (now && !now->keepsScript && ended) DeleteScripts();
    // RunScript's own box already says that nothing was scheduled when PowerShell 7 was missing.
    return start == SCRIPT_PWSH7_MISSING ? SCRIPT_NOT_RUN : outcome;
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
        RegisterTaskComReporting(KeepComOutcome, &quiet);
        return quiet.registered;
    }
    ScriptOutcome outcome = RegisterByScript(window, *method);
    if (outcome != SCRIPT_REGISTERED) FormatA(why, room, ScriptOutcomeReason(outcome), method->name);
    return outcome == SCRIPT_REGISTERED;
}

INT_PTR OnScheduleButton(HWND window)
{
    ReadAlertTime(window);
    BuildAlertRequest();
    if (ShowConfirmDialog(window) == CONFIRM_CANCELED) {
        MessageBoxA(NULL, CANCELED_TEXT, CREATE_ALERT_CAPTION, MB_OK);
        return FALSE;  // the button stays enabled: the user may try again at once
    }
    // The method is read once here: it changes during the scheduling only by a fall-back to C.
    const MethodInfo* method = FindMethod(g_app.method);
    ScriptProcess none;
    if (!method)
        RunScript(g_app.method, &none);  // tells the user the method is unknown; nothing starts
    else if (method->script == SCRIPT_KIND_NONE)
        RegisterTaskCom();
    else
        ReportScriptOutcome(window, RegisterByScript(window, *method), *method);
    EnableWindow(GetDlgItem(window, IDC_SCHEDULE), FALSE);
    return TRUE;
}
