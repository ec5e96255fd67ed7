#include "schedule_method.h"

#include "app/app_state.h"
#include "res/resource_ids.h"

static const char PWSH7_NOT_FOUND_TEXT[] = "PowerShell 7 was not found!\nDefaulting to C.";

static ScheduleMethod pendingMethod;
static HICON methodDialogIcon;

int ShowMethodDialog(HINSTANCE instance)
{
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_METHOD), g_app.mainWindow, MethodDlgProc, 0);
    return 1;
}

// A keep code shows on the radio of its base method.
static int RadioOf(ScheduleMethod method)
{
    const MethodInfo* row = FindMethod(method);
    return row ? row->radio : 0;
}

static INT_PTR OnMethodInit(HWND dialog)
{
    CheckRadioButton(dialog, IDC_METHOD_C, IDC_METHOD_PS7, RadioOf(g_app.method));
    methodDialogIcon = (HICON)LoadImageA(g_app.instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, 32, 32, LR_SHARED);
    if (methodDialogIcon) SendMessageA(dialog, WM_SETICON, ICON_SMALL, (LPARAM)methodDialogIcon);
    pendingMethod = g_app.method;
    if (IsPwsh7Installed()) {
        EnableWindow(GetDlgItem(dialog, IDC_METHOD_PS7), TRUE);
        return TRUE;
    }
    EnableWindow(GetDlgItem(dialog, IDC_METHOD_PS7), FALSE);
    const MethodInfo* current = FindMethod(g_app.method);
    if (current && current->needsPwsh7) {
        pendingMethod = METHOD_C_COM;
        FallBackToComMethod();
        MessageBoxA(dialog, PWSH7_NOT_FOUND_TEXT, PWSH7_CHECK_CAPTION, MB_OK | MB_ICONINFORMATION);
        CheckRadioButton(dialog, IDC_METHOD_C, IDC_METHOD_PS7, IDC_METHOD_C);
    }
    return TRUE;
}

static INT_PTR CloseMethodDialog(HWND dialog)
{
    if (methodDialogIcon) DestroyIcon(methodDialogIcon);
    EndDialog(dialog, 0);
    return TRUE;
}

static INT_PTR OnMethodCommand(HWND dialog, int id)
{
    if (const MethodInfo* chosen = FindMethodOfRadio(id)) {
        pendingMethod = chosen->base;
        return TRUE;
    }
    if (id == IDC_METHOD_OK) {
        g_app.method = pendingMethod;
        SaveMethod(g_app.method);
        EndDialog(dialog, 0);
        return TRUE;
    }
    return CloseMethodDialog(dialog);  // Cancel, Escape and anything else leave the method as it was
}

INT_PTR CALLBACK MethodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnMethodInit(dialog);
    case WM_COMMAND:
        return OnMethodCommand(dialog, LOWORD(wParam));
    case WM_CLOSE:
        return CloseMethodDialog(dialog);
    }
    return FALSE;
}
