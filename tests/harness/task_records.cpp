#include "task_records.h"

#include <vector>

#include "task_instances.h"
#include "moment.h"
#include "task_start.h"
#include "taskstub_client.h"

static std::wstring DllPath()
{
    wchar_t path[MAX_PATH] = {};
    TaskStubDllPath(path, MAX_PATH);
    return path;
}

StandInScheduler::StandInScheduler()
{
    // The last character of the temporary folder's path is dropped because every path built from
    // folder_ adds its own backslash.
    folder_ = ui::MakeTempFolder(L"task-records");
    folder_.pop_back();
    SetEnvironmentVariableW(L"TASKSTUB_DIR", folder_.c_str());
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    std::wstring dll = DllPath();
    // Registered once for the prefix and left so: every test of the run uses the same stand-in.
    ok_ = TaskStubIsRegisteredMachineWide(dll.c_str()) || TaskStubRegisterMachineWide(dll.c_str());
}

StandInScheduler::~StandInScheduler()
{
    SetEnvironmentVariableW(L"TASKSTUB_DIR", NULL);
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    SetEnvironmentVariableW(L"TASKSTUB_ENABLE_FAIL", NULL);
    ui::RemoveTree(folder_);
}

static void ClearInjectedFailures()
{
    // A variable left set would be inherited by whatever is started later, so InProcessScheduler
    // calls this both when it is made and when it ends.
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", NULL);
    SetEnvironmentVariableW(L"TASKSTUB_READ_FAIL", NULL);
    SetEnvironmentVariableW(L"TASKSTUB_ENABLE_FAIL", NULL);
}

InProcessScheduler::InProcessScheduler()
{
    folder_ = ui::MakeTempFolder(L"task-records");
    folder_.pop_back();
    SetEnvironmentVariableW(L"TASKSTUB_DIR", folder_.c_str());
    ClearInjectedFailures();
    // S_FALSE, for a thread already in the multithreaded apartment, counts as joined and also
    // needs its CoUninitialize. A thread already in a single-threaded apartment gets a failure, so
    // joined_ stays false and the destructor leaves that apartment alone.
    joined_ = SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));
    // The chain stops at the first failure, so registration is tried only inside a joined
    // apartment and with a known DLL path. The cookie stays 0 when registration is not reached,
    // which tells the destructor that there is nothing to revoke.
    ok_ = !folder_.empty() && joined_ && TaskStubDllPath(dll_, MAX_PATH) && TaskStubRegisterInProcess(dll_, &cookie_);
}

InProcessScheduler::~InProcessScheduler()
{
    // Revoking comes before CoUninitialize, as the registration belongs to the apartment being
    // left. The object must end on the thread that made it, since CoUninitialize acts on the
    // calling thread.
    if (cookie_) TaskStubRevokeInProcess(cookie_);
    if (joined_) CoUninitialize();
    SetEnvironmentVariableW(L"TASKSTUB_DIR", NULL);
    ClearInjectedFailures();
    ui::RemoveTree(folder_);
}

