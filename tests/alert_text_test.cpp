/*
 * Checks the functions that turn an alert's command line into what the alert shows, without
 * opening a window. A command line is split into time text and message, the time text is read as a
 * moment (a one-shot date or a series with its repeat word), and that moment is measured against
 * the clock to give the late line. Tests share no state. Output arguments are mostly seeded with a
 * value that the right answer would not leave there, so a function that forgets to write, or
 * writes when it refuses, shows up as a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/alert_text.h"

// One command line with the two texts it must split into; the blank before the second hyphen
// belongs to the time.
struct SplitCase {
    const wchar_t* commandLine;
    const wchar_t* time;
    const wchar_t* message;
};

// Leading hyphens are skipped, the time runs to the next hyphen, and that one hyphen is dropped.
// The message is the rest, later hyphens and outer blanks included: "--x---y--z" gives time "x"
// and message "--y--z". With nothing after the time, the message becomes NO_MESSAGE_TEXT.
TEST(AlertText, SplitsTimeAndKeepsTheWholeMessage)
{
    const SplitCase cases[] = {
        {L"-2026 12 24 18:00:00 -Buy bread", L"2026 12 24 18:00:00 ", L"Buy bread"},
        {L"-12:00 -Check the back-up", L"12:00 ", L"Check the back-up"},
        {L"-12:00 -", L"12:00 ", NO_MESSAGE_TEXT},
        {L"--x---y--z", L"x", L"--y--z"},
        {L"hello", L"hello", NO_MESSAGE_TEXT},
        {L"-x - two words  ", L"x ", L" two words  "},
        {L"-09:30 -a - b -- c", L"09:30 ", L"a - b -- c"},
    };
    for (const SplitCase& c : cases) {
        // The line is copied into a writable array because the split works in place and the case
        // texts are literals.
        wchar_t line[300], time[50] = {}, message[200] = {};
        wcscpy(line, c.commandLine);
        ASSERT_TRUE(SplitAlertCommandLine(line, time, message)) << c.commandLine;
        EXPECT_STREQ(c.time, time) << c.commandLine;
        EXPECT_STREQ(c.message, message) << c.commandLine;
    }
}

TEST(AlertText, DashesOnlyGiveNoTokenAndTouchNothing)
{
    const wchar_t* lines[] = {L"---", L"-"};
    for (const wchar_t* text : lines) {
        // Both outputs start with text, so a refused line that cleared or overwrote them would be
        // noticed.
        wchar_t line[10], time[50] = L"unchanged", message[200] = L"unchanged";
        wcscpy(line, text);
        EXPECT_FALSE(SplitAlertCommandLine(line, time, message)) << text;
        EXPECT_STREQ(L"unchanged", time);
        EXPECT_STREQ(L"unchanged", message);
    }
}

// The arrays hold 50 and 200 characters, so the limits of 48 and 198 leave room for the terminator
// and one more.
TEST(AlertText, CutsTimeAt48AndMessageAt198)
{
    // Both texts exceed their limits. The whole line is 1 + 60 + 1 + 300 = 362 characters and fits
    // with its terminator in the 400 below.
    std::wstring time(60, L'T'), message(300, L'm');
    std::wstring text = L"-" + time + L"-" + message;
    wchar_t line[400], timeOut[50] = {}, messageOut[200] = {};
    wcscpy(line, text.c_str());
    ASSERT_TRUE(SplitAlertCommandLine(line, timeOut, messageOut));
    EXPECT_EQ(time.substr(0, 48), timeOut);
    EXPECT_EQ(message.substr(0, 198), messageOut);
}

#include "harness/moment.h"

// Whole minutes, rounded down; days and hours only once a day has passed; a zero part left out.
TEST(AlertText, LateLineSaysHowLateInItsForms)
{
    const LONGLONG MINUTE = 60, HOUR = 60 * MINUTE, DAY = 24 * HOUR;
    // An alert counts as late from two full minutes on: 119 seconds give no line, 120 give "2 min
    // late". The cases sit on both sides of each change of form, such as 23 h 59 min 59 s against
    // one day.
    const struct {
        LONGLONG seconds;
        const wchar_t* line;  // "" when the alert is not late
    } cases[] = {
        {-3 * DAY, L""},
        {0, L""},
        {119, L""},
        {120, L"2 min late"},
        {179, L"2 min late"},
        {25 * MINUTE + 59, L"25 min late"},
        {59 * MINUTE + 59, L"59 min late"},
        {HOUR, L"1 h late"},
        {HOUR + 59, L"1 h late"},
        {HOUR + MINUTE, L"1 h 1 min late"},
        {2 * HOUR + 10 * MINUTE, L"2 h 10 min late"},
        {23 * HOUR + 59 * MINUTE + 59, L"23 h 59 min late"},
        {DAY, L"1 day late"},
        {DAY + 59 * MINUTE, L"1 day late"},
        {DAY + HOUR + 59 * MINUTE, L"1 day 1 h late"},
        {2 * DAY, L"2 days late"},
        {3 * DAY + 4 * HOUR + 30 * MINUTE, L"3 days 4 h late"},
        {30 * DAY + 23 * HOUR, L"30 days 23 h late"},
        {400 * DAY + 5 * HOUR, L"400 days 5 h late"},
    };
    for (const auto& c : cases) {
        // When the alert is not late the function returns false and still has to empty the line,
        // so "unchanged" must not survive.
        wchar_t line[LATE_LINE_ROOM] = L"unchanged";
        EXPECT_EQ(c.line[0] != L'\0', FormatLateLine(c.seconds, line, ARRAYSIZE(line))) << c.seconds;
        EXPECT_STREQ(c.line, line) << c.seconds;
    }
}

// The moment is read from the time exactly as the request writes it, and only from that.
TEST(AlertText, MomentIsReadFromTheRequestsTimeOnly)
{
    // One trailing blank is accepted, two are not, and neither is a repeat word. The date must
    // exist: 29 February is refused in 2027 and 1900 but read in 2000, since a century year is a
    // leap year only when divisible by 400.
    const struct {
        const wchar_t* time;
        bool read;
        SYSTEMTIME moment;
    } cases[] = {
        {L"2026 12 24 18:00:00 ", true, Moment(2026, 12, 24, 18, 0, 0)},
        {L"2026 12 24 18:00:05", true, Moment(2026, 12, 24, 18, 0, 5)},
        {L"2028 02 29 23:59:59 ", true, Moment(2028, 2, 29, 23, 59, 59)},
        {L"2027 02 29 10:00:00 ", false, {}},
        {L"2026 12 24 25:00:00 ", false, {}},
        {L"2026 04 31 10:00:00 ", false, {}},
        {L"2026 13 01 10:00:00 ", false, {}},
        {L"2026 12 24 18:60:00 ", false, {}},
        {L"1900 02 29 10:00:00 ", false, {}},
        {L"2000 02 29 10:00:00 ", true, Moment(2000, 2, 29, 10, 0, 0)},
        {L"2026 12 24 18:00 ", false, {}},
        {L"2026 12 24 18:00:00  ", false, {}},
        {L"2026-12-24 18:00:00 ", false, {}},
        {L"12:00 ", false, {}},
        {L"hello", false, {}},
        {L"2026 12 24 18:00:00 daily", false, {}},
        {L"", false, {}},
    };
    for (const auto& c : cases) {
        SYSTEMTIME moment = Moment(1999, 1, 1);
        ASSERT_EQ(c.read, ParseAlertMoment(c.time, &moment)) << c.time;
        if (!c.read) continue;
        // Has to come before the comparison, which covers the whole structure byte by byte,
        // weekday included.
        moment.wDayOfWeek = c.moment.wDayOfWeek;  // the moment's weekday is the series tests' to check
        EXPECT_EQ(0, memcmp(&c.moment, &moment, sizeof(moment))) << c.time;
    }
}

// The moment is local time: Berlin's clock at 03:30 summer time on the day the clocks go forward
// is 01:30 UTC; 01:59 local before the change was 00:59 UTC.
TEST(AlertText, LatenessCountsFromTheLocalMomentInItsZone)
{
    // Biases are minutes to add to local time to get UTC: -60 in winter, -120 in summer with the
    // daylight bias. A year of 0 makes the two dates yearly rules, in which day 5 means the last
    // such weekday of the month.
    TIME_ZONE_INFORMATION berlin = {};
    berlin.Bias = -60;
    berlin.StandardDate = Moment(0, 10, 5, 3, 0, 0);
    berlin.DaylightDate = Moment(0, 3, 5, 2, 0, 0);
    berlin.DaylightBias = -60;
    // A moment still to come gives a negative count: 12:00 on 1 July is 10:00 UTC, so at 09:00 UTC
    // the result is -3600.
    const struct {
        SYSTEMTIME local;
        SYSTEMTIME nowUtc;
        LONGLONG seconds;
    } cases[] = {
        {Moment(2026, 3, 29, 1, 59, 0), Moment(2026, 3, 29, 1, 30, 0), 31 * 60},
        {Moment(2026, 3, 29, 3, 30, 0), Moment(2026, 3, 29, 1, 30, 0), 0},
        {Moment(2026, 7, 1, 12, 0, 0), Moment(2026, 7, 1, 9, 0, 0), -3600},
        {Moment(2026, 12, 1, 12, 0, 0), Moment(2026, 12, 4, 15, 25, 30), 3 * 86400 + 4 * 3600 + 25 * 60 + 30},
    };
    for (const auto& c : cases) {
        LONGLONG seconds = 12345;
        ASSERT_TRUE(SecondsSinceMoment(c.local, c.nowUtc, &berlin, &seconds));
        EXPECT_EQ(c.seconds, seconds) << c.local.wMonth << "/" << c.local.wDay << " " << c.local.wHour;
    }
}

// What an alert stands for, against a fixed now: a one-shot alert its own moment, past or to come; an
// occurrence of a series the latest one not after now, a month's missing day on its last day and 29
// February on the 28th in other years; a series started before its first occurrence its start. The
// dates are worked out by hand: 15 March 2027 is a Monday.
TEST(AlertText, AnAlertStandsForItsMomentOrItsSeriesLatestOccurrence)
{
    const SYSTEMTIME monday = Moment(2027, 3, 15, 10, 0, 0);
    // An occurrence exactly at now counts as reached, one a second later does not: on Monday at
    // 10:00:00 a weekday series at 10:00:00 stands for that Monday, one at 10:00:01 for Friday the
    // 12th.
    const struct {
        const wchar_t* time;
        SYSTEMTIME now;
        bool repeats;
        SYSTEMTIME moment;
    } cases[] = {
        {L"2027 03 20 09:00:00 ", monday, false, Moment(2027, 3, 20, 9, 0, 0)},
        {L"2026 12 24 18:00:00", monday, false, Moment(2026, 12, 24, 18, 0, 0)},
        {L"2027 01 01 09:00:00 daily ", monday, true, Moment(2027, 3, 15, 9, 0, 0)},
        {L"2027 01 01 11:00:00 daily ", monday, true, Moment(2027, 3, 14, 11, 0, 0)},
        {L"2027 03 15 10:00:00 daily ", monday, true, Moment(2027, 3, 15, 10, 0, 0)},
        {L"2027 03 01 10:00:00 weekdays ", monday, true, Moment(2027, 3, 15, 10, 0, 0)},
        {L"2027 03 01 10:00:01 weekdays ", monday, true, Moment(2027, 3, 12, 10, 0, 1)},
        {L"2027 03 01 09:00:00 weekdays ", Moment(2027, 3, 14, 12, 0, 0), true, Moment(2027, 3, 12, 9, 0, 0)},
        {L"2027 03 01 09:00:00 weekdays ", Moment(2027, 3, 13, 8, 0, 0), true, Moment(2027, 3, 12, 9, 0, 0)},
        {L"2027 01 06 09:00:00 weekly ", monday, true, Moment(2027, 3, 10, 9, 0, 0)},
        {L"2027 01 31 09:00:00 monthly 31 ", monday, true, Moment(2027, 2, 28, 9, 0, 0)},
        {L"2026 11 30 09:00:00 monthly 31 ", Moment(2027, 1, 30, 12, 0, 0), true, Moment(2026, 12, 31, 9, 0, 0)},
        {L"2027 01 30 09:00:00 monthly 30 ", monday, true, Moment(2027, 2, 28, 9, 0, 0)},
        {L"2027 01 15 10:00:00 monthly 15 ", monday, true, Moment(2027, 3, 15, 10, 0, 0)},
        {L"2024 02 29 08:00:00 yearly 02 29 ", monday, true, Moment(2027, 2, 28, 8, 0, 0)},
        {L"2024 02 29 08:00:00 yearly 02 29 ", Moment(2028, 3, 1, 0, 0, 0), true, Moment(2028, 2, 29, 8, 0, 0)},
        {L"2024 02 29 08:00:00 yearly 02 29 ", Moment(2028, 2, 29, 7, 59, 59), true, Moment(2027, 2, 28, 8, 0, 0)},
        {L"2026 12 31 23:30:00 yearly 12 31 ", Moment(2027, 12, 31, 23, 29, 0), true, Moment(2026, 12, 31, 23, 30, 0)},
        {L"2027 04 01 09:00:00 daily ", monday, true, Moment(2027, 4, 1, 9, 0, 0)},
        {L"2027 03 31 09:00:00 monthly 31 ", monday, true, Moment(2027, 3, 31, 9, 0, 0)},
    };
    for (const auto& c : cases) {
        SYSTEMTIME moment = Moment(1999, 1, 1);
        // Starts as the opposite of the expected answer, so the function has to set it.
        bool repeats = !c.repeats;
        ASSERT_TRUE(FindAlertMoment(c.time, c.now, &moment, &repeats)) << c.time;
        EXPECT_EQ(c.repeats, repeats) << c.time;
        // Compared as text, so the weekday and milliseconds play no part; the expected text is
        // built here separately from FormatAlertMoment.
        wchar_t shown[50] = {}, expected[50] = {};
        FormatAlertMoment(moment, shown, 50);
        swprintf(expected, 50, L"%.4d %.2d %.2d %.2d:%.2d:%.2d ", c.moment.wYear, c.moment.wMonth, c.moment.wDay,
                 c.moment.wHour, c.moment.wMinute, c.moment.wSecond);
        EXPECT_STREQ(expected, shown) << c.time << " at " << c.now.wYear << "-" << c.now.wMonth << "-" << c.now.wDay;
    }
}

// A refusal leaves both outputs as they were. Besides texts without a full date, it covers a day
// 32, an unknown repeat word, a start date that does not exist, and 30 February, which no year
// has, unlike the 29 February accepted above.
TEST(AlertText, NoAlertMomentInATimeOfNoAlert)
{
    const wchar_t* times[] = {L"12:00 ",
                              L"hello",
                              L"",
                              L"2027 01 31 09:00:00 monthly 32 ",
                              L"2027 01 31 09:00:00 hourly ",
                              L"2027 02 29 09:00:00 daily ",
                              L"2027 01 31 09:00:00 yearly 02 30 "};
    for (const wchar_t* time : times) {
        SYSTEMTIME moment = Moment(1999, 1, 1);
        bool repeats = true;
        EXPECT_FALSE(FindAlertMoment(time, Moment(2027, 3, 15, 10, 0, 0), &moment, &repeats)) << time;
        EXPECT_EQ(1999, moment.wYear) << time;
        EXPECT_TRUE(repeats) << time;
    }
}

// Parts are padded with zeros and a blank follows the seconds, the same form the split yields for
// a one-shot time, so the shown texts match.
TEST(AlertText, AnAlertMomentShowsAsTheDisplayTimeStandsInTheArguments)
{
    wchar_t shown[50] = {};
    FormatAlertMoment(Moment(2028, 1, 2, 3, 4, 5), shown, 50);
    EXPECT_STREQ(L"2028 01 02 03:04:05 ", shown);
    FormatAlertMoment(Moment(2027, 12, 31, 23, 59, 59), shown, 50);
    EXPECT_STREQ(L"2027 12 31 23:59:59 ", shown);
}
