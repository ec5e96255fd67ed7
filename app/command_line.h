// Commands on the command line. A tail that begins with "/" is a command; an alert's argument
// text always begins with "-".
//   /new LINE        the quick-alert box with LINE typed in (schedule/quick_line.h has its forms)
//   /new LINE /quiet registers LINE's alert without any window, by the method in the settings file
//   /?               the usage, in a box
// LINE is one argument in double quotes ("in 20 min Tea"; \" stands for a double quote within it)
// or the words up to the next one that begins with "/". The switches may stand in any order and
// case.
#pragma once
#include <windows.h>

#include "schedule/quick_line.h"

// The exit codes of a command.
const int COMMAND_DONE = 0;             // registered (or the usage shown, or the box closed)
const int COMMAND_NOT_UNDERSTOOD = 1;   // no such switch, or no /new: the usage is shown unless /quiet
const int COMMAND_LINE_UNREADABLE = 2;  // the line names no moment, one that does not exist, no message, ...
const int COMMAND_MOMENT_PASSED = 3;    // the line names a moment that is not in the future
const int COMMAND_NOT_REGISTERED = 4;   // the Task Scheduler refused it, or the method's registration failed

struct CommandRequest {
    bool help;   // "/?"
    bool isNew;  // "/new"
    bool quiet;  // "/quiet"
    bool understood;
    wchar_t lineW[QUICK_LINE_ROOM];
};

bool IsCommandTail(const wchar_t* tail);
// Splits the tail into its switches and the line of /new. False (understood false) for a switch
// this program does not know, a /new without a line, or a tail with neither /new nor /?.
bool ReadCommandTail(const wchar_t* tail, CommandRequest* request);

// Runs the command of the tail; the result is the exit code.
int RunCommand(const wchar_t* tail);
