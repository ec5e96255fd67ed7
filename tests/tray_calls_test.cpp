// The calendar's own calls to the notification area, watched in this process's import table while
// the calendar runs here as Calendar.exe runs it: what the shell is told matters before the process
// is gone, when Wine's shell drops a dead program's icon by itself anyway.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include <memory>
#include <vector>

#include "app/calendar_window.h"
#include "app/startup.h"
#include "harness/import_table.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"

namespace {

struct TrayCall {
    DWORD message;
    HWND window;
    UINT id;
    UINT version;  // for NIM_SETVERSION
};

typedef BOOL(WINAPI* ShellNotifyIconAFunction)(DWORD, NOTIFYICONDATAA*);
typedef FARPROC(WINAPI* GetProcAddressFunction)(HMODULE, LPCSTR);

CRITICAL_SECTION callsLock;
std::vector<TrayCall> trayCalls;
ShellNotifyIconAFunction realNotifyIcon;
GetProcAddressFunction realGetProcAddress;
// While set, the shell refuses to add an icon, as it does while it starts or when it has no room, and
// has none of the program's to change.
volatile LONG shellRefusesIcons;

BOOL WINAPI RecordNotifyIcon(DWORD message, NOTIFYICONDATAA* data)
{
    EnterCriticalSection(&callsLock);
    trayCalls.push_back(TrayCall{message, data->hWnd, data->uID, message == NIM_SETVERSION ? data->uVersion : 0});
    LeaveCriticalSection(&callsLock);
    if ((message == NIM_ADD || message == NIM_MODIFY) && shellRefusesIcons) return FALSE;
    return realNotifyIcon ? realNotifyIcon(message, data) : FALSE;
}

// The calendar finds Shell_NotifyIconA by name the first time it uses the tray.
FARPROC WINAPI WatchNotifyIcon(HMODULE module, LPCSTR name)
{
    FARPROC found = realGetProcAddress(module, name);
    if (!IS_INTRESOURCE(name) && strcmp(name, "Shell_NotifyIconA") == 0 && found) {
        realNotifyIcon = (ShellNotifyIconAFunction)(void*)found;
        return (FARPROC)(void*)RecordNotifyIcon;
    }
    return found;
}

std::vector<TrayCall> RecordedCalls()
{
    EnterCriticalSection(&callsLock);
    std::vector<TrayCall> calls = trayCalls;
    LeaveCriticalSection(&callsLock);
    return calls;
}

// TrackPopupMenu's arguments, and what the menu then held; the user's choice is played by the result.
struct MenuCall {
    volatile LONG calls = 0;  // counted last, once the rest is written
    int x = 0, y = 0;
    UINT flags = 0;
    HWND owner = NULL;
    UINT defaultItem = (UINT)-1;
    UINT restoreState = 0;
};
MenuCall menuCall;
BOOL menuChoice;
// The input that the menu's loop takes before it closes, each passed through the thread's message
// filter as the loop passes it.
std::vector<UINT> menuInput;

WPARAM KeyOrButton(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? VK_ESCAPE : MK_LBUTTON;
}

BOOL WINAPI PlayTrayMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    for (UINT message : menuInput) {
        MSG taken = {owner, message, KeyOrButton(message), MAKELPARAM(5, 5), GetTickCount(), {x, y}};
        CallMsgFilterW(&taken, MSGF_MENU);
    }
    menuCall.x = x;
    menuCall.y = y;
    menuCall.flags = flags;
    menuCall.owner = owner;
    menuCall.defaultItem = GetMenuDefaultItem(menu, FALSE, 0);
    menuCall.restoreState = GetMenuState(menu, IDM_RESTORE, MF_BYCOMMAND);
    InterlockedIncrement(&menuCall.calls);
    return menuChoice;
}

std::vector<DWORD> TrayMessages()
{
    std::vector<DWORD> messages;
    for (const TrayCall& call : RecordedCalls()) messages.push_back(call.message);
    return messages;
}

