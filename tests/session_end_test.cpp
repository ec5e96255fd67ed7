// The end of the Windows session while the calendar schedules an alert or an alert is put off:
// nothing the user did not confirm is registered, a registration under way holds the session up and
// is seen to its end, a box alone holds nothing up, and nothing is left running.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <memory>
#include <string>
#include <vector>

#include "app/snooze.h"
#include "harness/calendar_app.h"
#include "harness/moment.h"
#include "harness/scoped_environment.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "scripts/script_lock.h"

static const SYSTEMTIME FIRST_MOMENT = {2036, 5, 0, 14, 18, 45, 30, 0};
static const wchar_t FIRST_TASK[] = L"20360514184530";
static const SYSTEMTIME SECOND_MOMENT = {2036, 5, 0, 15, 7, 5, 10, 0};
static const wchar_t SECOND_TASK[] = L"20360515070510";

// Processes still running from this program file name (compared without case), other than this one.
static int RunningProcessesNamed(const wchar_t* exeName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, exeName) == 0 && entry.th32ProcessID != GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

// What the window answers when Windows asks whether the session may end (-1: no answer).
static int QueryEndSession(HWND window)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, ui::Scaled(5000), &answer))
        return -1;
    return (int)answer;
}

// Tells the window whether the session ends; false when it did not answer within the time.
static bool EndSession(HWND window, BOOL ending, DWORD timeoutMs)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_ENDSESSION, ending, ENDSESSION_LOGOFF, SMTO_NORMAL, ui::Scaled(timeoutMs),
                               &answer) != 0;
}

class SessionEnd : public ::testing::Test {
protected:
    bool Start(int method)
    {
        std::string ini = IniWithMethod(std::to_string(method));
        return app_.Start(L"session end",
                          [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
    }

    int QueryEndSession() { return ::QueryEndSession(app_.Window()); }
    bool EndSession(BOOL ending, DWORD timeoutMs) { return ::EndSession(app_.Window(), ending, timeoutMs); }

    StandInScheduler scheduler_;
    CalendarApp app_;
};

// The confirm dialog open when the session ends, with and without an alert confirmed earlier in the
// same run (whose outcome the dialog must not inherit): the session may end, and it ends the program
// without registering the moment in the dialog.
TEST_F(SessionEnd, WithTheConfirmDialogOpenRegistersNothing)
{
    const struct {
        const char* name;
        bool confirmedBefore;
    } cases[] = {{"first scheduling", false}, {"after a confirmed one", true}};
    ASSERT_TRUE(scheduler_.Ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(1));
        if (c.confirmedBefore) {
            ASSERT_TRUE(app_.ScheduleAlert(FIRST_MOMENT, L"Feed the cat"));
            ui::MessageBoxInfo box;
            ASSERT_TRUE(app_.TakeMessageBox(&box));
            ASSERT_EQ(L"Task registered successfully.\n", box.text);
            ASSERT_TRUE(scheduler_.HasTask(FIRST_TASK));
        }
        ASSERT_TRUE(app_.SaveStart(SECOND_MOMENT.wYear, SECOND_MOMENT.wMonth, SECOND_MOMENT.wDay));
        ASSERT_TRUE(app_.SetAlertTime(SECOND_MOMENT.wHour, SECOND_MOMENT.wMinute, SECOND_MOMENT.wSecond));
        HWND confirm = app_.PressSchedule();
        ASSERT_TRUE(confirm);
        ui::Type(GetDlgItem(confirm, IDC_MESSAGE), L"never confirmed");
        EXPECT_EQ(TRUE, QueryEndSession()) << "the open dialog held the session up";
        EXPECT_TRUE(EndSession(TRUE, 5000));
        EXPECT_EQ(1, app_.Process().WaitExit()) << "the calendar still runs after the session ended";
        EXPECT_FALSE(scheduler_.HasTask(SECOND_TASK)) << "registered the moment the user never confirmed";
        EXPECT_EQ(c.confirmedBefore, scheduler_.HasTask(FIRST_TASK));
        EXPECT_EQ(0, RunningProcessesNamed(L"Calendar.exe"));
    }
}

// The session ends while a slow PowerShell host registers the task. The calendar holds the session
// up; when the user goes back to work the outcome is told as usual, and when the session ends all
// the same, the calendar answers only once the task is there, then ends, leaving no host behind.
TEST_F(SessionEnd, DuringTheScriptsWaitTheSchedulingCompletes)
{
    const struct {
        const char* name;
        BOOL ending;
    } cases[] = {{"the user cancels the logoff", FALSE}, {"the session ends", TRUE}};
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    ScopedEnvironment delay(L"PWSH_LAUNCHER_DELAY_MS", std::to_wstring(ui::Scaled(3000)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(2));
        const SYSTEMTIME& moment = c.ending ? SECOND_MOMENT : FIRST_MOMENT;
        const wchar_t* task = c.ending ? SECOND_TASK : FIRST_TASK;
        ASSERT_TRUE(app_.ScheduleAlert(moment, L"Water the plants"));
        ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::CONFIRM_CAPTION));
        // The confirm dialog disabled the window too; now only the wait for the script does.
        ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindowEnabled(app_.Window()); })) << "no wait for the script";
        EXPECT_EQ(FALSE, QueryEndSession()) << "the session may end half-way through a registration";
        ASSERT_FALSE(scheduler_.HasTask(task)) << "the host was quicker than the test";
        ASSERT_TRUE(EndSession(c.ending, 60000)) << "no answer to the end of the session";
        if (c.ending) {
            EXPECT_TRUE(scheduler_.HasTask(task)) << "answered before the registration was done";
            EXPECT_EQ(1, app_.Process().WaitExit()) << "the calendar still runs after the session ended";
            EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
        } else {
            ui::MessageBoxInfo box;
            ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
            EXPECT_EQ(L"Task registered successfully.\n", box.text);
            EXPECT_TRUE(scheduler_.HasTask(task));
            ui::CloseMessageBox(box);
            EXPECT_EQ(TRUE, QueryEndSession()) << "the session is held up after the registration";
            EXPECT_EQ(1, app_.Close());
        }
        EXPECT_TRUE(ui::WaitUntil([] { return RunningProcessesNamed(L"powershell.exe") == 0; }))
            << "a script host outlived the calendar";
    }
}

