// The one registration of "Schedule ->" and "Snooze": the task's name (a name found free is created,
// never replaced; a name that could not be looked up is not free; past the last number there is no
// name), the script files' lock (one per folder, whatever path reaches it; one that cannot be had is
// said), a moment that passed while the message was typed, and the session hold, whose reason
// Windows shows and which ends before the outcome's box.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/startup.h"
#include "harness/calendar_app.h"
#include "harness/import_table.h"
#include "harness/moment.h"
#include "harness/past_moment_check.h"
#include "harness/scoped_environment.h"
#include "harness/task_records.h"
#include "linux_pwsh.h"
#include "res/resource_ids.h"
#include "schedule/repeat_rule.h"
#include "schedule/scheduling_flow.h"
#include "scripts/script_lock.h"
#include "taskstub_client.h"

namespace {

const SYSTEMTIME kMoment = DaysFromToday(61, 7, 30, 0);
const std::wstring kTask = TaskName(kMoment);
const std::wstring kArguments = L"-" + DisplayTime(kMoment) + L" -";
const wchar_t kForeignProgram[] = L"C:\\Tools\\backup.exe";

// -1, 0 or 1 as a is before, at or after b, to the millisecond.
int CompareFileTimes(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    FILETIME x, y;
    SystemTimeToFileTime(&a, &x);
    SystemTimeToFileTime(&b, &y);
    return CompareFileTime(&x, &y);
}

std::wstring Boundary(const SYSTEMTIME& moment)
{
    wchar_t text[32];
    swprintf(text, 32, L"%04d-%02d-%02dT%02d:%02d:%02d", moment.wYear, moment.wMonth, moment.wDay, moment.wHour,
             moment.wMinute, moment.wSecond);
    return text;
}

// Another program's task, as the Task Scheduler holds it.
std::wstring ForeignTaskXml()
{
    static wchar_t xml[8192];
    const std::wstring start = Boundary(kMoment);
    const wchar_t* commands[] = {kForeignProgram};
    const wchar_t* arguments[] = {L"/nightly"};
    ForeignTask task = {L"Backup Tool", start.c_str(), L"", true, false, 1, commands, arguments};
    return BuildForeignTaskXml(task, xml, 8192) ? xml : L"";
}

class Registration : public ::testing::Test {
protected:
    bool Start(int method)
    {
        std::string ini = IniWithMethod(std::to_string(method));
        return app_.Start(L"registration",
                          [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
    }

    bool PutForeignTask(const std::wstring& name)
    {
        std::wstring xml = ForeignTaskXml();
        return !xml.empty() && PutTaskRecord(scheduler_.Folder().c_str(), name.c_str(), xml.c_str());
    }

    std::wstring RecordPath(const std::wstring& name) const { return scheduler_.Folder() + L"\\" + name + L".xml"; }

    bool Exists(const wchar_t* name) const
    {
        return GetFileAttributesW((app_.Folder() + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    StandInScheduler scheduler_;
    CalendarApp app_;
};

}  // namespace

// One folder reached by other paths (the case of its letters, its 8.3 name, the drive that maps
// the whole Linux file system under Wine) has one lock; another folder has another, and a folder
// that cannot be opened none.
TEST(ScriptLockName, IsOneNamePerFolderWhateverPathReachesIt)
{
    std::wstring folder = ui::MakeTempFolder(L"script lock of a long folder name");
    std::wstring other = ui::MakeTempFolder(L"script lock of another folder");
    wchar_t shortFolder[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameW(folder.c_str(), shortFolder, MAX_PATH));
    ASSERT_NE(folder, std::wstring(shortFolder)) << "no 8.3 name to test with";
    std::wstring upper = folder;
    CharUpperBuffW(&upper[0], (DWORD)upper.size());
    wchar_t name[80] = {};
    ASSERT_TRUE(ScriptLockName((folder + L"Calendar.exe").c_str(), name, 80));
    const struct {
        const char* way;
        std::wstring folder;
    } sameFolder[] = {{"capitals", upper}, {"8.3 name", shortFolder}};
    for (const auto& c : sameFolder) {
        SCOPED_TRACE(c.way);
        wchar_t again[80] = {};
        ASSERT_TRUE(ScriptLockName((c.folder + L"Calendar.exe").c_str(), again, 80)) << c.folder.c_str();
        EXPECT_STREQ(name, again);
    }
    wchar_t another[80] = {};
    ASSERT_TRUE(ScriptLockName((other + L"Calendar.exe").c_str(), another, 80));
    EXPECT_STRNE(name, another);
    wchar_t none[80] = {};
    EXPECT_FALSE(ScriptLockName((folder + L"gone\\Calendar.exe").c_str(), none, 80));
    ui::RemoveTree(folder.substr(0, folder.size() - 1));
    ui::RemoveTree(other.substr(0, other.size() - 1));
}

// Another path to the folder: a symbolic link beside it, made on the Linux side (Wine keeps the path
// a program was started by there, as Windows keeps a junction's; an 8.3 path it gives back long).
class FolderLink {
public:
    explicit FolderLink(const std::wstring& folder) : link_(folder.substr(0, folder.size() - 1) + L" link\\")
    {
        std::string target = UnixPath(folder.substr(0, folder.size() - 1));
        std::string link = UnixPath(link_.substr(0, link_.size() - 1));
        if (target.empty() || link.empty()) return;
        ui::StartProgram(L"/bin/ln -s \"" + FromUtf8(target) + L"\" \"" + FromUtf8(link) + L"\"");
        ok_ = ui::WaitUntil(
            [&] { return GetFileAttributesW((link_ + L"Calendar.exe").c_str()) != INVALID_FILE_ATTRIBUTES; });
        unixLink_ = link;
    }
    ~FolderLink()
    {
        if (!unixLink_.empty()) ui::StartProgram(L"/bin/rm \"" + FromUtf8(unixLink_) + L"\"");
    }
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;
    bool Ok() const { return ok_; }
    const std::wstring& Path() const { return link_; }

private:
    std::wstring link_;
    std::string unixLink_;
    bool ok_ = false;
};

// Two calendars of one folder, one started through a link to it, scheduling one moment at once by
// a slow script method: they take turns with the script files, so each alert gets a name of its own
// and no script is left.
TEST_F(Registration, TwoPathsOfOneFolderShareItsScriptFiles)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    CalendarApp second;
    ScopedEnvironment delay(L"PWSH_LAUNCHER_DELAY_MS", std::to_wstring(ui::Scaled(3000)));
    ASSERT_TRUE(Start(2));
    FolderLink link(app_.Folder());
    ASSERT_TRUE(link.Ok());
    ASSERT_TRUE(second.StartBeside(app_, link.Path() + L"Calendar.exe"));
    ASSERT_TRUE(app_.ScheduleAlert(kMoment, L"from the first"));
    ASSERT_TRUE(second.ScheduleAlert(kMoment, L"from the second"));
    ui::MessageBoxInfo firstBox, secondBox;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &firstBox, 60000));
    ASSERT_TRUE(ui::WaitForMessageBox(second.ProcessId(), &secondBox, 60000));
    EXPECT_EQ(L"Task registered successfully.\n", firstBox.text);
    EXPECT_EQ(L"Task registered successfully.\n", secondBox.text);
    EXPECT_EQ(kArguments + L"from the first", scheduler_.Field(kTask, L"Actions/Exec/Arguments"));
    EXPECT_EQ(kArguments + L"from the second", scheduler_.Field(kTask + L"-2", L"Actions/Exec/Arguments"));
    EXPECT_EQ(link.Path() + L"Calendar.exe", scheduler_.Field(kTask + L"-2", L"Actions/Exec/Command"))
        << "the second calendar did not run by the link";
    EXPECT_FALSE(Exists(L"scr1.ps1"));
    ui::CloseMessageBox(firstBox);
    ui::CloseMessageBox(secondBox);
    EXPECT_EQ(1, second.Close());
    EXPECT_EQ(1, app_.Close());
}

// A lock that cannot be made (its name held by another kind of object) is said, by COM and by a
// script alike: nothing is written, run or registered, and "Schedule ->" stays enabled.
TEST_F(Registration, ScriptFilesThatCannotBeLockedAreSaid)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    for (int method : {1, 2}) {
        SCOPED_TRACE("method " + std::to_string(method));
        ASSERT_TRUE(Start(method));
        wchar_t name[80] = {};
        ASSERT_TRUE(ScriptLockName(app_.ProgramPath().c_str(), name, 80));
        HANDLE inTheWay = CreateEventW(NULL, TRUE, FALSE, name);
        ASSERT_TRUE(inTheWay != NULL);
        ASSERT_TRUE(app_.ScheduleAlert(kMoment, L"never locked"));
        ui::MessageBoxInfo box;
        bool shown = ui::WaitForMessageBox(app_.ProcessId(), &box, 60000);
        CloseHandle(inTheWay);
        ASSERT_TRUE(shown);
        EXPECT_EQ(L"The alert was not registered!\nThe script files of the program's folder could not be locked.",
                  box.text);
        EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
        EXPECT_EQ(app_.Window(), box.owner);
        EXPECT_EQ(32513, box.icon);  // IDI_ERROR
        EXPECT_FALSE(Exists(L"scr1.ps1"));
        EXPECT_TRUE(powershell.Calls(scheduler_).empty());
        EXPECT_FALSE(scheduler_.HasTask(kTask));
        ui::CloseMessageBox(box);
        EXPECT_TRUE(ui::WaitUntil([&] { return ui::FindMessageBox(app_.ProcessId()) == NULL; }));
        EXPECT_TRUE(ui::ItemEnabled(app_.Window(), IDC_SCHEDULE));
        EXPECT_EQ(1, app_.Close());
    }
}

// The name of another program's task that cannot be read (its file held open) may hold anything:
// it is never taken, by COM or by a script, and the alert gets the next name.
TEST_F(Registration, ANameThatCannotBeLookedUpIsNotFree)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    for (int method : {1, 2}) {
        SCOPED_TRACE("method " + std::to_string(method));
        for (const wchar_t* suffix : {L"", L"-2"}) DeleteFileW(RecordPath(kTask + suffix).c_str());
        ASSERT_TRUE(PutForeignTask(kTask));
        HANDLE held = CreateFileW(RecordPath(kTask).c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        ASSERT_TRUE(Start(method));
        ASSERT_TRUE(app_.ScheduleAlert(kMoment, L"unreadable neighbour"));
        ui::MessageBoxInfo box;
        bool shown = ui::WaitForMessageBox(app_.ProcessId(), &box, 60000);
        CloseHandle(held);
        ASSERT_TRUE(shown);
        EXPECT_EQ(L"Task registered successfully.\n", box.text);
        EXPECT_EQ(kArguments + L"unreadable neighbour", scheduler_.Field(kTask + L"-2", L"Actions/Exec/Arguments"));
        EXPECT_EQ(kForeignProgram, scheduler_.Field(kTask, L"Actions/Exec/Command")) << "the other task was replaced";
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
}

// Another program registers the name found free between the look-up and the registration: COM
// registers with TASK_CREATE, is refused, and takes the next free name; the other task stays.
TEST_F(Registration, ANameTakenMeanwhileIsNotReplaced)
{
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(PutForeignTask(kTask));
    ASSERT_TRUE(MoveFileW(RecordPath(kTask).c_str(), (scheduler_.Folder() + L"\\" + kTask + L".arriving").c_str()));
    ASSERT_TRUE(Start(1));
    ASSERT_TRUE(app_.ScheduleAlert(kMoment, L"second in line"));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(app_.TakeMessageBox(&box));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    EXPECT_EQ(kForeignProgram, scheduler_.Field(kTask, L"Actions/Exec/Command")) << "the other task was replaced";
    EXPECT_EQ(kArguments + L"second in line", scheduler_.Field(kTask + L"-2", L"Actions/Exec/Arguments"));
    EXPECT_EQ(L"2", scheduler_.CallField(kTask + L"-2", L"Flags")) << "a free name registered without TASK_CREATE";
    EXPECT_EQ(1, app_.Close());
}

// Every name of the moment, up to "-999", holds another program's task: the alert is not
// registered, and none of them is replaced; never the plain stamp again.
TEST_F(Registration, PastTheLastNameThereIsNoName)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    for (int number = 1; number <= 999; ++number)
        ASSERT_TRUE(PutForeignTask(number == 1 ? kTask : kTask + L"-" + std::to_wstring(number)));
    const struct {
        int method;
        const wchar_t* text;
        const wchar_t* caption;
    } cases[] = {
        {1, L"Failed to register the task. Error: 800700b7\n", L"Register Task"},
        {2, L"The alert was not registered!\nEvery task name for this moment is taken in the Task Scheduler.",
         texts::CREATE_ALERT_CAPTION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method));
        ASSERT_TRUE(Start(c.method));
        ASSERT_TRUE(app_.ScheduleAlert(kMoment, L"one too many"));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(c.caption, box.caption);
        EXPECT_EQ(32513, box.icon);  // IDI_ERROR
        EXPECT_EQ(kForeignProgram, scheduler_.Field(kTask, L"Actions/Exec/Command"));
        EXPECT_EQ(kForeignProgram, scheduler_.Field(kTask + L"-999", L"Actions/Exec/Command"));
        EXPECT_FALSE(scheduler_.HasTask(kTask + L"-1000"));
        EXPECT_TRUE(powershell.Calls(scheduler_).empty()) << "a script ran without a name";
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
}

// When the program cannot look up which names are taken (the Task Scheduler out of its reach, or
// every look-up refused), no name is free: beside an earlier alert of the same moment, one-shot or
// a series, nothing is registered by COM or by a script, the earlier alert stays as it was, and the
// box says why.
TEST_F(Registration, AFailedLookUpIsNoFreeName)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    CmdStandIn cmd;
    ASSERT_TRUE(cmd.Ok());
    const std::wstring scriptRefusal =
        L"The alert was not registered!\nThe Task Scheduler could not be asked which task names are taken.";
    const struct {
        const char* name;
        int method;
        const wchar_t* fail;
        bool earlierRepeats;
        std::wstring text;
        const wchar_t* caption;
        bool ownedByCalendar;
    } cases[] = {
        {"COM, every look-up refused", 1, L"GetTask=80070005@Calendar.exe", false,
         L"Failed to look up which task names are taken. Error: 80070005\n", L"GetTask", false},
        {"COM beside a series", 1, L"GetTask=80070005@Calendar.exe", true,
         L"Failed to look up which task names are taken. Error: 80070005\n", L"GetTask", false},
        {"PowerShell 5, no connection", 2, L"Connect=80070005@Calendar.exe", false, scriptRefusal,
         texts::CREATE_ALERT_CAPTION, true},
        {"PowerShell 5, every look-up refused", 2, L"GetTask=80070005@Calendar.exe", true, scriptRefusal,
         texts::CREATE_ALERT_CAPTION, true},
        {"VBScript, no root folder", 3, L"GetFolder=80070005@Calendar.exe", true, scriptRefusal,
         texts::CREATE_ALERT_CAPTION, true},
        {"VBScript, no connection", 3, L"Connect=80070005@Calendar.exe", false, scriptRefusal,
         texts::CREATE_ALERT_CAPTION, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::wstring& name : scheduler_.TaskNames()) DeleteFileW(RecordPath(name).c_str());
        scheduler_.FailStep(c.fail);
        ASSERT_TRUE(Start(c.method));
        const std::wstring program = app_.ProgramPath();
        const wchar_t* commands[] = {program.c_str()};
        std::wstring earlierArguments =
            L"-" + DisplayTime(kMoment) + (c.earlierRepeats ? L" daily -" : L" -") + L"earlier";
        const wchar_t* arguments[] = {earlierArguments.c_str()};
        std::wstring xml;
        if (c.earlierRepeats) {
            xml = SeriesTaskXml(program, kMoment, L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>",
                                earlierArguments);
        } else {
            static wchar_t oneShot[8192];
            const std::wstring start = Boundary(kMoment);
            const std::wstring end = Boundary(MinutesAfter(kMoment, 30 * 24 * 60));
            ForeignTask task = {L"Orvanta", start.c_str(), end.c_str(), true, false, 1, commands, arguments};
            ASSERT_TRUE(BuildForeignTaskXml(task, oneShot, 8192));
            xml = oneShot;
        }
        ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), kTask.c_str(), xml.c_str()));
        const std::wstring earlier = scheduler_.Record(kTask);
        ASSERT_TRUE(app_.ScheduleAlert(kMoment, L"later"));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(c.caption, box.caption);
        EXPECT_EQ(c.ownedByCalendar ? app_.Window() : NULL, box.owner);
        EXPECT_EQ(32513, box.icon);  // IDI_ERROR
        EXPECT_EQ(earlier, scheduler_.Record(kTask)) << "the earlier alert was replaced";
        EXPECT_EQ(std::vector<std::wstring>{kTask}, scheduler_.TaskNames()) << "a task registered blind";
        EXPECT_TRUE(powershell.Calls(scheduler_).empty()) << "a script ran without a name";
        EXPECT_TRUE(CmdCalls(scheduler_).empty()) << "a script ran without a name";
        EXPECT_FALSE(Exists(L"scr1.ps1"));
        EXPECT_FALSE(Exists(L"scr1.vbs"));
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
        scheduler_.FailStep(L"");
    }
}

