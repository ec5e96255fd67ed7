// What the user typed is what the alert shows: the Task Scheduler expands "%NAME%" of the user's
// environment in a task's arguments, so the argument text breaks every such pair with a mark that
// the readers take away again. By every method, in the alert, in "Pending Alerts" and after Snooze.
// And Snooze adds its span in UTC, so that the night the clock goes back does not lengthen it.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "app/alert_text.h"
#include "app/app_state.h"
#include "app/snooze.h"
#include "common/calendar_time.h"
#include "harness/calendar_app.h"
#include "harness/list_view.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "schedule/alert_arguments.h"
#include "harness/moment.h"

namespace {

const wchar_t kMark[] = L"\x2060";

// Variables Wine defines for every process, and so do Windows' user environments.
const wchar_t* const kDefined[] = {L"APPDATA", L"USERNAME", L"PATH"};

const wchar_t kTyped[] = L"Copy %APPDATA% to the stick, %USERNAME% %PATH% 100%";
// As the task holds it: a mark after each sign but the last.
const wchar_t kStored[] = L"Copy %\x2060"
                          L"APPDATA%\x2060 to the stick, %\x2060USERNAME%\x2060 %\x2060PATH%\x2060 100%";
const size_t kTimePartLength = 22;  // "-2035 03 10 09:15:00 -"

std::wstring Expanded(const std::wstring& text)
{
    std::vector<wchar_t> out(32768);
    DWORD n = ExpandEnvironmentStringsW(text.c_str(), out.data(), (DWORD)out.size());
    return n ? out.data() : L"<failed>";
}

std::wstring ArgumentsFor(const wchar_t* message)
{
    SYSTEMTIME day = Date(2035, 3, 10), time = Date(2035, 3, 10);
    time.wHour = 9;
    time.wMinute = 15;
    g_app.startDate = day;
    g_app.alertTime = time;
    BuildAlertRequest();
    wcscpy(g_request.messageW, message);
    wchar_t arguments[ALERT_ARGUMENTS_ROOM] = {};
    BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
    return arguments;
}

std::wstring WithoutMarks(std::wstring text)
{
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(L'\0');
    RemoveArgumentMarks(buffer.data());
    return buffer.data();
}

}  // namespace

// The argument text keeps every pair from expanding, reads as typed in the Task Scheduler's own
// view (the mark shows as nothing), and gives back exactly what was typed, a mark the user typed
// included.
TEST(TypedText, TheArgumentTextExpandsToNothingElseAndGivesBackWhatWasTyped)
{
    for (const wchar_t* name : kDefined) ASSERT_NE(0u, GetEnvironmentVariableW(name, NULL, 0)) << name;
    const struct {
        const wchar_t* typed;
        std::wstring stored;  // the message part of the argument text
    } cases[] = {
        {L"Copy %APPDATA% to the stick", L"Copy %" + std::wstring(kMark) + L"APPDATA% to the stick"},
        {L"%USERNAME%%PATH%", L"%\x2060USERNAME%\x2060%\x2060PATH%"},
        {L"%%PATH%%", L"%\x2060%\x2060PATH%\x2060%"},
        {L"50% off, then %PATH", L"50%\x2060 off, then %PATH"},
        {L"100%", L"100%"},
        {L"%", L"%"},
        {L"", L""},
        {L"no signs at all", L"no signs at all"},
        // Marks the user typed: one after a "%" gets another, so the reader's one comes off.
        {L"%\x2060PATH%", L"%\x2060\x2060PATH%"},
        {L"a %\x2060", L"a %\x2060\x2060"},
        {L"\x2060%\x2060\x2060%\x2060", L"\x2060%\x2060\x2060\x2060%\x2060\x2060"},
    };
    for (const auto& c : cases) {
        const std::wstring arguments = ArgumentsFor(c.typed);
        const std::wstring prefix = L"-2035 03 10 09:15:00 -";
        EXPECT_EQ(prefix + c.stored, arguments) << c.typed;
        EXPECT_EQ(arguments, Expanded(arguments)) << c.typed;
        EXPECT_EQ(prefix + c.typed, WithoutMarks(Expanded(arguments))) << c.typed;
    }
}

