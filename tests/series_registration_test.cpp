// Alerts that repeat, registered by each method through the calendar's own windows, run in this
// process: one task per series, its calendar triggers as the Task Scheduler stand-in holds them,
// within the published schema, and the days the stand-in then starts it on, worked out by hand.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/startup.h"
#include "calendar_rule.h"
#include "harness/bstr.h"
#include "harness/calendar_app.h"
#include "harness/moment.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "schedule/alert_request.h"
#include "schedule/alert_tasks.h"
#include "schedule/com_ref.h"
#include "task_start.h"

namespace {

// The confirm dialog's choice of a rule, as its OK makes it: the series of the moment the request
// was built for. Where the dialog has its drop-down, the rule is chosen there too (its entries are
// in the order of RepeatRule), so that its OK makes the same series.
void ChooseRepeat(HWND confirm, RepeatRule rule)
{
    HWND list = FindWindowExW(confirm, NULL, L"ComboBox", NULL);
    if (list) {
        SendMessageW(list, CB_SETCURSEL, rule, 0);
        SendMessageW(confirm, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE), (LPARAM)list);
    }
    g_request.series = SeriesFromChoice(rule, g_app.alertTime);
}

std::wstring DayList(unsigned long bits, int count, const wchar_t* const* names)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        if (bits >> i & 1) text += (text.empty() ? L"" : L" ") + std::wstring(names[i]);
    return text;
}