// The calendar run on a thread of its own in this process, with its tray calls recorded.
class TrayCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeCriticalSection(&callsLock);
        trayCalls.clear();
        shellRefusesIcons = 0;
        menuInput.clear();
        hook_.reset(new ImportHook("kernel32.dll", "GetProcAddress", (void*)WatchNotifyIcon));
        ASSERT_TRUE(hook_->Installed()) << "nothing in this program calls GetProcAddress";
        realGetProcAddress = (GetProcAddressFunction)hook_->Original();
        thread_.reset(new ui::UiThread([this] { result_ = RunProgram(GetModuleHandleW(NULL), tail_); }));
        window_ = ui::WaitForThreadWindow(thread_->Id(), texts::CALENDAR_CAPTION);
        ASSERT_TRUE(window_);
    }

    void TearDown() override
    {
        if (IsWindow(window_)) PostMessageW(window_, WM_COMMAND, IDM_EXIT, 0);
        EXPECT_TRUE(thread_->Join());
        thread_.reset();
        hook_.reset();
        UnregisterClassW(L"calendarClass", GetModuleHandleW(NULL));
        DeleteCriticalSection(&callsLock);
    }

    // The shell's message for a version-4 icon: the event and the icon in lParam, the point in wParam;
    // sent without waiting, as the shell sends it.
    void Notify(UINT event, short x = 0, short y = 0)
    {
        SendNotifyMessageW(window_, WM_TRAYNOTIFY, MAKEWPARAM(x, y), MAKELPARAM(event, ID_TRAY_ICON));
    }

    // Restoring tells the user that the time was reset; the box is closed here.
    void ExpectRestored()
    {
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(GetCurrentProcessId(), &box)) << "no time reset notice";
        ui::CloseMessageBox(box);
        EXPECT_TRUE(IsWindowVisible(window_));
    }

    static int Count(DWORD message)
    {
        int count = 0;
        for (DWORD recorded : TrayMessages()) count += recorded == message;
        return count;
    }

    // A shell that starts again has an empty notification area; then it sends the calendar the
    // message it broadcasts. Done when the calendar has answered it. The shell also sends it
    // having kept its icons (Windows does as the display's scale changes).
    void ShellRestarts(bool iconsLost = true)
    {
        NOTIFYICONDATAA record = {};
        record.cbSize = sizeof(record);
        record.hWnd = window_;
        record.uID = ID_TRAY_ICON;
        if (realNotifyIcon && iconsLost) realNotifyIcon(NIM_DELETE, &record);
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutW(window_, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_NORMAL,
                                        ui::Scaled(5000), &result));
    }

    // Waits until the calendar has handled what was sent to it before.
    void Settle()
    {
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, ui::Scaled(5000), &result));
    }

    // Minimises the calendar; everything the program does for it is done when the message returns.
    void Minimise()
    {
        DWORD_PTR result = 0;
        ASSERT_TRUE(
            SendMessageTimeoutW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0, SMTO_NORMAL, ui::Scaled(5000), &result));
        ASSERT_FALSE(RecordedCalls().empty()) << "no icon added";
    }

    wchar_t tail_[1] = {L'\0'};
    int result_ = -1;
    std::unique_ptr<ImportHook> hook_;
    std::unique_ptr<ui::UiThread> thread_;
    HWND window_ = NULL;
};

// Windows may end the process as soon as WM_ENDSESSION returns: the icon must be gone by then.
TEST_F(TrayCalls, EndOfSessionRemovesTheIconBeforeItAnswers)
{
    Minimise();
    DWORD_PTR answer = 0;
    ASSERT_TRUE(
        SendMessageTimeoutW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, ui::Scaled(5000), &answer));
    ASSERT_TRUE(
        SendMessageTimeoutW(window_, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, ui::Scaled(5000), &answer));
    EXPECT_EQ(0, Count(NIM_DELETE)) << "the icon went while the session goes on";
    ASSERT_TRUE(
        SendMessageTimeoutW(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, ui::Scaled(5000), &answer));
    std::vector<TrayCall> calls = RecordedCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ((DWORD)NIM_DELETE, calls.back().message) << "the icon was not removed at the end of the session";
    EXPECT_EQ(window_, calls.back().window);
    EXPECT_EQ((UINT)ID_TRAY_ICON, calls.back().id);
    EXPECT_TRUE(thread_->Join());
    EXPECT_EQ(1, result_);
}

