// The parts of a window a user clicks that the window draws itself: its close box.
#pragma once
#include <windows.h>

namespace ui {

// A point inside the window's close box, found as the window itself tells its parts apart
// (WM_NCHITTEST along its caption); false when it has none.
bool CloseBoxPoint(HWND window, POINT* point);
// A left click at the point on the screen by SendInput, as the mouse gives it.
void ClickAt(POINT point);

}  // namespace ui
