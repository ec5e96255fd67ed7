// Reaching the Task Scheduler's root folder through its COM interfaces: shared by the
// registration and by the look-up that confirms a script's registration.
#pragma once
#include <windows.h>
#include <taskschd.h>

#include "com_ref.h"

// A getter's result, made E_POINTER when it succeeded without giving the interface: a call through
// the missing pointer would crash.
HRESULT RequireInterface(HRESULT hr, bool present);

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
