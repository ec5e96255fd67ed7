// The stand-in starts a recorded task as the Task Scheduler does when its trigger fires: the
// program, command line and folder the service uses, the refusals it makes, and the end it gives
// a task at a time limit.
#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/register_task.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "schedule/com_ref.h"
#include "task_start.h"
#include "taskstub_client.h"

namespace {

const wchar_t kTask[] = L"20350310091500";

// What a test changes in an otherwise startable definition; -1 leaves a setting at the new
// definition's default, and an empty path is Calendar.exe beside the tests.
struct Definition : TaskDefinition {
    // Startable as it stands while the end boundary, 2035-03-10 17:15, lies ahead, so a case can
    // change one field and owe its result to that field alone. The digits of kTask and the
    // arguments spell the same moment, 2035-03-10 09:15:00.
    Definition()
    {
        name = kTask;
        start = L"2025-03-10T09:15:00";
        end = L"2035-03-10T17:15:00";
        arguments = L"-2035 03 10 09:15:00 -Started";
    }
};

// Fills an empty path in a copy, so the caller's definition, const in the case tables, stays as it
// was.
HRESULT Register(const Definition& d)
{
    TaskDefinition task = d;
    if (task.path.empty()) task.path = ui::ProgramPath();
    return RegisterTaskThroughCom(task);
}

class TaskStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler_.Ok());
        ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));
    }
    void TearDown() override { CoUninitialize(); }

    StandInScheduler scheduler_;
};

struct RefusalCase {
    const char* what;
    Definition definition;
    bool onBattery;
    HRESULT expected;
};

// Takes a plain function pointer, which a lambda without captures converts to; the change runs on
// a fresh Definition, so no row inherits another's.
Definition With(void (*change)(Definition&))
{
    Definition d;
    change(d);
    return d;
}

// Two hours ahead of the local clock, written as a moment 14 hours ahead of UTC: passed in any zone
// west of UTC+12, which a reader of the wall-clock time alone takes for a moment still to come.
std::wstring AheadButPassedByOffset()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return BoundaryText(MinutesAfter(now, 120)) + L"+14:00";
}

}  // namespace

