// The one-line reader of typed alerts: lines read against a fixed "now", their moments worked out by
// hand on a calendar (8 January 2027 is a Friday), and the refusals with their reasons.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "harness/moment.h"
#include "schedule/quick_line.h"

// Feeds table rows to ReadQuickLine and compares the filled QuickAlert with plain text. Show,
// Narrow and RepeatText turn its moment, wide strings and repeat rule into narrow text, so that an
// expectation is a readable literal and a failure prints legibly. Accepted and refused lines have
// separate tables; further tests cover the longest message and the preview, which
// FormatQuickPreview builds from an alert already read. Each read starts from a zeroed QuickAlert
// and an explicit "now", so no result depends on the clock or on an earlier row.
static const char* const WEEKDAY_ABBREVIATIONS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// "Fri 2027-01-08 14:50", with the record's own weekday; seconds shown only when not 0.
static std::string Show(const SYSTEMTIME& t)
{
    char text[80];
    snprintf(text, sizeof text, "%s %04u-%02u-%02u %02u:%02u",
             t.wDayOfWeek < 7 ? WEEKDAY_ABBREVIATIONS[t.wDayOfWeek] : "???", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute);
    std::string shown = text;
    // The expected texts in the table have no seconds part, so a remainder that was not dropped
    // shows up: 14:30:20 plus 20 minutes would give "Fri 2027-01-08 14:50 s 20" instead of "Fri
    // 2027-01-08 14:50". Milliseconds alone give " s 0", which also differs.
    if (t.wSecond != 0 || t.wMilliseconds != 0) shown += " s " + std::to_string(t.wSecond);
    return shown;
}

// Each UTF-16 unit from 128 up becomes one '?', so a surrogate pair gives two. That is enough for
// the ASCII texts compared here, but different non-ASCII texts can come out equal; compare those
// as wide strings. The text must be null-terminated and not NULL.
static std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (const wchar_t* c = text; *c; ++c) narrow += *c < 128 ? (char)*c : '?';
    return narrow;
}

// Goes through FormatRepeatText, so the table checks the rule in the words a user reads, not by
// the fields of the series.
static std::string RepeatText(const QuickAlert& alert)
{
    wchar_t text[REPEAT_TEXT_ROOM] = {};
    FormatRepeatText(alert.series, text, REPEAT_TEXT_ROOM);
    return Narrow(text);
}

// Friday 8 January 2027, 14:30:20: a time of day of this very minute has passed.
static const SYSTEMTIME FRIDAY_AFTERNOON = Moment(2027, 1, 8, 14, 30, 20);

// The moment is written in Show's form and the repeat in FormatRepeatText's words. The message
// must match to the character, including inner and quoted spaces.
struct ReadCase {
    SYSTEMTIME now;
    const wchar_t* line;
    const char* moment;
    const char* repeat;
    const char* message;
};