// A script registers a name found free with TASK_CREATE: another program that takes the name between
// the look-up and the script's registration keeps its task, and the box says that the alert was not
// registered.
TEST_F(Registration, ANameTakenMeanwhileIsNotReplacedByAScript)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    CmdStandIn cmd;
    ASSERT_TRUE(cmd.Ok());
    const struct {
        int method;
        const wchar_t* methodName;
    } cases[] = {{2, L"PowerShell 5"}, {3, L"VBScript"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method));
        for (const std::wstring& name : scheduler_.TaskNames()) DeleteFileW(RecordPath(name).c_str());
        ASSERT_TRUE(PutForeignTask(kTask));
        const std::wstring foreign = scheduler_.Record(kTask);
        const std::wstring arriving = scheduler_.Folder() + L"\\" + kTask + L".arriving";
        ASSERT_TRUE(MoveFileW(RecordPath(kTask).c_str(), arriving.c_str()));
        ASSERT_TRUE(Start(c.method));
        ASSERT_TRUE(app_.ScheduleAlert(kMoment, L"second in line"));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
        EXPECT_EQ(L"The alert was not registered!\nThe " + std::wstring(c.methodName) +
                      L" method did not create the task in the Task Scheduler.",
                  box.text);
        // PowerShell's scripting object (its double) refuses the name itself, as the service does,
        // before anything reaches the stand-in's store; the VBScript meets the other task there.
        bool stillArriving = GetFileAttributesW(arriving.c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(c.method == 2, stillArriving) << "refused by the wrong one";
        if (stillArriving) ASSERT_TRUE(MoveFileW(arriving.c_str(), RecordPath(kTask).c_str()));
        EXPECT_EQ(foreign, scheduler_.Record(kTask)) << "the other task was replaced";
        EXPECT_EQ(std::vector<std::wstring>{kTask}, scheduler_.TaskNames());
        ui::CloseMessageBox(box);
        EXPECT_EQ(1, app_.Close());
    }
}

