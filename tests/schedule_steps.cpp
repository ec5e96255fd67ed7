/*
 * Drives the calendar program through its windows, as a user would, for tests that need an alert
 * scheduled. OpenCalendar comes first and fills in the process and window the other steps work on;
 * ScheduleAlert then chains date, time, Schedule button and confirmation. A step that fails
 * reports false or NULL, and ScheduleAlert stops there.
 */
#include "schedule_steps.h"

#include <commctrl.h>

#include "res/resource_ids.h"

namespace steps {

// Windows are found by these captions, so they must stay equal to those in the dialog templates.
const wchar_t CALENDAR_CAPTION[] = L"calendar Program";
const wchar_t CONFIRM_CAPTION[] = L"Confirm Alert creation";
const wchar_t ALERT_CAPTION[] = L"orvanta Notification Alert";

bool OpenCalendar(Calendar* calendar, const std::wstring& path)
{
    if (!calendar->program.Start(path, L"")) return false;
    calendar->window = ui::WaitForTopWindow(calendar->program.Id(), CALENDAR_CAPTION);
    return calendar->window != NULL;
}

bool SaveStart(HWND window, WORD year, WORD month, WORD day)
{
    SYSTEMTIME date = {};
    date.wYear = year;
    date.wMonth = month;
    date.wDay = day;
    if (!ui::SetCalendarSelection(GetDlgItem(window, IDC_MONTHCAL), date)) return false;
    // Sent, not posted: "Save as Start" opens nothing, so the call returns once it is done.
    SendMessageW(GetDlgItem(window, IDC_SAVE_START), BM_CLICK, 0, 0);
    // An enabled Schedule button is taken as the sign that the date was accepted.
    return ui::ItemEnabled(window, IDC_SCHEDULE);
}

bool SetAlertTime(HWND window, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME time = {};
    // Supplies today's date, since a zeroed month or day would not make a valid SYSTEMTIME.
    GetLocalTime(&time);
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = 0;
    return ui::SetPickerTime(GetDlgItem(window, IDC_TIMEPICK), time);
}

// Returns the confirmation dialog, or NULL if the button stays disabled or no dialog appears.
HWND PressSchedule(const Calendar& calendar)
{
    if (!ui::WaitUntil([&] { return ui::ItemEnabled(calendar.window, IDC_SCHEDULE); })) return NULL;
    ui::ClickItem(calendar.window, IDC_SCHEDULE);
    return ui::WaitForTopWindow(calendar.program.Id(), CONFIRM_CAPTION);
}

void Confirm(HWND confirm, const std::wstring& message)
{
    ui::Type(GetDlgItem(confirm, IDC_MESSAGE), message);
    ui::ClickItem(confirm, IDC_CONFIRMED);
}

bool ScheduleAlert(const Calendar& calendar, const SYSTEMTIME& moment, const std::wstring& message)
{
    if (!SaveStart(calendar.window, moment.wYear, moment.wMonth, moment.wDay)) return false;
    if (!SetAlertTime(calendar.window, moment.wHour, moment.wMinute, moment.wSecond)) return false;
    HWND confirm = PressSchedule(calendar);
    if (!confirm) return false;
    Confirm(confirm, message);
    // Says that the confirmation was pressed, not that an alert now exists.
    return true;
}

bool TakeMessageBox(DWORD processId, ui::MessageBoxInfo* box)
{
    // Closes the box only once it was found; its details remain in box for the caller to check.
    return ui::WaitForMessageBox(processId, box) && ui::CloseMessageBox(*box);
}

}  // namespace steps
