// Program-wide state of Calendar.exe: one record, zero at start, used on the UI thread only.
#pragma once
#include <windows.h>

#include "settings/method_code.h"

const size_t PROGRAM_PATH_ROOM = 520;  // wide paths in the program's folder, with the terminator

struct AppState {
    HINSTANCE instance;
    wchar_t programFolderW[PROGRAM_PATH_ROOM];  // the program's folder, ending in a backslash
    wchar_t programPathW[PROGRAM_PATH_ROOM];    // the program file's full path
    wchar_t* commandLine;                       // command-line tail after the program name
    HWND mainWindow;                            // the run's window: the calendar, or the alert being put off
    wchar_t helpPathW[PROGRAM_PATH_ROOM + 16];  // programFolderW + "Calendar.chm"
    HMENU trayMenu;
    HICON methodButtonIcon;
    ScheduleMethod method;
    wchar_t iniPath[PROGRAM_PATH_ROOM];
    SYSTEMTIME startDate;  // all zero until "Save as Start"
    SYSTEMTIME endDate;    // all zero until "Save as End" or an offset
    int savedDateCount;
    HICON daysIcon;
    SYSTEMTIME alertTime;
    HICON confirmIcon;
    int dialogResult;  // outcome of the last confirm or +/- dialog
    bool quiet;        // "/quiet" on the command line: no step shows a box; the exit code tells the outcome
};

extern AppState g_app;
