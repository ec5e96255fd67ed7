// Registering the alert in g_request: "Schedule ->" in the calendar and "Snooze" in the alert take
// one road, RegisterAlert, and only turn its outcome into a box or a sentence.
#pragma once
#include <windows.h>

#include "register_com.h"

enum RegistrationResult {
    REGISTRATION_DONE,            // the Task Scheduler holds the task
    REGISTRATION_COM_FAILED,      // a step of the COM registration failed: com says which
    REGISTRATION_NOT_REGISTERED,  // the script ran, and its task is not there
    REGISTRATION_UNCONFIRMED,     // the Task Scheduler could not be asked whether the script's task is there
    REGISTRATION_STILL_RUNNING,   // not there yet, and a process of the script still ran at the deadline
    REGISTRATION_NOT_RUN,         // the script not written whole, or its command not started: a box has said so
    REGISTRATION_PWSH7_MISSING,   // PowerShell 7 missing: the method fell back to C and was saved
    REGISTRATION_NO_NAME,         // every name of the moment is taken; nothing registered
    // Nothing was tried:
    REGISTRATION_BUSY,            // the script files were still another scheduling's at the deadline
    REGISTRATION_NO_LOCK,         // the script files' lock could not be had
    REGISTRATION_NAME_NOT_KNOWN,  // which names are taken could not be asked: no script is written
    REGISTRATION_UNKNOWN_METHOD,  // g_app.method is no method of the table
    REGISTRATION_MOMENT_PASSED,   // the alert's moment (g_app.alertTime) has passed
    REGISTRATION_SESSION_ENDING,  // the session is ending (FinishRegistrationBeforeSessionEnds came)
};

struct RegistrationOutcome {
    RegistrationResult result;
    const char* methodName;  // the method's name in the texts; NULL for an unknown method
    bool byCom;              // the method registers through COM
    ComOutcome com;          // for REGISTRATION_COM_FAILED
};

// Registers g_request by the method in g_app.method, the calendar's and the alert's alike. A series
// is first moved to its first occurrence from now on (MoveSeriesToFirstOccurrence). Refuses an
// unknown method and a one-shot moment already passed without trying. Otherwise takes
// the script files' lock of the program's folder (a script and a COM registration of the folder
// both choose a name under it), looks at the moment again (the lock may have been waited for: a
// series moves on, a one-shot moment passed meanwhile is refused), chooses the task's name (never
// one that could not be looked up), and registers by COM or by a script,
// waiting for the script's task with window's input held off. From the start until the outcome is
// known, and no longer, the session is held up with window's reason, and AnswerQueryEndSession
// says "may not end". The boxes of the steps themselves (a script that cannot be written,
// PowerShell 7 missing, a command that cannot start) are shown on the way; the outcome is the
// caller's to tell, after the hold has ended.
RegistrationOutcome RegisterAlert(HWND window);
// True when nothing was tried (the outcome is no registration's): the user may try again at once.
bool NothingWasTried(const RegistrationOutcome& outcome);
// Why it is not registered, in one sentence ("" when registered): the COM failure's text, or the
// reason of a script's outcome.
void DescribeRegistrationFailure(const RegistrationOutcome& outcome, char* text, size_t room);

// The calendar's box for the outcome, over window; the quick-alert box shows the same.
void ShowRegistrationOutcome(HWND window, const RegistrationOutcome& outcome);

// "Schedule ->": from the saved start date and the picked time to a registered alert, told in a
// box over window. TRUE after a scheduling attempt, FALSE when the user cancelled the confirmation
// or nothing was tried.
INT_PTR OnScheduleButton(HWND window);

// The answer to WM_QUERYENDSESSION of the window that registers, the calendar or the alert: the
// session may end unless a registration is under way. Sets the dialog's result; returns TRUE.
INT_PTR AnswerQueryEndSession(HWND window);
// Called when the session ends: a registration under way is seen to its outcome first. Returns
// once a script's task is there, every process of the script has ended, or the deadline has passed:
// true when the task of the registration under way is there. From then on no registration begins
// (REGISTRATION_SESSION_ENDING, also for one that waits for the script files): the process may end
// any time.
bool FinishRegistrationBeforeSessionEnds();
// True once FinishRegistrationBeforeSessionEnds has been called: the session is ending.
bool SessionIsEnding();

// True while the calendar waits for a script or for the script files (the window shows a wait cursor).
bool IsWaitingForScript();

// How long a registration waits for a script to register its task (and, where the script is
// deleted, to end), and for the script files of an earlier one. A script still running then is left
// alone, and the box says that the outcome is open; its text names the 30 seconds.
const DWORD SCRIPT_DEADLINE_MS = 30000;
