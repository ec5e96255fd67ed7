// The user's steps from a chosen day to a scheduled alert, on a started Calendar.exe.
#pragma once
#include <windows.h>

#include <string>

#include "harness/ui.h"

namespace steps {

extern const wchar_t CALENDAR_CAPTION[];
extern const wchar_t CONFIRM_CAPTION[];
extern const wchar_t ALERT_CAPTION[];

// A Calendar.exe in calendar mode and its window.
struct Calendar {
    ui::Process program;
    HWND window = NULL;
};

// Starts the program at path without arguments; false when its calendar window does not show.
bool OpenCalendar(Calendar* calendar, const std::wstring& path);
// Selects the day on the month calendar and presses "Save as Start".
bool SaveStart(HWND window, WORD year, WORD month, WORD day);
// Sets the time picker to the time of day (on today's date, which the alert does not use).
bool SetAlertTime(HWND window, WORD hour, WORD minute, WORD second);
// Presses "Schedule ->" once it is enabled; returns the confirm dialog, or NULL.
HWND PressSchedule(const Calendar& calendar);
// Types the message into the confirm dialog and presses "Confirmed".
void Confirm(HWND confirm, const std::wstring& message);
// All of the above for one alert: save the day, set the time, schedule, confirm.
bool ScheduleAlert(const Calendar& calendar, const SYSTEMTIME& moment, const std::wstring& message);

// Waits for the process's message box, reads it and presses OK.
bool TakeMessageBox(DWORD processId, ui::MessageBoxInfo* box);

}  // namespace steps
