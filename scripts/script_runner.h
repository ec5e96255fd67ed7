// Writing, running and removing the registration scripts.
#pragma once
#include <windows.h>

#include "script_files.h"
#include "script_text.h"
#include "settings/method_code.h"

extern const wchar_t VBS_FILE_NAME[];
extern const wchar_t PS1_FILE_NAME[];

// Write the script of the values as scr1.vbs / scr1.ps1 beside the program, replacing an older
// file. A file that cannot be opened, or not written whole, is reported ("File Access Error"); a
// part written is removed again.
ScriptFileResult WriteVbsScriptFrom(const ScriptValues& values);
ScriptFileResult WritePs1ScriptFrom(const ScriptValues& values);

// The started script: its first process and the job that its children join too.
struct ScriptProcess {
    HANDLE job;
    HANDLE process;
};

// What RunScript did; each case but the first has been reported to the user.
enum ScriptStart {
    SCRIPT_STARTED = 1,
    SCRIPT_NOT_STARTED = -1,    // an unknown method, or a command that cannot start
    SCRIPT_PWSH7_MISSING = -2,  // nothing started: the method fell back to C and was saved
};

// Starts the script of the method in a hidden process, without waiting for it. A PowerShell 7
// method without PowerShell 7 falls back to C (g_app.method changes and is saved).
ScriptStart RunScript(ScheduleMethod method, ScriptProcess* started);
// True once the script's process and every process it started have ended.
bool ScriptProcessesEnded(const ScriptProcess& script);
void CloseScriptProcess(ScriptProcess* script);

// Deletes whichever of the two script files exist; always 1.
int DeleteScripts();
