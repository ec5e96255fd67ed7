// How the Task Scheduler runs the program's tasks: an alert has no time limit, so one left on the
// screen over a long weekend stays there, and each occurrence of a series starts its own instance,
// so the next occurrence shows while the last one is still unanswered. Registered by the calendar
// with each method, started and timed by the Task Scheduler stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "schedule/repeat_rule.h"
#include "taskstub_client.h"

namespace {

struct MethodCase {
    const char* name;
    int method;
    bool pwsh7;
};

// Schedules a series as a user does: the day saved as the start, the time of day, the rule chosen in
// the confirm dialog's drop-down, the message typed, "Confirmed".
bool ScheduleSeries(CalendarApp& app, const SYSTEMTIME& moment, RepeatRule rule, const std::wstring& message)
{
    if (!app.SaveStart(moment.wYear, moment.wMonth, moment.wDay)) return false;
    if (!app.SetAlertTime(moment.wHour, moment.wMinute, moment.wSecond)) return false;
    HWND confirm = app.PressSchedule();
    if (!confirm) return false;
    HWND list = FindWindowExW(confirm, NULL, L"ComboBox", NULL);
    if (!list) return false;
    SendMessageW(list, CB_SETCURSEL, rule, 0);
    SendMessageW(confirm, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE), (LPARAM)list);
    CalendarApp::Confirm(confirm, message);
    return true;
}

// Every occurrence of the text replaced.
std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::wstring SettingsOf(const std::wstring& xml)
{
    size_t start = xml.find(L"<Settings>"), end = xml.find(L"</Settings>");
    return start == std::wstring::npos || end == std::wstring::npos ? L"" : xml.substr(start, end - start);
}

// True once the local moment lies before now, to the second.
bool HasPassed(const SYSTEMTIME& moment)
{
    SYSTEMTIME now = SecondsFromNow(0);
    FILETIME a, b;
    SystemTimeToFileTime(&moment, &a);
    SystemTimeToFileTime(&now, &b);
    return CompareFileTime(&a, &b) <= 0;
}

class TaskRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler_.Ok());
        ASSERT_TRUE(cmd_.Ok());
    }

    // The calendar in a folder of its own whose settings file names the method.
    bool StartCalendar(int method)
    {
        std::string ini = IniWithMethod(std::to_string(method));
        app_.Prepare(L"task run",
                     [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
        return app_.Restart();
    }

    // The outcome of one scheduling, which must be the success box.
    void TakeSuccess()
    {
        ui::MessageBoxInfo box;
        ASSERT_TRUE(app_.TakeMessageBox(&box)) << scheduler_.ScriptEvidence();
        EXPECT_EQ(L"Task registered successfully.\n", box.text) << scheduler_.ScriptEvidence();
        EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(app_.Window(), IDC_SCHEDULE); }));
    }

    StandInScheduler scheduler_;
    CmdStandIn cmd_;
    CalendarApp app_;
};

class TaskRunByMethod : public TaskRun, public ::testing::WithParamInterface<MethodCase> {};

}  // namespace

