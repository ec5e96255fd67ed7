// "Schedule ->": from the saved start date and the picked time to a registered alert.
#pragma once
#include <windows.h>

// TRUE after a scheduling attempt, FALSE when the user cancelled the confirmation.
INT_PTR OnScheduleButton(HWND window);

// True from "Confirmed" until the outcome of the registration is known: the end of the session
// then waits.
bool IsSchedulingUnderWay();
// Called when the session ends during a scheduling: returns once a script's task is there, every
// process of the script has ended, or the deadline has passed.
void FinishSchedulingBeforeSessionEnds();
// Registers g_request by the method in g_app.method as "Schedule ->" does, without the box that
// tells the outcome: true when the Task Scheduler holds the task; else why holds the reason in
// one sentence. The boxes of the steps themselves (a script that cannot be written, PowerShell 7
// missing, a command that cannot start) are shown as in the calendar, over window.
bool RegisterAlertQuietly(HWND window, char* why, size_t room);

// True while the calendar waits for a script to register its task (the window shows a wait cursor).
bool IsWaitingForScript();

// How long the calendar waits for a script to register its task (and, where the script is deleted,
// to end). A script still running then is left alone, and the box says that the outcome is open;
// its text names the 30 seconds.
const DWORD SCRIPT_DEADLINE_MS = 30000;
