// Help viewer: finds and loads the HTML Help control library at the first
// help request and opens the program's help file with its HtmlHelpW export.
// The program is not linked to the HTML Help import library.
#pragma once

#include <windows.h>

// HtmlHelpW's command that shows a topic; htmlhelp.h, where included,
// defines the same value as a macro.
#ifndef HH_DISPLAY_TOPIC
const UINT HH_DISPLAY_TOPIC = 0x0000;
#endif

typedef HWND(WINAPI* HtmlHelpWFunction)(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

// Program-wide loader state, all empty at start; used only on the UI thread.
extern HMODULE helpLibrary;              // the loaded HTML Help library; stays loaded
extern HtmlHelpWFunction htmlHelpWProc;  // its "HtmlHelpW" export, once found
extern bool helpLoadFailed;              // loading failed; never cleared

// Loads the HTML Help library: first from the path registered as the
// in-process server of the HTML Help control's COM class (read-only; the
// key is closed on every path that opened it), then "hhctrl.ocx" from the
// system folder. Returns the module handle, or NULL when neither loads.
// Touches no loader state.
HMODULE LoadHtmlHelp();

// Calls the library's HtmlHelpW with the four arguments unchanged and
// returns its result (the viewer's window, or NULL). Loads the library at
// the first call; returns NULL without a message when it cannot be loaded
// (remembered for the rest of the run: no later call tries again) or when
// it has no "HtmlHelpW" (later calls look the export up again in the same
// library, without loading it again).
HWND CallHtmlHelpW(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data);
