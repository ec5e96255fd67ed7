// The lock that the script files of one program folder are written, run and deleted under. Every
// Calendar.exe of that folder takes it first (the calendar scheduling, an alert being put off), so
// that no two of them write, run or delete scr1.vbs and scr1.ps1 at once.
#pragma once
#include <windows.h>

// The lock's name for the program at this path: one name per folder, whatever the case of its
// letters, in the user's session.
void ScriptLockName(const wchar_t* programPath, wchar_t* name, size_t room);
// Opens the lock of the program's folder, creating it when no process holds it yet; NULL when it
// cannot be had.
HANDLE OpenScriptLock(const wchar_t* programPath);
