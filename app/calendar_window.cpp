#include "calendar_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include "app_state.h"
#include "date_range.h"
#include "keyboard_access.h"
#include "pending_dialog.h"
#include "quick_alert.h"
#include "common/bounded_format.h"
#include "help/help_viewer.h"
#include "res/resource_ids.h"
#include "schedule/scheduling_flow.h"
#include "settings/schedule_method.h"

static const wchar_t HELP_FILE_NAME[] = L"Calendar.chm";
static const char TRAY_TIP[] = "Orvanta";
static const char TIME_RESET_TEXT[] = "Alert time set to current time.";
static const char TIME_RESET_CAPTION[] = "Time Change Notice";
static const char RESTORE_MENU_TEXT[] = "Restore";
static const char EXIT_MENU_TEXT[] = "Exit";
static const char PENDING_MENU_TEXT[] = "Pending Alerts...";
static const char QUICK_MENU_TEXT[] = "New Alert...";
static const char QUICK_SYSTEM_MENU_TEXT[] = "New Alert...\tCtrl+N";

// The tray menu's presets: the quick-alert box with the start of a line typed in.
struct QuickPreset {
    UINT command;
    const char* text;
    const wchar_t* line;
};
static const QuickPreset QUICK_PRESETS[] = {
    {IDM_QUICK_IN_5, "In 5 minutes", L"in 5 min "},
    {IDM_QUICK_IN_10, "In 10 minutes", L"in 10 min "},
    {IDM_QUICK_IN_30, "In 30 minutes", L"in 30 min "},
    {IDM_QUICK_IN_60, "In 1 hour", L"in 1 h "},
};

// The shell broadcasts this message when it starts again (after a crash or an update) with an
// empty notification area; registered once, when the calendar starts.
static UINT taskbarCreatedMessage;

#ifdef _WIN64
static_assert(sizeof(NOTIFYICONDATAA) == 528, "the tray record the shell expects on 64-bit Windows");
#endif

// Whether the program's icon is in the notification area: its messages restore the window only then.
static bool trayIconShown;

// Minimised while the shell would not take the icon: the window stays on the taskbar, where the user
// can reach it, and the icon is tried again every few seconds and when the shell starts again.
static bool waitingForTray;
static const UINT_PTR TRAY_RETRY_TIMER = 1;
static const UINT TRAY_RETRY_MS = 2000;

// Whether the last key or button the tray menu saw was a key.
static bool menuInputByKey;

static void FillTrayRecord(HWND window, NOTIFYICONDATAA* record)
{
    record->cbSize = sizeof(NOTIFYICONDATAA);
    record->hWnd = window;
    record->uID = ID_TRAY_ICON;
}

// Shell32 is loaded the first time the tray is used, not at start-up: the alert, and a calendar
// that never goes to the tray, then don't load it (nor shlwapi and shcore, which it brings).
static BOOL NotifyTray(DWORD message, NOTIFYICONDATAA* record)
{
    typedef BOOL(WINAPI * ShellNotifyIconAFunction)(DWORD, NOTIFYICONDATAA*);
    static ShellNotifyIconAFunction shellNotifyIconA = NULL;
    if (!shellNotifyIconA) {
        HMODULE shell = LoadLibraryW(L"shell32.dll");
        if (shell) shellNotifyIconA = (ShellNotifyIconAFunction)(void*)GetProcAddress(shell, "Shell_NotifyIconA");
    }
    return shellNotifyIconA ? shellNotifyIconA(message, record) : FALSE;
}

static void DestroyMethodButtonIcon()
{
    if (g_app.methodButtonIcon) DestroyIcon(g_app.methodButtonIcon);
}

static void ResetTimeToNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    SendMessageA(GetDlgItem(g_app.mainWindow, IDC_TIMEPICK), DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&now);
    MessageBoxA(g_app.mainWindow, TIME_RESET_TEXT, TIME_RESET_CAPTION, MB_ICONWARNING);
}

