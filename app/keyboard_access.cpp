#include "keyboard_access.h"

#include <commctrl.h>
#include <oleacc.h>

#include "app_state.h"
#include "date_range.h"
#include "common/calendar_time.h"
#include "common/control_order.h"
#include "res/resource_ids.h"
#include "schedule/accessible_name.h"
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

// The names are given when an assistive tool first asks a named control for its accessible object
// (WM_GETOBJECT), not at start: joining COM and creating the annotation service would cost every
// start of the calendar its time, and most users never ask. One calendar window per process.
static bool namesGiven;

static void GiveNames(HWND window);

// The subclass's data says whether the control's name is an annotation, which the control then
// clears as it goes, as the service asks of whoever annotates a window.
static LRESULT CALLBACK AccessibleNameProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR annotated)
{
    if (message == WM_GETOBJECT && !namesGiven) GiveNames(GetParent(control));
    if (message == WM_NCDESTROY) {
        if (annotated) ClearAnnotatedName(control);
        RemoveWindowSubclass(control, AccessibleNameProc, 0);
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

// The month calendar and the picker answer a screen reader themselves, whatever their window text
// says, so each control's name is set on its own accessible object by dynamic annotation; the
// annotation lives with the window. Where the service is missing or refuses (Wine's answers
// E_NOTIMPL), the window text, which the system's own accessible objects read, names the control.
static void NameControls(const HWND* controls, const wchar_t* const* names, size_t count)
{
    AnnotationService service;
    for (size_t i = 0; i < count; ++i) {
        bool annotated = AnnotateName(service, controls[i], names[i]);
        if (!annotated) SetWindowTextW(controls[i], names[i]);
        SetWindowSubclass(controls[i], AccessibleNameProc, 0, annotated);
    }
}

// The button shows only its icon, which it keeps showing whatever its text.
static void FormatButtonName(wchar_t* name, size_t room)
{
    FormatMethodButtonName(g_app.method, name, room);
}

// The three names at once, with one service.
static void GiveNames(HWND window)
{
    namesGiven = true;  // first: naming may send the controls messages of its own
    wchar_t buttonName[64] = {};
    FormatButtonName(buttonName, ARRAYSIZE(buttonName));
    HWND named[] = {GetDlgItem(window, IDC_MONTHCAL), GetDlgItem(window, IDC_TIMEPICK),
                    GetDlgItem(window, IDC_METHOD_BTN)};
    const wchar_t* names[] = {MONTHCAL_NAME, TIMEPICK_NAME, buttonName};
    NameControls(named, names, ARRAYSIZE(named));
}

// Before a tool has asked, the button is named after the method in use when it does.
void NameMethodButton(HWND window)
{
    if (!namesGiven) return;
    wchar_t name[64] = {};
    FormatButtonName(name, ARRAYSIZE(name));
    HWND button = GetDlgItem(window, IDC_METHOD_BTN);
    const wchar_t* names[] = {name};
    NameControls(&button, names, 1);
}

void PrepareCalendarForKeyboard(HWND window)
{
    HWND order[ARRAYSIZE(TAB_ORDER)];
    for (size_t i = 0; i < ARRAYSIZE(TAB_ORDER); ++i) order[i] = GetDlgItem(window, TAB_ORDER[i]);
    StackControls(order, ARRAYSIZE(order));
    HWND calendar = GetDlgItem(window, IDC_MONTHCAL);
    SetNavigationStyle(calendar, WS_TABSTOP, true);
    SetWindowSubclass(calendar, CalendarKeysProc, 0, 0);
    namesGiven = false;
    static const int NAMED[] = {IDC_MONTHCAL, IDC_TIMEPICK, IDC_METHOD_BTN};
    for (int id : NAMED) SetWindowSubclass(GetDlgItem(window, id), AccessibleNameProc, 0, FALSE);
}