// A calendar trigger as the stand-in reads it from the stored task: "daily 1", "weekly 1: Mon Tue",
// "monthly: 30 Last; Jan Mar", "monthly: Last; every month".
std::wstring Describe(const CalendarRule& rule)
{
    static const wchar_t* const weekdays[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    static const wchar_t* const months[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                            L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    switch (rule.kind) {
    case CALENDAR_DAILY:
        return L"daily " + std::to_wstring(rule.interval);
    case CALENDAR_WEEKLY:
        return L"weekly " + std::to_wstring(rule.interval) + L": " + DayList(rule.daysOfWeek, 7, weekdays);
    case CALENDAR_MONTHLY: {
        std::wstring days;
        for (int day = 1; day <= 31; ++day)
            if (rule.daysOfMonth >> (day - 1) & 1) days += (days.empty() ? L"" : L" ") + std::to_wstring(day);
        if (rule.daysOfMonth & 0x80000000UL) days += days.empty() ? L"Last" : L" Last";
        return L"monthly: " + days + L"; " + (rule.months == 0xFFF ? L"every month" : DayList(rule.months, 12, months));
    }
    default:
        return L"none";
    }
}

// True once the local moment lies before now, to the second.
bool HasPassed(const SYSTEMTIME& moment)
{
    SYSTEMTIME now = SecondsFromNow(0);
    FILETIME a, b;
    SystemTimeToFileTime(&moment, &a);
    SystemTimeToFileTime(&now, &b);
    return CompareFileTime(&a, &b) < 0;
}

// The next run times the stand-in answers (ITaskScheduler's get_NextRunTime), its clock set first
// to a second before `from` and then to each answer in turn: the task's next `count` starts.
std::vector<std::wstring> NextRunTimes(const StandInScheduler& scheduler, const std::wstring& name,
                                       const SYSTEMTIME& from, int count)
{
    std::vector<std::wstring> runs;
    ui::UiThread thread([&] {
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        {
            const CLSID taskScheduler = {0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};
            ComRef<ITaskService> service;
            ComRef<ITaskFolder> folder;
            ComRef<IRegisteredTask> task;
            VARIANT none;
            VariantInit(&none);
            if (FAILED(
                    CoCreateInstance(taskScheduler, NULL, CLSCTX_INPROC_SERVER, IID_ITaskService, service.PutVoid())) ||
                FAILED(service->Connect(none, none, none, none)) ||
                FAILED(service->GetFolder(Bstr(L"\\"), folder.Put())) ||
                FAILED(folder->GetTask(Bstr(name.c_str()), task.Put()))) {
                runs.push_back(L"no task");
            } else {
                SYSTEMTIME clock = from;
                FILETIME time;
                SystemTimeToFileTime(&clock, &time);
                ULARGE_INTEGER ticks = {{time.dwLowDateTime, time.dwHighDateTime}};
                ticks.QuadPart -= 10000000ULL;  // a second before
                time = {ticks.LowPart, ticks.HighPart};
                FileTimeToSystemTime(&time, &clock);
                for (int i = 0; i < count; ++i) {
                    DATE next = 0;
                    SYSTEMTIME at = {};
                    if (!scheduler.SetClock(&clock) || FAILED(task->get_NextRunTime(&next)) || next == 0 ||
                        !VariantTimeToSystemTime(next, &at)) {
                        runs.push_back(L"none");
                        break;
                    }
                    runs.push_back(BoundaryText(at));
                    clock = at;
                }
            }
        }
        CoUninitialize();
    });
    thread.Join(ui::DEFAULT_WAIT_MS * 3);
    scheduler.SetClock(nullptr);
    return runs;
}

// The names ListAlertTasks gives, as Pending Alerts lists them.
void NoteAlertName(const AlertTaskFacts& task, void* context)
{
    ((std::vector<std::wstring>*)context)->push_back(task.name);
}

struct SeriesCase {
    const char* what;
    RepeatRule rule;
    SYSTEMTIME chosen;  // the day and time picked
    const wchar_t* message;
    SYSTEMTIME first;           // the first occurrence: the task's name, its time and its start
    const wchar_t* nameSuffix;  // after the first occurrence's stamp: another alert holds the stamp
    const wchar_t* words;       // the rule's words in the argument text
    std::vector<std::wstring> triggers;
    std::vector<std::wstring> runs;  // the next starts from the first occurrence on
    bool passesWhileTyping = false;  // "Confirmed" is pressed once the chosen moment has passed
    bool chosenInThePast = false;    // the confirm dialog opens for a moment already past
};

const std::wstring MONTHS_BUT_FEBRUARY = L"Jan Mar Apr May Jun Jul Aug Sep Oct Nov Dec";

std::vector<SeriesCase> Cases()
{
    return {
        {"every day",
         REPEAT_DAILY,
         Moment(2036, 7, 2, 8, 30, 0),
         L"Take the pills",
         Moment(2036, 7, 2, 8, 30, 0),
         L"",
         L"daily",
         {L"daily 1"},
         {L"2036-07-02T08:30:00", L"2036-07-03T08:30:00", L"2036-07-04T08:30:00"}},
        {"every weekday, chosen on a Saturday",
         REPEAT_WEEKDAYS,
         Moment(2036, 11, 8, 7, 15, 0),
         L"Stand-up",
         Moment(2036, 11, 10, 7, 15, 0),
         L"",
         L"weekdays",
         {L"weekly 1: Mon Tue Wed Thu Fri"},
         {L"2036-11-10T07:15:00", L"2036-11-11T07:15:00", L"2036-11-12T07:15:00", L"2036-11-13T07:15:00",
          L"2036-11-14T07:15:00", L"2036-11-17T07:15:00"}},
        {"every week on Wednesday",
         REPEAT_WEEKLY,
         Moment(2036, 7, 2, 18, 0, 0),
         L"Bins out",
         Moment(2036, 7, 2, 18, 0, 0),
         L"",
         L"weekly",
         {L"weekly 1: Wed"},
         {L"2036-07-02T18:00:00", L"2036-07-09T18:00:00", L"2036-07-16T18:00:00"}},
        {"every month on day 31",
         REPEAT_MONTHLY,
         Moment(2037, 1, 31, 9, 0, 0),
         L"Pay rent",
         Moment(2037, 1, 31, 9, 0, 0),
         L"",
         L"monthly 31",
         {L"monthly: Last; every month"},
         {L"2037-01-31T09:00:00", L"2037-02-28T09:00:00", L"2037-03-31T09:00:00", L"2037-04-30T09:00:00",
          L"2037-05-31T09:00:00"}},
        {"a second series on the same day 31",
         REPEAT_MONTHLY,
         Moment(2037, 1, 31, 9, 0, 0),
         L"Pay the loan",
         Moment(2037, 1, 31, 9, 0, 0),
         L"-2",
         L"monthly 31",
         {L"monthly: Last; every month"},
         {L"2037-01-31T09:00:00", L"2037-02-28T09:00:00"}},
        {"every month on day 30, over a leap February",
         REPEAT_MONTHLY,
         Moment(2036, 1, 30, 9, 0, 0),
         L"Invoice",
         Moment(2036, 1, 30, 9, 0, 0),
         L"",
         L"monthly 30",
         {L"monthly: 30; " + MONTHS_BUT_FEBRUARY, L"monthly: Last; Feb"},
         {L"2036-01-30T09:00:00", L"2036-02-29T09:00:00", L"2036-03-30T09:00:00", L"2036-04-30T09:00:00",
          L"2036-05-30T09:00:00"}},
        {"every month on day 29, over a common February",
         REPEAT_MONTHLY,
         Moment(2037, 1, 29, 9, 0, 0),
         L"Meter",
         Moment(2037, 1, 29, 9, 0, 0),
         L"",
         L"monthly 29",
         {L"monthly: 29; " + MONTHS_BUT_FEBRUARY, L"monthly: Last; Feb"},
         {L"2037-01-29T09:00:00", L"2037-02-28T09:00:00", L"2037-03-29T09:00:00", L"2037-04-29T09:00:00"}},
        {"every month on day 15",
         REPEAT_MONTHLY,
         Moment(2036, 3, 15, 12, 0, 0),
         L"Water the plants",
         Moment(2036, 3, 15, 12, 0, 0),
         L"",
         L"monthly 15",
         {L"monthly: 15; every month"},
         {L"2036-03-15T12:00:00", L"2036-04-15T12:00:00", L"2036-05-15T12:00:00"}},
        {"every year on 29 February",
         REPEAT_YEARLY,
         Moment(2036, 2, 29, 10, 0, 0),
         L"Birthday",
         Moment(2036, 2, 29, 10, 0, 0),
         L"",
         L"yearly 02 29",
         {L"monthly: Last; Feb"},
         {L"2036-02-29T10:00:00", L"2037-02-28T10:00:00", L"2038-02-28T10:00:00", L"2039-02-28T10:00:00",
          L"2040-02-29T10:00:00"}},
        {"every year on 31 December",
         REPEAT_YEARLY,
         Moment(2036, 12, 31, 23, 0, 0),
         L"New year",
         Moment(2036, 12, 31, 23, 0, 0),
         L"",
         L"yearly 12 31",
         {L"monthly: 31; Dec"},
         {L"2036-12-31T23:00:00", L"2037-12-31T23:00:00"}},
    };
}

// A series chosen a few seconds ahead, whose moment passes while the message is typed: it starts
// at its next occurrence, tomorrow, and nothing warns.
SeriesCase PassedWhileTyping()
{
    SYSTEMTIME chosen = SecondsFromNow(ui::Scaled(2000) / 1000 + 2);
    SYSTEMTIME tomorrow = MinutesAfter(chosen, 24 * 60);
    SYSTEMTIME after = MinutesAfter(chosen, 2 * 24 * 60);
    return {"every day, its first moment passed while typing",
            REPEAT_DAILY,
            chosen,
            L"Too late today",
            tomorrow,
            L"",
            L"daily",
            {L"daily 1"},
            {BoundaryText(tomorrow), BoundaryText(after)},
            true};
}

// A series chosen on a day already past, as a user picks the day a routine began: it starts at its
// next occurrence, and nothing warns once a rule is chosen.
SeriesCase ChosenTenDaysAgo()
{
    static const wchar_t* const DAYS[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    SYSTEMTIME chosen = SecondsFromNow(-10 * 24 * 3600);
    chosen.wHour = 6;
    chosen.wMinute = 45;
    chosen.wSecond = 0;
    SYSTEMTIME first = MinutesAfter(chosen, 14 * 24 * 60);
    SYSTEMTIME next = MinutesAfter(chosen, 21 * 24 * 60);
    SeriesCase c = {"every week, chosen ten days ago",
                    REPEAT_WEEKLY,
                    chosen,
                    L"Water the plants",
                    first,
                    L"",
                    L"weekly",
                    {std::wstring(L"weekly 1: ") + DAYS[first.wDayOfWeek]},
                    {BoundaryText(first), BoundaryText(next)}};
    c.chosenInThePast = true;
    return c;
}

// The cases in three parts, each registered by each method in a test of its own (a script method
// takes a PowerShell or VBScript run per case): the first five rules (the two series on one day 31
// among them), the other five, and the two whose moment has passed.
enum SeriesPart { FIRST_RULES, OTHER_RULES, FROM_THE_PAST };

std::vector<SeriesCase> CasesOf(SeriesPart part)
{
    const std::vector<SeriesCase> all = Cases();
    if (part == FIRST_RULES) return std::vector<SeriesCase>(all.begin(), all.begin() + 5);
    if (part == OTHER_RULES) return std::vector<SeriesCase>(all.begin() + 5, all.end());
    return {PassedWhileTyping(), ChosenTenDaysAgo()};
}

struct SeriesRun {
    const char* name;
    int method;
    SeriesPart part;
};

class SeriesRegistration : public ::testing::TestWithParam<SeriesRun> {
protected:
    void TearDown() override
    {
        // The settings file beside this program holds the COM method again, as other tests expect.
        WriteTextFile(ui::TestFolder() + texts::INI_NAME, IniWithMethod("1").c_str());
    }

    // The calendar of this process, by the method given, schedules each case in turn.
    void ScheduleEach(int method, const std::vector<SeriesCase>& cases)
    {
        ASSERT_TRUE(scheduler_.Ok());
        for (const SeriesCase& c : cases)
            for (const wchar_t* suffix : {L"", L"-2"})
                DeleteFileW((scheduler_.Folder() + L"\\" + TaskName(c.first) + suffix + L".xml").c_str());
        WriteTextFile(ui::TestFolder() + texts::INI_NAME, IniWithMethod(std::to_string(method)).c_str());
        int result = -1;
        wchar_t tail[1] = {L'\0'};
        ui::UiThread thread([&] { result = RunProgram(GetModuleHandleW(NULL), tail); });
        HWND window = ui::WaitForThreadWindow(thread.Id(), texts::CALENDAR_CAPTION);
        ASSERT_TRUE(window);
        for (SeriesCase c : cases) {
            // A moment that is to pass while the message is typed is taken from the clock now.
            if (c.passesWhileTyping) c = PassedWhileTyping();
            SCOPED_TRACE(c.what);
            Schedule(window, thread.Id(), c);
            if (HasFatalFailure()) break;
            Check(c);
        }
        PostMessageW(window, WM_COMMAND, IDC_CLOSE, 0);
        EXPECT_TRUE(thread.Join());
        EXPECT_EQ(1, result);
        UnregisterClassW(L"calendarClass", GetModuleHandleW(NULL));
    }

    void Schedule(HWND window, DWORD threadId, const SeriesCase& c)
    {
        ASSERT_TRUE(ui::SetCalendarSelection(GetDlgItem(window, IDC_MONTHCAL),
                                             Date(c.chosen.wYear, c.chosen.wMonth, c.chosen.wDay)));
        ui::ClickItem(window, IDC_SAVE_START);
        ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(window, IDC_SCHEDULE); }));
        SYSTEMTIME time = {};
        GetLocalTime(&time);
        time.wHour = c.chosen.wHour;
        time.wMinute = c.chosen.wMinute;
        time.wSecond = c.chosen.wSecond;
        ASSERT_TRUE(ui::SetPickerTime(GetDlgItem(window, IDC_TIMEPICK), time));
        ui::ClickItem(window, IDC_SCHEDULE);
        HWND confirm = ui::WaitForThreadWindow(threadId, texts::CONFIRM_CAPTION);
        ASSERT_TRUE(confirm);
        if (c.chosenInThePast) {
            EXPECT_TRUE(GetDlgItem(confirm, IDC_CONFIRM_PASSED)) << "no word of the time past";
        }
        ui::Type(GetDlgItem(confirm, IDC_MESSAGE), c.message);
        ChooseRepeat(confirm, c.rule);
        if (c.passesWhileTyping)
            while (!HasPassed(c.chosen)) Sleep(200);
        ui::ClickItem(confirm, IDC_CONFIRMED);
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(GetCurrentProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text) << "and no other box before it";
        ui::CloseMessageBox(box);
        EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(window, IDC_SCHEDULE); }));
    }

    void Check(const SeriesCase& c)
    {
        const std::wstring name = TaskName(c.first) + c.nameSuffix;
        const std::wstring record = scheduler_.Record(name);
        ASSERT_NE(L"", record) << "no task " << testing::PrintToString(name);
        EXPECT_EQ(L"", TaskSchemaFaults(record));
        EXPECT_EQ(L"-" + DisplayTime(c.first) + L" " + c.words + L" -" + c.message,
                  scheduler_.Field(name, L"Actions/Exec/Arguments"));
        const struct {
            const wchar_t* path;
            const wchar_t* value;
        } fields[] = {
            {L"RegistrationInfo/Author", L"Orvanta"},       {L"Settings/Enabled", L"true"},
            {L"Settings/StartWhenAvailable", L"true"},      {L"Settings/DisallowStartIfOnBatteries", L"false"},
            {L"Settings/StopIfGoingOnBatteries", L"false"}, {L"Settings/MultipleInstancesPolicy", L"Parallel"},
            {L"Settings/ExecutionTimeLimit", L"PT0S"},      {L"Settings/DeleteExpiredTaskAfter", L"<absent>"},
            {L"Triggers/TimeTrigger", L"<absent>"},         {L"Triggers/LogonTrigger", L"<absent>"},
        };
        for (const auto& f : fields)
            EXPECT_EQ(f.value, scheduler_.Field(name, f.path)) << testing::PrintToString(f.path);
        EXPECT_EQ(std::wstring::npos, record.find(L"EndBoundary")) << "a series has no end";

        std::wstring triggers[8];
        size_t count = 0;
        CalendarTriggersOf(record, triggers, 8, &count);
        std::vector<std::wstring> described;
        for (size_t i = 0; i < count; ++i) {
            CalendarRule rule;
            EXPECT_TRUE(ReadCalendarRule(triggers[i], &rule)) << testing::PrintToString(triggers[i]);
            EXPECT_EQ(BoundaryText(c.first), BoundaryText(rule.start)) << "the start of trigger " << i + 1;
            EXPECT_TRUE(rule.enabled);
            described.push_back(Describe(rule));
        }
        EXPECT_EQ(c.triggers, described);
        EXPECT_EQ(c.runs, NextRunTimes(scheduler_, name, c.first, (int)c.runs.size()));
        // The stand-in starts it on its first occurrence, and not a second before.
        std::vector<std::wstring> due = TaskStubTasksDueAt(scheduler_.Folder().c_str(), c.first);
        EXPECT_NE(due.end(), std::find(due.begin(), due.end(), name));
        due = TaskStubTasksDueAt(scheduler_.Folder().c_str(), MinutesAfter(c.first, -24 * 60));
        EXPECT_EQ(due.end(), std::find(due.begin(), due.end(), name));

        std::vector<std::wstring> listed;
        EXPECT_HRESULT_SUCCEEDED(ListAlertTasks(NoteAlertName, &listed));
        EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), name)) << "not among the program's alerts";
    }

    StandInScheduler scheduler_;
};

}  // namespace

