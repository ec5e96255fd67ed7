// The program's own texts that tests, benchmark and screenshots find windows by or write into its
// files: written once here, exactly as the program shows or writes them, and apart from the
// program's own constants so that a changed text in the program fails a test.
#pragma once

namespace texts {

// Captions of the windows and dialogs.
inline constexpr wchar_t CALENDAR_CAPTION[] = L"calendar Program";
inline constexpr wchar_t CONFIRM_CAPTION[] = L"Confirm Alert creation";
inline constexpr wchar_t ALERT_CAPTION[] = L"orvanta Notification Alert";
inline constexpr wchar_t DAYS_DIALOG_CAPTION[] = L"Start Date to End Date";
inline constexpr wchar_t METHOD_CAPTION[] = L"Choose Method";
inline constexpr wchar_t HELP_TITLE[] = L"Calendar Help";  // Title= of help/chm/Calendar.hhp
// Caption of the message boxes that tell how "Schedule ->" ended.
inline constexpr wchar_t CREATE_ALERT_CAPTION[] = L"Create Alert";
// Its text when the task asked for is in the Task Scheduler.
inline constexpr wchar_t REGISTERED_TEXT[] = L"Task registered successfully.\n";

// The INI file beside the program.
inline constexpr wchar_t INI_NAME[] = L"orvanta.ini";
// The two lines at the top of the INI file the program writes; a blank line follows them.
inline constexpr char INI_HEADER_LINES[] = "Orvanta\r\n1 is C mode, 2 is PS1 mode, 3 is VBS mode, 4 is PS7 mode\r\n";

}  // namespace texts
