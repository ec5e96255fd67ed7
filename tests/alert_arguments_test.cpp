// The alert argument text's one reader: the parts it splits a text into, for every shape the writer
// gives and the earlier versions' texts, read back as the writer wrote them.
#include <gtest/gtest.h>

#include <string>

#include "harness/moment.h"
#include "schedule/alert_arguments.h"

namespace {

const wchar_t MARK[] = {ARGUMENT_MARK, 0};

}  // namespace

TEST(AlertArguments, TheReaderSplitsATextIntoItsParts)
{
    const std::wstring mark = MARK;
    const struct {
        std::wstring text;
        bool hasTime;
        const wchar_t* time;
        std::wstring message;
        bool scheduled;
        RepeatRule rule;
    } cases[] = {
        {L"-2035 12 31 20:00:00 -Buy bread", true, L"2035 12 31 20:00:00 ", L"Buy bread", true, REPEAT_ONCE},
        {L"-2035 12 31 20:00:00 daily -Stretch - twice", true, L"2035 12 31 20:00:00 daily ", L"Stretch - twice", true,
         REPEAT_DAILY},
        {L"-2035 12 31 20:00:00 weekdays -", true, L"2035 12 31 20:00:00 weekdays ", L"", true, REPEAT_WEEKDAYS},
        {L"-2035 12 31 20:00:00 monthly 31 -Pay rent", true, L"2035 12 31 20:00:00 monthly 31 ", L"Pay rent", true,
         REPEAT_MONTHLY},
        {L"-2035 12 31 20:00:00 yearly 02 29 -Birthday", true, L"2035 12 31 20:00:00 yearly 02 29 ", L"Birthday", true,
         REPEAT_YEARLY},
        {L"-2035 12 31 20:00:00 -Copy %" + mark + L"APPDATA%" + mark + L" and %" + mark + mark + L"x", true,
         L"2035 12 31 20:00:00 ", L"Copy %APPDATA% and %" + mark + L"x", true, REPEAT_ONCE},
        {L"-2035 12 31 20:00:00 -100% sure", true, L"2035 12 31 20:00:00 ", L"100% sure", true, REPEAT_ONCE},
        {L"-12:00 -Check the back-up", true, L"12:00 ", L"Check the back-up", false, REPEAT_ONCE},
        {L"--x---y--z", true, L"x", L"--y--z", false, REPEAT_ONCE},
        {L"hello", true, L"hello", L"", false, REPEAT_ONCE},
        {L"-2035 02 30 20:00:00 -No such day", true, L"2035 02 30 20:00:00 ", L"No such day", false, REPEAT_ONCE},
        {L"---", false, L"", L"", false, REPEAT_ONCE},
    };
    for (const auto& c : cases) {
        AlertArgumentParts parts;
        EXPECT_EQ(c.hasTime, ReadAlertArguments(c.text.c_str(), &parts)) << c.text;
        EXPECT_EQ(c.hasTime, parts.hasTime) << c.text;
        EXPECT_STREQ(c.time, parts.time) << c.text;
        EXPECT_EQ(c.message, parts.message) << c.text;
        EXPECT_EQ(c.scheduled, parts.scheduled) << c.text;
        EXPECT_EQ(c.rule, parts.series.rule) << c.text;
        EXPECT_EQ(c.rule != REPEAT_ONCE, ArgumentsRepeat(c.text.c_str())) << c.text;
    }
}

// What the writer writes, the reader reads back: the display time, the series and its day and month,
// and the message as typed.
TEST(AlertArguments, WhatTheWriterWritesTheReaderReadsBack)
{
    const SYSTEMTIME start = Moment(2027, 1, 31, 9, 5, 7);
    const wchar_t* messages[] = {L"Buy bread", L"Copy %APPDATA% to %TEMP%", L"% %% %%%", L"", L"a - b -- c"};
    for (RepeatRule rule : {REPEAT_ONCE, REPEAT_DAILY, REPEAT_WEEKDAYS, REPEAT_WEEKLY, REPEAT_MONTHLY, REPEAT_YEARLY}) {
        for (const wchar_t* message : messages) {
            AlertRequest request = {};
            request.series = SeriesFromChoice(rule, start);
            FormatDisplayTime(start, request.displayTimeW, REQUEST_TEXT_ROOM);
            wcscpy(request.messageW, message);
            wchar_t text[ALERT_ARGUMENTS_ROOM];
            BuildAlertArguments(request, text, ALERT_ARGUMENTS_ROOM);
            AlertArgumentParts parts;
            ASSERT_TRUE(ReadAlertArguments(text, &parts)) << text;
            EXPECT_TRUE(parts.hyphenAfterTime) << text;
            EXPECT_EQ(std::wstring(L"2027 01 31 09:05:07"), std::wstring(parts.time).substr(0, 19)) << text;
            EXPECT_STREQ(message, parts.message) << text;
            ASSERT_TRUE(parts.scheduled) << text;
            EXPECT_EQ(rule, parts.series.rule) << text;
            EXPECT_EQ(31, parts.series.day) << text;
            EXPECT_EQ(1, parts.series.month) << text;
            EXPECT_EQ(9, parts.series.start.wHour) << text;
            EXPECT_EQ(7, parts.series.start.wSecond) << text;
        }
    }
}
