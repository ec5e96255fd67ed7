#include "alert_window.h"

#include <commctrl.h>

#include "alert_place.h"
#include "alert_text.h"
#include "app_state.h"
#include "common/bounded_format.h"
#include "common/dialog_layout.h"
#include "snooze.h"
#include "res/resource_ids.h"
#include "schedule/alert_request.h"
#include "schedule/alert_tasks.h"
#include "schedule/scheduling_flow.h"
#include "settings/schedule_method.h"

static const wchar_t SNOOZE_TEXT[] = L"Snooze";
// Right of "Thanks!" on its row, up to the edit's right edge: inside the template's size.
static const RECT SNOOZE_PLACE = {93, 40, 128, 55};  // dialog units

// The late line goes under the time; the edit and the buttons move down to make room for it.
static const RECT LATE_PLACE = {28, 14, 128, 22};  // dialog units
static const int LATE_ROOM = 10;                   // dialog units the window grows by

// Enter, Space and Escape, Alt+F4 and Alt+Space typed as the alert takes the focus were meant for
// another window.
static const DWORD KEY_GUARD_MS = 1000;
static const UINT_PTR BEEP_TIMER = 1;
static const UINT BEEP_EVERY_MS = 60 * 1000;
static const int MORE_BEEPS = 5;
static const UINT WM_ALERT_SHOWN = WM_APP + 1;

// The alert of this run: one per process.
static HWND guardedDialog;
static bool activated;      // false until the alert first becomes the active window
static DWORD activatedAt;   // when it last did
static bool heldKeys[256];  // guarded keys pressed during the guard, by virtual key, until released
static bool answered;       // the alert is being ended as answered
static HHOOK keyGuard;
static int beepsLeft;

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

static const wchar_t NOT_REMOVED_TEXT[] = L"The alert could not be removed from the Task Scheduler. It will show "
                                          L"again at your next sign-in; delete it in Pending Alerts.\nError: 0x%08lX";

