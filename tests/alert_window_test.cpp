// The alert window as the Task Scheduler opens it: Calendar.exe started with an alert command line;
// answered, the task that started it goes.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/alert_place.h"
#include "app/startup.h"
#include "harness/calendar_app.h"
#include "harness/import_table.h"
#include "harness/moment.h"
#include "harness/task_records.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"
#include "taskstub_client.h"

struct AlertCase {
    const wchar_t* tail;
    const wchar_t* time;
    const wchar_t* message;
};

TEST(AlertWindow, ShowsTimeAndMessageOfTheCommandLine)
{
    const AlertCase cases[] = {
        {L"-2026 12 24 18:00:00 -Buy bread", L"2026 12 24 18:00:00 ", L"Buy bread"},
        {L"-12:00 -Check the back-up", L"12:00 ", L"Check the back-up"},
        {L"-12:00 -", L"12:00 ", L"No message entered for this alert."},
        {L"hello", L"hello", L"No message entered for this alert."},
        {L"---", L"Alert Time:", L"Alert text message"},
    };
    for (const AlertCase& c : cases) {
        ui::Process alert;
        ASSERT_TRUE(alert.Start(ui::ProgramPath(), c.tail));
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window) << c.tail;
        EXPECT_EQ(c.time, ui::ItemText(window, IDC_ALERT_TIME)) << c.tail;
        EXPECT_EQ(c.message, ui::ItemText(window, IDC_ALERT_TEXT)) << c.tail;
        EXPECT_EQ(L"Alert:", ui::ItemText(window, IDC_ALERT_LABEL));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit()) << c.tail;
    }
}

TEST(AlertWindow, CutsLongTimeAndMessage)
{
    std::wstring time(60, L'7'), message(300, L'm');
    ui::Process alert;
    ASSERT_TRUE(alert.Start(ui::ProgramPath(), L"-" + time + L" -" + message));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_EQ(time.substr(0, 48), ui::ItemText(window, IDC_ALERT_TIME));
    EXPECT_EQ(message.substr(0, 198), ui::ItemText(window, IDC_ALERT_TEXT));
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert.WaitExit());
}

TEST(AlertWindow, IsTopmostAndEscapeLeavesItOpen)
{
    ui::Process alert;
    ASSERT_TRUE(alert.Start(ui::ProgramPath(), L"-10:00 -Stand up"));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ui::PressKey(GetDlgItem(window, IDC_THANKS), VK_ESCAPE);
    ui::PressKey(GetDlgItem(window, IDC_THANKS), VK_RETURN);  // "Thanks!" is not the default button
    EXPECT_TRUE(ui::HandlePosted(window)) << "the alert went away";
    EXPECT_TRUE(alert.Running());
    EXPECT_TRUE(IsWindowVisible(window));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, alert.WaitExit());
}

static std::vector<UINT> beeps;  // MessageBeep's arguments, in the order of the calls

static BOOL WINAPI RecordBeep(UINT type)
{
    beeps.push_back(type);
    return TRUE;
}

// Wine's MessageBeep cannot be heard, so the call is watched in this process's import table while
// the alert runs here as Calendar.exe runs it. A line of hyphens only leaves the template's texts
// and makes no sound.
TEST(AlertWindow, BeepsAsItShowsUnlessTheLineHoldsOnlyHyphens)
{
    ImportHook hook("user32.dll", "MessageBeep", (void*)RecordBeep);
    ASSERT_TRUE(hook.Installed()) << "nothing in this program calls MessageBeep";
    const HINSTANCE instance = GetModuleHandleW(NULL);
    const struct {
        const wchar_t* tail;
        std::vector<UINT> beeps;
    } cases[] = {
        {L"-2026 12 24 18:00:00 -Buy bread", {MB_ICONASTERISK}},
        {L"-12:00 -", {MB_ICONASTERISK}},
        {L"hello", {MB_ICONASTERISK}},
        {L"---", {}},
        {L"-", {}},
    };
    for (const auto& c : cases) {
        beeps.clear();
        std::wstring line = c.tail;  // the alert splits it in place
        int result = -1;
        ui::UiThread thread([&] { result = RunProgram(instance, &line[0]); });
        HWND window = ui::WaitForThreadWindow(thread.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window) << c.tail;
        ui::ClickItem(window, IDC_THANKS);
        ASSERT_TRUE(thread.Join()) << c.tail;
        UnregisterClassW(L"AlertClass", instance);  // each run registers the alert's class anew
        EXPECT_EQ(1, result) << c.tail;
        EXPECT_EQ(c.beeps, beeps) << c.tail;
    }
}

