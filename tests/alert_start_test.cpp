// The whole road of an alert: a hard message typed in the confirm dialog, registered by each
// method, and the alert window that the Task Scheduler's start of the task shows, from a program
// folder with blanks and characters outside the code page, on mains and on battery; answered, the
// task is gone.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "schedule/confirm_dialog.h"

namespace {

// Quotes of each kind, hyphens alone and doubled, percent and dollar signs, the script languages'
// escape characters, non-Latin text and a character beyond the BMP.
const wchar_t kHard[] = L"Pay \"rent\" - $800 -- 100% %% %1 `now` $(x) ${y} $x 'q' \x201Cq\x201D \x2018q\x2019 ^& "
                        L"\x0416\x6F22 \xD83D\xDD14 -end-";

// The longest message the confirm dialog takes, hard characters included.
std::wstring Longest()
{
    std::wstring message = L"\"$a\" 50% `b` 'c' \x0416 \xD83D\xDD14 -";
    while (message.size() < (size_t)MESSAGE_LIMIT) message += (message.size() % 2) ? L'-' : L'x';
    return message;
}

struct Scheduling {
    SYSTEMTIME moment;
    const wchar_t* task;
    const wchar_t* time;  // as the alert shows it
    std::wstring message;
    bool onBattery;  // when the task starts
};

struct MethodCase {
    int method;
    bool pwsh7;
};

}  // namespace

class AlertStart : public ::testing::TestWithParam<MethodCase> {
protected:
    StandInScheduler scheduler_;
    CmdStandIn cmd_;
    CalendarApp app_;
};

TEST_P(AlertStart, TheStartedTaskShowsTheMessageAsTyped)
{
    const MethodCase& c = GetParam();
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    PowerShellStandIns powershell(c.pwsh7, true);
    ASSERT_TRUE(powershell.Ok());
    std::string ini = IniWithMethod(std::to_string(c.method));
    ASSERT_TRUE(app_.Start(L"alert start \x00E9 \x0416\x6F22",
                           [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); }));
    const Scheduling schedulings[] = {
        {{2035, 3, 0, 10, 9, 15, 0, 0}, L"20350310091500", L"2035 03 10 09:15:00 ", kHard, false},
        {{2035, 3, 0, 11, 21, 5, 30, 0}, L"20350311210530", L"2035 03 11 21:05:30 ", Longest(), true},
    };
    ASSERT_EQ((size_t)MESSAGE_LIMIT, schedulings[1].message.size());
    for (const Scheduling& s : schedulings) {
        ASSERT_TRUE(app_.ScheduleAlert(s.moment, s.message));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        ui::CloseMessageBox(box);
    }
    EXPECT_EQ(1, app_.Close());
    for (const Scheduling& s : schedulings) {
        SCOPED_TRACE(s.onBattery ? "on battery" : "on mains");
        ASSERT_TRUE(scheduler_.SetOnBattery(s.onBattery));
        ui::Process alert;
        ASSERT_EQ(S_OK, scheduler_.StartTask(s.task, &alert));
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        EXPECT_EQ(s.time, ui::ItemText(window, IDC_ALERT_TIME));
        EXPECT_EQ(s.message, ui::ItemText(window, IDC_ALERT_TEXT));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit());
        EXPECT_FALSE(scheduler_.HasTask(s.task)) << "the answered alert's task is left";
    }
    EXPECT_TRUE(scheduler_.TaskNames().empty());
    scheduler_.SetOnBattery(false);
}

static std::string MethodName(const ::testing::TestParamInfo<MethodCase>& info)
{
    switch (info.param.method) {
    case 1:
        return "Com";
    case 2:
        return "PowerShell5";
    case 3:
        return "VbScript";
    default:
        return "PowerShell7";
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, AlertStart,
                         ::testing::Values(MethodCase{1, false}, MethodCase{2, false}, MethodCase{3, false},
                                           MethodCase{4, true}),
                         MethodName);
