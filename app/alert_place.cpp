/*
 * Carries a window's offset within the primary monitor's work area over to the monitor under the
 * mouse pointer. MoveToPointerMonitor collects the rectangles from Windows, and PlaceInWorkArea
 * only does arithmetic on them.
 */
#include "alert_place.h"

POINT PlaceInWorkArea(const RECT& window, const RECT& primaryWork, const RECT& targetWork)
{
    LONG width = window.right - window.left, height = window.bottom - window.top;
    POINT place = {targetWork.left + (window.left - primaryWork.left), targetWork.top + (window.top - primaryWork.top)};
    // Right and bottom are pulled in first and left and top checked last, so an oversized window
    // keeps its top-left corner: 900 wide in an area from 0 to 800 gives -100, then 0.
    if (place.x + width > targetWork.right) place.x = targetWork.right - width;
    if (place.y + height > targetWork.bottom) place.y = targetWork.bottom - height;
    if (place.x < targetWork.left) place.x = targetWork.left;
    if (place.y < targetWork.top) place.y = targetWork.top;
    return place;
}

static bool WorkAreaOf(HMONITOR monitor, RECT* work)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return false;
    *work = info.rcWork;
    return true;
}

void MoveToPointerMonitor(HWND window)
{
    POINT pointer = {};
    if (!GetCursorPos(&pointer)) return;
    // The primary monitor's top-left corner is the origin of the virtual screen.
    const POINT origin = {0, 0};
    HMONITOR primary = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
    HMONITOR target = MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST);
    RECT primaryWork = {}, targetWork = {}, place = {};
    if (target == primary || !WorkAreaOf(primary, &primaryWork) || !WorkAreaOf(target, &targetWork)) return;
    if (!GetWindowRect(window, &place)) return;
    POINT moved = PlaceInWorkArea(place, primaryWork, targetWork);
    SetWindowPos(window, NULL, moved.x, moved.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
