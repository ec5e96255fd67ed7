// Start-up: fills AppState, registers the mode's window class and runs the mode's one dialog.
#pragma once
#include <windows.h>

// Runs the calendar (empty tail) or the alert (any other tail); the result is the exit code.
int RunProgram(HINSTANCE instance, wchar_t* commandLineTail);
