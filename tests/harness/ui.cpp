/*
 * Drives and observes the windows of a program under test with messages, synthetic keys and screen
 * pixels, and owns the processes and threads that tests start. Waits for a condition go through
 * WaitUntil, which keeps this thread's messages moving. Windows are found by enumeration callbacks
 * that fill a search struct handed over in LPARAM, and a failed wait for one prints what was on
 * the desktop instead. While a MessageBoxRecorder lives, its hooks note each intercepted box in a
 * shared list under RecordLock, from which WaitForMessageBox takes the flags. Process puts a
 * program into a job before its first instruction runs, so that EndAll can end its descendants as
 * well.
 */
#include "ui.h"

#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "import_table.h"

namespace ui {

// A job that ends its processes when its last handle is closed, also when the closing process is
// killed.
static HANDLE NewKillingJob()
{
    HANDLE job = CreateJobObjectW(NULL, NULL);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // A job without the limit would not end its processes, so it is given up; callers take NULL as
    // "no job" and go on without one.
    if (job && !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        CloseHandle(job);
        job = NULL;
    }
    return job;
}

// The test program puts itself into such a job as it starts and never closes the handle: whatever
// it started, and whatever those started, ends when it ends, passed, failed or killed.
[[maybe_unused]] static const HANDLE testProgramJob = [] {
    // Runs during static initialization, ahead of the tests. Processes started later inherit
    // membership in this job, and the job of Process::Start is nested inside it.
    HANDLE job = NewKillingJob();
    if (job && !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
        job = NULL;
    }
    return job;
}();

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    // Callers pass plain times; the scaling happens here, so a time that is already scaled would
    // be stretched twice.
    timeoutMs = Scaled(timeoutMs);
    DWORD start = GetTickCount();
    for (;;) {
        // Tested before the clock, so the condition is evaluated at least once, even with a
        // timeout of 0.
        if (condition()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        // Peeking also lets in messages sent from other threads. Without it, a program that sends
        // one to a window of this thread would block, and the condition waited for might not come
        // true.
        MSG message;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(5);
    }
}

std::wstring Text(HWND window)
{
    // The limit of 1024 includes the terminator, so longer text is cut to 1023 characters.
    // WM_GETTEXT is sent because GetWindowText does not fetch the text of a control in another
    // process. A window that hangs gives an empty string.
    wchar_t buffer[1024] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, (LPARAM)buffer, SMTO_ABORTIFHUNG, 5000, &length);
    return buffer;
}

std::wstring ItemText(HWND dialog, int id)
{
    return Text(GetDlgItem(dialog, id));
}

bool ItemEnabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// What to look for and the answer. A NULL caption or className matches anything, and found stays
// NULL when no window fits.
struct TopSearch {
    DWORD processId;
    const wchar_t* caption;
    const wchar_t* className;
    HWND found;
};

static BOOL CALLBACK MatchTopWindow(HWND window, LPARAM param)
{
    TopSearch* search = (TopSearch*)param;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The cheap tests come first. The caption is read last, because Text sends a message and may
    // wait up to five seconds for a window that hangs.
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (search->className) {
        wchar_t name[256] = {};
        GetClassNameW(window, name, 256);
        if (lstrcmpW(name, search->className) != 0) return TRUE;
    }
    if (search->caption && Text(window) != search->caption) return TRUE;
    // FALSE ends the enumeration at the first match; the callbacks return TRUE to go on.
    search->found = window;
    return FALSE;
}

HWND FindTopWindow(DWORD processId, const wchar_t* caption, const wchar_t* className)
{
    TopSearch search = {processId, caption, className, NULL};
    EnumWindows(MatchTopWindow, (LPARAM)&search);
    return search.found;
}

// Collects the report of ReportMissingWindow. A threadId other than 0 takes the place of processId
// in deciding which windows get the star, and others counts the visible windows of foreign
// processes.
struct WindowListing {
    DWORD processId;
    DWORD threadId;
    std::string text;
    int others;
};

static std::string Utf8(const std::wstring& text)
{
    // A UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair takes four for its two
    // units), so the buffer suffices and one call does; the result is then cut to the length
    // written.
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &bytes[0], (int)bytes.size(), NULL, NULL));
    return bytes;
}