// The moment passes while the registration waits for the script files, held by another calendar
// of the folder: once the lock is had, the moment is looked at again. A one-shot alert is refused
// with the warning of a moment past, by COM and by a script, and "Schedule ->" stays enabled; a
// series starts at its next occurrence.
TEST_F(Registration, AMomentThatPassesWhileTheScriptFilesAreWaitedForIsLookedAtAgain)
{
    ASSERT_TRUE(scheduler_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    const struct {
        const char* name;
        int method;
        bool daily;
    } cases[] = {{"COM, once", 1, false}, {"PowerShell 5, once", 2, false}, {"COM, every day", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(c.method));
        wchar_t name[80] = {};
        ASSERT_TRUE(ScriptLockName(app_.ProgramPath().c_str(), name, 80));
        HANDLE held = CreateMutexW(NULL, TRUE, name);
        ASSERT_TRUE(held != NULL);
        const SYSTEMTIME moment = SecondsFromNow(ui::Scaled(6));
        ASSERT_TRUE(app_.SaveStart(moment.wYear, moment.wMonth, moment.wDay));
        ASSERT_TRUE(app_.SetAlertTime(moment.wHour, moment.wMinute, moment.wSecond));
        HWND confirm = app_.PressSchedule();
        ASSERT_TRUE(confirm);
        if (c.daily) {
            HWND repeat = GetDlgItem(confirm, IDC_REPEAT);
            SendMessageW(repeat, CB_SETCURSEL, REPEAT_DAILY, 0);
            SendMessageW(confirm, WM_COMMAND, MAKEWPARAM(IDC_REPEAT, CBN_SELCHANGE), (LPARAM)repeat);
        }
        CalendarApp::Confirm(confirm, L"late by the lock");
        ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::CONFIRM_CAPTION));
        ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindowEnabled(app_.Window()); })) << "no wait for the lock";
        // A second after the moment, to the second.
        const SYSTEMTIME after = SecondsAfter(moment, 1);
        while (CompareFileTimes(SecondsFromNow(0), after) < 0) Sleep(100);
        EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId())) << "not waiting for the lock";
        ReleaseMutex(held);
        ui::MessageBoxInfo box;
        bool shown = ui::WaitForMessageBox(app_.ProcessId(), &box, 60000);
        CloseHandle(held);
        ASSERT_TRUE(shown);
        if (c.daily) {
            const SYSTEMTIME next = SecondsAfter(moment, 24 * 60 * 60);
            EXPECT_EQ(L"Task registered successfully.\n", box.text);
            EXPECT_EQ(std::vector<std::wstring>{TaskName(next)}, scheduler_.TaskNames());
            EXPECT_EQ(Boundary(next), scheduler_.Field(TaskName(next), L"Triggers/CalendarTrigger/StartBoundary"));
        } else {
            EXPECT_EQ(L"The alert time has already passed!\nPick a later date or time.", box.text);
            EXPECT_EQ(app_.Window(), box.owner);
            EXPECT_EQ(32515, box.icon);  // IDI_WARNING
            EXPECT_TRUE(scheduler_.TaskNames().empty()) << "registered in the past";
            EXPECT_TRUE(powershell.Calls(scheduler_).empty());
        }
        ui::CloseMessageBox(box);
        EXPECT_TRUE(ui::WaitUntil([&] { return ui::FindMessageBox(app_.ProcessId()) == NULL; }));
        // Registered, the button is disabled after the box; refused, it stays enabled for another try.
        EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(app_.Window(), IDC_SCHEDULE) == !c.daily; }));
        EXPECT_EQ(1, app_.Close());
        for (const std::wstring& task : scheduler_.TaskNames()) DeleteFileW(RecordPath(task).c_str());
    }
}