namespace {

// "Copy %APPDATA% now" as the task holds it: the registration puts a word joiner after a "%" that
// another follows, so that the Task Scheduler expands nothing.
const wchar_t kMarkedMessage[] = L"Copy %\x2060"
                                 L"APPDATA% now";
const wchar_t kShownMessage[] = L"Copy %APPDATA% now";
const wchar_t kOtherProgram[] = L"C:\\Contoso\\Calendar.exe";

struct StoredTask {
    const wchar_t* name;
    const wchar_t* author;
    const wchar_t* arguments;
};

std::wstring Arguments(const wchar_t* time)
{
    return L"-" + std::wstring(time) + L" -" + kMarkedMessage;
}

class AnsweredAlert : public ::testing::Test {
protected:
    void TearDown() override { SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", NULL); }

    void Store(const StoredTask& stored)
    {
        std::wstring program = ui::ProgramPath();
        const wchar_t* commands[] = {stored.author[0] == L'O' ? program.c_str() : kOtherProgram};
        const wchar_t* arguments[] = {stored.arguments};
        ForeignTask task = {stored.author, L"2035-03-10T09:15:00", L"2035-04-09T09:15:00", true, false, 1, commands,
                            arguments};
        static wchar_t xml[8192];
        ASSERT_TRUE(BuildForeignTaskXml(task, xml, 8192));
        ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), stored.name, xml));
    }

    // The task started as the Task Scheduler starts it, showing the message as typed.
    HWND Start(const wchar_t* task)
    {
        if (scheduler_.StartTask(task, &alert_) != S_OK) return NULL;
        HWND window = ui::WaitForTopWindow(alert_.Id(), texts::ALERT_CAPTION);
        if (window) {
            EXPECT_EQ(kShownMessage, ui::ItemText(window, IDC_ALERT_TEXT));
        }
        return window;
    }

    // A series of the program's, its calendar trigger from the moment.
    void StoreSeries(const wchar_t* name, const SYSTEMTIME& start, const std::wstring& schedule,
                     const std::wstring& arguments)
    {
        std::wstring xml = SeriesTaskXml(ui::ProgramPath(), start, schedule, arguments);
        ASSERT_FALSE(xml.empty());
        ASSERT_EQ(L"", TaskSchemaFaults(xml));
        ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), name, xml.c_str()));
    }

    std::vector<std::wstring> SortedTaskNames() const
    {
        std::vector<std::wstring> names = scheduler_.TaskNames();
        std::sort(names.begin(), names.end());
        return names;
    }

    StandInScheduler scheduler_;
    ui::Process alert_;
};

}  // namespace

// The alert registered twice under two names, a task of another program with the same arguments and
// an alert of the same message at another moment: "Thanks!" deletes the one task that started it.
TEST_F(AnsweredAlert, ThanksDeletesTheTaskThatStartedItAndNoOther)
{
    ASSERT_TRUE(scheduler_.Ok());
    const std::wstring same = Arguments(L"2035 03 10 09:15:00");
    const std::wstring otherMoment = Arguments(L"2035 03 11 09:15:00");
    const StoredTask stored[] = {
        {L"20350310091500", L"Orvanta", same.c_str()},
        {L"20350310091500-2", L"Orvanta", same.c_str()},
        {L"20350310091500-3", L"Contoso", same.c_str()},
        {L"20350311091500", L"Orvanta", otherMoment.c_str()},
    };
    for (const StoredTask& s : stored) ASSERT_NO_FATAL_FAILURE(Store(s));
    HWND window = Start(L"20350310091500-2");
    ASSERT_TRUE(window);
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert_.WaitExit());
    EXPECT_EQ((std::vector<std::wstring>{L"20350310091500", L"20350310091500-3", L"20350311091500"}),
              SortedTaskNames());
}

