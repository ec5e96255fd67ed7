#include "date_range.h"

#include <commctrl.h>

#include "app_state.h"
#include "common/bounded_format.h"
#include "common/control_order.h"
#include "common/calendar_time.h"
#include "res/resource_ids.h"

static const char DAYS_CAPTION[] = "Days";
static const char INPUT_NEEDED[] = "Input needed";
static const char NO_START_TEXT[] = "Please Select a start Date and click Save As Start,";
static const char NO_END_TEXT[] = "Please Select an end Date and click Save As End,";

static bool NeverSaved(const SYSTEMTIME& date)
{
    // Windows dates begin in 1601, so a zero year cannot be a real selection.
    return date.wYear == 0;
}

int InclusiveDayCount(const SYSTEMTIME& first, const SYSTEMTIME& second)
{
    ULONGLONG a = SystemTimeToTicks(first), b = SystemTimeToTicks(second);
    // The ticks are unsigned: subtracting the later date from the earlier one would wrap.
    ULONGLONG difference = a > b ? a - b : b - a;
    // The cast drops any part of a day before the 1 is added: a difference of 2.0 days gives 3,
    // one of 1.5 days gives 2.
    return (int)((double)difference / (double)ONE_DAY_100NS) + 1;
}

int ParseDayOffset(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    // Leaving once the value passes the int range keeps it at 21474836479 or less, so it cannot
    // overflow; the clamp then gives 2147483647, or -2147483647 after a minus.
    for (; *text >= '0' && *text <= '9' && value <= 0x7FFFFFFF; ++text) value = value * 10 + (*text - '0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    return (int)(negative ? -value : value);
}

bool AddDays(const SYSTEMTIME& start, int days, SYSTEMTIME* end)
{
    const long long maxTicks = 0x7FFFFFFFFFFFFFFFLL;
    // This is 10675199 days. Testing against it first keeps the multiplication by ONE_DAY_100NS
    // from overflowing, as the largest int would make it do.
    const long long maxDays = maxTicks / ONE_DAY_100NS;
    if (days > maxDays || days < -maxDays) return false;  // beyond the range whatever the start
    long long ticks = (long long)SystemTimeToTicks(start);
    long long offset = (long long)days * ONE_DAY_100NS;
    // For a positive offset the room left is compared, because the sum itself could overflow.
    if (offset > 0 ? ticks > maxTicks - offset : ticks + offset < 0) return false;
    ticks += offset;
    SYSTEMTIME result;
    if (!TicksToSystemTime((ULONGLONG)ticks, &result)) return false;
    *end = result;
    return true;
}

static void ResetDaysCaption(HWND window)
{
    SetWindowTextA(GetDlgItem(window, IDC_DAYS), DAYS_CAPTION);
}

// "Days" becomes usable at the second save of either kind.
static void CountSave(HWND window)
{
    ++g_app.savedDateCount;
    if (g_app.savedDateCount > 1) EnableWindow(GetDlgItem(window, IDC_DAYS), TRUE);
}

INT_PTR OnSaveStart(HWND window)
{
    // A count shown for the earlier dates no longer holds once one of them changes.
    ResetDaysCaption(window);
    SendMessageA(GetDlgItem(window, IDC_MONTHCAL), MCM_GETCURSEL, 0, (LPARAM)&g_app.startDate);
    EnableWindow(GetDlgItem(window, IDC_SCHEDULE), TRUE);
    EnableWindow(GetDlgItem(window, IDC_PLUSMINUS), TRUE);
    CountSave(window);
    return TRUE;
}

INT_PTR OnSaveEnd(HWND window)
{
    ResetDaysCaption(window);
    SendMessageA(GetDlgItem(window, IDC_MONTHCAL), MCM_GETCURSEL, 0, (LPARAM)&g_app.endDate);
    CountSave(window);
    return TRUE;
}

INT_PTR OnDaysButton(HWND window)
{
    // Two saves of the same kind already enable the button, so the other date can still be missing
    // here.
    if (NeverSaved(g_app.startDate))
        MessageBoxA(window, NO_START_TEXT, INPUT_NEEDED, MB_OK);
    else if (NeverSaved(g_app.endDate))
        MessageBoxA(window, NO_END_TEXT, INPUT_NEEDED, MB_OK);
    else
        ShowDaysBetween(GetDlgItem(window, IDC_DAYS));
    return TRUE;
}

BOOL ShowDaysBetween(HWND daysButton)
{
    char caption[50] = {};
    FormatA(caption, sizeof(caption), "%d Days", InclusiveDayCount(g_app.startDate, g_app.endDate));
    SetWindowTextA(daysButton, caption);
    return TRUE;
}

BOOL SetEndDateFromOffset(HWND calendar, int days)
{
    AddDays(g_app.startDate, days, &g_app.endDate);
    SendMessageA(calendar, MCM_SETCURSEL, 0, (LPARAM)&g_app.endDate);
    return TRUE;
}

int ShowDaysDialog(HWND parent)
{
    DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_DAYS), parent, DaysDlgProc, 0);
    return g_app.dialogResult;
}