static BOOL CALLBACK ListTopWindow(HWND window, LPARAM param)
{
    WindowListing* listing = (WindowListing*)param;
    DWORD owner = 0;
    DWORD thread = GetWindowThreadProcessId(window, &owner);
    bool theirs = listing->threadId ? thread == listing->threadId : owner == listing->processId;
    // The windows looked for are listed even when hidden, since a hidden one may explain the
    // failure. Of the rest, hidden windows and those of the test program itself are left out.
    if (!theirs && (!IsWindowVisible(window) || owner == GetCurrentProcessId())) return TRUE;
    // Counting goes on beyond the 20 that are listed, so the report can tell how many it left out:
    // with 27, the last line says 7 more.
    if (!theirs && ++listing->others > 20) return TRUE;
    wchar_t name[256] = {}, caption[256] = {};
    GetClassNameW(window, name, 256);
    // Read without a message: a window of a thread that hangs answers none.
    InternalGetWindowText(window, caption, 256);
    char line[160];
    snprintf(line, sizeof(line), "  %s process %lu thread %lu, class \"", theirs ? "*" : " ", (unsigned long)owner,
             (unsigned long)thread);
    listing->text += line + Utf8(name) + "\", caption \"" + Utf8(caption) + "\"" +
                     (IsWindowVisible(window) ? "" : " (hidden)") + "\n";
    return TRUE;
}

// Says on the test's output what did show when a window waited for did not: the process's state
// and its top-level windows (or the thread's), and the visible ones of other processes.
static void ReportMissingWindow(const char* what, const wchar_t* caption, DWORD processId, DWORD threadId)
{
    char state[80] = "";
    // With processId 0, as WaitForThreadWindow passes it, nothing is opened and the state stays
    // empty.
    HANDLE process = processId ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId) : NULL;
    DWORD code = 0;
    if (processId && !process)
        snprintf(state, sizeof(state), ", which is gone");
    else if (process && GetExitCodeProcess(process, &code) && code != STILL_ACTIVE)
        snprintf(state, sizeof(state), ", which ended with exit code %lu (0x%08lX)", (unsigned long)code,
                 (unsigned long)code);
    else if (process)
        snprintf(state, sizeof(state), ", which still runs");
    if (process) CloseHandle(process);
    WindowListing listing = {processId, threadId, "", 0};
    EnumWindows(ListTopWindow, (LPARAM)&listing);
    char head[200];
    // The string from Utf8 lives until the end of the whole call, so its c_str() is good while
    // snprintf reads it.
    snprintf(head, sizeof(head), "harness: no %s \"%s\" of %s %lu%s; the windows (* of that %s) are:\n", what,
             caption ? Utf8(caption).c_str() : "(any caption)", threadId ? "thread" : "process",
             (unsigned long)(threadId ? threadId : processId), state, threadId ? "thread" : "process");
    printf("%s%s", head, listing.text.c_str());
    if (listing.others > 20) printf("  and %d more visible windows of other processes\n", listing.others - 20);
    // Flushed at once, so that the report is not lost in the buffer if the test program is killed
    // afterwards.
    fflush(stdout);
}

HWND WaitForTopWindow(DWORD processId, const wchar_t* caption, const wchar_t* className, DWORD timeoutMs)
{
    HWND found = NULL;
    // The lambda leaves the handle in found, which is still NULL when the time runs out.
    if (!WaitUntil([&] { return (found = FindTopWindow(processId, caption, className)) != NULL; }, timeoutMs))
        ReportMissingWindow("visible window", caption, processId, 0);
    return found;
}

bool WaitForNoTopWindow(DWORD processId, const wchar_t* caption, DWORD timeoutMs)
{
    return WaitUntil([&] { return FindTopWindow(processId, caption) == NULL; }, timeoutMs);
}

void Click(HWND button)
{
    // Posted, not sent: a click that opens a modal box would keep SendMessage from returning until
    // the box is closed.
    PostMessageW(button, BM_CLICK, 0, 0);
}

void ClickItem(HWND dialog, int id)
{
    Click(GetDlgItem(dialog, id));
}

