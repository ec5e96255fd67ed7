// DLL entry points of the Task Scheduler stand-in: class factory, self-registration,
// the live-object count and the TASKSTUB_DIR / TASKSTUB_FAIL configuration.
#include "stub_common.h"

#include <olectl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

HMODULE g_module;
LONG g_liveObjects;
LONG g_serverLocks;
CRITICAL_SECTION g_liveFileLock;
wchar_t g_liveDir[MAX_PATH];
// live.txt stays open and mapped into memory while stand-in objects live: a task list makes
// thousands of objects, and a file write for each count would cost more than the listing itself;
// a count is a store into the mapped page, which a reader of the file sees at once. The file holds
// the count padded with spaces to a fixed length. It is closed whenever the count is back at zero,
// so that a test can remove its folder.
DWORD const kLiveFileSize = 16;
HANDLE g_liveFile = INVALID_HANDLE_VALUE;
HANDLE g_liveMapping;
char* g_liveView;

struct StepName {
    FaultStep step;
    const wchar_t* name;
};
StepName const kStepNames[] = {
    {STEP_CREATE_INSTANCE, L"CreateInstance"},
    {STEP_CONNECT, L"Connect"},
    {STEP_GET_FOLDER, L"GetFolder"},
    {STEP_NEW_TASK, L"NewTask"},
    {STEP_CREATE_TRIGGER, L"CreateTrigger"},
    {STEP_CREATE_ACTION, L"CreateAction"},
    {STEP_REGISTER, L"RegisterTaskDefinition"},
    {STEP_GET_TASK, L"GetTask"},
};

wchar_t const kClsidKey[] = L"Software\\Classes\\CLSID\\{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}";
wchar_t const kServerKey[] = L"Software\\Classes\\CLSID\\{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}\\InprocServer32";
wchar_t const kClsidText[] = L"{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}";
// Where the server that this DLL replaced is kept, so that unregistering can put it back.
wchar_t const kSavedServerValue[] = L"TaskStubReplacedServer";

void CloseLiveFile()
{
    if (g_liveView) UnmapViewOfFile(g_liveView);
    if (g_liveMapping) CloseHandle(g_liveMapping);
    if (g_liveFile != INVALID_HANDLE_VALUE) CloseHandle(g_liveFile);
    g_liveView = nullptr;
    g_liveMapping = nullptr;
    g_liveFile = INVALID_HANDLE_VALUE;
}

// Opens and maps <g_liveDir>\live.txt when it is not open yet.
void OpenLiveFile()
{
    if (g_liveFile != INVALID_HANDLE_VALUE || !g_liveDir[0]) return;
    wchar_t path[MAX_PATH + 16];
    swprintf(path, MAX_PATH + 16, L"%ls\\live.txt", g_liveDir);
    g_liveFile = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_liveFile == INVALID_HANDLE_VALUE) return;
    // Cut to the fixed length first: an older file of another length would keep its tail.
    SetFilePointer(g_liveFile, static_cast<LONG>(kLiveFileSize), nullptr, FILE_BEGIN);
    SetEndOfFile(g_liveFile);
    g_liveMapping = CreateFileMappingW(g_liveFile, nullptr, PAGE_READWRITE, 0, kLiveFileSize, nullptr);
    if (g_liveMapping)
        g_liveView = static_cast<char*>(MapViewOfFile(g_liveMapping, FILE_MAP_WRITE, 0, 0, kLiveFileSize));
    if (!g_liveView) CloseLiveFile();
}

void WriteLiveFile(LONG count)
{
    EnterCriticalSection(&g_liveFileLock);
    OpenLiveFile();
    if (g_liveView) {
        char text[kLiveFileSize + 1];
        snprintf(text, sizeof(text), "%-*ld", static_cast<int>(kLiveFileSize - 1), static_cast<long>(count));
        text[kLiveFileSize - 1] = '\n';
        memcpy(g_liveView, text, kLiveFileSize);
    }
    if (count == 0) CloseLiveFile();
    LeaveCriticalSection(&g_liveFileLock);
}

// True when a fault part's "@name" (if any) names this process's program file.
bool MeantForThisProcess(const wchar_t* target, size_t length)
{
    if (length == 0) return true;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\');
    name = name ? name + 1 : path;
    return wcslen(name) == length && _wcsnicmp(name, target, length) == 0;
}

// Parses "Step=hex[@program.exe][;Step=hex...]"; unknown steps and malformed parts are ignored,
// and a part with "@program.exe" applies only inside that program.
void ParseFaults(const wchar_t* text, HRESULT* faults)
{
    while (*text) {
        const wchar_t* end = wcschr(text, L';');
        size_t length = end ? static_cast<size_t>(end - text) : wcslen(text);
        const wchar_t* equals = wcschr(text, L'=');
        const wchar_t* at = wcschr(text, L'@');
        if (at && at >= text + length) at = nullptr;
        bool applies = !at || MeantForThisProcess(at + 1, static_cast<size_t>(text + length - at - 1));
        if (applies && equals && equals < text + length) {
            size_t nameLength = static_cast<size_t>(equals - text);
            for (const StepName& entry : kStepNames) {
                if (wcslen(entry.name) == nameLength && _wcsnicmp(entry.name, text, nameLength) == 0)
                    faults[entry.step] = static_cast<HRESULT>(wcstoul(equals + 1, nullptr, 16));
            }
        }
        text += length;
        if (*text) ++text;
    }
}

bool SetRegText(HKEY root, const wchar_t* key, const wchar_t* name, const wchar_t* value)
{
    DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(root, key, name, REG_SZ, value, bytes) == ERROR_SUCCESS;
}

