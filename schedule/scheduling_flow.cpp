#include "scheduling_flow.h"

#include <commctrl.h>

#include "alert_arguments.h"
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
static const char NO_NAME_REASON[] = "Every task name for this moment is taken in the Task Scheduler.";
static const char NAME_NOT_KNOWN_REASON[] = "The Task Scheduler could not be asked which task names are taken.";
static const char SCRIPT_BUSY_REASON[] =
    "The script of an earlier alert is still running. Try again when it has finished.";
static const char NO_LOCK_REASON[] = "The script files of the program's folder could not be locked.";
static const char UNKNOWN_METHOD_REASON[] = "The schedule method in the settings file is unknown.";
static const char PWSH7_GONE_REASON[] = "PowerShell 7 was not found. Putting off again will use C.";
static const char MOMENT_PASSED_REASON[] = "The alert time has already passed.";
static const char SESSION_ENDING_REASON[] = "Windows is ending the session.";
static const char PWSH7_MISSING_TEXT[] =
    "PowerShell 7 was not found!\ntherefore the schedule task was not created.\nScheduling again will use C.";
static const DWORD POLL_MS = 50;

static const wchar_t SHUTDOWN_REASON[] = L"Registering an alert";

static bool waitingForScript;
static bool registrationUnderWay;
static bool sessionEnding;

bool IsWaitingForScript()
{
    return waitingForScript;
}

// From the start of a registration until its outcome is known, Windows shows the reason to a user
// who ends the session, and the window that registers answers that it may not end yet. The hold
// ends before any box about the outcome: a box alone holds nothing up.
static void BeginHold(HWND window)
{
    registrationUnderWay = true;
    ShutdownBlockReasonCreate(window, SHUTDOWN_REASON);
}

static void EndHold(HWND window)
{
    registrationUnderWay = false;
    if (IsWindow(window)) ShutdownBlockReasonDestroy(window);
}

INT_PTR AnswerQueryEndSession(HWND window)
{
    SetWindowLongPtrW(window, DWLP_MSGRESULT, registrationUnderWay ? FALSE : TRUE);
    return TRUE;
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

// While the window waits for a script or its files: input held off, a wait cursor, the windows painted.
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

// The wait for the script files' lock: the wait's cursor and held-off input begin only when the
// lock is not free at once.
struct LockWait {
    HWND window;
    bool begun;
    HCURSOR previous;
};

// The session may end while the lock is waited for: then nothing more begins.
static bool PumpWhileLockIsTaken(void* context)
{
    LockWait* wait = (LockWait*)context;
    if (!wait->begun) wait->previous = BeginScriptWait(wait->window);
    wait->begun = true;
    return PumpWithoutInput() && IsWindow(wait->window) && !sessionEnding;
}

static ScriptTurnResult TakeScriptTurn(HWND window, ScriptTurn& turn)
{
    LockWait wait = {window, false, NULL};
    ScriptTurnResult result = turn.Take(g_app.programPathW, SCRIPT_DEADLINE_MS, {PumpWhileLockIsTaken, &wait});
    if (wait.begun) EndScriptWait(window, wait.previous);
    return result;
}

// The task this registration asks for.
struct AskedScriptTask {
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];
    AskedTask task;
};

static void DescribeAskedTask(AskedScriptTask* asked)
{
    BuildAlertArguments(g_request, asked->arguments, ALERT_ARGUMENTS_ROOM);
    asked->task = {g_request.registeredNameW, g_app.programPathW, asked->arguments, g_request.startBoundaryW};
}

// Another alert for the same moment keeps its task: this one is registered under a name of its own,
// found free, or the one that holds this very alert already. No name is taken blind.
static RegistrationResult ChooseRegisteredName()
{
    AskedScriptTask alert;
    DescribeAskedTask(&alert);
    alert.task.name = g_request.stampW;
    TaskNameChoice choice = ChooseTaskName(alert.task, g_request.registeredNameW, REQUEST_TEXT_ROOM);
    g_request.nameHoldsThisAlert = choice == TASK_NAME_HOLDS_THIS_ALERT;
    if (choice == TASK_NAME_NONE_LEFT) return REGISTRATION_NO_NAME;
    if (choice == TASK_NAME_NOT_KNOWN) return REGISTRATION_NAME_NOT_KNOWN;
    return REGISTRATION_DONE;
}

// The wait for a script's task, looked at every POLL_MS by the window's loop, or to its end by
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
// processes have all ended, or at the deadline: then REGISTRATION_STILL_RUNNING, unless the task
// is already there, and *ended false either way, so that the caller leaves the script in place.
// Also ends when the window has gone or WM_QUIT came.
static RegistrationResult WaitForScriptTask(HWND window, ScriptProcess& script, bool deletesScript, bool* ended)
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
    if (wait.registered) return REGISTRATION_DONE;
    if (!wait.ended) return REGISTRATION_STILL_RUNNING;
    return wait.reachable ? REGISTRATION_NOT_REGISTERED : REGISTRATION_UNCONFIRMED;
}

