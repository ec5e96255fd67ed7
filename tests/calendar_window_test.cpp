// The calendar window as a user meets it: start-up state, tray icon, keyboard and right-click.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "harness/ui.h"

#include <commctrl.h>
#include <shellapi.h>
#include <stdlib.h>
#include "app/calendar_window.h"
#include "res/resource_ids.h"

static const wchar_t TRAY_ICON_CLASS[] = L"__winex11_tray_icon";

class CalendarWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app_.Start(L"calendar-window"));
        window_ = app_.Window();
    }

    HWND Focus() { return ui::FocusOfWindowThread(window_); }

    void SetPickerToLongAgo()
    {
        SYSTEMTIME old = {2001, 1, 1, 1, 3, 4, 5, 0};
        ASSERT_TRUE(ui::SetPickerTime(GetDlgItem(window_, IDC_TIMEPICK), old));
    }

    // The notice of the time reset, and the picker holding the current local time.
    void ExpectTimeResetNotice()
    {
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box));
        EXPECT_EQ(L"Alert time set to current time.", box.text);
        EXPECT_EQ(L"Time Change Notice", box.caption);
        EXPECT_EQ(32515, box.icon);  // IDI_WARNING
        EXPECT_EQ(window_, box.owner);
        SYSTEMTIME now, picked;
        GetLocalTime(&now);
        ASSERT_TRUE(ui::GetPickerTime(GetDlgItem(window_, IDC_TIMEPICK), &picked));
        EXPECT_EQ(now.wYear, picked.wYear);
        EXPECT_EQ(now.wDay, picked.wDay);
        EXPECT_LE(abs((now.wHour * 60 + now.wMinute) - (picked.wHour * 60 + picked.wMinute)), 1);
        ui::CloseMessageBox(box);
    }

    // Sent, not posted: the icon is there, set to its version, once the message returns; the shell
    // handles the icon's input by the version it has at that moment.
    void Minimise()
    {
        DWORD_PTR result = 0;
        ASSERT_TRUE(
            SendMessageTimeoutW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0, SMTO_NORMAL, ui::Scaled(5000), &result));
        ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindowVisible(window_); }));
    }

    // The icon's tip is "Orvanta", and a double-click on it restores the window and takes the icon away.
    void ExpectIconRestoresTheWindow(HWND icon)
    {
        std::wstring tip;
        EXPECT_TRUE(ui::WaitUntil([&] { return !(tip = ui::TrayIconTip(icon)).empty(); })) << "no tip";
        EXPECT_EQ(L"Orvanta", tip);
        PostMessageW(icon, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
        ASSERT_TRUE(ui::WaitUntil([&] { return IsWindowVisible(window_) != FALSE; }));
        ExpectTimeResetNotice();
        EXPECT_EQ(NULL, TrayIcon(300)) << "the tray icon stays after restoring";
    }

    // The shell's message to a version-4 icon's window, sent as the shell sends it, without waiting:
    // the event and the icon in lParam, the point in wParam.
    void NotifyIcon(UINT event, short x = 0, short y = 0)
    {
        SendNotifyMessageW(window_, WM_TRAYNOTIFY, MAKEWPARAM(x, y), MAKELPARAM(event, ID_TRAY_ICON));
    }

    // Right-clicks the tray icon and waits for its menu; false when there is no icon or no menu.
    bool OpenTrayMenu()
    {
        HWND icon = TrayIcon();
        if (!icon) return false;
        PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
        PostMessageW(icon, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
        return ui::WaitForTopWindow(app_.ProcessId(), NULL, L"#32768") != NULL;
    }

    // The shell's window for the program's tray icon, or NULL when there is none.
    HWND TrayIcon(DWORD timeoutMs = ui::DEFAULT_WAIT_MS)
    {
        HWND icon = NULL;
        ui::WaitUntil(
            [&] {
                return (icon = FindWindowExW(NULL, NULL, TRAY_ICON_CLASS, NULL)) != NULL ||
                       (icon = FindTrayChild()) != NULL;
            },
            timeoutMs);
        return icon;
    }

    static HWND FindTrayChild()
    {
        HWND tray = FindWindowW(L"__winex11_standalone_tray", NULL);
        return tray ? FindWindowExW(tray, NULL, TRAY_ICON_CLASS, NULL) : NULL;
    }

    CalendarApp app_;
    HWND window_ = NULL;
};

TEST_F(CalendarWindow, StartsWithDateButtonsDisabledAndFocusOnClose)
{
    // clang-format off
    const struct { int id; bool enabled; } buttons[] = {
        {IDC_SCHEDULE, false}, {IDC_PLUSMINUS, false}, {IDC_DAYS, false}, {IDC_SAVE_START, true},
        {IDC_SAVE_END, true}, {IDC_CLOSE, true}, {IDC_METHOD_BTN, true}, {IDC_HELP, true},
    };
    // clang-format on
    for (const auto& button : buttons)
        EXPECT_EQ(button.enabled, ui::ItemEnabled(window_, button.id)) << "control " << button.id;
    EXPECT_EQ(GetDlgItem(window_, IDC_CLOSE), Focus());
    EXPECT_NE(0, SendDlgItemMessageW(window_, IDC_METHOD_BTN, BM_GETIMAGE, IMAGE_ICON, 0));
    HMODULE resources = LoadLibraryExW(ui::ProgramPath().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(resources);
    HICON method = (HICON)LoadImageW(resources, MAKEINTRESOURCEW(IDI_METHOD), IMAGE_ICON, 16, 16, 0);
    HICON app = (HICON)LoadImageW(resources, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, 16, 16, 0);
    EXPECT_TRUE(ui::ShowsIcon(GetDlgItem(window_, IDC_METHOD_BTN), method)) << "icon 8003 on the method button";
    EXPECT_FALSE(ui::ShowsIcon(GetDlgItem(window_, IDC_METHOD_BTN), app)) << "the comparison tells icons apart";
    DestroyIcon(method);
    DestroyIcon(app);
    FreeLibrary(resources);
    EXPECT_EQ(L"Close", ui::ItemText(window_, IDC_CLOSE));
    EXPECT_EQ(L"Days", ui::ItemText(window_, IDC_DAYS));
    EXPECT_EQ(1, app_.Close());
}

TEST_F(CalendarWindow, MinimiseHidesToTrayAndDoubleClickRestores)
{
    SetPickerToLongAgo();
    Minimise();
    HWND icon = TrayIcon();
    ASSERT_TRUE(icon) << "no tray icon after minimising";
    ExpectIconRestoresTheWindow(icon);
    EXPECT_FALSE(IsIconic(window_));
    EXPECT_EQ(1, app_.Close());
}

// What a restarting shell does: its notification area starts empty (Wine's shell takes another
// process's icon away on NIM_DELETE), then it tells every top-level window "TaskbarCreated".
static BOOL TakeTrayIconAway(HWND window)
{
    NOTIFYICONDATAW record = {};
    record.cbSize = sizeof(record);
    record.hWnd = window;
    record.uID = ID_TRAY_ICON;
    return Shell_NotifyIconW(NIM_DELETE, &record);
}

// Sent to every top-level window in turn: when it returns, the calendar has added its icon and set
// its version, which decides how the shell passes on the input the test then gives the icon.
static void BroadcastTaskbarCreated()
{
    SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                        ui::Scaled(2000), NULL);
}

TEST_F(CalendarWindow, TrayIconComesBackWhenTheShellRestarts)
{
    SetPickerToLongAgo();
    Minimise();
    ASSERT_TRUE(TrayIcon()) << "no tray icon after minimising";
    ASSERT_TRUE(TakeTrayIconAway(window_)) << "the shell did not take the icon away";
    ASSERT_TRUE(ui::WaitUntil([&] { return !FindWindowExW(NULL, NULL, TRAY_ICON_CLASS, NULL) && !FindTrayChild(); }));
    BroadcastTaskbarCreated();
    HWND icon = TrayIcon();
    ASSERT_TRUE(icon) << "no tray icon after the shell restarted";
    ExpectIconRestoresTheWindow(icon);  // the same tip and callback as before
    EXPECT_EQ(1, app_.Close());
}

TEST_F(CalendarWindow, ShownCalendarAddsNoIconWhenTheShellRestarts)
{
    TakeTrayIconAway(window_);
    BroadcastTaskbarCreated();
    ASSERT_TRUE(ui::HandlePosted(window_));
    EXPECT_EQ(NULL, TrayIcon(300)) << "a tray icon beside a visible window";
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_EQ(1, app_.Close());
}

// Windows asks every top-level window, hidden ones too, before it ends the session, then tells it
// whether the session ends; it may end the process as soon as WM_ENDSESSION returns.
TEST_F(CalendarWindow, EndOfSessionRemovesTheIconAndEndsTheProgram)
{
    Minimise();
    ASSERT_TRUE(TrayIcon()) << "no tray icon after minimising";
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(TRUE, (BOOL)answer) << "the calendar held the session up";
    // Another program refused: the session goes on, and so does the calendar in the tray.
    ASSERT_TRUE(SendMessageTimeoutW(window_, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer));
    EXPECT_TRUE(app_.Process().Running());
    EXPECT_TRUE(TrayIcon(300)) << "the icon went while the session goes on";
    ASSERT_TRUE(SendMessageTimeoutW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer));
    SendMessageTimeoutW(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
    EXPECT_EQ(1, app_.Process().WaitExit()) << "the calendar still runs after the session ended";
    EXPECT_EQ(NULL, TrayIcon(300)) << "the tray icon outlived the session";
}

// A click, Enter or Space on the icon, and a double-click restore the window, once however many of
// them come (Windows sends NIN_KEYSELECT twice for Enter).
struct IconEventCase {
    const char* name;
    UINT event;
};

class CalendarIconEvent : public CalendarWindow, public testing::WithParamInterface<IconEventCase> {};

TEST_P(CalendarIconEvent, RestoresTheWindowOnce)
{
    SetPickerToLongAgo();
    Minimise();
    ASSERT_TRUE(TrayIcon()) << "no tray icon after minimising";
    NotifyIcon(GetParam().event, 20, 30);
    NotifyIcon(GetParam().event, 20, 30);
    ASSERT_TRUE(ui::WaitUntil([&] { return IsWindowVisible(window_) != FALSE; }));
    ExpectTimeResetNotice();
    ASSERT_TRUE(ui::HandlePosted(window_));
    EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId())) << "restored twice";
    EXPECT_EQ(NULL, TrayIcon(300)) << "the tray icon stays after restoring";
    EXPECT_EQ(1, app_.Close());
}

