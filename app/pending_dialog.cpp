#include "pending_dialog.h"

#include <commctrl.h>

#include "app_state.h"
#include "edit_alert.h"
#include "pending_alerts.h"
#include "common/bounded_format.h"
#include "res/resource_ids.h"

static const wchar_t PENDING_CAPTION[] = L"Pending Alerts";
static const wchar_t TIME_COLUMN[] = L"Alert time";
static const wchar_t REPEATS_COLUMN[] = L"Repeats";
static const wchar_t MESSAGE_COLUMN[] = L"Message";
static const wchar_t READING_TEXT[] = L"Reading the pending alerts...";
static const wchar_t NOT_ASKED_TEXT[] = L"The Task Scheduler could not be asked.";
static const wchar_t UNREACHABLE_TEXT[] =
    L"The pending alerts could not be listed!\nThe Task Scheduler could not be asked which alerts are still to "
    L"come. Error: %x";
static const wchar_t DELETE_FAILED_TEXT[] = L"%ls\n\n%ls\n\n%lsError: %x";
static const UINT WM_FILL_LIST = WM_APP + 1;
static const int TIME_COLUMN_WIDTH_DLU = 120;  // "2035 12 31 20:00:00 (showing)" and a margin, in dialog units
static const int COLUMN_MARGIN_DLU = 10;       // around a column's text, in dialog units
enum PendingColumn { TIME_COLUMN_INDEX, REPEATS_COLUMN_INDEX, MESSAGE_COLUMN_INDEX };

// The open dialog, so that a second "Pending Alerts..." brings it forward instead of opening another.
static HWND pendingDialog;

void ShowPendingDialog(HWND owner)
{
    if (pendingDialog) {
        SetForegroundWindow(pendingDialog);
        return;
    }
    DialogBoxParamW(g_app.instance, MAKEINTRESOURCEW(IDD_PENDING), owner, PendingDlgProc, 0);
}

static HWND ListOf(HWND dialog)
{
    return GetDlgItem(dialog, IDC_PENDING_LIST);
}

static void AddColumn(HWND list, int index, const wchar_t* title, int width)
{
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = (LPWSTR)title;
    column.cx = width;
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, index, (LPARAM)&column);
}

static int DialogUnitsWide(HWND dialog, int units)
{
    RECT rect = {0, 0, units, 0};
    MapDialogRect(dialog, &rect);
    return rect.right;
}

// The widest rule the "Repeats" column can show, in the list's font, with its margin.
static int RepeatsColumnWidth(HWND dialog, HWND list)
{
    // A weekday series, and the longest names of a weekday and of a month.
    const RepeatSeries widest[] = {
        {REPEAT_WEEKDAYS, {2035, 1, 0, 1, 9, 0, 0, 0}, 1, 1},
        {REPEAT_WEEKLY, {2035, 1, 0, 3, 9, 0, 0, 0}, 3, 1},
        {REPEAT_YEARLY, {2035, 9, 0, 29, 9, 0, 0, 0}, 29, 9},
        {REPEAT_MONTHLY, {2035, 1, 0, 31, 9, 0, 0, 0}, 31, 1},
    };
    int width = (int)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)REPEATS_COLUMN);
    for (const RepeatSeries& series : widest) {
        wchar_t text[REPEAT_TEXT_ROOM] = {};
        FormatRepeatText(series, text, REPEAT_TEXT_ROOM);
        int one = (int)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)text);
        if (one > width) width = one;
    }
    return width + DialogUnitsWide(dialog, COLUMN_MARGIN_DLU);
}

