// "Schedule ->" with each script method, by the buttons, against the Task Scheduler and
// PowerShell stand-ins: the script written, kept or deleted, and an outcome box that tells the truth.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "harness/program_clock.h"
#include "harness/scoped_environment.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "scripts/script_lock.h"

static const SYSTEMTIME MOMENT = DaysFromToday(83, 9, 15, 0);
static const std::wstring TASK = TaskName(MOMENT);
static const std::wstring ARGUMENTS_START = L"-" + DisplayTime(MOMENT) + L" -";
// A second moment, for the tests that must not meet a task of the first.
static const SYSTEMTIME LATER = DaysFromToday(120, 7, 15, 0);
static const std::wstring LATER_TASK = TaskName(LATER);
static const wchar_t MESSAGE[] = L"Pay \"rent\" $800 - 100% \x0416\x6F22 `now` \x201Csoon\x201D";

class ScriptFlow : public ::testing::Test {
public:
    bool Start(int method, const wchar_t* folderName = L"script flow",
               const std::function<void(const std::wstring&)>& prepare = nullptr)
    {
        std::string ini = IniWithMethod(std::to_string(method));
        return app_.Start(folderName, [&](const std::wstring& folder) {
            WriteTextFile(folder + texts::INI_NAME, ini.c_str());
            if (prepare) prepare(folder);
        });
    }

    bool Schedule(const wchar_t* message = MESSAGE) { return app_.ScheduleAlert(MOMENT, message); }

    bool Exists(const wchar_t* name) const
    {
        return GetFileAttributesW((app_.Folder() + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    void TearDown() override
    {
        if (!HasFailure()) return;
        std::wstring evidence = scheduler_.ScriptEvidence();
        std::string text(evidence.size() * 3 + 1, '\0');
        text.resize(WideCharToMultiByte(CP_UTF8, 0, evidence.c_str(), (int)evidence.size(), &text[0], (int)text.size(),
                                        NULL, NULL));
        printf("What the stand-ins recorded:\n%s", text.c_str());
    }

    StandInScheduler scheduler_;
    CmdStandIn cmd_;
    CalendarApp app_;
};

struct MethodCase {
    int method;
    bool pwsh7;
    bool powershellRegisters;
    const wchar_t* script;
    bool kept;
    const wchar_t* failureName;  // NULL when the task is registered
};

TEST_F(ScriptFlow, EachMethodTellsTheTruth)
{
    const MethodCase cases[] = {
        {2, false, true, L"scr1.ps1", false, NULL},
        {12, false, true, L"scr1.ps1", true, NULL},
        {4, true, true, L"scr1.ps1", false, NULL},
        {14, true, true, L"scr1.ps1", true, NULL},
        {2, false, false, L"scr1.ps1", false, L"PowerShell 5"},
        {4, true, false, L"scr1.ps1", false, L"PowerShell 7"},
        {3, false, true, L"scr1.vbs", false, NULL},
        {13, false, true, L"scr1.vbs", true, NULL},
    };
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    // As a user who is no administrator: the logon trigger must name that very user.
    ASSERT_TRUE(scheduler_.SetStandardUser(true));
    for (const MethodCase& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method));
        PowerShellStandIns powershell(c.pwsh7, c.powershellRegisters);
        ASSERT_TRUE(powershell.Ok());
        DeleteFileW((scheduler_.Folder() + L"\\" + TASK + L".xml").c_str());
        ASSERT_TRUE(Start(c.method));
        ASSERT_TRUE(Schedule());
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        if (c.failureName) {
            EXPECT_EQ(L"The alert was not registered!\nThe " + std::wstring(c.failureName) +
                          L" method did not create the task in the Task Scheduler.",
                      box.text);
            EXPECT_EQ(app_.Window(), box.owner);
            EXPECT_EQ(32513, box.icon);
            EXPECT_FALSE(scheduler_.HasTask(TASK));
        } else {
            EXPECT_EQ(L"Task registered successfully.\n", box.text);
            EXPECT_EQ(NULL, box.owner);
            EXPECT_EQ(32516, box.icon);
            EXPECT_EQ(ARGUMENTS_START + MESSAGE, scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
            EXPECT_EQ(app_.Folder() + L"Calendar.exe", scheduler_.Field(TASK, L"Actions/Exec/Command"));
            EXPECT_EQ(L"", AlertTriggerFaults(scheduler_.Record(TASK), MOMENT, ThisUserAsStored()));
        }
        EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
        EXPECT_EQ(c.kept, Exists(c.script)) << "the script file after the outcome";
        ui::CloseMessageBox(box);
        EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(app_.Window(), IDC_SCHEDULE); }));
        EXPECT_TRUE(IsWindowEnabled(app_.Window()));
        EXPECT_EQ(c.method, IniMethod(app_.IniPath()));
        EXPECT_EQ(1, app_.Close());
    }
}

