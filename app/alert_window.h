// The alert window: the dialog the scheduled task opens with the time and the message.
#pragma once
#include <windows.h>

INT_PTR CALLBACK AlertDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