// The outcome's box open, and nothing under way any more: the session may end (Windows would
// otherwise name the program as "Registering an alert" while it only waits for an OK).
TEST_F(SessionEnd, WithOnlyTheOutcomeBoxOpenTheSessionMayEnd)
{
    const struct {
        const char* name;
        int method;
        const wchar_t* fail;
        const wchar_t* text;
    } cases[] = {
        {"COM, registered", 1, L"", L"Task registered successfully.\n"},
        {"COM, refused", 1, L"RegisterTaskDefinition=80070005", L"Failed to register the task. Error: 80070005\n"},
        {"PowerShell 5, registered", 2, L"", L"Task registered successfully.\n"},
    };
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler_.FailStep(c.fail);
        ASSERT_TRUE(Start(c.method));
        ASSERT_TRUE(app_.ScheduleAlert(DaysFromToday(30, 8, 0, 0), L"Feed the cat"));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(TRUE, QueryEndSession()) << "the box held the session up";
        ui::CloseMessageBox(box);
        EXPECT_EQ(TRUE, QueryEndSession());
        EXPECT_EQ(1, app_.Close());
        scheduler_.FailStep(L"");
    }
}

// The alert, as the Task Scheduler starts it, put off by a script method whose host is slow. Its own
// task has run already: were the session to end half-way, the alert would be lost. The alert holds
// the session up while the put-off is under way; when the session ends all the same, it answers only
// once the new task is there, and then ends as put off. Without a put-off it holds nothing up.
TEST_F(SessionEnd, AlertPutOffByAScriptHoldsTheSessionUntilTheTaskIsThere)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    ScopedEnvironment delay(L"PWSH_LAUNCHER_DELAY_MS", std::to_wstring(ui::Scaled(3000)));
    std::string ini = IniWithMethod("2");
    app_.Prepare(L"session end alert",
                 [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
    ui::Process alert;
    ASSERT_TRUE(alert.Start(app_.ProgramPath(), L"-2035 03 10 09:15:00 -Water the plants"));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_EQ(TRUE, ::QueryEndSession(window)) << "the alert alone held the session up";
    ui::ClickItem(window, IDC_SNOOZE);
    ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindowEnabled(window); })) << "no wait for the script";
    EXPECT_EQ(FALSE, ::QueryEndSession(window)) << "the session may end half-way through the put-off";
    ASSERT_EQ(0, (int)scheduler_.TaskNames().size()) << "the host was quicker than the test";
    ASSERT_TRUE(::EndSession(window, TRUE, 60000)) << "no answer to the end of the session";
    EXPECT_EQ(1, (int)scheduler_.TaskNames().size()) << "answered before the put-off was done";
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, alert.WaitExit());
    EXPECT_EQ(0, RunningProcessesNamed(L"powershell.exe"));
}

