// Which tasks the "Pending Alerts" list holds and in which order: the plain functions behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pending_alerts.h"

namespace {

// Checks the functions behind the list with hand-made task facts and a fixed time, so no scheduler
// and no window take part. Alert gives the facts of a task that is listed, and the tests change
// single fields of it. ReadAlertTask turns such facts into a PendingAlert or refuses them,
// KeepPendingAlert adds the result to a PendingAlerts and counts it, SortPendingAlerts orders what
// is held, and the Describe and Format functions make the texts from it. The static lists keep
// their contents between uses, so the counters a test relies on are set to zero before it fills
// one.
const SYSTEMTIME NOW = {2035, 6, 5, 1, 12, 0, 0, 0};  // 1 June 2035, 12:00:00
const wchar_t PROGRAM[] = L"C:\\Users\\Ann\\Downloads\\Orvanta-Calendar\\Calendar.exe";
const wchar_t ARGUMENTS[] = L"-2035 06 01 18:30:00 -Buy \"bread\" - and milk";
// Eight hours after the alert's moment of 18:30 and later than NOW, so the end does not keep the
// base task off the list.
const wchar_t END[] = L"2035-06-02T02:30:00";

// One row of the filter table: the label printed on failure, the facts, and whether ReadAlertTask
// must accept them.
struct TaskCase {
    const char* what;
    AlertTaskFacts task;
    bool listed;
};

// The base task that passes each check of the filter. startBoundary and running are not given
// here, so a test that depends on them sets them itself.
AlertTaskFacts Alert()
{
    return {L"20350601183000", L"Orvanta", 1, true, PROGRAM, ARGUMENTS, END};
}

// The task comes in by value, so the change reaches only the returned copy. Only the pointer is
// stored: the text behind value must live as long as the returned facts are used.
AlertTaskFacts With(AlertTaskFacts task, const wchar_t* AlertTaskFacts::*field, const wchar_t* value)
{
    task.*field = value;
    return task;
}

// Most rows change one field of the accepted base task, so a refusal can be traced to that field.
TEST(PendingAlertsList, TakesTheProgramsAlertsOnly)
{
    // With takes only text fields, so the facts with a number or a flag changed are built by hand.
    AlertTaskFacts twoActions = Alert();
    twoActions.actionCount = 2;
    AlertTaskFacts noAction = Alert();
    noAction.actionCount = 0;
    AlertTaskFacts notExec = Alert();
    notExec.firstActionIsExec = false;
    // The rows fix these rules. A name is 14 digits, alone or followed by a hyphen and a number;
    // 13 or 15 digits fail. The author must match in case too. There is exactly one action, and it
    // runs a program. The path may be quoted and its case is free, but it must end in ".exe" with
    // a name before it. The arguments start with a hyphen, the full time, a space and a hyphen,
    // even when no message follows. An end equal to NOW has passed, one second later has not, and
    // an empty or unreadable end keeps the task listed.
    const TaskCase cases[] = {
        {"an alert", Alert(), true},
        {"installed copy",
         With(Alert(), &AlertTaskFacts::programPath,
              L"C:\\Users\\Ann\\AppData\\Local\\Programs\\Orvanta Calendar\\Calendar.exe"),
         true},
        {"name in other case", With(Alert(), &AlertTaskFacts::programPath, L"d:\\tools\\CALENDAR.EXE"), true},
        {"renamed copy", With(Alert(), &AlertTaskFacts::programPath, L"C:\\x\\MyCalendar.exe"), true},
        {"copy named otherwise", With(Alert(), &AlertTaskFacts::programPath, L"C:\\x\\Calendar (2).EXE"), true},
        {"quoted path", With(Alert(), &AlertTaskFacts::programPath, L"\"C:\\Program Files\\O\\Calendar.exe\""), true},
        {"plain name", With(Alert(), &AlertTaskFacts::programPath, L"Calendar.exe"), true},
        {"empty message", With(Alert(), &AlertTaskFacts::arguments, L"-2035 06 01 18:30:00 -"), true},
        {"second alert of a moment", With(Alert(), &AlertTaskFacts::name, L"20350601183000-2"), true},
        {"tenth alert of a moment", With(Alert(), &AlertTaskFacts::name, L"20350601183000-10"), true},
        {"a name of words", With(Alert(), &AlertTaskFacts::name, L"Orvanta alert"), false},
        {"a short stamp", With(Alert(), &AlertTaskFacts::name, L"2035060118300"), false},
        {"a long stamp", With(Alert(), &AlertTaskFacts::name, L"203506011830001"), false},
        {"a letter after the stamp", With(Alert(), &AlertTaskFacts::name, L"20350601183000b"), false},
        {"a hyphen alone", With(Alert(), &AlertTaskFacts::name, L"20350601183000-"), false},
        {"words after the number", With(Alert(), &AlertTaskFacts::name, L"20350601183000-2 old"), false},
        {"a folder's path", With(Alert(), &AlertTaskFacts::name, L"\\20350601183000"), false},
        {"another author", With(Alert(), &AlertTaskFacts::author, L"Contoso"), false},
        {"author in other case", With(Alert(), &AlertTaskFacts::author, L"orvanta"), false},
        {"no author", With(Alert(), &AlertTaskFacts::author, L""), false},
        {"two actions", twoActions, false},
        {"no action", noAction, false},
        {"not a program action", notExec, false},
        {"a longer extension", With(Alert(), &AlertTaskFacts::programPath, L"C:\\x\\Calendar.exe2"), false},
        {"a script", With(Alert(), &AlertTaskFacts::programPath, L"C:\\x\\Calendar.cmd"), false},
        {"an extension alone", With(Alert(), &AlertTaskFacts::programPath, L"C:\\x\\.exe"), false},
        {"a folder of that name", With(Alert(), &AlertTaskFacts::programPath, L"C:\\Calendar.exe\\"), false},
        {"no program", With(Alert(), &AlertTaskFacts::programPath, L""), false},
        {"no arguments", With(Alert(), &AlertTaskFacts::arguments, L""), false},
        {"other arguments", With(Alert(), &AlertTaskFacts::arguments, L"/sync -2035 06 01 18:30:00 -x"), false},
        {"no hyphen after the time", With(Alert(), &AlertTaskFacts::arguments, L"-2035 06 01 18:30:00"), false},
        {"a letter in the time", With(Alert(), &AlertTaskFacts::arguments, L"-2035 06 0x 18:30:00 -x"), false},
        {"a short time", With(Alert(), &AlertTaskFacts::arguments, L"-2035 6 01 18:30:00 -x"), false},
        {"ended an hour ago", With(Alert(), &AlertTaskFacts::endBoundary, L"2035-06-01T11:00:00"), false},
        {"ends this second", With(Alert(), &AlertTaskFacts::endBoundary, L"2035-06-01T12:00:00"), false},
        {"ended years ago", With(Alert(), &AlertTaskFacts::endBoundary, L"2021-06-01T12:00:00"), false},
        {"ends in a second", With(Alert(), &AlertTaskFacts::endBoundary, L"2035-06-01T12:00:01"), true},
        {"ends with a zone", With(Alert(), &AlertTaskFacts::endBoundary, L"2035-06-01T12:00:01Z"), true},
        {"no end", With(Alert(), &AlertTaskFacts::endBoundary, L""), true},
        {"an end not read", With(Alert(), &AlertTaskFacts::endBoundary, L"soon"), true},
    };
    for (const TaskCase& c : cases) {
        PendingAlert alert = {};
        EXPECT_EQ(c.listed, ReadAlertTask(c.task, NOW, &alert)) << c.what;
        // Holds ReadAlertTask to the two separate checks: it must accept exactly the tasks that
        // IsAlertTask accepts and whose end has not passed. A rule changed in one place only fails
        // here.
        EXPECT_EQ(c.listed, IsAlertTask(c.task) && !BoundaryPassed(c.task.endBoundary, NOW)) << c.what;
    }
}

// Only the one hyphen after the time is cut off. In "-2035 06 01 18:30:00 --- x-y -" the message
// is therefore "-- x-y -", with its other hyphens and its last one kept.
TEST(PendingAlertsList, ShowsTheTimeAndTheWholeMessageAsTheAlertWindowDoes)
{
    struct Case {
        const wchar_t* arguments;
        const wchar_t* time;
        const wchar_t* message;
    };
    // The second row has nothing after the hyphen and gets a fixed sentence instead of an empty
    // message. The last row shows that characters outside ASCII, a surrogate pair and markup signs
    // come through unchanged.
    const Case cases[] = {
        {ARGUMENTS, L"2035 06 01 18:30:00", L"Buy \"bread\" - and milk"},
        {L"-2035 06 01 18:30:00 -", L"2035 06 01 18:30:00", L"No message entered for this alert."},
        {L"-2035 06 01 18:30:00 --- x-y -", L"2035 06 01 18:30:00", L"-- x-y -"},
        {L"-2035 06 01 18:30:00 -\x0416\x6F22 \xD83D\xDE00 'a' & <b>", L"2035 06 01 18:30:00",
         L"\x0416\x6F22 \xD83D\xDE00 'a' & <b>"},
    };
    for (const Case& c : cases) {
        PendingAlert alert = {};
        ASSERT_TRUE(ReadAlertTask(With(Alert(), &AlertTaskFacts::arguments, c.arguments), NOW, &alert)) << c.arguments;
        EXPECT_EQ(std::wstring(c.time), alert.timeText);
        EXPECT_EQ(std::wstring(c.message), alert.message);
        // The arguments are kept as the task has them, also where the message shown is the fixed
        // sentence.
        EXPECT_EQ(std::wstring(c.arguments), alert.arguments);
        EXPECT_EQ(std::wstring(L"20350601183000"), alert.taskName);
    }
}

// Alerts of one moment follow the number in their names: no suffix, then -2, then -10. A plain
// text comparison would put -10 before -2.
TEST(PendingAlertsList, SortsEarliestFirstAndOneMomentByName)
{
    struct Entry {
        const wchar_t* name;
        const wchar_t* arguments;
    };
    // Stored out of order on purpose, with two alerts one second apart and three of the same
    // moment.
    const Entry stored[] = {
        {L"20360101090000", L"-2036 01 01 09:00:00 -new year"},
        {L"20351231235959-10", L"-2035 12 31 23:59:59 -tenth"},
        {L"20350701080000", L"-2035 07 01 08:00:00 -july"},
        {L"20351231235959-2", L"-2035 12 31 23:59:59 -second"},
        {L"20351231235959", L"-2035 12 31 23:59:59 -first"},
        {L"20350701075959", L"-2035 07 01 07:59:59 -a second before"},
    };
    static PendingAlerts list;
    list.count = 0;
    for (const Entry& e : stored) {
        AlertTaskFacts task = Alert();
        task.name = e.name;
        task.arguments = e.arguments;
        task.endBoundary = L"";
        // Fills the items directly instead of through KeepPendingAlert, so this test covers the
        // sorting alone; count must then be raised by hand.
        ASSERT_TRUE(ReadAlertTask(task, NOW, &list.items[list.count++]));
    }
    SortPendingAlerts(&list);
    std::vector<std::wstring> messages;
    for (int i = 0; i < list.count; ++i) messages.push_back(list.items[i].message);
    EXPECT_EQ((std::vector<std::wstring>{L"a second before", L"july", L"first", L"second", L"tenth", L"new year"}),
              messages);
}

// More alerts than the list holds: the earliest are held, and the count of all of them is kept.
TEST(PendingAlertsList, AFullListHoldsTheEarliestAndCountsTheRest)
{
    // More than the room by 44. The loop below runs down to -1 and so makes stored + 1 alerts:
    // with a room of 256 that is 301, of which 256 are held and 45 are only counted.
    const int stored = PENDING_ALERTS_ROOM + 44;
    static PendingAlerts list;
    list.count = list.found = 0;
    // Latest first, and one early alert at the very end, when the list is long full.
    for (int i = stored - 1; i >= -1; --i) {
        // Minutes after midnight of 1 July, so the alert numbered -1 falls on 00:00 and is the
        // earliest. For i = 299 the minute is 300, which the formats below turn into day 1, 05:00.
        int minute = i + 1;
        wchar_t name[32], arguments[64];
        // The day has a single digit after a fixed 0, so the minutes must stay below nine days.
        swprintf(name, 32, L"2035070%d%.2d%.2d00", 1 + minute / 1440, minute / 60 % 24, minute % 60);
        swprintf(arguments, 64, L"-2035 07 0%d %.2d:%.2d:00 -%d", 1 + minute / 1440, minute / 60 % 24, minute % 60, i);
        AlertTaskFacts task = Alert();
        task.name = name;
        task.arguments = arguments;
        PendingAlert alert = {};
        ASSERT_TRUE(ReadAlertTask(task, NOW, &alert)) << arguments;
        KeepPendingAlert(&list, alert);
        // After the first alert the count must be exactly 1, which shows that KeepPendingAlert
        // raises it itself.
        if (i == stored - 1) {
            ASSERT_EQ(1, list.count);
        }
    }
    SortPendingAlerts(&list);
    EXPECT_EQ(PENDING_ALERTS_ROOM, list.count);
    // found goes on counting when the list is full, while count stops at the room.
    EXPECT_EQ(stored + 1, list.found);
    // The message is the alert's number, so item 0 must be "-1", item 1 "0" and so on. The last
    // alert to arrive is thus in first place, having pushed out a later one.
    for (int i = 0; i < list.count; ++i) ASSERT_EQ(std::to_wstring(i - 1), list.items[i].message) << i;
}

// Whether a listed alert is still to come, missed or on the screen now: its moment is the task's start
// boundary, and a running task is the alert showing.
TEST(PendingAlertsList, MarksMissedAndShowingAlerts)
{
    struct Case {
        const char* what;
        const wchar_t* start;
        bool running;
        PendingMark mark;
        const wchar_t* column;
    };
    // A start equal to NOW is already missed, one second later is still to come. Running wins over
    // both, and an empty or unreadable start never makes an alert missed.
    const Case cases[] = {
        {"to come", L"2035-06-01T18:30:00", false, PENDING_TO_COME, L"2035 06 01 18:30:00"},
        {"due in a second", L"2035-06-01T12:00:01", false, PENDING_TO_COME, L"2035 06 01 18:30:00"},
        {"due this second", L"2035-06-01T12:00:00", false, PENDING_MISSED, L"2035 06 01 18:30:00 (missed)"},
        {"due an hour ago", L"2035-06-01T11:00:00", false, PENDING_MISSED, L"2035 06 01 18:30:00 (missed)"},
        {"due years ago", L"2030-01-01T09:00:00", false, PENDING_MISSED, L"2035 06 01 18:30:00 (missed)"},
        {"due an hour ago, running", L"2035-06-01T11:00:00", true, PENDING_SHOWING, L"2035 06 01 18:30:00 (showing)"},
        {"to come, running", L"2035-06-01T18:30:00", true, PENDING_SHOWING, L"2035 06 01 18:30:00 (showing)"},
        {"no start", L"", false, PENDING_TO_COME, L"2035 06 01 18:30:00"},
        {"a start not read", L"soon", false, PENDING_TO_COME, L"2035 06 01 18:30:00"},
    };
    for (const Case& c : cases) {
        AlertTaskFacts task = Alert();
        // Only the mark follows the start boundary. The time shown comes from the arguments, which
        // is why each row has 18:30:00 in its column whatever its start is.
        task.startBoundary = c.start;
        task.running = c.running;
        PendingAlert alert = {};
        ASSERT_TRUE(ReadAlertTask(task, NOW, &alert)) << c.what;
        EXPECT_EQ(c.mark, alert.mark) << c.what;
        // The suffix belongs to the column alone; timeText stays the bare time.
        EXPECT_EQ(std::wstring(L"2035 06 01 18:30:00"), alert.timeText) << c.what;
        wchar_t column[ALERT_TIME_COLUMN_ROOM] = {};
        FormatAlertTimeColumn(alert, column, ALERT_TIME_COLUMN_ROOM);
        EXPECT_EQ(std::wstring(c.column), column) << c.what;
    }
}

// The state line: today's texts while no alert is missed or showing; else the alerts to come, the
// missed and the showing ones counted apart.
TEST(PendingAlertsList, TheStateLineCountsMissedAndShowingApart)
{
    struct Case {
        int toCome, missed, showing, past;  // past: found beyond the room
        const wchar_t* state;
    };
    // The number of alerts to come includes those beyond the room. In the last row 253 + 10 = 263
    // are to come, and with 2 missed and 1 showing 266 are found, of which 256 are listed.
    const Case cases[] = {
        {0, 0, 0, 0, L"No alert is pending."},
        {1, 0, 0, 0, L"1 alert is pending."},
        {3, 0, 0, 0, L"3 alerts are pending."},
        {256, 0, 0, 44, L"300 alerts pending; the earliest 256 listed."},
        {3, 1, 1, 0, L"3 alerts pending, 1 missed, 1 showing."},
        {1, 1, 0, 0, L"1 alert pending, 1 missed."},
        {0, 2, 0, 0, L"No alert pending, 2 missed."},
        {0, 0, 1, 0, L"No alert pending, 1 showing."},
        {2, 0, 1, 0, L"2 alerts pending, 1 showing."},
        {253, 2, 1, 10, L"263 alerts pending, 2 missed, 1 showing; the earliest 256 listed."},
    };
    static PendingAlerts list;
    for (const Case& c : cases) {
        // Clearing the four counters is enough to use the list again; items left from the row
        // before are overwritten as the new ones are kept.
        list.count = list.found = list.missed = list.showing = 0;
        // Missed and showing alerts go in first and so get the earliest times. The surplus over
        // the room then consists of alerts to come only, as the rows expect.
        const PendingMark marks[] = {PENDING_MISSED, PENDING_SHOWING, PENDING_TO_COME};
        const int counts[] = {c.missed, c.showing, c.toCome + c.past};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < counts[k]; ++i) {
                // The running count serves as the minute, so each alert is one minute later than
                // the one before.
                int minute = list.found;
                wchar_t arguments[64];
                swprintf(arguments, 64, L"-2035 07 0%d %.2d:%.2d:00 -x", 1 + minute / 1440, minute / 60 % 24,
                         minute % 60);
                AlertTaskFacts task = Alert();
                task.arguments = arguments;
                task.running = marks[k] == PENDING_SHOWING;
                // 09:00 on 1 June lies before NOW and makes the alert missed; the July start does
                // not. The arguments may name another time, as the mark does not depend on it.
                task.startBoundary = marks[k] == PENDING_MISSED ? L"2035-06-01T09:00:00" : L"2035-07-01T00:00:00";
                PendingAlert alert = {};
                ASSERT_TRUE(ReadAlertTask(task, NOW, &alert));
                // Makes sure that the alert has the intended mark, so that a wrong state line
                // points to the counting and not to this setup.
                ASSERT_EQ(marks[k], alert.mark);
                KeepPendingAlert(&list, alert);
            }
        wchar_t state[100] = {};
        DescribePendingAlerts(list, state, 100);
        EXPECT_EQ(std::wstring(c.state), state);
    }
}