// The tray menu, and "New Alert..." and "Pending Alerts..." at the end of the window's system menu
// (Alt+Space).
static void BuildMenus(HWND window)
{
    g_app.trayMenu = CreatePopupMenu();
    AppendMenuA(g_app.trayMenu, MF_STRING, IDM_RESTORE, RESTORE_MENU_TEXT);
    AppendMenuA(g_app.trayMenu, MF_STRING, IDM_PENDING_ALERTS, PENDING_MENU_TEXT);
    AppendMenuA(g_app.trayMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(g_app.trayMenu, MF_STRING, IDM_QUICK_ALERT, QUICK_MENU_TEXT);
    for (const QuickPreset& preset : QUICK_PRESETS) AppendMenuA(g_app.trayMenu, MF_STRING, preset.command, preset.text);
    AppendMenuA(g_app.trayMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(g_app.trayMenu, MF_STRING, IDM_EXIT, EXIT_MENU_TEXT);
    HMENU systemMenu = GetSystemMenu(window, FALSE);
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(systemMenu, MF_STRING, IDM_QUICK_ALERT, QUICK_SYSTEM_MENU_TEXT);
    AppendMenuA(systemMenu, MF_STRING, IDM_PENDING_ALERTS, PENDING_MENU_TEXT);
}

// The line a quick-alert command opens the box with; NULL for any other command.
static const wchar_t* QuickLineOf(UINT command)
{
    if (command == IDM_QUICK_ALERT) return L"";
    for (const QuickPreset& preset : QUICK_PRESETS)
        if (preset.command == command) return preset.line;
    return NULL;
}

// Ctrl+N anywhere in the calendar: its modal loop passes every message through the thread's message
// filter first, and the dialog has no accelerator table of its own.
static HHOOK shortcutHook;

static LRESULT CALLBACK WatchShortcuts(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = (const MSG*)lParam;
    HWND calendar = g_app.mainWindow;
    if (code == MSGF_DIALOGBOX && message->message == WM_KEYDOWN && message->wParam == 'N' &&
        GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && calendar &&
        (message->hwnd == calendar || IsChild(calendar, message->hwnd))) {
        PostMessageW(calendar, WM_COMMAND, IDM_QUICK_ALERT, 0);
        return TRUE;
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

static INT_PTR OnInitDialog(HWND window)
{
    FormatW(g_app.helpPathW, ARRAYSIZE(g_app.helpPathW), L"%ls%ls", g_app.programFolderW, HELP_FILE_NAME);
    g_app.method = METHOD_C_COM;
    BuildMenus(window);
    shortcutHook = SetWindowsHookExW(WH_MSGFILTER, WatchShortcuts, NULL, GetCurrentThreadId());
    LoadMethod();
    taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    // The small-icon size grows with the display scale (16 pixels at 100 %, 32 at 200 %), as
    // the button does; the icon has an image for each, so none is stretched.
    g_app.methodButtonIcon = (HICON)LoadImageA(g_app.instance, MAKEINTRESOURCEA(IDI_METHOD), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    if (g_app.methodButtonIcon)
        SendDlgItemMessageW(window, IDC_METHOD_BTN, BM_SETIMAGE, IMAGE_ICON, (LPARAM)g_app.methodButtonIcon);
    PrepareCalendarForKeyboard(window);
    return TRUE;  // the dialog manager focuses the first tab stop, "Close"
}

// False when the shell did not take the icon.
static bool AddTrayIcon(HWND window)
{
    NOTIFYICONDATAA record = {};
    FillTrayRecord(window, &record);
    // Version 4 hides the standard tip unless it is asked for.
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    record.uCallbackMessage = WM_TRAYNOTIFY;
    // The notification area shows small icons; LoadIconA would give the large size, which the
    // shell then shrinks (and at 150 % the large image itself would be stretched from 32 pixels).
    record.hIcon = (HICON)LoadImageA(g_app.instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    lstrcpyA(record.szTip, TRAY_TIP);
    bool wasShown = trayIconShown;
    // Set first: the icon's messages may come while the shell still answers NIM_ADD.
    trayIconShown = true;
    // A shell that says "TaskbarCreated" without having lost the icon refuses to add it a second
    // time; it is there already when the shell takes a change to it.
    if (!NotifyTray(NIM_ADD, &record) && !(wasShown && NotifyTray(NIM_MODIFY, &record))) {
        trayIconShown = false;
        return false;
    }
    // The version belongs to the icon: one added again (after "TaskbarCreated") starts without it.
    record.uVersion = NOTIFYICON_VERSION_4;
    NotifyTray(NIM_SETVERSION, &record);
    return true;
}

static void StopWaitingForTray(HWND window)
{
    if (waitingForTray) KillTimer(window, TRAY_RETRY_TIMER);
    waitingForTray = false;
}

static void RemoveTrayIcon(HWND window)
{
    StopWaitingForTray(window);
    NOTIFYICONDATAA record = {};
    FillTrayRecord(window, &record);
    trayIconShown = false;  // first, as in AddTrayIcon
    NotifyTray(NIM_DELETE, &record);
}

// The minimised window goes into the tray once its icon is there, never before: a hidden window
// without an icon could not be reached again. Restoring removes the icon again.
static void HideToTray(HWND window)
{
    if (AddTrayIcon(window)) {
        StopWaitingForTray(window);
        ShowWindow(window, SW_HIDE);
        return;
    }
    waitingForTray = true;  // first: a WM_SIZE that showing the window may send is no new minimising
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWMINNOACTIVE);
    SetTimer(window, TRAY_RETRY_TIMER, TRAY_RETRY_MS, NULL);
}

// Restored from the taskbar while the icon was still being tried, the window needs it no more.
static INT_PTR OnSize(HWND window, WPARAM kind)
{
    if (kind != SIZE_MINIMIZED)
        StopWaitingForTray(window);
    else if (!waitingForTray)
        HideToTray(window);
    return TRUE;
}

static INT_PTR OnTrayRetryTimer(HWND window)
{
    if (IsIconic(window))
        HideToTray(window);
    else
        StopWaitingForTray(window);
    return TRUE;
}

// While its icon is in the tray the calendar stays hidden: only the icon's "Restore" (which takes the
// icon away first) shows it again. Under Wine, once the annotation service's library is loaded into
// the process, the activation that follows hiding a window shows it again.
static void KeepHiddenInTray(WINDOWPOS* position)
{
    if (trayIconShown) position->flags &= ~SWP_SHOWWINDOW;
}

// A hidden calendar has no taskbar button: without its icon the user could never reach it again.
static INT_PTR OnTaskbarCreated(HWND window)
{
    if (trayIconShown || waitingForTray) HideToTray(window);
    return TRUE;
}

// Windows may end the process as soon as this returns, so a scheduling under way is seen to its
// outcome first, then the icon goes and the window ends.
static INT_PTR OnEndSession(HWND window, BOOL ending)
{
    if (!ending) return TRUE;
    FinishRegistrationBeforeSessionEnds();
    RemoveTrayIcon(window);
    DestroyMethodButtonIcon();
    DestroyWindow(window);
    return TRUE;
}

static void GiveFocusBackToTray(HWND window)
{
    NOTIFYICONDATAA record = {};
    FillTrayRecord(window, &record);
    NotifyTray(NIM_SETFOCUS, &record);
}

static bool IsButtonDown(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN:
        return true;
    }
    return false;
}

// The menu's own loop passes every message it takes through the thread's message filter.
static LRESULT CALLBACK WatchMenuInput(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == MSGF_MENU) {
        const MSG* message = (const MSG*)lParam;
        if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN)
            menuInputByKey = true;
        else if (IsButtonDown(message->message))
            menuInputByKey = false;
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

// At the point the shell gives: the cursor's for the right button, the icon's for the keyboard.
static void ShowTrayMenu(HWND window, int x, int y)
{
    SetMenuDefaultItem(g_app.trayMenu, IDM_RESTORE, FALSE);
    // The menu only closes on a click elsewhere when its owner is the foreground window.
    SetForegroundWindow(window);
    menuInputByKey = false;
    HHOOK watch = SetWindowsHookExW(WH_MSGFILTER, WatchMenuInput, NULL, GetCurrentThreadId());
    int chosen =
        (int)TrackPopupMenu(g_app.trayMenu, TPM_RIGHTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, 0, window, NULL);
    if (watch) UnhookWindowsHookEx(watch);
    PostMessageA(window, WM_NULL, 0, 0);
    // Cancelled from the keyboard, the menu gives the keyboard back to the notification area; closed
    // by a click elsewhere, it leaves the focus where the click put it.
    if (chosen)
        PostMessageA(window, WM_COMMAND, chosen, 0);
    else if (menuInputByKey)
        GiveFocusBackToTray(window);
}

// A click, Enter or Space on the icon, and a double-click: once, however many of them come (the
// icon goes with the first).
static void RestoreFromTray(HWND window)
{
    if (trayIconShown) SendMessageA(window, WM_COMMAND, IDM_RESTORE, 0);
}

// A version-4 icon's messages: the event in the low word of lParam, the icon in the high word, and
// the point in wParam.
static void OnTrayNotify(HWND window, WPARAM point, LPARAM event)
{
    if (HIWORD(event) != ID_TRAY_ICON) return;
    switch (LOWORD(event)) {
    case WM_CONTEXTMENU:
        ShowTrayMenu(window, GET_X_LPARAM(point), GET_Y_LPARAM(point));
        break;
    case NIN_SELECT:
    case NIN_KEYSELECT:
    case WM_LBUTTONDBLCLK:
        RestoreFromTray(window);
        break;
    }
}

// Menu commands, and IDOK / IDCANCEL from the dialog manager's keyboard handling.
static INT_PTR OnMenuCommand(HWND window, int id)
{
    const wchar_t* quickLine = QuickLineOf(id);
    if (quickLine) {
        OpenQuickAlert(window, quickLine);  // a calendar in the tray stays there
        return TRUE;
    }
    if (id == IDM_PENDING_ALERTS) {
        ShowPendingDialog(window);  // a calendar in the tray stays there
        return TRUE;
    }
    RemoveTrayIcon(window);
    if (id == IDM_RESTORE) {
        ShowWindow(window, SW_RESTORE);
        ResetTimeToNow();
        return TRUE;
    }
    DestroyMethodButtonIcon();
    DestroyWindow(window);
    return TRUE;
}

static INT_PTR OnHelpButton(HWND window)
{
    CallHtmlHelpW(window, g_app.helpPathW, HH_DISPLAY_TOPIC, 0);
    return TRUE;
}

static INT_PTR OnMethodButton(HWND window)
{
    ShowMethodDialog(g_app.instance);
    NameMethodButton(window);
    return TRUE;
}

// Scheduling falls back to the COM method when PowerShell 7 has gone.
static INT_PTR OnSchedule(HWND window)
{
    INT_PTR handled = OnScheduleButton(window);
    NameMethodButton(window);
    return handled;
}

static INT_PTR OnPlusMinus(HWND window)
{
    ShowDaysDialog(window);
    return TRUE;
}

static INT_PTR OnCloseButton(HWND window)
{
    DestroyMethodButtonIcon();
    EndDialog(window, 1);
    return TRUE;
}

// While a script registers its task the window takes no input and says so with its cursor.
static INT_PTR OnSetCursor(HWND window)
{
    if (!IsWaitingForScript()) return FALSE;
    SetCursor(LoadCursorW(NULL, (LPCWSTR)IDC_WAIT));
    SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

struct CommandRoute {
    int id;
    INT_PTR (*handler)(HWND window);
};

// clang-format off
static const CommandRoute COMMAND_ROUTES[] = {
    {IDC_SAVE_START, OnSaveStart},
    {IDC_SAVE_END, OnSaveEnd},
    {IDC_DAYS, OnDaysButton},
    {IDC_PLUSMINUS, OnPlusMinus},
    {IDC_SCHEDULE, OnSchedule},
    {IDC_HELP, OnHelpButton},
    {IDC_METHOD_BTN, OnMethodButton},
    {IDC_CLOSE, OnCloseButton},
};
// clang-format on

static INT_PTR OnControlCommand(HWND window, int id)
{
    for (const CommandRoute& route : COMMAND_ROUTES)
        if (route.id == id) return route.handler(window);
    return FALSE;
}

INT_PTR CALLBACK MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_app.mainWindow = window;
    if (message == taskbarCreatedMessage && message != 0) return OnTaskbarCreated(window);
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(window);
    case WM_SIZE:
        return OnSize(window, wParam);
    case WM_TIMER:
        if (wParam != TRAY_RETRY_TIMER) return FALSE;
        return OnTrayRetryTimer(window);
    case WM_TRAYNOTIFY:
        OnTrayNotify(window, wParam, lParam);
        return FALSE;
    case WM_COMMAND:
        if (lParam == 0) return OnMenuCommand(window, LOWORD(wParam));
        return OnControlCommand(window, LOWORD(wParam));
    case WM_WINDOWPOSCHANGING:
        KeepHiddenInTray((WINDOWPOS*)lParam);
        return FALSE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == IDM_QUICK_ALERT) return OnMenuCommand(window, IDM_QUICK_ALERT);
        if ((wParam & 0xFFF0) != IDM_PENDING_ALERTS) return FALSE;
        ShowPendingDialog(window);
        return TRUE;
    case WM_RBUTTONUP:
        ResetTimeToNow();
        return TRUE;
    case WM_SETCURSOR:
        return OnSetCursor(window);
    case WM_QUERYENDSESSION:
        return AnswerQueryEndSession(window);
    case WM_ENDSESSION:
        return OnEndSession(window, (BOOL)wParam);
    case WM_CLOSE:
        DestroyMethodButtonIcon();
        EndDialog(window, 0);
        return TRUE;
    case WM_DESTROY:
        if (shortcutHook) UnhookWindowsHookEx(shortcutHook);
        shortcutHook = NULL;
        DestroyMenu(g_app.trayMenu);
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}
