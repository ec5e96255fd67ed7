// Writing, running and removing the registration scripts, and finding PowerShell 7.
#pragma once
#include <windows.h>

#include "script_files.h"

extern const wchar_t PWSH7_PATH[];
extern const wchar_t VBS_FILE_NAME[];
extern const wchar_t PS1_FILE_NAME[];

// Write g_request as scr1.vbs / scr1.ps1 beside the program, replacing an older file. A file that
// cannot be opened, or not written whole, is reported ("File Access Error"); a part written is
// removed again.
ScriptFileResult WriteVbsScript();
ScriptFileResult WritePs1Script();

// The started script: its first process and the job that its children join too.
struct ScriptProcess {
    HANDLE job;
    HANDLE process;
};

// Starts the script of the current method in a hidden process and returns 1, without waiting
// for it. Returns -1 when nothing was started: an unknown method, PowerShell 7 missing (then the
// method becomes and is saved as C), or a command that cannot start; each reported to the user.
int RunScript(ScriptProcess* started);
// True once the script's process and every process it started have ended.
bool ScriptProcessesEnded(const ScriptProcess& script);
void CloseScriptProcess(ScriptProcess* script);

// Deletes whichever of the two script files exist; always 1.
int DeleteScripts();

// 1 when something (a file or a folder) exists at PowerShell 7's fixed path, else 0.
int IsPwsh7Installed();
