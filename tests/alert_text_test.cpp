#include <gtest/gtest.h>

#include <string>

#include "app/alert_text.h"

struct SplitCase {
    const wchar_t* commandLine;
    const wchar_t* time;
    const wchar_t* message;
};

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
        wchar_t line[10], time[50] = L"unchanged", message[200] = L"unchanged";
        wcscpy(line, text);
        EXPECT_FALSE(SplitAlertCommandLine(line, time, message)) << text;
        EXPECT_STREQ(L"unchanged", time);
        EXPECT_STREQ(L"unchanged", message);
    }
}

TEST(AlertText, CutsTimeAt48AndMessageAt198)
{
    std::wstring time(60, L'T'), message(300, L'm');
    std::wstring text = L"-" + time + L"-" + message;
    wchar_t line[400], timeOut[50] = {}, messageOut[200] = {};
    wcscpy(line, text.c_str());
    ASSERT_TRUE(SplitAlertCommandLine(line, timeOut, messageOut));
    EXPECT_EQ(time.substr(0, 48), timeOut);
    EXPECT_EQ(message.substr(0, 198), messageOut);
}