void PressKey(HWND window, WORD virtualKey)
{
    // Goes straight to the window's queue, so the window need not be in the foreground. The
    // system's key state does not change, hence modifier keys cannot be combined this way;
    // SendKeys is for that.
    PostMessageW(window, WM_KEYDOWN, virtualKey, 1);
    PostMessageW(window, WM_KEYUP, virtualKey, 0xC0000001);
}

void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys)
{
    INPUT inputs[16] = {};
    UINT count = 0;
    for (const auto& key : keys) {
        // Entries beyond the 16 that the array holds are dropped.
        if (count == 16) break;
        inputs[count].type = INPUT_KEYBOARD;
        inputs[count].ki.wVk = key.first;
        inputs[count].ki.dwFlags = key.second ? 0 : KEYEVENTF_KEYUP;
        ++count;
    }
    // One call for the whole sequence, so that no other input gets between its keys. It arrives
    // like real typing, at whatever window has the keyboard focus.
    SendInput(count, inputs, sizeof(INPUT));
}

void TapKey(WORD virtualKey)
{
    SendKeys({{virtualKey, true}, {virtualKey, false}});
}

HWND FocusOfThread(DWORD threadId)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    // GetGUIThreadInfo also answers for threads of other processes, where GetFocus knows only the
    // calling thread's queue.
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : NULL;
}

HWND FocusOfWindowThread(HWND window)
{
    return FocusOfThread(GetWindowThreadProcessId(window, NULL));
}

// Finds out whether a dialog has worked off what was posted to it. Posted messages are handled in
// order, so once a Tab posted now has moved the focus, the earlier ones are done. The dialog needs
// a second control that takes the focus, and the focus stays moved afterwards. False also when the
// dialog has closed meanwhile.
bool HandlePosted(HWND dialog, DWORD timeoutMs)
{
    DWORD thread = GetWindowThreadProcessId(dialog, NULL);
    HWND before = FocusOfThread(thread);
    if (!before) return false;
    PressKey(before, VK_TAB);
    WaitUntil(
        [&] {
            HWND now = FocusOfThread(thread);
            // A dialog that goes away ends the wait too, as its focus will not move any more.
            return !IsWindowVisible(dialog) || (now && now != before);
        },
        timeoutMs);
    // Read again, because the wait may have ended by the move, by the dialog closing or by the
    // timeout, and only the first counts as success.
    HWND now = FocusOfThread(thread);
    return IsWindowVisible(dialog) && now && now != before;
}

void Type(HWND edit, const std::wstring& text)
{
    // Sent one by one, so each character has been handled before the next one goes out and the
    // text is complete on return.
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

static BOOL CALLBACK MatchMessageBox(HWND window, LPARAM param)
{
    TopSearch* search = (TopSearch*)param;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    // Other dialogs share this window class. What tells a message box apart here is a control with
    // the id 0xFFFF, the one WaitForMessageBox reads the text from.
    if (lstrcmpW(name, L"#32770") != 0 || GetDlgItem(window, 0xFFFF) == NULL) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindMessageBox(DWORD processId)
{
    TopSearch search = {processId, NULL, NULL, NULL};
    EnumWindows(MatchMessageBox, (LPARAM)&search);
    return search.found;
}

static BOOL CALLBACK FindIconStatic(HWND child, LPARAM param)
{
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    // Wine gives the icon another id than Windows does, so find it by its style.
    if (lstrcmpiW(name, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *(HWND*)param = child;
        return FALSE;
    }
    return TRUE;
}

// One intercepted call. threadId is the thread that called the function, which is also the one
// that owns the box's window; RecordedFlags relies on that.
struct RecordedBox {
    DWORD threadId;
    std::wstring text, caption;
    UINT flags;
};

static CRITICAL_SECTION* RecordLock()
{
    static CRITICAL_SECTION lock;
    // The initializer of a local static runs once, even when several threads come here first at
    // the same time, so the section is set up before its first use.
    static bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return &lock;
}

static std::vector<RecordedBox> recordedBoxes;
static std::unique_ptr<ImportHook> messageBoxAHook, messageBoxWHook;

static void RecordBox(const std::wstring& text, const std::wstring& caption, UINT flags)
{
    EnterCriticalSection(RecordLock());
    recordedBoxes.push_back(RecordedBox{GetCurrentThreadId(), text, caption, flags});
    LeaveCriticalSection(RecordLock());
}

static std::wstring Wide(const char* text)
{
    if (!text) return L"";
    // The length counts the terminator, which the conversion with -1 writes as well, and the final
    // -1 drops it: "abc" needs 4, 4 are written, 3 remain. NULL has been turned into an empty text
    // before.
    std::wstring wide(lstrlenA(text) + 1, L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], (int)wide.size()) - 1);
    return wide;
}

static int WINAPI RecordingMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    // Recorded before the call is passed on: the original returns only after the box is closed,
    // while the test asks for the flags as long as it is open.
    RecordBox(Wide(text), Wide(caption), flags);
    return ((decltype(&MessageBoxA))messageBoxAHook->Original())(owner, text, caption, flags);
}

