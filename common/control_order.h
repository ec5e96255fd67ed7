// A dialog's controls rearranged at run time for keyboard and screen-reader users: their order and
// the styles the dialog manager reads. None of it changes what the dialog shows.
#pragma once
#include <windows.h>

// Stacks the controls in this order, first on top: the dialog manager tabs along it, and a screen
// reader takes an edit's name from the static just before it.
void StackControls(const HWND* controls, int count);
// Adds window styles that only the dialog manager reads (WS_TABSTOP, WS_GROUP), or takes them away.
void SetNavigationStyle(HWND control, LONG_PTR styles, bool on);
