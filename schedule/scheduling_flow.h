// "Schedule ->": from the saved start date and the picked time to a registered alert.
#pragma once
#include <windows.h>

// TRUE after a scheduling attempt, FALSE when the user cancelled the confirmation.
INT_PTR OnScheduleButton(HWND window);

// True while the calendar waits for a script to register its task (the window shows a wait cursor).
bool IsWaitingForScript();

// How long the calendar waits for a script to register its task (and, where the script is deleted,
// to end). A script still running then is left alone, and the box says that the outcome is open;
// its text names the 30 seconds.
const DWORD SCRIPT_DEADLINE_MS = 30000;
