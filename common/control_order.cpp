/*
 * Reorders sibling windows and edits their style bits in place.
 */
#include "control_order.h"

void StackControls(const HWND* controls, int count)
{
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    HWND above = HWND_TOP;
    for (int i = 0; i < count; ++i) {
        // A missing control is skipped and above keeps the last one placed, so {A, NULL, B} puts B
        // right below A.
        if (!controls[i]) continue;
        SetWindowPos(controls[i], above, 0, 0, 0, 0, flags);
        above = controls[i];
    }
}

void SetNavigationStyle(HWND control, LONG_PTR styles, bool on)
{
    LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    SetWindowLongPtrW(control, GWL_STYLE, on ? style | styles : style & ~styles);
}
