// The confirm dialog, opened in this process on a UI thread of its own and driven from the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"
#include "schedule/alert_request.h"
#include "schedule/confirm_dialog.h"

static const wchar_t ARGUMENT_PREFIX[] = L"-2026 03 14 09:26:53 -";

// A message that an earlier confirmation left in the request.
static const wchar_t EARLIER_MESSAGE_W[] = L"earlier";

// The 95 characters the edit takes, all different from their neighbours, so a cut shows.
static std::wstring LongestMessage()
{
    std::wstring text;
    for (int i = 0; i < 95; ++i) text += L"abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
    return text;
}

class ConfirmDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_app.instance = GetModuleHandleW(NULL);
        g_app.startDate = {2026, 3, 6, 14, 0, 0, 0, 0};
        g_app.alertTime = {2026, 3, 6, 14, 9, 26, 53, 0};
        PrepareRequest();
    }

    // A fresh request, as "Schedule ->" builds it, after an earlier confirmed alert.
    static void PrepareRequest()
    {
        BuildAlertRequest();
        wcscpy(g_request.messageW, EARLIER_MESSAGE_W);
    }

    // Opens the dialog and returns it; the dialog's own thread keeps its result.
    HWND Open()
    {
        thread_.reset(new ui::UiThread([this] { result_ = ShowConfirmDialog(NULL); }));
        return ui::WaitForThreadWindow(thread_->Id(), texts::CONFIRM_CAPTION);
    }

    // Waits until the dialog has ended and returns what ShowConfirmDialog returned.
    int Finish()
    {
        EXPECT_TRUE(thread_->Join()) << "the confirm dialog did not end";
        return result_;
    }

    std::unique_ptr<ui::UiThread> thread_;
    int result_ = 0;
};

TEST_F(ConfirmDialogTest, ShowsTheAlertTimeAndWaitsInTheMessageEdit)
{
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(L"Create alert on:2026 03 14 09:26:53", ui::ItemText(dialog, IDC_CREATE_ON));
    EXPECT_EQ(L"Message to display", ui::ItemText(dialog, IDC_MESSAGE_LABEL));
    EXPECT_EQ(GetDlgItem(dialog, IDC_MESSAGE), ui::FocusOfThread(thread_->Id()));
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
        EXPECT_EQ(ARGUMENT_PREFIX + c.typed, arguments);
    }
}

TEST_F(ConfirmDialogTest, TheEditRefusesThe96thCharacter)
{
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    const std::wstring longest = LongestMessage();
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
            EXPECT_STREQ(EARLIER_MESSAGE_W, g_request.messageW);
        } else {
            EXPECT_STREQ(L"typed", g_request.messageW);
        }
    }
}
