// The nights the clocks change, in New York's and Central Europe's zones: how a local time is read
// as a moment (the hour that comes twice as its later moment, the skipped hour in standard time), and
// what the late line, the check of a past moment and the Pending Alerts list make of it. The zones
// are written as Windows writes their rules; the dates of 2027 are worked out by hand: in New York
// the clocks go forward on Sunday 14 March at 02:00 and back on Sunday 7 November at 02:00, in Berlin
// forward on Sunday 28 March at 02:00 and back on Sunday 31 October at 03:00.
#include <gtest/gtest.h>

#include <string>

#include "app/alert_text.h"
#include "app/pending_alerts.h"
#include "app/snooze.h"
#include "common/calendar_time.h"
#include "harness/moment.h"
#include "schedule/alert_request.h"

namespace {

// UTC-5, daylight time UTC-4 from the second Sunday of March, 02:00, to the first Sunday of November, 02:00.
TIME_ZONE_INFORMATION NewYork()
{
    TIME_ZONE_INFORMATION zone = {};
    zone.Bias = 300;
    zone.StandardDate = Moment(0, 11, 1, 2, 0, 0);  // wDay 1: the first week; wDayOfWeek 0: Sunday
    zone.DaylightDate = Moment(0, 3, 2, 2, 0, 0);
    zone.DaylightBias = -60;
    return zone;
}

// UTC+1, summer time UTC+2 from the last Sunday of March, 02:00, to the last Sunday of October, 03:00.
TIME_ZONE_INFORMATION Berlin()
{
    TIME_ZONE_INFORMATION zone = {};
    zone.Bias = -60;
    zone.StandardDate = Moment(0, 10, 5, 3, 0, 0);  // wDay 5: the last week
    zone.DaylightDate = Moment(0, 3, 5, 2, 0, 0);
    zone.DaylightBias = -60;
    return zone;
}

enum Zone { NEW_YORK, BERLIN };

TIME_ZONE_INFORMATION ZoneOf(Zone zone)
{
    return zone == NEW_YORK ? NewYork() : Berlin();
}

const char* ZoneName(Zone zone)
{
    return zone == NEW_YORK ? "New York" : "Berlin";
}

std::wstring Text(const SYSTEMTIME& t)
{
    wchar_t text[40];
    swprintf(text, 40, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

}  // namespace

// Every local time of both nights, and a day of each season: the moment it names and the offset read.
TEST(ClockChange, ALocalTimeNamesOneMomentByTheRule)
{
    const struct {
        Zone zone;
        const char* what;
        SYSTEMTIME local;
        SYSTEMTIME utc;
        int offset;
    } cases[] = {
        {NEW_YORK, "a winter morning", Moment(2027, 1, 5, 9, 0, 0), Moment(2027, 1, 5, 14, 0, 0), -300},
        {NEW_YORK, "a summer noon", Moment(2027, 7, 1, 12, 0, 0), Moment(2027, 7, 1, 16, 0, 0), -240},
        {NEW_YORK, "spring, the last minute before the change", Moment(2027, 3, 14, 1, 59, 0),
         Moment(2027, 3, 14, 6, 59, 0), -300},
        {NEW_YORK, "spring, 02:00 is skipped: standard time", Moment(2027, 3, 14, 2, 0, 0),
         Moment(2027, 3, 14, 7, 0, 0), -300},
        {NEW_YORK, "spring, 02:30 is skipped: standard time, 03:30 daylight time", Moment(2027, 3, 14, 2, 30, 0),
         Moment(2027, 3, 14, 7, 30, 0), -300},
        {NEW_YORK, "spring, 03:00 daylight time", Moment(2027, 3, 14, 3, 0, 0), Moment(2027, 3, 14, 7, 0, 0), -240},
        {NEW_YORK, "autumn, 00:59 daylight time", Moment(2027, 11, 7, 0, 59, 0), Moment(2027, 11, 7, 4, 59, 0), -240},
        {NEW_YORK, "autumn, 01:00 comes twice: the later", Moment(2027, 11, 7, 1, 0, 0), Moment(2027, 11, 7, 6, 0, 0),
         -300},
        {NEW_YORK, "autumn, 01:05:04 comes twice: the later", Moment(2027, 11, 7, 1, 5, 4),
         Moment(2027, 11, 7, 6, 5, 4), -300},
        {NEW_YORK, "autumn, 01:59:59 comes twice: the later", Moment(2027, 11, 7, 1, 59, 59),
         Moment(2027, 11, 7, 6, 59, 59), -300},
        {NEW_YORK, "autumn, 02:00 standard time", Moment(2027, 11, 7, 2, 0, 0), Moment(2027, 11, 7, 7, 0, 0), -300},
        {BERLIN, "a winter morning", Moment(2027, 1, 5, 9, 0, 0), Moment(2027, 1, 5, 8, 0, 0), 60},
        {BERLIN, "a summer noon", Moment(2027, 7, 1, 12, 0, 0), Moment(2027, 7, 1, 10, 0, 0), 120},
        {BERLIN, "spring, 01:59 winter time", Moment(2027, 3, 28, 1, 59, 0), Moment(2027, 3, 28, 0, 59, 0), 60},
        {BERLIN, "spring, 02:30 is skipped: winter time", Moment(2027, 3, 28, 2, 30, 0), Moment(2027, 3, 28, 1, 30, 0),
         60},
        {BERLIN, "spring, 03:00 summer time", Moment(2027, 3, 28, 3, 0, 0), Moment(2027, 3, 28, 1, 0, 0), 120},
        {BERLIN, "autumn, 01:59 summer time", Moment(2027, 10, 31, 1, 59, 0), Moment(2027, 10, 30, 23, 59, 0), 120},
        {BERLIN, "autumn, 02:05 comes twice: the later", Moment(2027, 10, 31, 2, 5, 0), Moment(2027, 10, 31, 1, 5, 0),
         60},
        {BERLIN, "autumn, 03:00 winter time", Moment(2027, 10, 31, 3, 0, 0), Moment(2027, 10, 31, 2, 0, 0), 60},
    };
    for (const auto& c : cases) {
        const TIME_ZONE_INFORMATION zone = ZoneOf(c.zone);
        SYSTEMTIME utc = {};
        int offset = 12345;
        ASSERT_TRUE(LocalToUtc(c.local, &zone, &utc, &offset)) << ZoneName(c.zone) << ", " << c.what;
        EXPECT_EQ(Text(c.utc), Text(utc)) << ZoneName(c.zone) << ", " << c.what;
        EXPECT_EQ(c.offset, offset) << ZoneName(c.zone) << ", " << c.what;
    }
}

// Each moment of both nights has one local time; both moments of the hour that comes twice show it.
TEST(ClockChange, AMomentShowsAsItsLocalTime)
{
    const struct {
        Zone zone;
        SYSTEMTIME utc;
        SYSTEMTIME local;
        int offset;
    } cases[] = {
        {NEW_YORK, Moment(2027, 3, 14, 6, 59, 59), Moment(2027, 3, 14, 1, 59, 59), -300},
        {NEW_YORK, Moment(2027, 3, 14, 7, 0, 0), Moment(2027, 3, 14, 3, 0, 0), -240},
        {NEW_YORK, Moment(2027, 11, 7, 5, 5, 4), Moment(2027, 11, 7, 1, 5, 4), -240},
        {NEW_YORK, Moment(2027, 11, 7, 5, 59, 59), Moment(2027, 11, 7, 1, 59, 59), -240},
        {NEW_YORK, Moment(2027, 11, 7, 6, 0, 0), Moment(2027, 11, 7, 1, 0, 0), -300},
        {NEW_YORK, Moment(2027, 11, 7, 6, 5, 4), Moment(2027, 11, 7, 1, 5, 4), -300},
        {BERLIN, Moment(2027, 3, 28, 0, 59, 59), Moment(2027, 3, 28, 1, 59, 59), 60},
        {BERLIN, Moment(2027, 3, 28, 1, 0, 0), Moment(2027, 3, 28, 3, 0, 0), 120},
        {BERLIN, Moment(2027, 10, 31, 0, 5, 0), Moment(2027, 10, 31, 2, 5, 0), 120},
        {BERLIN, Moment(2027, 10, 31, 1, 0, 0), Moment(2027, 10, 31, 2, 0, 0), 60},
        {BERLIN, Moment(2027, 10, 31, 1, 5, 0), Moment(2027, 10, 31, 2, 5, 0), 60},
    };
    for (const auto& c : cases) {
        const TIME_ZONE_INFORMATION zone = ZoneOf(c.zone);
        SYSTEMTIME local = {};
        int offset = 12345;
        ASSERT_TRUE(UtcToLocal(c.utc, &zone, &local, &offset));
        EXPECT_EQ(Text(c.local), Text(local)) << ZoneName(c.zone) << " " << Text(c.utc).c_str() << "Z";
        EXPECT_EQ(c.offset, offset) << ZoneName(c.zone) << " " << Text(c.utc).c_str() << "Z";
    }
}

// The late line of an alert whose time (local, as its argument text has it) is in or across each
// change, shown when the Task Scheduler starts it (on time) or later.
TEST(ClockChange, TheLateLineCountsTheTimeThatPassed)
{
    const struct {
        Zone zone;
        const char* what;
        SYSTEMTIME local;
        SYSTEMTIME nowUtc;
        const wchar_t* line;
    } cases[] = {
        {NEW_YORK, "put off at 01:55 daylight time to 01:05:04 standard time, on time", Moment(2027, 11, 7, 1, 5, 4),
         Moment(2027, 11, 7, 6, 5, 4), L""},
        {NEW_YORK, "put off to 01:05:04 standard time, shown at 01:30 standard time", Moment(2027, 11, 7, 1, 5, 4),
         Moment(2027, 11, 7, 6, 30, 4), L"25 min late"},
        {NEW_YORK, "00:30 daylight time shown at 01:30 standard time: two hours", Moment(2027, 11, 7, 0, 30, 0),
         Moment(2027, 11, 7, 6, 30, 0), L"2 h late"},
        {NEW_YORK, "01:30 shown at 01:31 standard time", Moment(2027, 11, 7, 1, 30, 0), Moment(2027, 11, 7, 6, 31, 0),
         L""},
        {NEW_YORK, "a daily 02:30 on the spring day, started at 03:00 daylight time", Moment(2027, 3, 14, 2, 30, 0),
         Moment(2027, 3, 14, 7, 0, 0), L""},
        {NEW_YORK, "a daily 02:30 on the spring day, shown at 03:45 daylight time", Moment(2027, 3, 14, 2, 30, 0),
         Moment(2027, 3, 14, 7, 45, 0), L"15 min late"},
        {NEW_YORK, "01:50 standard time shown at 03:10 daylight time", Moment(2027, 3, 14, 1, 50, 0),
         Moment(2027, 3, 14, 7, 10, 0), L"20 min late"},
        {BERLIN, "02:05 shown at 02:05 winter time", Moment(2027, 10, 31, 2, 5, 0), Moment(2027, 10, 31, 1, 5, 0), L""},
        {BERLIN, "01:50 summer time shown at 03:05 winter time", Moment(2027, 10, 31, 1, 50, 0),
         Moment(2027, 10, 31, 2, 5, 0), L"2 h 15 min late"},
        {BERLIN, "a daily 02:30 on the spring day, started at 03:00 summer time", Moment(2027, 3, 28, 2, 30, 0),
         Moment(2027, 3, 28, 1, 0, 0), L""},
        {BERLIN, "01:50 winter time shown at 03:05 summer time", Moment(2027, 3, 28, 1, 50, 0),
         Moment(2027, 3, 28, 1, 5, 0), L"15 min late"},
    };
    for (const auto& c : cases) {
        const TIME_ZONE_INFORMATION zone = ZoneOf(c.zone);
        LONGLONG seconds = 0;
        wchar_t line[LATE_LINE_ROOM] = L"unset";
        ASSERT_TRUE(SecondsSinceMoment(c.local, c.nowUtc, &zone, &seconds)) << c.what;
        FormatLateLine(seconds, line, LATE_LINE_ROOM);
        EXPECT_EQ(std::wstring(c.line), line) << ZoneName(c.zone) << ", " << c.what;
    }
}

// A one-shot alert in the skipped hour is to come until that hour, read in standard time, has passed;
// one in the hour that comes twice until its later moment has.
TEST(ClockChange, AMomentInTheSkippedOrRepeatedHourHasNotPassedBeforeItComes)
{
    const struct {
        Zone zone;
        const char* what;
        SYSTEMTIME local;
        SYSTEMTIME utcNow;
        bool passed;
    } cases[] = {
        {NEW_YORK, "02:30 at 01:59 standard time", Moment(2027, 3, 14, 2, 30, 0), Moment(2027, 3, 14, 6, 59, 0), false},
        {NEW_YORK, "02:30 at 03:10 daylight time", Moment(2027, 3, 14, 2, 30, 0), Moment(2027, 3, 14, 7, 10, 0), false},
        {NEW_YORK, "02:30 at 03:31 daylight time", Moment(2027, 3, 14, 2, 30, 0), Moment(2027, 3, 14, 7, 31, 0), true},
        {NEW_YORK, "01:05 at 01:55 daylight time", Moment(2027, 11, 7, 1, 5, 0), Moment(2027, 11, 7, 5, 55, 0), false},
        {NEW_YORK, "01:05 at 01:10 standard time", Moment(2027, 11, 7, 1, 5, 0), Moment(2027, 11, 7, 6, 10, 0), true},
        {BERLIN, "02:30 at 03:10 summer time", Moment(2027, 3, 28, 2, 30, 0), Moment(2027, 3, 28, 1, 10, 0), false},
        {BERLIN, "02:30 at 03:31 summer time", Moment(2027, 3, 28, 2, 30, 0), Moment(2027, 3, 28, 1, 31, 0), true},
        {BERLIN, "02:05 at 02:55 summer time", Moment(2027, 10, 31, 2, 5, 0), Moment(2027, 10, 31, 0, 55, 0), false},
    };
    for (const auto& c : cases) {
        const TIME_ZONE_INFORMATION zone = ZoneOf(c.zone);
        EXPECT_EQ(c.passed, LocalMomentHasPassed(c.local, c.utcNow, &zone)) << ZoneName(c.zone) << ", " << c.what;
    }
}

// A boundary without a zone is local time read by the rule; with "Z" or an offset it is the moment it names.
TEST(ClockChange, ABoundaryNamesItsMoment)
{
    const struct {
        Zone zone;
        const wchar_t* boundary;
        SYSTEMTIME utc;
    } cases[] = {
        {NEW_YORK, L"2027-11-07T01:05:04", Moment(2027, 11, 7, 6, 5, 4)},
        {NEW_YORK, L"2027-11-07T01:05:04-04:00", Moment(2027, 11, 7, 5, 5, 4)},
        {NEW_YORK, L"2027-11-07T01:05:04-05:00", Moment(2027, 11, 7, 6, 5, 4)},
        {NEW_YORK, L"2027-11-07T05:05:04Z", Moment(2027, 11, 7, 5, 5, 4)},
        {NEW_YORK, L"2027-11-07T05:05:04.250Z", Moment(2027, 11, 7, 5, 5, 4)},
        {NEW_YORK, L"2027-03-14T02:30:00", Moment(2027, 3, 14, 7, 30, 0)},
        {BERLIN, L"2027-10-31T02:05:00", Moment(2027, 10, 31, 1, 5, 0)},
        {BERLIN, L"2027-10-31T02:05:00+02:00", Moment(2027, 10, 31, 0, 5, 0)},
        {BERLIN, L"2027-10-31T02:05:00+00:00", Moment(2027, 10, 31, 2, 5, 0)},
    };
    for (const auto& c : cases) {
        const TIME_ZONE_INFORMATION zone = ZoneOf(c.zone);
        SYSTEMTIME utc = {};
        ASSERT_TRUE(ReadBoundaryInstant(c.boundary, &zone, &utc)) << c.boundary;
        EXPECT_EQ(Text(c.utc), Text(utc)) << c.boundary;
    }
    const TIME_ZONE_INFORMATION zone = NewYork();
    for (const wchar_t* bad : {L"", L"2027-11-07", L"2027-11-07T01:05", L"2027-02-29T01:05:04", L"2027-11-07T01:05:04Y",
                               L"2027-11-07T01:05:04-0500", L"2027-11-07T01:05:04+15:00", L"2027-11-07T01:05:04."}) {
        SYSTEMTIME utc = {};
        EXPECT_FALSE(ReadBoundaryInstant(bad, &zone, &utc)) << bad;
    }
}

// An alert put off on either night: its name and display time are local wall-clock time, its
// boundaries name the moment with its offset, which reads back as that moment, and shown then it
// is on time.
TEST(ClockChange, APutOffAlertsBoundariesNameItsMoment)
{
    const struct {
        Zone zone;
        const char* what;
        SYSTEMTIME utcNow;
        const wchar_t* display;
        const wchar_t* start;
        const wchar_t* end;
    } cases[] = {
        {NEW_YORK, "01:55:04 daylight time, into the hour again", Moment(2027, 11, 7, 5, 55, 4), L"2027 11 07 01:05:04",
         L"2027-11-07T01:05:04-05:00", L"2027-12-07T01:05:04-05:00"},
        {NEW_YORK, "00:58 daylight time, into the hour the first time", Moment(2027, 11, 7, 4, 58, 0),
         L"2027 11 07 01:08:00", L"2027-11-07T01:08:00-04:00", L"2027-12-07T01:08:00-04:00"},
        {NEW_YORK, "01:55 standard time in spring, over the skipped hour", Moment(2027, 3, 14, 6, 55, 0),
         L"2027 03 14 03:05:00", L"2027-03-14T03:05:00-04:00", L"2027-04-13T03:05:00-04:00"},
        {BERLIN, "02:55 summer time, into the hour again", Moment(2027, 10, 31, 0, 55, 0), L"2027 10 31 02:05:00",
         L"2027-10-31T02:05:00+01:00", L"2027-11-30T02:05:00+01:00"},
        {BERLIN, "01:55 winter time in spring, over the skipped hour", Moment(2027, 3, 28, 0, 55, 0),
         L"2027 03 28 03:05:00", L"2027-03-28T03:05:00+02:00", L"2027-04-27T03:05:00+02:00"},
    };
    for (const auto& c : cases) {
        const TIME_ZONE_INFORMATION zone = ZoneOf(c.zone);
        int offset = 0;
        const SYSTEMTIME moment = SnoozeMoment(c.utcNow, 10, &zone, &offset);
        KeepSnoozeMessage(L"Buy bread");
        BuildSnoozeRequest(moment, offset);
        SCOPED_TRACE(std::string(ZoneName(c.zone)) + ", " + c.what);
        EXPECT_STREQ(c.display, g_request.displayTimeW);
        EXPECT_STREQ(c.start, g_request.startBoundaryW);
        EXPECT_STREQ(c.end, g_request.endBoundaryW);
        EXPECT_EQ(std::wstring(c.display).substr(0, 4) + std::wstring(c.display).substr(5, 2) +
                      std::wstring(c.display).substr(8, 2) + std::wstring(c.display).substr(11, 2) +
                      std::wstring(c.display).substr(14, 2) + std::wstring(c.display).substr(17, 2),
                  g_request.registeredNameW);
        SYSTEMTIME at = {};
        ASSERT_TRUE(ReadBoundaryInstant(g_request.startBoundaryW, &zone, &at));
        EXPECT_EQ(600, (LONGLONG)(SystemTimeToTicks(at) - SystemTimeToTicks(c.utcNow)) / (LONGLONG)TICKS_PER_SECOND);
        LONGLONG seconds = 0;
        wchar_t line[LATE_LINE_ROOM] = L"unset";
        ASSERT_TRUE(SecondsSinceMoment(moment, at, &zone, &seconds));
        FormatLateLine(seconds, line, LATE_LINE_ROOM);
        EXPECT_STREQ(L"", line) << "shown when it starts";
    }
    g_request = AlertRequest{};
}

// The Pending Alerts list shows a put-off alert at its local time and marks it missed once the
// moment its boundary names has passed, whichever of the hour's two passes now is in.
TEST(ClockChange, PendingAlertsReadsAPutOffAlertsMoment)
{
    const TIME_ZONE_INFORMATION zone = NewYork();
    const wchar_t program[] = L"C:\\Users\\Ann\\Calendar.exe";
    const struct {
        const char* what;
        const wchar_t* name;
        const wchar_t* arguments;
        const wchar_t* start;
        const wchar_t* end;
        SYSTEMTIME utcNow;
        PendingMark mark;
    } cases[] = {
        {"01:08 daylight time at 01:30 daylight time", L"20271107010800", L"-2027 11 07 01:08:00 -Buy bread",
         L"2027-11-07T01:08:00-04:00", L"2027-12-07T01:08:00-04:00", Moment(2027, 11, 7, 5, 30, 0), PENDING_MISSED},
        {"01:05:04 standard time at 01:30 daylight time", L"20271107010504", L"-2027 11 07 01:05:04 -Buy bread",
         L"2027-11-07T01:05:04-05:00", L"2027-12-07T01:05:04-05:00", Moment(2027, 11, 7, 5, 30, 0), PENDING_TO_COME},
        {"01:05:04 standard time at 01:10 standard time", L"20271107010504", L"-2027 11 07 01:05:04 -Buy bread",
         L"2027-11-07T01:05:04-05:00", L"2027-12-07T01:05:04-05:00", Moment(2027, 11, 7, 6, 10, 0), PENDING_MISSED},
        {"as UTC, 06:05:04Z at 01:30 daylight time", L"20271107010504", L"-2027 11 07 01:05:04 -Buy bread",
         L"2027-11-07T06:05:04Z", L"2027-12-07T06:05:04Z", Moment(2027, 11, 7, 5, 30, 0), PENDING_TO_COME},
        {"a local 02:30 on the spring day at 03:10 daylight time", L"20270314023000",
         L"-2027 03 14 02:30:00 -Buy bread", L"2027-03-14T02:30:00", L"2027-04-13T02:30:00",
         Moment(2027, 3, 14, 7, 10, 0), PENDING_TO_COME},
    };
    for (const auto& c : cases) {
        const AlertTaskFacts task = {c.name, L"Orvanta", 1, true, program, c.arguments, c.end, c.start, false};
        SYSTEMTIME local = {};
        ASSERT_TRUE(UtcToLocal(c.utcNow, &zone, &local, NULL));
        PendingAlert alert = {};
        ASSERT_TRUE(ReadAlertTaskAt(task, local, c.utcNow, &zone, &alert)) << c.what;
        EXPECT_STREQ(std::wstring(c.arguments).substr(1, 19).c_str(), alert.timeText) << c.what;
        EXPECT_EQ(c.mark, alert.mark) << c.what;
    }
}
