// Reaching the Task Scheduler's root folder through its COM interfaces: shared by the
// registration and by the look-up that confirms a script's registration.
#pragma once
#include <windows.h>
#include <taskschd.h>

#include "com_ref.h"

// A getter's result, made E_POINTER when it succeeded without giving the interface: a call through
// the missing pointer would crash.
HRESULT RequireInterface(HRESULT hr, bool present);

// Sets the process's COM security as the Task Scheduler's clients do, before the first call that
// would let COM choose it; a process whose security is already set keeps it.
HRESULT InitializeTaskSecurity();
HRESULT CreateTaskService(ComRef<ITaskService>& service);
// Connects to the local computer as the current user.
HRESULT ConnectTaskService(ITaskService* service);
HRESULT GetRootTaskFolder(ITaskService* service, ComRef<ITaskFolder>& folder);

// A connection to the root folder, kept open while a script registers its task.
struct TaskLookup {
    ComApartment apartment;
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
};

// False when the Task Scheduler cannot be reached; CloseTaskLookup is due either way.
bool OpenTaskLookup(TaskLookup& lookup);
// The same, with the HRESULT of the step that failed.
HRESULT ConnectTaskLookup(TaskLookup& lookup);

// What one scheduling asked the Task Scheduler for.
struct AskedTask {
    const wchar_t* name;
    const wchar_t* programPath;
    const wchar_t* arguments;
    const wchar_t* startBoundary;
};
// True when the task of that name exists and is the one asked for: it starts this program with
// exactly these arguments, and its trigger starts at this moment. An older task of the same name
// with another message or time is not it.
bool TaskIsTheOneAsked(TaskLookup& lookup, const AskedTask& asked);
void CloseTaskLookup(TaskLookup& lookup);

// The name an alert is registered under. asked.name is its stamp; that is the name unless a task of
// that name holds another alert (another program path, other arguments or another start); then the
// first of "stamp-2", "stamp-3", ... that is free or already holds this very alert. So a second
// alert for one moment never replaces the first, and the same alert scheduled twice stays one task.
// When the Task Scheduler cannot be asked, the stamp; when one name cannot be looked up, that name.
void ChooseTaskName(const AskedTask& asked, wchar_t* name, size_t room);