static int WINAPI RecordingMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags)
{
    RecordBox(text ? text : L"", caption ? caption : L"", flags);
    return ((decltype(&MessageBoxW))messageBoxWHook->Original())(owner, text, caption, flags);
}

// The list and the two hooks belong to the whole file and not to the object, so no more than one
// recorder may live at a time.
MessageBoxRecorder::MessageBoxRecorder()
{
    recordedBoxes.clear();
    messageBoxAHook.reset(new ImportHook("user32.dll", "MessageBoxA", (void*)RecordingMessageBoxA));
    messageBoxWHook.reset(new ImportHook("user32.dll", "MessageBoxW", (void*)RecordingMessageBoxW));
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    // The hooks go first, so that boxes shown from now on add nothing to the list that is cleared
    // next.
    messageBoxAHook.reset();
    messageBoxWHook.reset();
    EnterCriticalSection(RecordLock());
    recordedBoxes.clear();
    LeaveCriticalSection(RecordLock());
}

bool MessageBoxRecorder::Installed() const
{
    return messageBoxAHook && messageBoxAHook->Installed() && messageBoxWHook && messageBoxWHook->Installed();
}

// The flags of the latest recorded box shown by the box window's thread with its text and caption.
static long RecordedFlags(HWND box, const std::wstring& text, const std::wstring& caption)
{
    DWORD processId = 0, threadId = GetWindowThreadProcessId(box, &processId);
    // -1 stands for "not recorded" and differs from 0, which is a valid set of flags. It is what
    // boxes of other processes get, since the hooks sit in this one.
    long flags = -1;
    if (processId != GetCurrentProcessId()) return flags;
    EnterCriticalSection(RecordLock());
    // Goes on to the end of the list: of several equal boxes the latest record wins.
    for (const RecordedBox& record : recordedBoxes)
        if (record.threadId == threadId && record.text == text && record.caption == caption) flags = (long)record.flags;
    LeaveCriticalSection(RecordLock());
    return flags;
}

bool WaitForMessageBox(DWORD processId, MessageBoxInfo* info, DWORD timeoutMs)
{
    HWND box = NULL;
    if (!WaitUntil([&] { return (box = FindMessageBox(processId)) != NULL; }, timeoutMs)) {
        ReportMissingWindow("message box", NULL, processId, 0);
        return false;
    }
    info->window = box;
    info->owner = GetWindow(box, GW_OWNER);
    info->caption = Text(box);
    info->text = ItemText(box, 0xFFFF);
    HWND iconStatic = NULL;
    EnumChildWindows(box, FindIconStatic, (LPARAM)&iconStatic);
    // All three are needed: the static may be missing, hidden or without an icon. In those cases
    // icon becomes 0 at once, without the long wait in StandardIconShown.
    bool showsIcon = iconStatic && IsWindowVisible(iconStatic) && SendMessageW(iconStatic, STM_GETICON, 0, 0);
    info->icon = showsIcon ? StandardIconShown(iconStatic) : 0;
    // Has to come after text and caption are read, as the record is looked up by them.
    info->flags = RecordedFlags(box, info->text, info->caption);
    return true;
}

bool CloseMessageBox(const MessageBoxInfo& box, int buttonId)
{
    ClickItem(box.window, buttonId);
    // A box that is merely hidden counts as closed too.
    return WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); });
}

