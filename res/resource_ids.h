// Resource identifiers of Calendar.exe: dialogs, icons, controls and menu commands.
// Shared by the resource script and the code, so it holds nothing but #defines.
#pragma once

// Dialogs
#define IDD_CALENDAR 1001
#define IDD_CONFIRM 1002
#define IDD_DAYS 1003
#define IDD_METHOD 1004
#define IDD_ALERT 1011

// Icon groups
#define IDI_APP 8001
#define IDI_SPARE 8002
#define IDI_METHOD 8003

// Calendar window (IDD_CALENDAR)
#define IDC_CLOSE 1111
#define IDC_MONTHCAL 4001
#define IDC_TIMEPICK 4002
#define IDC_SAVE_START 4003
#define IDC_SAVE_END 4005
#define IDC_DAYS 4006
#define IDC_SCHEDULE 4007
#undef IDC_HELP  // winuser.h's help cursor, which this program never uses
#define IDC_HELP 4012
#define IDC_PLUSMINUS 4013
#define IDC_METHOD_BTN 4017
#define IDC_PLUS_LABEL 5000

// Tray menu and icon
#define IDM_RESTORE 2000
#define IDM_EXIT 2001
#define ID_TRAY_ICON 2002

// Confirm dialog (IDD_CONFIRM)
#define IDC_CONFIRMED 4008
#define IDC_MESSAGE 4009
#define IDC_CREATE_ON 4010
#define IDC_MESSAGE_LABEL 4011
#define IDC_REPEAT_LABEL 4018  // made at run time under the message, with the drop-down
#define IDC_REPEAT 4019        // made at run time: the rule the alert repeats by
#define IDC_CONFIRM_PASSED 4020  // made at run time under the rule, for a moment already past

// Days dialog (IDD_DAYS); the label shares the button's identifier (see res/calendar.rc)
#define IDC_SHOW_END 4015
#define IDC_DAYS_EDIT 4016

// Choose Method dialog (IDD_METHOD)
#define IDC_METHOD_OK 11
#define IDC_METHOD_CANCEL 22
#define IDC_METHOD_C 4031
#define IDC_METHOD_PS5 4032
#define IDC_METHOD_VBS 4033
#define IDC_METHOD_PS7 4034
#define IDC_METHOD_GROUP 4050

// Alert window (IDD_ALERT)
#define IDC_THANKS 11
#define IDC_ALERT_TIME 4021
#define IDC_ALERT_LATE 4022  // made at run time under the time, for an alert shown late
#define IDC_ALERT_LABEL 4023
#define IDC_ALERT_TEXT 4024
#define IDC_SNOOZE 4025  // made at run time, right of "Thanks!"
// Its drop-down menu (made at run time)
#define IDM_SNOOZE_5 4026
#define IDM_SNOOZE_10 4027
#define IDM_SNOOZE_15 4028
#define IDM_SNOOZE_30 4029
#define IDM_SNOOZE_60 4030

// Pending Alerts dialog (IDD_PENDING) and the command that opens it from the tray menu and the
// calendar's system menu (a multiple of 16: the system keeps a system command's low four bits)
#define IDD_PENDING 1021
#define IDM_PENDING_ALERTS 2016
#define IDC_PENDING_LABEL 4061
#define IDC_PENDING_LIST 4062
#define IDC_PENDING_STATE 4063
#define IDC_PENDING_DELETE 4064

// Quick-alert box (IDD_QUICK_ALERT): one line typed, what it says shown under it; the command that
// opens it from the tray menu and the calendar's system menu (a multiple of 16, as above), and the
// tray menu's presets, which open it with "in 5 min " typed in
#define IDD_QUICK_ALERT 1031
#define IDM_QUICK_ALERT 2032
#define IDM_QUICK_IN_5 2033
#define IDM_QUICK_IN_10 2034
#define IDM_QUICK_IN_30 2035
#define IDM_QUICK_IN_60 2036
#define IDC_QUICK_LABEL 4071
#define IDC_QUICK_LINE 4072
#define IDC_QUICK_PREVIEW 4073

// Edit Alert dialog (IDD_EDIT_ALERT), opened from Pending Alerts by its "Edit..." button
// (IDC_PENDING_EDIT), Enter on a row or a double-click.
#define IDD_EDIT_ALERT 1041
#define IDC_PENDING_EDIT 4065
#define IDC_EDIT_DATE_LABEL 4081
#define IDC_EDIT_DATE 4082
#define IDC_EDIT_TIME_LABEL 4083
#define IDC_EDIT_TIME 4084
#define IDC_EDIT_MESSAGE_LABEL 4085
#define IDC_EDIT_MESSAGE 4086
#define IDC_EDIT_REPEAT_LABEL 4087
#define IDC_EDIT_REPEAT 4088
// The list's context menu: a one-shot alert put off.
#define IDM_PUT_OFF_HOUR 2041
#define IDM_PUT_OFF_TOMORROW 2042
#define IDM_PUT_OFF_NEXT_WEEK 2043
