#include "pending_dialog.h"

#include <commctrl.h>

#include "app_state.h"
#include "pending_alerts.h"
#include "common/bounded_format.h"
#include "res/resource_ids.h"

static const wchar_t PENDING_CAPTION[] = L"Pending Alerts";
static const wchar_t TIME_COLUMN[] = L"Alert time";
static const wchar_t MESSAGE_COLUMN[] = L"Message";
static const wchar_t READING_TEXT[] = L"Reading the pending alerts...";
static const wchar_t NOT_ASKED_TEXT[] = L"The Task Scheduler could not be asked.";
static const wchar_t UNREACHABLE_TEXT[] =
    L"The pending alerts could not be listed!\nThe Task Scheduler could not be asked which alerts are still to "
    L"come. Error: %x";
static const wchar_t DELETE_ONE_QUESTION[] = L"Delete the alert of %ls?\n\n%ls";
static const wchar_t DELETE_SOME_QUESTION[] = L"Delete the %d selected alerts?";
static const wchar_t DELETE_FAILED_TEXT[] = L"The alert of %ls could not be deleted!\n\n%ls\n\n%lsError: %x";
static const UINT WM_FILL_LIST = WM_APP + 1;
static const int TIME_COLUMN_WIDTH_DLU = 120;  // "2035 12 31 20:00:00 (showing)" and a margin, in dialog units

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

// Column widths follow the dialog's font, so they grow with the display scale as the dialog does.
static void SetUpColumns(HWND dialog, HWND list)
{
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP,
                 LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    RECT units = {0, 0, TIME_COLUMN_WIDTH_DLU, 0};
    MapDialogRect(dialog, &units);
    RECT client;
    GetClientRect(list, &client);
    int rest = client.right - units.right - GetSystemMetrics(SM_CXVSCROLL);
    AddColumn(list, 0, TIME_COLUMN, units.right);
    AddColumn(list, 1, MESSAGE_COLUMN, rest > units.right ? rest : units.right);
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
    item.iSubItem = 1;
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

// "Delete" is there only while something is selected; the focus leaves it before it goes grey.
static void EnableDelete(HWND dialog)
{
    HWND button = GetDlgItem(dialog, IDC_PENDING_DELETE);
    bool any = SendMessageW(ListOf(dialog), LVM_GETSELECTEDCOUNT, 0, 0) > 0;
    if (!any && GetFocus() == button) SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDCANCEL), TRUE);
    EnableWindow(button, any ? TRUE : FALSE);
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

static bool ConfirmDeletion(HWND dialog, int selected, const PendingAlert& first)
{
    wchar_t question[400] = {};
    if (selected == 1)
        FormatW(question, ARRAYSIZE(question), DELETE_ONE_QUESTION, first.timeText, first.message);
    else
        FormatW(question, ARRAYSIZE(question), DELETE_SOME_QUESTION, selected);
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
    wchar_t text[600] = {};
    FormatW(text, ARRAYSIZE(text), DELETE_FAILED_TEXT, alert.timeText, alert.message, reason, (unsigned)hr);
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
    if (!ConfirmDeletion(dialog, count, chosen[0]) || !StillOpen(dialog)) return TRUE;
    for (int i = 0; i < count; ++i) {
        HRESULT hr = DeletePendingAlert(chosen[i]);
        if (FAILED(hr)) ShowDeleteFailure(dialog, chosen[i], hr);
        if (!StillOpen(dialog)) return TRUE;
    }
    HRESULT hr = FillList(dialog, first);
    if (FAILED(hr)) ReportUnreachable(dialog, hr);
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
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PENDING_DELETE) return OnDelete(dialog);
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
