// An alert typed in one line, registered by RegisterAlert as the calendar registers one: from the
// command line without a window (/new ... /quiet) and from the quick-alert box.
#pragma once
#include <windows.h>

#include "schedule/quick_line.h"
#include "schedule/scheduling_flow.h"

// Fills g_request for the alert read, as the calendar fills it for a picked day and time and the
// confirm dialog for the message and the rule.
void BuildQuickRequest(const QuickAlert& alert);

// Reads line now and registers it by the method in the settings file, showing nothing; one of the
// COMMAND_ exit codes (app/command_line.h).
int RegisterLineQuietly(const wchar_t* line);

// The quick-alert box, modal over owner (NULL from the command line), with line typed in and the
// caret after it. Enter registers what the line says, with the calendar's outcome box, and closes
// the box once a registration was tried; Escape closes it. One of the COMMAND_ exit codes: that of
// the registration tried, COMMAND_DONE when it was closed without one.
int OpenQuickAlert(HWND owner, const wchar_t* line);
