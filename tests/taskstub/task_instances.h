// The instances of tasks that the stand-in's service has started, as the service knows them: a task
// runs while an instance it started for it has not ended. Kept beside the task's record
// (<dir>\<name>.running: one line per instance, its process id, its creation time and the stand-in's
// clock when it started), so that every process served by the stand-in sees them. The starts that the
// multiple-instances policy Queue holds back wait beside it too (<dir>\<name>.queued: their number).
#pragma once

#include <windows.h>

#include <vector>

struct TaskStubInstance {
    DWORD processId;
    ULONGLONG created;    // the process's creation time, so that a later process of its id is not it
    ULONGLONG startedAt;  // the stand-in's clock (TaskStubNow) when the service started it, local ticks
};

// Notes that the service started this process for the task, now by the stand-in's clock.
bool TaskStubNoteInstance(const wchar_t* dir, const wchar_t* name, HANDLE process);
// True while a process noted for the task still runs.
bool TaskStubTaskRunning(const wchar_t* dir, const wchar_t* name);
// The noted processes of the task that still run, in the order they started.
std::vector<TaskStubInstance> TaskStubRunningInstances(const wchar_t* dir, const wchar_t* name);
// The task is gone: its instances belong to no task any more (a later task of its name is another),
// and its queued starts are dropped.
void TaskStubForgetInstances(const wchar_t* dir, const wchar_t* name);

// A start that waits until the task's running instances have ended (MultipleInstancesPolicy Queue).
bool TaskStubQueueStart(const wchar_t* dir, const wchar_t* name);
// How many starts of the task wait.
int TaskStubQueuedStarts(const wchar_t* dir, const wchar_t* name);
// Takes one waiting start off the queue; false when none waits.
bool TaskStubTakeQueuedStart(const wchar_t* dir, const wchar_t* name);
