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