// The moment passes while the message is typed: "Confirmed" registers nothing and says so over the
// dialog, which stays open with the message; "Cancel" leaves the button enabled for a later time.
TEST_F(Registration, AMomentThatPassedWhileTypingIsNotRegistered)
{
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(Start(1));
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    ULARGE_INTEGER ticks = {{time.dwLowDateTime, time.dwHighDateTime}};
    ticks.QuadPart += (ULONGLONG)ui::Scaled(5000) * 10000ULL;
    time = {ticks.LowPart, ticks.HighPart};
    SYSTEMTIME moment = {};
    FileTimeToSystemTime(&time, &moment);
    ASSERT_TRUE(app_.SaveStart(moment.wYear, moment.wMonth, moment.wDay));
    ASSERT_TRUE(app_.SetAlertTime(moment.wHour, moment.wMinute, moment.wSecond));
    HWND confirm = app_.PressSchedule();
    ASSERT_TRUE(confirm);
    ui::Type(GetDlgItem(confirm, IDC_MESSAGE), L"too late");
    Sleep(ui::Scaled(5000) + 1500);
    ui::ClickItem(confirm, IDC_CONFIRMED);
    ExpectRefusedAsPastThenCancel(app_, confirm, L"too late");
    EXPECT_FALSE(scheduler_.HasTask(TaskName(moment)));
    EXPECT_EQ(1, app_.Close());
}

