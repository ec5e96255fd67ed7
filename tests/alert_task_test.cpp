// From the user's clicks in a started Calendar.exe to the task in the Task Scheduler stand-in,
// and from that task's action back to the alert window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "harness/window_parts.h"
#include "res/resource_ids.h"
#include "taskstub_client.h"

static const size_t XML_ROOM = 16384;

// Number of start tags <name ...> or <name> in the text.
static int CountTags(const std::wstring& xml, const std::wstring& name)
{
    int count = 0;
    for (size_t at = xml.find(L"<" + name); at != std::wstring::npos; at = xml.find(L"<" + name, at + 1)) {
        wchar_t next = xml[at + 1 + name.size()];
        if (next == L'>' || next == L' ' || next == L'/') ++count;
    }
    return count;
}

// The stand-in serves the whole prefix; the program and the alert it starts are copies in a folder
// with blanks, under a name of their own.
class AlertTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler_.Ok());
        app_.Prepare(L"my alerts", nullptr, L"Reminder Maker.exe");
    }

    std::wstring Task(const wchar_t* name)
    {
        static wchar_t xml[XML_ROOM];
        return ReadTaskRecord(records_.c_str(), name, xml, XML_ROOM) ? xml : L"";
    }
    std::wstring Field(const std::wstring& xml, const wchar_t* path)
    {
        wchar_t text[1024] = {};
        return XmlElementText(xml.c_str(), path, text, 1024) ? text : L"<absent>";
    }
    std::wstring CallField(const wchar_t* name, const wchar_t* path)
    {
        static wchar_t xml[XML_ROOM];
        if (!ReadRegistrationRecord(records_.c_str(), name, xml, XML_ROOM)) return L"<no record>";
        return Field(xml, path);
    }
    int TaskRecordCount() { return (int)scheduler_.TaskNames().size(); }

    // Schedules one alert and takes the outcome's message box, which it returns.
    ui::MessageBoxInfo Schedule(const SYSTEMTIME& moment, const std::wstring& message)
    {
        ui::MessageBoxInfo box;
        EXPECT_TRUE(app_.ScheduleAlert(moment, message));
        EXPECT_TRUE(app_.TakeMessageBox(&box));
        EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(app_.Window(), IDC_SCHEDULE); }));
        return box;
    }

    StandInScheduler scheduler_;
    const std::wstring& records_ = scheduler_.Folder();
    CalendarApp app_;
};

