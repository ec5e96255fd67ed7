// Room made in a dialog at run time for a line or a row the template does not have: the controls
// below it moved down and the dialog grown by as much, all in dialog units.
#pragma once
#include <windows.h>

// A child control made in the dialog at place (dialog units), in the dialog's font; NULL when it
// cannot be made.
HWND AddDialogControl(HWND dialog, const wchar_t* className, const wchar_t* text, DWORD style, RECT place, int id);
// Moves the dialog's control of that id down by the dialog units given.
void MoveItemDown(HWND dialog, int id, int units);
// Makes the dialog taller by the dialog units given, its top left corner where it is.
void GrowDialogDown(HWND dialog, int units);