// The icon is set to version 4 as soon as it is added. (The icon added again for a restarted shell
// is seen to answer as version 4 in CalendarWindow.TrayIconComesBackWhenTheShellRestarts.)
TEST_F(TrayCalls, IconIsSetToVersion4AsItIsAdded)
{
    Minimise();
    std::vector<TrayCall> calls = RecordedCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ((DWORD)NIM_ADD, calls[0].message);
    EXPECT_EQ((DWORD)NIM_SETVERSION, calls[1].message);
    EXPECT_EQ((UINT)NOTIFYICON_VERSION_4, calls[1].version);
    EXPECT_EQ(window_, calls[1].window);
    EXPECT_EQ((UINT)ID_TRAY_ICON, calls[1].id);
}

// The menu opens at the point the shell gives, with "Restore" as its default item (drawn bold);
// cancelled by Escape, it gives the focus back to the notification area; a choice is carried out.
TEST_F(TrayCalls, MenuOpensAtTheShellsPointAndGivesTheFocusBack)
{
    ImportHook track("user32.dll", "TrackPopupMenu", (void*)PlayTrayMenu);
    ASSERT_TRUE(track.Installed()) << "nothing in this program calls TrackPopupMenu";
    Minimise();
    SetCursorPos(5, 5);  // far from the point the shell gives
    menuChoice = 0;
    menuInput = {WM_KEYDOWN};  // Escape
    Notify(WM_CONTEXTMENU, 600, 700);
    ASSERT_TRUE(ui::WaitUntil([] { return menuCall.calls == 1; })) << "no menu";
    EXPECT_EQ(600, menuCall.x);
    EXPECT_EQ(700, menuCall.y);
    EXPECT_EQ(window_, menuCall.owner);
    EXPECT_TRUE(menuCall.flags & TPM_RETURNCMD) << "the choice must be known to give the focus back";
    EXPECT_EQ((UINT)IDM_RESTORE, menuCall.defaultItem);
    EXPECT_TRUE(menuCall.restoreState & MFS_DEFAULT);
    EXPECT_TRUE(ui::WaitUntil([] { return TrayMessages().back() == NIM_SETFOCUS; }))
        << "a menu closed without a choice gave the focus back to nobody";

    menuInput = {};
    menuChoice = IDM_RESTORE;
    Notify(WM_CONTEXTMENU, 610, 710);
    ASSERT_TRUE(ui::WaitUntil([] { return menuCall.calls == 2; })) << "no menu";
    ExpectRestored();
    EXPECT_EQ((DWORD)NIM_DELETE, TrayMessages().back());
    EXPECT_EQ(1, Count(NIM_SETFOCUS)) << "the focus goes back only when nothing was chosen";
}

// Only a menu cancelled from the keyboard gives the keyboard back to the notification area: after a
// click into another window the focus stays where the click put it. What counts is the last key or
// button the menu took.
TEST_F(TrayCalls, FocusGoesBackOnlyToAMenuCancelledFromTheKeyboard)
{
    ImportHook track("user32.dll", "TrackPopupMenu", (void*)PlayTrayMenu);
    ASSERT_TRUE(track.Installed()) << "nothing in this program calls TrackPopupMenu";
    Minimise();
    const struct {
        const char* closedBy;
        std::vector<UINT> input;
        bool focusBack;
    } cases[] = {
        {"Escape", {WM_KEYDOWN}, true},
        {"a click elsewhere", {WM_LBUTTONDOWN}, false},
        {"a click elsewhere after the arrow keys", {WM_KEYDOWN, WM_KEYDOWN, WM_LBUTTONDOWN}, false},
        {"a click on another window's frame", {WM_NCLBUTTONDOWN}, false},
        {"Escape after a click", {WM_RBUTTONDOWN, WM_KEYDOWN}, true},
        {"Alt", {WM_SYSKEYDOWN}, true},
        {"the shell taking the menu away", {}, false},
    };
    menuChoice = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closedBy);
        menuInput = c.input;
        int focusBefore = Count(NIM_SETFOCUS);
        LONG menusBefore = menuCall.calls;
        Notify(WM_CONTEXTMENU, 600, 700);
        ASSERT_TRUE(ui::WaitUntil([&] { return menuCall.calls == menusBefore + 1; })) << "no menu";
        Settle();
        EXPECT_EQ(focusBefore + (c.focusBack ? 1 : 0), Count(NIM_SETFOCUS));
    }
}