TEST_F(AlertTaskTest, TheRegisteredTaskStartsTheAlertWithItsTimeAndMessage)
{
    struct Case {
        const char* name;
        SYSTEMTIME moment;
        std::wstring message;
        const wchar_t* task;
        const wchar_t* start;
        const wchar_t* end;
        const wchar_t* shownTime;
        std::wstring shownMessage;
    };
    std::wstring longest;
    for (int i = 0; i < 95; ++i) longest += L"Remember the milk 123 "[i % 22];
    const Case cases[] = {
        {"short message",
         {2035, 7, 0, 4, 18, 45, 30, 0},
         L"Water the plants",
         L"20350704184530",
         L"2035-07-04T18:45:30",
         L"2035-08-03T18:45:30",
         L"2035 07 04 18:45:30 ",
         L"Water the plants"},
        {"95 characters on new year's eve",
         {2035, 12, 0, 31, 20, 0, 0, 0},
         longest,
         L"20351231200000",
         L"2035-12-31T20:00:00",
         L"2036-01-30T20:00:00",
         L"2035 12 31 20:00:00 ",
         longest},
        {"no message",
         {2036, 2, 0, 29, 16, 0, 5, 0},
         L"",
         L"20360229160005",
         L"2036-02-29T16:00:05",
         L"2036-03-30T16:00:05",
         L"2036 02 29 16:00:05 ",
         L"No message entered for this alert."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app_.Restart());
        ui::MessageBoxInfo box = Schedule(c.moment, c.message);
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
        EXPECT_EQ(app_.Window(), box.owner);
        EXPECT_EQ(32516, box.icon);  // IDI_INFORMATION
        EXPECT_EQ(1, app_.Close());
        EXPECT_EQ(0, LiveObjectsInFile(records_.c_str())) << "stand-in objects left alive";

        const std::wstring task = Task(c.task);
        ASSERT_FALSE(task.empty()) << "no task recorded";
        EXPECT_EQ(std::wstring(L"\\") + c.task, Field(task, L"RegistrationInfo/URI"));
        EXPECT_EQ(L"Orvanta", Field(task, L"RegistrationInfo/Author"));
        EXPECT_EQ(L"Start Alert at a certain time", Field(task, L"RegistrationInfo/Description"));
        EXPECT_EQ(L"InteractiveToken", Field(task, L"Principals/Principal/LogonType"));
        const struct {
            const wchar_t* path;
            const wchar_t* value;
        } settings[] = {
            {L"Settings/Enabled", L"true"},
            {L"Settings/StartWhenAvailable", L"true"},
            {L"Settings/Hidden", L"false"},
            {L"Settings/DeleteExpiredTaskAfter", L"PT10M"},
            {L"Settings/DisallowStartIfOnBatteries", L"false"},
            {L"Settings/StopIfGoingOnBatteries", L"false"},
        };
        for (const auto& s : settings) EXPECT_EQ(s.value, Field(task, s.path)) << s.path;
        EXPECT_EQ(1, CountTags(task, L"TimeTrigger"));
        EXPECT_EQ(1, CountTags(task, L"LogonTrigger"));
        EXPECT_EQ(3, CountTags(task, L"Triggers") + CountTags(task, L"TimeTrigger") + CountTags(task, L"LogonTrigger"))
            << "another kind of trigger";
        EXPECT_EQ(c.start, Field(task, L"Triggers/TimeTrigger/StartBoundary"));
        EXPECT_EQ(c.end, Field(task, L"Triggers/TimeTrigger/EndBoundary"));
        EXPECT_EQ(c.start, Field(task, L"Triggers/LogonTrigger/StartBoundary"));
        EXPECT_EQ(c.end, Field(task, L"Triggers/LogonTrigger/EndBoundary"));
        EXPECT_EQ(L"", AlertTriggerFaults(task, c.moment, ThisUserAsStored()));
        EXPECT_EQ(L"<absent>", Field(task, L"Triggers/TimeTrigger@id"));
        EXPECT_EQ(L"<absent>", Field(task, L"Triggers/TimeTrigger/ExecutionTimeLimit"));
        EXPECT_EQ(1, CountTags(task, L"Exec"));
        EXPECT_EQ(0, CountTags(task, L"ComHandler") + CountTags(task, L"SendEmail") + CountTags(task, L"ShowMessage"));
        const std::wstring command = Field(task, L"Actions/Exec/Command");
        const std::wstring arguments = Field(task, L"Actions/Exec/Arguments");
        EXPECT_EQ(app_.ProgramPath(), command);
        EXPECT_EQ(L"-" + std::wstring(c.shownTime) + L"-" + c.message, arguments);
        EXPECT_EQ(L"<absent>", Field(task, L"Actions/Exec/WorkingDirectory"));
        EXPECT_EQ(L"2", CallField(c.task, L"Flags")) << "a name found free is created with TASK_CREATE, never replaced";
        EXPECT_EQ(L"3", CallField(c.task, L"LogonType"));
        for (const wchar_t* text : {L"User", L"Password", L"Sddl"}) {
            EXPECT_EQ(L"8", CallField(c.task, (std::wstring(text) + L"Type").c_str())) << text << " is not a BSTR";
            EXPECT_EQ(L"", CallField(c.task, text)) << text;
        }

        // As the Task Scheduler starts it: the command, quoted, then a blank and the arguments.
        ui::Process alert;
        ASSERT_TRUE(alert.Start(command, arguments));
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        EXPECT_EQ(c.shownTime, ui::ItemText(window, IDC_ALERT_TIME));
        EXPECT_EQ(c.shownMessage, ui::ItemText(window, IDC_ALERT_TEXT));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit());
    }
}

