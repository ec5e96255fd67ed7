#include "task_service.h"

static const wchar_t ROOT_FOLDER[] = L"\\";

HRESULT RequireInterface(HRESULT hr, bool present)
{
    if (FAILED(hr)) return hr;
    return present ? hr : E_POINTER;
}

HRESULT CreateTaskService(ComRef<ITaskService>& service)
{
    HRESULT hr = CoCreateInstance(CLSID_TaskScheduler, NULL, CLSCTX_INPROC_SERVER, IID_ITaskService, service.PutVoid());
    return RequireInterface(hr, (bool)service);
}

HRESULT ConnectTaskService(ITaskService* service)
{
    VARIANT server, user, domain, password;
    VariantInit(&server);
    VariantInit(&user);
    VariantInit(&domain);
    VariantInit(&password);
    return service->Connect(server, user, domain, password);
}

HRESULT GetRootTaskFolder(ITaskService* service, ComRef<ITaskFolder>& folder)
{
    BstrRef path(ROOT_FOLDER);
    HRESULT hr = service->GetFolder(path.Get(), folder.Put());
    return RequireInterface(hr, (bool)folder);
}

bool OpenTaskLookup(TaskLookup& lookup)
{
    return SUCCEEDED(lookup.apartment.Join()) && SUCCEEDED(CreateTaskService(lookup.service)) &&
           SUCCEEDED(ConnectTaskService(lookup.service.Get())) &&
           SUCCEEDED(GetRootTaskFolder(lookup.service.Get(), lookup.folder));
}

void CloseTaskLookup(TaskLookup& lookup)
{
    lookup.folder.Reset();
    lookup.service.Reset();
    lookup.apartment.Leave();
}

static bool SameText(BSTR text, const wchar_t* expected, bool ignoreCase)
{
    int length = 0;
    while (expected[length]) ++length;
    return CompareStringOrdinal(text ? text : L"", text ? (int)SysStringLen(text) : 0, expected, length,
                                ignoreCase ? TRUE : FALSE) == CSTR_EQUAL;
}

static bool ActionIsTheOneAsked(ITaskDefinition* definition, const AskedTask& asked)
{
    ComRef<IActionCollection> actions;
    ComRef<IAction> action;
    ComRef<IExecAction> exec;
    BstrOut path, arguments;
    // Paths name the same file whatever their case; the arguments must be the text exactly.
    return SUCCEEDED(definition->get_Actions(actions.Put())) && actions &&
           SUCCEEDED(actions->get_Item(1, action.Put())) && action &&
           SUCCEEDED(action->QueryInterface(IID_IExecAction, exec.PutVoid())) && exec &&
           SUCCEEDED(exec->get_Path(path.Put())) && SUCCEEDED(exec->get_Arguments(arguments.Put())) &&
           SameText(path.Get(), asked.programPath, true) && SameText(arguments.Get(), asked.arguments, false);
}

static bool TriggerIsTheOneAsked(ITaskDefinition* definition, const AskedTask& asked)
{
    ComRef<ITriggerCollection> triggers;
    ComRef<ITrigger> trigger;
    BstrOut start;
    return SUCCEEDED(definition->get_Triggers(triggers.Put())) && triggers &&
           SUCCEEDED(triggers->get_Item(1, trigger.Put())) && trigger &&
           SUCCEEDED(trigger->get_StartBoundary(start.Put())) && SameText(start.Get(), asked.startBoundary, false);
}

bool TaskIsTheOneAsked(TaskLookup& lookup, const AskedTask& asked)
{
    if (!lookup.folder) return false;
    ComRef<IRegisteredTask> task;
    ComRef<ITaskDefinition> definition;
    BstrRef taskName(asked.name);
    return SUCCEEDED(lookup.folder->GetTask(taskName.Get(), task.Put())) && task &&
           SUCCEEDED(task->get_Definition(definition.Put())) && definition &&
           ActionIsTheOneAsked(definition.Get(), asked) && TriggerIsTheOneAsked(definition.Get(), asked);
}
