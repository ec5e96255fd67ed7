// Commands on the command line: "/new LINE /quiet" registers an alert typed in one line without any
// window, through the real Calendar.exe and the Task Scheduler stand-in, and ends with an exit code
// that tells the outcome; "/?" shows the usage.
#include <gtest/gtest.h>

#include <stdio.h>

#include "app/command_line.h"
#include "harness/calendar_app.h"
#include "harness/run_program.h"
#include "harness/task_records.h"

static const SYSTEMTIME MOMENT = DaysFromToday(83, 9, 15, 0);
static const std::wstring TASK = TaskName(MOMENT);
static const wchar_t MESSAGE[] = L"Tea with 50% milk";

// The moment as the line names it: "2027-03-31 at 9:15".
static std::wstring LineMoment(const SYSTEMTIME& moment)
{
    wchar_t text[40];
    swprintf(text, 40, L"%04u-%02u-%02u at %u:%02u", moment.wYear, moment.wMonth, moment.wDay, moment.wHour,
             moment.wMinute);
    return text;
}

struct TailCase {
    const wchar_t* tail;
    bool understood;
    bool help, isNew, quiet;
    const wchar_t* line;
};

TEST(CommandTail, SplitsTheSwitchesAndTheLine)
{
    const TailCase cases[] = {
        {L"/new \"in 20 min Tea\" /quiet", true, false, true, true, L"in 20 min Tea"},
        {L"/QUIET /New in 20 min Tea", true, false, true, true, L"in 20 min Tea"},
        {L"/new at 5 \\\"Call in 10 minutes\\\"", true, false, true, false, L"at 5 \"Call in 10 minutes\""},
        {L"/new \"at 5 \\\"Call\\\"\"", true, false, true, false, L"at 5 \"Call\""},
        {L"/new \"/at 5 Tea\"", true, false, true, false, L"/at 5 Tea"},
        {L"/?", true, true, false, false, L""},
        {L"/new", false, false, true, false, L""},
        {L"/quiet", false, false, false, true, L""},
        {L"/new Tea /loud", false, false, true, false, L"Tea"},
        {L"/ new Tea", false, false, false, false, L""},
    };
    for (const TailCase& c : cases) {
        CommandRequest request = {};
        std::wstring tail = c.tail;
        EXPECT_EQ(c.understood, ReadCommandTail(c.tail, &request)) << std::string(tail.begin(), tail.end());
        EXPECT_EQ(c.understood, request.understood);
        EXPECT_EQ(c.help, request.help);
        EXPECT_EQ(c.isNew, request.isNew);
        EXPECT_EQ(c.quiet, request.quiet);
        EXPECT_EQ(std::wstring(c.line), request.lineW);
    }
    EXPECT_TRUE(IsCommandTail(L"/new x"));
    EXPECT_FALSE(IsCommandTail(L"-2026 12 24 18:00:00 -Buy bread"));
}

class CommandLine : public ::testing::Test {
public:
    // Calendar.exe in a folder of its own with a settings file naming the method.
    void Prepare(const std::string& method)
    {
        std::string ini = IniWithMethod(method);
        app_.Prepare(L"command line",
                     [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
    }

    // Runs the program with the tail and waits for its end: a box on the way would keep it running
    // past the time limit, and `ended` false says so.
    ui::ProgramRun Run(const std::wstring& tail)
    {
        ui::RunOptions options;
        options.program = app_.ProgramPath();
        options.currentFolder = app_.Folder();
        options.timeoutMs = 60000;
        return ui::RunProgram(L"\"" + app_.ProgramPath() + L"\" " + tail, options);
    }

    std::wstring QuietTail(const std::wstring& line) { return L"/new \"" + line + L"\" /quiet"; }
    void ExpectQuietRegistration(std::initializer_list<const char*> methods);

    StandInScheduler scheduler_;
    CmdStandIn cmd_;
    CalendarApp app_;
};

// One quiet registration by each method named: exit code 0, and the task as the calendar registers it.
void CommandLine::ExpectQuietRegistration(std::initializer_list<const char*> methods)
{
    for (const char* method : methods) {
        SCOPED_TRACE(std::string("method ") + method);
        DeleteFileW((scheduler_.Folder() + L"\\" + TASK + L".xml").c_str());
        Prepare(method);
        ui::ProgramRun run = Run(QuietTail(L"Tea with 50% milk " + LineMoment(MOMENT)));
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.ended) << "a window or box held the program up";
        EXPECT_EQ(COMMAND_DONE, run.exitCode);
        ASSERT_TRUE(scheduler_.HasTask(TASK));
        EXPECT_EQ(L"-" + DisplayTime(MOMENT) + L" -" + MESSAGE, scheduler_.Field(TASK, L"Actions/Exec/Arguments"));
        EXPECT_EQ(app_.Folder() + L"Calendar.exe", scheduler_.Field(TASK, L"Actions/Exec/Command"));
        EXPECT_EQ(L"", AlertTriggerFaults(scheduler_.Record(TASK), MOMENT, ThisUserAsStored()));
    }
}

// By COM and by the VBScript through cmd, and by COM where the settings file names no method the
// program knows (its box is one of those that /quiet keeps away).
TEST_F(CommandLine, QuietRegistersByTheMethodOfTheSettingsFile)
{
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    ExpectQuietRegistration({"1", "3", "77"});
}

// By Windows PowerShell and by PowerShell 7, each script run by real PowerShell.
TEST_F(CommandLine, QuietRegistersByEitherPowerShell)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(true, true);
    ASSERT_TRUE(powershell.Ok());
    ExpectQuietRegistration({"2", "4"});
}