// Said once the alert is out of sight: the task stays, and with it the alert at the next logon.
static void SayAlertStays(HWND dialog, HRESULT hr)
{
    wchar_t caption[64] = {};
    wchar_t text[200] = {};
    GetWindowTextW(dialog, caption, ARRAYSIZE(caption));
    FormatW(text, ARRAYSIZE(text), NOT_REMOVED_TEXT, (unsigned long)hr);
    MessageBoxW(NULL, text, caption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
}

// Answered, the alert's task has done its work: it goes, so that the Pending Alerts list no longer
// shows it and its logon trigger does not bring it back; where the Task Scheduler refuses that, it
// is disabled, and where even that fails, the user is told.
static void EndAnsweredAlert(HWND dialog, INT_PTR result, const wchar_t* keepName)
{
    // The Task Scheduler's calls and the box may pass on a second close or click meanwhile.
    if (answered) return;
    answered = true;
    ShowWindow(dialog, SW_HIDE);
    KillTimer(dialog, BEEP_TIMER);
    AnsweredAlert alert = {taskArguments, g_app.programPathW, keepName};
    bool disabled = false;
    HRESULT hr = DeleteAnsweredAlert(alert, &disabled);
    if (FAILED(hr) && !disabled) SayAlertStays(dialog, hr);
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

// The guarded key a message is of, 0 for any other: Enter, Space and Escape, also with Alt (Alt+Space
// opens the window menu), and F4 with Alt.
static WPARAM GuardedKeyOf(const MSG* message)
{
    WPARAM key = message->wParam;
    switch (message->message) {
    case WM_CHAR:
    case WM_SYSCHAR:
        return key == L'\r' ? VK_RETURN : key == L' ' ? VK_SPACE : key == 0x1B ? VK_ESCAPE : 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (key == VK_F4) return key;
        // fall through
    case WM_KEYDOWN:
    case WM_KEYUP:
        return key == VK_RETURN || key == VK_SPACE || key == VK_ESCAPE ? key : 0;
    }
    return 0;
}

// Until the alert has been the active window for a second; it starts again at each activation.
static bool InKeyGuard()
{
    return !activated || GetTickCount() - activatedAt < KEY_GUARD_MS;
}

// True when the message is to be dropped. A key pressed during the guard stays dropped until it is
// released: its auto-repeats and its release too, however long it is held.
static bool DropGuardedKey(const MSG* message)
{
    WPARAM key = GuardedKeyOf(message);
    if (!key) return false;
    UINT kind = message->message;
    if (kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN) {
        if (InKeyGuard()) heldKeys[key] = true;
        return heldKeys[key];
    }
    if (kind == WM_KEYUP || kind == WM_SYSKEYUP) {
        bool held = heldKeys[key];
        heldKeys[key] = false;
        // A release with Alt down answers nothing, and the window needs it to know that Alt was not
        // pressed alone: else Alt's release would open the window menu from the keyboard.
        return kind == WM_KEYUP && (held || InKeyGuard());
    }
    return heldKeys[key] || InKeyGuard();
}

// Runs in the dialog's loop before the dialog manager sees a message; the Snooze menu's keys are
// other keys and its own loop's, so they work at once.
static LRESULT CALLBACK KeyGuardProc(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = (const MSG*)lParam;
    if (code == MSGF_DIALOGBOX && (message->hwnd == guardedDialog || IsChild(guardedDialog, message->hwnd)) &&
        DropGuardedKey(message))
        return TRUE;  // dropped
    return CallNextHookEx(NULL, code, wParam, lParam);
}

static void GuardKeys(HWND dialog)
{
    guardedDialog = dialog;
    activated = false;
    for (bool& held : heldKeys) held = false;
    keyGuard = SetWindowsHookExW(WH_MSGFILTER, KeyGuardProc, NULL, GetCurrentThreadId());
}

// Each time the alert becomes the active window the keys typed then may have been meant for the
// window that had the focus before it: one that closed, or one the user was typing into.
static INT_PTR OnAlertActivate(WPARAM state)
{
    if (LOWORD(state) == WA_INACTIVE) return FALSE;
    activated = true;
    activatedAt = GetTickCount();
    // A key released while another window had the focus is held no longer.
    for (int key = 0; key < (int)ARRAYSIZE(heldKeys); ++key)
        if (heldKeys[key] && GetAsyncKeyState(key) >= 0) heldKeys[key] = false;
    return FALSE;  // the dialog manager puts the focus back
}

static void EndKeyGuard()
{
    if (keyGuard) UnhookWindowsHookEx(keyGuard);
    keyGuard = NULL;
}

// A line under the time for an alert shown LATE_AFTER_SECONDS or more after its moment.
static void AddLateLine(HWND dialog, const SYSTEMTIME& moment)
{
    SYSTEMTIME now = {};
    LONGLONG seconds = 0;
    wchar_t line[LATE_LINE_ROOM] = {};
    GetSystemTime(&now);
    if (!SecondsSinceMoment(moment, now, NULL, &seconds) || !FormatLateLine(seconds, line, ARRAYSIZE(line))) return;

    HWND late = AddDialogControl(dialog, WC_STATICW, line, SS_LEFT | SS_NOPREFIX, LATE_PLACE, IDC_ALERT_LATE);
    if (!late) return;
    const int below[] = {IDC_ALERT_TEXT, IDC_THANKS, IDC_SNOOZE};
    for (int id : below) MoveItemDown(dialog, id, LATE_ROOM);
    GrowDialogDown(dialog, LATE_ROOM);
}

// The time as the command line has it, and how late the alert is by it; for a series, the occurrence
// this start is for, in the display time's form (timeText, of room characters, is written over).
static void ShowAlertTime(HWND dialog, wchar_t* timeText, size_t room)
{
    SYSTEMTIME now = {}, moment = {};
    bool repeats = false;
    GetLocalTime(&now);
    bool timed = FindAlertMoment(timeText, now, &moment, &repeats);
    if (timed && repeats) FormatAlertMoment(moment, timeText, room);
    SendMessageW(GetDlgItem(dialog, IDC_ALERT_TIME), WM_SETTEXT, 0, (LPARAM)timeText);
    if (timed) AddLateLine(dialog, moment);
}

// Once the alert is on the screen: its taskbar button flashes until the user comes to it.
static INT_PTR OnAlertShown(HWND dialog)
{
    FLASHWINFO flash = {sizeof(flash), dialog, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
    return TRUE;
}

// Every minute while unanswered, at most MORE_BEEPS times, unless the settings keep one beep.
static INT_PTR OnAlertTimer(HWND dialog, UINT_PTR timer)
{
    if (timer != BEEP_TIMER) return FALSE;
    if (beepsLeft == MORE_BEEPS && !ReadRepeatBeep()) beepsLeft = 0;
    if (beepsLeft > 0) {
        MessageBeep(MB_ICONASTERISK);
        --beepsLeft;
    }
    if (beepsLeft == 0) KillTimer(dialog, BEEP_TIMER);
    return TRUE;
}

// On the user's screen of the moment, and under any alert already there.
static void PlaceAlert(HWND dialog)
{
    MoveToPointerMonitor(dialog);
    StandBelowOtherAlerts(dialog);
}

static INT_PTR OnAlertInit(HWND dialog)
{
    answered = false;
    GuardKeys(dialog);
    PostMessageW(dialog, WM_ALERT_SHOWN, 0, 0);
    AddSnoozeButton(dialog);
    KeepTaskArguments(g_app.commandLine);
    static AlertArgumentParts parts;  // the text as typed, for the window and for Snooze
    bool hasTime = ReadAlertArguments(g_app.commandLine, &parts);
    KeepSnoozeMessage(parts.message);
    if (!hasTime) {
        PlaceAlert(dialog);
        return TRUE;  // only hyphens: the template's texts stay, and no beep
    }
    wchar_t timeText[ALERT_TIME_ROOM + 1] = {};
    wchar_t messageText[ALERT_MESSAGE_ROOM + 1] = {};
    ShowableAlertParts(parts, timeText, messageText);
    ShowAlertTime(dialog, timeText, ARRAYSIZE(timeText));
    SendMessageW(GetDlgItem(dialog, IDC_ALERT_TEXT), WM_SETTEXT, 0, (LPARAM)messageText);
    PlaceAlert(dialog);
    MessageBeep(MB_ICONASTERISK);
    beepsLeft = MORE_BEEPS;
    SetTimer(dialog, BEEP_TIMER, BEEP_EVERY_MS, NULL);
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

// The close box, Alt+F4 and the window menu's Close are the user's: closing the alert answers it.
// A bare WM_CLOSE is the Task Scheduler stopping the task, which leaves the task as it is.
// The window menu opened from the keyboard (Alt+Space, Alt alone) waits for the key guard too.
static INT_PTR OnAlertSysCommand(HWND dialog, WPARAM command)
{
    WPARAM kind = command & 0xFFF0;
    if (kind == SC_KEYMENU) return InKeyGuard();  // TRUE: dropped
    if (kind != SC_CLOSE) return FALSE;
    EndAnsweredAlert(dialog, 0, NULL);
    return TRUE;
}

// Windows may end the process as soon as this returns: an alert being put off is seen to its
// outcome first, or the alert would be lost with its own task already run, and once the new task is
// there its own task goes at once, or the next logon would show it twice.
static INT_PTR OnAlertEndSession(BOOL ending)
{
    if (ending) FinishPutOffBeforeSessionEnds(taskArguments);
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
    case WM_ALERT_SHOWN:
        return OnAlertShown(dialog);
    case WM_TIMER:
        return OnAlertTimer(dialog, (UINT_PTR)wParam);
    case WM_ACTIVATE:
        return OnAlertActivate(wParam);
    case WM_SYSCOMMAND:
        return OnAlertSysCommand(dialog, wParam);
    case WM_DESTROY:
        EndKeyGuard();
        return FALSE;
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
