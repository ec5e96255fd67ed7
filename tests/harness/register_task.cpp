#include "register_task.h"

#include <oleauto.h>

#include "schedule/com_ref.h"
#include "schedule/logon_trigger.h"

static const CLSID TASK_SCHEDULER_CLASS = {
    0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};

static void PutDefinition(ITaskDefinition* definition, const TaskDefinition& d)
{
    ComRef<IPrincipal> principal;
    definition->get_Principal(principal.Put());
    principal->put_LogonType(TASK_LOGON_INTERACTIVE_TOKEN);
    ComRef<ITaskSettings> settings;
    definition->get_Settings(settings.Put());
    if (!d.deleteAfter.empty()) settings->put_DeleteExpiredTaskAfter(BstrRef(d.deleteAfter.c_str()).Get());
    if (!d.settingsLimit.empty()) settings->put_ExecutionTimeLimit(BstrRef(d.settingsLimit.c_str()).Get());
    if (d.instancesPolicy >= 0) settings->put_MultipleInstances((TASK_INSTANCES_POLICY)d.instancesPolicy);
    if (d.enabled >= 0) settings->put_Enabled(d.enabled ? VARIANT_TRUE : VARIANT_FALSE);
    if (d.disallowOnBattery >= 0)
        settings->put_DisallowStartIfOnBatteries(d.disallowOnBattery ? VARIANT_TRUE : VARIANT_FALSE);
    ComRef<ITriggerCollection> triggers;
    ComRef<ITrigger> trigger;
    definition->get_Triggers(triggers.Put());
    triggers->Create(TASK_TRIGGER_TIME, trigger.Put());
    if (!d.start.empty()) trigger->put_StartBoundary(BstrRef(d.start.c_str()).Get());
    if (!d.end.empty()) trigger->put_EndBoundary(BstrRef(d.end.c_str()).Get());
    if (!d.triggerLimit.empty()) trigger->put_ExecutionTimeLimit(BstrRef(d.triggerLimit.c_str()).Get());
    ComRef<ITrigger> logon;
    ComRef<ILogonTrigger> logonTrigger;
    if (d.logonTrigger && SUCCEEDED(triggers->Create(TASK_TRIGGER_LOGON, logon.Put())) &&
        SUCCEEDED(logon->QueryInterface(LOGON_TRIGGER_IID, logonTrigger.PutVoid()))) {
        if (!d.logonUser.empty()) logonTrigger->put_UserId(BstrRef(d.logonUser.c_str()).Get());
        if (!d.logonStart.empty()) logonTrigger->put_StartBoundary(BstrRef(d.logonStart.c_str()).Get());
        if (!d.logonEnd.empty()) logonTrigger->put_EndBoundary(BstrRef(d.logonEnd.c_str()).Get());
        if (!d.logonDelay.empty()) logonTrigger->put_Delay(BstrRef(d.logonDelay.c_str()).Get());
    }
    ComRef<IActionCollection> actions;
    ComRef<IAction> action;
    ComRef<IExecAction> exec;
    definition->get_Actions(actions.Put());
    actions->Create(TASK_ACTION_EXEC, action.Put());
    action->QueryInterface(__uuidof(IExecAction), exec.PutVoid());
    if (!d.path.empty()) exec->put_Path(BstrRef(d.path.c_str()).Get());
    if (!d.arguments.empty()) exec->put_Arguments(BstrRef(d.arguments.c_str()).Get());
    if (!d.workingDirectory.empty()) exec->put_WorkingDirectory(BstrRef(d.workingDirectory.c_str()).Get());
}

HRESULT RegisterTaskThroughCom(const TaskDefinition& d)
{
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
    ComRef<ITaskDefinition> definition;
    HRESULT hr =
        CoCreateInstance(TASK_SCHEDULER_CLASS, NULL, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid());
    if (FAILED(hr)) return hr;
    VARIANT none;
    VariantInit(&none);
    // Four empty variants connect to the local computer as the current user.
    service->Connect(none, none, none, none);
    service->GetFolder(BstrRef(L"\\").Get(), folder.Put());
    service->NewTask(0, definition.Put());
    PutDefinition(definition.Get(), d);
    VARIANT user, password, sddl;
    VariantInit(&user);
    VariantInit(&password);
    VariantInit(&sddl);
    // VT_NULL passes no user, no security descriptor and, unless one is set below, no password.
    V_VT(&user) = VT_NULL;
    V_VT(&sddl) = VT_NULL;
    V_VT(&password) = VT_NULL;
    if (!d.password.empty()) {
        V_VT(&password) = VT_BSTR;
        // The variant owns this copy until VariantClear frees it after registration; with VT_NULL
        // there is nothing to free.
        V_BSTR(&password) = SysAllocString(d.password.c_str());
    }
    ComRef<IRegisteredTask> task;
    hr = folder->RegisterTaskDefinition(BstrRef(d.name.c_str()).Get(), definition.Get(), d.flags, user, password,
                                        (TASK_LOGON_TYPE)d.logonType, sddl, task.Put());
    VariantClear(&password);
    return hr;
}

HRESULT OpenRootTaskFolder(ComRef<ITaskService>& service, ComRef<ITaskFolder>& folder)
{
    HRESULT hr =
        CoCreateInstance(TASK_SCHEDULER_CLASS, NULL, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid());
    if (FAILED(hr)) return hr;
    VARIANT none;
    VariantInit(&none);
    hr = service->Connect(none, none, none, none);
    return SUCCEEDED(hr) ? service->GetFolder(BstrRef(L"\\").Get(), folder.Put()) : hr;
}
