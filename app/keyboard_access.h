// The calendar window for keyboard and screen-reader users, set up at run time: the template stays
// as it is, and nothing here changes what the window shows.
#pragma once
#include <windows.h>

// Tab order in reading order, the month calendar a tab stop with keys that move its selection, and
// names for the controls that show no text of their own, given when an assistive tool first asks.
void PrepareCalendarForKeyboard(HWND window);
// Names the method button after the current method; called again whenever the method may change.
void NameMethodButton(HWND window);
// The month calendar's selection moved by one key as the control moves it; false for other keys.
bool MoveDateByKey(const SYSTEMTIME& date, WPARAM key, SYSTEMTIME* moved);