// An alert that repeats is listed at its next occurrence after now (hand-worked dates: month ends,
// 29 February in leap and common years, the turn of a year), with its rule as the confirm dialog's
// drop-down names it. Its task's start boundary is its first occurrence, long past: it is never missed.
TEST(PendingAlertsList, ARepeatingAlertShowsItsRuleAndItsNextOccurrence)
{
    struct Case {
        const wchar_t* arguments;
        // SYSTEMTIME has the day of the week between month and day, with Sunday as 0: {2035, 6, 5,
        // 1, ...} is Friday, 1 June.
        SYSTEMTIME now;
        const wchar_t* time;
        const wchar_t* repeats;
    };
    // The next occurrence lies strictly after now: daily at 09:00 gives the same day at 08:59:59,
    // but the next day at 09:00:00. A rule's day is cut to the length of the month each time anew:
    // "monthly 31" gives 29 February 2036 and then 31 March, not 29 March. "yearly 02 29" gives 28
    // February in common years. A weekly rule has no day of its own and takes it from the first
    // date. The last row's first date is still ahead, so it is the next occurrence itself,
    // although earlier Saturdays come before it.
    const Case cases[] = {
        {L"-2035 06 01 18:30:00 -x", {2035, 6, 5, 1, 12, 0, 0, 0}, L"2035 06 01 18:30:00", L"Once"},
        {L"-2035 05 20 09:00:00 daily -x", {2035, 6, 5, 1, 12, 0, 0, 0}, L"2035 06 02 09:00:00", L"Every day"},
        {L"-2035 05 20 09:00:00 daily -x", {2035, 6, 5, 1, 8, 59, 59, 0}, L"2035 06 01 09:00:00", L"Every day"},
        {L"-2035 05 20 09:00:00 daily -x", {2035, 6, 5, 1, 9, 0, 0, 0}, L"2035 06 02 09:00:00", L"Every day"},
        {L"-2035 05 20 23:00:00 daily -x", {2035, 12, 1, 31, 23, 30, 0, 0}, L"2036 01 01 23:00:00", L"Every day"},
        {L"-2035 05 21 07:00:00 weekdays -x",
         {2035, 6, 5, 1, 12, 0, 0, 0},
         L"2035 06 04 07:00:00",
         L"Every weekday (Monday to Friday)"},
        {L"-2035 05 21 07:00:00 weekdays -x",
         {2035, 6, 6, 2, 6, 0, 0, 0},
         L"2035 06 04 07:00:00",
         L"Every weekday (Monday to Friday)"},
        {L"-2035 05 21 07:00:00 weekdays -x",
         {2035, 5, 4, 31, 8, 0, 0, 0},
         L"2035 06 01 07:00:00",
         L"Every weekday (Monday to Friday)"},
        {L"-2035 05 07 18:00:00 weekly -x",
         {2035, 6, 1, 4, 18, 0, 1, 0},
         L"2035 06 11 18:00:00",
         L"Every week on Monday"},
        {L"-2035 05 20 10:00:00 weekly -x",
         {2035, 12, 1, 31, 9, 0, 0, 0},
         L"2036 01 06 10:00:00",
         L"Every week on Sunday"},
        {L"-2035 01 31 09:00:00 monthly 31 -x",
         {2035, 4, 0, 15, 9, 0, 0, 0},
         L"2035 04 30 09:00:00",
         L"Every month on day 31"},
        {L"-2035 01 31 09:00:00 monthly 31 -x",
         {2035, 1, 3, 31, 10, 0, 0, 0},
         L"2035 02 28 09:00:00",
         L"Every month on day 31"},
        {L"-2035 01 31 09:00:00 monthly 31 -x",
         {2036, 2, 5, 1, 12, 0, 0, 0},
         L"2036 02 29 09:00:00",
         L"Every month on day 31"},
        {L"-2035 01 31 09:00:00 monthly 31 -x",
         {2036, 2, 5, 29, 10, 0, 0, 0},
         L"2036 03 31 09:00:00",
         L"Every month on day 31"},
        {L"-2035 01 30 09:00:00 monthly 30 -x",
         {2036, 2, 5, 29, 10, 0, 0, 0},
         L"2036 03 30 09:00:00",
         L"Every month on day 30"},
        {L"-2035 02 28 08:00:00 yearly 02 29 -x",
         {2035, 6, 5, 1, 12, 0, 0, 0},
         L"2036 02 29 08:00:00",
         L"Every year on 29 February"},
        {L"-2035 02 28 08:00:00 yearly 02 29 -x",
         {2036, 3, 6, 1, 0, 0, 0, 0},
         L"2037 02 28 08:00:00",
         L"Every year on 29 February"},
        {L"-2035 02 28 08:00:00 yearly 02 29 -x",
         {2039, 2, 1, 28, 7, 0, 0, 0},
         L"2039 02 28 08:00:00",
         L"Every year on 29 February"},
        {L"-2035 02 28 08:00:00 yearly 02 29 -x",
         {2039, 2, 1, 28, 9, 0, 0, 0},
         L"2040 02 29 08:00:00",
         L"Every year on 29 February"},
        {L"-2035 12 31 20:00:00 yearly 12 31 -x",
         {2035, 12, 1, 31, 20, 0, 0, 0},
         L"2036 12 31 20:00:00",
         L"Every year on 31 December"},
        {L"-2036 01 05 07:15:00 weekly -x",
         {2035, 6, 5, 1, 12, 0, 0, 0},
         L"2036 01 05 07:15:00",
         L"Every week on Saturday"},
    };
    for (const Case& c : cases) {
        // Copies the wide text to a narrow string character by character, which is enough because
        // the arguments in this table are plain ASCII.
        SCOPED_TRACE(::testing::Message() << std::string(c.arguments, c.arguments + wcslen(c.arguments)) << " at "
                                          << c.now.wYear << "-" << c.now.wMonth << "-" << c.now.wDay << " "
                                          << c.now.wHour << ":" << c.now.wMinute << ":" << c.now.wSecond);
        // Each row is read twice, since running may change the mark and the suffix but not the
        // next occurrence or the rule's text.
        const bool runningCases[] = {false, true};
        for (bool running : runningCases) {
            AlertTaskFacts task = Alert();
            task.arguments = c.arguments;
            // The first occurrence, as the task's trigger starts from it; passed for all but the last.
            task.startBoundary = L"2035-05-20T09:00:00";
            // The base task ends on 2 June 2035. Rows with a later now, such as those of 2036,
            // would be refused if that end stayed.
            task.endBoundary = L"";
            task.running = running;
            PendingAlert alert = {};
            ASSERT_TRUE(ReadAlertTask(task, c.now, &alert));
            EXPECT_EQ(std::wstring(c.repeats), alert.repeatText);
            // The words of the rule stand between the time and the hyphen and must not get into
            // the message.
            EXPECT_EQ(L"x", std::wstring(alert.message));
            EXPECT_EQ(std::wstring(c.arguments), alert.arguments);
            bool once = std::wstring(c.repeats) == L"Once";
            // The same start boundary lies behind the "Once" row and the repeating ones at NOW;
            // only the "Once" row turns missed from it.
            EXPECT_EQ(running ? PENDING_SHOWING : once ? PENDING_MISSED : PENDING_TO_COME, alert.mark);
            wchar_t column[ALERT_TIME_COLUMN_ROOM] = {};
            FormatAlertTimeColumn(alert, column, ALERT_TIME_COLUMN_ROOM);
            std::wstring mark = running ? L" (showing)" : once ? L" (missed)" : L"";
            EXPECT_EQ(c.time + mark, column);
        }
    }
}