TEST_F(CommandLine, QuietRegistersARepeatingAlert)
{
    ASSERT_TRUE(scheduler_.Ok());
    Prepare("1");
    SYSTEMTIME first = DaysFromToday(1, 7, 45, 0);
    ui::ProgramRun run = Run(QuietTail(L"every day at 7:45 Walk"));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(COMMAND_DONE, run.exitCode);
    std::wstring task = TaskName(first);
    // Today's 7:45 may still be to come when the test runs before it.
    if (!scheduler_.HasTask(task)) task = TaskName(DaysFromToday(0, 7, 45, 0));
    ASSERT_TRUE(scheduler_.HasTask(task));
    EXPECT_EQ(L"1", scheduler_.Field(task, L"Triggers/CalendarTrigger/ScheduleByDay/DaysInterval"));
}

struct RefusedCase {
    std::wstring line;
    const wchar_t* fault;  // a step of the stand-in that fails, "" for none
    int exitCode;
};

// Each refusal with its code, and nothing registered.
TEST_F(CommandLine, QuietRefusalsEndWithTheirCodeAndRegisterNothing)
{
    ASSERT_TRUE(scheduler_.Ok());
    const RefusedCase cases[] = {
        {L"Tea", L"", COMMAND_LINE_UNREADABLE},
        {L"25:00 Tea", L"", COMMAND_LINE_UNREADABLE},
        {L"31 February Tea", L"", COMMAND_LINE_UNREADABLE},
        {LineMoment(MOMENT), L"", COMMAND_LINE_UNREADABLE},
        {L"in 0 min Tea", L"", COMMAND_MOMENT_PASSED},
        {LineMoment(DaysFromToday(-2, 9, 15, 0)) + L" Tea", L"", COMMAND_MOMENT_PASSED},
        {LineMoment(MOMENT) + L" Tea", L"Connect=80070005", COMMAND_NOT_REGISTERED},
        {LineMoment(MOMENT) + L" Tea", L"RegisterTaskDefinition=80041318", COMMAND_NOT_REGISTERED},
    };
    Prepare("1");
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()) + " " + std::string(c.fault, c.fault + wcslen(c.fault)));
        scheduler_.FailStep(c.fault);
        ui::ProgramRun run = Run(QuietTail(c.line));
        scheduler_.FailStep(L"");
        ASSERT_TRUE(run.ended) << "a window or box held the program up";
        EXPECT_EQ(c.exitCode, run.exitCode);
        EXPECT_TRUE(scheduler_.TaskNames().empty());
    }
}

// A script method whose script cannot register: 4, and no box from the runner on the way.
TEST_F(CommandLine, QuietScriptThatRegistersNothingEndsWithFour)
{
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    Prepare("3");
    scheduler_.FailStep(L"RegisterTaskDefinition=80041318");
    ui::ProgramRun run = Run(QuietTail(LineMoment(MOMENT) + L" Tea"));
    scheduler_.FailStep(L"");
    ASSERT_TRUE(run.ended) << "a window or box held the program up";
    EXPECT_EQ(COMMAND_NOT_REGISTERED, run.exitCode);
    EXPECT_TRUE(scheduler_.TaskNames().empty());
}

TEST_F(CommandLine, UsageIsShownInABox)
{
    struct Case {
        const wchar_t* tail;
        int exitCode;
    };
    Prepare("1");
    for (const Case& c : {Case{L"/?", COMMAND_DONE}, Case{L"/frobnicate", COMMAND_NOT_UNDERSTOOD}}) {
        ui::Process program;
        ASSERT_TRUE(program.Start(app_.ProgramPath(), c.tail));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(program.Id(), &box, 30000));
        EXPECT_EQ(L"Orvanta Calendar", box.caption);
        EXPECT_NE(std::wstring::npos, box.text.find(L"/new \"tomorrow 9 Dentist\" /quiet")) << "the usage";
        EXPECT_NE(std::wstring::npos, box.text.find(L"3 moment already past")) << "the exit codes";
        ui::CloseMessageBox(box);
        EXPECT_EQ(c.exitCode, program.WaitExit());
    }
    ui::ProgramRun run = Run(L"/frobnicate /quiet");
    ASSERT_TRUE(run.ended) << "no box under /quiet";
    EXPECT_EQ(COMMAND_NOT_UNDERSTOOD, run.exitCode);
}
