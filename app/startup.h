// Start-up: fills AppState, registers the mode's window class and runs the mode's one dialog.
#pragma once
#include <windows.h>

// The command-line tail: what follows the program's name and the blanks and control characters
// after it. A name that begins with a double quote runs to the next double quote, which goes with
// it (or to the end); any other name runs to the first blank or control character. Points into line.
wchar_t* CommandLineTail(wchar_t* line);

// Runs the calendar (empty tail), a command (a tail that begins with "/", app/command_line.h) or the
// alert (any other tail); the result is the exit code.
int RunProgram(HINSTANCE instance, wchar_t* commandLineTail);
