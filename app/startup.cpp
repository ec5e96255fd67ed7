/*
 * RunProgram copies the system's dialog class into one structure and hands it to RunModeDialog,
 * which registers it under the mode's own name just before opening the dialog. The instance,
 * program paths and command line go into g_app before a command or dialog starts. A command
 * returns before either class is registered.
 */
#include "startup.h"

#include <commctrl.h>

#include "alert_window.h"
#include "app_state.h"
#include "calendar_window.h"
#include "command_line.h"
#include "common/bounded_format.h"
#include "common/program_folder.h"
#include "res/resource_ids.h"

static const char CALENDAR_CLASS[] = "calendarClass";
static const char ALERT_CLASS[] = "AlertClass";
// 0x8002 is 32770, the atom behind the class name "#32770".
static const ATOM SYSTEM_DIALOG_CLASS = 0x8002;

static void StoreProgramPaths()
{
    GetModuleFileNameW(NULL, g_app.programPathW, ARRAYSIZE(g_app.programPathW));
    BuildProgramFolderPath(g_app.programPathW, L"", g_app.programFolderW, ARRAYSIZE(g_app.programFolderW));
}

// Runs one mode's dialog with its own copy of the dialog class; returns DialogBoxParamA's result
// or reports that the dialog could not be created.
static INT_PTR RunModeDialog(WNDCLASSEXA* dialogClass, const char* className, int templateId, DLGPROC procedure,
                             const char* failureCaption, bool* registered)
{
    // Only the name changes, so the new class keeps the system's dialog window procedure and extra
    // window bytes.
    dialogClass->lpszClassName = className;
    *registered = RegisterClassExA(dialogClass) != 0;
    // The flag tells this 0 apart from a dialog that ended with 0.
    if (!*registered) return 0;
    int result = (int)DialogBoxParamA(g_app.instance, MAKEINTRESOURCEA(templateId), NULL, procedure, 0);
    if (result == -1) {
        char message[100] = {};
        FormatA(message, sizeof(message), "Err no. %d", (int)GetLastError());
        MessageBoxA(NULL, message, failureCaption, MB_OK);
    }
    return result;
}

wchar_t* CommandLineTail(wchar_t* line)
{
    wchar_t* c = line;
    if (*c == L'"') {
        ++c;
        while (*c && *c != L'"') ++c;
        // An unclosed quote leaves c on the terminator, which must not be stepped over.
        if (*c == L'"') ++c;
    } else {
        while (*c > L' ') ++c;
    }
    while (*c && *c <= L' ') ++c;
    return c;
}

int RunProgram(HINSTANCE instance, wchar_t* commandLineTail)
{
    g_app.instance = instance;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXA dialogClass = {};
    dialogClass.cbSize = sizeof(dialogClass);
    if (!GetClassInfoExA(NULL, MAKEINTATOM(SYSTEM_DIALOG_CLASS), &dialogClass)) return 0;
    dialogClass.hInstance = instance;
    dialogClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP));

    StoreProgramPaths();
    g_app.commandLine = commandLineTail;

    if (IsCommandTail(commandLineTail)) return RunCommand(commandLineTail);
    bool registered = false;
    if (commandLineTail[0] == L'\0') {
        // The dialog's result is dropped: the exit code is 1 once the class is registered.
        RunModeDialog(&dialogClass, CALENDAR_CLASS, IDD_CALENDAR, MainDlgProc, "Calendar failed", &registered);
        return registered ? 1 : 0;
    }
    INT_PTR result = RunModeDialog(&dialogClass, ALERT_CLASS, IDD_ALERT, AlertDlgProc, "Alert failed", &registered);
    // Here the dialog's own result becomes the exit code, -1 if it could not be created.
    return registered ? (int)result : 0;
}