// One row checks every output of a successful read: result, moment, rule, message, start of the
// series and an empty reason.
TEST(QuickLine, ReadsTheMomentTheRuleAndTheMessage)
{
    const SYSTEMTIME F = FRIDAY_AFTERNOON;
    // Rows come in near pairs that pin a boundary. At 14:30:20, "14:30" has passed and goes to
    // Saturday, while "14:31" stays on Friday. "8 January" takes the default 9:00, already gone,
    // and so lands in 2028, but "8 Jan 18:00" stays in 2027. "every week" without a day takes its
    // weekday from the first occurrence: 9:00 on Friday has passed, so both start and rule become
    // Saturday.
    const ReadCase cases[] = {
        // In a while: from the minute now, its seconds dropped.
        {F, L"in 20 min Tea", "Fri 2027-01-08 14:50", "Once", "Tea"},
        {F, L"in 1 h 30 min Tea", "Fri 2027-01-08 16:00", "Once", "Tea"},
        {F, L"in 90 minutes Tea", "Fri 2027-01-08 16:00", "Once", "Tea"},
        {F, L"in 2 hours Tea", "Fri 2027-01-08 16:30", "Once", "Tea"},
        {F, L"in 1h30m Tea", "Fri 2027-01-08 16:00", "Once", "Tea"},
        {F, L"Tea in an hour", "Fri 2027-01-08 15:30", "Once", "Tea"},
        {F, L"IN 2 DAYS Tea", "Sun 2027-01-10 14:30", "Once", "Tea"},
        // A time of day: today while it is to come, else tomorrow.
        {F, L"at 9 Tea", "Sat 2027-01-09 09:00", "Once", "Tea"},
        {F, L"at 15 Tea", "Fri 2027-01-08 15:00", "Once", "Tea"},
        {F, L"9:30 Tea", "Sat 2027-01-09 09:30", "Once", "Tea"},
        {F, L"9am Tea", "Sat 2027-01-09 09:00", "Once", "Tea"},
        {F, L"9:30 pm Tea", "Fri 2027-01-08 21:30", "Once", "Tea"},
        {F, L"Tea 9 pm", "Fri 2027-01-08 21:00", "Once", "Tea"},
        {F, L"18:00 Tea", "Fri 2027-01-08 18:00", "Once", "Tea"},
        {F, L"14:30 Tea", "Sat 2027-01-09 14:30", "Once", "Tea"},
        {F, L"14:31 Tea", "Fri 2027-01-08 14:31", "Once", "Tea"},
        {F, L"12am Tea", "Sat 2027-01-09 00:00", "Once", "Tea"},
        {F, L"12pm Tea", "Sat 2027-01-09 12:00", "Once", "Tea"},
        // A day, at 9:00 without a time of day.
        {F, L"tomorrow Tea", "Sat 2027-01-09 09:00", "Once", "Tea"},
        {F, L"tomorrow 9 Dentist", "Sat 2027-01-09 09:00", "Once", "Dentist"},
        {F, L"today at 5pm Tea", "Fri 2027-01-08 17:00", "Once", "Tea"},
        {F, L"mon Tea", "Mon 2027-01-11 09:00", "Once", "Tea"},
        {F, L"on Tuesday at 7:45 Tea", "Tue 2027-01-12 07:45", "Once", "Tea"},
        // Today's weekday: today only with a time of day still to come, else a week on.
        {F, L"Friday Tea", "Fri 2027-01-15 09:00", "Once", "Tea"},
        {F, L"friday at 16:00 Tea", "Fri 2027-01-08 16:00", "Once", "Tea"},
        {F, L"fri at 10:00 Tea", "Fri 2027-01-15 10:00", "Once", "Tea"},
        {F, L"next week Tea", "Fri 2027-01-15 09:00", "Once", "Tea"},
        // Dates; without a year the next one to come.
        {F, L"2028-03-10 Tea", "Fri 2028-03-10 09:00", "Once", "Tea"},
        {F, L"10 March Tea", "Wed 2027-03-10 09:00", "Once", "Tea"},
        {F, L"March 10, 2028 at 14:15 Tea", "Fri 2028-03-10 14:15", "Once", "Tea"},
        {F, L"8 January Tea", "Sat 2028-01-08 09:00", "Once", "Tea"},
        {F, L"8 Jan 18:00 Tea", "Fri 2027-01-08 18:00", "Once", "Tea"},
        {F, L"29 February Tea", "Tue 2028-02-29 09:00", "Once", "Tea"},
        // Repeats: the first occurrence after now.
        {F, L"every day at 7 Walk", "Sat 2027-01-09 07:00", "Every day", "Walk"},
        {F, L"every weekday at 9:15 Stand-up", "Mon 2027-01-11 09:15", "Every weekday (Monday to Friday)", "Stand-up"},
        {F, L"every monday at 10 Review", "Mon 2027-01-11 10:00", "Every week on Monday", "Review"},
        {F, L"every friday at 16 Review", "Fri 2027-01-08 16:00", "Every week on Friday", "Review"},
        {F, L"every friday at 10 Review", "Fri 2027-01-15 10:00", "Every week on Friday", "Review"},
        {F, L"every week Tea", "Sat 2027-01-09 09:00", "Every week on Saturday", "Tea"},
        {F, L"every month 2027-01-31 Rent", "Sun 2027-01-31 09:00", "Every month on day 31", "Rent"},
        {F, L"every year 29 February Birthday", "Tue 2028-02-29 09:00", "Every year on 29 February", "Birthday"},
        // The message: what is left, as typed; in quotes, words the reader would take.
        {F, L"at 5pm \"Call in 10 minutes\"", "Fri 2027-01-08 17:00", "Once", "Call in 10 minutes"},
        {F, L"Meet at the station tomorrow at 8", "Sat 2027-01-09 08:00", "Once", "Meet at the station"},
        {F, L"Buy  milk,   eggs in 20 min", "Fri 2027-01-08 14:50", "Once", "Buy  milk,   eggs"},
        {F, L"Tea at 17 with Bob", "Fri 2027-01-08 17:00", "Once", "Tea with Bob"},
        {F, L"in 10 min \"  Tea \"", "Fri 2027-01-08 14:40", "Once", "  Tea "},
        // Midnight and the year's end.
        {Moment(2027, 1, 8, 23, 59, 30), L"in 1 min Tea", "Sat 2027-01-09 00:00", "Once", "Tea"},
        {Moment(2027, 1, 8, 23, 59, 30), L"at 0:00 Tea", "Sat 2027-01-09 00:00", "Once", "Tea"},
        {Moment(2027, 12, 31, 23, 50), L"in 20 min Tea", "Sat 2028-01-01 00:10", "Once", "Tea"},
        {Moment(2027, 12, 31, 23, 50), L"tomorrow Tea", "Sat 2028-01-01 09:00", "Once", "Tea"},
        {Moment(2027, 12, 31, 23, 50), L"1 January Tea", "Sat 2028-01-01 09:00", "Once", "Tea"},
        {Moment(2027, 12, 31, 23, 50), L"31 December Tea", "Sun 2028-12-31 09:00", "Once", "Tea"},
        {Moment(2027, 12, 31, 23, 50), L"every year at 23:55 Tea", "Fri 2027-12-31 23:55", "Every year on 31 December",
         "Tea"},
        // Wall-clock arithmetic across the night the clocks go forward in Europe (28 March 2027): the
        // registration's zone rule, not the reader, turns the moment into the Task Scheduler's.
        {Moment(2027, 3, 28, 1, 30), L"in 1 h Tea", "Sun 2027-03-28 02:30", "Once", "Tea"},
    };
    for (const ReadCase& c : cases) {
        QuickAlert alert = {};
        bool read = ReadQuickLine(c.line, c.now, &alert);
        std::string line = Narrow(c.line);
        // A row that is not read ends the whole test here, since its other fields would mean
        // nothing; the reader's own reason is printed to explain it. The later checks let the loop
        // go on to the next row.
        ASSERT_TRUE(read) << line << ": " << Narrow(alert.reasonW);
        EXPECT_EQ(QUICK_LINE_READ, alert.result) << line;
        // Show returns a std::string, so this compares characters. With a bare const char* on both
        // sides, EXPECT_EQ would compare addresses.
        EXPECT_EQ(c.moment, Show(alert.moment)) << line;
        EXPECT_EQ(c.repeat, RepeatText(alert)) << line;
        EXPECT_EQ(c.message, Narrow(alert.messageW)) << line;
        // The moment and the series are separate fields of the alert, and a repeat rule moves
        // both: "every friday at 10" must give 15 January in each, not 8 January in one of them.
        EXPECT_EQ(Show(alert.moment), Show(alert.series.start)) << line << ": the series starts at the moment";
        EXPECT_STREQ(L"", alert.reasonW) << line;
    }
}

