// "Schedule ->": from the saved start date and the picked time to a registered alert.
#pragma once
#include <windows.h>

// TRUE after a scheduling attempt, FALSE when the user cancelled the confirmation.
INT_PTR OnScheduleButton(HWND window);
