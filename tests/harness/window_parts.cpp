#include "window_parts.h"

#include "run_program.h"

namespace ui {

static bool HitTest(HWND window, LONG x, LONG y, DWORD_PTR* hit)
{
    return SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, Scaled(5000), hit) != 0;
}

bool CloseBoxPoint(HWND window, POINT* point)
{
    RECT frame = {};
    if (!GetWindowRect(window, &frame)) return false;
    const LONG y = frame.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    DWORD_PTR hit = 0;
    LONG right = frame.right - 1;
    while (right > frame.left && HitTest(window, right, y, &hit) && hit != HTCLOSE) --right;
    if (right <= frame.left || hit != HTCLOSE) return false;
    LONG left = right;
    while (left > frame.left && HitTest(window, left - 1, y, &hit) && hit == HTCLOSE) --left;
    *point = {(left + right) / 2, y};
    return true;
}

void ClickAt(POINT point)
{
    SetCursorPos(point.x, point.y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

}  // namespace ui