INSTANTIATE_TEST_SUITE_P(Events, CalendarIconEvent,
                         testing::Values(IconEventCase{"Click", NIN_SELECT},
                                         IconEventCase{"EnterOrSpace", NIN_KEYSELECT},
                                         IconEventCase{"DoubleClick", WM_LBUTTONDBLCLK}),
                         [](const testing::TestParamInfo<IconEventCase>& info) {
                             return std::string(info.param.name);
                         });

// The menu opens where the shell says (the cursor's point for the right button, the icon's for
// Shift+F10 or the menu key), not where the cursor happens to be; Escape closes it and leaves the
// calendar in the tray.
TEST_F(CalendarWindow, TrayMenuOpensAtThePointTheShellGives)
{
    Minimise();
    ASSERT_TRUE(TrayIcon()) << "no tray icon after minimising";
    SetCursorPos(5, 5);
    NotifyIcon(WM_CONTEXTMENU, 700, 600);
    HWND menu = ui::WaitForTopWindow(app_.ProcessId(), NULL, L"#32768");
    ASSERT_TRUE(menu) << "no menu";
    RECT place;
    GetWindowRect(menu, &place);
    EXPECT_EQ(700, place.right) << "the menu's right side is at the point";
    EXPECT_EQ(600, place.top);
    ui::PressKey(window_, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindowVisible(menu); })) << "Escape left the menu open";
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_TRUE(TrayIcon(300)) << "the icon went with the menu";
    PostMessageW(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(1, app_.Process().WaitExit());
}

