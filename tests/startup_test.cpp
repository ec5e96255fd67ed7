// How the command line chooses the mode, and the exit codes of each mode.
#include <gtest/gtest.h>

#include "harness/ui.h"
#include "res/resource_ids.h"

static const wchar_t CALENDAR_CAPTION[] = L"calendar Program";
static const wchar_t ALERT_CAPTION[] = L"orvanta Notification Alert";

TEST(Startup, EmptyOrBlankTailOpensTheCalendar)
{
    const wchar_t* tails[] = {L"", L"   ", L" \t \t"};
    for (const wchar_t* tail : tails) {
        ui::Process program;
        std::wstring line = L"\"" + ui::ProgramPath() + L"\"" + tail;
        ASSERT_TRUE(program.Start(ui::ProgramPath(), L"", line));
        HWND window = ui::WaitForTopWindow(program.Id(), CALENDAR_CAPTION);
        ASSERT_TRUE(window) << "tail [" << tail << "]";
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        EXPECT_STREQ(L"calendarClass", className);
        ui::ClickItem(window, IDC_CLOSE);
        EXPECT_EQ(1, program.WaitExit());
    }
}

TEST(Startup, AnyTextOpensTheAlert)
{
    struct Case { std::wstring folderName; const wchar_t* tail; const wchar_t* time; };
    const Case cases[] = {
        {L"plain", L"x", L"x"},
        {L"with blanks in it", L"-2026 12 24 18:00:00 -Buy bread", L"2026 12 24 18:00:00 "},
    };
    for (const Case& c : cases) {
        std::wstring folder = ui::MakeTempFolder(c.folderName.c_str());
        std::wstring program = ui::CopyProgram(folder);
        ui::Process alert;
        ASSERT_TRUE(alert.Start(program, c.tail));  // the quoted path is part of the command line
        HWND window = ui::WaitForTopWindow(alert.Id(), ALERT_CAPTION);
        ASSERT_TRUE(window) << c.tail;
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        EXPECT_STREQ(L"AlertClass", className);
        EXPECT_EQ(c.time, ui::ItemText(window, IDC_ALERT_TIME));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit());
        ui::RemoveTree(folder.substr(0, folder.size() - 1));
    }
}

TEST(Startup, CalendarExitCodeIsOneHoweverItEnds)
{
    ui::Process program;
    ASSERT_TRUE(program.Start(ui::ProgramPath(), L""));
    HWND window = ui::WaitForTopWindow(program.Id(), CALENDAR_CAPTION);
    ASSERT_TRUE(window);
    PostMessageW(window, WM_CLOSE, 0, 0);  // the close box
    EXPECT_EQ(1, program.WaitExit());
}