// The result separates a line that makes no sense from one that names a real moment too late, so a
// row has to match the kind as well as the wording.
struct RefusedCase {
    const wchar_t* line;
    QuickLineResult result;
    const char* reason;
};

TEST(QuickLine, RefusesWithItsReason)
{
    // "today 14:30" is refused as passed because now is 20 seconds into that minute, while "in 0
    // min" has its own wording. "every monday tomorrow" fails because tomorrow is a Saturday. The
    // row of digits is 96 characters long, one over the limit.
    const RefusedCase cases[] = {
        {L"Tea", QUICK_LINE_UNREADABLE, "No time found in the line."},
        {L"", QUICK_LINE_UNREADABLE, "No time found in the line."},
        {L"Meeting in room 5", QUICK_LINE_UNREADABLE, "No time found in the line."},
        {L"25:00 Tea", QUICK_LINE_UNREADABLE, "There is no time of day 25:00."},
        {L"at 9:75 Tea", QUICK_LINE_UNREADABLE, "There is no time of day 9:75."},
        {L"13 pm Tea", QUICK_LINE_UNREADABLE, "There is no time of day 13 pm."},
        {L"31 February Tea", QUICK_LINE_UNREADABLE, "There is no date 31 February."},
        {L"29 February 2027 Tea", QUICK_LINE_UNREADABLE, "There is no date 29 February 2027."},
        {L"2027-13-01 Tea", QUICK_LINE_UNREADABLE, "There is no date 2027-13-01."},
        {L"in 20 min", QUICK_LINE_UNREADABLE, "The line has no message."},
        {L"at 5 \"\"", QUICK_LINE_UNREADABLE, "The line has no message."},
        {L"at 5 \"Tea", QUICK_LINE_UNREADABLE, "A double quote is not closed."},
        {L"in 10 min at 5 Tea", QUICK_LINE_UNREADABLE,
         "The line names its moment twice: put the message in double quotes."},
        {L"at 5 Call at 6", QUICK_LINE_UNREADABLE,
         "The line names its moment twice: put the message in double quotes."},
        {L"tomorrow mon Tea", QUICK_LINE_UNREADABLE,
         "The line names its moment twice: put the message in double quotes."},
        {L"every monday tomorrow Tea", QUICK_LINE_UNREADABLE, "The day named is not a Monday."},
        {L"in 0 min Tea", QUICK_LINE_PASSED, "That moment is now: an alert must be in the future."},
        {L"2027-01-07 Tea", QUICK_LINE_PASSED, "That moment has already passed."},
        {L"today at 8 Tea", QUICK_LINE_PASSED, "That moment has already passed."},
        {L"today 14:30 Tea", QUICK_LINE_PASSED, "That moment has already passed."},
        {L"March 10 2020 Tea", QUICK_LINE_PASSED, "That moment has already passed."},
        {L"in 999999 days Tea", QUICK_LINE_UNREADABLE, "The moment is too far ahead."},
        {L"in 5 min 123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456",
         QUICK_LINE_UNREADABLE, "The message is longer than 95 characters."},
    };
    for (const RefusedCase& c : cases) {
        QuickAlert alert = {};
        std::string line = Narrow(c.line);
        // Not an ASSERT, so one wrongly accepted line does not hide the rows after it.
        EXPECT_FALSE(ReadQuickLine(c.line, FRIDAY_AFTERNOON, &alert)) << line;
        EXPECT_EQ(c.result, alert.result) << line;
        EXPECT_EQ(c.reason, Narrow(alert.reasonW)) << line;
        // Most rows do contain a message such as "Tea"; a refusal must not hand it out half-read.
        EXPECT_STREQ(L"", alert.messageW) << line;
    }
}