// A folder that is absent or holds no match gives an empty list. The order is the one in which the
// file system lists the files, so a caller should not count on it.
std::vector<std::wstring> RecordedTaskNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.xml").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        // ".call.xml" has 9 characters and ".xml" has 4: "A.call.xml" is skipped as a registration
        // record, while "A.xml" yields the name "A".
        if (name.size() > 9 && name.compare(name.size() - 9, 9, L".call.xml") == 0) continue;
        names.push_back(name.substr(0, name.size() - 4));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool StandInScheduler::HasTask(const std::wstring& name) const
{
    return GetFileAttributesW((folder_ + L"\\" + name + L".xml").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The function passed in chooses between the task record and the registration record. "<no
// record>" means that record could not be read, and "<absent>" that it was read but gave no text
// for the path, so a failed comparison shows which happened. The static buffer is reused by every
// call, so two threads must not be in here at once; the result is a copy.
static std::wstring ReadField(bool (*read)(const wchar_t*, const wchar_t*, wchar_t*, size_t),
                              const std::wstring& folder, const std::wstring& name, const wchar_t* path)
{
    static wchar_t xml[64 * 1024];
    wchar_t text[2048];
    if (!read(folder.c_str(), name.c_str(), xml, 64 * 1024)) return L"<no record>";
    return XmlElementText(xml, path, text, 2048) ? text : L"<absent>";
}

std::wstring StandInScheduler::Field(const std::wstring& name, const wchar_t* path) const
{
    return ReadField(ReadTaskRecord, folder_, name, path);
}

std::wstring StandInScheduler::CallField(const std::wstring& name, const wchar_t* path) const
{
    return ReadField(ReadRegistrationRecord, folder_, name, path);
}

long StandInScheduler::LiveObjects() const
{
    return LiveObjectsInFile(folder_.c_str());
}

void StandInScheduler::FailStep(const wchar_t* stepAndHresult)
{
    // Removing the variable, not setting it to an empty text, is what ends the injected failure. A
    // process that is already running keeps the environment it was started with, so this reaches
    // only this process and those started afterwards.
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", *stepAndHresult ? stepAndHresult : NULL);
}

HRESULT StandInScheduler::Launch(const std::wstring& name, const TaskStartPlan& plan, ui::Process* process) const
{
    HRESULT hr = TaskStubAdmitStart(folder_.c_str(), name.c_str(), ui::Scaled(10000));
    // Compared with S_OK and not tested with FAILED, because SCHED_S_TASK_QUEUED is a success code
    // although nothing may be started now. Callers likewise count a process as started only on
    // S_OK.
    if (hr != S_OK) return hr;
    if (!process->Start(plan.program, L"", plan.commandLine, plan.workingDirectory))
        return HRESULT_FROM_WIN32(GetLastError());
    // The service knows the instances it started: the task runs while this one does.
    TaskStubNoteInstance(folder_.c_str(), name.c_str(), process->Handle());
    return S_OK;
}

HRESULT StandInScheduler::StartTask(const std::wstring& name, ui::Process* process) const
{
    TaskStartPlan plan;
    HRESULT hr = TaskStubPlanStart(folder_.c_str(), name.c_str(), &plan);
    // A task that cannot be planned is turned down here, before Launch asks its multiple-instances
    // policy, so it neither queues a start nor stops a running instance.
    if (FAILED(hr)) return hr;
    return Launch(name, plan, process);
}

std::vector<std::wstring> StandInScheduler::TimePasses(long long seconds) const
{
    return TaskStubTimePasses(folder_.c_str(), seconds, ui::Scaled(10000));
}

std::vector<std::wstring> StandInScheduler::QueuedStartsCome(std::vector<std::unique_ptr<ui::Process>>* started) const
{
    std::vector<std::wstring> names;
    for (const std::wstring& name : TaskStubStoredTaskNames(folder_.c_str())) {
        // The order of the two tests matters: taking a queued start uses it up, so it is taken
        // only once the task is known not to run. With two starts queued, one call takes one of
        // them and the other waits for a later call.
        if (TaskStubTaskRunning(folder_.c_str(), name.c_str()) ||
            !TaskStubTakeQueuedStart(folder_.c_str(), name.c_str()))
            continue;
        // The name is noted before the start is planned, so a task whose start then fails is still
        // reported. `started` can therefore be shorter than the names, and the two must not be
        // matched by index.
        names.push_back(name);
        TaskStartPlan plan;
        if (FAILED(TaskStubPlanQueuedStart(folder_.c_str(), name.c_str(), &plan))) continue;
        std::unique_ptr<ui::Process> process(new ui::Process);
        if (Launch(name, plan, process.get()) == S_OK) started->push_back(std::move(process));
    }
    return names;
}

int StandInScheduler::QueuedStarts(const std::wstring& name) const
{
    return TaskStubQueuedStarts(folder_.c_str(), name.c_str());
}

bool StandInScheduler::SetOnBattery(bool onBattery) const
{
    return TaskStubSetOnBattery(folder_.c_str(), onBattery);
}

SYSTEMTIME MinutesAfter(const SYSTEMTIME& moment, long long minutes)
{
    return SecondsAfter(moment, minutes * 60);
}

std::wstring BoundaryText(const SYSTEMTIME& moment)
{
    wchar_t text[40] = {};
    // Every field is padded with zeros and no time zone is added, so the text is 19 characters
    // long and is a local time. AlertTriggerFaults compares it as text, where "9:15" and "09:15"
    // would differ.
    swprintf(text, 40, L"%04u-%02u-%02uT%02u:%02u:%02u", moment.wYear, moment.wMonth, moment.wDay, moment.wHour,
             moment.wMinute, moment.wSecond);
    return text;
}

static std::wstring ElementOf(const std::wstring& xml, const wchar_t* path)
{
    // An element's text is never longer than the record around it, so this buffer cannot cut it
    // short, whatever the record's size.
    std::vector<wchar_t> text(xml.size() + 1);
    return XmlElementText(xml.c_str(), path, text.data(), text.size()) ? text.data() : L"<absent>";
}

static int CountStartTags(const std::wstring& xml, const std::wstring& name)
{
    int count = 0;
    for (size_t at = xml.find(L"<" + name); at != std::wstring::npos; at = xml.find(L"<" + name, at + 1)) {
        // The character after the name must end it, so that a longer name with the same beginning
        // is not counted. End tags never match, because their "<" is followed by a slash.
        wchar_t next = xml[at + 1 + name.size()];
        if (next == L'>' || next == L' ' || next == L'/') ++count;
    }
    return count;
}

// The faults are gathered into one text, so a failing test shows them together. Only an empty
// record, a breach of the schema or a missing Triggers element ends the check early, as the later
// steps need these to be in order.
std::wstring AlertTriggerFaults(const std::wstring& xml, const SYSTEMTIME& moment, const std::wstring& user)
{
    if (xml.empty()) return L"no task";
    std::wstring schema = TaskSchemaFaults(xml);
    if (!schema.empty()) return L"schema: " + schema;
    // 30 days are 43200 minutes, with calendar carry: a start of 2035-03-10T09:15:00 needs the end
    // 2035-04-09T09:15:00.
    const std::wstring start = BoundaryText(moment), end = BoundaryText(MinutesAfter(moment, 30LL * 24 * 60));
    const struct {
        const wchar_t* path;
        std::wstring expected;
    } fields[] = {
        {L"Triggers/TimeTrigger/StartBoundary", start},
        {L"Triggers/TimeTrigger/EndBoundary", end},
        {L"Triggers/TimeTrigger/Enabled", L"true"},
        {L"Triggers/LogonTrigger/StartBoundary", start},
        {L"Triggers/LogonTrigger/EndBoundary", end},
        {L"Triggers/LogonTrigger/Enabled", L"true"},
        {L"Triggers/LogonTrigger/UserId", user},
        {L"Triggers/LogonTrigger/Delay", L"<absent>"},
        {L"Settings/MultipleInstancesPolicy", L"IgnoreNew"},
        {L"Settings/ExecutionTimeLimit", L"PT0S"},
    };
    std::wstring faults;
    for (const auto& field : fields) {
        std::wstring got = ElementOf(xml, field.path);
        if (got != field.expected)
            faults += std::wstring(field.path) + L" is [" + got + L"], not [" + field.expected + L"]; ";
    }
    int time = CountStartTags(xml, L"TimeTrigger"), logon = CountStartTags(xml, L"LogonTrigger");
    size_t triggers = xml.find(L"<Triggers>"), triggersEnd = xml.find(L"</Triggers>");
    if (triggers == std::wstring::npos || triggersEnd == std::wstring::npos) return faults + L"no triggers";
    int elements = 0;
    // The search begins one character past the "<" of the Triggers tag, so that tag is not counted
    // itself. Each further "<" that does not open an end tag is one element.
    for (size_t at = xml.find(L'<', triggers + 1); at < triggersEnd; at = xml.find(L'<', at + 1))
        if (xml[at + 1] != L'/') ++elements;
    if (time != 1 || logon != 1) faults += L"not one time trigger and one logon trigger; ";
    // Inside <Triggers>: the two triggers and their own elements alone.
    int inside = 2 + CountStartTags(xml.substr(triggers, triggersEnd - triggers), L"StartBoundary") +
                 CountStartTags(xml.substr(triggers, triggersEnd - triggers), L"EndBoundary") +
                 CountStartTags(xml.substr(triggers, triggersEnd - triggers), L"Enabled") +
                 CountStartTags(xml.substr(triggers, triggersEnd - triggers), L"UserId");
    if (elements != inside) faults += L"another trigger or another trigger setting; ";
    // When the time trigger is missing, find gives npos, the largest value, so this fault is
    // reported as well.
    if (xml.find(L"<TimeTrigger") > xml.find(L"<LogonTrigger")) faults += L"the time trigger is not the first; ";
    return faults;
}

std::wstring StandInScheduler::Record(const std::wstring& name) const
{
    // One static buffer serves every call and its content is copied into the result, so calls from
    // several threads at once would mix their records. AlertTriggerFaults reports the empty result
    // as "no task".
    static wchar_t xml[64 * 1024];
    return ReadTaskRecord(folder_.c_str(), name.c_str(), xml, 64 * 1024) ? xml : L"";
}

std::wstring ThisUserAsStored()
{
    wchar_t name[256] = {};
    DWORD room = 256;
    std::vector<BYTE> sid;
    std::wstring stored;
    if (!GetUserNameW(name, &room) || !TaskStubResolveUser(name, &sid, &stored)) return L"";
    return stored;
}

std::wstring StandInScheduler::ScriptEvidence() const
{
    std::wstring evidence;
    for (const wchar_t* name : {L"cmd-calls.txt", L"vbshost-runs.txt", L"powershell-calls.txt"})
        for (const std::wstring& line : ReadCalls(folder_ + L"\\" + name)) evidence += name + (L": " + line) + L"\n";
    return evidence;
}

bool StandInScheduler::SetStandardUser(bool standardUser) const
{
    return TaskStubSetStandardUser(folder_.c_str(), standardUser);
}

bool StandInScheduler::SetClock(const SYSTEMTIME* localMoment) const
{
    return TaskStubSetClock(folder_.c_str(), localMoment);
}

std::vector<std::wstring>
StandInScheduler::CalendarMomentComes(const SYSTEMTIME& moment,
                                      std::vector<std::unique_ptr<ui::Process>>* started) const
{
    // The names are all the tasks due at the moment, including those whose plan or launch then
    // fails, so `started` may hold fewer processes than there are names. Processes are appended,
    // and what the caller already had in the list stays.
    std::vector<std::wstring> names = TaskStubTasksDueAt(folder_.c_str(), moment);
    for (const std::wstring& name : names) {
        TaskStartPlan plan;
        if (FAILED(TaskStubPlanStartAt(folder_.c_str(), name.c_str(), moment, &plan))) continue;
        std::unique_ptr<ui::Process> process(new ui::Process);
        if (Launch(name, plan, process.get()) == S_OK) started->push_back(std::move(process));
    }
    return names;
}

std::vector<std::wstring> StandInScheduler::UserLogsOn(const std::wstring& user, const SYSTEMTIME& moment,
                                                       std::vector<std::unique_ptr<ui::Process>>* started) const
{
    // As with a calendar moment, a task that the logon fires keeps its place in the names even
    // when its policy or a failed start leaves it without a process.
    std::vector<std::wstring> names = TaskStubTasksStartedByLogon(folder_.c_str(), user, moment);
    for (const std::wstring& name : names) {
        TaskStartPlan plan;
        if (FAILED(TaskStubPlanLogonStart(folder_.c_str(), name.c_str(), &plan))) continue;
        std::unique_ptr<ui::Process> process(new ui::Process);
        if (Launch(name, plan, process.get()) == S_OK) started->push_back(std::move(process));
    }
    return names;
}

int RunAndWait(const std::wstring& commandLine, DWORD timeoutMs)
{
    ui::Process process;  // what still runs at the end, and what it started, is ended with it
    // -1001 tells a program that never started from one that was ended at the time limit, for
    // which the result is -1000.
    if (!process.Start(L"", L"", commandLine)) return -1001;
    return process.WaitExit(timeoutMs);
}

static const wchar_t PS5[] = L"C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe";
static const wchar_t PWSH7_FOLDER[] = L"C:\\Program Files\\PowerShell\\7";
static const wchar_t PWSH7[] = L"C:\\Program Files\\PowerShell\\7\\pwsh.exe";

// Puts a stand-in where a program of the prefix is, keeping the program beside it as "<name>.wine";
// one kept by an earlier run that did not end cleanly is kept as it is.
static bool SwapIn(const std::wstring& program, const std::wstring& standIn)
{
    std::wstring saved = program + L".wine";
    if (GetFileAttributesW(saved.c_str()) == INVALID_FILE_ATTRIBUTES) MoveFileW(program.c_str(), saved.c_str());
    return CopyFileW(standIn.c_str(), program.c_str(), FALSE) != FALSE;
}

static void SwapBack(const std::wstring& program)
{
    DeleteFileW(program.c_str());
    MoveFileW((program + L".wine").c_str(), program.c_str());
}

PowerShellStandIns::PowerShellStandIns(bool pwsh7Present, bool registers) : pwsh7_(pwsh7Present)
{
    SetEnvironmentVariableW(L"ORVANTA_PWSH_RUNNER", (ui::TestFolder() + L"run_pwsh.sh").c_str());
    std::wstring stub = ui::TestFolder() + L"pwsh_launcher.exe";
    ok_ = SwapIn(PS5, stub);
    // Whatever is at PowerShell 7's path is cleared first, so that a test asking for no PowerShell
    // 7 does not find one from an earlier run.
    ui::RemoveTree(PWSH7);
    DeleteFileW(PWSH7);
    if (pwsh7Present) {
        // CreateDirectoryW makes one level at a time, so the parent comes first. Its results are
        // not looked at because the folders may already exist; the copy below fails if they are
        // not there.
        CreateDirectoryW(L"C:\\Program Files\\PowerShell", NULL);
        CreateDirectoryW(PWSH7_FOLDER, NULL);
        ok_ = ok_ && CopyFileW(stub.c_str(), PWSH7, FALSE);
    }
    // A PowerShell whose Task Scheduler refuses the connection registers nothing.
    if (!registers) SetEnvironmentVariableW(L"TASKSTUB_FAIL", L"Connect=80070005@pwsh");
}

PowerShellStandIns::~PowerShellStandIns()
{
    SwapBack(PS5);
    DeleteFileW(PWSH7);
}

std::vector<std::wstring> PowerShellStandIns::Calls(const StandInScheduler& scheduler) const
{
    return ReadCalls(scheduler.Folder() + L"\\powershell-calls.txt");
}

std::wstring CmdStandIn::Path()
{
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\cmd.exe";
}

// Wine starts its built-in cmd for the system folder's cmd.exe, whatever the file holds, unless its
// DLL overrides prefer the file ("native"); processes read them as they start.
static const wchar_t WINE_OVERRIDES_KEY[] = L"Software\\Wine\\DllOverrides";
static const wchar_t CMD_MODULE[] = L"cmd.exe";

CmdStandIn::CmdStandIn()
{
    SetEnvironmentVariableW(L"ORVANTA_VBSHOST", (ui::TestFolder() + L"vbshost.exe").c_str());
    HKEY overrides = NULL;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, WINE_OVERRIDES_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL, &overrides, NULL) ==
        ERROR_SUCCESS) {
        const wchar_t native[] = L"native";
        // The size in bytes includes the terminating null, as a REG_SZ value requires.
        RegSetValueExW(overrides, CMD_MODULE, 0, REG_SZ, (const BYTE*)native, sizeof(native));
        RegCloseKey(overrides);
    }
    ok_ = SwapIn(Path(), ui::TestFolder() + L"cmd_standin.exe");
}