TEST_F(TaskStart, RefusesWhatTheServiceWouldNotStart)
{
    const RefusalCase cases[] = {
        {"a new definition on mains", Definition(), false, S_OK},
        {"a new definition on battery", Definition(), true, SCHED_E_REFUSED_ON_BATTERY_STUB},
        {"allowed on battery, on battery", With([](Definition& d) { d.disallowOnBattery = 0; }), true, S_OK},
        {"disallowed on battery, on mains", With([](Definition& d) { d.disallowOnBattery = 1; }), false, S_OK},
        {"disabled", With([](Definition& d) { d.enabled = 0; }), false, SCHED_E_TASK_DISABLED_STUB},
        {"enabled", With([](Definition& d) { d.enabled = 1; }), false, S_OK},
        {"end boundary passed", With([](Definition& d) { d.end = L"2025-03-10T17:15:00"; }), false,
         SCHED_E_PAST_END_BOUNDARY_STUB},
        {"end boundary passed, in UTC", With([](Definition& d) { d.end = L"2025-03-10T17:15:00Z"; }), false,
         SCHED_E_PAST_END_BOUNDARY_STUB},
        {"end boundary passed, with an offset", With([](Definition& d) { d.end = L"2025-03-10T17:15:00-05:00"; }),
         false, SCHED_E_PAST_END_BOUNDARY_STUB},
        {"end boundary two hours ahead on the clock, passed by its offset",
         With([](Definition& d) { d.end = AheadButPassedByOffset(); }), false, SCHED_E_PAST_END_BOUNDARY_STUB},
        {"end boundary to come, with an offset", With([](Definition& d) { d.end = L"2099-03-10T17:15:00-05:00"; }),
         false, S_OK},
        {"no end boundary", With([](Definition& d) { d.end.clear(); }), false, S_OK},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_HRESULT_SUCCEEDED(Register(c.definition));
        ASSERT_TRUE(scheduler_.SetOnBattery(c.onBattery));
        ui::Process process;
        EXPECT_EQ(c.expected, scheduler_.StartTask(kTask, &process));
        if (FAILED(c.expected)) {
            EXPECT_EQ(0u, process.Id()) << "nothing is started";
            continue;
        }
        HWND alert = ui::WaitForTopWindow(process.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(alert);
        ui::ClickItem(alert, IDC_THANKS);
        EXPECT_EQ(1, process.WaitExit());
    }
    scheduler_.SetOnBattery(false);
    EXPECT_EQ(SCHED_E_TASK_NOT_FOUND_STUB, scheduler_.StartTask(L"20350310091501", nullptr));
}

// The planted marker records its own path and the command line it was given.
TEST_F(TaskStart, StartsThePathQuotedWithTheArgumentsAsTheyStand)
{
    // Blanks and Latin, Cyrillic and Han letters beyond ASCII show that the path is quoted and
    // kept as wide characters up to the start. The folder comes back with a trailing backslash, so
    // file names are appended directly.
    std::wstring folder = ui::MakeTempFolder(L"Program Files \x00FC\x0416\x6F22");
    std::wstring program = folder + L"task program.exe";
    std::wstring besideRecords = scheduler_.Folder() + L"\\task program.exe";
    const std::wstring marker = ui::TestFolder() + L"planted.exe";
    ASSERT_TRUE(CopyFileW(marker.c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(marker.c_str(), besideRecords.c_str(), FALSE));
    struct Case {
        const char* what;
        std::wstring path;
        std::wstring arguments;
        std::wstring commandLine;
    };
    // The quoted path loses its own quotes and gets one pair back, while the double and the last
    // blank of its arguments stay. In %NO_SUCH%TASKSTUB_DIR% the unknown name keeps both its
    // signs, so TASKSTUB_DIR% is left with a single sign and is no name; a search resuming at the
    // second sign would expand it.
    const Case cases[] = {
        {"plain", program, L"-2035 03 10 09:15:00 -a \"b\" c", L"\"" + program + L"\" -2035 03 10 09:15:00 -a \"b\" c"},
        {"quoted path", L"\"" + program + L"\"", L"x  y ", L"\"" + program + L"\" x  y "},
        {"no arguments", program, L"", L"\"" + program + L"\""},
        {"variables expanded", L"%TASKSTUB_DIR%\\task program.exe", L"%TASKSTUB_DIR% 100% %% %1",
         L"\"" + besideRecords + L"\" " + scheduler_.Folder() + L" 100% %% %1"},
        // A name that is no variable stays whole with its signs, and the next name begins after it;
        // names in any case.
        {"only variables expanded", program, L"%NO_SUCH_VARIABLE% %TaskStub_Dir% %NO_SUCH%TASKSTUB_DIR% %%",
         L"\"" + program + L"\" %NO_SUCH_VARIABLE% " + scheduler_.Folder() + L" %NO_SUCH%TASKSTUB_DIR% %%"},
    };
    std::wstring runs = scheduler_.Folder() + L"\\planted-runs.txt";
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Definition d;
        d.path = c.path;
        d.arguments = c.arguments;
        ASSERT_HRESULT_SUCCEEDED(Register(d));
        // Removes the line of the case before, or the check for exactly one line would count it
        // too.
        DeleteFileW(runs.c_str());
        TaskStartPlan plan;
        ASSERT_HRESULT_SUCCEEDED(TaskStubPlanStart(scheduler_.Folder().c_str(), kTask, &plan));
        EXPECT_EQ(system, plan.workingDirectory) << "without a working directory";
        ui::Process process;
        ASSERT_EQ(S_OK, scheduler_.StartTask(kTask, &process));
        EXPECT_EQ(1, process.WaitExit());
        std::vector<std::wstring> lines = ReadCalls(runs);
        ASSERT_EQ(1u, lines.size());
        // A Windows path can't hold a tab, so the first one ends the program's path and the rest
        // is the whole command line.
        size_t tab = lines[0].find(L'\t');
        ASSERT_NE(std::wstring::npos, tab);
        EXPECT_EQ(c.commandLine, lines[0].substr(tab + 1));
    }
    Definition withFolder;
    withFolder.workingDirectory = L"%TASKSTUB_DIR%";
    ASSERT_HRESULT_SUCCEEDED(Register(withFolder));
    TaskStartPlan plan;
    ASSERT_HRESULT_SUCCEEDED(TaskStubPlanStart(scheduler_.Folder().c_str(), kTask, &plan));
    EXPECT_EQ(scheduler_.Folder(), plan.workingDirectory);
    ui::RemoveTree(folder.substr(0, folder.size() - 1));
}

// At a time limit the service closes the task's windows; the alert takes that as its close box.
TEST_F(TaskStart, EndsARunningTaskByClosingItsWindows)
{
    ASSERT_HRESULT_SUCCEEDED(Register(Definition()));
    ui::Process process;
    ASSERT_EQ(S_OK, scheduler_.StartTask(kTask, &process));
    // The window has to exist first: the close goes to top-level windows, and a process without
    // one would be ended by force after the grace time.
    ASSERT_TRUE(ui::WaitForTopWindow(process.Id(), texts::ALERT_CAPTION));
    EXPECT_TRUE(TaskStubEndTask(process.Id(), process.Handle(), ui::Scaled(10000)));
    EXPECT_EQ(0, process.WaitExit());
}

namespace {

// The task's state as the service reports it to a client: by name, and in the folder's listing.
TASK_STATE StateOf(const wchar_t* name, TASK_STATE* listed)
{
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
    ComRef<IRegisteredTask> task;
    ComRef<IRegisteredTaskCollection> tasks;
    ComRef<IRegisteredTask> inList;
    // Both states begin as unknown and keep that value when a step fails, so a failed query can't
    // pass for ready or running.
    TASK_STATE state = TASK_STATE_UNKNOWN;
    *listed = TASK_STATE_UNKNOWN;
    VARIANT none;
    VariantInit(&none);
    if (FAILED(
            CoCreateInstance(CLSID_TaskScheduler, NULL, CLSCTX_INPROC_SERVER, IID_ITaskService, service.PutVoid())) ||
        FAILED(service->Connect(none, none, none, none)) ||
        FAILED(service->GetFolder(BstrRef(L"\\").Get(), folder.Put())))
        return state;
    if (SUCCEEDED(folder->GetTask(BstrRef(name).Get(), task.Put())) && task) task->get_State(&state);
    VARIANT index;
    VariantInit(&index);
    // The collection is asked by name, not by position; the variant owns the string, which
    // VariantClear frees after the lookup.
    V_VT(&index) = VT_BSTR;
    V_BSTR(&index) = SysAllocString(name);
    if (SUCCEEDED(folder->GetTasks(TASK_ENUM_HIDDEN, tasks.Put())) && tasks &&
        SUCCEEDED(tasks->get_Item(index, inList.Put())) && inList)
        inList->get_State(listed);
    VariantClear(&index);
    return state;
}

}  // namespace

// The service knows the instances it started: a task runs while one of them does, and an instance
// of a deleted task belongs to no later task of its name.
TEST_F(TaskStart, ATaskRunsWhileAnInstanceItStartedRuns)
{
    ASSERT_HRESULT_SUCCEEDED(Register(Definition()));
    TASK_STATE listed;
    EXPECT_EQ(TASK_STATE_READY, StateOf(kTask, &listed));
    EXPECT_EQ(TASK_STATE_READY, listed);
    {
        ui::Process process;
        ASSERT_EQ(S_OK, scheduler_.StartTask(kTask, &process));
        HWND alert = ui::WaitForTopWindow(process.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(alert);
        EXPECT_EQ(TASK_STATE_RUNNING, StateOf(kTask, &listed));
        EXPECT_EQ(TASK_STATE_RUNNING, listed);
        PostMessageW(alert, WM_CLOSE, 0, 0);
        EXPECT_EQ(0, process.WaitExit());
        EXPECT_EQ(TASK_STATE_READY, StateOf(kTask, &listed)) << "the instance has ended";
        EXPECT_EQ(TASK_STATE_READY, listed);
    }
    // This instance stays alive through the delete and the new registration below; its window
    // handle is kept to close it at the end.
    ui::Process process;
    ASSERT_EQ(S_OK, scheduler_.StartTask(kTask, &process));
    HWND alert = ui::WaitForTopWindow(process.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(alert);
    EXPECT_EQ(TASK_STATE_RUNNING, StateOf(kTask, &listed));
    {
        ComRef<ITaskService> service;
        ComRef<ITaskFolder> folder;
        VARIANT none;
        VariantInit(&none);
        ASSERT_HRESULT_SUCCEEDED(
            CoCreateInstance(CLSID_TaskScheduler, NULL, CLSCTX_INPROC_SERVER, IID_ITaskService, service.PutVoid()));
        ASSERT_HRESULT_SUCCEEDED(service->Connect(none, none, none, none));
        ASSERT_HRESULT_SUCCEEDED(service->GetFolder(BstrRef(L"\\").Get(), folder.Put()));
        ASSERT_HRESULT_SUCCEEDED(folder->DeleteTask(BstrRef(kTask).Get(), 0));
    }
    ASSERT_HRESULT_SUCCEEDED(Register(Definition()));
    EXPECT_EQ(TASK_STATE_READY, StateOf(kTask, &listed)) << "a task made anew, while the old one's instance runs";
    EXPECT_EQ(TASK_STATE_READY, listed);
    PostMessageW(alert, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, process.WaitExit());
}

namespace {

// The stored task's settings as its definition gives them back to a client.
bool StoredSettings(const wchar_t* name, std::wstring* limit, TASK_INSTANCES_POLICY* policy)
{
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
    ComRef<IRegisteredTask> task;
    ComRef<ITaskDefinition> definition;
    ComRef<ITaskSettings> settings;
    VARIANT none;
    VariantInit(&none);
    BSTR text = NULL;
    if (FAILED(
            CoCreateInstance(CLSID_TaskScheduler, NULL, CLSCTX_INPROC_SERVER, IID_ITaskService, service.PutVoid())) ||
        FAILED(service->Connect(none, none, none, none)) ||
        FAILED(service->GetFolder(BstrRef(L"\\").Get(), folder.Put())) ||
        FAILED(folder->GetTask(BstrRef(name).Get(), task.Put())) || FAILED(task->get_Definition(definition.Put())) ||
        FAILED(definition->get_Settings(settings.Put())) || FAILED(settings->get_ExecutionTimeLimit(&text)) ||
        FAILED(settings->get_MultipleInstances(policy)))
        return false;
    *limit = text ? text : L"";
    SysFreeString(text);
    return true;
}

// Whether the alert of the process is on the screen, and the process still runs.
bool AlertShows(const ui::Process& process)
{
    return process.Running() && ui::WaitForTopWindow(process.Id(), texts::ALERT_CAPTION) != NULL;
}

void CloseAlert(ui::Process& process)
{
    HWND alert = ui::WaitForTopWindow(process.Id(), texts::ALERT_CAPTION);
    if (alert) PostMessageW(alert, WM_CLOSE, 0, 0);
    process.WaitExit();
}

}  // namespace

// A start while an instance runs goes by the task's policy, which the service stores and gives back.
TEST_F(TaskStart, AStartWhileAnInstanceRunsGoesByTheTasksPolicy)
{
    struct Case {
        const char* what;
        int policy;  // -1: the new definition's
        const wchar_t* stored;
        HRESULT second;        // what the second start answers
        bool firstRuns;        // the first instance still runs after it
        bool secondShows;      // the second start showed an alert
        bool waitsInTheQueue;  // it starts once the first has ended
    };
    const Case cases[] = {
        {"the default", -1, L"IgnoreNew", SCHED_E_ALREADY_RUNNING_STUB, true, false, false},
        {"IgnoreNew", TASK_INSTANCES_IGNORE_NEW, L"IgnoreNew", SCHED_E_ALREADY_RUNNING_STUB, true, false, false},
        {"Parallel", TASK_INSTANCES_PARALLEL, L"Parallel", S_OK, true, true, false},
        {"Queue", TASK_INSTANCES_QUEUE, L"Queue", SCHED_S_TASK_QUEUED_STUB, true, false, true},
        {"StopExisting", TASK_INSTANCES_STOP_EXISTING, L"StopExisting", S_OK, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Definition d;
        d.instancesPolicy = c.policy;
        ASSERT_HRESULT_SUCCEEDED(Register(d));
        EXPECT_EQ(c.stored, scheduler_.Field(kTask, L"Settings/MultipleInstancesPolicy"));
        std::wstring limit;
        TASK_INSTANCES_POLICY policy = (TASK_INSTANCES_POLICY)-1;
        ASSERT_TRUE(StoredSettings(kTask, &limit, &policy));
        EXPECT_EQ(c.policy < 0 ? TASK_INSTANCES_IGNORE_NEW : c.policy, (int)policy);

        ui::Process first, second;
        ASSERT_EQ(S_OK, scheduler_.StartTask(kTask, &first));
        ASSERT_TRUE(AlertShows(first));
        EXPECT_EQ(c.second, scheduler_.StartTask(kTask, &second));
        if (!c.firstRuns) {
            EXPECT_EQ(0, first.WaitExit()) << "stopped as at a time limit: its window closed";
        }
        EXPECT_EQ(c.firstRuns, first.Running());
        EXPECT_EQ(c.secondShows, second.Id() != 0 && AlertShows(second));
        EXPECT_EQ(c.waitsInTheQueue ? 1 : 0, scheduler_.QueuedStarts(kTask));
        std::vector<std::unique_ptr<ui::Process>> queued;
        EXPECT_EQ(std::vector<std::wstring>{}, scheduler_.QueuedStartsCome(&queued)) << "while the first runs";
        if (first.Running()) CloseAlert(first);
        if (second.Id()) CloseAlert(second);
        std::vector<std::wstring> came = scheduler_.QueuedStartsCome(&queued);
        EXPECT_EQ(c.waitsInTheQueue ? std::vector<std::wstring>{kTask} : std::vector<std::wstring>{}, came);
        ASSERT_EQ(came.size(), queued.size());
        for (auto& process : queued) {
            EXPECT_TRUE(AlertShows(*process)) << "the queued start";
            CloseAlert(*process);
        }
        EXPECT_EQ(0, scheduler_.QueuedStarts(kTask));
    }
}

// Time passes on the stand-in's clock: an instance is stopped once its task's limit (PT72H unless
// set; months by the calendar, from 31 January to the end of February) has passed since it started.
TEST_F(TaskStart, AnInstanceIsStoppedWhenItsTasksTimeLimitHasPassed)
{
    struct Case {
        const char* what;
        const wchar_t* limit;  // "": the new definition's
        const wchar_t* stored;
        long long hoursPassing;
        bool stopped;
    };
    const Case cases[] = {
        {"the default, 71 hours", L"", L"PT72H", 71, false},
        {"the default, 72 hours", L"", L"PT72H", 72, true},
        {"none, 80 hours", L"PT0S", L"PT0S", 80, false},
        {"none, a year", L"PT0S", L"PT0S", 366 * 24, false},
        {"an hour and a half, 1 hour", L"PT1H30M", L"PT1H30M", 1, false},
        {"an hour and a half, 2 hours", L"PT1H30M", L"PT1H30M", 2, true},
        {"a month, 27 days", L"P1M", L"P1M", 27 * 24, false},
        {"a month, 28 days", L"P1M", L"P1M", 28 * 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Definition d;
        d.settingsLimit = c.limit;
        ASSERT_HRESULT_SUCCEEDED(Register(d));
        EXPECT_EQ(c.stored, scheduler_.Field(kTask, L"Settings/ExecutionTimeLimit"));
        std::wstring limit;
        TASK_INSTANCES_POLICY policy;
        ASSERT_TRUE(StoredSettings(kTask, &limit, &policy));
        EXPECT_EQ(c.stored, limit);
        SYSTEMTIME start = Moment(2035, 1, 31, 9, 0, 0);
        ASSERT_TRUE(scheduler_.SetClock(&start));
        ui::Process process;
        ASSERT_EQ(S_OK, scheduler_.StartTask(kTask, &process));
        ASSERT_TRUE(AlertShows(process));
        std::vector<std::wstring> stopped = scheduler_.TimePasses(c.hoursPassing * 3600);
        EXPECT_EQ(c.stopped ? std::vector<std::wstring>{kTask} : std::vector<std::wstring>{}, stopped);
        if (c.stopped) {
            EXPECT_EQ(0, process.WaitExit()) << "its window closed";
        } else {
            EXPECT_TRUE(AlertShows(process));
            CloseAlert(process);
        }
    }
    // A stored task whose settings name no limit runs for 72 hours, as the service reads it.
    const std::wstring program = ui::ProgramPath();
    const wchar_t* commands[] = {program.c_str()};
    const wchar_t* arguments[] = {L"-2035 03 10 09:15:00 -Another program's"};
    ForeignTask foreign = {L"Someone", L"2025-03-10T09:15:00", L"", true, false, 1, commands, arguments};
    static wchar_t xml[16384];
    ASSERT_TRUE(BuildForeignTaskXml(foreign, xml, 16384));
    ASSERT_EQ(std::wstring::npos, std::wstring(xml).find(L"ExecutionTimeLimit"));
    ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), L"foreign", xml));
    ui::Process process;
    ASSERT_EQ(S_OK, scheduler_.StartTask(L"foreign", &process));
    ASSERT_TRUE(AlertShows(process));
    EXPECT_EQ(std::vector<std::wstring>{}, scheduler_.TimePasses(71 * 3600));
    EXPECT_EQ(std::vector<std::wstring>{L"foreign"}, scheduler_.TimePasses(3600));
    EXPECT_EQ(0, process.WaitExit()) << "its window closed";
}

// The settings that decide how a task runs, as the schema check judges them in a stored task: an
// xs:all group (any order, each once), the policy one of four names, the limit a duration.
TEST_F(TaskStart, TheSchemaCheckKnowsTheRunSettings)
{
    Definition d;
    d.settingsLimit = L"PT0S";
    d.instancesPolicy = TASK_INSTANCES_PARALLEL;
    ASSERT_HRESULT_SUCCEEDED(Register(d));
    const std::wstring record = scheduler_.Record(kTask);
    ASSERT_EQ(L"", TaskSchemaFaults(record));
    const wchar_t policy[] = L"<MultipleInstancesPolicy>Parallel</MultipleInstancesPolicy>";
    const wchar_t limit[] = L"<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>";
    const struct {
        const char* what;
        const wchar_t* from;
        std::wstring to;
        bool faulty;
        bool moved = false;  // the old limit is taken out: the new text moves it
    } cases[] = {
        {"the limit before the policy", policy, std::wstring(limit) + policy, false, true},
        {"each policy of the schema", policy, L"<MultipleInstancesPolicy>StopExisting</MultipleInstancesPolicy>",
         false},
        {"a policy the schema lacks", policy, L"<MultipleInstancesPolicy>Sometimes</MultipleInstancesPolicy>", true},
        {"a policy by its number", policy, L"<MultipleInstancesPolicy>0</MultipleInstancesPolicy>", true},
        {"a limit in words", limit, L"<ExecutionTimeLimit>72 hours</ExecutionTimeLimit>", true},
        {"a limit of 'PT' alone", limit, L"<ExecutionTimeLimit>PT</ExecutionTimeLimit>", true},
        {"the limit twice", limit, std::wstring(limit) + limit, true},
        {"a setting the schema lacks", limit, std::wstring(limit) + L"<RunForever>true</RunForever>", true},
        {"a flag in words", L"<Hidden>false</Hidden>", L"<Hidden>no</Hidden>", true},
        {"priority 11", L"<Priority>7</Priority>", L"<Priority>11</Priority>", true},
        {"an idle setting the schema lacks", L"</IdleSettings>", L"<Sleepy>true</Sleepy></IdleSettings>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring xml = record;
        size_t at = xml.find(c.from);
        ASSERT_NE(std::wstring::npos, at);
        xml.replace(at, wcslen(c.from), c.to);
        if (c.moved) xml.erase(xml.rfind(limit), wcslen(limit));
        EXPECT_EQ(c.faulty, TaskSchemaFaults(xml) != L"") << TaskSchemaFaults(xml);
    }
}