// "Schedule ->" works once per "Save as Start". A second, different alert for the same moment gets
// the next free name ("-2", "-3", ...) and never replaces the first; the same alert again keeps its
// own task; the same program file in another folder makes another alert; another moment its own name.
TEST_F(AlertTaskTest, AnotherAlertForTheSameMomentNeverReplacesTheFirst)
{
    const SYSTEMTIME moment = DaysFromToday(120, 18, 45, 30);
    const SYSTEMTIME later = DaysFromToday(120, 18, 45, 31);
    const std::wstring stamp = TaskName(moment);
    auto arguments = [&](const SYSTEMTIME& at, const wchar_t* message) {
        return L"-" + DisplayTime(at) + L" -" + message;
    };
    const struct {
        const wchar_t* message;
        const wchar_t* suffix;  // of the task's name after the stamp
        int tasks;
    } steps[] = {
        {L"first", L"", 1},    {L"first", L"", 1},   {L"second", L"-2", 2},
        {L"second", L"-2", 2}, {L"third", L"-3", 3}, {L"first", L"", 3},
    };
    ASSERT_TRUE(app_.Restart());
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(step.message)) + " as the " + std::to_string(step.tasks) +
                     ". task");
        EXPECT_EQ(L"Task registered successfully.\n", Schedule(moment, step.message).text);
        EXPECT_EQ(step.tasks, TaskRecordCount());
        EXPECT_EQ(arguments(moment, step.message),
                  Field(Task((stamp + step.suffix).c_str()), L"Actions/Exec/Arguments"));
    }
    EXPECT_EQ(L"Task registered successfully.\n", Schedule(later, L"fourth").text);
    EXPECT_EQ(4, TaskRecordCount());
    EXPECT_EQ(arguments(later, L"fourth"), Field(Task(TaskName(later).c_str()), L"Actions/Exec/Arguments"));
    EXPECT_EQ(arguments(moment, L"first"), Field(Task(stamp.c_str()), L"Actions/Exec/Arguments"));
    EXPECT_EQ(arguments(moment, L"second"), Field(Task((stamp + L"-2").c_str()), L"Actions/Exec/Arguments"));
    EXPECT_EQ(arguments(moment, L"third"), Field(Task((stamp + L"-3").c_str()), L"Actions/Exec/Arguments"));
    EXPECT_EQ(std::wstring(L"\\") + stamp + L"-2", Field(Task((stamp + L"-2").c_str()), L"RegistrationInfo/URI"));
    // Only the name that already holds this very alert is registered again with create-or-update.
    EXPECT_EQ(L"6", CallField(stamp.c_str(), L"Flags"));
    EXPECT_EQ(L"2", CallField((stamp + L"-3").c_str(), L"Flags"));
    EXPECT_EQ(1, app_.Close());

    // The same file name in another folder: "first" there is another program's alert.
    CalendarApp other;
    other.Prepare(L"other alerts", nullptr, L"Reminder Maker.exe");
    ASSERT_TRUE(other.Restart());
    ASSERT_TRUE(other.ScheduleAlert(moment, L"first"));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(other.TakeMessageBox(&box));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    EXPECT_EQ(5, TaskRecordCount());
    EXPECT_EQ(other.ProgramPath(), Field(Task((stamp + L"-4").c_str()), L"Actions/Exec/Command"));
    EXPECT_EQ(app_.ProgramPath(), Field(Task(stamp.c_str()), L"Actions/Exec/Command"));
    EXPECT_EQ(1, other.Close());
    EXPECT_EQ(0, LiveObjectsInFile(records_.c_str())) << "stand-in objects left alive";
}

