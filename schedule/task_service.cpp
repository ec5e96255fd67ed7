#include "task_service.h"

static const wchar_t ROOT_FOLDER[] = L"\\";

// A getter that succeeds without an interface must not lead to a call through it.
static HRESULT GotInterface(HRESULT hr, bool present)
{
    if (FAILED(hr)) return hr;
    return present ? hr : E_POINTER;
}

HRESULT JoinComApartment(bool* leave)
{
    HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    // A thread already in a single-threaded apartment (OLE for the help viewer, say) works from
    // there; that initialisation is its owner's to undo, not ours.
    *leave = SUCCEEDED(hr);
    return hr == RPC_E_CHANGED_MODE ? S_OK : hr;
}

HRESULT CreateTaskService(ComRef<ITaskService>& service)
{
    HRESULT hr = CoCreateInstance(CLSID_TaskScheduler, NULL, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                  service.PutVoid());
    return GotInterface(hr, (bool)service);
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
    return GotInterface(hr, (bool)folder);
}

bool OpenTaskLookup(TaskLookup& lookup)
{
    return SUCCEEDED(JoinComApartment(&lookup.leaveApartment)) && SUCCEEDED(CreateTaskService(lookup.service)) &&
           SUCCEEDED(ConnectTaskService(lookup.service.Get())) &&
           SUCCEEDED(GetRootTaskFolder(lookup.service.Get(), lookup.folder));
}

bool TaskExists(TaskLookup& lookup, const wchar_t* name)
{
    if (!lookup.folder) return false;
    ComRef<IRegisteredTask> task;
    BstrRef taskName(name);
    return SUCCEEDED(lookup.folder->GetTask(taskName.Get(), task.Put())) && task;
}

void CloseTaskLookup(TaskLookup& lookup)
{
    lookup.folder.Reset();
    lookup.service.Reset();
    if (lookup.leaveApartment) CoUninitialize();
    lookup.leaveApartment = false;
}