// With the icon refused the minimised calendar is not hidden: it stays where the user can reach it,
// and while it is minimised the icon is tried again until the shell takes it; then the calendar
// goes into the tray. (Wine without a window manager restores a window minimised by the user at
// once, so the tries are watched on the calendar shown minimised for a shell that lost the icon.)
TEST_F(TrayCalls, RefusedIconLeavesTheCalendarReachableAndIsTriedAgain)
{
    shellRefusesIcons = 1;
    Minimise();
    EXPECT_TRUE(IsWindowVisible(window_)) << "hidden without an icon: the user cannot reach it";
    EXPECT_EQ(0, Count(NIM_SETVERSION));
    if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);

    shellRefusesIcons = 0;
    Minimise();
    ASSERT_FALSE(IsWindowVisible(window_));
    shellRefusesIcons = 1;
    ShellRestarts();
    EXPECT_TRUE(IsWindowVisible(window_)) << "hidden without an icon: the user cannot reach it";
    int tries = Count(NIM_ADD);
    ASSERT_TRUE(ui::WaitUntil([&] { return Count(NIM_ADD) > tries; })) << "the icon was not tried again";
    EXPECT_TRUE(IsWindowVisible(window_));

    shellRefusesIcons = 0;
    tries = Count(NIM_ADD);
    ASSERT_TRUE(ui::WaitUntil([&] { return Count(NIM_ADD) > tries && !IsWindowVisible(window_); }))
        << "the icon was not tried again once the shell would take it";
    Settle();
    EXPECT_EQ((DWORD)NIM_SETVERSION, TrayMessages().back());
    int added = Count(NIM_ADD);
    Sleep(3000);  // longer than the time between tries
    EXPECT_EQ(added, Count(NIM_ADD)) << "tried again with the icon in place";

    // The icon brings the calendar back as ever.
    Notify(NIN_SELECT);
    ExpectRestored();
}

// A shell that starts again takes a refused icon at once; one that refuses the icon it had shows
// the calendar on the taskbar.
TEST_F(TrayCalls, ShellStartingAgainTakesTheIconOrTheCalendarIsShown)
{
    Minimise();
    ASSERT_FALSE(IsWindowVisible(window_));

    shellRefusesIcons = 1;
    ShellRestarts();
    EXPECT_TRUE(IsWindowVisible(window_)) << "hidden without an icon: the user cannot reach it";
    EXPECT_TRUE(IsIconic(window_));

    shellRefusesIcons = 0;
    int tries = Count(NIM_ADD);
    ShellRestarts();
    EXPECT_EQ(tries + 1, Count(NIM_ADD)) << "not tried at once as the shell started";
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_EQ((DWORD)NIM_SETVERSION, TrayMessages().back());
}

// "TaskbarCreated" from a shell that kept the icon: the icon is there (Wine's shell, like Windows',
// refuses to add it a second time), so the calendar stays in the tray.
TEST_F(TrayCalls, ShellThatKeptTheIconKeepsTheCalendarInTheTray)
{
    Minimise();
    ASSERT_FALSE(IsWindowVisible(window_));
    ShellRestarts(false);
    EXPECT_FALSE(IsWindowVisible(window_)) << "shown beside its icon";
    Notify(NIN_SELECT);
    ExpectRestored();
}

}  // namespace
