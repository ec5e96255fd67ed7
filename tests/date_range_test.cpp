// Saving start and end dates, the day count on "Days", and the +/- days dialog, by the buttons.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "res/resource_ids.h"

// Compares the calendar day only, so a difference in time of day or weekday between a built date
// and one read from the control does not count.
static bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

static std::wstring Show(const SYSTEMTIME& d)
{
    return std::to_wstring(d.wYear) + L"-" + std::to_wstring(d.wMonth) + L"-" + std::to_wstring(d.wDay);
}

// The expected count is the distance between the two dates plus one: 3 to 12 March is nine days
// apart and shows 10, in either order, and a day paired with itself shows 1. The 2028 case crosses
// a leap day (28 and 29 February, 1 March), the last one a year's end.
TEST(DateRange, DayCountIncludesBothEndsInEitherOrder)
{
    struct Case {
        SYSTEMTIME start, end;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {Date(2027, 3, 3), Date(2027, 3, 12), L"10 Days"}, {Date(2027, 3, 12), Date(2027, 3, 3), L"10 Days"},
        {Date(2027, 3, 3), Date(2027, 3, 3), L"1 Days"},   {Date(2028, 2, 28), Date(2028, 3, 1), L"3 Days"},
        {Date(2026, 12, 31), Date(2027, 1, 1), L"2 Days"},
    };
    // One program serves all the cases, so each pair of saves has to replace the dates of the pair
    // before.
    CalendarApp app;
    ASSERT_TRUE(app.Start());
    for (const Case& c : cases) {
        ASSERT_TRUE(app.SelectDate(c.start.wYear, c.start.wMonth, c.start.wDay));
        app.Press(IDC_SAVE_START);
        ASSERT_TRUE(app.SelectDate(c.end.wYear, c.end.wMonth, c.end.wDay));
        app.Press(IDC_SAVE_END);
        // From the second case on, the button still carries the previous count when the saves
        // begin, so this proves that saving clears it.
        EXPECT_EQ(L"Days", ui::ItemText(app.Window(), IDC_DAYS)) << "a save resets the caption";
        app.Press(IDC_DAYS);
        EXPECT_EQ(c.caption, ui::ItemText(app.Window(), IDC_DAYS)) << Show(c.start) << " to " << Show(c.end);
    }
    EXPECT_EQ(1, app.Close());
}

// Which buttons each sequence of saves enables: S = "Save as Start", E = "Save as End".
TEST(DateRange, ButtonsEnabledBySaves)
{
    // The table shows two separate rules: "Schedule" and the +/- button need a saved start, while
    // "Days" needs two saves of whichever kind. So "SS" enables "Days" without an end date, and
    // "EE" enables it alone.
    struct Case {
        const char* saves;
        bool schedule, plusMinus, days;
    };
    // clang-format off
    const Case cases[] = {
        {"S", true, true, false},
        {"E", false, false, false},
        {"SE", true, true, true},
        {"ES", true, true, true},
        {"SS", true, true, true},
        {"EE", false, false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Saves add up within one run, so each sequence gets a fresh program with nothing saved.
        CalendarApp app;
        ASSERT_TRUE(app.Start());
        for (const char* s = c.saves; *s; ++s) app.Press(*s == 'S' ? IDC_SAVE_START : IDC_SAVE_END);
        EXPECT_EQ(c.schedule, ui::ItemEnabled(app.Window(), IDC_SCHEDULE)) << c.saves;
        EXPECT_EQ(c.plusMinus, ui::ItemEnabled(app.Window(), IDC_PLUSMINUS)) << c.saves;
        EXPECT_EQ(c.days, ui::ItemEnabled(app.Window(), IDC_DAYS)) << c.saves;
        EXPECT_EQ(1, app.Close());
    }
}

// Two saves of the same kind enable "Days" while the other date is still missing; pressing it then
// has to ask for that date instead of counting.
TEST(DateRange, DaysWithoutADateAsksForIt)
{
    struct Case {
        const char* saves;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"EE", L"Please Select a start Date and click Save As Start,"},
        {"SS", L"Please Select an end Date and click Save As End,"},
    };
    for (const Case& c : cases) {
        CalendarApp app;
        ASSERT_TRUE(app.Start());
        for (const char* s = c.saves; *s; ++s) app.Press(*s == 'S' ? IDC_SAVE_START : IDC_SAVE_END);
        ui::MessageBoxInfo box;
        ASSERT_TRUE(app.PressForBox(IDC_DAYS, &box)) << c.saves;
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(L"Input needed", box.caption);
        EXPECT_EQ(app.Window(), box.owner);
        EXPECT_EQ(0, box.icon);
        // The box is closed before the caption is read, so the check sees what the button shows
        // once the request has been dismissed.
        ui::CloseMessageBox(box);
        EXPECT_EQ(L"Days", ui::ItemText(app.Window(), IDC_DAYS));
        EXPECT_EQ(1, app.Close());
    }
}