// An occurrence answered, the series goes on: "Thanks!" on an occurrence of each series, started as
// the service starts it when its calendar trigger fires, leaves every task, the series' own among them,
// and so does a one-shot alert of the series' start and message.
TEST_F(AnsweredAlert, ThanksOnAnOccurrenceLeavesTheSeries)
{
    ASSERT_TRUE(scheduler_.Ok());
    const std::wstring monthly = L"-2026 01 31 09:15:00 monthly 31 -" + std::wstring(kMarkedMessage);
    const std::wstring daily = L"-2026 01 31 10:15:00 daily -" + std::wstring(kMarkedMessage);
    const std::wstring once = Arguments(L"2026 01 31 09:15:00");
    ASSERT_NO_FATAL_FAILURE(StoreSeries(L"20260131091500", Moment(2026, 1, 31, 9, 15, 0),
                                        L"<ScheduleByMonth><DaysOfMonth><Day>31</Day><Day>Last</Day></DaysOfMonth>"
                                        L"<Months><January /><February /><March /><April /><May /><June /><July />"
                                        L"<August /><September /><October /><November /><December /></Months>"
                                        L"</ScheduleByMonth>",
                                        monthly));
    ASSERT_NO_FATAL_FAILURE(StoreSeries(L"20260131101500", Moment(2026, 1, 31, 10, 15, 0),
                                        L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>", daily));
    ASSERT_NO_FATAL_FAILURE(Store({L"20260131091500-2", L"Orvanta", once.c_str()}));
    const std::vector<std::wstring> stored = SortedTaskNames();
    ASSERT_EQ(3u, stored.size());
    const struct {
        SYSTEMTIME occurrence;
        const wchar_t* series;
    } cases[] = {
        {Moment(2026, 11, 30, 9, 15, 0), L"20260131091500"},
        {Moment(2026, 12, 1, 10, 15, 0), L"20260131101500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        std::vector<std::unique_ptr<ui::Process>> started;
        ASSERT_EQ(std::vector<std::wstring>{c.series}, scheduler_.CalendarMomentComes(c.occurrence, &started));
        ASSERT_EQ(1u, started.size());
        HWND window = ui::WaitForTopWindow(started[0]->Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        EXPECT_EQ(kShownMessage, ui::ItemText(window, IDC_ALERT_TEXT));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, started[0]->WaitExit());
        EXPECT_EQ(stored, SortedTaskNames());
    }
}

// The Task Scheduler refuses the deletion: the alert closes all the same, without a box, and its
// task stays, disabled, so that no trigger brings the answered alert back.
TEST_F(AnsweredAlert, ARefusedDeletionStillClosesTheAlert)
{
    ASSERT_TRUE(scheduler_.Ok());
    const std::wstring arguments = Arguments(L"2035 03 10 09:15:00");
    ASSERT_NO_FATAL_FAILURE(Store({L"20350310091500", L"Orvanta", arguments.c_str()}));
    SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", L"20350310091500=80070005");
    HWND window = Start(L"20350310091500");
    ASSERT_TRUE(window);
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert_.WaitExit()) << "the alert stayed";
    EXPECT_EQ((std::vector<std::wstring>{L"20350310091500"}), SortedTaskNames());
    EXPECT_EQ(L"false", scheduler_.Field(L"20350310091500", L"Settings/Enabled"));
}

// The local moment this many seconds before now, to the second.
static SYSTEMTIME LocalSecondsAgo(LONGLONG seconds)
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks = {{now.dwLowDateTime, now.dwHighDateTime}};
    ticks.QuadPart -= (ULONGLONG)(seconds * 10000000);
    FILETIME then = {ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc = {}, local = {};
    FileTimeToSystemTime(&then, &utc);
    SystemTimeToTzSpecificLocalTime(NULL, &utc, &local);
    local.wMilliseconds = 0;
    return local;
}

// A moment as the request writes the alert's time.
static std::wstring TimeText(const SYSTEMTIME& local)
{
    wchar_t text[40] = {};
    swprintf(text, 40, L"%.4d %.2d %.2d %.2d:%.2d:%.2d", local.wYear, local.wMonth, local.wDay, local.wHour,
             local.wMinute, local.wSecond);
    return text;
}

// The alert's time for a moment this many seconds before now, in local time, as the request writes it.
static std::wstring TimeSecondsAgo(LONGLONG seconds)
{
    return TimeText(LocalSecondsAgo(seconds));
}

static RECT ItemPlace(HWND dialog, int id)
{
    RECT place = {};
    GetWindowRect(GetDlgItem(dialog, id), &place);
    MapWindowPoints(NULL, dialog, (POINT*)&place, 2);
    return place;
}

// Started late (as the Task Scheduler starts a missed task), the alert says how late under its time,
// which stays the time the user set; on time, or early, it says nothing more. Each moment lies some
// seconds past a whole minute, so a slow start does not change the line.
TEST(AlertWindow, LateAlertSaysHowLateUnderItsTime)
{
    const LONGLONG MINUTE = 60, HOUR = 60 * MINUTE, DAY = 24 * HOUR;
    const struct {
        LONGLONG secondsAgo;
        const wchar_t* line;  // NULL: no late line
    } cases[] = {
        {25 * MINUTE + 5, L"25 min late"},
        {2 * HOUR + 10 * MINUTE + 5, L"2 h 10 min late"},
        {3 * DAY + 4 * HOUR + 20 * MINUTE, L"3 days 4 h late"},
        {DAY + 30 * MINUTE, L"1 day late"},
        {0, NULL},
        {-DAY, NULL},
    };
    for (const auto& c : cases) {
        std::wstring time = TimeSecondsAgo(c.secondsAgo) + L" ";
        SCOPED_TRACE(time);
        ui::Process alert;
        ASSERT_TRUE(alert.Start(ui::ProgramPath(), L"-" + time + L"-Call the garage"));
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        EXPECT_EQ(time, ui::ItemText(window, IDC_ALERT_TIME));
        EXPECT_EQ(L"Call the garage", ui::ItemText(window, IDC_ALERT_TEXT));
        HWND late = GetDlgItem(window, IDC_ALERT_LATE);
        if (!c.line) {
            EXPECT_FALSE(late) << "a late line on an alert on time: " << ui::Text(late);
        } else {
            ASSERT_TRUE(late) << "no late line";
            EXPECT_EQ(c.line, ui::Text(late));
            EXPECT_TRUE(IsWindowVisible(late));
            // Under the time, above the message, and everything inside the window.
            RECT timePlace = ItemPlace(window, IDC_ALERT_TIME), latePlace = ItemPlace(window, IDC_ALERT_LATE);
            RECT textPlace = ItemPlace(window, IDC_ALERT_TEXT), client = {};
            GetClientRect(window, &client);
            EXPECT_GE(latePlace.top, timePlace.bottom);
            EXPECT_EQ(latePlace.left, timePlace.left);
            EXPECT_LE(latePlace.bottom, textPlace.top);
            const int below[] = {IDC_ALERT_TEXT, IDC_THANKS, IDC_SNOOZE};
            for (int id : below) {
                RECT place = ItemPlace(window, id);
                EXPECT_LE(place.bottom, client.bottom) << id;
                EXPECT_LE(place.right, client.right) << id;
                EXPECT_GE(place.top, textPlace.top) << id;
            }
        }
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit());
    }
}

// The moment whole days earlier (later when negative), at its time of day.
static SYSTEMTIME DaysBefore(const SYSTEMTIME& moment, int days)
{
    return MinutesAfter(moment, -24LL * 60 * days);
}

// The moment's time of day on another day.
static SYSTEMTIME OnDay(const SYSTEMTIME& moment, WORD year, WORD month, WORD day)
{
    SYSTEMTIME on = moment;
    on.wYear = year;
    on.wMonth = month;
    on.wDay = day;
    return MinutesAfter(on, 0);  // its weekday right
}

// The last day of a month: the day before the first of the next.
static WORD LastDayOf(WORD year, WORD month)
{
    SYSTEMTIME first = month == 12 ? Moment(year + 1, 1, 1) : Moment(year, month + 1, 1);
    return DaysBefore(first, 1).wDay;
}

// The late line of an alert whose moment is `occurrence` when the moment `m` was 25 min 5 s ago: from a
// day on, days and hours, the minutes dropped and a zero hours part left out. Counted in UTC, so a
// change of the clock between the two counts as it passed.
static std::wstring LateLineFrom(const SYSTEMTIME& occurrence, const SYSTEMTIME& m)
{
    SYSTEMTIME fromUtc = {}, toUtc = {};
    TzSpecificLocalTimeToSystemTime(NULL, &occurrence, &fromUtc);
    TzSpecificLocalTimeToSystemTime(NULL, &m, &toUtc);
    FILETIME from = {}, to = {};
    SystemTimeToFileTime(&fromUtc, &from);
    SystemTimeToFileTime(&toUtc, &to);
    ULARGE_INTEGER x = {{from.dwLowDateTime, from.dwHighDateTime}}, y = {{to.dwLowDateTime, to.dwHighDateTime}};
    long long seconds = (long long)(y.QuadPart - x.QuadPart) / 10000000 + 25 * 60 + 5;
    long long days = seconds / 86400, hours = seconds % 86400 / 3600;
    if (days == 0 && hours == 0) return std::to_wstring(seconds / 60) + L" min late";
    std::wstring line = std::to_wstring(days) + (days == 1 ? L" day" : L" days");
    if (hours) line += L" " + std::to_wstring(hours) + L" h";
    return line + L" late";
}

// An occurrence of a series shows its own date and time, the latest occurrence not after now, and is
// late by it rather than by the series' start; a series started before its start shows the start. The
// occurrences lie 25 minutes (the weekly one 2 h 10 min) and some seconds before the clock as the test
// runs, or whole days before that, worked out by hand: a weekly one started 10 days ago 3 days ago; a weekday series on
// a Saturday or Sunday falls back to Friday; day 31 on the last day of the month before, unless today is the month's
// last; 29 February on this year's last day of February once it has passed, else on last year's.
TEST(AlertWindow, AnOccurrenceShowsItsOwnTimeAndIsLateByIt)
{
    // Through FILETIME and back, so that the weekday is right.
    const SYSTEMTIME m = MinutesAfter(LocalSecondsAgo(25 * 60 + 5), 0);
    const SYSTEMTIME w = LocalSecondsAgo(2 * 3600 + 10 * 60 + 5);
    const int weekend = m.wDayOfWeek == 0 ? 2 : m.wDayOfWeek == 6 ? 1 : 0;
    const SYSTEMTIME weekday = DaysBefore(m, weekend);
    const SYSTEMTIME monthEnd = m.wDay == LastDayOf(m.wYear, m.wMonth) ? m : DaysBefore(m, m.wDay);
    const WORD februaryEnd = LastDayOf(m.wYear, 2);
    const SYSTEMTIME leapDay = m.wMonth > 2 || (m.wMonth == 2 && m.wDay == februaryEnd)
                                   ? OnDay(m, m.wYear, 2, februaryEnd)
                                   : OnDay(m, m.wYear - 1, 2, LastDayOf(m.wYear - 1, 2));
    const SYSTEMTIME early = DaysBefore(m, -2);
    const struct {
        const wchar_t* words;
        SYSTEMTIME start;
        SYSTEMTIME shown;
        std::wstring late;  // "": no late line
    } cases[] = {
        {L"daily", DaysBefore(m, 3), m, L"25 min late"},
        {L"weekly", DaysBefore(w, 14), w, L"2 h 10 min late"},
        {L"weekly", DaysBefore(m, 10), DaysBefore(m, 3), LateLineFrom(DaysBefore(m, 3), m)},
        {L"weekdays", DaysBefore(weekday, 7), weekday, LateLineFrom(weekday, m)},
        {L"monthly 31", OnDay(m, m.wYear - 1, 1, 31), monthEnd, LateLineFrom(monthEnd, m)},
        {L"yearly 02 29", OnDay(m, 2024, 2, 29), leapDay, LateLineFrom(leapDay, m)},
        {L"daily", early, early, L""},
    };
    for (const auto& c : cases) {
        const std::wstring arguments = L"-" + TimeText(c.start) + L" " + c.words + L" -Pay rent";
        SCOPED_TRACE(arguments);
        ui::Process alert;
        ASSERT_TRUE(alert.Start(ui::ProgramPath(), arguments));
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        EXPECT_EQ(TimeText(c.shown) + L" ", ui::ItemText(window, IDC_ALERT_TIME));
        EXPECT_EQ(L"Pay rent", ui::ItemText(window, IDC_ALERT_TEXT));
        HWND late = GetDlgItem(window, IDC_ALERT_LATE);
        if (c.late.empty()) {
            EXPECT_FALSE(late) << "a late line on an alert started early: " << ui::Text(late);
        } else {
            ASSERT_TRUE(late) << "no late line";
            EXPECT_EQ(c.late, ui::Text(late));
            EXPECT_TRUE(IsWindowVisible(late));
        }
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit());
    }
}

