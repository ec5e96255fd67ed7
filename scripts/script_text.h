// The text of the registration scripts, built from the alert's values. Pure functions: no files.
#pragma once
#include <stddef.h>

#include "calendar_trigger.h"

// The values a script carries, all as the user and the program have them (wide text).
struct ScriptValues {
    const wchar_t* description;
    const wchar_t* author;
    const wchar_t* startBoundary;
    const wchar_t* endBoundary;
    const wchar_t* programPath;  // the running program's full path: the task starts it
    const wchar_t* arguments;    // the alert argument text the task starts the program with
    const wchar_t* taskName;     // digits and hyphens only: it stands in its literal as it is
    const wchar_t* userId;       // "DOMAIN\\user": whose logon after the moment starts a missed alert
    // A series: its calendar triggers, each from the start boundary on, with no end boundary, no
    // deletion after expiry and no logon trigger (the end boundary and the user are not used). None
    // for a one-shot alert.
    const CalendarTrigger* calendarTriggers = NULL;
    int calendarTriggerCount = 0;
    // The name already holds this very alert (the same alert scheduled again): it is registered
    // again with create-or-update. Otherwise the name was found free and is registered with
    // TASK_CREATE, which the Task Scheduler refuses (0x800700B7) when another task took it meanwhile:
    // the script then fails, and no task is replaced.
    bool nameHoldsThisAlert = false;
};

const size_t SCRIPT_ROOM = 8192;  // far more than the longest path and message need

// Inside a VBScript string literal: quotes doubled. Inside PowerShell literals: a backtick before
// every backtick, dollar sign and kind of double quote (double-quoted), every kind of single quote
// doubled (single-quoted). A control character cannot stand in a one-line literal: it becomes a blank.
void EscapeVbsLiteral(const wchar_t* value, wchar_t* out, size_t room);
void EscapePs1DoubleQuoted(const wchar_t* value, wchar_t* out, size_t room);
void EscapePs1SingleQuoted(const wchar_t* value, wchar_t* out, size_t room);

// Build the whole script into out (room characters with the terminator); return its length.
// The VBScript ends every line with CR LF; the PowerShell script has none after its last line.
size_t BuildVbsScript(const ScriptValues& values, wchar_t* out, size_t room);
size_t BuildPs1Script(const ScriptValues& values, wchar_t* out, size_t room);
