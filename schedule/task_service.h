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

enum TaskNameChoice {
    TASK_NAME_FREE,              // no task has the name: register it with TASK_CREATE
    TASK_NAME_HOLDS_THIS_ALERT,  // the same alert scheduled again keeps its task
    TASK_NAME_NONE_LEFT,         // every numbered name is taken
    TASK_NAME_NOT_KNOWN,         // no name found, and which are taken could not all be asked
};

// The name an alert is registered under, looked up in the root folder. asked.name is its stamp;
// the names tried are the stamp (number 1), then "stamp-2", "stamp-3", ... up to "stamp-999", from
// *number on. The first that is free or already holds this very alert is given in name, and
// *number is its number, so that a caller whose TASK_CREATE met ERROR_ALREADY_EXISTS (another
// program took the name meanwhile) goes on from *number + 1. A name whose look-up failed is never
// taken: it may hold another alert. *lookupFailure (S_OK at first) keeps the HRESULT of the first
// look-up that failed, also over the calls of a caller that goes on; when no name is left and one
// has failed, TASK_NAME_NOT_KNOWN.
TaskNameChoice NextTaskName(ITaskFolder* folder, const AskedTask& asked, int* number, wchar_t* name, size_t room,
                            HRESULT* lookupFailure);
// The same for a script, which registers a name found free with TASK_CREATE and the name that
// holds this very alert with create-or-update, under the script files' lock: the first name
// NextTaskName gives. When the Task Scheduler cannot be asked at all, TASK_NAME_NOT_KNOWN: a name
// nobody looked at is never taken.
TaskNameChoice ChooseTaskName(const AskedTask& asked, wchar_t* name, size_t room);