// True when the icon, drawn over the static's own background, is what the screen shows there.
// Standard icons carry alpha, so the comparison allows a little blending difference.
static bool IconMatches(HDC screen, const RECT& area, HICON icon)
{
    int width = area.right - area.left, height = area.bottom - area.top;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP drawn = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, drawn);
    // The static's top left pixel is taken as the background, which supposes that the icon does
    // not cover that corner.
    HBRUSH background = CreateSolidBrush(GetPixel(screen, area.left, area.top));
    RECT all = {0, 0, width, height};
    FillRect(memory, &all, background);
    DeleteObject(background);
    DrawIconEx(memory, 0, 0, icon, 0, 0, 0, NULL, DI_NORMAL | DI_DEFAULTSIZE);
    int same = 0, differs = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF a = GetPixel(memory, x, y), b = GetPixel(screen, area.left + x, area.top + y);
            bool close = abs(GetRValue(a) - GetRValue(b)) < 12 && abs(GetGValue(a) - GetGValue(b)) < 12 &&
                         abs(GetBValue(a) - GetBValue(b)) < 12;
            (close ? same : differs)++;
        }
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(drawn);
    DeleteDC(memory);
    // Fewer than one differing pixel to 50 equal ones. Of 32 x 32 = 1024 pixels 20 may differ
    // (1000 < 1004), 21 may not (1050 > 1003). An empty area gives 0 < 0 and so no match.
    return differs * 50 < same;
}

int StandardIconShown(HWND iconStatic)
{
    const int ids[] = {32513, 32514, 32515, 32516};
    RECT area;
    // Taken once, before the wait: the box has to stay in place and uncovered, because the
    // comparison reads the screen itself.
    GetWindowRect(iconStatic, &area);
    HDC screen = GetDC(NULL);
    int found = 0;
    // The box may not have painted yet when it is found; with every core busy (the tests run side by
    // side) its first paint has come more than two seconds after it showed.
    WaitUntil(
        [&] {
            for (int id : ids)
                if (IconMatches(screen, area, LoadIconW(NULL, MAKEINTRESOURCEW(id)))) found = id;
            return found != 0;
        },
        10000);
    ReleaseDC(NULL, screen);
    return found;
}

// The pixels of a bitmap (or of the screen when bitmap is NULL, from the area's corner) as 32-bit
// BGRX values, rows top to bottom.
static std::vector<DWORD> Pixels(HBITMAP bitmap, const RECT& area)
{
    int width = area.right - area.left, height = area.bottom - area.top;
    std::vector<DWORD> pixels((size_t)width * height);
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    // The negative height asks for rows from top to bottom. With 32 bits a row needs no padding,
    // so the pixel (x, y) is at y * width + x.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    if (bitmap) {
        GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    } else {
        void* bits = NULL;
        HBITMAP copy = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
        HGDIOBJ old = SelectObject(memory, copy);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // GDI may still hold the copy in its batch; the bits may be read only after the flush.
        GdiFlush();
        memcpy(pixels.data(), bits, pixels.size() * sizeof(DWORD));
        SelectObject(memory, old);
        DeleteObject(copy);
    }
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return pixels;
}

static bool Near(DWORD a, DWORD b)
{
    // Compares the three colour bytes and ignores the highest one. A difference of 12 still
    // passes: 0x10 is near 0x1C but not 0x1D.
    for (int shift = 0; shift < 24; shift += 8)
        if (abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > 12) return false;
    return true;
}

bool ShowsIcon(HWND window, HICON icon)
{
    ICONINFO parts = {};
    BITMAP size = {};
    // An icon without a colour bitmap is not supported and counts as not shown.
    if (!GetIconInfo(icon, &parts) || !parts.hbmColor) return false;
    GetObjectW(parts.hbmColor, sizeof(size), &size);
    RECT iconArea = {0, 0, size.bmWidth, size.bmHeight};
    std::vector<DWORD> colour = Pixels(parts.hbmColor, iconArea), mask = Pixels(parts.hbmMask, iconArea);
    // GetIconInfo makes new bitmaps that the caller has to delete; the pixels have been copied out
    // by now.
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    RECT area;
    GetWindowRect(window, &area);
    int width = area.right - area.left, height = area.bottom - area.top;
    return WaitUntil(
        [&] {
            // A fresh picture for each try, since the window may paint late.
            std::vector<DWORD> screen = Pixels(NULL, area);
            // Tries each position at which the icon fits entirely. In a window smaller than the
            // icon the loops do not run, and the answer is false.
            for (int top = 0; top + size.bmHeight <= height; ++top)
                for (int left = 0; left + size.bmWidth <= width; ++left) {
                    bool all = true;
                    for (int y = 0; y < size.bmHeight && all; ++y)
                        for (int x = 0; x < size.bmWidth && all; ++x) {
                            size_t at = (size_t)y * size.bmWidth + x;
                            if ((mask[at] & 0xFFFFFF) != 0) continue;  // transparent
                            all = Near(colour[at], screen[(size_t)(top + y) * width + left + x]);
                        }
                    if (all) return true;
                }
            return false;
        },
        2000);
}

