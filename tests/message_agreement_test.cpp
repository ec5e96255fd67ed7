// What the registered task holds for a message, by each schedule method: the same text, whichever
// method registers it.
#include <gtest/gtest.h>

#include <string>

#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"

static const SYSTEMTIME MOMENT = DaysFromToday(83, 9, 15, 0);
static const std::wstring TASK = TaskName(MOMENT);

// Half a surrogate pair cannot be written as UTF-8, so the PowerShell script can only carry U+FFFD
// for it; every method then registers U+FFFD. A whole pair stays, and so does every character that
// means something to a script or a command line; a "%" that could begin a variable's name carries
// the mark after it. Each method's box says "registered" only when the program's own check found
// exactly this text in the task.
TEST(MessageAgreement, HardMessagesArriveAlikeInEveryMethod)
{
    const std::wstring hard = L" \"q\" 'q' `$x` $(x) %PATH% ^& \x201Cq\x201D \x2018q\x2019 \x00E9 \x6F22";
    const std::wstring hardMarked = L" \"q\" 'q' `$x` $(x) %\x2060PATH% ^& \x201Cq\x201D \x2018q\x2019 \x00E9 \x6F22";
    const std::wstring typed = L"a\xD800"
                               L"b\xDC00"
                               L"c\xD83D\xDD14 \xDC00\xD800"
                               L"d\xD83D" +
                               hard;
    const std::wstring expected = L"-" + DisplayTime(MOMENT) +
                                  L" -a\xFFFD"
                                  L"b\xFFFD"
                                  L"c\xD83D\xDD14 \xFFFD\xFFFD"
                                  L"d\xFFFD" +
                                  hardMarked;
    const struct {
        int method;
        const wchar_t* name;
    } methods[] = {
        {1, L"COM"},
        {2, L"PowerShell 5"},
        {4, L"PowerShell 7"},
        {3, L"VBScript"},
    };
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    CmdStandIn cmd;
    for (const auto& m : methods) {
        SCOPED_TRACE(m.name);
        PowerShellStandIns powershell(true, true);
        ASSERT_TRUE(powershell.Ok());
        DeleteFileW((scheduler.Folder() + L"\\" + TASK + L".xml").c_str());
        std::string ini = IniWithMethod(std::to_string(m.method));
        CalendarApp app;
        ASSERT_TRUE(app.Start(L"message agreement", [&](const std::wstring& folder) {
            WriteTextFile(folder + texts::INI_NAME, ini.c_str());
        }));
        ASSERT_TRUE(app.ScheduleAlert(MOMENT, typed));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app.ProcessId(), &box, 60000));
        ui::CloseMessageBox(box);
        EXPECT_EQ(texts::REGISTERED_TEXT, box.text);
        EXPECT_EQ(expected, scheduler.Field(TASK, L"Actions/Exec/Arguments"));
        EXPECT_EQ(1, app.Close());
    }
}
