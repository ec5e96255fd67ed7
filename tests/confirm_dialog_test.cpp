// The confirm dialog, opened in this process on a UI thread of its own and driven from the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "harness/moment.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"
#include "schedule/alert_arguments.h"
#include "schedule/confirm_dialog.h"

// Drives the real confirm dialog through window messages and checks what it shows, what it returns
// and what it leaves in the request. The two sides meet in the globals g_app and g_request: a test
// fills them before the dialog opens, the dialog's thread works on them, and the test reads the
// request again once that thread has ended. So the order is prepare, Open, act on the controls,
// Finish, then check the request. Tests that loop over cases prepare again for each one, because a
// confirmed dialog leaves its message and series behind.
static const wchar_t ARGUMENT_PREFIX[] = L"-2036 03 14 09:26:53 -";

// A message that an earlier confirmation left in the request.
static const wchar_t EARLIER_MESSAGE_W[] = L"earlier";

// The 95 characters the edit takes, all different from their neighbours, so a cut shows.
static std::wstring LongestMessage()
{
    // 95 is two full rounds of the 36 characters and 23 more, so the text ends in "w" (94 % 36 =
    // 22). A cut at another length would end it in a different place of the round.
    std::wstring text;
    for (int i = 0; i < 95; ++i) text += L"abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
    return text;
}

// Owns the dialog's thread and its result for one test. The thread's function writes into this
// object, so a test has to end the dialog and call Finish before the fixture goes away.
class ConfirmDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_app.instance = GetModuleHandleW(NULL);
        // The third number of a SYSTEMTIME is the weekday: 5 is Friday, and 14 is the day of the
        // month. The date is set here and the time of day in alertTime.
        g_app.startDate = {2036, 3, 5, 14, 0, 0, 0, 0};
        g_app.alertTime = {2036, 3, 5, 14, 9, 26, 53, 0};
        PrepareRequest();
    }

    // A fresh request, as "Schedule ->" builds it, after an earlier confirmed alert.
    static void PrepareRequest()
    {
        // The earlier message goes in after the build, so whatever the build does to that field,
        // the dialog starts with "earlier" in the request. A test can then tell a message that was
        // stored from one that was left alone.
        BuildAlertRequest();
        wcscpy(g_request.messageW, EARLIER_MESSAGE_W);
    }

    // Opens the dialog and returns it; the dialog's own thread keeps its result.
    HWND Open()
    {
        // ShowConfirmDialog returns only when the dialog has ended, so it needs a thread of its
        // own while the test goes on. The window is looked up by thread and caption; callers check
        // the handle before they use it.
        thread_.reset(new ui::UiThread([this] { result_ = ShowConfirmDialog(NULL); }));
        return ui::WaitForThreadWindow(thread_->Id(), texts::CONFIRM_CAPTION);
    }

    // Waits until the dialog has ended and returns what ShowConfirmDialog returned.
    int Finish()
    {
        // The join comes before the read because the dialog's thread writes result_; it also makes
        // g_request and g_app settled for the checks that follow.
        EXPECT_TRUE(thread_->Join()) << "the confirm dialog did not end";
        return result_;
    }

    // A request built for this moment, as "Schedule ->" builds it.
    static void PrepareRequestFor(const SYSTEMTIME& moment)
    {
        // The day comes from startDate and the time from alertTime. The 1 January 2026 in
        // alertTime appears in no expected text, so a request that took its day from there would
        // fail the tests.
        g_app.startDate = Date(moment.wYear, moment.wMonth, moment.wDay);
        g_app.alertTime = Moment(2026, 1, 1, moment.wHour, moment.wMinute, moment.wSecond);
        PrepareRequest();
    }

    // Stays after Finish until the next Open puts a new thread in its place.
    std::unique_ptr<ui::UiThread> thread_;
    int result_ = 0;
};