// These messages carry a pointer that Windows does not translate between processes, so the
// SYSTEMTIME has to lie in the control's own process. With write it is copied there before the
// message, otherwise it is fetched afterwards. False when one of the memory steps fails; *result
// is then possibly unset, which is why the callers start it at 0.
static bool RemoteCall(HWND control, UINT message, WPARAM wParam, SYSTEMTIME* time, bool write, LRESULT* result)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(control, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return false;
    void* remote = VirtualAllocEx(process, NULL, sizeof(SYSTEMTIME), MEM_COMMIT, PAGE_READWRITE);
    bool ok = remote != NULL;
    if (ok && write) ok = WriteProcessMemory(process, remote, time, sizeof(*time), NULL) != FALSE;
    // SendMessage returns after the control has handled the message, so the memory may be read and
    // freed from then on.
    if (ok) *result = SendMessageW(control, message, wParam, (LPARAM)remote);
    if (ok && !write) ok = ReadProcessMemory(process, remote, time, sizeof(*time), NULL) != FALSE;
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return ok;
}

bool GetRemoteTime(HWND control, UINT message, SYSTEMTIME* time)
{
    LRESULT result = 0;
    *time = SYSTEMTIME{};
    // The message's own answer is dropped: true says that the memory was carried over, not that
    // the control accepted the message.
    return RemoteCall(control, message, 0, time, false, &result);
}

LRESULT SetRemoteTime(HWND control, UINT message, WPARAM flags, const SYSTEMTIME& time)
{
    LRESULT result = 0;
    // RemoteCall takes a pointer it may write through, so it gets a copy of the constant argument.
    SYSTEMTIME copy = time;
    RemoteCall(control, message, flags, &copy, true, &result);
    return result;
}

bool GetCalendarSelection(HWND calendar, SYSTEMTIME* date)
{
    return GetRemoteTime(calendar, MCM_GETCURSEL, date);
}

bool SetCalendarSelection(HWND calendar, const SYSTEMTIME& date)
{
    return SetRemoteTime(calendar, MCM_SETCURSEL, 0, date) != 0;
}

bool GetPickerTime(HWND picker, SYSTEMTIME* time)
{
    return GetRemoteTime(picker, DTM_GETSYSTEMTIME, time);
}

bool SetPickerTime(HWND picker, const SYSTEMTIME& time)
{
    return SetRemoteTime(picker, DTM_SETSYSTEMTIME, GDT_VALID, time) != 0;
}

struct TipSearch {
    DWORD processId;
    std::vector<HWND> tooltips;
};

static BOOL CALLBACK CollectTooltips(HWND window, LPARAM param)
{
    TipSearch* search = (TipSearch*)param;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner == search->processId && lstrcmpiW(name, TOOLTIPS_CLASSW) == 0) search->tooltips.push_back(window);
    // Goes through every top-level window, because a process may own several tooltips and which of
    // them serves the icon is not known yet.
    return TRUE;
}

