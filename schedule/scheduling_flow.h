// "Schedule ->": from the saved start date and the picked time to a registered alert.
#pragma once
#include <windows.h>

// TRUE after a scheduling attempt, FALSE when the user cancelled the confirmation.
INT_PTR OnScheduleButton(HWND window);

// True while the calendar waits for a script to register its task (the window shows a wait cursor).
bool IsWaitingForScript();

// How long a script may take to register its task before the alert is reported as not registered.
const DWORD SCRIPT_DEADLINE_MS = 30000;