// An unknown method gets one answer, whoever registers: nothing is tried, and the sentence says why.
TEST(RegistrationOutcome, UnknownMethodIsRefusedWithoutTrying)
{
    g_app.method = (ScheduleMethod)7;
    RegistrationOutcome outcome = RegisterAlert(NULL);
    EXPECT_EQ(REGISTRATION_UNKNOWN_METHOD, outcome.result);
    EXPECT_TRUE(NothingWasTried(outcome));
    char text[200] = {};
    DescribeRegistrationFailure(outcome, text, sizeof(text));
    EXPECT_STREQ("The schedule method in the settings file is unknown.", text);
}

namespace {

// ShutdownBlockReasonCreate and ...Destroy as the program calls them, watched in this process's
// import table while the calendar runs here as Calendar.exe runs it.
struct HoldCall {
    bool created;
    HWND window;
    std::wstring reason;
};
CRITICAL_SECTION holdLock;
std::vector<HoldCall> holdCalls;

BOOL WINAPI RecordHoldCreate(HWND window, LPCWSTR reason)
{
    EnterCriticalSection(&holdLock);
    holdCalls.push_back(HoldCall{true, window, reason ? reason : L"<null>"});
    LeaveCriticalSection(&holdLock);
    return TRUE;
}

BOOL WINAPI RecordHoldDestroy(HWND window)
{
    EnterCriticalSection(&holdLock);
    holdCalls.push_back(HoldCall{false, window, L""});
    LeaveCriticalSection(&holdLock);
    return TRUE;
}

std::vector<HoldCall> HoldCalls()
{
    EnterCriticalSection(&holdLock);
    std::vector<HoldCall> calls = holdCalls;
    LeaveCriticalSection(&holdLock);
    return calls;
}

}  // namespace

