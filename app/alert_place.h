// Where the alert shows: on the monitor that holds the mouse pointer, the user's screen of the moment.
#pragma once
#include <windows.h>

// The top-left corner of a window of the given place on the screen moved to targetWork: at the
// offset from targetWork's top-left that it has from primaryWork's, then moved left and up as far
// as it takes to end inside targetWork, but never past its left or top edge.
POINT PlaceInWorkArea(const RECT& window, const RECT& primaryWork, const RECT& targetWork);

// Moves the alert to the monitor that holds the mouse pointer, at the place in that monitor's
// work area that it has in the primary monitor's; leaves it where it is when any of them cannot
// be had or it is there already.
void MoveToPointerMonitor(HWND window);

// The class every alert window is made of, in any copy of the program.
extern const wchar_t ALERT_WINDOW_CLASS[];

// The alert windows on the screen, of every copy of the program, but except; at most room of them.
// Shown or not yet: an alert that has just started is counted before it shows.
int FindAlertWindows(HWND except, HWND* windows, int room);

// The top-left corner of a new alert at place, moved down by step as long as another alert's corner
// (of count in others) is where it would stand, but never so far that its height passes bottom.
POINT StackBelowAlerts(POINT place, LONG height, LONG bottom, const POINT* others, int count, LONG step);

// Moves the alert one caption (and frame) lower than each alert already standing at its place. Every
// alert takes one lock around looking and moving, so that two alerts that start at once are placed
// one after the other.
void StandBelowOtherAlerts(HWND window);
