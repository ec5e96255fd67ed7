// The alert request built from the saved start date and the time picker's time of day.
#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "schedule/alert_arguments.h"
#include "harness/moment.h"
#include "harness/task_records.h"

struct RequestCase {
    const char* name;
    SYSTEMTIME startDate;   // from the month calendar: only the date counts
    SYSTEMTIME pickerTime;  // from the time picker: only the time of day counts
    const char* startBoundary;
    const char* endBoundary;
    const char* displayTime;
    const char* stamp;
};

static std::wstring Wide(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

static void Build(const SYSTEMTIME& startDate, const SYSTEMTIME& pickerTime)
{
    g_app.startDate = startDate;
    g_app.alertTime = pickerTime;
    EXPECT_EQ(1, BuildAlertRequest());
}

TEST(AlertRequest, BoundariesStampAndDisplayTimeFromStartDateAndTimeOfDay)
{
    const RequestCase cases[] = {
        {"new year's eve into the next year", Moment(2024, 12, 31), Moment(2024, 12, 31, 20, 0, 0),
         "2024-12-31T20:00:00", "2025-01-30T20:00:00", "2024 12 31 20:00:00", "20241231200000"},
        {"a month of 30 days", Moment(2025, 6, 10), Moment(2025, 6, 10, 16, 0, 0), "2025-06-10T16:00:00",
         "2025-07-10T16:00:00", "2025 06 10 16:00:00", "20250610160000"},
        {"leap day", Moment(2024, 2, 29), Moment(2024, 2, 29, 15, 59, 59), "2024-02-29T15:59:59", "2024-03-30T15:59:59",
         "2024 02 29 15:59:59", "20240229155959"},
        {"over the leap day", Moment(2024, 1, 31), Moment(2024, 1, 31, 16, 0, 0), "2024-01-31T16:00:00",
         "2024-03-01T16:00:00", "2024 01 31 16:00:00", "20240131160000"},
        {"over a February of 28 days", Moment(2025, 1, 31), Moment(2025, 1, 31, 21, 30, 15), "2025-01-31T21:30:15",
         "2025-03-02T21:30:15", "2025 01 31 21:30:15", "20250131213015"},
        {"start in a later year than the picker's date", Moment(2026, 1, 15), Moment(2025, 12, 20, 22, 30, 5),
         "2026-01-15T22:30:05", "2026-02-14T22:30:05", "2026 01 15 22:30:05", "20260115223005"},
        {"single digits padded, seconds and milliseconds carried", Moment(2025, 3, 9), Moment(2024, 7, 1, 7, 5, 9, 999),
         "2025-03-09T07:05:09", "2025-04-08T07:05:09", "2025 03 09 07:05:09", "20250309070509"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.startDate, c.pickerTime);
        EXPECT_EQ(Wide(c.startBoundary), g_request.startBoundaryW);
        EXPECT_EQ(Wide(c.endBoundary), g_request.endBoundaryW);
        EXPECT_EQ(Wide(c.displayTime), g_request.displayTimeW);
        EXPECT_EQ(Wide(c.stamp), g_request.stampW);
        EXPECT_EQ(Wide(c.stamp), g_request.registeredNameW) << "the name until another alert holds it";
        // alertTime now holds the start date at the picked time of day.
        EXPECT_EQ(c.startDate.wYear, g_app.alertTime.wYear);
        EXPECT_EQ(c.startDate.wMonth, g_app.alertTime.wMonth);
        EXPECT_EQ(c.startDate.wDay, g_app.alertTime.wDay);
        EXPECT_EQ(c.pickerTime.wHour, g_app.alertTime.wHour);
        EXPECT_EQ(c.pickerTime.wMilliseconds, g_app.alertTime.wMilliseconds);
    }
}

// The user whose logon starts a missed alert: the one registering it, as the service stores it.
TEST(AlertRequest, UserIsTheRegisteringUserAsTheServiceStoresIt)
{
    Build(Moment(2025, 1, 1), Moment(2025, 1, 1, 12, 0, 0));
    const std::wstring expected = ThisUserAsStored();
    ASSERT_NE(L"", expected);
    EXPECT_NE(std::wstring::npos, expected.find(L'\\')) << "a domain before the user";
    EXPECT_EQ(expected, g_request.userIdW);
}

TEST(AlertRequest, AuthorAndDescription)
{
    Build(Moment(2025, 1, 1), Moment(2025, 1, 1, 12, 0, 0));
    EXPECT_STREQ(L"Orvanta", g_request.taskNameW);
    EXPECT_STREQ(L"Start Alert at a certain time", g_request.descriptionW);
}

// The one text every method registers: the display time and the message between hyphens, a
// control character as a blank (no script literal can carry it), a mark after a "%" that could
// begin a variable's name, everything else as typed.
TEST(AlertRequest, ArgumentTextIsTheTimeAndTheMessageBetweenHyphens)
{
    const struct {
        const wchar_t* message;
        const wchar_t* expected;
    } cases[] = {
        {L"Dentist", L"-2025 05 02 09:15:00 -Dentist"},
        {L"", L"-2025 05 02 09:15:00 -"},
        {L"a\tb\r\nc\x7F", L"-2025 05 02 09:15:00 -a b  c "},
        {L"-x - y-", L"-2025 05 02 09:15:00 --x - y-"},
        {L"\"q\" 'q' `$x` %PATH% \x201Cq\x201D \xD83D\xDD14 \x00E9",
         L"-2025 05 02 09:15:00 -\"q\" 'q' `$x` %\x2060PATH% \x201Cq\x201D \xD83D\xDD14 \x00E9"},
    };
    Build(Moment(2025, 5, 2), Moment(2025, 5, 2, 9, 15, 0));
    for (const auto& c : cases) {
        wcscpy(g_request.messageW, c.message);
        wchar_t arguments[ALERT_ARGUMENTS_ROOM];
        BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
        EXPECT_STREQ(c.expected, arguments);
    }
    // The longest message the request holds fits whole.
    std::wstring longest(MESSAGE_ROOM - 1, L'm');
    wcscpy(g_request.messageW, longest.c_str());
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];
    BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
    EXPECT_EQ(L"-2025 05 02 09:15:00 -" + longest, arguments);
    // And so does the longest one with a mark after all its signs but the last.
    std::wstring signs(MESSAGE_ROOM - 1, L'%');
    wcscpy(g_request.messageW, signs.c_str());
    BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
    std::wstring marked;
    for (size_t i = 0; i + 1 < signs.size(); ++i) marked += L"%\x2060";
    EXPECT_EQ(L"-2025 05 02 09:15:00 -" + marked + L"%", arguments);
}

