// The instances of tasks that the stand-in's service has started, as the service knows them: a task
// runs while an instance it started for it has not ended. Kept beside the task's record
// (<dir>\<name>.running: one line per instance, its process id and creation time), so that every
// process served by the stand-in sees them.
#pragma once

#include <windows.h>

// Notes that the service started this process for the task.
bool TaskStubNoteInstance(const wchar_t* dir, const wchar_t* name, HANDLE process);
// True while a process noted for the task still runs.
bool TaskStubTaskRunning(const wchar_t* dir, const wchar_t* name);
// The task is gone: its instances belong to no task any more (a later task of its name is another).
void TaskStubForgetInstances(const wchar_t* dir, const wchar_t* name);