static void MoveBy(HWND dialog, int id, int dx, int grow)
{
    HWND control = GetDlgItem(dialog, id);
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, (POINT*)&rect, 2);
    SetWindowPos(control, NULL, rect.left + dx, rect.top, rect.right - rect.left + grow, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The dialog grows by the "Repeats" column, so that the messages keep the room they had: the list,
// its label and the state line wider, the buttons along the right edge, the whole still centred. It
// grows no wider than its monitor's work area; the messages have less room then.
static void WidenBy(HWND dialog, int extra)
{
    RECT frame;
    GetWindowRect(dialog, &frame);
    int width = frame.right - frame.left;
    int left = frame.left - extra / 2;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) {
        int room = (monitor.rcWork.right - monitor.rcWork.left) - width;
        if (extra > room) extra = room > 0 ? room : 0;
        left = frame.left - extra / 2;
        if (left + width + extra > monitor.rcWork.right) left = monitor.rcWork.right - width - extra;
        if (left < monitor.rcWork.left) left = monitor.rcWork.left;
    }
    SetWindowPos(dialog, NULL, left, frame.top, width + extra, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    MoveBy(dialog, IDC_PENDING_LABEL, 0, extra);
    MoveBy(dialog, IDC_PENDING_LIST, 0, extra);
    MoveBy(dialog, IDC_PENDING_STATE, 0, extra);
    MoveBy(dialog, IDC_PENDING_EDIT, extra, 0);
    MoveBy(dialog, IDC_PENDING_DELETE, extra, 0);
    MoveBy(dialog, IDCANCEL, extra, 0);
}

// Column widths follow the dialog's font, so they grow with the display scale as the dialog does.
static void SetUpColumns(HWND dialog, HWND list)
{
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP,
                 LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    int time = DialogUnitsWide(dialog, TIME_COLUMN_WIDTH_DLU);
    int repeats = RepeatsColumnWidth(dialog, list);
    WidenBy(dialog, repeats);
    RECT client;
    GetClientRect(list, &client);
    int rest = client.right - time - repeats - GetSystemMetrics(SM_CXVSCROLL);
    AddColumn(list, TIME_COLUMN_INDEX, TIME_COLUMN, time);
    AddColumn(list, REPEATS_COLUMN_INDEX, REPEATS_COLUMN, repeats);
    AddColumn(list, MESSAGE_COLUMN_INDEX, MESSAGE_COLUMN, rest > time ? rest : time);
}

static void AddRow(HWND list, int index, const PendingAlert& alert)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    wchar_t time[ALERT_TIME_COLUMN_ROOM] = {};
    FormatAlertTimeColumn(alert, time, ARRAYSIZE(time));
    item.pszText = time;
    SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    item.iSubItem = REPEATS_COLUMN_INDEX;
    item.pszText = (LPWSTR)alert.repeatText;
    SendMessageW(list, LVM_SETITEMTEXTW, index, (LPARAM)&item);
    item.iSubItem = MESSAGE_COLUMN_INDEX;
    item.pszText = (LPWSTR)alert.message;
    SendMessageW(list, LVM_SETITEMTEXTW, index, (LPARAM)&item);
}

static void ShowState(HWND dialog, HRESULT readResult)
{
    wchar_t text[100] = {};
    if (FAILED(readResult))
        FormatW(text, ARRAYSIZE(text), L"%ls", NOT_ASKED_TEXT);
    else
        DescribePendingAlerts(g_pending, text, ARRAYSIZE(text));
    SetDlgItemTextW(dialog, IDC_PENDING_STATE, text);
}

static void EnableButton(HWND dialog, int id, bool enabled)
{
    HWND button = GetDlgItem(dialog, id);
    if (!enabled && GetFocus() == button)
        SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDCANCEL), TRUE);
    EnableWindow(button, enabled ? TRUE : FALSE);
}

// "Delete" is there only while something is selected, "Edit..." while one alert is; the focus
// leaves a button before it goes grey.
static void EnableDelete(HWND dialog)
{
    LRESULT selected = SendMessageW(ListOf(dialog), LVM_GETSELECTEDCOUNT, 0, 0);
    EnableButton(dialog, IDC_PENDING_DELETE, selected > 0);
    EnableButton(dialog, IDC_PENDING_EDIT, selected == 1);
}

static void SelectRow(HWND list, int index)
{
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, index, (LPARAM)&item);
    SendMessageW(list, LVM_ENSUREVISIBLE, index, FALSE);
}

static void ReportUnreachable(HWND dialog, HRESULT hr)
{
    wchar_t text[300] = {};
    FormatW(text, ARRAYSIZE(text), UNREACHABLE_TEXT, (unsigned)hr);
    MessageBoxW(dialog, text, PENDING_CAPTION, MB_OK | MB_ICONWARNING);
}

// Reads what the Task Scheduler holds now and shows it; the row at selectIndex (or the last one)
// is selected. The state line says when the Task Scheduler cannot be asked.
static HRESULT FillList(HWND dialog, int selectIndex)
{
    HWND list = ListOf(dialog);
    HRESULT hr = ReadPendingAlerts(&g_pending);
    // The list is on the screen: it is drawn once, with every row, rather than after each one.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(list, LVM_SETITEMCOUNT, g_pending.count, 0);
    for (int i = 0; i < g_pending.count; ++i) AddRow(list, i, g_pending.items[i]);
    if (g_pending.count > 0) SelectRow(list, selectIndex < g_pending.count ? selectIndex : g_pending.count - 1);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, NULL, TRUE);
    ShowState(dialog, hr);
    EnableDelete(dialog);
    return hr;
}