// Series go into the order of the list by their next occurrence, and into the state line's count of
// alerts to come or showing, never of missed ones.
TEST(PendingAlertsList, SeriesSortByTheirNextOccurrenceAndCountAsToCome)
{
    struct Entry {
        const wchar_t* name;
        const wchar_t* arguments;
        const wchar_t* start;
        bool running;
    };
    // The names carry the first occurrences, so sorting by them would put the monthly series
    // first. At NOW its 09:00 of 1 June has passed and it moves to 1 July, the last place. The
    // weekly one moves from Monday 7 May to Monday 4 June at 08:00, one second after the single
    // alert of 07:59:59.
    const Entry stored[] = {
        {L"20350101090000", L"-2035 01 01 09:00:00 monthly 01 -monthly", L"2035-01-01T09:00:00", false},
        {L"20350601110000", L"-2035 06 01 11:00:00 -missed", L"2035-06-01T11:00:00", false},
        {L"20350520130000", L"-2035 05 20 13:00:00 daily -daily", L"2035-05-20T13:00:00", false},
        {L"20350601180000", L"-2035 06 01 18:00:00 -evening", L"2035-06-01T18:00:00", false},
        {L"20350507080000", L"-2035 05 07 08:00:00 weekly -weekly, showing", L"2035-05-07T08:00:00", true},
        {L"20350604075959", L"-2035 06 04 07:59:59 -a second before", L"2035-06-04T07:59:59", false},
    };
    static PendingAlerts list;
    list.count = list.found = list.missed = list.showing = 0;
    for (const Entry& e : stored) {
        AlertTaskFacts task = Alert();
        task.name = e.name;
        task.arguments = e.arguments;
        task.startBoundary = e.start;
        task.endBoundary = L"";
        task.running = e.running;
        PendingAlert alert = {};
        ASSERT_TRUE(ReadAlertTask(task, NOW, &alert)) << e.name;
        KeepPendingAlert(&list, alert);
    }
    SortPendingAlerts(&list);
    std::vector<std::wstring> messages, times;
    for (int i = 0; i < list.count; ++i) {
        messages.push_back(list.items[i].message);
        times.push_back(list.items[i].timeText);
    }
    // The missed alert keeps its own time of 11:00 and so comes before the daily one, whose next
    // occurrence is 13:00 the same day.
    EXPECT_EQ((std::vector<std::wstring>{L"missed", L"daily", L"evening", L"a second before", L"weekly, showing",
                                         L"monthly"}),
              messages);
    EXPECT_EQ((std::vector<std::wstring>{L"2035 06 01 11:00:00", L"2035 06 01 13:00:00", L"2035 06 01 18:00:00",
                                         L"2035 06 04 07:59:59", L"2035 06 04 08:00:00", L"2035 07 01 09:00:00"}),
              times);
    wchar_t state[100] = {};
    DescribePendingAlerts(list, state, 100);
    // Six alerts are held. The single one of 11:00 is missed and the running weekly one is
    // showing, which leaves the daily, the monthly and two single ones to come.
    EXPECT_EQ(std::wstring(L"4 alerts pending, 1 missed, 1 showing."), state);
}

