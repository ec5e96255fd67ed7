/*
 * Places an alert window in two moves: from the primary monitor to the one under the pointer, then
 * down past alerts that already stand at the same corner. PlaceInWorkArea and StackBelowAlerts
 * only calculate; the functions around them collect rectangles from Windows and apply the result.
 * Stacking compares corners on the screen, so it has to come after the change of monitor. Both
 * moves keep the window's size, z-order and activation.
 */
#include "alert_place.h"

POINT PlaceInWorkArea(const RECT& window, const RECT& primaryWork, const RECT& targetWork)
{
    LONG width = window.right - window.left, height = window.bottom - window.top;
    POINT place = {targetWork.left + (window.left - primaryWork.left), targetWork.top + (window.top - primaryWork.top)};
    // With targetWork from 1920 to 3200 and primaryWork starting at 0, a window 400 wide at 1500
    // comes to 3420 and is pulled back to 2800.
    if (place.x + width > targetWork.right) place.x = targetWork.right - width;
    if (place.y + height > targetWork.bottom) place.y = targetWork.bottom - height;
    // Last, because a window larger than the work area has just been pushed past the left or top
    // edge; its caption has to stay in reach.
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
    // The primary monitor's top-left corner is the origin of the screen coordinates.
    const POINT origin = {0, 0};
    HMONITOR primary = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
    HMONITOR target = MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST);
    RECT primaryWork = {}, targetWork = {}, place = {};
    if (target == primary || !WorkAreaOf(primary, &primaryWork) || !WorkAreaOf(target, &targetWork)) return;
    if (!GetWindowRect(window, &place)) return;
    POINT moved = PlaceInWorkArea(place, primaryWork, targetWork);
    SetWindowPos(window, NULL, moved.x, moved.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const wchar_t ALERT_WINDOW_CLASS[] = L"AlertClass";

static const int ALERT_WINDOWS_ROOM = 64;
static const DWORD PLACE_LOCK_WAIT_MS = 2000;
static const wchar_t PLACE_LOCK_NAME[] = L"Local\\Orvanta Calendar alert place";

struct AlertWindowSearch {
    HWND except;
    HWND* windows;
    int room;
    int count;
};

static BOOL CALLBACK NoteAlertWindow(HWND window, LPARAM context)
{
    AlertWindowSearch* search = (AlertWindowSearch*)context;
    // A longer class name is cut to 15 characters, which still cannot equal the 10 of
    // ALERT_WINDOW_CLASS.
    wchar_t name[16] = {};
    if (window == search->except || !GetClassNameW(window, name, ARRAYSIZE(name))) return TRUE;
    if (CompareStringOrdinal(name, -1, ALERT_WINDOW_CLASS, -1, FALSE) != CSTR_EQUAL) return TRUE;
    search->windows[search->count++] = window;
    // FALSE ends the enumeration once the array is full, so the store above stays within room.
    return search->count < search->room;
}

int FindAlertWindows(HWND except, HWND* windows, int room)
{
    if (room <= 0) return 0;
    AlertWindowSearch search = {except, windows, room, 0};
    // The result is ignored: it is also FALSE when the callback stops early, and count holds
    // either way.
    EnumWindows(NoteAlertWindow, (LPARAM)&search);
    return search.count;
}

POINT StackBelowAlerts(POINT place, LONG height, LONG bottom, const POINT* others, int count, LONG step)
{
    // Each pass moves it past one alert at most: count passes find every one in its way.
    for (int pass = 0; pass < count; ++pass) {
        bool taken = false;
        for (int i = 0; i < count && !taken; ++i) taken = others[i].x == place.x && others[i].y == place.y;
        // With bottom 1040, height 150 and step 30, a corner at 860 may still go to 890, but one
        // at 890 stays, even on top of another alert.
        if (!taken || place.y + step + height > bottom) break;
        place.y += step;
    }
    return place;
}

static void StackWindow(HWND window)
{
    static HWND others[ALERT_WINDOWS_ROOM];
    static POINT corners[ALERT_WINDOWS_ROOM];
    int count = FindAlertWindows(window, others, ALERT_WINDOWS_ROOM);
    int known = 0;
    for (int i = 0; i < count; ++i) {
        RECT place = {};
        // An alert closed since the search has no rectangle and is skipped, so known can be less
        // than count.
        if (GetWindowRect(others[i], &place)) corners[known++] = {place.left, place.top};
    }
    RECT place = {}, work = {};
    if (known == 0 || !GetWindowRect(window, &place)) return;
    if (!WorkAreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &work)) work.bottom = LONG_MAX;
    LONG step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFIXEDFRAME);
    const POINT corner = {place.left, place.top};
    POINT moved = StackBelowAlerts(corner, place.bottom - place.top, work.bottom, corners, known, step);
    if (moved.y != corner.y)
        SetWindowPos(window, NULL, moved.x, moved.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void StandBelowOtherAlerts(HWND window)
{
    HANDLE lock = CreateMutexW(NULL, FALSE, PLACE_LOCK_NAME);
    DWORD waited = lock ? WaitForSingleObject(lock, PLACE_LOCK_WAIT_MS) : WAIT_FAILED;
    StackWindow(window);  // without the lock as well: an alert placed a little wrong beats none
    // An abandoned mutex is owned by the waiter too and must be released; after a timeout it
    // belongs to someone else.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(lock);
    if (lock) CloseHandle(lock);
}
