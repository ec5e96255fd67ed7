// Start and end dates from the month calendar, the day count, and the +/- days dialog.
#pragma once
#include <windows.h>

const LONGLONG ONE_DAY_100NS = 864000000000LL;

// Inclusive number of whole days between two dates, in either order (same day gives 1).
int InclusiveDayCount(const SYSTEMTIME& first, const SYSTEMTIME& second);

// Parses the +/- edit's text as a base-10 integer the way the C library's atoi does:
// leading white space, an optional sign, then digits up to the first non-digit; none give 0.
int ParseDayOffset(const char* text);

// start + days whole days; false (end untouched) when that lies outside the FILETIME range.
bool AddDays(const SYSTEMTIME& start, int days, SYSTEMTIME* end);

INT_PTR OnSaveStart(HWND window);
INT_PTR OnSaveEnd(HWND window);
INT_PTR OnDaysButton(HWND window);

// Writes "<n> Days" with the inclusive count between the saved dates as the button's caption.
BOOL ShowDaysBetween(HWND daysButton);

// Sets endDate to startDate plus days and selects it on the calendar.
BOOL SetEndDateFromOffset(HWND calendar, int days);

// Runs the "Start Date to End Date" dialog; returns dialogResult.
int ShowDaysDialog(HWND parent);
INT_PTR CALLBACK DaysDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