// Where the alert goes on the monitor that holds the pointer: where it is on the primary, counted
// from the work area's corner, and pushed back inside a work area it would leave.
TEST(AlertPlace, KeepsItsPlaceInTheWorkAreaOfThePointersMonitor)
{
    const RECT primary = {0, 0, 1920, 1040};  // a taskbar along the bottom
    const struct {
        const char* monitor;
        RECT window;
        RECT primaryWork;
        RECT targetWork;
        POINT place;
    } cases[] = {
        {"the primary itself", {9, 27, 220, 150}, primary, primary, {9, 27}},
        {"right of the primary", {9, 27, 220, 150}, primary, {1920, 0, 3840, 1040}, {1929, 27}},
        {"left of it, taskbar at the top", {9, 27, 220, 150}, primary, {-1280, 40, 0, 1024}, {-1271, 67}},
        {"above it", {9, 27, 220, 150}, primary, {0, -900, 1600, -40}, {9, -873}},
        {"taskbar on the primary's left", {109, 27, 320, 150}, {100, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {1929, 27}},
        {"too small for its place", {300, 200, 451, 323}, primary, {1920, 0, 2120, 300}, {1969, 177}},
        {"smaller than the window", {9, 27, 220, 150}, primary, {1920, 0, 2020, 100}, {1920, 0}},
    };
    for (const auto& c : cases) {
        POINT place = PlaceInWorkArea(c.window, c.primaryWork, c.targetWork);
        EXPECT_EQ(c.place.x, place.x) << c.monitor;
        EXPECT_EQ(c.place.y, place.y) << c.monitor;
    }
}

namespace {

typedef UINT_PTR(WINAPI* SetTimerFunction)(HWND, UINT_PTR, UINT, TIMERPROC);
typedef DWORD(WINAPI* GetTickCountFunction)();
typedef BOOL(WINAPI* GetMonitorInfoWFunction)(HMONITOR, MONITORINFO*);
typedef HMONITOR(WINAPI* MonitorFromPointFunction)(POINT, DWORD);

struct TimerCall {
    HWND window;
    UINT_PTR id;
    UINT elapse;
};

CRITICAL_SECTION recordLock;
std::vector<TimerCall> timerCalls;
std::vector<FLASHWINFO> flashCalls;
volatile LONG beepCount;
SetTimerFunction realSetTimer;
GetTickCountFunction realGetTickCount;
DWORD alertThread;
volatile DWORD alertClock;  // what GetTickCount says on the alert's thread

// Timers of a minute or more are the test's to fire; shorter ones run as they would.
UINT_PTR WINAPI RecordSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    EnterCriticalSection(&recordLock);
    timerCalls.push_back(TimerCall{window, id, elapse});
    LeaveCriticalSection(&recordLock);
    if (elapse >= 60000) return id;
    return realSetTimer(window, id, elapse, procedure);
}

BOOL WINAPI RecordFlash(FLASHWINFO* info)
{
    EnterCriticalSection(&recordLock);
    flashCalls.push_back(*info);
    LeaveCriticalSection(&recordLock);
    return TRUE;
}

BOOL WINAPI CountBeep(UINT)
{
    InterlockedIncrement(&beepCount);
    return TRUE;
}

volatile LONG alertClockReads;  // how often the alert's thread read it

// The alert's thread reads a clock the test moves; every other thread the real one.
DWORD WINAPI HeldTickCount()
{
    if (alertThread && GetCurrentThreadId() == alertThread) {
        InterlockedIncrement(&alertClockReads);
        return alertClock;
    }
    return realGetTickCount();
}

// The alert run in this process as Calendar.exe runs it, its calls to the system watched: the
// beeps, the flash, the timers it asks for and the clock it reads.
class AlertCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeCriticalSection(&recordLock);
        timerCalls.clear();
        flashCalls.clear();
        beepCount = 0;
        alertThread = 0;
        alertClock = 7000000;
        beep_.reset(new ImportHook("user32.dll", "MessageBeep", (void*)CountBeep));
        flash_.reset(new ImportHook("user32.dll", "FlashWindowEx", (void*)RecordFlash));
        timer_.reset(new ImportHook("user32.dll", "SetTimer", (void*)RecordSetTimer));
        clock_.reset(new ImportHook("kernel32.dll", "GetTickCount", (void*)HeldTickCount));
        ASSERT_TRUE(beep_->Installed());
        ASSERT_TRUE(flash_->Installed()) << "nothing in this program calls FlashWindowEx";
        ASSERT_TRUE(timer_->Installed()) << "nothing in this program calls SetTimer";
        ASSERT_TRUE(clock_->Installed()) << "nothing in this program calls GetTickCount";
        realSetTimer = (SetTimerFunction)timer_->Original();
        realGetTickCount = (GetTickCountFunction)clock_->Original();
    }

    void TearDown() override
    {
        if (window_ && IsWindow(window_)) PostMessageW(window_, WM_CLOSE, 0, 0);
        if (thread_) EXPECT_TRUE(thread_->Join());
        thread_.reset();
        UnregisterClassW(L"AlertClass", GetModuleHandleW(NULL));
        clock_.reset();
        timer_.reset();
        flash_.reset();
        beep_.reset();
        DeleteCriticalSection(&recordLock);
    }

    bool Start(const wchar_t* tail)
    {
        line_ = tail;
        thread_.reset(new ui::UiThread([this] {
            alertThread = GetCurrentThreadId();
            result_ = RunProgram(GetModuleHandleW(NULL), &line_[0]);
        }));
        window_ = ui::WaitForThreadWindow(thread_->Id(), texts::ALERT_CAPTION);
        return window_ != NULL;
    }

    // The alert in front with the focus where it puts it, on "Thanks!".
    bool InFront()
    {
        SetForegroundWindow(window_);
        return ui::WaitUntil(
            [&] { return GetForegroundWindow() == window_ && ui::FocusOfWindowThread(window_) == Item(IDC_THANKS); });
    }

    HWND Item(int id) { return GetDlgItem(window_, id); }

    // Tab from the keyboard; true once the focus is on the control: every key typed before it has
    // been handled then.
    bool TabTo(int id)
    {
        ui::TapKey(VK_TAB);
        return ui::WaitUntil(
                   [&] { return IsWindow(window_) && Item(id) && ui::FocusOfWindowThread(window_) == Item(id); }) &&
               IsWindowVisible(window_);
    }

    bool Ended() { return thread_->Join(ui::DEFAULT_WAIT_MS); }

    static std::vector<TimerCall> Timers()
    {
        EnterCriticalSection(&recordLock);
        std::vector<TimerCall> calls = timerCalls;
        LeaveCriticalSection(&recordLock);
        return calls;
    }

    std::wstring line_;
    int result_ = -1;
    HWND window_ = NULL;
    std::unique_ptr<ImportHook> beep_, flash_, timer_, clock_;
    std::unique_ptr<ui::UiThread> thread_;
};

