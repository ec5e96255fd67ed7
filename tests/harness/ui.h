// Test helpers that drive windows as a user would: in this process (a dialog on its own UI
// thread) or in a started Calendar.exe (found by process id). All waits poll with a deadline.
#pragma once
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <string>

#include "run_program.h"

namespace ui {

const DWORD DEFAULT_WAIT_MS = 10000;

// TimeScale() and Scaled(), which every wait here goes through, are in run_program.h.

// Polls the condition (pumping this thread's messages) until it holds or the time (scaled) is up.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = DEFAULT_WAIT_MS);

// Text of any window, also one in another process (WM_GETTEXT crosses processes).
std::wstring Text(HWND window);
std::wstring ItemText(HWND dialog, int id);
bool ItemEnabled(HWND dialog, int id);

// Visible top-level window of the process with this caption (or any caption when NULL) and class
// (any when NULL); NULL when there is none.
HWND FindTopWindow(DWORD processId, const wchar_t* caption, const wchar_t* className = NULL);
HWND WaitForTopWindow(DWORD processId, const wchar_t* caption, const wchar_t* className = NULL,
                      DWORD timeoutMs = DEFAULT_WAIT_MS);
bool WaitForNoTopWindow(DWORD processId, const wchar_t* caption, DWORD timeoutMs = DEFAULT_WAIT_MS);

// Clicks a button without waiting for what the click opens.
void Click(HWND button);
void ClickItem(HWND dialog, int id);
// The window with the keyboard focus in this thread (of any process), or NULL; and in the thread of
// this window.
HWND FocusOfThread(DWORD threadId);
HWND FocusOfWindowThread(HWND window);
// A key press as the dialog manager sees it, delivered to the window with the focus inside the dialog.
void PressKey(HWND window, WORD virtualKey);
// Posts a Tab behind the messages already posted to the dialog's thread and waits until the
// focus has moved on: the thread then has handled those messages too, and whatever they do has
// been done. The dialog needs two tab stops. False when it went away or the Tab was not handled in
// time. Input from SendInput is not ordered with posted messages.
bool HandlePosted(HWND dialog, DWORD timeoutMs = DEFAULT_WAIT_MS);
// Keys from the keyboard by SendInput, in order: each a virtual key and whether it goes down. They go
// to the foreground window, behind the input already queued.
void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys);
// One key pressed and released by SendInput.
void TapKey(WORD virtualKey);
// Types text into an edit by character messages, as the keyboard does.
void Type(HWND edit, const std::wstring& text);

struct MessageBoxInfo {
    HWND window = NULL;
    HWND owner = NULL;
    std::wstring caption;
    std::wstring text;
    int icon = 0;     // the standard icon it shows (32513 error ... 32516 information), 0 when none
    long flags = -1;  // the MB_ flags it was shown with, when recorded (see MessageBoxRecorder); else -1
};
// While one lives, every message box that code linked into this test program shows through
// MessageBoxA or MessageBoxW is recorded with its flags (the program's imports of the two are
// replaced), and WaitForMessageBox reports them for a box of this process. The box's window keeps
// no trace of some flags: Wine does not honour MB_TOPMOST.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
    bool Installed() const;
};
// Which standard icon an icon static shows: the id of IDI_ERROR, IDI_QUESTION, IDI_WARNING or
// IDI_INFORMATION, or 0. Compared by pixels on the screen, because another process's icon
// handles mean nothing in this one.
int StandardIconShown(HWND iconStatic);
// Whether the window shows the icon somewhere inside it, drawn at the icon's own size: every
// pixel that the icon's mask leaves opaque is found on the screen (compared by pixels, because
// another process's icon handles mean nothing in this one). Waits a little for the painting.
bool ShowsIcon(HWND window, HICON icon);
// A message box of the process (a dialog with a static of id 0xFFFF), or NULL.
HWND FindMessageBox(DWORD processId);
bool WaitForMessageBox(DWORD processId, MessageBoxInfo* info, DWORD timeoutMs = DEFAULT_WAIT_MS);
// Presses a button of the box (IDOK by default) and waits until the box is gone.
bool CloseMessageBox(const MessageBoxInfo& box, int buttonId = IDOK);

// Date and time of another process's month calendar or date-time picker, through memory in
// that process (the controls' messages carry pointers).
bool GetRemoteTime(HWND control, UINT message, SYSTEMTIME* time);
LRESULT SetRemoteTime(HWND control, UINT message, WPARAM flags, const SYSTEMTIME& time);
bool GetCalendarSelection(HWND calendar, SYSTEMTIME* date);
bool SetCalendarSelection(HWND calendar, const SYSTEMTIME& date);
bool GetPickerTime(HWND picker, SYSTEMTIME* time);
bool SetPickerTime(HWND picker, const SYSTEMTIME& time);

// The tip of a notification-area icon: the text of the tool that the shell's tooltip holds for the
// icon's window (read through memory in the shell's process), or "" when there is none yet.
std::wstring TrayIconTip(HWND icon);

// Saves what the screen shows of the window as a 24-bit BMP file.
bool SaveWindowBitmap(HWND window, const std::wstring& path);

// A started program, in a job of its own: the destructor ends it and every process it started,
// whatever the test's result. (The test program itself also ends every process it started, and
// theirs, when it ends: it puts itself into such a job as it starts.)
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();
    // Starts program with the given command-line tail ("" for none); commandLine overrides the
    // whole line when not empty (program may then be "": the line's first word is the program).
    // Waits until its first window can take input. currentFolder: its current folder, "" for this
    // program's.
    bool Start(const std::wstring& program, const std::wstring& tail, const std::wstring& commandLine = L"",
               const std::wstring& currentFolder = L"");
    // Ends the program and every process it started, and waits for them.
    void EndAll();
    DWORD Id() const { return info_.dwProcessId; }
    HANDLE Handle() const { return info_.hProcess; }
    bool Running() const;
    // Exit code, or -1000 when it did not end within the time.
    int WaitExit(DWORD timeoutMs = DEFAULT_WAIT_MS);

private:
    PROCESS_INFORMATION info_ = {};
    HANDLE job_ = NULL;
};

// Folder of this test program, with a trailing backslash.
std::wstring TestFolder();
// Path of the Calendar.exe built beside the tests.
std::wstring ProgramPath();
// A fresh, empty folder under the temp folder, and recursive removal.
std::wstring MakeTempFolder(const wchar_t* name);
void RemoveTree(const std::wstring& folder);
// Copies Calendar.exe into folder under the given file name; returns the copy's path.
std::wstring CopyProgram(const std::wstring& folder, const wchar_t* fileName = L"Calendar.exe");

// Runs a function on a new thread (typically one that opens a modal dialog) and joins it later.
class UiThread {
public:
    explicit UiThread(std::function<void()> body);
    ~UiThread();
    DWORD Id() const { return threadId_; }
    bool Join(DWORD timeoutMs = DEFAULT_WAIT_MS);

private:
    static DWORD WINAPI Run(void* self);
    std::function<void()> body_;
    HANDLE thread_ = NULL;
    DWORD threadId_ = 0;
};

// Visible window of the thread with this caption (any when NULL).
HWND WaitForThreadWindow(DWORD threadId, const wchar_t* caption, DWORD timeoutMs = DEFAULT_WAIT_MS);

}  // namespace ui
