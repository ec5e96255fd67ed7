// The confirm dialog: shows when the alert will come, takes its message.
#pragma once
#include <windows.h>

// dialogResult values of the confirm dialog.
const int CONFIRM_ACCEPTED = 1;
const int CONFIRM_CANCELED = -1;

// The most characters the message edit accepts.
const int MESSAGE_LIMIT = 95;

// Runs the dialog modally over owner. Returns g_app.dialogResult: CONFIRM_ACCEPTED after "Confirmed",
// when the message and the rule are in g_request; CONFIRM_CANCELED after "Cancel", Escape, the close
// box, or when the dialog ended any other way. A one-shot alert whose moment has passed is never
// accepted: "Confirmed" then warns (WarnMomentPassed) and the dialog stays open with what was typed.
int ShowConfirmDialog(HWND owner);
// Half a surrogate pair cannot be written as UTF-8, so the PowerShell script could only carry
// U+FFFD for it: every method gets U+FFFD, and all register the same text. Every message typed
// passes through here.
void ReplaceLoneSurrogates(wchar_t* text);
// The warning that the alert's moment has passed, over owner.
void WarnMomentPassed(HWND owner);
INT_PTR CALLBACK ConfirmDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