CmdStandIn::~CmdStandIn()
{
    SwapBack(Path());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, WINE_OVERRIDES_KEY, CMD_MODULE);
}

// A test program ended from outside (at ctest's time limit) runs no destructor: the stand-ins stay
// where Wine's own programs belong, for every later process of the prefix. Each test program puts
// back what such an end left before it does anything else.
static bool RestoreProgramsLeftSwappedIn()
{
    for (const std::wstring& program : {CmdStandIn::Path(), std::wstring(PS5)})
        if (GetFileAttributesW((program + L".wine").c_str()) != INVALID_FILE_ATTRIBUTES) SwapBack(program);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, WINE_OVERRIDES_KEY, CMD_MODULE);
    DeleteFileW(PWSH7);
    return true;
}
[[maybe_unused]] static const bool programsRestored = RestoreProgramsLeftSwappedIn();

std::vector<std::wstring> CmdCalls(const StandInScheduler& scheduler)
{
    return ReadCalls(scheduler.Folder() + L"\\cmd-calls.txt");
}

std::vector<std::wstring> ReadCalls(const std::wstring& path)
{
    std::vector<std::wstring> calls;
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return calls;
    std::wstring text(GetFileSize(file, NULL) / sizeof(wchar_t), L'\0');
    DWORD read = 0;
    ReadFile(file, &text[0], (DWORD)(text.size() * sizeof(wchar_t)), &read, NULL);
    CloseHandle(file);
    size_t start = 0;
    // Only text closed by a line end counts as a call, so "a\r\nb\r\nc" gives "a" and "b", and a
    // last line still being written is left out.
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        calls.push_back(text.substr(start, end - start));
    return calls;
}

