// "Schedule ->" in the calendar window of a started Calendar.exe.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "harness/moment.h"
#include "harness/past_moment_check.h"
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
    const SYSTEMTIME day = DaysFromToday(200, 0, 0, 0);
    ASSERT_TRUE(app_.SaveStart(day.wYear, day.wMonth, day.wDay));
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
    const SYSTEMTIME moment = DaysFromToday(200, 18, 45, 30);
    ASSERT_TRUE(app_.ScheduleAlert(moment, L"Refused"));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(app_.TakeMessageBox(&box));
    EXPECT_EQ(L"Failed to create a trigger. Error: 80004001\n", box.text);
    EXPECT_EQ(L"get_Triggers", box.caption);
    EXPECT_EQ((HWND)NULL, box.owner);
    EXPECT_EQ(32513, box.icon);  // IDI_ERROR
    EXPECT_FALSE(scheduler.HasTask(TaskName(moment)));
    EXPECT_EQ(0, scheduler.LiveObjects()) << "-1: the stand-in did not serve the program";
    EXPECT_FALSE(ui::FindTopWindow(app_.ProcessId(), texts::CONFIRM_CAPTION));
    EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(app_.Window(), IDC_SCHEDULE); }));
    EXPECT_EQ(1, app_.Close());
}

// A moment already past is told as the confirm dialog opens, before anything is typed. "Once" is
// then refused with the warning, and the dialog stays open with what was typed; "Cancel" leaves
// nothing registered and "Schedule ->" enabled, so that a corrected time is scheduled at once.
TEST_F(SchedulingFlowTest, MomentAlreadyPassedWarnsAndRegistersNothing)
{
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    ASSERT_TRUE(app_.Restart());
    const struct {
        const char* name;
        SYSTEMTIME moment;
    } cases[] = {
        {"two minutes ago", SecondsFromNow(-120)},
        {"yesterday, an hour later in the day", SecondsFromNow(-23 * 3600)},
        {"years ago", {2021, 6, 0, 1, 9, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app_.SaveStart(c.moment.wYear, c.moment.wMonth, c.moment.wDay));
        ASSERT_TRUE(app_.SetAlertTime(c.moment.wHour, c.moment.wMinute, c.moment.wSecond));
        HWND confirm = app_.PressSchedule();
        ASSERT_TRUE(confirm);
        EXPECT_EQ(L"This time has already passed. Choose how the alert repeats, or Cancel and pick a later time.",
                  ui::ItemText(confirm, IDC_CONFIRM_PASSED));
        ui::Type(GetDlgItem(confirm, IDC_MESSAGE), L"Too late");
        ui::ClickItem(confirm, IDC_CONFIRMED);
        ExpectRefusedAsPastThenCancel(app_, confirm, L"Too late");
        if (HasFatalFailure()) return;
        EXPECT_FALSE(scheduler.HasTask(TaskName(c.moment)));
    }
    // The same press with a later time registers, with no word of a time past.
    const SYSTEMTIME later = SecondsFromNow(24 * 3600);
    ASSERT_TRUE(app_.SaveStart(later.wYear, later.wMonth, later.wDay));
    ASSERT_TRUE(app_.SetAlertTime(later.wHour, later.wMinute, later.wSecond));
    HWND confirm = app_.PressSchedule();
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(GetDlgItem(confirm, IDC_CONFIRM_PASSED));
    ui::ClickItem(confirm, IDCANCEL);
    ui::MessageBoxInfo canceled;
    ASSERT_TRUE(app_.TakeMessageBox(&canceled));
    ui::CloseMessageBox(canceled);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::FindMessageBox(app_.ProcessId()) == NULL; }));
    ASSERT_TRUE(app_.ScheduleAlert(later, L"Corrected"));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(app_.TakeMessageBox(&box));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    EXPECT_TRUE(scheduler.HasTask(TaskName(later)));
    EXPECT_EQ(1, app_.Close());
}