// The tray menu is chosen with the keyboard: its modal loop reads the owner thread's queue.
TEST_F(CalendarWindow, TrayMenuRestoreAndExit)
{
    SetPickerToLongAgo();
    Minimise();
    ASSERT_TRUE(OpenTrayMenu());
    ui::PressKey(window_, VK_DOWN);
    ui::PressKey(window_, VK_RETURN);
    ASSERT_TRUE(ui::WaitUntil([&] { return IsWindowVisible(window_) != FALSE; }));
    ExpectTimeResetNotice();

    Minimise();
    ASSERT_TRUE(OpenTrayMenu());
    ui::PressKey(window_, VK_UP);  // round to the last item, "Exit"
    ui::PressKey(window_, VK_RETURN);
    EXPECT_EQ(1, app_.Process().WaitExit());
    EXPECT_EQ(NULL, TrayIcon(300));
}

// "Pending Alerts..." from the tray menu opens the list; the calendar stays in the tray meanwhile.
TEST_F(CalendarWindow, TrayMenuOpensPendingAlerts)
{
    StandInScheduler scheduler;
    Minimise();
    ASSERT_TRUE(OpenTrayMenu());
    ui::PressKey(window_, VK_DOWN);
    ui::PressKey(window_, VK_DOWN);
    ui::PressKey(window_, VK_RETURN);
    HWND pending = ui::WaitForTopWindow(app_.ProcessId(), L"Pending Alerts");
    ASSERT_TRUE(pending) << "no Pending Alerts dialog from the tray menu";
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_TRUE(TrayIcon(300)) << "the tray icon went while the calendar stays hidden";
    ui::PressKey(GetDlgItem(pending, IDC_PENDING_LIST), VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), L"Pending Alerts"));
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_TRUE(TrayIcon(300));
}