std::wstring SeriesTaskXml(const std::wstring& program, const SYSTEMTIME& start, const std::wstring& schedule,
                           const std::wstring& arguments)
{
    const std::wstring boundary = BoundaryText(start);
    const wchar_t* commands[] = {program.c_str()};
    const wchar_t* argumentTexts[] = {arguments.c_str()};
    // The task holds pointers into the strings above, which must therefore live until the XML is
    // built.
    ForeignTask task = {L"Orvanta", boundary.c_str(), L"", true, false, 1, commands, argumentTexts};
    static wchar_t xml[16384];
    if (!BuildForeignTaskXml(task, xml, 16384)) return L"";
    std::wstring record = xml;
    size_t from = record.find(L"<TimeTrigger>"), to = record.find(L"</TimeTrigger>");
    if (from == std::wstring::npos || to == std::wstring::npos) return L"";
    // find gave the start of the end tag; adding its length makes the replaced range cover the
    // whole time trigger, so no stray end tag is left behind.
    to += wcslen(L"</TimeTrigger>");
    // The boundary, Enabled and then the schedule follow the order that the task schema sets for a
    // calendar trigger, and TaskSchemaFaults checks that order. The schedule is inserted as it is
    // given, so it must already be well-formed XML.
    record.replace(from, to - from,
                   L"<CalendarTrigger>\r\n<StartBoundary>" + boundary +
                       L"</StartBoundary>\r\n<Enabled>true</Enabled>\r\n" + schedule + L"\r\n</CalendarTrigger>");
    return record;
}