bool FinishRegistrationBeforeSessionEnds()
{
    sessionEnding = true;
    if (!activeWait) return false;
    while (!LookAtScriptTask(*activeWait)) {
        bool running = WaitForSingleObject(activeWait->script->process, 0) == WAIT_TIMEOUT;
        if (running)
            WaitForSingleObject(activeWait->script->process, POLL_MS);
        else
            Sleep(POLL_MS);
    }
    return activeWait->registered;
}

bool SessionIsEnding()
{
    return sessionEnding;
}

// Writes, runs and waits for the script of the method, in the turn taken. A host still running at
// the end keeps the turn, and its script, until it has ended.
static RegistrationResult WriteAndRunScript(HWND window, const MethodInfo& method, ScriptTurn& turn)
{
    ScriptFileResult written = method.script == SCRIPT_KIND_VBS ? WriteVbsScript() : WritePs1Script();
    // A script cut short is not run: its box has told the user, and the part is gone.
    if (written == SCRIPT_FILE_WRITE_FAILED) return REGISTRATION_NOT_RUN;
    if (method.needsPwsh7 && !IsPwsh7Installed()) {
        FallBackToComMethod();
        return REGISTRATION_PWSH7_MISSING;  // the script stays; the next scheduling by a deleting method removes it
    }

    ScriptProcess script = {NULL, NULL};
    ScriptStart start = RunScript(method.code, &script);
    bool ended = true;
    RegistrationResult result = start == SCRIPT_STARTED ? WaitForScriptTask(window, script, !method.keepsScript, &ended)
                                                        : REGISTRATION_NOT_REGISTERED;
    // Read again: the runner falls back to C when PowerShell 7 went missing since the check above,
    // and a script that was never run is deleted then.
    const MethodInfo* now = FindMethod(g_app.method);
    bool deletesScript = now && !now->keepsScript;
    if (ended) {
        if (deletesScript) DeleteScripts();
        CloseScriptProcess(&script);
    } else {
        turn.PassToHost(&script, deletesScript);
    }
    // RunScript's own box already says that nothing was scheduled when PowerShell 7 was missing.
    return start == SCRIPT_PWSH7_MISSING ? REGISTRATION_NOT_RUN : result;
}

// A series starts at its first occurrence from now on: one that passed while the message was typed,
// or while the script files were waited for, gives way to the next, with nothing to tell. The moment
// of a one-shot alert may have passed meanwhile: the Task Scheduler would start such an alert at
// once, or never. A series' first occurrence was just found from now on, and the clock may have
// reached its second meanwhile.
static bool MomentIsStillToCome()
{
    SYSTEMTIME localNow = {};
    GetLocalTime(&localNow);
    MoveSeriesToFirstOccurrence(localNow);
    return g_request.series.rule != REPEAT_ONCE || !AlertMomentHasPassed();
}

// Once the turn is taken, which may have been waited for, the moment is looked at again.
static RegistrationResult RegisterInTurn(HWND window, const MethodInfo& method, ScriptTurn& turn, ComOutcome* com)
{
    if (!MomentIsStillToCome()) return REGISTRATION_MOMENT_PASSED;
    if (method.script == SCRIPT_KIND_NONE) {
        *com = RegisterTaskComQuietly();
        return com->failureText ? REGISTRATION_COM_FAILED : REGISTRATION_DONE;
    }
    RegistrationResult named = ChooseRegisteredName();
    if (named != REGISTRATION_DONE) return named;
    return WriteAndRunScript(window, method, turn);
}

static RegistrationResult TurnNotTaken(ScriptTurnResult taken)
{
    if (taken == SCRIPT_TURN_CALLED_OFF && sessionEnding) return REGISTRATION_SESSION_ENDING;
    return taken == SCRIPT_TURN_UNAVAILABLE ? REGISTRATION_NO_LOCK : REGISTRATION_BUSY;
}

RegistrationOutcome RegisterAlert(HWND window)
{
    RegistrationOutcome outcome = {};
    // The method is read here, once for both callers; during the registration it changes only by a
    // fall-back to C, which the script's clean-up reads again.
    const MethodInfo* method = FindMethod(g_app.method);
    outcome.methodName = method ? method->name : NULL;
    outcome.byCom = method && method->script == SCRIPT_KIND_NONE;
    if (!method) {
        outcome.result = REGISTRATION_UNKNOWN_METHOD;
        return outcome;
    }
    // Windows may end the process at any moment now: a registration begun would be cut short.
    if (sessionEnding) {
        outcome.result = REGISTRATION_SESSION_ENDING;
        return outcome;
    }
    if (!MomentIsStillToCome()) {
        outcome.result = REGISTRATION_MOMENT_PASSED;
        return outcome;
    }
    BeginHold(window);
    {
        // A COM registration takes the turn too: a name chosen for a script of the folder must not
        // be given to another alert of the folder meanwhile.
        ScriptTurn turn;
        ScriptTurnResult taken = TakeScriptTurn(window, turn);
        outcome.result =
            taken == SCRIPT_TURN_TAKEN ? RegisterInTurn(window, *method, turn, &outcome.com) : TurnNotTaken(taken);
    }
    EndHold(window);
    return outcome;
}

