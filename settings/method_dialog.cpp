#include "schedule_method.h"

#include "app/app_state.h"
#include "common/bounded_format.h"
#include "common/control_order.h"
#include "res/resource_ids.h"

static const char PWSH7_NOT_FOUND_TEXT[] = "PowerShell 7 was not found!\nDefaulting to C.";
static const char PWSH7_CHECK_CAPTION[] = "PowerShell 7 Check";

static ScheduleMethod pendingMethod;
static HICON methodDialogIcon;

// The radio of each method; a keep code shows on the radio of its base method, and a radio
// chooses the base method.
struct MethodRadio {
    int radio;
    ScheduleMethod method;
    ScheduleMethod keepMethod;
    const wchar_t* spokenName;
};

static const MethodRadio METHOD_RADIOS[] = {
    {IDC_METHOD_C, METHOD_C_COM, METHOD_C_COM, L"C COM"},
    {IDC_METHOD_PS5, METHOD_PS1, METHOD_PS1_KEEP, L"PowerShell 5"},
    {IDC_METHOD_VBS, METHOD_VBS, METHOD_VBS_KEEP, L"VBScript"},
    {IDC_METHOD_PS7, METHOD_PS7, METHOD_PS7_KEEP, L"PowerShell 7"},
};

int ShowMethodDialog(HINSTANCE instance)
{
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_METHOD), g_app.mainWindow, MethodDlgProc, 0);
    return 1;
}

static int RadioOf(ScheduleMethod method)
{
    for (const MethodRadio& entry : METHOD_RADIOS)
        if (entry.method == method || entry.keepMethod == method) return entry.radio;
    return 0;
}

static const MethodRadio* EntryOfRadio(int radio)
{
    for (const MethodRadio& entry : METHOD_RADIOS)
        if (entry.radio == radio) return &entry;
    return NULL;
}

void FormatMethodButtonName(int method, wchar_t* name, size_t room)
{
    for (const MethodRadio& entry : METHOD_RADIOS) {
        if (entry.method != method && entry.keepMethod != method) continue;
        bool kept = method == entry.keepMethod && entry.keepMethod != entry.method;
        FormatW(name, room, L"Schedule method: %ls%ls", entry.spokenName, kept ? L", script kept" : L"");
        return;
    }
    FormatW(name, room, L"Schedule method");
}

// The keyboard's way through the methods: the arrow keys move within the four radios (a group of
// their own) and Tab stops on the selected one, as in any group of radio buttons.
static void SelectRadio(HWND dialog, int radio)
{
    CheckRadioButton(dialog, IDC_METHOD_C, IDC_METHOD_PS7, radio);
    for (const MethodRadio& entry : METHOD_RADIOS)
        SetNavigationStyle(GetDlgItem(dialog, entry.radio), WS_TABSTOP, entry.radio == radio);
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
    if (g_app.method == METHOD_PS7 || g_app.method == METHOD_PS7_KEEP) {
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
    if (const MethodRadio* entry = EntryOfRadio(id)) {
        SelectRadio(dialog, id);
        pendingMethod = entry->method;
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
