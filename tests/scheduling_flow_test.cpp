// "Schedule ->" in the calendar window of a started Calendar.exe.
#include <gtest/gtest.h>

#include "harness/task_records.h"
#include "harness/ui.h"
#include "res/resource_ids.h"
#include "schedule_steps.h"
#include "taskstub_client.h"

// Each test works on a copy in a folder of its own, where the program makes a fresh INI file
// with the COM method.
class SchedulingFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = ui::MakeTempFolder(L"scheduling flow");
        program_ = ui::CopyProgram(folder_);
    }
    void TearDown() override { ui::RemoveTree(folder_.substr(0, folder_.size() - 1)); }

    std::wstring folder_, program_;
};

TEST_F(SchedulingFlowTest, CancelShowsCanceledAndScheduleCanBePressedAgainAtOnce)
{
    enum Way { CANCEL_BUTTON, ESCAPE, CLOSE_BOX };
    struct Case { const char* name; Way way; };
    const Case cases[] = {{"Cancel", CANCEL_BUTTON}, {"Esc", ESCAPE}, {"close box", CLOSE_BOX}};

    steps::Calendar calendar;
    ASSERT_TRUE(steps::OpenCalendar(&calendar, program_));
    ASSERT_TRUE(steps::SaveStart(calendar.window, 2030, 7, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND confirm = steps::PressSchedule(calendar);
        ASSERT_TRUE(confirm);
        ui::Type(GetDlgItem(confirm, IDC_MESSAGE), L"never scheduled");
        switch (c.way) {
        case CANCEL_BUTTON: ui::ClickItem(confirm, IDCANCEL); break;
        case ESCAPE: ui::PressKey(GetDlgItem(confirm, IDC_MESSAGE), VK_ESCAPE); break;
        case CLOSE_BOX: PostMessageW(confirm, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        }
        ui::MessageBoxInfo box;
        ASSERT_TRUE(steps::TakeMessageBox(calendar.program.Id(), &box));
        EXPECT_EQ(L"Canceled!", box.text);
        EXPECT_EQ(L"Create Alert", box.caption);
        EXPECT_EQ((HWND)NULL, box.owner);
        EXPECT_EQ(0, box.icon);
        EXPECT_FALSE(IsWindow(confirm));
        EXPECT_TRUE(ui::ItemEnabled(calendar.window, IDC_SCHEDULE));
    }
    ui::ClickItem(calendar.window, IDC_CLOSE);
    EXPECT_EQ(1, calendar.program.WaitExit());
}

// A Task Scheduler that refuses the time trigger (the stand-in answers E_NOTIMPL there, as Wine's
// own does): the steps before it succeed, the program names the failed step, makes no task and
// disables "Schedule ->".
TEST_F(SchedulingFlowTest, SchedulerThatRefusesTheTriggerFailsThereAndScheduleIsDisabled)
{
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    scheduler.FailStep(L"CreateTrigger=80004001");
    steps::Calendar calendar;
    ASSERT_TRUE(steps::OpenCalendar(&calendar, program_));
    SYSTEMTIME moment = {2030, 7, 0, 4, 18, 45, 30, 0};
    ASSERT_TRUE(steps::ScheduleAlert(calendar, moment, L"Refused"));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(steps::TakeMessageBox(calendar.program.Id(), &box));
    EXPECT_EQ(L"Failed to create a trigger. Error: 80004001\n", box.text);
    EXPECT_EQ(L"get_Triggers", box.caption);
    EXPECT_EQ((HWND)NULL, box.owner);
    EXPECT_EQ(32513, box.icon);  // IDI_ERROR
    EXPECT_FALSE(scheduler.HasTask(L"20300704184530"));
    EXPECT_EQ(0, scheduler.LiveObjects()) << "-1: the stand-in did not serve the program";
    EXPECT_FALSE(ui::FindTopWindow(calendar.program.Id(), steps::CONFIRM_CAPTION));
    EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(calendar.window, IDC_SCHEDULE); }));
    ui::ClickItem(calendar.window, IDC_CLOSE);
    EXPECT_EQ(1, calendar.program.WaitExit());
}
