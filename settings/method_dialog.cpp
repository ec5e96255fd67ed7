#include "schedule_method.h"

#include "app/app_state.h"
#include "common/bounded_format.h"
#include "common/control_order.h"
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

void FormatMethodButtonName(int method, wchar_t* name, size_t room)
{
    const MethodInfo* row = FindMethod(method);
    if (!row) {
        FormatW(name, room, L"Schedule method");
        return;
    }
    FormatW(name, room, L"Schedule method: %hs%ls", row->name, row->keepsScript ? L", script kept" : L"");
}

// The keyboard's way through the methods: the arrow keys move within the four radios (a group of
// their own) and Tab stops on the selected one, as in any group of radio buttons.
static void SelectRadio(HWND dialog, int radio)
{
    CheckRadioButton(dialog, IDC_METHOD_C, IDC_METHOD_PS7, radio);
    for (int id = IDC_METHOD_C; id <= IDC_METHOD_PS7; ++id)
        SetNavigationStyle(GetDlgItem(dialog, id), WS_TABSTOP, id == radio);
}

// The four radios are stacked between the group box and OK, which starts the next group, so the
// arrow keys go round the radios alone; Tab runs radio, OK, Cancel, as they read.
static void StackRadiosBeforeButtons(HWND dialog)
{
    const HWND order[] = {GetDlgItem(dialog, IDC_METHOD_GROUP), GetDlgItem(dialog, IDC_METHOD_C),
                          GetDlgItem(dialog, IDC_METHOD_PS5),   GetDlgItem(dialog, IDC_METHOD_VBS),
                          GetDlgItem(dialog, IDC_METHOD_PS7),   GetDlgItem(dialog, IDC_METHOD_OK),
                          GetDlgItem(dialog, IDC_METHOD_CANCEL)};
    StackControls(order, ARRAYSIZE(order));
    SetNavigationStyle(GetDlgItem(dialog, IDC_METHOD_C), WS_GROUP, true);
    SetNavigationStyle(GetDlgItem(dialog, IDC_METHOD_OK), WS_GROUP, true);
}

// The focus starts on OK, as it always has; the selected radio now comes first in the tab order.
static INT_PTR FocusOk(HWND dialog)
{
    SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_METHOD_OK), TRUE);
    return FALSE;
}

static INT_PTR OnMethodInit(HWND dialog)
{
    StackRadiosBeforeButtons(dialog);
    SelectRadio(dialog, RadioOf(g_app.method));
    methodDialogIcon = (HICON)LoadImageA(g_app.instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, 32, 32, LR_SHARED);
    if (methodDialogIcon) SendMessageA(dialog, WM_SETICON, ICON_SMALL, (LPARAM)methodDialogIcon);
    pendingMethod = g_app.method;
    if (IsPwsh7Installed()) {
        EnableWindow(GetDlgItem(dialog, IDC_METHOD_PS7), TRUE);
        return FocusOk(dialog);
    }
    EnableWindow(GetDlgItem(dialog, IDC_METHOD_PS7), FALSE);
    const MethodInfo* current = FindMethod(g_app.method);
    if (current && current->needsPwsh7) {
        pendingMethod = METHOD_C_COM;
        FallBackToComMethod();
        MessageBoxA(dialog, PWSH7_NOT_FOUND_TEXT, PWSH7_CHECK_CAPTION, MB_OK | MB_ICONINFORMATION);
        SelectRadio(dialog, IDC_METHOD_C);
    }
    return FocusOk(dialog);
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
        SelectRadio(dialog, id);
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
