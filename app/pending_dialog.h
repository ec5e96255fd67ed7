// The "Pending Alerts" dialog: the alerts still to come, earliest first, and their deletion.
#pragma once
#include <windows.h>

// Opens the dialog, owned by owner; while it is open, a second call brings it to the front.
void ShowPendingDialog(HWND owner);
INT_PTR CALLBACK PendingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