// Tasks registered before the mark hold the text as typed: they read as they always did.
TEST(TypedText, ArgumentTextsWithoutMarksReadAsBefore)
{
    const wchar_t* texts[] = {
        L"-2035 03 10 09:15:00 -Copy C:\\users\\me\\AppData to the stick",
        L"-2035 03 10 09:15:00 -100% %% %1 %NOT_A_VARIABLE%",
        L"-2035 03 10 09:15:00 -\x2060 alone, % \x2060 apart",
    };
    for (const wchar_t* text : texts) EXPECT_EQ(text, WithoutMarks(text));
}

// Through the program: an earlier version's task starts the alert with the text as typed, signs and
// all; the alert shows it as it always did.
TEST(TypedText, AnEarlierVersionsAlertShowsItsTextAsBefore)
{
    const wchar_t* messages[] = {L"100% %% %1 %NO_SUCH_VARIABLE% %", L"%%%"};
    for (const wchar_t* message : messages) {
        ui::Process alert;
        ASSERT_TRUE(alert.Start(ui::ProgramPath(), std::wstring(L"-2035 03 10 09:15:00 -") + message));
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        EXPECT_EQ(message, ui::ItemText(window, IDC_ALERT_TEXT));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit());
    }
}

// The alert as the Task Scheduler starts it, from a folder whose settings file names the method.
struct MethodCase {
    const char* name;
    int method;
    bool pwsh7;
};

class TypedTextRoad : public ::testing::TestWithParam<MethodCase> {
protected:
    // "Pending Alerts" from the calendar's system menu (Alt+Space, Up to its last item): its rows.
    std::vector<std::vector<std::wstring>> PendingRows()
    {
        ui::PressAltKey(app_.Window(), VK_SPACE);
        ui::WaitUntil([&] { return FindWindowW(L"#32768", NULL) != NULL; });
        ui::PressKey(app_.Window(), VK_UP);
        ui::PressKey(app_.Window(), VK_RETURN);
        HWND dialog = NULL;
        ui::WaitUntil([&] {
            return (dialog = ui::FindDialogWithControl(app_.ProcessId(), L"Pending Alerts", IDC_PENDING_LIST)) != NULL;
        });
        if (!dialog) return {{L"<no Pending Alerts dialog>"}};
        HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
        std::vector<std::vector<std::wstring>> rows;
        ui::WaitUntil([&] { return !(rows = ui::ListRows(list)).empty(); });
        ui::PressFocusedKey(dialog, VK_ESCAPE);
        ui::WaitForNoTopWindow(app_.ProcessId(), L"Pending Alerts");
        return rows;
    }

    // Starts the recorded task as the service does and returns the message its alert shows; the
    // alert stays open in alert_.
    std::wstring StartAndRead(const std::wstring& task)
    {
        if (scheduler_.StartTask(task, &alert_) != S_OK) return L"<not started>";
        window_ = ui::WaitForTopWindow(alert_.Id(), texts::ALERT_CAPTION);
        return window_ ? ui::ItemText(window_, IDC_ALERT_TEXT) : L"<no alert>";
    }

    StandInScheduler scheduler_;
    CmdStandIn cmd_;
    CalendarApp app_;
    ui::Process alert_;
    HWND window_ = NULL;
};

