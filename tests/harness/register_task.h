// One task registered through the Task Scheduler's COM interfaces as the tests write them: an
// interactive principal, one time trigger, when asked a logon trigger after it, and one program action. An empty text,
// or -1, leaves the value at the new definition's default.
#pragma once
#include <windows.h>
#include <taskschd.h>

#include <string>

#include "schedule/com_ref.h"

struct TaskDefinition {
    std::wstring name = L"20270310091500";
    LONG flags = TASK_CREATE_OR_UPDATE;
    int logonType = TASK_LOGON_INTERACTIVE_TOKEN;
    std::wstring password;  // empty: none given
    std::wstring start;
    std::wstring end;
    std::wstring triggerLimit;
    bool logonTrigger = false;
    std::wstring logonUser;  // the logon trigger's UserId
    std::wstring logonStart;
    std::wstring logonEnd;
    std::wstring logonDelay;
    std::wstring deleteAfter;
    std::wstring settingsLimit;
    int instancesPolicy = -1;  // a TASK_INSTANCES_POLICY, or any number for the service to judge
    int enabled = -1;
    int disallowOnBattery = -1;
    std::wstring path;
    std::wstring arguments;
    std::wstring workingDirectory;
};

// Registers the definition in the root folder of the Task Scheduler that CoCreateInstance gives this
// process; the HRESULT of CoCreateInstance when it fails, else that of RegisterTaskDefinition.
HRESULT RegisterTaskThroughCom(const TaskDefinition& d);

// The Task Scheduler that CoCreateInstance gives this process, connected, and its root folder; the
// HRESULT of the first step that fails.
HRESULT OpenRootTaskFolder(ComRef<ITaskService>& service, ComRef<ITaskFolder>& folder);