// Windows names the program on its shutdown screen by the reason it was given, for the window that
// registers, from "Confirmed" on; the hold has ended by the time the outcome's box shows.
TEST(SessionHold, GivesItsReasonAndEndsBeforeTheOutcomeBox)
{
    InitializeCriticalSection(&holdLock);
    holdCalls.clear();
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    WriteTextFile(ui::TestFolder() + texts::INI_NAME, IniWithMethod("1").c_str());
    ImportHook create("user32.dll", "ShutdownBlockReasonCreate", (void*)RecordHoldCreate);
    ImportHook destroy("user32.dll", "ShutdownBlockReasonDestroy", (void*)RecordHoldDestroy);
    ASSERT_TRUE(create.Installed() && destroy.Installed()) << "nothing in this program holds the session";
    int result = -1;
    wchar_t tail[1] = {L'\0'};
    ui::UiThread thread([&] { result = RunProgram(GetModuleHandleW(NULL), tail); });
    HWND window = ui::WaitForThreadWindow(thread.Id(), texts::CALENDAR_CAPTION);
    ASSERT_TRUE(window);
    ASSERT_TRUE(
        ui::SetCalendarSelection(GetDlgItem(window, IDC_MONTHCAL), Date(kMoment.wYear, kMoment.wMonth, kMoment.wDay)));
    ui::ClickItem(window, IDC_SAVE_START);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(window, IDC_SCHEDULE); }));
    SYSTEMTIME time = {};
    GetLocalTime(&time);
    time.wHour = kMoment.wHour;
    time.wMinute = kMoment.wMinute;
    time.wSecond = kMoment.wSecond;
    ASSERT_TRUE(ui::SetPickerTime(GetDlgItem(window, IDC_TIMEPICK), time));
    ui::ClickItem(window, IDC_SCHEDULE);
    HWND confirm = ui::WaitForThreadWindow(thread.Id(), texts::CONFIRM_CAPTION);
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(HoldCalls().empty()) << "held before anything was confirmed";
    CalendarApp::Confirm(confirm, L"Held and let go");
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(GetCurrentProcessId(), &box, 30000));
    std::vector<HoldCall> calls = HoldCalls();
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    ASSERT_EQ(2u, calls.size()) << "the hold did not end before the box";
    EXPECT_TRUE(calls[0].created);
    EXPECT_EQ(window, calls[0].window);
    EXPECT_EQ(L"Registering an alert", calls[0].reason);
    EXPECT_FALSE(calls[1].created);
    EXPECT_EQ(window, calls[1].window);
    ui::CloseMessageBox(box);
    PostMessageW(window, WM_COMMAND, IDC_CLOSE, 0);
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(1, result);
    EXPECT_TRUE(scheduler.HasTask(kTask));
    UnregisterClassW(L"calendarClass", GetModuleHandleW(NULL));
    DeleteCriticalSection(&holdLock);
}
