// Answering an alert as a user does, in the Calendar.exe the Task Scheduler started: closing it is
// answering it, an alert answered deletes the one task that started it (also where a copy of the
// program in another folder holds the same alert), and alerts on the screen at once stand apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/alert_place.h"
#include "harness/calendar_app.h"
#include "harness/list_view.h"
#include "harness/task_records.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "harness/window_parts.h"
#include "res/resource_ids.h"
#include "task_start.h"
#include "taskstub_client.h"

namespace {

const wchar_t PENDING_CAPTION[] = L"Pending Alerts";

// Enter, Space and Escape, Alt+F4 and Alt+Space do nothing for a second after the alert becomes the
// active window; it counts from before the test brings it to the front, and the keys are judged as
// the alert takes them.
void WaitPastKeyGuard()
{
    Sleep(1100);
}

bool BringToFront(HWND window)
{
    SetForegroundWindow(window);
    return ui::WaitUntil([&] { return GetForegroundWindow() == window; });
}

enum CloseWay { CLOSE_BOX, ALT_F4, WINDOW_MENU_CLOSE, TASK_STOPPED };

// Closes the alert the way a user closes a window, or as the Task Scheduler stops a task.
void CloseAlert(CloseWay way, HWND window, ui::Process& alert)
{
    if (way == TASK_STOPPED) {
        EXPECT_TRUE(TaskStubEndTask(alert.Id(), alert.Handle(), ui::Scaled(5000))) << "it did not end by the close";
        return;
    }
    ASSERT_TRUE(BringToFront(window));
    if (way == CLOSE_BOX) {
        POINT point = {};
        ASSERT_TRUE(ui::CloseBoxPoint(window, &point)) << "no close box";
        ui::ClickAt(point);  // a click works at once
        return;
    }
    WaitPastKeyGuard();
    if (way == ALT_F4) {
        ui::SendKeys({{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}});
        return;
    }
    ui::SendKeys({{VK_MENU, true}, {VK_SPACE, true}, {VK_SPACE, false}, {VK_MENU, false}});
    ASSERT_TRUE(ui::WaitForTopWindow(alert.Id(), NULL, L"#32768")) << "no window menu";
    ui::TapKey('C');  // "&Close"
}

// The alert's own tasks as the Task Scheduler holds them, put there directly.
class StartedAlert : public ::testing::Test {
protected:
    void TearDown() override { SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", NULL); }

    // The alert of `program` at the moment with this message, under that name; its moment was
    // yesterday, its end lies 29 days ahead.
    void Store(const wchar_t* name, const std::wstring& program, const std::wstring& arguments)
    {
        std::wstring start = BoundaryText(moment_), end = BoundaryText(DaysFromToday(29, 9, 15, 0));
        const wchar_t* commands[] = {program.c_str()};
        const wchar_t* argumentTexts[] = {arguments.c_str()};
        ForeignTask task = {L"Orvanta", start.c_str(), end.c_str(), true, false, 1, commands, argumentTexts};
        static wchar_t xml[8192];
        ASSERT_TRUE(BuildForeignTaskXml(task, xml, 8192));
        ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), name, xml));
    }
    std::wstring Arguments(const wchar_t* message) const { return L"-" + DisplayTime(moment_) + L" -" + message; }

    HWND Start(const std::wstring& task, ui::Process* alert)
    {
        if (scheduler_.StartTask(task, alert) != S_OK) return NULL;
        return ui::WaitForTopWindow(alert->Id(), texts::ALERT_CAPTION);
    }

    std::vector<std::wstring> SortedTaskNames() const
    {
        std::vector<std::wstring> names = scheduler_.TaskNames();
        std::sort(names.begin(), names.end());
        return names;
    }

    const SYSTEMTIME moment_ = DaysFromToday(-1, 9, 15, 0);
    const std::wstring name_ = TaskName(moment_);
    StandInScheduler scheduler_;
};

}  // namespace