// In its first second Enter, Space and Escape, typed for another window as the alert takes the
// focus, do nothing on any of its controls; once the second is over the keys work as ever.
TEST_F(AlertCalls, KeysDoNothingInTheFirstSecond)
{
    ASSERT_TRUE(Start(L"-2035 03 10 09:15:00 -Stand up"));
    ASSERT_TRUE(InFront());
    const WORD keys[] = {VK_ESCAPE, VK_RETURN, VK_SPACE};
    for (WORD key : keys) ui::TapKey(key);
    ASSERT_TRUE(TabTo(IDC_SNOOZE)) << "the alert went away";
    for (WORD key : keys) ui::TapKey(key);
    ASSERT_TRUE(TabTo(IDC_ALERT_TEXT)) << "the alert went away";
    for (WORD key : keys) ui::TapKey(key);
    ASSERT_TRUE(TabTo(IDC_THANKS)) << "the alert went away";
    EXPECT_EQ(L"Stand up", ui::ItemText(window_, IDC_ALERT_TEXT)) << "the keys reached the message";
    EXPECT_TRUE(IsWindowVisible(window_));

    alertClock += 999;
    ui::TapKey(VK_SPACE);
    ASSERT_TRUE(TabTo(IDC_SNOOZE)) << "answered before the second was over";

    alertClock += 1;  // the second is over: Escape leaves the alert open, Space on "Thanks!" answers it
    ASSERT_TRUE(TabTo(IDC_ALERT_TEXT));
    ASSERT_TRUE(TabTo(IDC_THANKS));
    ui::TapKey(VK_ESCAPE);
    ASSERT_TRUE(TabTo(IDC_SNOOZE)) << "Escape ended the alert";
    ASSERT_TRUE(TabTo(IDC_ALERT_TEXT));
    ASSERT_TRUE(TabTo(IDC_THANKS));
    ui::TapKey(VK_SPACE);
    ASSERT_TRUE(Ended()) << "Space on \"Thanks!\" did nothing after the first second";
    EXPECT_EQ(1, result_);
}