std::wstring TrayIconTip(HWND icon)
{
    TipSearch search = {0, {}};
    GetWindowThreadProcessId(icon, &search.processId);
    EnumWindows(CollectTooltips, (LPARAM)&search);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, search.processId);
    if (!process) return L"";
    const size_t TEXT_ROOM = 1024;
    // One block in the other process: the tool structure first, the room for its text right behind
    // it. The structure holds handles and pointers, so both processes must have the same pointer
    // size.
    BYTE* remote = (BYTE*)VirtualAllocEx(process, NULL, sizeof(TTTOOLINFOW) + TEXT_ROOM * sizeof(wchar_t), MEM_COMMIT,
                                         PAGE_READWRITE);
    std::wstring tip;
    for (HWND tooltip : search.tooltips) {
        LRESULT count = SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0);
        // Stops at the first text found; without remote memory the loop does not run and the tip
        // stays empty.
        for (LRESULT i = 0; remote && i < count && tip.empty(); ++i) {
            TTTOOLINFOW info = {};
            info.cbSize = sizeof(info);
            // An address in the other process: the control writes the text there, and it must not
            // be followed in this one.
            info.lpszText = (wchar_t*)(remote + sizeof(TTTOOLINFOW));
            wchar_t text[TEXT_ROOM] = {};
            WriteProcessMemory(process, remote, &info, sizeof(info), NULL);
            // Clears the room, so that a tool without text does not show that of the tool before
            // it.
            WriteProcessMemory(process, info.lpszText, text, sizeof(text), NULL);
            if (!SendMessageW(tooltip, TTM_ENUMTOOLSW, i, (LPARAM)remote)) continue;
            ReadProcessMemory(process, remote, &info, sizeof(info), NULL);
            // One character less than the array holds, so its last zero remains as the terminator.
            ReadProcessMemory(process, remote + sizeof(TTTOOLINFOW), text, sizeof(text) - sizeof(wchar_t), NULL);
            if (info.hwnd == icon) tip = text;
        }
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return tip;
}

bool SaveWindowBitmap(HWND window, const std::wstring& path)
{
    RECT area;
    GetWindowRect(window, &area);
    int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    // The positive height gives rows from bottom to top, the usual order in a bitmap file, so the
    // bits can be written unchanged.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copied from the screen, so windows that lie over this one get into the picture as well.
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    // Rows are padded to a multiple of four bytes: at a width of 5 the 15 bytes of colour take (15
    // + 3) & ~3 = 16.
    DWORD imageSize = ((width * 3 + 3) & ~3) * height;
    BITMAPFILEHEADER file = {0x4D42, (DWORD)(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageSize), 0, 0,
                             sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    bool ok = out != INVALID_HANDLE_VALUE && WriteFile(out, &file, sizeof(file), &written, NULL) &&
              WriteFile(out, &info.bmiHeader, sizeof(BITMAPINFOHEADER), &written, NULL) &&
              WriteFile(out, bits, imageSize, &written, NULL);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return ok;
}

Process::~Process()
{
    EndAll();
}

// Ends the program together with what it started, and may be called again: both handles are reset,
// so a second call does nothing. Start calls it first, the destructor last.
void Process::EndAll()
{
    if (job_) {
        TerminateJobObject(job_, 99);
        // Wait until the job has no process left, so that none of them outlives the test.
        WaitUntil([&] {
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
            // A query that fails ends the wait too, as it could not tell when the job is empty.
            return !QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                              sizeof(accounting), NULL) ||
                   accounting.ActiveProcesses == 0;
        });
        CloseHandle(job_);
        job_ = NULL;
    }
    if (!info_.hProcess) return;
    // Needed when there was no job; after the job's end the process is normally gone already and
    // only the handles are left to close.
    if (Running()) {
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, Scaled(5000));
    }
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
    info_ = PROCESS_INFORMATION{};
}

bool Process::Start(const std::wstring& program, const std::wstring& tail, const std::wstring& commandLine,
                    const std::wstring& currentFolder)
{
    // A program from an earlier Start is ended first, since the object holds one process at a
    // time.
    EndAll();
    // A commandLine that is not empty is taken as it stands. Otherwise it is built: program
    // C:\t\a.exe with tail -x gives "C:\t\a.exe" -x, quoted so that blanks in the path do not
    // split it.
    std::wstring line =
        commandLine.empty() ? L"\"" + program + L"\"" + (tail.empty() ? L"" : L" " + tail) : commandLine;
    RunOptions options;
    options.program = program;
    options.currentFolder = currentFolder;
    options.creationFlags = CREATE_SUSPENDED;  // until it is in its job, so that nothing it starts escapes the job
    if (!StartProgram(line, options, &info_)) return false;
    job_ = NewKillingJob();
    // When the job refuses the process, the program runs without one and EndAll falls back on
    // ending the process alone.
    if (job_ && !AssignProcessToJobObject(job_, info_.hProcess)) {
        CloseHandle(job_);
        job_ = NULL;
    }
    // Must come after the job is assigned, and on the path without a job too, or the program would
    // stay suspended for good.
    ResumeThread(info_.hThread);
    // Waits until the program first has no input to work on. The result is not used: a slow
    // program still counts as started.
    WaitForInputIdle(info_.hProcess, Scaled(DEFAULT_WAIT_MS));
    return true;
}