TEST_P(TypedTextRoad, TheAlertPendingAlertsAndSnoozeShowWhatWasTyped)
{
    const MethodCase& c = GetParam();
    for (const wchar_t* name : kDefined) ASSERT_NE(0u, GetEnvironmentVariableW(name, NULL, 0)) << name;
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    PowerShellStandIns powershell(c.pwsh7, true);
    ASSERT_TRUE(powershell.Ok());
    const std::string ini = IniWithMethod(std::to_string(c.method));
    ASSERT_TRUE(app_.Start(L"typed text",
                           [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); }));
    const SYSTEMTIME moment = DaysFromToday(40, 9, 15, 0);
    const std::wstring task = TaskName(moment);
    ASSERT_TRUE(app_.ScheduleAlert(moment, kTyped));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    ui::CloseMessageBox(box);
    EXPECT_EQ(texts::REGISTERED_TEXT, box.text);
    EXPECT_EQ(L"-" + DisplayTime(moment) + L" -" + kStored, scheduler_.Field(task, L"Actions/Exec/Arguments"));

    EXPECT_EQ((std::vector<std::vector<std::wstring>>{{DisplayTime(moment), L"Once", kTyped}}), PendingRows());
    EXPECT_EQ(1, app_.Close());

    EXPECT_EQ(kTyped, StartAndRead(task));
    ASSERT_TRUE(window_);
    ui::ClickItem(window_, IDC_SNOOZE);
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, alert_.WaitExit(60000));

    std::vector<std::wstring> names = scheduler_.TaskNames();
    ASSERT_EQ(1u, names.size()) << "the task that started the alert is left";
    const std::wstring snoozed = names[0];
    EXPECT_NE(task, snoozed);
    const std::wstring arguments = scheduler_.Field(snoozed, L"Actions/Exec/Arguments");
    ASSERT_LT(kTimePartLength, arguments.size()) << snoozed;
    EXPECT_EQ(kStored, arguments.substr(kTimePartLength)) << "the typed text again, marked once";
    EXPECT_EQ(kTyped, StartAndRead(snoozed));
    if (window_) ui::ClickItem(window_, IDC_THANKS);
    EXPECT_EQ(1, alert_.WaitExit());
    EXPECT_TRUE(scheduler_.TaskNames().empty()) << "the answered alert's task is left";
}