// A moment before now, to the second, has passed; the same second and any later one have not.
TEST(AlertRequest, MomentHasPassedOnlyWhenBeforeNowToTheSecond)
{
    const SYSTEMTIME now = Moment(2035, 3, 1, 0, 0, 10, 400);
    const struct {
        const char* name;
        SYSTEMTIME moment;
        bool passed;
    } cases[] = {
        {"a second before", Moment(2035, 3, 1, 0, 0, 9, 999), true},
        {"the day before, later in the day", Moment(2035, 2, 28, 23, 59, 59), true},
        {"a year before", Moment(2034, 3, 1, 0, 0, 10), true},
        {"the same second, earlier milliseconds", Moment(2035, 3, 1, 0, 0, 10, 0), false},
        {"a second after", Moment(2035, 3, 1, 0, 0, 11), false},
        {"the next day, earlier in the day", Moment(2035, 3, 2, 0, 0, 0), false},
    };
    const TIME_ZONE_INFORMATION utc = {};  // no offset and no change of the clock
    for (const auto& c : cases) EXPECT_EQ(c.passed, LocalMomentHasPassed(c.moment, now, &utc)) << c.name;
}

// The request of a series moves to its first occurrence from now on: the chosen moment when the
// rule names its day and it has not passed, else the next day the rule names. Its name, time,
// start and argument text all follow; a series has no end. A one-shot alert stays, past or not.
TEST(AlertRequest, SeriesMovesToItsFirstOccurrence)
{
    const SYSTEMTIME now = Moment(2036, 11, 8, 12, 0, 0, 500);  // a Saturday, noon
    const struct {
        const char* what;
        RepeatRule rule;
        SYSTEMTIME chosen;
        const wchar_t* stamp;
        const wchar_t* arguments;
    } cases[] = {
        {"once, still to come", REPEAT_ONCE, Moment(2036, 11, 9, 9, 0, 0), L"20361109090000",
         L"-2036 11 09 09:00:00 -m"},
        {"once, passed: stays for the warning", REPEAT_ONCE, Moment(2036, 11, 8, 9, 0, 0), L"20361108090000",
         L"-2036 11 08 09:00:00 -m"},
        {"every day, this second", REPEAT_DAILY, Moment(2036, 11, 8, 12, 0, 0), L"20361108120000",
         L"-2036 11 08 12:00:00 daily -m"},
        {"every day, passed this morning", REPEAT_DAILY, Moment(2036, 11, 8, 9, 0, 0), L"20361109090000",
         L"-2036 11 09 09:00:00 daily -m"},
        {"every weekday, chosen on this Saturday afternoon", REPEAT_WEEKDAYS, Moment(2036, 11, 8, 15, 0, 0),
         L"20361110150000", L"-2036 11 10 15:00:00 weekdays -m"},
        {"every week, passed a week ago", REPEAT_WEEKLY, Moment(2036, 11, 1, 12, 0, 0), L"20361108120000",
         L"-2036 11 08 12:00:00 weekly -m"},
        {"every month on day 31, passed in October", REPEAT_MONTHLY, Moment(2036, 10, 31, 8, 0, 0), L"20361130080000",
         L"-2036 11 30 08:00:00 monthly 31 -m"},
        {"every year on 29 February, passed in a leap year", REPEAT_YEARLY, Moment(2036, 2, 29, 8, 0, 0),
         L"20370228080000", L"-2037 02 28 08:00:00 yearly 02 29 -m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.chosen, c.chosen);
        wcscpy(g_request.messageW, L"m");
        g_request.series = SeriesFromChoice(c.rule, g_app.alertTime);
        ASSERT_TRUE(MoveSeriesToFirstOccurrence(now));
        EXPECT_STREQ(c.stamp, g_request.stampW);
        EXPECT_STREQ(c.stamp, g_request.registeredNameW);
        const std::wstring stamp = c.stamp;
        const std::wstring boundary = stamp.substr(0, 4) + L"-" + stamp.substr(4, 2) + L"-" + stamp.substr(6, 2) +
                                      L"T" + stamp.substr(8, 2) + L":" + stamp.substr(10, 2) + L":" +
                                      stamp.substr(12, 2);
        EXPECT_EQ(boundary, g_request.startBoundaryW);
        EXPECT_EQ(c.rule == REPEAT_ONCE, g_request.endBoundaryW[0] != L'\0') << "only a one-shot alert ends";
        wchar_t arguments[ALERT_ARGUMENTS_ROOM];
        BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
        EXPECT_STREQ(c.arguments, arguments);
        // The moment the registration judges, and the series' start, are the same.
        EXPECT_EQ(boundary, BoundaryText(g_app.alertTime));
        EXPECT_EQ(boundary, BoundaryText(g_request.series.start));
    }
}

// Every request begins as a one-shot alert: an alert put off ("Snooze" builds its request anew)
// registers a one-shot alert, whatever the request before it repeated by.
TEST(AlertRequest, EveryRequestBeginsAsAOneShotAlert)
{
    Build(Moment(2036, 3, 1), Moment(2036, 3, 1, 9, 0, 0));
    g_request.series = SeriesFromChoice(REPEAT_MONTHLY, g_app.alertTime);
    Build(Moment(2036, 3, 2), Moment(2036, 3, 2, 9, 10, 0));
    wcscpy(g_request.messageW, L"later");
    EXPECT_EQ(REPEAT_ONCE, g_request.series.rule);
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];
    BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
    EXPECT_STREQ(L"-2036 03 02 09:10:00 -later", arguments);
}