// Every test starts with 10 March 2027 saved as the start and no end date. That is a single save,
// so "Days" is still disabled; a test that needs it must save once more.
class DaysDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app_.Start());
        ASSERT_TRUE(app_.SelectDate(2027, 3, 10));
        app_.Press(IDC_SAVE_START);
    }

    HWND Open()
    {
        ui::ClickItem(app_.Window(), IDC_PLUSMINUS);
        return ui::WaitForTopWindow(app_.ProcessId(), texts::DAYS_DIALOG_CAPTION);
    }

    // Types the offset, presses "Show End Date" and returns the calendar's selection.
    SYSTEMTIME ShowEndDate(const wchar_t* offset)
    {
        HWND dialog = Open();
        EXPECT_TRUE(dialog);
        // A failed EXPECT does not leave the function, and ASSERT cannot be used where a value is
        // returned. The zeroed date ends the helper early and equals no expected date.
        if (!dialog) return SYSTEMTIME{};
        ui::Type(GetDlgItem(dialog, IDC_DAYS_EDIT), offset);
        ui::ClickItem(dialog, IDC_SHOW_END);
        // The selection is read only after the dialog has gone; read earlier, it could still be
        // the one from before the button was pressed.
        EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::DAYS_DIALOG_CAPTION));
        return app_.SelectedDate();
    }

    CalendarApp app_;
};

TEST_F(DaysDialog, OffsetSelectsTheEndDate)
{
    // Leading blanks and a sign are accepted, digits count up to the first other character, and
    // text without a leading number means 0. So "12abc" moves 10 March to the 22nd, "abc" stays on
    // the 10th, and "+30" passes the end of March to reach 9 April.
    struct Case {
        const wchar_t* offset;
        SYSTEMTIME expected;
    };
    // clang-format off
    const Case cases[] = {
        {L"7", Date(2027, 3, 17)},
        {L"-3", Date(2027, 3, 7)},
        {L"12abc", Date(2027, 3, 22)},
        {L"abc", Date(2027, 3, 10)},
        {L"", Date(2027, 3, 10)},
        {L"0", Date(2027, 3, 10)},
        {L"+30", Date(2027, 4, 9)},
        {L"  -365", Date(2026, 3, 10)},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Moves the selection far away first. Otherwise the offsets that give 10 March could pass
        // on a selection left by an earlier case, and an offset counted from the selection instead
        // of the saved start would go unnoticed.
        ASSERT_TRUE(app_.SelectDate(2030, 1, 1));
        SYSTEMTIME selected = ShowEndDate(c.offset);
        EXPECT_TRUE(SameDay(c.expected, selected)) << "offset [" << c.offset << "] selected " << Show(selected);
    }
    // Only the save from SetUp has happened so far, however many times the dialog has set an end
    // date.
    EXPECT_FALSE(ui::ItemEnabled(app_.Window(), IDC_DAYS)) << "an offset is not a save";
    app_.Press(IDC_SAVE_END);  // stores the last end date, 365 days before the start
    app_.Press(IDC_DAYS);
    // The start is 10 March 2027 and the end 10 March 2026: 365 days apart, plus one for counting
    // both ends.
    EXPECT_EQ(L"366 Days", ui::ItemText(app_.Window(), IDC_DAYS));
    EXPECT_EQ(1, app_.Close());
}