static bool ConfirmDeletion(HWND dialog, const PendingAlert* selected, int count)
{
    wchar_t question[DELETE_QUESTION_ROOM] = {};
    FormatDeleteQuestion(selected, count, question, DELETE_QUESTION_ROOM);
    return MessageBoxW(dialog, question, PENDING_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Names the alert and gives the system's words for the reason, when it has any.
static void ShowDeleteFailure(HWND dialog, const PendingAlert& alert, HRESULT hr)
{
    wchar_t reason[200] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, (DWORD)hr, 0,
                                  reason, ARRAYSIZE(reason) - 1, NULL);
    while (length > 0 && (reason[length - 1] == L'\r' || reason[length - 1] == L'\n' || reason[length - 1] == L' '))
        reason[--length] = L'\0';
    if (length > 0) reason[length++] = L' ';  // the error code follows on the same line
    wchar_t line[100] = {}, text[600] = {};
    FormatDeleteFailureLine(alert, line, ARRAYSIZE(line));
    FormatW(text, ARRAYSIZE(text), DELETE_FAILED_TEXT, line, alert.message, reason, (unsigned)hr);
    MessageBoxW(dialog, text, PENDING_CAPTION, MB_OK | MB_ICONERROR);
}

// The dialog can end while one of its boxes is open: with the calendar, when the user exits from the
// tray or the session ends. Nothing more is done for it then.
static bool StillOpen(HWND dialog)
{
    return dialog == pendingDialog && IsWindow(dialog);
}

// The alerts selected now, copied out of the list: what the user chose is what gets deleted,
// whatever happens to the list while a box is open.
static PendingAlert chosen[PENDING_ALERTS_ROOM];

static int TakeSelected(HWND list)
{
    int count = 0;
    for (int i = -1; count < PENDING_ALERTS_ROOM;) {
        i = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)i, MAKELPARAM(LVNI_SELECTED, 0));
        if (i < 0 || i >= g_pending.count) break;
        chosen[count++] = g_pending.items[i];
    }
    return count;
}

// Deletes the selected alerts after one question; the list is read again afterwards, so it shows
// what the Task Scheduler still holds, also after a deletion that failed.
static INT_PTR OnDelete(HWND dialog)
{
    HWND list = ListOf(dialog);
    int first = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0));
    int count = TakeSelected(list);
    if (count < 1) return TRUE;
    if (!ConfirmDeletion(dialog, chosen, count) || !StillOpen(dialog)) return TRUE;
    for (int i = 0; i < count; ++i) {
        HRESULT hr = DeletePendingAlert(chosen[i]);
        if (FAILED(hr)) ShowDeleteFailure(dialog, chosen[i], hr);
        if (!StillOpen(dialog)) return TRUE;
    }
    HRESULT hr = FillList(dialog, first);
    if (FAILED(hr)) ReportUnreachable(dialog, hr);
    return TRUE;
}

// Edits the one selected alert (a copy: the list may be read again while the edit is open); the
// list is read again after anything was done, so it shows what the Task Scheduler holds.
static INT_PTR OnEdit(HWND dialog)
{
    HWND list = ListOf(dialog);
    if (SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) != 1) return TRUE;
    int first = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0));
    if (TakeSelected(list) != 1) return TRUE;
    EditOutcome outcome = EditPendingAlert(dialog, chosen[0]);
    if (outcome == EDIT_UNCHANGED || !StillOpen(dialog)) return TRUE;
    HRESULT hr = FillList(dialog, first);
    if (FAILED(hr)) ReportUnreachable(dialog, hr);
    SetFocus(list);
    return TRUE;
}

static const struct {
    UINT command;
    PutOffChoice choice;
    const wchar_t* text;
} PUT_OFF_ITEMS[] = {
    {IDM_PUT_OFF_HOUR, PUT_OFF_HOUR, L"Put off by 1 &hour"},
    {IDM_PUT_OFF_TOMORROW, PUT_OFF_TOMORROW, L"To &tomorrow, same time"},
    {IDM_PUT_OFF_NEXT_WEEK, PUT_OFF_NEXT_WEEK, L"To &next week, same time"},
};

