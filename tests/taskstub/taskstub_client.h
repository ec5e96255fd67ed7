// Test helpers around taskstub.dll, the stand-in Task Scheduler (CLSID_TaskScheduler, "Schedule.Service").
//
// The stand-in reads two environment variables each time its class factory makes a service object,
// so a test sets them before the program (or its script) creates "Schedule.Service":
//   TASKSTUB_DIR   folder for the records; without it registration fails with 0x80070003.
//   TASKSTUB_FAIL  "Step=hex HRESULT", several joined by ';'. Steps: CreateInstance, Connect, GetFolder,
//                  NewTask, CreateTrigger, CreateAction, RegisterTaskDefinition, GetTask (a task looked
//                  up by name).
//   TASKSTUB_DELETE_FAIL  "task name=hex HRESULT", several joined by ';': DeleteTask of that task fails
//                  so (read at each call).
//   TASKSTUB_ENABLE_FAIL  the same form: IRegisteredTask::put_Enabled of that task fails so (read at
//                  each call). Without it put_Enabled saves the task's Settings/Enabled at once.
//   TASKSTUB_READ_FAIL  the same form: the actions of that task, opened by name (ITaskFolder::GetTask),
//                  cannot be read (get_Actions fails so); the folder's listing reads it as stored.
// Records in TASKSTUB_DIR, all UTF-16LE with a byte-order mark:
//   <name>.xml       the task as the Task Scheduler exports it (RegistrationInfo, Triggers, Principals,
//                    Settings, Actions); the principal's LogonType is the definition's own; a logon
//                    trigger's UserId as the service resolved it, "DOMAIN\user".
//   <name>.call.xml  the RegisterTaskDefinition arguments: Registration/Path, Flags, UserType, User,
//                    PasswordType, Password, LogonType, SddlType, Sddl (types are VARTYPE numbers,
//                    VT_ERROR 10 for an omitted argument).
//   live.txt         number of live stand-in objects (ANSI decimal), rewritten on every change.
//   standard-user    put by a test (TaskStubSetStandardUser): the caller is no administrator, so a
//                    logon trigger for no user or for another user is refused (E_ACCESSDENIED).
//   <name>.arriving  put by a test: becomes <name>.xml at the next RegisterTaskDefinition, before
//                    that call is judged (another program registering the name at that moment).
// Like the real service it needs Connect before GetFolder/NewTask (0x800704E3), refuses TASK_CREATE on
// an existing name (0x800700B7), answers GetTask of a task it cannot read with the reading's error,
// and refuses a definition without an action, program or start boundary (0x80041319).
#pragma once

#include <windows.h>

#include <cstddef>

// Full path of taskstub.dll in the running program's folder; false if the path does not fit.
bool TaskStubDllPath(wchar_t* path, size_t size);

// Runs the DLL's DllRegisterServer: HKLM classes now lead to the stand-in, for every process.
bool TaskStubRegisterMachineWide(const wchar_t* dllPath);
// Runs DllUnregisterServer: puts back the server that registration replaced.
bool TaskStubUnregisterMachineWide(const wchar_t* dllPath);
// True when HKLM's CLSID_TaskScheduler server is the given DLL.
bool TaskStubIsRegisteredMachineWide(const wchar_t* dllPath);

// Loads the DLL and registers its class factory for this process with CoRegisterClassObject.
// COM must be initialised; the registration serves the calling apartment (call from the MTA for
// code that joins the MTA), and lasts until TaskStubRevokeInProcess or the apartment's end.
bool TaskStubRegisterInProcess(const wchar_t* dllPath, DWORD* cookie);
void TaskStubRevokeInProcess(DWORD cookie);

// Live stand-in objects in this process; -1 when taskstub.dll is not loaded here.
LONG TaskStubLiveObjectsInProcess();
// The count last written to <dir>\live.txt by any process; -1 when there is no such file.
LONG LiveObjectsInFile(const wchar_t* dir);

// Reads <dir>\<name>.xml (name without a leading backslash) into xml; false if missing or too long.
bool ReadTaskRecord(const wchar_t* dir, const wchar_t* name, wchar_t* xml, size_t size);
// Reads <dir>\<name>.call.xml, the registration arguments; false if missing or too long.
bool ReadRegistrationRecord(const wchar_t* dir, const wchar_t* name, wchar_t* xml, size_t size);

// Text of the element at path, e.g. L"Actions/Exec/Arguments", with entities decoded. The first part
// is found anywhere, each next one inside the previous element; a last part "Name@attr" reads an
// attribute instead (L"Triggers/TimeTrigger@id"). False when absent or when out is too small.
bool XmlElementText(const wchar_t* xml, const wchar_t* path, wchar_t* out, size_t size);

// Puts a task into the stand-in's store as the Task Scheduler would hold it after another program
// registered it: <dir>\<name>.xml, UTF-16LE with a byte-order mark, with the URI "\<name>" in its
// registration info when it has none. False when it cannot be written.
bool PutTaskRecord(const wchar_t* dir, const wchar_t* name, const wchar_t* xml);
// Task Scheduler XML of a task with one time trigger and the given Exec actions, as another program
// could have registered it, with the principal "Author" that its actions' context names (an
// interactive logon); every text is escaped. commands and arguments hold actionCount entries.
struct ForeignTask {
    const wchar_t* author;
    const wchar_t* startBoundary;
    const wchar_t* endBoundary;  // "" for none
    bool enabled;
    bool hidden;
    int actionCount;
    const wchar_t* const* commands;
    const wchar_t* const* arguments;
};
bool BuildForeignTaskXml(const ForeignTask& task, wchar_t* xml, size_t size);
// The same task with a calendar trigger in place of the time trigger, as the service stores a daily,
// weekly or monthly one: schedule is the trigger's schedule element as the service exports it, for
// example "<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>".
bool BuildForeignCalendarTaskXml(const ForeignTask& task, const wchar_t* schedule, wchar_t* xml, size_t size);
