// The alert window as the Task Scheduler opens it: Calendar.exe started with an alert command line;
// answered, the task that started it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"
#include "harness/import_table.h"
#include "harness/task_records.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"
#include "taskstub_client.h"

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

namespace {

// "Copy %APPDATA% now" as the task holds it: the registration puts a word joiner after a "%" that
// another follows, so that the Task Scheduler expands nothing.
const wchar_t kMarkedMessage[] = L"Copy %\x2060"
                                 L"APPDATA% now";
const wchar_t kShownMessage[] = L"Copy %APPDATA% now";
const wchar_t kOtherProgram[] = L"C:\\Contoso\\Calendar.exe";

struct StoredTask {
    const wchar_t* name;
    const wchar_t* author;
    const wchar_t* arguments;
};

std::wstring Arguments(const wchar_t* time)
{
    return L"-" + std::wstring(time) + L" -" + kMarkedMessage;
}

class AnsweredAlert : public ::testing::Test {
protected:
    void TearDown() override { SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", NULL); }

    void Store(const StoredTask& stored)
    {
        std::wstring program = ui::ProgramPath();
        const wchar_t* commands[] = {stored.author[0] == L'O' ? program.c_str() : kOtherProgram};
        const wchar_t* arguments[] = {stored.arguments};
        ForeignTask task = {stored.author, L"2035-03-10T09:15:00", L"2035-04-09T09:15:00", true, false, 1, commands,
                            arguments};
        static wchar_t xml[8192];
        ASSERT_TRUE(BuildForeignTaskXml(task, xml, 8192));
        ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), stored.name, xml));
    }

    // The task started as the Task Scheduler starts it, showing the message as typed.
    HWND Start(const wchar_t* task)
    {
        if (scheduler_.StartTask(task, &alert_) != S_OK) return NULL;
        HWND window = ui::WaitForTopWindow(alert_.Id(), texts::ALERT_CAPTION);
        if (window) {
            EXPECT_EQ(kShownMessage, ui::ItemText(window, IDC_ALERT_TEXT));
        }
        return window;
    }

    std::vector<std::wstring> SortedTaskNames() const
    {
        std::vector<std::wstring> names = scheduler_.TaskNames();
        std::sort(names.begin(), names.end());
        return names;
    }

    StandInScheduler scheduler_;
    ui::Process alert_;
};

}  // namespace

// The alert registered twice under two names, a task of another program with the same arguments and
// an alert of the same message at another moment: "Thanks!" deletes the one task that started it.
TEST_F(AnsweredAlert, ThanksDeletesTheTaskThatStartedItAndNoOther)
{
    ASSERT_TRUE(scheduler_.Ok());
    const std::wstring same = Arguments(L"2035 03 10 09:15:00");
    const std::wstring otherMoment = Arguments(L"2035 03 11 09:15:00");
    const StoredTask stored[] = {
        {L"20350310091500", L"Orvanta", same.c_str()},
        {L"20350310091500-2", L"Orvanta", same.c_str()},
        {L"20350310091500-3", L"Contoso", same.c_str()},
        {L"20350311091500", L"Orvanta", otherMoment.c_str()},
    };
    for (const StoredTask& s : stored) ASSERT_NO_FATAL_FAILURE(Store(s));
    HWND window = Start(L"20350310091500-2");
    ASSERT_TRUE(window);
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert_.WaitExit());
    EXPECT_EQ((std::vector<std::wstring>{L"20350310091500", L"20350310091500-3", L"20350311091500"}),
              SortedTaskNames());
}

// The Task Scheduler refuses the deletion: the alert closes all the same, without a box, and its
// task stays until its end.
TEST_F(AnsweredAlert, ARefusedDeletionStillClosesTheAlert)
{
    ASSERT_TRUE(scheduler_.Ok());
    const std::wstring arguments = Arguments(L"2035 03 10 09:15:00");
    ASSERT_NO_FATAL_FAILURE(Store({L"20350310091500", L"Orvanta", arguments.c_str()}));
    SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", L"20350310091500=80070005");
    HWND window = Start(L"20350310091500");
    ASSERT_TRUE(window);
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert_.WaitExit()) << "the alert stayed";
    EXPECT_EQ((std::vector<std::wstring>{L"20350310091500"}), SortedTaskNames());
}
