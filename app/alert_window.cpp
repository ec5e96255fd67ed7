#include "alert_window.h"

#include "alert_text.h"
#include "app_state.h"
#include "res/resource_ids.h"

static INT_PTR OnAlertInit(HWND dialog)
{
    wchar_t timeText[ALERT_TIME_ROOM + 1] = {};
    wchar_t messageText[ALERT_MESSAGE_ROOM + 1] = {};
    if (!SplitAlertCommandLine(g_app.commandLine, timeText, messageText))
        return TRUE;  // only hyphens: the template's texts stay, and no beep
    SendMessageW(GetDlgItem(dialog, IDC_ALERT_TIME), WM_SETTEXT, 0, (LPARAM)timeText);
    SendMessageW(GetDlgItem(dialog, IDC_ALERT_TEXT), WM_SETTEXT, 0, (LPARAM)messageText);
    MessageBeep(MB_ICONASTERISK);
    return TRUE;
}

INT_PTR CALLBACK AlertDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnAlertInit(dialog);
    case WM_COMMAND:
        if (LOWORD(wParam) != IDC_THANKS) return FALSE;  // Escape must not end the alert
        EndDialog(dialog, 1);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}