// The task the script registered starts this program with the message, as the Task Scheduler would.
TEST_F(ScriptFlow, RegisteredScriptTaskOpensTheAlert)
{
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(Start(2));
    ASSERT_TRUE(Schedule());
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    ASSERT_EQ(L"Task registered successfully.\n", box.text);
    ui::CloseMessageBox(box);
    app_.Close();
    ui::Process alert;
    std::wstring command = scheduler_.Field(TASK, L"Actions/Exec/Command");
    ASSERT_TRUE(alert.Start(command, scheduler_.Field(TASK, L"Actions/Exec/Arguments")));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_EQ(DisplayTime(MOMENT) + L" ", ui::ItemText(window, IDC_ALERT_TIME));
    EXPECT_EQ(MESSAGE, ui::ItemText(window, IDC_ALERT_TEXT));
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert.WaitExit());
}

TEST_F(ScriptFlow, MissingPowerShell7FallsBackToCom)
{
    for (int method : {4, 14}) {
        SCOPED_TRACE("method " + std::to_string(method));
        PowerShellStandIns powershell(false, true);
        DeleteFileW((scheduler_.Folder() + L"\\" + TASK + L".xml").c_str());
        ASSERT_TRUE(Start(method));
        ASSERT_TRUE(Schedule());
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box));
        EXPECT_EQ(L"PowerShell 7 was not found!\ntherefore the schedule task was not created.\n"
                  L"Scheduling again will use C.",
                  box.text);
        EXPECT_EQ(L"PowerShell 7 Check", box.caption);
        EXPECT_EQ(app_.Window(), box.owner);
        EXPECT_EQ(32513, box.icon);
        ui::CloseMessageBox(box);
        // The method is saved and the button disabled once the box is answered.
        EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(app_.Window(), IDC_SCHEDULE); }));
        EXPECT_EQ(1, IniMethod(app_.IniPath()));
        EXPECT_FALSE(scheduler_.HasTask(TASK));
        EXPECT_TRUE(Exists(L"scr1.ps1"));
        EXPECT_TRUE(powershell.Calls(scheduler_).empty());

        ASSERT_TRUE(Schedule());  // saving the start date again enables "Schedule ->"
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box));
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_EQ(app_.Window(), box.owner) << "the COM method owns its box by the calendar";
        ui::CloseMessageBox(box);
        EXPECT_TRUE(scheduler_.HasTask(TASK));
        EXPECT_EQ(1, app_.Close());
    }
}

// A PowerShell that takes longer to start than any fixed wait: the script stays until its task
// exists, the calendar holds input off meanwhile, and then the truth is told.
TEST_F(ScriptFlow, SlowPowerShellIsWaitedFor)
{
    PowerShellStandIns powershell(false, true);
    ScopedEnvironment delay(L"PWSH_LAUNCHER_DELAY_MS", std::to_wstring(ui::Scaled(3000)));
    ASSERT_TRUE(Start(2));
    ASSERT_TRUE(Schedule());
    ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::CONFIRM_CAPTION));
    EXPECT_TRUE(ui::WaitUntil([&] { return Exists(L"scr1.ps1"); }));
    EXPECT_FALSE(IsWindowEnabled(app_.Window())) << "input held off while waiting";
    EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    EXPECT_TRUE(scheduler_.HasTask(TASK));
    EXPECT_FALSE(Exists(L"scr1.ps1"));
    EXPECT_TRUE(IsWindowEnabled(app_.Window()));
    ui::CloseMessageBox(box);
    EXPECT_EQ(1, app_.Close());
}