// The alert, started by its task, put off by a script method whose host is slow, and the session
// ends half-way; Windows ends the process as soon as the alert has answered. The next logon starts
// the alert once: put off, its own task gone by then, when the new task is there; as it was when the
// script registered nothing, or when the script files were another calendar's, since nothing begins
// once the session is ending.
TEST_F(SessionEnd, AlertPutOffWhenTheSessionEndsShowsOnceAtTheNextLogon)
{
    const struct {
        const char* name;
        int method;
        const wchar_t* delay;  // the variable that holds that method's host back
        bool registers;
        bool lockHeld;  // the script files' lock held by another calendar of the folder
    } cases[] = {
        {"PowerShell 5", 2, L"PWSH_LAUNCHER_DELAY_MS", true, false},
        {"VBScript", 3, L"VBSHOST_DELAY_MS", true, false},
        {"PowerShell 5, registering nothing", 2, L"PWSH_LAUNCHER_DELAY_MS", false, false},
        {"VBScript, the script files held", 3, L"VBSHOST_DELAY_MS", true, true},
    };
    ASSERT_TRUE(scheduler_.Ok());
    CmdStandIn cmd;
    ASSERT_TRUE(cmd.Ok());
    const std::wstring user = ThisUserAsStored();
    ASSERT_NE(L"", user);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PowerShellStandIns powershell(false, c.registers);
        ASSERT_TRUE(powershell.Ok());
        for (const std::wstring& name : scheduler_.TaskNames())
            DeleteFileW((scheduler_.Folder() + L"\\" + name + L".xml").c_str());
        // The alert registered by COM an hour from now, and started by its task.
        const SYSTEMTIME moment = SecondsFromNow(3600);
        ASSERT_TRUE(Start(1));
        ASSERT_TRUE(app_.ScheduleAlert(moment, L"Water the plants"));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(app_.TakeMessageBox(&box));
        ASSERT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_EQ(1, app_.Close());
        const std::wstring original = TaskName(moment);
        ASSERT_EQ(std::vector<std::wstring>{original}, scheduler_.TaskNames());
        WriteTextFile(app_.Folder() + texts::INI_NAME, IniWithMethod(std::to_string(c.method)).c_str());
        ScopedEnvironment delay(c.delay, std::to_wstring(ui::Scaled(3000)));
        HANDLE lock = NULL;
        if (c.lockHeld) {
            wchar_t lockName[80] = {};
            ASSERT_TRUE(ScriptLockName(app_.ProgramPath().c_str(), lockName, 80));
            lock = CreateMutexW(NULL, TRUE, lockName);
            ASSERT_TRUE(lock != NULL);
        }
        ui::Process alert;
        ASSERT_EQ(S_OK, scheduler_.StartTask(original, &alert));
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window);
        ui::ClickItem(window, IDC_SNOOZE);
        ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindowEnabled(window); })) << "no wait for the script";
        EXPECT_EQ(FALSE, ::QueryEndSession(window));
        ASSERT_EQ(1, (int)scheduler_.TaskNames().size()) << "the host was quicker than the test";
        ASSERT_TRUE(::EndSession(window, TRUE, 60000)) << "no answer to the end of the session";
        if (lock) {
            // Nothing begins after the answer: the wait for the script files gives up, and the lock,
            // free again, finds nobody waiting.
            EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(window) || !alert.Running(); }))
                << "still waiting for the script files after the session ended";
            ReleaseMutex(lock);
            CloseHandle(lock);
            Sleep(ui::Scaled(500));
        }
        alert.EndAll();  // the session ends: Windows ends the program once it has answered
        std::vector<std::wstring> names = scheduler_.TaskNames();
        ASSERT_EQ(1u, names.size()) << "two alerts, or none, for the next logon";
        if (c.registers && !c.lockHeld)
            EXPECT_NE(original, names[0]) << "the put-off's task is missing";
        else
            EXPECT_EQ(original, names[0]) << "the alert was lost";
        std::vector<std::unique_ptr<ui::Process>> started;
        EXPECT_EQ(names, scheduler_.UserLogsOn(user, SecondsFromNow(2 * 3600), &started));
        for (auto& process : started) process->EndAll();
        EXPECT_TRUE(ui::WaitUntil([] { return RunningProcessesNamed(L"powershell.exe") == 0; }));
    }
}

// A put-off that the Task Scheduler refuses: while the box that says so is open, nothing is under
// way, so the alert holds nothing up; it stays open for another try.
TEST_F(SessionEnd, AlertWithItsRefusalOpenMayEnd)
{
    ASSERT_TRUE(scheduler_.Ok());
    scheduler_.FailStep(L"RegisterTaskDefinition=80070005");
    std::string ini = IniWithMethod("1");
    app_.Prepare(L"session end refusal",
                 [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
    ui::Process alert;
    ASSERT_TRUE(alert.Start(app_.ProgramPath(), L"-2035 03 10 09:15:00 -Water the plants"));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    ui::ClickItem(window, IDC_SNOOZE);
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(alert.Id(), &box, 60000));
    EXPECT_EQ(L"The alert could not be put off!\nFailed to register the task. Error: 80070005\n", box.text);
    EXPECT_EQ(TRUE, ::QueryEndSession(window)) << "the refusal's box held the session up";
    ui::CloseMessageBox(box);
    EXPECT_TRUE(alert.Running());
    EXPECT_EQ(0, (int)scheduler_.TaskNames().size());
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert.WaitExit());
}
