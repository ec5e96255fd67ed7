// The schedule method: its codes, the INI file that keeps it, the Choose Method dialog, and
// PowerShell 7, which two of the methods need.
#pragma once
#include <windows.h>

enum ScheduleMethod {
    METHOD_C_COM = 1,
    METHOD_PS1 = 2,
    METHOD_VBS = 3,
    METHOD_PS7 = 4,
    METHOD_PS1_KEEP = 12,
    METHOD_VBS_KEEP = 13,
    METHOD_PS7_KEEP = 14,
};

extern const wchar_t INI_FILE_NAME[];
extern const char INI_HEADER[];  // the first content of a new INI file, byte for byte

bool IsValidMethod(int method);

// Composes iniPath, creates the file when nothing is there, else reads and checks the method.
void LoadMethod();
// Creates the INI file with its header and Method=1; 0 when it cannot be created.
int CreateIniFile();
int ReadMethod();
// Writes the method to the INI file; warns the user when that fails.
BOOL SaveMethod(int method);
const wchar_t* MethodToText(int method);

extern const wchar_t PWSH7_PATH[];
// 1 when something (a file or a folder) exists at PowerShell 7's fixed path, else 0.
int IsPwsh7Installed();
// When PowerShell 7 is missing: g_app.method becomes METHOD_C_COM and is saved (SaveMethod warns
// when that fails). The caller tells the user in its own words.
void FallBackToComMethod();

int ShowMethodDialog(HINSTANCE instance);
// What a screen reader says for the calendar's method button: "Schedule method: " and the method
// ("VBScript, script kept", ...).
void FormatMethodButtonName(int method, wchar_t* name, size_t room);
INT_PTR CALLBACK MethodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