static void EndDaysDialog(HWND dialog)
{
    if (g_app.daysIcon) DestroyIcon(g_app.daysIcon);
    EndDialog(dialog, 0);
}

// The label goes just before the edit in the stacking order, where a screen reader looks for an
// edit's name. "Show End Date" stays above the label, which shares its identifier, so that the
// identifier still finds the button; Tab then runs edit, "Cancel", "Show End Date", as they read.
static void StackLabelBeforeEdit(HWND dialog, HWND edit)
{
    // GetDlgItem returns the first child with an identifier, which the label shares, so the label
    // is found by its window class instead.
    const HWND order[] = {GetDlgItem(dialog, IDC_SHOW_END), FindWindowExW(dialog, NULL, L"Static", NULL), edit,
                          GetDlgItem(dialog, IDCANCEL)};
    StackControls(order, ARRAYSIZE(order));
}

static INT_PTR OnDaysInit(HWND dialog, HWND edit)
{
    StackLabelBeforeEdit(dialog, edit);
    g_app.daysIcon = (HICON)LoadImageA(g_app.instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, 32, 32, LR_SHARED);
    if (g_app.daysIcon) SendMessageA(dialog, WM_SETICON, ICON_SMALL, (LPARAM)g_app.daysIcon);
    ShowWindow(dialog, SW_SHOW);
    SetFocus(edit);
    return FALSE;  // the focus stays in the edit, which is no longer the first tab stop
}

static INT_PTR OnShowEndDate(HWND dialog, HWND edit)
{
    char text[21] = {};
    GetWindowTextA(edit, text, 10);  // nine characters cannot overflow a 32-bit number
    // The result appears on the main window's calendar: from 30 January, "3" selects 2 February
    // and "-3" selects 27 January.
    SetEndDateFromOffset(GetDlgItem(g_app.mainWindow, IDC_MONTHCAL), ParseDayOffset(text));
    EndDaysDialog(dialog);
    return TRUE;
}

static INT_PTR OnDaysCancel(HWND dialog)
{
    g_app.dialogResult = 0;
    EndDaysDialog(dialog);
    return TRUE;
}

INT_PTR CALLBACK DaysDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    HWND edit = GetDlgItem(dialog, IDC_DAYS_EDIT);
    switch (message) {
    case WM_INITDIALOG:
        return OnDaysInit(dialog, edit);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SHOW_END) return OnShowEndDate(dialog, edit);
        if (LOWORD(wParam) == IDCANCEL) return OnDaysCancel(dialog);
        return FALSE;
    case WM_CLOSE:
        // Closing the window counts as "Cancel", so dialogResult becomes 0 either way.
        return OnDaysCancel(dialog);
    }
    return FALSE;
}
