// A report list view of another process, read as a user sees it, and the Alt+key chords that open
// a window's system menu.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ui {

// Every row's texts, column by column; empty when the list cannot be read.
std::vector<std::vector<std::wstring>> ListRows(HWND list);
// The columns' titles, in order.
std::vector<std::wstring> ListColumns(HWND list);
// Indexes of the selected rows, in order.
std::vector<int> SelectedRows(HWND list);
// Selects exactly these rows, as Ctrl+clicks would; false when the list cannot be reached.
bool SelectRows(HWND list, const std::vector<int>& rows);
// Presses key with Alt held down, as the keyboard sends it to the window with the focus.
void PressAltKey(HWND window, WORD virtualKey);

}  // namespace ui

namespace ui {

// Presses a key where the focus is in the window's thread, as the keyboard does.
void PressFocusedKey(HWND window, WORD virtualKey);

}  // namespace ui

namespace ui {

// The process's visible top-level window with this caption that holds a control of this id (a
// message box of the same caption does not), NULL when there is none.
HWND FindDialogWithControl(DWORD processId, const wchar_t* caption, int controlId);

}  // namespace ui
