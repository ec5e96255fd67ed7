/*
 * Converts dialog units to pixels through the dialog's own font, then creates, moves or resizes
 * windows by the result.
 */
#include "dialog_layout.h"

HWND AddDialogControl(HWND dialog, const wchar_t* className, const wchar_t* text, DWORD style, RECT place, int id)
{
    // place is a by-value copy, so converting it leaves the caller's rectangle alone.
    MapDialogRect(dialog, &place);
    HINSTANCE instance = GetModuleHandleW(NULL);
    HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, dialog, (HMENU)(UINT_PTR)id,
                                   instance, NULL);
    // A new control does not take the dialog's font by itself.
    if (control) SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

void MoveItemDown(HWND dialog, int id, int units)
{
    HWND item = GetDlgItem(dialog, id);
    RECT place = {};
    if (!item || !GetWindowRect(item, &place)) return;
    // GetWindowRect answers in screen coordinates, while a child is positioned in its parent's
    // client area.
    MapWindowPoints(NULL, dialog, (POINT*)&place, 2);
    // Only the bottom edge carries the distance, so it is scaled by the vertical dialog unit.
    RECT shift = {0, 0, 0, units};
    MapDialogRect(dialog, &shift);
    SetWindowPos(item, NULL, place.left, place.top + shift.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GrowDialogDown(HWND dialog, int units)
{
    RECT frame = {}, grow = {0, 0, 0, units};
    GetWindowRect(dialog, &frame);
    MapDialogRect(dialog, &grow);
    SetWindowPos(dialog, NULL, 0, 0, frame.right - frame.left, frame.bottom - frame.top + grow.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