// One step of the user's keyboard: a key going down or up, or (key 0) the alert's clock moving on
// by some milliseconds once the alert has judged the keys before it.
struct KeyStep {
    WORD key;
    bool down;
    DWORD later;
};

// Another program's window, on a thread of its own, that takes the focus from the alert.
class OtherProgram {
public:
    OtherProgram() : thread_([] { MessageBoxW(NULL, L"Working here", L"Other program", MB_OK); }) {}
    bool TakeFocus()
    {
        window_ = ui::WaitForThreadWindow(thread_.Id(), L"Other program");
        if (!window_) return false;
        SetForegroundWindow(window_);
        return ui::WaitUntil([&] { return GetForegroundWindow() == window_; });
    }
    // Its window closes, and the focus goes back to the alert.
    bool Close()
    {
        PostMessageW(window_, WM_COMMAND, IDOK, 0);
        return thread_.Join();
    }

private:
    ui::UiThread thread_;
    HWND window_ = NULL;
};

// Keys typed for another window as the alert takes the focus neither answer it nor close it nor open
// its window menu: when it appears, when it takes the focus only seconds later (another program's
// window in front of it closes), and when a key pressed in the guard's second is held past it. The
// guard runs for a second from each time the alert becomes the active window; afterwards a new Space
// on "Thanks!" answers it.
TEST_F(AlertCalls, KeysForAnotherWindowNeitherAnswerNorCloseIt)
{
    const std::vector<KeyStep> altF4 = {{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}};
    const std::vector<KeyStep> altSpace = {{VK_MENU, true}, {VK_SPACE, true}, {VK_SPACE, false}, {VK_MENU, false}};
    const struct {
        const char* what;
        bool focusLate;  // another program has the focus for 5 s of the alert's clock first
        std::vector<KeyStep> steps;
    } cases[] = {
        {"Space as the focus comes late", true, {{VK_SPACE, true}, {VK_SPACE, false}}},
        {"Enter and Escape as the focus comes late",
         true,
         {{VK_RETURN, true}, {VK_RETURN, false}, {VK_ESCAPE, true}, {VK_ESCAPE, false}}},
        {"Alt+F4 as the focus comes late", true, altF4},
        {"Alt+F4 as it appears", false, altF4},
        {"Alt+Space as it appears", false, altSpace},
        {"Space held past the second",
         false,
         {{VK_SPACE, true}, {0, false, 1500}, {VK_SPACE, true}, {VK_SPACE, true}, {VK_SPACE, true}, {VK_SPACE, false}}},
        {"Space held past the second as the focus comes late",
         true,
         {{VK_SPACE, true}, {VK_SPACE, true}, {0, false, 3000}, {VK_SPACE, true}, {VK_SPACE, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Start(L"-2035 03 10 09:15:00 -Stand up"));
        ASSERT_TRUE(InFront());
        if (c.focusLate) {
            OtherProgram other;
            ASSERT_TRUE(other.TakeFocus());
            alertClock += 5000;
            ASSERT_TRUE(other.Close());
            ASSERT_TRUE(InFront());
        }
        // Once Tab has gone round, the alert has taken its activation, and the clock reads that
        // follow are the keys'.
        ASSERT_TRUE(TabTo(IDC_SNOOZE) && TabTo(IDC_ALERT_TEXT) && TabTo(IDC_THANKS));
        LONG readsBefore = alertClockReads;
        for (const KeyStep& step : c.steps) {
            if (step.key) {
                readsBefore = alertClockReads;
                ui::SendKeys({{step.key, step.down}});
                continue;
            }
            ASSERT_TRUE(ui::WaitUntil([&] { return alertClockReads != readsBefore; })) << "the key was not judged";
            alertClock += step.later;
        }
        ASSERT_TRUE(TabTo(IDC_SNOOZE)) << "the keys ended the alert (result " << result_ << ") or opened its menu";
        EXPECT_EQ(L"Stand up", ui::ItemText(window_, IDC_ALERT_TEXT));

        alertClock += 1000;
        ASSERT_TRUE(TabTo(IDC_ALERT_TEXT));
        ASSERT_TRUE(TabTo(IDC_THANKS));
        ui::TapKey(VK_SPACE);
        ASSERT_TRUE(Ended()) << "a new Space after the guard did not answer";
        EXPECT_EQ(1, result_);
        UnregisterClassW(L"AlertClass", GetModuleHandleW(NULL));
        window_ = NULL;
        thread_.reset();
    }
}

// A click is meant for the alert: it answers at once.
TEST_F(AlertCalls, ClickAnswersAtOnce)
{
    ASSERT_TRUE(Start(L"-2035 03 10 09:15:00 -Stand up"));
    ASSERT_TRUE(InFront());
    RECT thanks = {};
    GetWindowRect(Item(IDC_THANKS), &thanks);
    SetCursorPos((thanks.left + thanks.right) / 2, (thanks.top + thanks.bottom) / 2);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
    ASSERT_TRUE(Ended()) << "the click did not answer the alert";
    EXPECT_EQ(1, result_);
}

// The taskbar button flashes from the moment the alert shows until the user comes to it.
TEST_F(AlertCalls, FlashesItsTaskbarButtonUntilActivated)
{
    ASSERT_TRUE(Start(L"-2035 03 10 09:15:00 -Stand up"));
    ASSERT_TRUE(ui::WaitUntil([] {
        EnterCriticalSection(&recordLock);
        bool flashed = !flashCalls.empty();
        LeaveCriticalSection(&recordLock);
        return flashed;
    })) << "no flash";
    EnterCriticalSection(&recordLock);
    std::vector<FLASHWINFO> calls = flashCalls;
    LeaveCriticalSection(&recordLock);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(sizeof(FLASHWINFO), calls[0].cbSize);
    EXPECT_EQ(window_, calls[0].hwnd);
    EXPECT_EQ((DWORD)FLASHW_TRAY, calls[0].dwFlags & FLASHW_TRAY);
    EXPECT_EQ((DWORD)FLASHW_TIMERNOFG, calls[0].dwFlags & FLASHW_TIMERNOFG) << "stops before it is activated";
    EXPECT_EQ(0u, calls[0].uCount);
}

// The settings file beside this test program, put back as it was afterwards.
class SettingsBesideTests {
public:
    SettingsBesideTests()
    {
        path_ = ui::TestFolder() + texts::INI_NAME;
        kept_ = CopyFileW(path_.c_str(), (path_ + L".kept").c_str(), FALSE) != 0;
    }
    ~SettingsBesideTests()
    {
        if (kept_)
            MoveFileExW((path_ + L".kept").c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
        else
            DeleteFileW(path_.c_str());
    }
    void Write(const char* text)
    {
        DeleteFileW(path_.c_str());
        if (text) WriteTextFile(path_, text);
    }

private:
    std::wstring path_;
    bool kept_ = false;
};

// The beep comes again every minute while the alert is unanswered, five more times at most;
// RepeatBeep=0 in [Alert] keeps the one beep. The minutes are the test's: it fires the timer.
TEST_F(AlertCalls, BeepsAgainEveryMinuteUnlessTheSettingsSayNot)
{
    SettingsBesideTests settings;
    const struct {
        const char* ini;  // NULL: no settings file
        LONG beeps;
    } cases[] = {
        {NULL, 6},
        {"[Schedule]\r\nMethod=1\r\n", 6},
        {"[Schedule]\r\nMethod=1\r\n[Alert]\r\nRepeatBeep=1\r\n", 6},
        {"[Alert]\r\nRepeatBeep=0\r\n", 1},
        {"[Schedule]\r\nMethod=3\r\n[Alert]\r\nRepeatBeep = 0\r\n", 1},
        {"[Alert]\r\nRepeatBeep=no\r\n", 6},
        {"[Alert]\r\nRepeatBeep=\r\n", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no settings file");
        settings.Write(c.ini);
        EnterCriticalSection(&recordLock);
        timerCalls.clear();
        LeaveCriticalSection(&recordLock);
        beepCount = 0;
        ASSERT_TRUE(Start(L"-2035 03 10 09:15:00 -Stand up"));
        ASSERT_TRUE(ui::HandlePosted(window_));
        std::vector<TimerCall> minute;
        for (const TimerCall& call : Timers())
            if (call.window == window_ && call.elapse == 60000) minute.push_back(call);
        ASSERT_EQ(1u, minute.size()) << "no timer of a minute";
        EXPECT_EQ(1, beepCount) << "the beep as it shows";
        for (int i = 0; i < 8; ++i) {
            DWORD_PTR answer = 0;
            ASSERT_TRUE(
                SendMessageTimeoutW(window_, WM_TIMER, minute[0].id, 0, SMTO_NORMAL, ui::Scaled(5000), &answer));
            if (i == 0) EXPECT_EQ(c.beeps > 1 ? 2 : 1, beepCount) << "a minute later";
        }
        EXPECT_EQ(c.beeps, beepCount);
        ui::ClickItem(window_, IDC_THANKS);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(1, result_);
        UnregisterClassW(L"AlertClass", GetModuleHandleW(NULL));
    }
}

// A second monitor right of the primary, with its taskbar along the top, stands in through the
// program's own calls: where the pointer is, which monitor holds a point, and its work area.
const HMONITOR SECOND_MONITOR = (HMONITOR)(ULONG_PTR)0x5EC0;
const RECT SECOND_AREA = {5000, 0, 6280, 1024}, SECOND_WORK = {5000, 30, 6280, 1024};
POINT pointer;
MonitorFromPointFunction realMonitorFromPoint;
GetMonitorInfoWFunction realGetMonitorInfoW;

BOOL WINAPI PointerAt(POINT* at)
{
    *at = pointer;
    return TRUE;
}

HMONITOR WINAPI MonitorOfPoint(POINT at, DWORD flags)
{
    if (at.x >= SECOND_AREA.left) return SECOND_MONITOR;
    return realMonitorFromPoint(at, flags);
}

BOOL WINAPI InfoOfMonitor(HMONITOR monitor, MONITORINFO* info)
{
    if (monitor != SECOND_MONITOR) return realGetMonitorInfoW(monitor, info);
    info->rcMonitor = SECOND_AREA;
    info->rcWork = SECOND_WORK;
    info->dwFlags = 0;
    return TRUE;
}

// With the pointer on the primary monitor the alert is where it always was; with the pointer on
// another monitor it is at the same place in that monitor's work area.
TEST_F(AlertCalls, ShowsOnTheMonitorThatHoldsThePointer)
{
    ImportHook cursor("user32.dll", "GetCursorPos", (void*)PointerAt);
    ImportHook fromPoint("user32.dll", "MonitorFromPoint", (void*)MonitorOfPoint);
    ImportHook info("user32.dll", "GetMonitorInfoW", (void*)InfoOfMonitor);
    ASSERT_TRUE(cursor.Installed()) << "nothing in this program calls GetCursorPos";
    ASSERT_TRUE(fromPoint.Installed()) << "nothing in this program calls MonitorFromPoint";
    ASSERT_TRUE(info.Installed()) << "nothing in this program calls GetMonitorInfoW";
    realMonitorFromPoint = (MonitorFromPointFunction)fromPoint.Original();
    realGetMonitorInfoW = (GetMonitorInfoWFunction)info.Original();
    MONITORINFO primary = {};
    primary.cbSize = sizeof(primary);
    const POINT origin = {0, 0};
    ASSERT_TRUE(realGetMonitorInfoW(realMonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &primary));

    RECT places[2] = {};
    const POINT pointers[2] = {{10, 10}, {5600, 500}};
    for (int i = 0; i < 2; ++i) {
        pointer = pointers[i];
        ASSERT_TRUE(Start(L"-2035 03 10 09:15:00 -Stand up"));
        ASSERT_TRUE(ui::HandlePosted(window_));
        GetWindowRect(window_, &places[i]);
        ui::ClickItem(window_, IDC_THANKS);
        ASSERT_TRUE(Ended());
        UnregisterClassW(L"AlertClass", GetModuleHandleW(NULL));
    }
    EXPECT_LT(places[0].right, primary.rcWork.right) << "not on the primary monitor";
    EXPECT_EQ(SECOND_WORK.left + (places[0].left - primary.rcWork.left), places[1].left);
    EXPECT_EQ(SECOND_WORK.top + (places[0].top - primary.rcWork.top), places[1].top);
    EXPECT_EQ(places[0].right - places[0].left, places[1].right - places[1].left);
    EXPECT_EQ(places[0].bottom - places[0].top, places[1].bottom - places[1].top);
}

}  // namespace
