#include "keyboard_access.h"

#include <commctrl.h>
#include <wchar.h>

#include "app_state.h"
#include "date_range.h"
#include "common/bounded_format.h"
#include "common/control_order.h"
#include "res/resource_ids.h"
#include "settings/schedule_method.h"

static const wchar_t MONTHCAL_NAME[] = L"Alert date";
static const wchar_t TIMEPICK_NAME[] = L"Alert time";

// The tab order is the order of reading: the calendar, then the row from left to right. Tab stops
// run round in a circle, so the stack starts at "Close", where the focus starts as before.
// clang-format off
static const int TAB_ORDER[] = {
    IDC_CLOSE, IDC_METHOD_BTN, IDC_HELP,
    IDC_MONTHCAL,
    IDC_SCHEDULE, IDC_TIMEPICK, IDC_PLUS_LABEL, IDC_SAVE_START, IDC_PLUSMINUS, IDC_SAVE_END, IDC_DAYS,
};
// clang-format on

static bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

static WORD DaysInMonth(int year, int month)
{
    static const WORD DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

// The same day of another month, or its last day when the month is shorter.
static bool MoveMonths(const SYSTEMTIME& date, int months, SYSTEMTIME* moved)
{
    int index = date.wYear * 12 + (date.wMonth - 1) + months;
    SYSTEMTIME result = date;
    result.wYear = (WORD)(index / 12);
    result.wMonth = (WORD)(index % 12 + 1);
    WORD last = DaysInMonth(result.wYear, result.wMonth);
    if (result.wDay > last) result.wDay = last;
    return AddDays(result, 0, moved);  // recomputes the day of the week
}

bool MoveDateByKey(const SYSTEMTIME& date, WPARAM key, SYSTEMTIME* moved)
{
    switch (key) {
    case VK_LEFT:
        return AddDays(date, -1, moved);
    case VK_RIGHT:
        return AddDays(date, 1, moved);
    case VK_UP:
        return AddDays(date, -7, moved);
    case VK_DOWN:
        return AddDays(date, 7, moved);
    case VK_PRIOR:
        return MoveMonths(date, -1, moved);
    case VK_NEXT:
        return MoveMonths(date, 1, moved);
    case VK_HOME:
        return AddDays(date, 1 - date.wDay, moved);
    case VK_END:
        return AddDays(date, DaysInMonth(date.wYear, date.wMonth) - date.wDay, moved);
    }
    return false;
}

static bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// A month calendar that has the focus moves its selection with the arrow keys, Page Up / Page Down
// and Home / End. Where the control leaves a key unused (Wine's has no keys), the move is made here.
static LRESULT CALLBACK CalendarKeysProc(HWND calendar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_NCDESTROY) RemoveWindowSubclass(calendar, CalendarKeysProc, 0);
    if (message != WM_KEYDOWN) return DefSubclassProc(calendar, message, wParam, lParam);
    SYSTEMTIME before = {}, after = {}, moved = {};
    SendMessageW(calendar, MCM_GETCURSEL, 0, (LPARAM)&before);
    LRESULT result = DefSubclassProc(calendar, message, wParam, lParam);
    SendMessageW(calendar, MCM_GETCURSEL, 0, (LPARAM)&after);
    if (SameDay(before, after) && MoveDateByKey(before, wParam, &moved))
        SendMessageW(calendar, MCM_SETCURSEL, 0, (LPARAM)&moved);
    return result;
}

// A screen reader names a control by its text. The picker answers WM_GETTEXT with the time it
// shows, so it would only be heard as its value; its text is never drawn, so it answers its name.
static LRESULT CALLBACK TimePickerNameProc(HWND picker, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_NCDESTROY) RemoveWindowSubclass(picker, TimePickerNameProc, 0);
    if (message == WM_GETTEXTLENGTH) return ARRAYSIZE(TIMEPICK_NAME) - 1;
    if (message != WM_GETTEXT) return DefSubclassProc(picker, message, wParam, lParam);
    if (wParam == 0) return 0;
    FormatW((wchar_t*)lParam, (size_t)wParam, L"%ls", TIMEPICK_NAME);
    return (LRESULT)wcslen((wchar_t*)lParam);
}

// The button shows only its icon, which it keeps showing whatever its text: the text is its name.
void NameMethodButton(HWND window)
{
    wchar_t name[64] = {};
    FormatMethodButtonName(g_app.method, name, ARRAYSIZE(name));
    SetDlgItemTextW(window, IDC_METHOD_BTN, name);
}

void PrepareCalendarForKeyboard(HWND window)
{
    HWND order[ARRAYSIZE(TAB_ORDER)];
    for (size_t i = 0; i < ARRAYSIZE(TAB_ORDER); ++i) order[i] = GetDlgItem(window, TAB_ORDER[i]);
    StackControls(order, ARRAYSIZE(order));
    HWND calendar = GetDlgItem(window, IDC_MONTHCAL);
    SetNavigationStyle(calendar, WS_TABSTOP, true);
    SetWindowTextW(calendar, MONTHCAL_NAME);
    SetWindowSubclass(calendar, CalendarKeysProc, 0, 0);
    SetWindowSubclass(GetDlgItem(window, IDC_TIMEPICK), TimePickerNameProc, 0, 0);
    NameMethodButton(window);
}
