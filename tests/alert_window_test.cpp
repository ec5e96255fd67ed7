// The alert window as the Task Scheduler opens it: Calendar.exe started with an alert command line.
#include <gtest/gtest.h>

#include <vector>

#include "app/startup.h"
#include "harness/import_table.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"

struct AlertCase {
    const wchar_t* tail;
    const wchar_t* time;
    const wchar_t* message;
};

TEST(AlertWindow, ShowsTimeAndMessageOfTheCommandLine)
{
    const AlertCase cases[] = {
        {L"-2026 12 24 18:00:00 -Buy bread", L"2026 12 24 18:00:00 ", L"Buy bread"},
        {L"-12:00 -Check the back-up", L"12:00 ", L"Check the back-up"},
        {L"-12:00 -", L"12:00 ", L"No message entered for this alert."},
        {L"hello", L"hello", L"No message entered for this alert."},
        {L"---", L"Alert Time:", L"Alert text message"},
    };
    for (const AlertCase& c : cases) {
        ui::Process alert;
        ASSERT_TRUE(alert.Start(ui::ProgramPath(), c.tail));
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window) << c.tail;
        EXPECT_EQ(c.time, ui::ItemText(window, IDC_ALERT_TIME)) << c.tail;
        EXPECT_EQ(c.message, ui::ItemText(window, IDC_ALERT_TEXT)) << c.tail;
        EXPECT_EQ(L"Alert:", ui::ItemText(window, IDC_ALERT_LABEL));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit()) << c.tail;
    }
}

TEST(AlertWindow, CutsLongTimeAndMessage)
{
    std::wstring time(60, L'7'), message(300, L'm');
    ui::Process alert;
    ASSERT_TRUE(alert.Start(ui::ProgramPath(), L"-" + time + L" -" + message));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_EQ(time.substr(0, 48), ui::ItemText(window, IDC_ALERT_TIME));
    EXPECT_EQ(message.substr(0, 198), ui::ItemText(window, IDC_ALERT_TEXT));
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert.WaitExit());
}

TEST(AlertWindow, IsTopmostAndEscapeLeavesItOpen)
{
    ui::Process alert;
    ASSERT_TRUE(alert.Start(ui::ProgramPath(), L"-10:00 -Stand up"));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ui::PressKey(GetDlgItem(window, IDC_THANKS), VK_ESCAPE);
    ui::PressKey(GetDlgItem(window, IDC_THANKS), VK_RETURN);  // "Thanks!" is not the default button
    EXPECT_TRUE(ui::HandlePosted(window)) << "the alert went away";
    EXPECT_TRUE(alert.Running());
    EXPECT_TRUE(IsWindowVisible(window));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, alert.WaitExit());
}

static std::vector<UINT> beeps;  // MessageBeep's arguments, in the order of the calls

static BOOL WINAPI RecordBeep(UINT type)
{
    beeps.push_back(type);
    return TRUE;
}

// Wine's MessageBeep cannot be heard, so the call is watched in this process's import table while
// the alert runs here as Calendar.exe runs it. A line of hyphens only leaves the template's texts
// and makes no sound.
TEST(AlertWindow, BeepsAsItShowsUnlessTheLineHoldsOnlyHyphens)
{
    ImportHook hook("user32.dll", "MessageBeep", (void*)RecordBeep);
    ASSERT_TRUE(hook.Installed()) << "nothing in this program calls MessageBeep";
    const HINSTANCE instance = GetModuleHandleW(NULL);
    const struct {
        const wchar_t* tail;
        std::vector<UINT> beeps;
    } cases[] = {
        {L"-2026 12 24 18:00:00 -Buy bread", {MB_ICONASTERISK}},
        {L"-12:00 -", {MB_ICONASTERISK}},
        {L"hello", {MB_ICONASTERISK}},
        {L"---", {}},
        {L"-", {}},
    };
    for (const auto& c : cases) {
        beeps.clear();
        std::wstring line = c.tail;  // the alert splits it in place
        int result = -1;
        ui::UiThread thread([&] { result = RunProgram(instance, &line[0]); });
        HWND window = ui::WaitForThreadWindow(thread.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window) << c.tail;
        ui::ClickItem(window, IDC_THANKS);
        ASSERT_TRUE(thread.Join()) << c.tail;
        UnregisterClassW(L"AlertClass", instance);  // each run registers the alert's class anew
        EXPECT_EQ(1, result) << c.tail;
        EXPECT_EQ(c.beeps, beeps) << c.tail;
    }
}