// Scheduling the same moment again with another message: the new alert gets the next name and the
// first stays; the same alert again keeps its own task. The box waits for the task of the name
// chosen, not for the older task of the stamp, and a kept script stays.
static void ScheduleTwoAlertsForOneMoment(ScriptFlow& flow, int method)
{
    SCOPED_TRACE("method " + std::to_string(method));
    const struct {
        const wchar_t* message;
        const wchar_t* suffix;  // of the task's name after the stamp
    } steps[] = {{L"first", L""}, {L"second", L"-2"}, {L"first", L""}};
    PowerShellStandIns powershell(method == 4 || method == 14, true);
    for (const wchar_t* suffix : {L"", L"-2", L"-3"})
        DeleteFileW((flow.scheduler_.Folder() + L"\\" + TASK + suffix + L".xml").c_str());
    ASSERT_TRUE(flow.Start(method));
    for (const auto& step : steps) {
        ASSERT_TRUE(flow.Schedule(step.message));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(flow.app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text) << step.message;
        EXPECT_EQ(ARGUMENTS_START + step.message, flow.scheduler_.Field(TASK + step.suffix, L"Actions/Exec/Arguments"))
            << "when the box for \"" << step.message << "\" shows";
        ui::CloseMessageBox(box);
        EXPECT_TRUE(ui::WaitUntil([&] { return !ui::ItemEnabled(flow.app_.Window(), IDC_SCHEDULE); }));
    }
    EXPECT_EQ(ARGUMENTS_START + L"first", flow.scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
    EXPECT_FALSE(flow.scheduler_.HasTask(TASK + L"-3"));
    EXPECT_EQ(method >= 12, flow.Exists(method == 13 ? L"scr1.vbs" : L"scr1.ps1"));
    EXPECT_EQ(1, flow.app_.Close());
}

TEST_F(ScriptFlow, AnotherAlertForTheSameMomentGetsANameOfItsOwn)
{
    for (int method : {1, 2, 3, 4}) {
        ScheduleTwoAlertsForOneMoment(*this, method);
        if (HasFatalFailure()) return;
    }
}

TEST_F(ScriptFlow, AnotherAlertForTheSameMomentGetsANameOfItsOwnWhenTheScriptIsKept)
{
    for (int method : {12, 13, 14}) {
        ScheduleTwoAlertsForOneMoment(*this, method);
        if (HasFatalFailure()) return;
    }
}

// A script host that takes seconds before it reads the file still finds it: nothing is deleted
// while a process of the script runs. The VBScript's host runs on after cmd has returned, as
// Windows' cmd returns at once from opening a document: the whole job is waited for.
TEST_F(ScriptFlow, SlowScriptHostStillFindsItsScript)
{
    const struct {
        int method;
        const wchar_t* delay;  // the variable that holds that method's host back
        const wchar_t* script;
    } cases[] = {
        {2, L"PWSH_LAUNCHER_DELAY_MS", L"scr1.ps1"},
        {3, L"VBSHOST_DELAY_MS", L"scr1.vbs"},
        {4, L"PWSH_LAUNCHER_DELAY_MS", L"scr1.ps1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method));
        PowerShellStandIns powershell(c.method == 4, true);
        DeleteFileW((scheduler_.Folder() + L"\\" + TASK + L".xml").c_str());
        ScopedEnvironment delay(c.delay, std::to_wstring(ui::Scaled(4000)));
        ASSERT_TRUE(Start(c.method));
        ASSERT_TRUE(Schedule());
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_EQ(ARGUMENTS_START + MESSAGE, scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
        EXPECT_FALSE(Exists(c.script));
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
}

// When the program cannot ask the Task Scheduler itself, it cannot know which names are taken: no
// script is written or run, nothing is registered, the box says why, and "Schedule ->" stays
// enabled for another try.
TEST_F(ScriptFlow, TaskSchedulerThatCannotBeAskedTakesNoName)
{
    PowerShellStandIns powershell(false, true);
    scheduler_.FailStep(L"Connect=80070005@Calendar.exe");
    ASSERT_TRUE(Start(2));
    ASSERT_TRUE(Schedule());
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    EXPECT_EQ(L"The alert was not registered!\nThe Task Scheduler could not be asked which task names are taken.",
              box.text);
    EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
    EXPECT_EQ(app_.Window(), box.owner);
    EXPECT_EQ(32513, box.icon);  // IDI_ERROR
    EXPECT_FALSE(scheduler_.HasTask(TASK));
    EXPECT_FALSE(Exists(L"scr1.ps1"));
    EXPECT_TRUE(powershell.Calls(scheduler_).empty());
    ui::CloseMessageBox(box);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::FindMessageBox(app_.ProcessId()) == NULL; }));
    EXPECT_TRUE(ui::ItemEnabled(app_.Window(), IDC_SCHEDULE));
    EXPECT_EQ(1, app_.Close());
}

// "cmd /c" with the script's path: the command line is exact, and cmd's own rules still find the
// script in a folder whose name holds blanks, &, %, ^ and letters beyond ASCII.
TEST_F(ScriptFlow, VbScriptCommandLineNamesTheScriptInAnyFolder)
{
    for (int method : {3, 13}) {
        SCOPED_TRACE("method " + std::to_string(method));
        DeleteFileW((scheduler_.Folder() + L"\\cmd-calls.txt").c_str());
        DeleteFileW((scheduler_.Folder() + L"\\" + TASK + L".xml").c_str());
        ASSERT_TRUE(Start(method, L"Tom & Jerry (100% ^x) \x00E9t\x00E9 \x6F22"));
        ASSERT_TRUE(Schedule());
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        std::vector<std::wstring> calls = CmdCalls(scheduler_);
        ASSERT_EQ(1u, calls.size());
        const std::wstring folder = app_.Folder();
        EXPECT_EQ(L"\"" + CmdStandIn::Path() + L"\" /D /V:OFF /c \"\"" + folder + L"SCR1.VBS\"\"\t" + folder +
                      L"SCR1.VBS\t" + folder.substr(0, folder.size() - 1),
                  calls[0]);
        EXPECT_EQ(ARGUMENTS_START + MESSAGE, scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
        EXPECT_EQ(app_.Folder() + L"Calendar.exe", scheduler_.Field(TASK, L"Actions/Exec/Command"));
        EXPECT_EQ(method == 13, Exists(L"scr1.vbs"));
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
}

// Programs named as cmd, Windows PowerShell and PowerShell 7, put beside the program and into its
// current folder (a second download, a file of the same archive), never run: every method starts
// its programs by their full paths in the folders the system reports, and still registers.
TEST_F(ScriptFlow, ProgramsPlantedWhereASearchLooksNeverRun)
{
    const wchar_t* const names[] = {L"cmd.exe", L"powershell.exe", L"pwsh.exe"};
    const std::wstring marker = ui::TestFolder() + L"planted.exe";
    const std::wstring current = ui::MakeTempFolder(L"current folder");
    for (const wchar_t* name : names) ASSERT_TRUE(CopyFileW(marker.c_str(), (current + name).c_str(), FALSE));
    app_.SetCurrentFolder(current);
    for (int method : {2, 3, 4, 12, 13, 14}) {
        SCOPED_TRACE("method " + std::to_string(method));
        PowerShellStandIns powershell(method == 4 || method == 14, true);
        ASSERT_TRUE(powershell.Ok());
        DeleteFileW((scheduler_.Folder() + L"\\" + TASK + L".xml").c_str());
        DeleteFileW((scheduler_.Folder() + L"\\planted-runs.txt").c_str());
        ASSERT_TRUE(Start(method, L"script flow", [&](const std::wstring& folder) {
            for (const wchar_t* name : names) CopyFileW(marker.c_str(), (folder + name).c_str(), FALSE);
        }));
        ASSERT_TRUE(Schedule());
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_EQ(ARGUMENTS_START + MESSAGE, scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
        std::vector<std::wstring> planted = ReadCalls(scheduler_.Folder() + L"\\planted-runs.txt");
        EXPECT_TRUE(planted.empty()) << "ran: " << (planted.empty() ? "" : testing::PrintToString(planted[0]));
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
    ui::RemoveTree(current.substr(0, current.size() - 1));
}

// cmd's AutoRun commands (the machine's and the user's), which cmd runs before its command unless
// told not to, for the life of the object; what was there before comes back afterwards.
class CmdAutoRun {
public:
    explicit CmdAutoRun(const std::wstring& command)
    {
        for (int i = 0; i < 2; ++i) {
            if (RegCreateKeyExW(ROOTS[i], KEY, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &keys_[i], NULL) != ERROR_SUCCESS)
                continue;
            DWORD size = sizeof(saved_[i]) - sizeof(wchar_t);
            had_[i] =
                RegQueryValueExW(keys_[i], L"AutoRun", NULL, &types_[i], (BYTE*)saved_[i], &size) == ERROR_SUCCESS;
            ok_ = RegSetValueExW(keys_[i], L"AutoRun", 0, REG_SZ, (const BYTE*)command.c_str(),
                                 (DWORD)((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
                  (i == 0 || ok_);
        }
    }
    ~CmdAutoRun()
    {
        for (int i = 0; i < 2; ++i) {
            if (!keys_[i]) continue;
            if (had_[i])
                RegSetValueExW(keys_[i], L"AutoRun", 0, types_[i], (const BYTE*)saved_[i],
                               (DWORD)((wcslen(saved_[i]) + 1) * sizeof(wchar_t)));
            else
                RegDeleteValueW(keys_[i], L"AutoRun");
            RegCloseKey(keys_[i]);
        }
    }
    CmdAutoRun(const CmdAutoRun&) = delete;
    CmdAutoRun& operator=(const CmdAutoRun&) = delete;
    bool Ok() const { return ok_; }

private:
    static constexpr const wchar_t* KEY = L"Software\\Microsoft\\Command Processor";
    const HKEY ROOTS[2] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    HKEY keys_[2] = {};
    bool had_[2] = {};
    DWORD types_[2] = {};
    wchar_t saved_[2][1024] = {};
    bool ok_ = false;
};

// A program set as cmd's AutoRun never runs before the script: both methods that go through cmd
// start it with /D, in the program's own folder whatever folder the program was started in.
TEST_F(ScriptFlow, CmdRunsNoAutoRunCommand)
{
    const std::wstring marker = ui::TestFolder() + L"planted.exe";
    CmdAutoRun autoRun(L"\"" + marker + L"\"");
    ASSERT_TRUE(autoRun.Ok());
    const std::wstring current = ui::MakeTempFolder(L"current folder");
    app_.SetCurrentFolder(current);
    for (int method : {2, 3}) {
        SCOPED_TRACE("method " + std::to_string(method));
        PowerShellStandIns powershell(false, true);
        ASSERT_TRUE(powershell.Ok());
        DeleteFileW((scheduler_.Folder() + L"\\" + LATER_TASK + L".xml").c_str());
        DeleteFileW((scheduler_.Folder() + L"\\planted-runs.txt").c_str());
        DeleteFileW((scheduler_.Folder() + L"\\cmd-calls.txt").c_str());
        ASSERT_TRUE(Start(method));
        ASSERT_TRUE(app_.ScheduleAlert(LATER, MESSAGE));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_TRUE(scheduler_.HasTask(LATER_TASK));
        std::vector<std::wstring> calls = CmdCalls(scheduler_);
        ASSERT_EQ(1u, calls.size());
        const std::wstring folder = app_.Folder();
        EXPECT_EQ(L"\t" + folder.substr(0, folder.size() - 1), calls[0].substr(calls[0].rfind(L'\t')))
            << "the current folder of cmd";
        std::vector<std::wstring> planted = ReadCalls(scheduler_.Folder() + L"\\planted-runs.txt");
        EXPECT_TRUE(planted.empty()) << "ran: " << (planted.empty() ? "" : testing::PrintToString(planted[0]));
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
    ui::RemoveTree(current.substr(0, current.size() - 1));
}

// cmd's delayed expansion turned on in the user's registry, for the life of the object; what was
// there before comes back afterwards.
class CmdDelayedExpansion {
public:
    CmdDelayedExpansion()
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Command Processor", 0, NULL, 0, KEY_ALL_ACCESS,
                            NULL, &key_, NULL) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof(saved_);
        had_ = RegQueryValueExW(key_, L"DelayedExpansion", NULL, NULL, (BYTE*)&saved_, &size) == ERROR_SUCCESS;
        DWORD on = 1;
        ok_ = RegSetValueExW(key_, L"DelayedExpansion", 0, REG_DWORD, (const BYTE*)&on, sizeof(on)) == ERROR_SUCCESS;
    }
    ~CmdDelayedExpansion()
    {
        if (!key_) return;
        if (had_)
            RegSetValueExW(key_, L"DelayedExpansion", 0, REG_DWORD, (const BYTE*)&saved_, sizeof(saved_));
        else
            RegDeleteValueW(key_, L"DelayedExpansion");
        RegCloseKey(key_);
    }
    CmdDelayedExpansion(const CmdDelayedExpansion&) = delete;
    CmdDelayedExpansion& operator=(const CmdDelayedExpansion&) = delete;
    bool Ok() const { return ok_; }

private:
    HKEY key_ = NULL;
    bool had_ = false;
    DWORD saved_ = 0;
    bool ok_ = false;
};

// A user whose registry turns cmd's delayed expansion on, and a program folder whose name holds
// "!": both methods that go through cmd turn it off, and cmd still finds the script.
TEST_F(ScriptFlow, CmdKeepsTheExclamationMarksOfTheFolder)
{
    CmdDelayedExpansion delayed;
    ASSERT_TRUE(delayed.Ok());
    for (int method : {2, 3}) {
        SCOPED_TRACE("method " + std::to_string(method));
        PowerShellStandIns powershell(false, true);
        ASSERT_TRUE(powershell.Ok());
        DeleteFileW((scheduler_.Folder() + L"\\" + TASK + L".xml").c_str());
        DeleteFileW((scheduler_.Folder() + L"\\cmd-calls.txt").c_str());
        ASSERT_TRUE(Start(method, L"Alerts! of !USERNAME! at work"));
        ASSERT_TRUE(Schedule());
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_EQ(ARGUMENTS_START + MESSAGE, scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
        std::vector<std::wstring> calls = CmdCalls(scheduler_);
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(std::wstring::npos, calls[0].find(L"[no document")) << testing::PrintToString(calls[0]);
        EXPECT_FALSE(Exists(method == 3 ? L"scr1.vbs" : L"scr1.ps1"));
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
}

// How long a host holds back before it runs its script, on the real clock, while the program's own
// clock runs fast (ProgramClock): its 30-second deadline passes within a second or so, long before.
static DWORD HostPastTheDeadlineMs()
{
    return ui::Scaled(6000);
}

// A host still busy at the 30-second deadline (as the first start of Windows PowerShell under a
// virus scan can be): the box claims neither outcome, the script stays while the host runs, and the
// host registers the task afterwards. The next scheduling, by another method, waits for that host
// before it touches the script files (its clean-up deletes both kinds), and then takes the next name.
// The program's clock runs fast until the box: the deadline passes without being waited out.
TEST_F(ScriptFlow, HostStillRunningAtTheDeadlineKeepsItsScriptAndTheNextSchedulingWaits)
{
    PowerShellStandIns powershell(false, true);
    {
        ScopedEnvironment delay(L"PWSH_LAUNCHER_DELAY_MS", std::to_wstring(HostPastTheDeadlineMs()));
        ASSERT_TRUE(Start(2));
    }
    ProgramClock clock(app_.Process().Handle(), app_.ProcessId());
    ASSERT_TRUE(clock.Ok());
    clock.RunFast();
    ASSERT_TRUE(Schedule());
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    clock.RunAtRealSpeed();
    EXPECT_EQ(L"The registration could not be confirmed!\nThe PowerShell 5 method had not finished after 30 seconds.",
              box.text);
    EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
    EXPECT_EQ(app_.Window(), box.owner);
    EXPECT_EQ(32515, box.icon);  // IDI_WARNING
    EXPECT_TRUE(Exists(L"scr1.ps1")) << "the script the host is about to read";
    EXPECT_FALSE(scheduler_.HasTask(TASK)) << "the host had not registered yet";
    ui::CloseMessageBox(box);

    ui::ClickItem(app_.Window(), IDC_METHOD_BTN);
    HWND method = ui::WaitForTopWindow(app_.ProcessId(), texts::METHOD_CAPTION);
    ASSERT_TRUE(method);
    ui::ClickItem(method, IDC_METHOD_VBS);
    ui::ClickItem(method, IDC_METHOD_OK);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::METHOD_CAPTION));
    ASSERT_TRUE(Schedule(L"second"));
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    EXPECT_EQ(ARGUMENTS_START + MESSAGE, scheduler_.Field(TASK, L"Actions/Exec/Arguments"))
        << "the first host registers its task afterwards";
    EXPECT_EQ(ARGUMENTS_START + L"second", scheduler_.Field(TASK + L"-2", L"Actions/Exec/Arguments"));
    EXPECT_EQ(1u, powershell.Calls(scheduler_).size());
    EXPECT_FALSE(Exists(L"scr1.ps1"));
    EXPECT_FALSE(Exists(L"scr1.vbs"));
    ui::CloseMessageBox(box);
    EXPECT_EQ(1, app_.Close());
}

// A host of one calendar still running past its deadline keeps the folder's script files: another
// calendar of the folder scheduling meanwhile waits until that host has ended (the first calendar
// frees them by itself then, and deletes the script), and then registers under the next name.
// The first calendar's clock runs fast until its box: its deadline passes without being waited out.
TEST_F(ScriptFlow, HostStillRunningForAnotherCalendarIsWaitedFor)
{
    PowerShellStandIns powershell(false, true);
    {
        ScopedEnvironment delay(L"PWSH_LAUNCHER_DELAY_MS", std::to_wstring(HostPastTheDeadlineMs()));
        ASSERT_TRUE(Start(2));
    }
    ProgramClock clock(app_.Process().Handle(), app_.ProcessId());
    ASSERT_TRUE(clock.Ok());
    clock.RunFast();
    ASSERT_TRUE(Schedule());
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    clock.RunAtRealSpeed();
    EXPECT_EQ(L"The registration could not be confirmed!\nThe PowerShell 5 method had not finished after 30 seconds.",
              box.text);
    ui::CloseMessageBox(box);

    CalendarApp second;
    ASSERT_TRUE(second.StartBeside(app_));
    ui::ClickItem(second.Window(), IDC_METHOD_BTN);
    HWND method = ui::WaitForTopWindow(second.ProcessId(), texts::METHOD_CAPTION);
    ASSERT_TRUE(method);
    ui::ClickItem(method, IDC_METHOD_VBS);
    ui::ClickItem(method, IDC_METHOD_OK);
    ASSERT_TRUE(ui::WaitForNoTopWindow(second.ProcessId(), texts::METHOD_CAPTION));
    ASSERT_TRUE(second.ScheduleAlert(MOMENT, L"second"));
    ASSERT_TRUE(ui::WaitForMessageBox(second.ProcessId(), &box, 60000));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    EXPECT_EQ(ARGUMENTS_START + MESSAGE, scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
    EXPECT_EQ(ARGUMENTS_START + L"second", scheduler_.Field(TASK + L"-2", L"Actions/Exec/Arguments"));
    EXPECT_FALSE(Exists(L"scr1.ps1"));
    EXPECT_FALSE(Exists(L"scr1.vbs"));
    ui::CloseMessageBox(box);
    EXPECT_EQ(1, second.Close());
    EXPECT_EQ(1, app_.Close());
}

// Two calendars of one folder scheduling at once by a script method: the second waits for the
// first's script files, so both alerts for the same moment are registered, each under a name of
// its own, and no script is left behind.
TEST_F(ScriptFlow, TwoCalendarsOfOneFolderTakeTurnsWithTheScriptFiles)
{
    const struct {
        int method;
        const wchar_t* delay;  // the variable that holds that method's host back
        const wchar_t* script;
    } cases[] = {
        {2, L"PWSH_LAUNCHER_DELAY_MS", L"scr1.ps1"},
        {3, L"VBSHOST_DELAY_MS", L"scr1.vbs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method));
        PowerShellStandIns powershell(false, true);
        for (const wchar_t* suffix : {L"", L"-2"})
            DeleteFileW((scheduler_.Folder() + L"\\" + TASK + suffix + L".xml").c_str());
        CalendarApp second;
        {
            ScopedEnvironment delay(c.delay, std::to_wstring(ui::Scaled(3000)));
            ASSERT_TRUE(Start(c.method));
            ASSERT_TRUE(second.StartBeside(app_));
        }
        ASSERT_TRUE(Schedule(L"from the first"));
        ASSERT_TRUE(second.ScheduleAlert(MOMENT, L"from the second"));
        ui::MessageBoxInfo firstBox, secondBox;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &firstBox, 60000));
        ASSERT_TRUE(ui::WaitForMessageBox(second.ProcessId(), &secondBox, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", firstBox.text);
        EXPECT_EQ(L"Task registered successfully.\n", secondBox.text);
        EXPECT_EQ(ARGUMENTS_START + L"from the first", scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
        EXPECT_EQ(ARGUMENTS_START + L"from the second", scheduler_.Field(TASK + L"-2", L"Actions/Exec/Arguments"));
        EXPECT_FALSE(Exists(c.script));
        ui::CloseMessageBox(firstBox);
        ui::CloseMessageBox(secondBox);
        EXPECT_EQ(1, second.Close());
        EXPECT_EQ(1, app_.Close());
    }
}

// Script files still taken by another process at the deadline: the box says so, nothing is written
// or run, and "Schedule ->" stays enabled; once they are free, the next press registers.
// The program's clock runs fast until the box: the deadline passes without being waited out.
TEST_F(ScriptFlow, ScriptFilesTakenPastTheDeadlineAreReported)
{
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(Start(2));
    ProgramClock clock(app_.Process().Handle(), app_.ProcessId());
    ASSERT_TRUE(clock.Ok());
    wchar_t name[80];
    ASSERT_TRUE(ScriptLockName(app_.ProgramPath().c_str(), name, 80));
    HANDLE lock = CreateMutexW(NULL, TRUE, name);  // as another process scheduling from this folder
    ASSERT_TRUE(lock != NULL);
    clock.RunFast();
    ASSERT_TRUE(Schedule());
    ui::MessageBoxInfo box;
    bool shown = ui::WaitForMessageBox(app_.ProcessId(), &box, 60000);
    clock.RunAtRealSpeed();
    ReleaseMutex(lock);
    CloseHandle(lock);
    ASSERT_TRUE(shown);
    EXPECT_EQ(L"The alert was not registered!\nThe script of an earlier alert is still running. Try again when it "
              L"has finished.",
              box.text);
    EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
    EXPECT_EQ(app_.Window(), box.owner);
    EXPECT_EQ(32515, box.icon);  // IDI_WARNING
    EXPECT_FALSE(Exists(L"scr1.ps1"));
    EXPECT_TRUE(powershell.Calls(scheduler_).empty());
    ui::CloseMessageBox(box);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::FindMessageBox(app_.ProcessId()) == NULL; }));
    EXPECT_TRUE(ui::ItemEnabled(app_.Window(), IDC_SCHEDULE));
    EXPECT_FALSE(scheduler_.HasTask(TASK));

    ASSERT_TRUE(Schedule());
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    EXPECT_TRUE(scheduler_.HasTask(TASK));
    ui::CloseMessageBox(box);
    EXPECT_EQ(1, app_.Close());
}

// The program in a folder whose name lies outside any ANSI code page (Greek, CJK and a letter
// beyond the BMP, as a user's profile folder may be): it creates and reads its settings file there,
// registers its own path by every method, and "?" opens the help file beside it.
TEST_F(ScriptFlow, FolderOutsideTheCodePageServesEveryMethodAndTheHelp)
{
    const wchar_t* const folderName = L"\x0394\x03AD\x03BB\x03C4\x03B1 \x65E5\x672C\x8A9E \U0001F4C5";
    const struct {
        int method;  // 0: no settings file yet, the program creates it (method 1)
        bool pwsh7;
    } cases[] = {{0, false}, {2, false}, {3, false}, {4, true}, {13, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method));
        PowerShellStandIns powershell(c.pwsh7, true);
        ASSERT_TRUE(powershell.Ok());
        DeleteFileW((scheduler_.Folder() + L"\\" + LATER_TASK + L".xml").c_str());
        if (c.method == 0) {
            ASSERT_TRUE(app_.Start(folderName));
            EXPECT_EQ(1, IniMethod(app_.IniPath())) << "the settings file the program creates";
        } else {
            ASSERT_TRUE(Start(c.method, folderName));
        }
        ASSERT_NE(std::wstring::npos, app_.Folder().find(folderName));
        ASSERT_TRUE(app_.ScheduleAlert(LATER, MESSAGE));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_EQ(L"-" + DisplayTime(LATER) + L" -" + std::wstring(MESSAGE),
                  scheduler_.Field(LATER_TASK, L"Actions/Exec/Arguments"));
        EXPECT_EQ(app_.Folder() + L"Calendar.exe", scheduler_.Field(LATER_TASK, L"Actions/Exec/Command"));
        EXPECT_EQ(c.method == 13, Exists(L"scr1.vbs"));
        EXPECT_EQ(c.method == 0 ? 1 : c.method, IniMethod(app_.IniPath()));
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
    // The help file beside the program.
    ASSERT_TRUE(
        CopyFileW((ui::TestFolder() + L"Calendar.chm").c_str(), (app_.Folder() + L"Calendar.chm").c_str(), FALSE));
    ASSERT_TRUE(app_.Restart());
    ui::ClickItem(app_.Window(), IDC_HELP);
    HWND viewer = ui::WaitForTopWindow(app_.ProcessId(), NULL, L"HH Parent");
    ASSERT_TRUE(viewer) << "no help window";
    EXPECT_EQ(texts::HELP_TITLE, ui::Text(viewer));
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::HELP_TITLE));
    EXPECT_EQ(1, app_.Close());
}