// The close box, Alt+F4 and the window menu's Close answer the alert as "Thanks!" does: its task
// goes, and no logon brings it back. The Task Scheduler stopping the task (WM_CLOSE to its window,
// then the process ended) is no answer: the task stays.
TEST_F(StartedAlert, ClosingItIsAnsweringItButTheServicesStopIsNot)
{
    ASSERT_TRUE(scheduler_.Ok());
    const struct {
        const char* way;
        CloseWay close;
        bool answered;
    } cases[] = {
        {"the close box", CLOSE_BOX, true},
        {"Alt+F4", ALT_F4, true},
        {"the window menu's Close", WINDOW_MENU_CLOSE, true},
        {"the Task Scheduler's stop", TASK_STOPPED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        ASSERT_NO_FATAL_FAILURE(Store(name_.c_str(), ui::ProgramPath(), Arguments(L"Stand up")));
        ui::Process alert;
        HWND window = Start(name_, &alert);
        ASSERT_TRUE(window);
        ASSERT_NO_FATAL_FAILURE(CloseAlert(c.close, window, alert));
        EXPECT_EQ(0, alert.WaitExit());
        EXPECT_EQ(!c.answered, scheduler_.HasTask(name_));
    }
}

namespace {

// The same alert held by two tasks, each started as the Task Scheduler starts it.
struct TwoTasksCase {
    const char* what;
    bool twoFolders;      // each task starts the copy of the program in a folder of its own
    int answered;         // 0 or 1: the alert of that task is answered
    const wchar_t* left;  // the task left, NULL for either one
};

class TwoCopies : public StartedAlert {
protected:
    // Opens Pending Alerts from the calendar's window menu; the rows it shows once filled.
    std::vector<std::vector<std::wstring>> PendingRows(CalendarApp& calendar, size_t rows)
    {
        ui::PressAltKey(calendar.Window(), VK_SPACE);
        ui::WaitUntil([&] { return FindWindowW(L"#32768", NULL) != NULL; });
        ui::PressKey(calendar.Window(), VK_UP);
        ui::PressKey(calendar.Window(), VK_RETURN);
        HWND dialog = NULL;
        ui::WaitUntil([&] {
            return (dialog = ui::FindDialogWithControl(calendar.ProcessId(), PENDING_CAPTION, IDC_PENDING_LIST)) !=
                   NULL;
        });
        if (!dialog) return {};
        HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
        ui::WaitUntil([&] { return ui::ListRows(list).size() == rows; });
        std::vector<std::vector<std::wstring>> shown = ui::ListRows(list);
        ui::PressFocusedKey(dialog, VK_ESCAPE);
        ui::WaitForNoTopWindow(calendar.ProcessId(), PENDING_CAPTION);
        return shown;
    }
};

}  // namespace

// Two copies of the program in two folders hold the same alert, and both show it: answering one
// deletes its own task, and the other alert, still on the screen, is listed "(showing)". The same
// alert registered twice by one copy: one task goes, and the one left is "(showing)" while its
// alert is on the screen.
TEST_F(TwoCopies, AnsweringOneDeletesItsOwnTaskAndTheOtherStillShows)
{
    ASSERT_TRUE(scheduler_.Ok());
    const std::wstring second = name_ + L"-2";
    const TwoTasksCase cases[] = {
        {"two folders, the second answered", true, 1, name_.c_str()},
        {"two folders, the first answered", true, 0, second.c_str()},
        {"one folder twice", false, 1, NULL},
    };
    CalendarApp first, other, calendar;
    first.Prepare(L"first copy");
    other.Prepare(L"second copy");
    ASSERT_TRUE(calendar.Start(L"pending of two copies"));
    for (const TwoTasksCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring arguments = Arguments(L"Call the garage");
        ASSERT_NO_FATAL_FAILURE(Store(name_.c_str(), first.ProgramPath(), arguments));
        ASSERT_NO_FATAL_FAILURE(
            Store(second.c_str(), c.twoFolders ? other.ProgramPath() : first.ProgramPath(), arguments));
        ui::Process alerts[2];
        HWND windows[2] = {Start(name_, &alerts[0]), Start(second, &alerts[1])};
        ASSERT_TRUE(windows[0] && windows[1]);
        ui::ClickItem(windows[c.answered], IDC_THANKS);
        EXPECT_EQ(1, alerts[c.answered].WaitExit());
        std::vector<std::wstring> left = SortedTaskNames();
        ASSERT_EQ(1u, left.size());
        if (c.left) {
            EXPECT_EQ(c.left, left[0]);
        }
        const std::vector<std::vector<std::wstring>> showing = {
            {DisplayTime(moment_) + L" (showing)", L"Once", L"Call the garage"}};
        EXPECT_EQ(showing, PendingRows(calendar, 1));
        ui::ClickItem(windows[1 - c.answered], IDC_THANKS);
        EXPECT_EQ(1, alerts[1 - c.answered].WaitExit());
        EXPECT_TRUE(scheduler_.TaskNames().empty()) << "the other alert's task stayed";
    }
    EXPECT_EQ(1, calendar.Close());
}

// Where a new alert stands: one caption lower than each alert already at its place, never below the
// bottom of its work area.
TEST(AlertPlace, StandsOneCaptionLowerThanEachAlertAtItsPlace)
{
    const POINT none[] = {{0, 0}};
    const POINT one[] = {{9, 27}};
    const POINT stacked[] = {{9, 50}, {9, 27}, {9, 73}};
    const POINT beside[] = {{10, 27}, {9, 26}};
    const struct {
        const char* what;
        const POINT* others;
        int count;
        LONG bottom;
        LONG y;
    } cases[] = {
        {"no other alert", none, 0, 1000, 27},
        {"one at its place", one, 1, 1000, 50},
        {"three stacked there, in any order", stacked, 3, 1000, 96},
        {"others beside its place", beside, 2, 1000, 27},
        {"no room below the work area's bottom", stacked, 3, 27 + 123 + 23 + 22, 50},
    };
    for (const auto& c : cases) {
        POINT place = StackBelowAlerts({9, 27}, 123, c.bottom, c.others, c.count, 23);
        EXPECT_EQ(9, place.x) << c.what;
        EXPECT_EQ(c.y, place.y) << c.what;
    }
}

// Alerts on the screen at once, started one after the other or together, stand one below the other:
// each one caption (and frame) lower than the one before, their captions all in sight.
TEST(AlertPlace, AlertsShownAtOnceStandOneCaptionApart)
{
    const LONG step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFIXEDFRAME);
    const struct {
        const char* how;
        bool together;
        int count;
    } cases[] = {
        {"two, one after the other", false, 2},
        {"three started together", true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<std::unique_ptr<ui::Process>> alerts;
        for (int i = 0; i < c.count; ++i) alerts.emplace_back(new ui::Process);
        std::vector<std::thread> starts;
        for (int i = 0; i < c.count; ++i) {
            auto start = [&, i] {
                EXPECT_TRUE(alerts[i]->Start(ui::ProgramPath(), L"-2035 03 10 09:15:00 -Alert " + std::to_wstring(i)));
            };
            if (c.together)
                starts.emplace_back(start);
            else
                start();
        }
        for (std::thread& started : starts) started.join();
        std::vector<RECT> places;
        for (auto& alert : alerts) {
            HWND window = ui::WaitForTopWindow(alert->Id(), texts::ALERT_CAPTION);
            ASSERT_TRUE(window);
            RECT place = {};
            GetWindowRect(window, &place);
            places.push_back(place);
        }
        std::sort(places.begin(), places.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
        for (size_t i = 1; i < places.size(); ++i) {
            EXPECT_EQ(places[0].left, places[i].left) << i;
            EXPECT_EQ(step, places[i].top - places[i - 1].top) << i;
        }
    }
}
