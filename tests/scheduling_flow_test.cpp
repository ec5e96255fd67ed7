// "Schedule ->" in the calendar window of a started Calendar.exe.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "taskstub_client.h"

// Each test works on a copy in a folder of its own, where the program makes a fresh INI file
// with the COM method.
class SchedulingFlowTest : public ::testing::Test {
protected:
    void SetUp() override { app_.Prepare(L"scheduling flow"); }

    CalendarApp app_;
};

TEST_F(SchedulingFlowTest, CancelShowsCanceledAndScheduleCanBePressedAgainAtOnce)
{
    enum Way { CANCEL_BUTTON, ESCAPE, CLOSE_BOX };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"Cancel", CANCEL_BUTTON}, {"Esc", ESCAPE}, {"close box", CLOSE_BOX}};

    ASSERT_TRUE(app_.Restart());
    ASSERT_TRUE(app_.SaveStart(2030, 7, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND confirm = app_.PressSchedule();
        ASSERT_TRUE(confirm);
        ui::Type(GetDlgItem(confirm, IDC_MESSAGE), L"never scheduled");
        switch (c.way) {
        case CANCEL_BUTTON:
            ui::ClickItem(confirm, IDCANCEL);
            break;
        case ESCAPE:
            ui::PressKey(GetDlgItem(confirm, IDC_MESSAGE), VK_ESCAPE);
            break;
        case CLOSE_BOX:
            PostMessageW(confirm, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        ui::MessageBoxInfo box;
        ASSERT_TRUE(app_.TakeMessageBox(&box));
        EXPECT_EQ(L"Canceled!", box.text);
        EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
        EXPECT_EQ((HWND)NULL, box.owner);
        EXPECT_EQ(0, box.icon);
        EXPECT_FALSE(IsWindow(confirm));
        EXPECT_TRUE(ui::ItemEnabled(app_.Window(), IDC_SCHEDULE));
    }
    EXPECT_EQ(1, app_.Close());
}

// A Task Scheduler that refuses the time trigger (the stand-in answers E_NOTIMPL there, as Wine's
// own does): the steps before it succeed, the program names the failed step, makes no task and
// disables "Schedule ->".
TEST_F(SchedulingFlowTest, SchedulerThatRefusesTheTriggerFailsThereAndScheduleIsDisabled)
{
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    scheduler.FailStep(L"CreateTrigger=80004001");
    ASSERT_TRUE(app_.Restart());
    SYSTEMTIME moment = {2030, 7, 0, 4, 18, 45, 30, 0};
    ASSERT_TRUE(app_.ScheduleAlert(moment, L"Refused"));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(app_.TakeMessageBox(&box));
    EXPECT_EQ(L"Failed to create a trigger. Error: 80004001\n", box.text);
    EXPECT_EQ(L"get_Triggers", box.caption);
    EXPECT_EQ((HWND)NULL, box.owner);
    EXPECT_EQ(32513, box.icon);  // IDI_ERROR
    EXPECT_FALSE(scheduler.HasTask(L"20300704184530"));
    EXPECT_EQ(0, scheduler.LiveObjects()) << "-1: the stand-in did not serve the program";
    EXPECT_FALSE(ui::FindTopWindow(app_.ProcessId(), texts::CONFIRM_CAPTION));
    EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(app_.Window(), IDC_SCHEDULE); }));
    EXPECT_EQ(1, app_.Close());
}