// The calendar's exit code is 1 however it ends: "Close", the close box, Escape or "Exit" in the
// tray menu.
enum ExitWay { CLOSE_BUTTON, CLOSE_BOX, ESCAPE_KEY, TRAY_EXIT };
struct ExitCase {
    const char* name;
    ExitWay way;
};

class CalendarExitCode : public CalendarWindow, public testing::WithParamInterface<ExitCase> {};

TEST_P(CalendarExitCode, IsOneHoweverTheCalendarEnds)
{
    switch (GetParam().way) {
    case CLOSE_BUTTON:
        ui::ClickItem(window_, IDC_CLOSE);
        break;
    case CLOSE_BOX:
        PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case ESCAPE_KEY:
        ui::PressKey(GetDlgItem(window_, IDC_CLOSE), VK_ESCAPE);
        break;
    case TRAY_EXIT: {
        Minimise();
        ASSERT_TRUE(OpenTrayMenu());
        ui::PressKey(window_, VK_UP);  // round to the last item, "Exit"
        ui::PressKey(window_, VK_RETURN);
        break;
    }
    }
    EXPECT_EQ(1, app_.Process().WaitExit());
}

INSTANTIATE_TEST_SUITE_P(Ways, CalendarExitCode,
                         testing::Values(ExitCase{"CloseButton", CLOSE_BUTTON}, ExitCase{"CloseBox", CLOSE_BOX},
                                         ExitCase{"Escape", ESCAPE_KEY}, ExitCase{"TrayExit", TRAY_EXIT}),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(CalendarWindow, EscapeEndsTheProgramAtOnce)
{
    ui::PressKey(GetDlgItem(window_, IDC_CLOSE), VK_ESCAPE);
    EXPECT_EQ(1, app_.Process().WaitExit());
    EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
}

// Real input goes to whatever window lies at the point, whichever process owns it: an earlier
// test's window, a shell's window or a menu there would take the click instead. Waits until the
// calendar (or one of its controls) is the window at the point, and says what lies there when it
// is not.
static testing::AssertionResult CalendarLiesAt(HWND calendar, POINT screen)
{
    HWND found = NULL;
    if (ui::WaitUntil([&] { return (found = WindowFromPoint(screen)) == calendar || IsChild(calendar, found); }, 2000))
        return testing::AssertionSuccess();
    wchar_t className[64] = L"";
    if (found) GetClassNameW(found, className, ARRAYSIZE(className));
    DWORD owner = 0;
    if (found) GetWindowThreadProcessId(found, &owner);
    return testing::AssertionFailure() << "at (" << screen.x << ", " << screen.y << ") lies window " << found
                                       << " of class " << testing::PrintToString(std::wstring(className)) << " titled "
                                       << testing::PrintToString(ui::Text(found)) << " of process " << owner
                                       << ", not the calendar of process " << GetWindowThreadProcessId(calendar, NULL);
}

// SendInput's 0..65535 scale, rounded up so that it maps back onto the pixel.
static LONG AbsoluteCoordinate(LONG pixel, int screenSize)
{
    return (LONG)(((LONGLONG)pixel * 65536 + screenSize - 1) / screenSize);
}

// The press and the release carry the point themselves: a cursor position that another process
// moves meanwhile (a late pointer event of the X server, handled for the window under it) cannot
// send them elsewhere.
static void RightClickAt(POINT screen)
{
    SetCursorPos(screen.x, screen.y);
    INPUT input[2] = {};
    const DWORD buttons[2] = {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP};
    for (int i = 0; i < 2; ++i) {
        input[i].type = INPUT_MOUSE;
        input[i].mi.dx = AbsoluteCoordinate(screen.x, GetSystemMetrics(SM_CXSCREEN));
        input[i].mi.dy = AbsoluteCoordinate(screen.y, GetSystemMetrics(SM_CYSCREEN));
        input[i].mi.dwFlags = buttons[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    SendInput(2, input, sizeof(INPUT));
}

TEST_F(CalendarWindow, RightClickOnEmptyAreaResetsTheTime)
{
    SetPickerToLongAgo();
    RECT close;
    GetWindowRect(GetDlgItem(window_, IDC_CLOSE), &close);
    // Right-clicking an enabled button does nothing. Input is handled in the order it came: once
    // the Tab typed after the click has moved the focus on, the click has been handled too.
    HWND focus = Focus();
    const POINT onButton = {(close.left + close.right) / 2, (close.top + close.bottom) / 2};
    ASSERT_TRUE(CalendarLiesAt(window_, onButton));
    RightClickAt(onButton);
    ui::TapKey(VK_TAB);
    ASSERT_TRUE(ui::WaitUntil([&] { return Focus() != focus; })) << "the Tab was not handled";
    EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
    // Just above the button row, between the calendar and the buttons, lies bare dialog.
    const POINT bare = {(close.left + close.right) / 2, close.top - 4};
    ASSERT_TRUE(CalendarLiesAt(window_, bare));
    RightClickAt(bare);
    ExpectTimeResetNotice();
    EXPECT_EQ(1, app_.Close());
}

// "?" opens Calendar.chm from the program's own folder in the HTML Help viewer, whose window
// carries the help file's title (Wine has no browser engine here, so the page stays blank).
TEST(CalendarHelp, QuestionMarkOpensTheHelpFile)
{
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"calendar-help", [](const std::wstring& folder) {
        CopyFileW((ui::TestFolder() + L"Calendar.chm").c_str(), (folder + L"Calendar.chm").c_str(), FALSE);
    }));
    ui::ClickItem(app.Window(), IDC_HELP);
    HWND viewer = ui::WaitForTopWindow(app.ProcessId(), NULL, L"HH Parent");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(texts::HELP_TITLE, ui::Text(viewer));
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::HELP_TITLE));
    EXPECT_EQ(1, app.Close());
}