bool NothingWasTried(const RegistrationOutcome& outcome)
{
    return outcome.result == REGISTRATION_BUSY || outcome.result == REGISTRATION_NO_LOCK ||
           outcome.result == REGISTRATION_NAME_NOT_KNOWN || outcome.result == REGISTRATION_UNKNOWN_METHOD ||
           outcome.result == REGISTRATION_MOMENT_PASSED || outcome.result == REGISTRATION_SESSION_ENDING;
}

static const char* ReasonFormat(RegistrationResult result)
{
    switch (result) {
    case REGISTRATION_UNCONFIRMED:
        return UNCONFIRMED_REASON;
    case REGISTRATION_STILL_RUNNING:
        return STILL_RUNNING_REASON;
    case REGISTRATION_NOT_RUN:
        return NOT_RUN_REASON;
    case REGISTRATION_PWSH7_MISSING:
        return PWSH7_GONE_REASON;
    case REGISTRATION_NO_NAME:
        return NO_NAME_REASON;
    case REGISTRATION_NAME_NOT_KNOWN:
        return NAME_NOT_KNOWN_REASON;
    case REGISTRATION_BUSY:
        return SCRIPT_BUSY_REASON;
    case REGISTRATION_NO_LOCK:
        return NO_LOCK_REASON;
    case REGISTRATION_UNKNOWN_METHOD:
        return UNKNOWN_METHOD_REASON;
    case REGISTRATION_MOMENT_PASSED:
        return MOMENT_PASSED_REASON;
    case REGISTRATION_SESSION_ENDING:
        return SESSION_ENDING_REASON;
    default:
        return NOT_REGISTERED_REASON;
    }
}

void DescribeRegistrationFailure(const RegistrationOutcome& outcome, char* text, size_t room)
{
    FormatA(text, room, "%s", "");
    if (outcome.result == REGISTRATION_DONE) return;
    if (outcome.result == REGISTRATION_COM_FAILED) {
        FormatComFailure(outcome.com, text, room);
        return;
    }
    FormatA(text, room, ReasonFormat(outcome.result), outcome.methodName ? outcome.methodName : "");
}

// The calendar's box for the outcome. A script's success is told without an owner, as the runner
// has always told it; a step that failed on the way has shown its own box.
void ShowRegistrationOutcome(HWND window, const RegistrationOutcome& outcome)
{
    switch (outcome.result) {
    case REGISTRATION_NOT_RUN:
        return;
    case REGISTRATION_PWSH7_MISSING:
        MessageBoxA(window, PWSH7_MISSING_TEXT, PWSH7_CHECK_CAPTION, MB_ICONERROR);
        return;
    case REGISTRATION_MOMENT_PASSED:
        WarnMomentPassed(window);
        return;
    case REGISTRATION_COM_FAILED:
        ShowComOutcome(window, outcome.com);
        return;
    case REGISTRATION_DONE:
        if (outcome.byCom)
            ShowComOutcome(window, outcome.com);
        else
            MessageBoxA(NULL, TASK_REGISTERED_TEXT, CREATE_ALERT_CAPTION, MB_OK | MB_ICONINFORMATION);
        return;
    default:
        break;
    }
    char reason[200] = {};
    DescribeRegistrationFailure(outcome, reason, sizeof(reason));
    bool open = outcome.result == REGISTRATION_UNCONFIRMED || outcome.result == REGISTRATION_STILL_RUNNING;
    char text[300] = {};
    FormatA(text, sizeof(text), "%s%s", open ? UNCONFIRMED_HEAD : NOT_REGISTERED_HEAD, reason);
    bool failed = outcome.result == REGISTRATION_NOT_REGISTERED || outcome.result == REGISTRATION_NO_NAME ||
                  outcome.result == REGISTRATION_NAME_NOT_KNOWN || outcome.result == REGISTRATION_NO_LOCK ||
                  outcome.result == REGISTRATION_UNKNOWN_METHOD;
    MessageBoxA(window, text, CREATE_ALERT_CAPTION, MB_OK | (failed ? MB_ICONERROR : MB_ICONWARNING));
}

// A moment already past (AM picked for PM, an earlier day left selected) is told in the confirm
// dialog before anything is typed: an alert that repeats may still start from it, a one-shot alert
// may not.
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
    RegistrationOutcome outcome = RegisterAlert(window);
    // Once the session has ended with the window, nobody is there to be told.
    if (!IsWindow(window)) return TRUE;
    ShowRegistrationOutcome(window, outcome);
    if (NothingWasTried(outcome)) return FALSE;  // the button stays enabled for another try
    EnableWindow(GetDlgItem(window, IDC_SCHEDULE), FALSE);
    return TRUE;
}
