// Not checks but pictures: with SCREENSHOT_DIR set (tools/screenshots.sh sets it) each case opens
// a window as a user would and saves what the screen shows of it as a bitmap there.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "res/resource_ids.h"

// Returns an empty string when the variable is unset: the call then writes nothing and the zeroed
// buffer stays as it was. REQUIRE_SCREENSHOT_DIR relies on that.
static std::wstring ScreenshotFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"SCREENSHOT_DIR", folder, MAX_PATH);
    return folder;
}

// A macro rather than a function because GTEST_SKIP returns from the function it stands in. It has
// to come first in the test body, so that a skipped case starts no program.
#define REQUIRE_SCREENSHOT_DIR() \
    if (ScreenshotFolder().empty()) GTEST_SKIP() << "SCREENSHOT_DIR is not set"

// Takes the name without folder or extension: "days_dialog" becomes days_dialog.bmp in the folder.
// A failed assertion leaves only this function, so the calling test still goes on to close its
// windows.
static void Save(HWND window, const wchar_t* name)
{
    Sleep(300);  // let it paint
    ASSERT_TRUE(ui::SaveWindowBitmap(window, ScreenshotFolder() + L"\\" + name + L".bmp"));
}

TEST(Screenshot, DaysDialog)
{
    REQUIRE_SCREENSHOT_DIR();
    CalendarApp app;
    ASSERT_TRUE(app.Start());
    app.Press(IDC_SAVE_START);
    ui::ClickItem(app.Window(), IDC_PLUSMINUS);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), L"Start Date to End Date");
    ASSERT_TRUE(dialog);
    ui::Type(GetDlgItem(dialog, IDC_DAYS_EDIT), L"-14");
    Save(dialog, L"days_dialog");
    ui::ClickItem(dialog, IDCANCEL);
    app.Close();
}

TEST(Screenshot, MethodDialog)
{
    REQUIRE_SCREENSHOT_DIR();
    CalendarApp app;
    ASSERT_TRUE(app.Start());
    ui::ClickItem(app.Window(), IDC_METHOD_BTN);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), L"Choose Method");
    ASSERT_TRUE(dialog);
    Save(dialog, L"method_dialog");
    // This dialog's cancel button has an id of its own, unlike the others here, which answer to
    // IDCANCEL.
    ui::ClickItem(dialog, IDC_METHOD_CANCEL);
    app.Close();
}

TEST(Screenshot, CalendarWithCount)
{
    REQUIRE_SCREENSHOT_DIR();
    CalendarApp app;
    ASSERT_TRUE(app.Start());
    app.SelectDate(2027, 3, 3);
    app.Press(IDC_SAVE_START);
    app.SelectDate(2027, 3, 12);
    app.Press(IDC_SAVE_END);
    app.Press(IDC_DAYS);
    Save(app.Window(), L"calendar_count");
    ui::MessageBoxInfo box;
    // Posted, not sent: a sent message would not return while a box opened by its handler is up.
    PostMessageW(app.Window(), WM_RBUTTONUP, 0, 0);
    ASSERT_TRUE(ui::WaitForMessageBox(app.ProcessId(), &box));
    Save(box.window, L"time_notice");
    ui::CloseMessageBox(box);
    app.Close();
}

TEST(Screenshot, ConfirmDialog)
{
    REQUIRE_SCREENSHOT_DIR();
    CalendarApp app;
    ASSERT_TRUE(app.Start());
    // For a moment already past, the dialog also shows its IDC_CONFIRM_PASSED line, so the picture
    // depends on the clock.
    app.SelectDate(2026, 12, 24);
    app.Press(IDC_SAVE_START);
    ui::ClickItem(app.Window(), IDC_SCHEDULE);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), L"Confirm Alert creation");
    ASSERT_TRUE(dialog);
    ui::Type(GetDlgItem(dialog, IDC_MESSAGE), L"Buy bread and milk - the good one");
    Save(dialog, L"confirm_dialog");
    ui::ClickItem(dialog, IDCANCEL);
    // Cancelling brings up a box of its own, which is pictured too and must be answered before the
    // program is closed.
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app.ProcessId(), &box));
    Save(box.window, L"canceled_box");
    ui::CloseMessageBox(box);
    app.Close();
}