// A missed alert comes back when its user logs on: the logon trigger starts the task once the
// moment has passed, and the alert shows the time and message it was scheduled with. Before the
// moment, after the last of its 30 days, and for another user, a logon starts nothing.
TEST_F(AlertTaskTest, TheUsersLogonAfterAMissedMomentShowsTheAlert)
{
    const SYSTEMTIME moment = DaysFromToday(2, 9, 30, 0);
    const std::wstring name = TaskName(moment);
    const std::wstring user = ThisUserAsStored();
    ASSERT_NE(L"", user);
    // As a user who is no administrator: the logon trigger must name that very user.
    ASSERT_TRUE(scheduler_.SetStandardUser(true));
    ASSERT_TRUE(app_.Restart());
    EXPECT_EQ(L"Task registered successfully.\n", Schedule(moment, L"Call the dentist").text);
    EXPECT_EQ(L"", AlertTriggerFaults(scheduler_.Record(name), moment, user));
    EXPECT_EQ(1, app_.Close());
    ASSERT_TRUE(scheduler_.HasTask(name));

    const struct {
        const char* when;
        SYSTEMTIME logon;
        const wchar_t* who;  // NULL: the user who scheduled it
        bool starts;
    } logons[] = {
        {"a minute before the moment", MinutesAfter(moment, -1), NULL, false},
        {"as the clocks strike the moment", moment, NULL, true},
        {"three hours late", MinutesAfter(moment, 180), NULL, true},
        {"29 days late", MinutesAfter(moment, 29LL * 24 * 60), NULL, true},
        {"a minute after the 30 days", MinutesAfter(moment, 30LL * 24 * 60 + 1), NULL, false},
        {"another user, three hours late", MinutesAfter(moment, 180), L"NT AUTHORITY\\SYSTEM", false},
    };
    for (const auto& l : logons) {
        SCOPED_TRACE(l.when);
        std::vector<std::unique_ptr<ui::Process>> started;
        std::vector<std::wstring> names = scheduler_.UserLogsOn(l.who ? l.who : user, l.logon, &started);
        if (!l.starts) {
            EXPECT_TRUE(names.empty());
            EXPECT_TRUE(started.empty());
            continue;
        }
        ASSERT_EQ(std::vector<std::wstring>{name}, names);
        ASSERT_EQ(1u, started.size());
        HWND window = ui::WaitForTopWindow(started[0]->Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        EXPECT_EQ(DisplayTime(moment) + L" ", ui::ItemText(window, IDC_ALERT_TIME));
        EXPECT_EQ(L"Call the dentist", ui::ItemText(window, IDC_ALERT_TEXT));
        started[0]->EndAll();  // unanswered: the task stays for the next logon of the table
    }
}

// Every text of one moment in a stored task (the name, the arguments' time, both triggers' boundaries)
// turned into another's: the task as it stands once its moment has passed unseen.
static std::wstring MovedToMoment(std::wstring xml, const SYSTEMTIME& from, const SYSTEMTIME& to)
{
    const long long month = 30LL * 24 * 60;
    const std::wstring pairs[][2] = {
        {BoundaryText(MinutesAfter(from, month)), BoundaryText(MinutesAfter(to, month))},
        {BoundaryText(from), BoundaryText(to)},
        {DisplayTime(from), DisplayTime(to)},
        {TaskName(from), TaskName(to)},
    };
    for (const auto& pair : pairs)
        for (size_t at = xml.find(pair[0]); at != std::wstring::npos; at = xml.find(pair[0], at + pair[1].size()))
            xml.replace(at, pair[0].size(), pair[1]);
    return xml;
}

TEST_F(AlertTaskTest, AnAlertStartedByTheUsersLogonSaysHowLateItIs)
{
    const SYSTEMTIME moment = DaysFromToday(2, 9, 30, 0);
    const std::wstring user = ThisUserAsStored();
    ASSERT_NE(L"", user);
    ASSERT_TRUE(app_.Restart());
    EXPECT_EQ(L"Task registered successfully.\n", Schedule(moment, L"Call the dentist").text);
    EXPECT_EQ(1, app_.Close());
    const std::wstring record = scheduler_.Record(TaskName(moment));
    ASSERT_NE(L"", record);

    // The same alert, its moment 3 h 10 min ago, passed while the user was logged off.
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    const SYSTEMTIME missed = MinutesAfter(now, -190);
    const std::wstring moved = MovedToMoment(record, moment, missed);
    ASSERT_EQ(std::wstring::npos, moved.find(BoundaryText(moment)));
    ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), TaskName(missed).c_str(), moved.c_str()));

    std::vector<std::unique_ptr<ui::Process>> started;
    ASSERT_EQ(std::vector<std::wstring>{TaskName(missed)}, scheduler_.UserLogsOn(user, now, &started));
    ASSERT_EQ(1u, started.size());
    HWND window = ui::WaitForTopWindow(started[0]->Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_EQ(DisplayTime(missed) + L" ", ui::ItemText(window, IDC_ALERT_TIME));
    EXPECT_EQ(L"Call the dentist", ui::ItemText(window, IDC_ALERT_TEXT));
    EXPECT_EQ(L"3 h 10 min late", ui::Text(GetDlgItem(window, IDC_ALERT_LATE)));
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, started[0]->WaitExit());
    // Answered: its task is gone, and the one still to come stays.
    EXPECT_EQ(std::vector<std::wstring>{TaskName(moment)}, scheduler_.TaskNames());
}

