#include "alert_window.h"

#include <commctrl.h>

#include "alert_text.h"
#include "app_state.h"
#include "snooze.h"
#include "res/resource_ids.h"
#include "schedule/alert_request.h"
#include "schedule/alert_tasks.h"
#include "schedule/scheduling_flow.h"

static const wchar_t SNOOZE_TEXT[] = L"Snooze";
// Right of "Thanks!" on its row, up to the edit's right edge: inside the template's size.
static const RECT SNOOZE_PLACE = {93, 40, 128, 55};  // dialog units

static void ShowSnoozeMenu(HWND dialog);

// The command line as the task gave it, marks and all: the task that started the alert holds
// exactly this text. Empty when it is longer than any alert's, and so no alert's.
static wchar_t taskArguments[ALERT_ARGUMENTS_ROOM];

static void KeepTaskArguments(const wchar_t* commandLine)
{
    size_t length = 0;
    while (commandLine[length] && length < ALERT_ARGUMENTS_ROOM) ++length;
    if (length == ALERT_ARGUMENTS_ROOM) return;
    for (size_t i = 0; i <= length; ++i) taskArguments[i] = commandLine[i];
}

// Answered, the alert's task has done its work: it goes, so that the Pending Alerts list no longer
// shows it. Should it stay, it ends by its end boundary all the same.
static void EndAnsweredAlert(HWND dialog, INT_PTR result, const wchar_t* keepName)
{
    ShowWindow(dialog, SW_HIDE);
    DeleteAnsweredAlert(taskArguments, keepName);
    EndDialog(dialog, result);
}

// Alt+Down, Shift+F10 and the context-menu key open the drop-down from the keyboard.
static bool IsMenuKey(UINT message, WPARAM key)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (message == WM_SYSKEYDOWN) return key == VK_DOWN || (key == VK_F10 && shift);
    if (message == WM_KEYDOWN) return key == VK_APPS || (key == VK_F10 && shift);
    return false;
}

static LRESULT CALLBACK SnoozeKeysProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (IsMenuKey(message, wParam)) {
        ShowSnoozeMenu(GetParent(button));
        return 0;
    }
    // The release of Shift+F10 would otherwise open the window's system menu.
    if (message == WM_SYSKEYUP && wParam == VK_F10) return 0;
    if (message == WM_CONTEXTMENU) {
        ShowSnoozeMenu(GetParent(button));
        return 0;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

static void AddSnoozeButton(HWND dialog)
{
    RECT place = SNOOZE_PLACE;
    MapDialogRect(dialog, &place);
    HWND snooze = CreateWindowExW(0, WC_BUTTONW, SNOOZE_TEXT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_SPLITBUTTON,
                                  place.left, place.top, place.right - place.left, place.bottom - place.top, dialog,
                                  (HMENU)(UINT_PTR)IDC_SNOOZE, g_app.instance, NULL);
    if (!snooze) return;
    SendMessageW(snooze, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    // The next tab stop after "Thanks!".
    SetWindowPos(snooze, GetDlgItem(dialog, IDC_THANKS), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowSubclass(snooze, SnoozeKeysProc, 0, 0);
}

static void PutOff(HWND dialog, int minutes)
{
    if (PutOffAlert(dialog, minutes)) EndAnsweredAlert(dialog, ALERT_PUT_OFF_RESULT, g_request.registeredNameW);
}

static HMENU CreateSnoozeMenu()
{
    HMENU menu = CreatePopupMenu();
    if (!menu) return NULL;
    for (const SnoozeChoice& choice : SNOOZE_CHOICES) AppendMenuW(menu, MF_STRING, choice.command, choice.text);
    SetMenuDefaultItem(menu, IDM_SNOOZE_10, FALSE);
    return menu;
}

static void ShowSnoozeMenu(HWND dialog)
{
    HMENU menu = CreateSnoozeMenu();
    if (!menu) return;
    RECT button = {};
    GetWindowRect(GetDlgItem(dialog, IDC_SNOOZE), &button);
    // The menu only closes on a click elsewhere when its owner is the foreground window.
    SetForegroundWindow(dialog);
    UINT command = (UINT)TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                                          button.left, button.bottom, dialog, NULL);
    DestroyMenu(menu);
    int minutes = SnoozeMinutesOf(command);
    if (minutes) PutOff(dialog, minutes);
}

static INT_PTR OnAlertInit(HWND dialog)
{
    AddSnoozeButton(dialog);
    KeepTaskArguments(g_app.commandLine);
    RemoveArgumentMarks(g_app.commandLine);  // the text as typed, for the window and for Snooze
    KeepSnoozeMessage(AlertMessagePart(g_app.commandLine));
    wchar_t timeText[ALERT_TIME_ROOM + 1] = {};
    wchar_t messageText[ALERT_MESSAGE_ROOM + 1] = {};
    if (!SplitAlertCommandLine(g_app.commandLine, timeText, messageText))
        return TRUE;  // only hyphens: the template's texts stay, and no beep
    SendMessageW(GetDlgItem(dialog, IDC_ALERT_TIME), WM_SETTEXT, 0, (LPARAM)timeText);
    SendMessageW(GetDlgItem(dialog, IDC_ALERT_TEXT), WM_SETTEXT, 0, (LPARAM)messageText);
    MessageBeep(MB_ICONASTERISK);
    return TRUE;
}

static INT_PTR OnAlertCommand(HWND dialog, WORD id)
{
    if (id == IDC_THANKS) {
        EndAnsweredAlert(dialog, 1, NULL);
        return TRUE;
    }
    if (id == IDC_SNOOZE) {
        PutOff(dialog, DEFAULT_SNOOZE_MINUTES);
        return TRUE;
    }
    return FALSE;  // Escape must not end the alert
}

static INT_PTR OnAlertNotify(HWND dialog, const NMHDR* header)
{
    if (header->idFrom != IDC_SNOOZE || header->code != BCN_DROPDOWN) return FALSE;
    ShowSnoozeMenu(dialog);
    return TRUE;
}

// Windows may end the process as soon as this returns: an alert being put off is seen to its
// outcome first, or the alert would be lost with its own task already run.
static INT_PTR OnAlertEndSession(BOOL ending)
{
    if (ending) FinishRegistrationBeforeSessionEnds();
    return TRUE;
}

INT_PTR CALLBACK AlertDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnAlertInit(dialog);
    case WM_COMMAND:
        return OnAlertCommand(dialog, LOWORD(wParam));
    case WM_NOTIFY:
        return OnAlertNotify(dialog, (const NMHDR*)lParam);
    case WM_QUERYENDSESSION:
        return AnswerQueryEndSession(dialog);
    case WM_ENDSESSION:
        return OnAlertEndSession((BOOL)wParam);
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}
