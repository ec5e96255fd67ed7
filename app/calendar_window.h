// The calendar window: month calendar, time picker, the button row and the tray icon.
#pragma once
#include <windows.h>

UINT const WM_TRAYNOTIFY = WM_USER + 5;

INT_PTR CALLBACK MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