// Reads an alert as the list would at NOW. The check is an EXPECT because an ASSERT can only be
// used where nothing is returned; after a failure the caller still gets the alert, as far as it
// was filled.
PendingAlert Listed(const wchar_t* arguments)
{
    AlertTaskFacts task = Alert();
    task.arguments = arguments;
    PendingAlert alert = {};
    EXPECT_TRUE(ReadAlertTask(task, NOW, &alert)) << arguments;
    return alert;
}

// The question before deleting names one alert by its time, or by its rule when it repeats; of several
// it counts those that repeat, which go with all their occurrences.
TEST(PendingAlertsList, TheDeleteQuestionNamesTheRuleOfAnAlertThatRepeats)
{
    // Each rule appears once here, and the weekly one takes its Monday from the date 7 May 2035.
    const wchar_t* const once = L"-2035 06 01 18:30:00 -Buy bread";
    const wchar_t* const daily = L"-2035 05 20 09:00:00 daily -Pills";
    const wchar_t* const weekdays = L"-2035 05 21 07:00:00 weekdays -Stand-up";
    const wchar_t* const weekly = L"-2035 05 07 18:00:00 weekly -Bins";
    const wchar_t* const monthly = L"-2035 05 31 09:00:00 monthly 31 -Pay rent";
    const wchar_t* const yearly = L"-2036 02 29 08:00:00 yearly 02 29 -Birthday";
    struct Case {
        // The order matters: the failure line is made from the first entry only, while the
        // question takes in all of them.
        std::vector<const wchar_t*> chosen;
        const wchar_t* question;
        const wchar_t* failure;  // for the first one chosen
    };
    // One alert is named with its message after an empty line. Several are only counted, and a
    // second sentence follows when at least one repeats: {daily, once, once} gives "1 of them
    // repeats", {once, weekly, yearly} gives "2 of them repeat", and {once, once} gives none.
    // Inside a sentence the rule begins with a small letter, unlike in the list.
    const Case cases[] = {
        {{once},
         L"Delete the alert of 2035 06 01 18:30:00?\n\nBuy bread",
         L"The alert of 2035 06 01 18:30:00 could not be deleted!"},
        {{daily},
         L"Delete the alert that repeats every day?\n\nPills",
         L"The alert that repeats every day could not be deleted!"},
        {{weekdays},
         L"Delete the alert that repeats every weekday (Monday to Friday)?\n\nStand-up",
         L"The alert that repeats every weekday (Monday to Friday) could not be deleted!"},
        {{weekly},
         L"Delete the alert that repeats every week on Monday?\n\nBins",
         L"The alert that repeats every week on Monday could not be deleted!"},
        {{monthly},
         L"Delete the alert that repeats every month on day 31?\n\nPay rent",
         L"The alert that repeats every month on day 31 could not be deleted!"},
        {{yearly},
         L"Delete the alert that repeats every year on 29 February?\n\nBirthday",
         L"The alert that repeats every year on 29 February could not be deleted!"},
        {{once, once}, L"Delete the 2 selected alerts?", L"The alert of 2035 06 01 18:30:00 could not be deleted!"},
        {{daily, once, once},
         L"Delete the 3 selected alerts?\n\n1 of them repeats: it is deleted with all its occurrences.",
         L"The alert that repeats every day could not be deleted!"},
        {{once, weekly, yearly},
         L"Delete the 3 selected alerts?\n\n2 of them repeat: they are deleted with all their occurrences.",
         L"The alert of 2035 06 01 18:30:00 could not be deleted!"},
    };
    for (const Case& c : cases) {
        // The trace names the first chosen alert only, so rows that begin alike have the same
        // trace; the question printed on failure tells them apart.
        SCOPED_TRACE(std::string(c.chosen[0], c.chosen[0] + wcslen(c.chosen[0])));
        std::vector<PendingAlert> chosen;
        for (const wchar_t* arguments : c.chosen) chosen.push_back(Listed(arguments));
        wchar_t question[DELETE_QUESTION_ROOM] = {};
        FormatDeleteQuestion(chosen.data(), (int)chosen.size(), question, DELETE_QUESTION_ROOM);
        EXPECT_EQ(std::wstring(c.question), question);
        wchar_t failure[100] = {};
        // Deleting may fail for one alert out of several, so this line is made from a single alert
        // and not from the selection.
        FormatDeleteFailureLine(chosen[0], failure, 100);
        EXPECT_EQ(std::wstring(c.failure), failure);
    }
}

}  // namespace
