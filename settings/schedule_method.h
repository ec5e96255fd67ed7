// The schedule method: its codes, the INI file that keeps it, the Choose Method dialog, and
// PowerShell 7, which two of the methods need.
#pragma once
#include <windows.h>

#include "method_code.h"

enum ScriptKind {
    SCRIPT_KIND_NONE,  // registers through the Task Scheduler's COM interfaces
    SCRIPT_KIND_VBS,
    SCRIPT_KIND_PS1,
};

// What a method code means.
struct MethodInfo {
    ScheduleMethod code;
    int radio;            // the Choose Method dialog's radio that shows it
    ScheduleMethod base;  // the code that radio chooses
    bool keepsScript;
    ScriptKind script;
    const char* name;  // in the outcome boxes ("The %s method ...") and the method button's spoken name
    bool needsPwsh7;
};

// The row of a method code; NULL for a number that is no method.
const MethodInfo* FindMethod(int code);
// The row a radio of the Choose Method dialog chooses; NULL for any other control.
const MethodInfo* FindMethodOfRadio(int radio);

extern const wchar_t INI_FILE_NAME[];
extern const char INI_HEADER[];  // the first content of a new INI file, byte for byte

// Composes iniPath, creates the file when nothing is there, else reads and checks the method.
void LoadMethod();
// Creates the INI file with its header and Method=1; 0 when it cannot be created.
int CreateIniFile();
int ReadMethod();
// Writes the method to the INI file; warns the user when that fails.
BOOL SaveMethod(int method);
const wchar_t* MethodToText(int method);
// Whether an unanswered alert beeps again: false only for RepeatBeep=0 in the [Alert] section of
// the INI file; any other value, or none, or no file, repeats. Reads the file, creates nothing.
bool ReadRepeatBeep();

extern const char PWSH7_CHECK_CAPTION[];  // the boxes that say PowerShell 7 is missing
// PowerShell 7's place below the Program Files folder that the system reports.
extern const wchar_t PWSH7_SUBPATH[];
// Its full path; false when the Program Files folder cannot be had.
bool Pwsh7Path(wchar_t* path, size_t room);
// 1 when something (a file or a folder) exists at PowerShell 7's path, else 0.
int IsPwsh7Installed();
// When PowerShell 7 is missing: g_app.method becomes METHOD_C_COM and is saved (SaveMethod warns
// when that fails). The caller tells the user in its own words.
void FallBackToComMethod();

int ShowMethodDialog(HINSTANCE instance);
// What a screen reader says for the calendar's method button: "Schedule method: " and the method
// ("VBScript, script kept", ...).
void FormatMethodButtonName(int method, wchar_t* name, size_t room);
INT_PTR CALLBACK MethodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