// The put-off choices for the one selected alert when it is a one-shot alert, at the cursor or,
// from the keyboard, under the selected row.
static INT_PTR OnListContextMenu(HWND dialog, LPARAM where)
{
    HWND list = ListOf(dialog);
    if (SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) != 1) return TRUE;
    int first = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0));
    if (TakeSelected(list) != 1 || chosen[0].series.rule != REPEAT_ONCE) return TRUE;
    POINT at = {(short)LOWORD(where), (short)HIWORD(where)};
    if (where == (LPARAM)-1) {
        RECT row = {};
        row.left = LVIR_LABEL;
        SendMessageW(list, LVM_GETITEMRECT, first, (LPARAM)&row);
        at.x = row.left;
        at.y = row.bottom;
        ClientToScreen(list, &at);
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) return TRUE;
    for (const auto& item : PUT_OFF_ITEMS) AppendMenuW(menu, MF_STRING, item.command, item.text);
    UINT command = (UINT)TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x,
                                          at.y, dialog, NULL);
    DestroyMenu(menu);
    for (const auto& item : PUT_OFF_ITEMS) {
        if (item.command != command || !StillOpen(dialog)) continue;
        if (PutOffPendingAlert(dialog, chosen[0], item.choice) == EDIT_UNCHANGED || !StillOpen(dialog)) return TRUE;
        HRESULT hr = FillList(dialog, first);
        if (FAILED(hr)) ReportUnreachable(dialog, hr);
    }
    return TRUE;
}

// Opened from the tray the calendar is hidden, and the dialog is the program's only window: it takes
// a taskbar button of its own then.
static void ShowOnTaskbarWhenAlone(HWND dialog)
{
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner && IsWindowVisible(owner)) return;
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_APPWINDOW);
}

static INT_PTR OnPendingInit(HWND dialog)
{
    pendingDialog = dialog;
    g_pending.count = g_pending.found = g_pending.missed = g_pending.showing = 0;
    HICON icon = (HICON)LoadImageW(g_app.instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, (LPARAM)icon);
    ShowOnTaskbarWhenAlone(dialog);
    HWND list = ListOf(dialog);
    SetUpColumns(dialog, list);
    SetDlgItemTextW(dialog, IDC_PENDING_STATE, READING_TEXT);
    EnableDelete(dialog);
    // Opened from the tray the calendar is hidden: the dialog comes to the front of its own.
    SetForegroundWindow(dialog);
    // The list is read once the dialog is on the screen, so that the user sees it at once.
    PostMessageW(dialog, WM_FILL_LIST, 0, 0);
    SetFocus(list);
    return FALSE;  // the focus is set
}

// Asking the Task Scheduler takes a moment among many tasks: the dialog is drawn first, and the
// cursor says that it is busy.
static INT_PTR OnFillList(HWND dialog)
{
    UpdateWindow(dialog);
    HCURSOR previous = SetCursor(LoadCursorW(NULL, (LPCWSTR)IDC_WAIT));
    HRESULT hr = FillList(dialog, 0);
    SetCursor(previous);
    // The box comes over the dialog, so that the user sees what it speaks of.
    if (FAILED(hr) && StillOpen(dialog)) ReportUnreachable(dialog, hr);
    return TRUE;
}

static void EndPendingDialog(HWND dialog)
{
    pendingDialog = NULL;
    EndDialog(dialog, 0);
}

static INT_PTR OnListNotify(HWND dialog, const NMHDR* header)
{
    if (header->idFrom != IDC_PENDING_LIST) return FALSE;
    if (header->code == LVN_ITEMCHANGED) EnableDelete(dialog);
    if (header->code == LVN_KEYDOWN && ((const NMLVKEYDOWN*)header)->wVKey == VK_DELETE) OnDelete(dialog);
    if (header->code == NM_DBLCLK && ((const NMITEMACTIVATE*)header)->iItem >= 0) OnEdit(dialog);
    return FALSE;
}

INT_PTR CALLBACK PendingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnPendingInit(dialog);
    case WM_FILL_LIST:
        return OnFillList(dialog);
    case WM_NOTIFY:
        return OnListNotify(dialog, (const NMHDR*)lParam);
    case WM_CONTEXTMENU:
        if ((HWND)wParam != ListOf(dialog)) return FALSE;
        return OnListContextMenu(dialog, lParam);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PENDING_DELETE) return OnDelete(dialog);
        if (LOWORD(wParam) == IDC_PENDING_EDIT) return OnEdit(dialog);
        if (LOWORD(wParam) != IDCANCEL) return FALSE;
        EndPendingDialog(dialog);
        return TRUE;
    case WM_CLOSE:
        EndPendingDialog(dialog);
        return TRUE;
    case WM_DESTROY:
        // Also when the calendar ends, and takes its dialogs with it.
        if (pendingDialog == dialog) pendingDialog = NULL;
        return FALSE;
    }
    return FALSE;
}