// Each method registers an alert without a time limit, one that comes once with the policy that
// drops a second start while it shows, a series with the policy that runs each occurrence.
TEST_P(TaskRunByMethod, RegistersNoTimeLimitAndTheInstancePolicyOfItsKind)
{
    const MethodCase& c = GetParam();
    PowerShellStandIns powershell(c.pwsh7, true);
    ASSERT_TRUE(powershell.Ok());
    ASSERT_TRUE(StartCalendar(c.method));
    const SYSTEMTIME once = DaysFromToday(2, 9, 30, 0), daily = DaysFromToday(3, 8, 0, 0);
    ASSERT_TRUE(app_.ScheduleAlert(once, L"Once"));
    TakeSuccess();
    ASSERT_TRUE(ScheduleSeries(app_, daily, REPEAT_DAILY, L"Every day"));
    TakeSuccess();
    EXPECT_EQ(1, app_.Close());
    const struct {
        const char* what;
        std::wstring task;
        const wchar_t* policy;
    } tasks[] = {
        {"once", TaskName(once), L"IgnoreNew"},
        {"every day", TaskName(daily), L"Parallel"},
    };
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.what);
        const std::wstring record = scheduler_.Record(t.task);
        ASSERT_NE(L"", record) << scheduler_.ScriptEvidence();
        EXPECT_EQ(L"", TaskSchemaFaults(record));
        EXPECT_EQ(L"PT0S", scheduler_.Field(t.task, L"Settings/ExecutionTimeLimit"));
        EXPECT_EQ(t.policy, scheduler_.Field(t.task, L"Settings/MultipleInstancesPolicy"));
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, TaskRunByMethod,
                         ::testing::Values(MethodCase{"Com", 1, false}, MethodCase{"PowerShell5", 2, false},
                                           MethodCase{"VbScript", 3, false}, MethodCase{"PowerShell7", 4, true}),
                         [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

// A daily alert left unanswered yesterday is still on the screen when today's occurrence comes:
// today's shows in a window of its own, each window with its own occurrence's date. The series is
// the one the calendar registered, as if three days ago, for a time of day a few seconds from now.
TEST_F(TaskRun, TheNextOccurrenceOfASeriesShowsWhileTheLastStillShows)
{
    ASSERT_TRUE(StartCalendar(1));
    const SYSTEMTIME registered = DaysFromToday(1, 8, 0, 0);
    ASSERT_TRUE(ScheduleSeries(app_, registered, REPEAT_DAILY, L"Take the pills"));
    TakeSuccess();
    EXPECT_EQ(1, app_.Close());
    const std::wstring name = TaskName(registered);
    const std::wstring record = scheduler_.Record(name);
    ASSERT_NE(L"", record);

    // Today's occurrence a few seconds ahead: yesterday's is the latest one until then.
    const SYSTEMTIME today = SecondsFromNow(ui::Scaled(10000) / 1000);
    const SYSTEMTIME yesterday = SecondsAfter(today, -24 * 3600), first = SecondsAfter(today, -3 * 24 * 3600);
    std::wstring moved = Replaced(record, DisplayTime(registered), DisplayTime(first));
    moved = Replaced(moved, BoundaryText(registered), BoundaryText(first));
    ASSERT_EQ(SettingsOf(record), SettingsOf(moved)) << "the settings stay the program's";
    ASSERT_EQ(L"", TaskSchemaFaults(moved));
    ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), name.c_str(), moved.c_str()));

    std::vector<std::unique_ptr<ui::Process>> started;
    ASSERT_EQ(std::vector<std::wstring>{name}, scheduler_.CalendarMomentComes(yesterday, &started));
    ASSERT_EQ(1u, started.size());
    HWND last = ui::WaitForTopWindow(started[0]->Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(last);
    ASSERT_FALSE(HasPassed(today)) << "the machine took too long to show the alert; try ORVANTA_TEST_TIME_SCALE";
    EXPECT_EQ(DisplayTime(yesterday) + L" ", ui::ItemText(last, IDC_ALERT_TIME));

    while (!HasPassed(today)) Sleep(200);
    EXPECT_EQ(std::vector<std::wstring>{name}, scheduler_.CalendarMomentComes(today, &started));
    ASSERT_EQ(2u, started.size()) << "today's occurrence was not started while yesterday's shows";
    HWND next = ui::WaitForTopWindow(started[1]->Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(next);
    EXPECT_NE(last, next);
    EXPECT_EQ(DisplayTime(today) + L" ", ui::ItemText(next, IDC_ALERT_TIME));
    EXPECT_TRUE(started[0]->Running());
    EXPECT_EQ(DisplayTime(yesterday) + L" ", ui::ItemText(last, IDC_ALERT_TIME));
    for (auto& process : started) {
        PostMessageW(ui::WaitForTopWindow(process->Id(), texts::ALERT_CAPTION), WM_CLOSE, 0, 0);
        process->WaitExit();
    }
}

// An alert left unanswered over a long weekend, 80 hours on the stand-in's clock, is still on the
// screen and its task still there: the service stops no alert at a time limit.
TEST_F(TaskRun, AnAlertLeftOverALongWeekendStaysOnTheScreen)
{
    ASSERT_TRUE(StartCalendar(1));
    const SYSTEMTIME moment = DaysFromToday(1, 17, 30, 0);
    ASSERT_TRUE(app_.ScheduleAlert(moment, L"Water the plants"));
    TakeSuccess();
    EXPECT_EQ(1, app_.Close());
    const std::wstring name = TaskName(moment);
    ASSERT_TRUE(scheduler_.HasTask(name));

    ui::Process alert;
    ASSERT_EQ(S_OK, scheduler_.StartTask(name, &alert));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_EQ(std::vector<std::wstring>{}, scheduler_.TimePasses(80LL * 3600)) << "the alert was stopped";
    EXPECT_TRUE(alert.Running());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(L"Water the plants", ui::ItemText(window, IDC_ALERT_TEXT));
    EXPECT_TRUE(scheduler_.HasTask(name));
    PostMessageW(window, WM_CLOSE, 0, 0);
    alert.WaitExit();
}
