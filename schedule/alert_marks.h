// What marks a task in the Task Scheduler as an alert of this program: the author it is registered
// with, its name, and the shape of the argument text BuildAlertArguments gives it. The registration
// writes these marks and the Pending Alerts list reads them back: both take them from here.
#pragma once
#include <windows.h>

// The author every alert is registered with.
extern const wchar_t ALERT_TASK_AUTHOR[];

// True for a name the program gives its alerts: the stamp's 14 digits ("20351231200000"), alone or
// with "-n" after it for a second alert of one moment ("20351231200000-2").
bool IsAlertTaskName(const wchar_t* name);

// True for an argument text of BuildAlertArguments' shape: "-2035 12 31 20:00:00 -" and the message.
bool IsAlertArguments(const wchar_t* arguments);

// True for the program file of an alert: the registration starts this very program, whatever the
// file is called, so any ".exe" path (quoted or not) is one; a script or a document is not.
bool IsAlertProgramPath(const wchar_t* path);