bool Process::Running() const
{
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

int Process::WaitExit(DWORD timeoutMs)
{
    // Pump while waiting: the program may send messages to windows of this thread.
    if (!WaitUntil([&] { return !Running(); }, timeoutMs)) return -1000;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return (int)code;
}

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring folder = path;
    // The result keeps its trailing backslash, so callers append a file name directly.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring ProgramPath()
{
    return TestFolder() + L"Calendar.exe";
}

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            // A read-only file or folder could not be deleted otherwise.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &entry));
        // An open search keeps the folder in use, so it has to be closed before the folder itself
        // is removed.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring MakeTempFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test programs that run side by side out of each other's folders.
    std::wstring folder = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId());
    // A program started from the folder a moment ago may still hold its file while its process
    // ends: the folder goes only once that file is let go.
    DWORD start = GetTickCount();
    for (;;) {
        RemoveTree(folder);
        if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) break;
        // After ten scaled seconds it goes on with the folder as it is, so that a file held for
        // good cannot stop the test here.
        if (GetTickCount() - start > Scaled(10000)) break;
        Sleep(20);
    }
    CreateDirectoryW(folder.c_str(), NULL);
    return folder + L"\\";
}

std::wstring CopyProgram(const std::wstring& folder, const wchar_t* fileName)
{
    // The folder has to end in a backslash, as those from MakeTempFolder and TestFolder do.
    std::wstring target = folder + fileName;
    CopyFileW(ProgramPath().c_str(), target.c_str(), FALSE);
    return target;
}

UiThread::UiThread(std::function<void()> body) : body_(std::move(body))
{
    // The thread starts at once and reaches the body through this, so the object must stay where
    // it is until the thread has ended.
    thread_ = CreateThread(NULL, 0, Run, this, 0, &threadId_);
}

static BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM)
{
    // Posted, so that the destructor does not hang on a window that no longer answers.
    if (IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// A thread still inside a modal box (one that came after the test stopped waiting for it) is let
// out by closing its windows: ended by force there, it could leave locks held that the next box of
// the process then waits for without end.
UiThread::~UiThread()
{
    if (!thread_) return;
    if (!Join()) {
        EnumThreadWindows(threadId_, CloseThreadWindow, 0);
        // The last resort, when closing the windows has not ended the thread either.
        if (!Join()) TerminateThread(thread_, 1);
    }
    CloseHandle(thread_);
}

DWORD WINAPI UiThread::Run(void* self)
{
    ((UiThread*)self)->body_();
    return 0;
}

bool UiThread::Join(DWORD timeoutMs)
{
    // Waits by polling and not with one long WaitForSingleObject, so that this thread goes on
    // answering messages that the other one sends to its windows.
    return WaitUntil([&] { return WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0; }, timeoutMs);
}

// As TopSearch, for the windows of one thread; a NULL caption matches any visible window.
struct ThreadSearch {
    const wchar_t* caption;
    HWND found;
};

static BOOL CALLBACK MatchThreadWindow(HWND window, LPARAM param)
{
    ThreadSearch* search = (ThreadSearch*)param;
    if (!IsWindowVisible(window)) return TRUE;
    if (search->caption && Text(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitForThreadWindow(DWORD threadId, const wchar_t* caption, DWORD timeoutMs)
{
    ThreadSearch search = {caption, NULL};
    if (!WaitUntil(
            [&] {
                // Runs anew on each try, and found is set by the first visible window that fits,
                // which ends the wait.
                EnumThreadWindows(threadId, MatchThreadWindow, (LPARAM)&search);
                return search.found != NULL;
            },
            timeoutMs))
        ReportMissingWindow("window", caption, 0, threadId);
    return search.found;
}

}  // namespace ui
