// The calendar's floor: Calendar.exe's own IDD_CALENDAR template (with its month calendar and time
// picker) shown as a dialog that does nothing else, from a program that starts as Calendar.exe
// does (the same resources, manifest and common-controls initialisation). What the calendar window
// costs beyond this is the program's own.
#include <windows.h>
#include <commctrl.h>

#include "resource_ids.h"

static const ATOM SYSTEM_DIALOG_CLASS = 0x8002;

static INT_PTR CALLBACK FloorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && (LOWORD(wParam) == IDC_CLOSE || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    // The dialog manager gives the first tab stop the focus before the dialog shows, as it does for
    // the calendar. Returning FALSE would not spare that work, only move it: the dialog still gets
    // the focus there when it is activated, after it has become visible, where start-up is no
    // longer timed.
    return message == WM_INITDIALOG;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The template names its window class; like the program, register it as the dialog class.
    WNDCLASSEXA dialogClass = {};
    dialogClass.cbSize = sizeof(dialogClass);
    if (!GetClassInfoExA(NULL, MAKEINTATOM(SYSTEM_DIALOG_CLASS), &dialogClass)) return 1;
    dialogClass.hInstance = instance;
    dialogClass.lpszClassName = "calendarClass";
    if (!RegisterClassExA(&dialogClass)) return 1;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_CALENDAR), NULL, FloorDlgProc, 0);
    return 0;
}