INSTANTIATE_TEST_SUITE_P(Methods, TypedTextRoad,
                         ::testing::Values(MethodCase{"Com", 1, false}, MethodCase{"PowerShell5", 2, false},
                                           MethodCase{"VbScript", 3, false}, MethodCase{"PowerShell7", 4, true}),
                         [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

namespace {

// Central European time: UTC+1, summer time UTC+2 from the last Sunday of March, 02:00, to the last
// Sunday of October, 03:00.
TIME_ZONE_INFORMATION Berlin()
{
    TIME_ZONE_INFORMATION zone = {};
    zone.Bias = -60;
    zone.StandardDate = Moment(0, 10, 5, 3, 0, 0);  // wDay 5: the last of the month; wDayOfWeek 0: Sunday
    zone.DaylightDate = Moment(0, 3, 5, 2, 0, 0);
    zone.DaylightBias = -60;
    return zone;
}

}  // namespace

// The span is as long in real time on the nights the clock changes as on any other.
TEST(SnoozeMoment, AddsTheSpanInUtcAcrossTheChangesOfTheClock)
{
    const TIME_ZONE_INFORMATION berlin = Berlin();
    const struct {
        const char* what;
        SYSTEMTIME utcNow;
        int minutes;
        SYSTEMTIME local;
    } cases[] = {
        {"02:55 summer time, the first time, into the hour again", Moment(2027, 10, 31, 0, 55, 0), 10,
         Moment(2027, 10, 31, 2, 5, 0)},
        {"02:30 summer time, an hour on", Moment(2027, 10, 31, 0, 30, 20), 60, Moment(2027, 10, 31, 2, 30, 20)},
        {"02:55 winter time, the second time", Moment(2027, 10, 31, 1, 55, 0), 10, Moment(2027, 10, 31, 3, 5, 0)},
        {"01:55 in spring, over the hour that is not", Moment(2027, 3, 28, 0, 55, 0), 10, Moment(2027, 3, 28, 3, 5, 0)},
        {"a summer day", Moment(2027, 7, 1, 10, 0, 0), 30, Moment(2027, 7, 1, 12, 30, 0)},
        {"new year's eve", Moment(2027, 12, 31, 23, 30, 59), 60, Moment(2028, 1, 1, 1, 30, 59)},
    };
    for (const auto& c : cases) {
        SYSTEMTIME now = c.utcNow;
        now.wMilliseconds = 999;
        SYSTEMTIME moment = SnoozeMoment(now, c.minutes, &berlin, NULL);
        EXPECT_EQ(DisplayTime(c.local), DisplayTime(moment)) << c.what;
        EXPECT_EQ(0, moment.wMilliseconds) << c.what;
    }
}

// On the night the clocks go back, 02:05 names two moments; it has passed only once the later one
// has. (The skipped hour of spring: ClockChange.AMomentInTheSkippedOrRepeatedHourHasNotPassedBeforeItComes.)
TEST(LocalMomentHasPassed, TakesTheLaterOfTheTwoMomentsOfTheRepeatedHour)
{
    const TIME_ZONE_INFORMATION berlin = Berlin();
    const struct {
        const char* what;
        SYSTEMTIME local;
        SYSTEMTIME utcNow;
        bool passed;
    } cases[] = {
        {"02:05 at 02:55 summer time: the winter 02:05 is to come", Moment(2027, 10, 31, 2, 5, 0),
         Moment(2027, 10, 31, 0, 55, 0), false},
        {"02:05 at 02:10 winter time", Moment(2027, 10, 31, 2, 5, 0), Moment(2027, 10, 31, 1, 10, 0), true},
        {"02:05 at 02:05 winter time, the same second", Moment(2027, 10, 31, 2, 5, 0), Moment(2027, 10, 31, 1, 5, 0),
         false},
        {"03:05 winter time at 02:55 winter time", Moment(2027, 10, 31, 3, 5, 0), Moment(2027, 10, 31, 1, 55, 0),
         false},
        {"a summer afternoon, an hour before in UTC terms", Moment(2027, 7, 1, 13, 0, 0), Moment(2027, 7, 1, 11, 30, 0),
         true},
        {"a summer afternoon, to come", Moment(2027, 7, 1, 13, 0, 0), Moment(2027, 7, 1, 10, 30, 0), false},
        {"a winter morning, to come", Moment(2027, 1, 5, 9, 0, 0), Moment(2027, 1, 5, 7, 59, 59), false},
        {"a winter morning, passed", Moment(2027, 1, 5, 9, 0, 0), Moment(2027, 1, 5, 8, 0, 1), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.passed, LocalMomentHasPassed(c.local, c.utcNow, &berlin)) << c.what;
}

namespace {

// Debian's libfaketime, which sets the clock of the Linux process that Wine runs a program in.
const wchar_t kFakeTimeLibrary[] = L"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const ULONGLONG kTicksPerSecond = 10000000ULL;

// The last Sunday of October of the year, at 00:55 UTC: 02:55 summer time in Berlin, five minutes
// before the clock goes back to 02:00.
SYSTEMTIME FiveToThreeOnTheAutumnNight(WORD year)
{
    SYSTEMTIME day = Moment(year, 10, 31, 0, 55, 0);
    FILETIME file;
    SystemTimeToFileTime(&day, &file);
    FileTimeToSystemTime(&file, &day);  // fills the day of the week
    TicksToSystemTime(SystemTimeToTicks(day) - day.wDayOfWeek * 24 * 3600 * kTicksPerSecond, &day);
    return day;
}

// Wine gives a program the zone (TZ) and the clock (libfaketime) of the Linux process it runs in,
// which the environment of a Windows parent does not reach: the alert is started by Linux's env,
// which a Windows program can start (its handle cannot be waited on), with the settings and then
// wine. The stand-in's folder goes along, since the program's Windows environment comes from there.
bool StartInLinuxEnvironment(const std::wstring& settings, const std::wstring& program, const std::wstring& tail)
{
    std::wstring line = L"env " + settings + L" /usr/bin/wine \"" + program + L"\" " + tail;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(L"Z:\\usr\\bin\\env", &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// The process of a window, ended when the holder goes if it still runs.
class WindowProcess {
public:
    explicit WindowProcess(HWND window)
    {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id);
    }
    ~WindowProcess()
    {
        if (!process_) return;
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
        CloseHandle(process_);
    }
    int WaitExit(DWORD timeoutMs)
    {
        DWORD code = 0;
        if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return -1000;
        return GetExitCodeProcess(process_, &code) ? (int)code : -1000;
    }

private:
    HANDLE process_ = NULL;
};

// Ends, as it goes, every process that runs the program file at this path: one started from Linux
// is in no job of the test's, and must not outlive the test, whatever its result.
class ProgramEnder {
public:
    explicit ProgramEnder(const std::wstring& path) : path_(path) {}
    ProgramEnder(const ProgramEnder&) = delete;
    ProgramEnder& operator=(const ProgramEnder&) = delete;
    ~ProgramEnder()
    {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return;
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                         entry.th32ProcessID);
            if (!process) continue;
            wchar_t image[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            if (QueryFullProcessImageNameW(process, 0, image, &size) && lstrcmpiW(image, path_.c_str()) == 0) {
                TerminateProcess(process, 1);
                WaitForSingleObject(process, ui::Scaled(5000));
            }
            CloseHandle(process);
        }
        CloseHandle(snapshot);
    }

private:
    std::wstring path_;
};

}  // namespace

// Through the program: the alert runs in Berlin's zone (Wine follows TZ) with its clock at 02:55
// summer time on the night the clock goes back, and is put off by 10 minutes: the new alert is at
// 02:05 winter time, 10 minutes later, not at 03:05, 70 minutes later, and its boundaries say
// winter time ("+01:00"), since 02:05 alone names both passes of the hour.
TEST(SnoozeAcrossTheClockChange, TenMinutesAtFiveToThreeOnTheAutumnNightAreTen)
{
    std::wstring library = std::wstring(L"Z:") + kFakeTimeLibrary;
    for (wchar_t& c : library)
        if (c == L'/') c = L'\\';
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(library.c_str())) << "libfaketime is not installed";
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    CalendarApp folder;
    const std::string ini = IniWithMethod("1");
    folder.Prepare(L"clock change",
                   [&](const std::wstring& where) { WriteTextFile(where + texts::INI_NAME, ini.c_str()); });

    SYSTEMTIME now = {};
    GetSystemTime(&now);
    const SYSTEMTIME night = FiveToThreeOnTheAutumnNight((WORD)(now.wYear + 1));
    const LONGLONG offset = (LONGLONG)(SystemTimeToTicks(night) - SystemTimeToTicks(now)) / (LONGLONG)kTicksPerSecond;
    const std::wstring settings = L"TZ=Europe/Berlin LD_PRELOAD=" + std::wstring(kFakeTimeLibrary) + L" FAKETIME=" +
                                  (offset < 0 ? L"" : L"+") + std::to_wstring(offset) +
                                  L" FAKETIME_DONT_FAKE_MONOTONIC=1 \"TASKSTUB_DIR=" + scheduler.Folder() + L"\"";
    ProgramEnder ender(folder.ProgramPath());
    ASSERT_TRUE(StartInLinuxEnvironment(settings, folder.ProgramPath(), L"-2035 03 10 09:15:00 -Set the clocks back"));
    HWND window = NULL;
    // A whole new Wine process from Linux, under libfaketime: its start takes longer than a window's.
    ASSERT_TRUE(
        ui::WaitUntil([&] { return (window = FindWindowW(L"AlertClass", texts::ALERT_CAPTION)) != NULL; }, 30000));
    WindowProcess alert(window);
    ASSERT_TRUE(ui::WaitUntil([&] { return GetDlgItem(window, IDC_SNOOZE) != NULL; }));
    ui::ClickItem(window, IDC_SNOOZE);
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, alert.WaitExit(60000));

    // The clock started at about 02:55 summer time and the alert was put off within two minutes:
    // 02:04 to 02:07 winter time, in the name, the start boundary and the time the alert will show.
    std::vector<std::wstring> names = scheduler.TaskNames();
    ASSERT_EQ(1u, names.size());
    const std::wstring arguments = scheduler.Field(names[0], L"Actions/Exec/Arguments");
    const std::wstring start = scheduler.Field(names[0], L"Triggers/TimeTrigger/StartBoundary");
    SCOPED_TRACE(arguments);
    SYSTEMTIME moment = {};
    int y, mo, d, h, mi, sec;
    ASSERT_EQ(6, swscanf(start.c_str(), L"%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &sec)) << start;
    moment = Moment((WORD)y, (WORD)mo, (WORD)d, (WORD)h, (WORD)mi, (WORD)sec);
    EXPECT_EQ(DisplayTime(night).substr(0, 10), DisplayTime(moment).substr(0, 10));
    EXPECT_EQ(2, h) << start;
    EXPECT_TRUE(mi >= 4 && mi <= 7) << start;
    // The boundaries name the moment in winter time, which the local time alone would leave open.
    EXPECT_EQ(L"+01:00", start.substr(19)) << start;
    const std::wstring end = scheduler.Field(names[0], L"Triggers/TimeTrigger/EndBoundary");
    EXPECT_EQ(L"+01:00", end.substr(19)) << end;
    EXPECT_EQ(TaskName(moment), names[0]);
    EXPECT_EQ(L"-" + DisplayTime(moment) + L" -", arguments.substr(0, kTimePartLength));
    EXPECT_EQ(L"Set the clocks back", arguments.substr(kTimePartLength));
}

namespace {

// The day of the n-th Sunday of a month (5: its last one).
WORD NthSunday(WORD year, WORD month, int n)
{
    int day = 1 + (7 - DayOfWeek(year, month, 1)) % 7 + (n - 1) * 7;
    while (day > DaysInMonth(year, month)) day -= 7;
    return (WORD)day;
}

// The alert started in a zone with its clock at a moment: its late line, "" when it has none.
std::wstring LateLineShown(const wchar_t* zone, const SYSTEMTIME& utcClock, const std::wstring& arguments)
{
    CalendarApp folder;
    folder.Prepare(L"clock change late", [](const std::wstring&) {});
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    const LONGLONG offset =
        (LONGLONG)(SystemTimeToTicks(utcClock) - SystemTimeToTicks(now)) / (LONGLONG)kTicksPerSecond;
    const std::wstring settings = L"TZ=" + std::wstring(zone) + L" LD_PRELOAD=" + std::wstring(kFakeTimeLibrary) +
                                  L" FAKETIME=" + (offset < 0 ? L"" : L"+") + std::to_wstring(offset) +
                                  L" FAKETIME_DONT_FAKE_MONOTONIC=1";
    if (!StartInLinuxEnvironment(settings, folder.ProgramPath(), arguments)) return L"<not started>";
    HWND window = NULL;
    if (!ui::WaitUntil([&] { return (window = FindWindowW(L"AlertClass", texts::ALERT_CAPTION)) != NULL; }))
        return L"<no alert>";
    WindowProcess alert(window);
    if (!ui::WaitUntil([&] { return IsWindowVisible(window) != FALSE; })) return L"<not shown>";
    HWND late = GetDlgItem(window, IDC_ALERT_LATE);
    return late ? ui::Text(late) : L"";
}

}  // namespace

// Through the program, in New York's zone with its clock on the nights of next year's changes: an
// alert of the hour that comes twice or of the skipped hour, shown when the Task Scheduler starts
// it, is on time, and one shown later counts the time that passed across the change.
TEST(LateLineAcrossTheClockChange, AnAlertOfTheChangingHoursShownWhenItStartsIsOnTime)
{
    std::wstring library = std::wstring(L"Z:") + kFakeTimeLibrary;
    for (wchar_t& c : library)
        if (c == L'/') c = L'\\';
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(library.c_str())) << "libfaketime is not installed";
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    const WORD year = (WORD)(now.wYear + 1);
    const WORD autumn = NthSunday(year, 11, 1), spring = NthSunday(year, 3, 2);
    // The display time of a time of day on a day of next year's month, as the argument text writes it.
    auto at = [&](WORD month, WORD day, const wchar_t* time) {
        wchar_t text[40];
        swprintf(text, 40, L"-%04u %02u %02u %ls ", (unsigned)year, (unsigned)month, (unsigned)day, time);
        return std::wstring(text);
    };
    const struct {
        const char* what;
        SYSTEMTIME utcClock;
        std::wstring arguments;
        const wchar_t* line;
    } cases[] = {
        {"put off to 01:05:04 standard time, shown at 01:05:34 standard time", Moment(year, 11, autumn, 6, 5, 34),
         at(11, autumn, L"01:05:04") + L"-Put off", L""},
        {"00:30 daylight time, shown at 01:31:30 standard time", Moment(year, 11, autumn, 6, 31, 30),
         at(11, autumn, L"00:30:00") + L"-Late", L"2 h 1 min late"},
        {"a daily 02:30 on the spring day, started at 03:00:30 daylight time", Moment(year, 3, spring, 7, 0, 30),
         at(3, spring, L"02:30:00 daily") + L"-Water", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::wstring(c.line), LateLineShown(L"America/New_York", c.utcClock, c.arguments))
            << c.what << ": " << std::string(c.arguments.begin(), c.arguments.end());
    }
}