TEST_F(ConfirmDialogTest, ShowsTheAlertTimeAndWaitsInTheMessageEdit)
{
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(L"Create alert on:2036 03 14 09:26:53", ui::ItemText(dialog, IDC_CREATE_ON));
    EXPECT_EQ(L"Message to display", ui::ItemText(dialog, IDC_MESSAGE_LABEL));
    EXPECT_EQ(GetDlgItem(dialog, IDC_MESSAGE), ui::FocusOfThread(thread_->Id()));
    // Checked by itself first, as two null handles would satisfy the comparison below.
    EXPECT_TRUE(g_app.confirmIcon != NULL);
    EXPECT_EQ((LRESULT)g_app.confirmIcon, SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
    ui::ClickItem(dialog, IDCANCEL);
    Finish();
}

TEST_F(ConfirmDialogTest, ConfirmedStoresTheMessageAndCompletesTheArgumentText)
{
    struct Case {
        const char* name;
        std::wstring typed;
    };
    // The empty case must replace "earlier" with an empty message, which also shows that the edit
    // does not open with the old text. The short one has " -" inside, the same characters that
    // stand before the message in the argument text, and they must come through unchanged.
    const Case cases[] = {
        {"empty", L""},
        {"short", L"Call Anna - now"},
        {"95 characters", LongestMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareRequest();
        HWND dialog = Open();
        ASSERT_TRUE(dialog);
        ui::Type(GetDlgItem(dialog, IDC_MESSAGE), c.typed);
        ui::ClickItem(dialog, IDC_CONFIRMED);
        EXPECT_EQ(CONFIRM_ACCEPTED, Finish());
        EXPECT_EQ(CONFIRM_ACCEPTED, g_app.dialogResult);
        EXPECT_EQ(c.typed, g_request.messageW);
        wchar_t arguments[ALERT_ARGUMENTS_ROOM];
        BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
        // The prefix has 22 characters, so the longest message gives 117, and the buffer needs
        // room for the terminator too.
        EXPECT_EQ(ARGUMENT_PREFIX + c.typed, arguments);
    }
}

TEST_F(ConfirmDialogTest, TheEditRefusesThe96thCharacter)
{
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    const std::wstring longest = LongestMessage();
    // "X" is a capital, found nowhere in the long message, so it would show whether it were added
    // at the end or put in place of another character.
    ui::Type(GetDlgItem(dialog, IDC_MESSAGE), longest + L"X");
    EXPECT_EQ(longest, ui::ItemText(dialog, IDC_MESSAGE));
    ui::ClickItem(dialog, IDC_CONFIRMED);
    EXPECT_EQ(CONFIRM_ACCEPTED, Finish());
    EXPECT_EQ(longest, g_request.messageW);
}

// Each way out is followed by a second key or click; what the dialog then reports tells
// whether the first one ended it.
TEST_F(ConfirmDialogTest, EscCancelAndCloseBoxCancelEnterDoesNothing)
{
    enum Way { ENTER, ESCAPE, CANCEL_BUTTON, CLOSE_BOX, CONFIRMED };
    struct Case {
        const char* name;
        Way first;
        Way then;
        int result;
    };
    // The second action exposes a first one that did nothing: had Esc been ignored, Confirmed
    // would report CONFIRM_ACCEPTED and store "typed". Enter needs two rows: had it accepted, the
    // Cancel row would report accepted; had it canceled, the Confirmed row would report canceled.
    const Case cases[] = {
        {"Esc", ESCAPE, CONFIRMED, CONFIRM_CANCELED},
        {"Cancel", CANCEL_BUTTON, CONFIRMED, CONFIRM_CANCELED},
        {"close box", CLOSE_BOX, CONFIRMED, CONFIRM_CANCELED},
        {"Enter, then Confirmed", ENTER, CONFIRMED, CONFIRM_ACCEPTED},
        {"Enter, then Cancel", ENTER, CANCEL_BUTTON, CONFIRM_CANCELED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareRequest();
        HWND dialog = Open();
        ASSERT_TRUE(dialog);
        HWND edit = GetDlgItem(dialog, IDC_MESSAGE);
        ui::Type(edit, L"typed");
        for (Way way : {c.first, c.then}) {
            switch (way) {
            case ENTER:
                ui::PressKey(edit, VK_RETURN);
                break;
            case ESCAPE:
                ui::PressKey(edit, VK_ESCAPE);
                break;
            case CANCEL_BUTTON:
                ui::ClickItem(dialog, IDCANCEL);
                break;
            case CLOSE_BOX:
                // This is the command that the title bar's close box sends. It is posted, so the
                // test goes on without waiting for the dialog to handle it.
                PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case CONFIRMED:
                ui::ClickItem(dialog, IDC_CONFIRMED);
                break;
            }
        }
        EXPECT_EQ(c.result, Finish());
        EXPECT_EQ(c.result, g_app.dialogResult);
        if (c.result == CONFIRM_CANCELED) {
            // Both sides are character arrays, so the text has to be compared with STREQ;
            // EXPECT_EQ would compare their addresses.
            EXPECT_STREQ(EARLIER_MESSAGE_W, g_request.messageW);
        } else {
            EXPECT_STREQ(L"typed", g_request.messageW);
        }
    }
}

static std::wstring ComboItem(HWND combo, int index)
{
    wchar_t text[64] = {};
    // CB_GETLBTEXT is given no buffer size, so the length is asked first. It does not count the
    // terminator, so 63 characters fit and 64 do not. For an index out of range the length is -1,
    // and the zeroed buffer gives an empty text.
    if (SendMessageW(combo, CB_GETLBTEXTLEN, index, 0) >= 64) return L"<too long>";
    SendMessageW(combo, CB_GETLBTEXT, index, (LPARAM)text);
    return text;
}

static std::wstring ComboItems(HWND combo)
{
    // A line break after each item lets one comparison check the number, order and words of the
    // items. A window that is not a combo box answers no positive count and gives an empty text.
    std::wstring lines;
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) lines += ComboItem(combo, i) + L"\n";
    return lines;
}

// Every rule in the drop-down's order, named for the weekday, day and month of the date the alert is
// for; "Once" is chosen until the user chooses another.
TEST_F(ConfirmDialogTest, RepeatListsEveryRuleForTheChosenDateOnceChosen)
{
    struct Case {
        SYSTEMTIME moment;
        const wchar_t* items;
    };
    // The first two dates are edges, a 31st and a leap day, which not every month or year has; the
    // labels still name them as they are. The third has a one-digit day, shown as "6" without a
    // leading zero, and a time of midnight.
    const Case cases[] = {
        {Moment(2027, 1, 31, 8, 30, 0),
         L"Once\nEvery day\nEvery weekday (Monday to Friday)\nEvery week on Sunday\nEvery month on day 31\n"
         L"Every year on 31 January\n"},
        {Moment(2028, 2, 29, 21, 0, 0),
         L"Once\nEvery day\nEvery weekday (Monday to Friday)\nEvery week on Tuesday\nEvery month on day 29\n"
         L"Every year on 29 February\n"},
        {Moment(2027, 9, 6, 0, 0, 0),
         L"Once\nEvery day\nEvery weekday (Monday to Friday)\nEvery week on Monday\nEvery month on day 6\n"
         L"Every year on 6 September\n"},
    };
    for (const Case& c : cases) {
        // Names the case by its date as one number, such as 20270131 for 31 January 2027.
        SCOPED_TRACE(testing::PrintToString(c.moment.wYear * 10000 + c.moment.wMonth * 100 + c.moment.wDay));
        PrepareRequestFor(c.moment);
        HWND dialog = Open();
        ASSERT_TRUE(dialog);
        HWND combo = GetDlgItem(dialog, IDC_REPEAT);
        ASSERT_TRUE(combo);
        wchar_t className[32] = {};
        GetClassNameW(combo, className, 32);
        EXPECT_EQ(0, lstrcmpiW(L"ComboBox", className)) << className;
        // The low two bits of the style hold the combo box's kind. CBS_DROPDOWNLIST is 3, both
        // bits set, so the whole value is compared: testing for a nonzero bit would also accept
        // the kinds with a text field.
        EXPECT_EQ((LONG)CBS_DROPDOWNLIST, GetWindowLongW(combo, GWL_STYLE) & 3) << "a list to choose from";
        EXPECT_EQ(L"&Repeat:", ui::ItemText(dialog, IDC_REPEAT_LABEL));
        EXPECT_EQ(c.items, ComboItems(combo));
        EXPECT_EQ(L"Once", ui::Text(combo));
        ui::ClickItem(dialog, IDC_CONFIRMED);
        EXPECT_EQ(CONFIRM_ACCEPTED, Finish());
        EXPECT_EQ(REPEAT_ONCE, g_request.series.rule);
    }
}

// The rule chosen by the arrow keys is the request's series, named for the chosen moment, and its
// words stand in the argument text; Cancel leaves the request one-shot, whatever an earlier
// confirmation or the drop-down held.
TEST_F(ConfirmDialogTest, TheChosenRuleBecomesTheRequestsSeries)
{
    struct Case {
        const char* name;
        int downs;  // arrow-key presses in the drop-down
        bool confirmed;
        RepeatRule rule;
        // NULL for the canceled case, which leaves the loop before this is read.
        const wchar_t* arguments;
    };
    // The list opens on "Once", so five presses reach the last of its six items, and seven must
    // stay there without going round to the start. In the argument text "Once" adds no word, a
    // monthly rule adds its day, and a yearly one its month and day in two digits.
    const Case cases[] = {
        {"Once", 0, true, REPEAT_ONCE, L"-2028 02 29 21:00:00 -Pay"},
        {"Every day", 1, true, REPEAT_DAILY, L"-2028 02 29 21:00:00 daily -Pay"},
        {"Every weekday", 2, true, REPEAT_WEEKDAYS, L"-2028 02 29 21:00:00 weekdays -Pay"},
        {"Every week", 3, true, REPEAT_WEEKLY, L"-2028 02 29 21:00:00 weekly -Pay"},
        {"Every month", 4, true, REPEAT_MONTHLY, L"-2028 02 29 21:00:00 monthly 29 -Pay"},
        {"Every year", 5, true, REPEAT_YEARLY, L"-2028 02 29 21:00:00 yearly 02 29 -Pay"},
        {"past the last", 7, true, REPEAT_YEARLY, L"-2028 02 29 21:00:00 yearly 02 29 -Pay"},
        {"Every day, then Cancel", 1, false, REPEAT_ONCE, NULL},
    };
    const SYSTEMTIME chosen = Moment(2028, 2, 29, 21, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareRequestFor(chosen);
        // Set after the request is built and before the dialog opens. Its rule, day 31 and month 1
        // all differ from what the cases expect, so a part of it that survived would show.
        g_request.series = SeriesFromChoice(REPEAT_MONTHLY, Moment(2027, 1, 31));  // an earlier alert's
        HWND dialog = Open();
        ASSERT_TRUE(dialog);
        HWND combo = GetDlgItem(dialog, IDC_REPEAT);
        ui::Type(GetDlgItem(dialog, IDC_MESSAGE), L"Pay");
        ASSERT_TRUE(ui::HandlePosted(dialog));
        ASSERT_EQ(combo, ui::FocusOfThread(thread_->Id())) << "Tab from the message reaches the drop-down";
        for (int i = 0; i < c.downs; ++i) ui::PressKey(combo, VK_DOWN);
        ui::ClickItem(dialog, c.confirmed ? IDC_CONFIRMED : IDCANCEL);
        EXPECT_EQ(c.confirmed ? CONFIRM_ACCEPTED : CONFIRM_CANCELED, Finish());
        EXPECT_EQ(c.rule, g_request.series.rule);
        if (!c.confirmed) continue;
        // Day, month and start are expected for each confirmed rule, even for "Once" and "Every
        // day", whose argument text has no use for a separate day or month.
        EXPECT_EQ(29, g_request.series.day);
        EXPECT_EQ(2, g_request.series.month);
        EXPECT_EQ(2028, g_request.series.start.wYear);
        EXPECT_EQ(29, g_request.series.start.wDay);
        EXPECT_EQ(21, g_request.series.start.wHour);
        wchar_t arguments[ALERT_ARGUMENTS_ROOM];
        BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
        EXPECT_STREQ(c.arguments, arguments);
    }
}

static RECT PlaceInDialog(HWND dialog, HWND control)
{
    RECT place = {};
    GetWindowRect(control, &place);
    // A RECT is passed as two points, its top left and bottom right corners, and turned from
    // screen into the dialog's client coordinates, the ones GetClientRect uses.
    MapWindowPoints(NULL, dialog, (POINT*)&place, 2);
    return place;
}

static std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The row made for the drop-down pushes the buttons down: every control lies inside the window,
// none covers another, "Repeat:" stands level with its drop-down and the buttons below it.
TEST_F(ConfirmDialogTest, RepeatRowTakesRoomOfItsOwn)
{
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    RECT client = {};
    GetClientRect(dialog, &client);
    std::vector<std::pair<int, RECT>> places;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) places.push_back({GetDlgCtrlID(child), PlaceInDialog(dialog, child)});
    // Without the count, a control that was missing or hidden would pass the checks below unseen.
    ASSERT_EQ(7u, places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        const RECT& a = places[i].second;
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= client.right && a.bottom <= client.bottom)
            << places[i].first << " at " << Show(a) << " outside " << Show(client);
        // Starting at i + 1 takes each pair once, 21 pairs for seven controls, and never compares
        // a control with itself. Controls that only touch at an edge do not count as covering,
        // since IntersectRect finds no area there.
        for (size_t j = i + 1; j < places.size(); ++j) {
            RECT both = {};
            EXPECT_FALSE(IntersectRect(&both, &a, &places[j].second))
                << places[i].first << " at " << Show(a) << " covers " << places[j].first << " at "
                << Show(places[j].second);
        }
    }
    RECT label = PlaceInDialog(dialog, GetDlgItem(dialog, IDC_REPEAT_LABEL));
    RECT combo = PlaceInDialog(dialog, GetDlgItem(dialog, IDC_REPEAT));
    RECT edit = PlaceInDialog(dialog, GetDlgItem(dialog, IDC_MESSAGE));
    EXPECT_GE(combo.top, edit.bottom);
    // The label may be lower in height than the drop-down, so it has to lie within the drop-down's
    // top and bottom and need not match them.
    EXPECT_TRUE(label.top >= combo.top && label.bottom <= combo.bottom)
        << "label " << Show(label) << ", drop-down " << Show(combo);
    EXPECT_EQ(edit.right, combo.right) << "the drop-down ends where the message does";
    for (int id : {IDC_CONFIRMED, IDCANCEL})
        EXPECT_GE(PlaceInDialog(dialog, GetDlgItem(dialog, id)).top, combo.bottom) << id;
    ui::ClickItem(dialog, IDCANCEL);
    Finish();
}
