// The alert request built from the saved start date and the time picker's time of day.
#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "schedule/alert_request.h"

struct RequestCase {
    const char* name;
    SYSTEMTIME startDate;   // from the month calendar: only the date counts
    SYSTEMTIME pickerTime;  // from the time picker: only the time of day counts
    const char* startBoundary;
    const char* endBoundary;
    const char* displayTime;
    const char* stamp;
};

static SYSTEMTIME Date(WORD year, WORD month, WORD day)
{
    SYSTEMTIME date = {};
    date.wYear = year;
    date.wMonth = month;
    date.wDay = day;
    return date;
}

static SYSTEMTIME Moment(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms = 0)
{
    SYSTEMTIME time = Date(year, month, day);
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = ms;
    return time;
}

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
        {"new year's eve", Date(2024, 12, 31), Moment(2024, 12, 31, 20, 0, 0), "2024-12-31T20:00:00",
         "2025-01-01T04:00:00", "2024 12 31 20:00:00", "20241231200000"},
        {"16:00 ends at midnight", Date(2025, 6, 10), Moment(2025, 6, 10, 16, 0, 0), "2025-06-10T16:00:00",
         "2025-06-11T00:00:00", "2025 06 10 16:00:00", "20250610160000"},
        {"leap day before 16:00", Date(2024, 2, 29), Moment(2024, 2, 29, 15, 59, 59), "2024-02-29T15:59:59",
         "2024-02-29T23:59:59", "2024 02 29 15:59:59", "20240229155959"},
        {"leap day at 16:00", Date(2024, 2, 29), Moment(2024, 2, 29, 16, 0, 0), "2024-02-29T16:00:00",
         "2024-03-01T00:00:00", "2024 02 29 16:00:00", "20240229160000"},
        {"leap day after 16:00", Date(2024, 2, 29), Moment(2024, 2, 29, 21, 30, 15), "2024-02-29T21:30:15",
         "2024-03-01T05:30:15", "2024 02 29 21:30:15", "20240229213015"},
        {"start in a later year than the picker's date", Date(2026, 1, 15), Moment(2025, 12, 20, 22, 30, 5),
         "2026-01-15T22:30:05", "2026-01-16T06:30:05", "2026 01 15 22:30:05", "20260115223005"},
        {"single digits padded, seconds and milliseconds carried", Date(2025, 3, 9), Moment(2024, 7, 1, 7, 5, 9, 999),
         "2025-03-09T07:05:09", "2025-03-09T15:05:09", "2025 03 09 07:05:09", "20250309070509"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.startDate, c.pickerTime);
        EXPECT_STREQ(c.startBoundary, g_request.startBoundaryA);
        EXPECT_EQ(Wide(c.startBoundary), g_request.startBoundaryW);
        EXPECT_STREQ(c.endBoundary, g_request.endBoundaryA);
        EXPECT_EQ(Wide(c.endBoundary), g_request.endBoundaryW);
        EXPECT_STREQ(c.displayTime, g_request.displayTimeA);
        EXPECT_EQ(L"-" + Wide(c.displayTime) + L" -", g_request.displayTimeW);
        EXPECT_EQ("\"" + std::string(c.stamp) + "\"", g_request.stampA);
        EXPECT_EQ(Wide(c.stamp), g_request.stampW);
        // alertTime now holds the start date at the picked time of day.
        EXPECT_EQ(c.startDate.wYear, g_app.alertTime.wYear);
        EXPECT_EQ(c.startDate.wMonth, g_app.alertTime.wMonth);
        EXPECT_EQ(c.startDate.wDay, g_app.alertTime.wDay);
        EXPECT_EQ(c.pickerTime.wHour, g_app.alertTime.wHour);
        EXPECT_EQ(c.pickerTime.wMilliseconds, g_app.alertTime.wMilliseconds);
    }
}

TEST(AlertRequest, StampIsFourteenDigitsQuotedOnlyInTheNarrowCopy)
{
    Build(Date(2031, 11, 5), Moment(2031, 11, 5, 9, 8, 7));
    const std::string narrow = g_request.stampA;
    const std::wstring wide = g_request.stampW;
    ASSERT_EQ(16u, narrow.size()) << narrow;
    EXPECT_EQ('"', narrow.front());
    EXPECT_EQ('"', narrow.back());
    ASSERT_EQ(14u, wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        EXPECT_TRUE(iswdigit(wide[i])) << "position " << i << " of " << narrow;
        EXPECT_EQ((wchar_t)narrow[i + 1], wide[i]) << "position " << i;
    }
}

TEST(AlertRequest, AuthorAndDescription)
{
    Build(Date(2025, 1, 1), Moment(2025, 1, 1, 12, 0, 0));
    EXPECT_STREQ("Orvanta", g_request.taskNameA);
    EXPECT_STREQ(L"Orvanta", g_request.taskNameW);
    EXPECT_STREQ("Start Alert at a certain time", g_request.descriptionA);
    EXPECT_STREQ(L"Start Alert at a certain time", g_request.descriptionW);
}

// Each press rebuilds the argument text: an earlier confirmed message must not stay in it,
// while the message fields keep what the last confirmation stored.
TEST(AlertRequest, EachBuildDropsTheEarlierMessageFromTheArgumentText)
{
    Build(Date(2025, 5, 1), Moment(2025, 5, 1, 8, 0, 0));
    wcscat(g_request.displayTimeW, L"Dentist");
    strcpy(g_request.messageA, "Dentist");
    wcscpy(g_request.messageW, L"Dentist");

    Build(Date(2025, 5, 2), Moment(2025, 5, 2, 9, 15, 0));
    EXPECT_STREQ(L"-2025 05 02 09:15:00 -", g_request.displayTimeW);
    EXPECT_STREQ("Dentist", g_request.messageA);
    EXPECT_STREQ(L"Dentist", g_request.messageW);
}