// An alert the Task Scheduler cannot forget: where its task cannot be deleted it is disabled, so
// that the next logon does not bring the answered alert back; where that fails too, or the Task
// Scheduler cannot be reached at all, a box says so once the alert has gone, with the error, and
// the next logon shows the alert again, as the box says. Answered by "Thanks!" or by the close box.
TEST_F(AlertTaskTest, AnAnsweredAlertWhoseTaskCannotBeDeletedIsDisabledOrSaysSo)
{
    const SYSTEMTIME moment = DaysFromToday(2, 9, 30, 0);
    const std::wstring name = TaskName(moment);
    const std::wstring user = ThisUserAsStored();
    ASSERT_NE(L"", user);
    const std::wstring refused = name + L"=80070005";
    const std::wstring unreachable = L"Connect=800706BA@" + std::wstring(L"Reminder Maker.exe");
    const struct {
        const char* what;
        const wchar_t* deleteFail;
        const wchar_t* enableFail;
        const wchar_t* stepFail;
        bool closeBox;  // else "Thanks!"
        int exitCode;
        const wchar_t* error;  // the box's error; NULL: no box, and the task is disabled
    } cases[] = {
        {"deletion refused", refused.c_str(), NULL, NULL, false, 1, NULL},
        {"deletion refused, closed by its close box", refused.c_str(), NULL, NULL, true, 0, NULL},
        {"deletion and disabling refused", refused.c_str(), refused.c_str(), NULL, false, 1, L"0x80070005"},
        {"the Task Scheduler unreachable", NULL, NULL, unreachable.c_str(), true, 0, L"0x800706BA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(app_.Restart());
        EXPECT_EQ(L"Task registered successfully.\n", Schedule(moment, L"Call the dentist").text);
        EXPECT_EQ(1, app_.Close());
        ASSERT_TRUE(scheduler_.HasTask(name));
        SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", c.deleteFail);
        SetEnvironmentVariableW(L"TASKSTUB_ENABLE_FAIL", c.enableFail);
        SetEnvironmentVariableW(L"TASKSTUB_FAIL", c.stepFail);

        std::vector<std::unique_ptr<ui::Process>> started;
        ASSERT_EQ(std::vector<std::wstring>{name}, scheduler_.UserLogsOn(user, MinutesAfter(moment, 180), &started));
        ASSERT_EQ(1u, started.size());
        HWND window = ui::WaitForTopWindow(started[0]->Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        if (c.closeBox) {
            SetForegroundWindow(window);
            POINT point = {};
            ASSERT_TRUE(ui::CloseBoxPoint(window, &point)) << "no close box";
            ui::ClickAt(point);
        } else {
            ui::ClickItem(window, IDC_THANKS);
        }
        if (c.error) {
            ui::MessageBoxInfo box;
            ASSERT_TRUE(ui::WaitForMessageBox(started[0]->Id(), &box)) << "no box";
            EXPECT_FALSE(IsWindowVisible(window)) << "the box came over the alert";
            EXPECT_EQ(texts::ALERT_CAPTION, box.caption);
            EXPECT_EQ(L"The alert could not be removed from the Task Scheduler. It will show again at your next "
                      L"sign-in; delete it in Pending Alerts.\nError: " +
                          std::wstring(c.error),
                      box.text);
            EXPECT_EQ(32515, box.icon);  // IDI_WARNING
            ui::CloseMessageBox(box);
        }
        EXPECT_EQ(c.exitCode, started[0]->WaitExit());
        EXPECT_FALSE(ui::FindMessageBox(started[0]->Id()));
        SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", NULL);
        SetEnvironmentVariableW(L"TASKSTUB_ENABLE_FAIL", NULL);
        SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
        ASSERT_TRUE(scheduler_.HasTask(name)) << "deleted all the same";
        EXPECT_EQ(c.error ? L"true" : L"false", Field(Task(name.c_str()), L"Settings/Enabled"));

        started.clear();
        std::vector<std::wstring> again = scheduler_.UserLogsOn(user, MinutesAfter(moment, 240), &started);
        if (c.error) {
            EXPECT_EQ(std::vector<std::wstring>{name}, again) << "the box said it would show again";
        } else {
            EXPECT_TRUE(again.empty()) << "the answered alert came back at the next logon";
        }
        for (auto& process : started) process->EndAll();
        // The next case schedules the same alert again, which registers its task anew, enabled.
    }
}
