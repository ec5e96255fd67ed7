// The quick-alert box through the real Calendar.exe: opened by "/new LINE", by Ctrl+N in the
// calendar and by the tray menu's presets; its preview follows what is typed, Enter registers with
// the calendar's outcome box, Escape closes it.
#include <gtest/gtest.h>

#include <stdio.h>

#include "app/command_line.h"
#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "schedule/quick_line.h"

static const wchar_t BOX_CAPTION[] = L"New Alert";
static const SYSTEMTIME MOMENT = DaysFromToday(61, 16, 45, 0);
static const std::wstring TASK = TaskName(MOMENT);

// "2027-03-31 at 16:45 Tea": a line whose moment does not hang on the minute the test runs in.
static std::wstring LineFor(const SYSTEMTIME& moment, const wchar_t* message)
{
    wchar_t text[80];
    swprintf(text, 80, L"%04u-%02u-%02u at %u:%02u %ls", moment.wYear, moment.wMonth, moment.wDay, moment.wHour,
             moment.wMinute, message);
    return text;
}

// What the box should show under the line: the reader's preview, read here the same way.
static std::wstring PreviewOf(const std::wstring& line)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    QuickAlert alert = {};
    ReadQuickLine(line.c_str(), now, &alert);
    wchar_t preview[QUICK_PREVIEW_ROOM] = {};
    FormatQuickPreview(alert, preview, QUICK_PREVIEW_ROOM);
    return preview;
}

class QuickAlertBox : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler_.Ok());
        app_.Prepare(L"quick alert", [](const std::wstring& folder) {
            WriteTextFile(folder + texts::INI_NAME, IniWithMethod("1").c_str());
        });
    }

    // Calendar.exe /new "line": the box, or NULL.
    HWND OpenByCommandLine(const std::wstring& line)
    {
        if (!program_.Start(app_.ProgramPath(), L"/new \"" + line + L"\"")) return NULL;
        return ui::WaitForTopWindow(program_.Id(), BOX_CAPTION);
    }

    static std::wstring Preview(HWND box) { return ui::ItemText(box, IDC_QUICK_PREVIEW); }

    StandInScheduler scheduler_;
    CalendarApp app_;
    ui::Process program_;
};

TEST_F(QuickAlertBox, PreviewFollowsTheLineAndEnterRegisters)
{
    HWND box = OpenByCommandLine(L"");
    ASSERT_TRUE(box);
    HWND edit = GetDlgItem(box, IDC_QUICK_LINE);
    EXPECT_EQ(L"No time found in the line.", Preview(box));
    std::wstring line = LineFor(MOMENT, L"Tea");
    ui::Type(edit, line);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::Text(edit) == line; }));
    EXPECT_EQ(PreviewOf(line), Preview(box));
    EXPECT_NE(std::wstring::npos, Preview(box).find(L" \x2014 Tea")) << "the message after the moment";

    ui::PressKey(edit, VK_RETURN);
    ui::MessageBoxInfo outcome;
    ASSERT_TRUE(ui::WaitForMessageBox(program_.Id(), &outcome, 30000));
    EXPECT_EQ(texts::CREATE_ALERT_CAPTION, outcome.caption);
    EXPECT_EQ(L"Task registered successfully.\n", outcome.text);
    EXPECT_EQ(box, outcome.owner);
    ui::CloseMessageBox(outcome);
    EXPECT_EQ(COMMAND_DONE, program_.WaitExit());
    ASSERT_TRUE(scheduler_.HasTask(TASK));
    EXPECT_EQ(L"-" + DisplayTime(MOMENT) + L" -Tea", scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
}

// A line that cannot be read stays in the box with its reason; Escape then closes it, registering nothing.
TEST_F(QuickAlertBox, EnterOnALineNotReadKeepsTheBoxAndEscapeClosesIt)
{
    HWND box = OpenByCommandLine(L"25:00 Tea");
    ASSERT_TRUE(box);
    HWND edit = GetDlgItem(box, IDC_QUICK_LINE);
    EXPECT_EQ(L"25:00 Tea", ui::Text(edit));
    EXPECT_EQ(L"There is no time of day 25:00.", Preview(box));
    ui::PressKey(edit, VK_RETURN);
    // A character posted behind Enter: once it is in the line, Enter has been handled.
    PostMessageW(edit, WM_CHAR, L's', 1);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::Text(edit) == L"25:00 Teas"; }));
    EXPECT_TRUE(IsWindow(box));
    EXPECT_EQ(NULL, ui::FindTopWindow(program_.Id(), texts::CREATE_ALERT_CAPTION));
    ui::PressKey(edit, VK_ESCAPE);
    EXPECT_EQ(COMMAND_DONE, program_.WaitExit());
    EXPECT_TRUE(scheduler_.TaskNames().empty());
}

// Ctrl+N in the calendar, and the tray menu's "In 5 minutes" with the start of the line typed in
// and the caret after it.
TEST_F(QuickAlertBox, CalendarOpensItByCtrlNAndByTheTrayPresets)
{
    ASSERT_TRUE(app_.Restart());
    HWND calendar = app_.Window();
    SetForegroundWindow(calendar);
    ASSERT_TRUE(ui::WaitUntil([&] { return GetForegroundWindow() == calendar; }));
    ui::SendKeys({{VK_CONTROL, true}, {'N', true}, {'N', false}, {VK_CONTROL, false}});
    HWND box = ui::WaitForTopWindow(app_.ProcessId(), BOX_CAPTION);
    ASSERT_TRUE(box) << "Ctrl+N opened no box";
    EXPECT_EQ(L"", ui::ItemText(box, IDC_QUICK_LINE));
    ui::PressKey(GetDlgItem(box, IDC_QUICK_LINE), VK_ESCAPE);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), BOX_CAPTION));
    EXPECT_TRUE(IsWindowVisible(calendar));

    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(calendar, WM_SYSCOMMAND, SC_MINIMIZE, 0, SMTO_NORMAL, ui::Scaled(5000), &result));
    ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindowVisible(calendar); }));
    HWND icon = NULL;
    ASSERT_TRUE(ui::WaitUntil([&] {
        HWND tray = FindWindowW(L"__winex11_standalone_tray", NULL);
        return (icon = FindWindowExW(tray, NULL, L"__winex11_tray_icon", NULL)) != NULL;
    }));
    PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
    PostMessageW(icon, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(ui::WaitForTopWindow(app_.ProcessId(), NULL, L"#32768"));
    // Restore, Pending Alerts..., (the separator), New Alert..., In 5 minutes.
    for (int i = 0; i < 4; ++i) ui::PressKey(calendar, VK_DOWN);
    ui::PressKey(calendar, VK_RETURN);
    box = ui::WaitForTopWindow(app_.ProcessId(), BOX_CAPTION);
    ASSERT_TRUE(box) << "the preset opened no box";
    HWND edit = GetDlgItem(box, IDC_QUICK_LINE);
    EXPECT_EQ(L"in 5 min ", ui::Text(edit));
    DWORD selection = (DWORD)SendMessageW(edit, EM_GETSEL, 0, 0);
    EXPECT_EQ(9, LOWORD(selection)) << "the caret after the line";
    EXPECT_EQ(9, HIWORD(selection));
    EXPECT_EQ(L"The line has no message.", Preview(box));
    EXPECT_FALSE(IsWindowVisible(calendar)) << "the calendar stays in the tray";
    ui::PressKey(edit, VK_ESCAPE);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), BOX_CAPTION));
    EXPECT_TRUE(scheduler_.TaskNames().empty());
}