bool GetRegText(HKEY root, const wchar_t* key, const wchar_t* name, wchar_t* value, DWORD chars)
{
    DWORD bytes = chars * sizeof(wchar_t);
    value[0] = 0;
    return RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &bytes) == ERROR_SUCCESS;
}

// Remembers the server registered before us, once, unless that server is this DLL.
void SaveReplacedServer(const wchar_t* ownPath)
{
    wchar_t previous[MAX_PATH];
    wchar_t saved[MAX_PATH];
    if (!GetRegText(HKEY_LOCAL_MACHINE, kServerKey, nullptr, previous, MAX_PATH)) return;
    if (_wcsicmp(previous, ownPath) == 0) return;
    if (GetRegText(HKEY_LOCAL_MACHINE, kServerKey, kSavedServerValue, saved, MAX_PATH)) return;
    SetRegText(HKEY_LOCAL_MACHINE, kServerKey, kSavedServerValue, previous);
}

class ClassFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // The factory is static; its references only keep the DLL loaded.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&g_serverLocks)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&g_serverLocks)); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        StubConfig config;
        ReadStubConfig(&config);
        SetLiveFileDir(config.dir);
        if (FAILED(config.faults[STEP_CREATE_INSTANCE])) return config.faults[STEP_CREATE_INSTANCE];
        return NewTaskService(config, iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&g_serverLocks);
        else
            InterlockedDecrement(&g_serverLocks);
        return S_OK;
    }
};

ClassFactory g_factory;

}  // namespace

void ReadStubConfig(StubConfig* config)
{
    *config = StubConfig{};
    DWORD length = GetEnvironmentVariableW(L"TASKSTUB_DIR", config->dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) config->dir[0] = 0;
    while (length > 0 && length < MAX_PATH && (config->dir[length - 1] == L'\\' || config->dir[length - 1] == L'/'))
        config->dir[--length] = 0;
    wchar_t faults[512];
    length = GetEnvironmentVariableW(L"TASKSTUB_FAIL", faults, 512);
    if (length > 0 && length < 512) ParseFaults(faults, config->faults);
}

void ObjectCreated()
{
    WriteLiveFile(InterlockedIncrement(&g_liveObjects));
}
void ObjectDestroyed()
{
    WriteLiveFile(InterlockedDecrement(&g_liveObjects));
}
LONG LiveObjectCount()
{
    return g_liveObjects;
}

void SetLiveFileDir(const wchar_t* dir)
{
    EnterCriticalSection(&g_liveFileLock);
    wcsncpy(g_liveDir, dir, MAX_PATH - 1);
    g_liveDir[MAX_PATH - 1] = 0;
    CloseLiveFile();  // the next count goes to the new folder
    LeaveCriticalSection(&g_liveFileLock);
    WriteLiveFile(g_liveObjects);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        InitializeCriticalSection(&g_liveFileLock);
        DisableThreadLibraryCalls(instance);
    }
    if (reason == DLL_PROCESS_DETACH) CloseLiveFile();
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_TaskStubScheduler) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow()
{
    return g_liveObjects == 0 && g_serverLocks == 0 ? S_OK : S_FALSE;
}

// Machine-wide on purpose: Wine ignores per-user class registrations for CoCreateInstance.
STDAPI DllRegisterServer()
{
    wchar_t ownPath[MAX_PATH];
    if (!GetModuleFileNameW(g_module, ownPath, MAX_PATH)) return HRESULT_FROM_WIN32(GetLastError());
    SaveReplacedServer(ownPath);
    HKEY const machine = HKEY_LOCAL_MACHINE;
    bool ok = SetRegText(machine, kClsidKey, nullptr, L"TaskScheduler") &&
              SetRegText(machine, kServerKey, nullptr, ownPath) &&
              SetRegText(machine, kServerKey, L"ThreadingModel", L"Both") &&
              SetRegText(machine, L"Software\\Classes\\CLSID\\{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}\\ProgId", nullptr,
                         L"Schedule.Service.1") &&
              SetRegText(machine,
                         L"Software\\Classes\\CLSID\\{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}\\VersionIndependentProgId",
                         nullptr, L"Schedule.Service") &&
              SetRegText(machine, L"Software\\Classes\\Schedule.Service", nullptr, L"TaskScheduler") &&
              SetRegText(machine, L"Software\\Classes\\Schedule.Service\\CLSID", nullptr, kClsidText) &&
              SetRegText(machine, L"Software\\Classes\\Schedule.Service\\CurVer", nullptr, L"Schedule.Service.1") &&
              SetRegText(machine, L"Software\\Classes\\Schedule.Service.1", nullptr, L"TaskScheduler") &&
              SetRegText(machine, L"Software\\Classes\\Schedule.Service.1\\CLSID", nullptr, kClsidText);
    return ok ? S_OK : SELFREG_E_CLASS;
}

// Puts back the server this DLL replaced; without one, removes the server entry.
STDAPI DllUnregisterServer()
{
    wchar_t saved[MAX_PATH];
    if (GetRegText(HKEY_LOCAL_MACHINE, kServerKey, kSavedServerValue, saved, MAX_PATH)) {
        bool ok = SetRegText(HKEY_LOCAL_MACHINE, kServerKey, nullptr, saved);
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kServerKey, kSavedServerValue);
        return ok ? S_OK : SELFREG_E_CLASS;
    }
    LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, kServerKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

extern "C" LONG TaskStubLiveObjects()
{
    return g_liveObjects;
}