TEST(QuickLine, TheLongestMessageIsRead)
{
    // 95 characters is the last accepted length, next to the 96 refused above; together they catch
    // a limit that is off by one. The letter x cannot be taken for part of a time.
    std::wstring message(95, L'x');
    std::wstring line = L"in 5 min " + message;
    QuickAlert alert = {};
    ASSERT_TRUE(ReadQuickLine(line.c_str(), FRIDAY_AFTERNOON, &alert)) << Narrow(alert.reasonW);
    // Compared whole, so a message cut short to fit its buffer would fail too.
    EXPECT_EQ(message, std::wstring(alert.messageW));
}

// The preview in the user's own formats: the same API's date and time of the case's moment, then
// the rule and the message.
TEST(QuickLine, PreviewShowsTheMomentInTheUsersFormats)
{
    // The date and time vary with the user's regional settings, so a row holds just the fixed text
    // that follows them.
    struct Case {
        const wchar_t* line;
        const wchar_t* tail;
    };
    // Within the preview the rule follows a comma and starts in lower case, unlike RepeatText's
    // "Every weekday". A single alert has no rule part at all: its tail goes straight to the dash.
    const Case cases[] = {
        {L"every weekday at 9:15 Stand-up", L", every weekday (Monday to Friday) \x2014 Stand-up"},
        {L"in 20 min Tea", L" \x2014 Tea"},
        {L"every month 2027-01-31 Rent", L", every month on day 31 \x2014 Rent"},
    };
    for (const Case& c : cases) {
        QuickAlert alert = {};
        ASSERT_TRUE(ReadQuickLine(c.line, FRIDAY_AFTERNOON, &alert)) << Narrow(c.line);
        wchar_t date[80] = {};
        wchar_t time[40] = {};
        // Both functions return 0 on failure and would leave the buffer empty; stopping here keeps
        // that from looking like a fault in the preview.
        ASSERT_GT(GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &alert.moment, NULL, date, 80, NULL), 0);
        ASSERT_GT(GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &alert.moment, NULL, time, 40), 0);
        std::wstring expected = std::wstring(date) + L" " + time + c.tail;
        wchar_t preview[QUICK_PREVIEW_ROOM] = {};
        FormatQuickPreview(alert, preview, QUICK_PREVIEW_ROOM);
        EXPECT_EQ(expected, std::wstring(preview)) << Narrow(c.line);
    }
    QuickAlert refused = {};
    // The return value is not needed: a refused alert still carries its reason, and that is what
    // the preview has to show in place of a date.
    ReadQuickLine(L"25:00 Tea", FRIDAY_AFTERNOON, &refused);
    wchar_t preview[QUICK_PREVIEW_ROOM] = {};
    FormatQuickPreview(refused, preview, QUICK_PREVIEW_ROOM);
    EXPECT_STREQ(L"There is no time of day 25:00.", preview);
}