// Each part of the cases by each method: COM, VBScript (through the cmd stand-in), Windows
// PowerShell and PowerShell 7.
TEST_P(SeriesRegistration, RegistersEachCase)
{
    const SeriesRun& run = GetParam();
    std::unique_ptr<CmdStandIn> cmd;
    std::unique_ptr<PowerShellStandIns> powershell;
    if (run.method == 3) {
        cmd.reset(new CmdStandIn);
        ASSERT_TRUE(cmd->Ok());
    }
    if (run.method == 2 || run.method == 4) {
        powershell.reset(new PowerShellStandIns(run.method == 4, true));
        ASSERT_TRUE(powershell->Ok());
    }
    ScheduleEach(run.method, CasesOf(run.part));
}

INSTANTIATE_TEST_SUITE_P(Methods, SeriesRegistration,
                         ::testing::Values(SeriesRun{"ComFirstRules", 1, FIRST_RULES},
                                           SeriesRun{"ComOtherRules", 1, OTHER_RULES},
                                           SeriesRun{"ComFromThePast", 1, FROM_THE_PAST},
                                           SeriesRun{"VbScriptFirstRules", 3, FIRST_RULES},
                                           SeriesRun{"VbScriptOtherRules", 3, OTHER_RULES},
                                           SeriesRun{"VbScriptFromThePast", 3, FROM_THE_PAST},
                                           SeriesRun{"WindowsPowerShellFirstRules", 2, FIRST_RULES},
                                           SeriesRun{"WindowsPowerShellOtherRules", 2, OTHER_RULES},
                                           SeriesRun{"WindowsPowerShellFromThePast", 2, FROM_THE_PAST},
                                           SeriesRun{"PowerShell7FirstRules", 4, FIRST_RULES},
                                           SeriesRun{"PowerShell7OtherRules", 4, OTHER_RULES},
                                           SeriesRun{"PowerShell7FromThePast", 4, FROM_THE_PAST}),
                         [](const ::testing::TestParamInfo<SeriesRun>& info) { return std::string(info.param.name); });