TEST_F(DaysDialog, SavedOffsetDateIsCounted)
{
    app_.Press(IDC_SAVE_START);  // the second save enables "Days"
    // "Save as End" is not pressed after this: the dialog itself must store 15 March as the end
    // date, which gives 10 to 15 March, six days.
    ShowEndDate(L"5");
    app_.Press(IDC_DAYS);
    EXPECT_EQ(L"6 Days", ui::ItemText(app_.Window(), IDC_DAYS));
    EXPECT_EQ(1, app_.Close());
}

// Only nine characters are read: "0000000012" is one day, where all ten would be twelve.
TEST_F(DaysDialog, OnlyTheFirstNineCharactersAreRead)
{
    app_.Press(IDC_SAVE_START);  // the second save enables "Days"
    SYSTEMTIME selected = ShowEndDate(L"0000000012");
    // The nine characters read are "000000001", so the end is one day after 10 March; reading all
    // ten would select 22 March.
    EXPECT_TRUE(SameDay(Date(2027, 3, 11), selected)) << Show(selected);
    app_.Press(IDC_SAVE_END);
    app_.Press(IDC_DAYS);
    EXPECT_EQ(L"2 Days", ui::ItemText(app_.Window(), IDC_DAYS));
    EXPECT_EQ(1, app_.Close());
}

// 123456789 days, the most nine characters can say, lie beyond any representable date.
TEST_F(DaysDialog, OffsetBeyondTheRangeKeepsTheEndDate)
{
    // Gives the program a valid end date, 14 March, for the oversized offset to fall back on.
    ShowEndDate(L"4");
    app_.Press(IDC_SAVE_END);
    // With the selection elsewhere, finding 14 March afterwards shows that the dialog selected the
    // kept end date again, not that it left the calendar alone.
    ASSERT_TRUE(app_.SelectDate(2031, 5, 5));
    SYSTEMTIME selected = ShowEndDate(L"1234567890");
    EXPECT_TRUE(SameDay(Date(2027, 3, 14), selected)) << Show(selected);
    app_.Press(IDC_DAYS);
    // 10 to 14 March, both included: the rejected offset has not touched the stored end date
    // either.
    EXPECT_EQ(L"5 Days", ui::ItemText(app_.Window(), IDC_DAYS));
    EXPECT_EQ(1, app_.Close());
}

TEST_F(DaysDialog, CancelEscapeAndCloseBoxChangeNothing)
{
    // A date that is neither the saved start nor the 15 March which the typed 5 would select, so
    // an offset applied by mistake shows up at once.
    ASSERT_TRUE(app_.SelectDate(2029, 9, 9));
    for (int way = 0; way < 3; ++way) {
        HWND dialog = Open();
        ASSERT_TRUE(dialog);
        ui::Type(GetDlgItem(dialog, IDC_DAYS_EDIT), L"5");
        if (way == 0) ui::ClickItem(dialog, IDCANCEL);
        if (way == 1) ui::PressKey(GetDlgItem(dialog, IDC_DAYS_EDIT), VK_ESCAPE);
        if (way == 2) PostMessageW(dialog, WM_CLOSE, 0, 0);
        // The next round opens a dialog with the same caption, so this one must be gone first or
        // Open could find the old window.
        ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::DAYS_DIALOG_CAPTION)) << "way " << way;
        EXPECT_TRUE(SameDay(Date(2029, 9, 9), app_.SelectedDate())) << "way " << way;
    }
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    ui::PressKey(GetDlgItem(dialog, IDC_DAYS_EDIT), VK_RETURN);  // Enter does nothing
    EXPECT_TRUE(ui::HandlePosted(dialog)) << "the dialog went away";
    EXPECT_TRUE(IsWindowVisible(dialog));
    // Enter has left the dialog open, so it is dismissed here before Close turns to the main
    // window.
    ui::ClickItem(dialog, IDCANCEL);
    EXPECT_EQ(1, app_.Close());
}
