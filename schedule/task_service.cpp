#include "task_service.h"

#include "common/bounded_format.h"

static const wchar_t ROOT_FOLDER[] = L"\\";

HRESULT RequireInterface(HRESULT hr, bool present)
{
    if (FAILED(hr)) return hr;
    return present ? hr : E_POINTER;
}

HRESULT InitializeTaskSecurity()
{
    HRESULT hr = CoInitializeSecurity(NULL, -1, NULL, NULL, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                                      NULL, EOAC_NONE, NULL);
    // Security is set once per process: by an earlier alert in this run, or by COM itself on an
    // earlier call. What is set then is what the Task Scheduler is asked with.
    return hr == RPC_E_TOO_LATE ? S_OK : hr;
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
    return SUCCEEDED(ConnectTaskLookup(lookup));
}

HRESULT ConnectTaskLookup(TaskLookup& lookup)
{
    HRESULT hr = lookup.apartment.Join();
    if (FAILED(hr)) return hr;
    // Not examined: where it fails, COM's own choice of security still lets a look-up ask.
    InitializeTaskSecurity();
    hr = CreateTaskService(lookup.service);
    if (SUCCEEDED(hr)) hr = ConnectTaskService(lookup.service.Get());
    if (SUCCEEDED(hr)) hr = GetRootTaskFolder(lookup.service.Get(), lookup.folder);
    return hr;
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

enum NameHolder {
    NAME_FREE,
    NAME_HOLDS_THE_ONE_ASKED,
    NAME_HOLDS_ANOTHER,  // also a task whose definition cannot be read: it is never replaced
    NAME_NOT_KNOWN,      // the look-up itself failed
};

// *failure is the look-up's HRESULT when it failed.
static NameHolder LookUpName(ITaskFolder* folder, const wchar_t* name, const AskedTask& asked, HRESULT* failure)
{
    *failure = E_POINTER;
    if (!folder) return NAME_NOT_KNOWN;
    ComRef<IRegisteredTask> task;
    ComRef<ITaskDefinition> definition;
    BstrRef taskName(name);
    HRESULT hr = folder->GetTask(taskName.Get(), task.Put());
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return NAME_FREE;
    *failure = RequireInterface(hr, (bool)task);
    if (FAILED(*failure)) return NAME_NOT_KNOWN;
    bool same = SUCCEEDED(task->get_Definition(definition.Put())) && definition &&
                ActionIsTheOneAsked(definition.Get(), asked) && TriggerIsTheOneAsked(definition.Get(), asked);
    return same ? NAME_HOLDS_THE_ONE_ASKED : NAME_HOLDS_ANOTHER;
}

bool TaskIsTheOneAsked(TaskLookup& lookup, const AskedTask& asked)
{
    HRESULT failure = S_OK;
    return LookUpName(lookup.folder.Get(), asked.name, asked, &failure) == NAME_HOLDS_THE_ONE_ASKED;
}

// Far more alerts for one second than anyone makes; past it there is no name.
static const int LAST_NUMBER = 999;

static void NumberedName(const wchar_t* stamp, int number, wchar_t* name, size_t room)
{
    if (number == 1)
        FormatW(name, room, L"%ls", stamp);
    else
        FormatW(name, room, L"%ls-%d", stamp, number);
}

TaskNameChoice NextTaskName(ITaskFolder* folder, const AskedTask& asked, int* number, wchar_t* name, size_t room,
                            HRESULT* lookupFailure)
{
    for (; *number <= LAST_NUMBER; ++*number) {
        NumberedName(asked.name, *number, name, room);
        // A name that could not be looked up may hold another alert: it is never taken.
        HRESULT failure = S_OK;
        NameHolder holder = LookUpName(folder, name, asked, &failure);
        if (holder == NAME_FREE) return TASK_NAME_FREE;
        if (holder == NAME_HOLDS_THE_ONE_ASKED) return TASK_NAME_HOLDS_THIS_ALERT;
        if (holder == NAME_NOT_KNOWN && SUCCEEDED(*lookupFailure)) *lookupFailure = failure;
    }
    FormatW(name, room, L"%ls", L"");
    return FAILED(*lookupFailure) ? TASK_NAME_NOT_KNOWN : TASK_NAME_NONE_LEFT;
}

TaskNameChoice ChooseTaskName(const AskedTask& asked, wchar_t* name, size_t room)
{
    TaskLookup lookup;
    TaskNameChoice choice = TASK_NAME_NOT_KNOWN;
    FormatW(name, room, L"%ls", L"");
    if (OpenTaskLookup(lookup)) {
        int number = 1;
        HRESULT failure = S_OK;
        choice = NextTaskName(lookup.folder.Get(), asked, &number, name, room, &failure);
    }
    CloseTaskLookup(lookup);
    return choice;
}
