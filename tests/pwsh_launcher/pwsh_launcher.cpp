// Test-only stand-in for Windows PowerShell and PowerShell 7 at their fixed paths.
//
// It appends its command line, and what console it has, as one line to
// %TASKSTUB_DIR%\powershell-calls.txt. Then it runs the script with real PowerShell 7 for Linux,
// passing on its own arguments with the script's path as a Linux path and without
// "-WindowStyle Hidden" (which PowerShell refuses outside Windows), with the "Schedule.Service"
// double in place of the Task Scheduler's scripting object. It ends when PowerShell has ended, with
// its exit code. The double sees the stand-in's store (SCHEDULE_DOUBLE_TASKS), so that it refuses
// TASK_CREATE of a name taken as the service does. A task that the double recorded is then
// registered, value for value, through the Task Scheduler's COM interface (the stand-in in the
// tests), so it lands in the same store, under the same checks, as a task that the program
// registers itself. PWSH_LAUNCHER_DELAY_MS makes it start that much later, as a slow PowerShell
// start does.
#include <windows.h>
#include <taskschd.h>

#include <map>
#include <string>
#include <vector>

#include "linux_pwsh.h"
#include "harness/bstr.h"

static const DWORD PWSH_TIMEOUT_MS = 120000;

static void AppendUtf16(const std::wstring& path, const std::wstring& text)
{
    HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(file, text.c_str(), (DWORD)(text.size() * sizeof(wchar_t)), &written, NULL);
    CloseHandle(file);
}

static void RecordCall(const std::wstring& folder)
{
    std::wstring line = GetCommandLineW();
    // Started with CREATE_NO_WINDOW, a console program has a console but no window for it.
    DWORD mode = 0;
    if (GetConsoleWindow())
        line += L"\t[console window]\r\n";
    else if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        line += L"\t[console without window]\r\n";
    else
        line += L"\t[no console]\r\n";
    AppendUtf16(folder + L"\\powershell-calls.txt", line);
}

// PowerShell's arguments for the Linux side: the same, less the window style, with the script as
// a Linux path.
static std::vector<std::wstring> LinuxArguments()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> result;
    for (int i = 1; i < count; ++i) {
        if (lstrcmpiW(args[i], L"-WindowStyle") == 0 && i + 1 < count) {
            ++i;
            continue;
        }
        result.push_back(args[i]);
        if (lstrcmpiW(args[i], L"-File") == 0 && i + 1 < count) result.push_back(FromUtf8(UnixPath(args[++i])));
    }
    LocalFree(args);
    return result;
}

// The double's record; an argument that was $null reads as NULL_VALUE.
typedef std::map<std::wstring, std::wstring> Record;
static const wchar_t NULL_VALUE[] = L"\x1null";

template <class T> struct Ref {
    T* p = NULL;
    ~Ref()
    {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
};

static VARIANT_BOOL Bool(const std::wstring& text)
{
    return text == L"true" ? VARIANT_TRUE : VARIANT_FALSE;
}

// An argument as PowerShell hands it to a COM method: $null as VT_NULL, text as a BSTR.
static void ArgumentVariant(const Record& record, const wchar_t* name, VARIANT* value)
{
    VariantInit(value);
    auto found = record.find(name);
    if (found == record.end() || found->second == NULL_VALUE) {
        V_VT(value) = VT_NULL;
        return;
    }
    V_VT(value) = VT_BSTR;
    V_BSTR(value) = SysAllocStringLen(found->second.data(), (UINT)found->second.size());
}

// ILogonTrigger as Windows documents it: ITrigger's methods, then Delay and UserId.
// {72DADE38-FAE4-4B3E-BAF4-5D009AF02B1C}
static const IID LOGON_TRIGGER = {0x72DADE38, 0xFAE4, 0x4B3E, {0xBA, 0xF4, 0x5D, 0x00, 0x9A, 0xF0, 0x2B, 0x1C}};
struct LogonTrigger : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserId(BSTR user) = 0;
};

// The calendar properties the double recorded for a daily, weekly or monthly trigger, set by name
// through IDispatch, as a script sets them.
static HRESULT PutCalendarProperties(ITrigger* trigger, const Record& r, const std::wstring& prefix)
{
    static const wchar_t* const names[] = {L"DaysInterval", L"DaysOfWeek",          L"WeeksInterval", L"DaysOfMonth",
                                           L"MonthsOfYear", L"RunOnLastDayOfMonth", L"RandomDelay"};
    for (const wchar_t* name : names) {
        Record::const_iterator found = r.find(prefix + name);
        if (found == r.end() || found->second.empty()) continue;
        VARIANT value;
        VariantInit(&value);
        if (found->second == L"true" || found->second == L"false") {
            V_VT(&value) = VT_BOOL;
            V_BOOL(&value) = Bool(found->second);
        } else if (wcscmp(name, L"RandomDelay") == 0) {
            V_VT(&value) = VT_BSTR;
            V_BSTR(&value) = SysAllocString(found->second.c_str());
        } else {
            V_VT(&value) = VT_I4;
            V_I4(&value) = _wtoi(found->second.c_str());
        }
        LPOLESTR property = const_cast<LPOLESTR>(name);
        DISPID id = 0, put = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &put, 1, 1};
        HRESULT hr = trigger->GetIDsOfNames(IID_NULL, &property, 1, LOCALE_USER_DEFAULT, &id);
        if (SUCCEEDED(hr))
            hr = trigger->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, NULL, NULL, NULL);
        VariantClear(&value);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

static HRESULT Register(Record& r)
{
    const CLSID taskScheduler = {0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};
    Ref<ITaskService> service;
    Ref<ITaskFolder> folder;
    Ref<ITaskDefinition> definition;
    HRESULT hr = CoCreateInstance(taskScheduler, NULL, CLSCTX_INPROC_SERVER, IID_ITaskService, (void**)&service.p);
    if (FAILED(hr)) return hr;
    VARIANT empty;
    VariantInit(&empty);
    if (FAILED(hr = service->Connect(empty, empty, empty, empty))) return hr;
    if (FAILED(hr = service->GetFolder(Bstr(L"\\"), &folder.p))) return hr;
    if (FAILED(hr = service->NewTask(0, &definition.p))) return hr;

    Ref<IRegistrationInfo> info;
    definition->get_RegistrationInfo(&info.p);
    info->put_Description(Bstr(r[L"Description"]));
    info->put_Author(Bstr(r[L"Author"]));
    Ref<IPrincipal> principal;
    definition->get_Principal(&principal.p);
    principal->put_LogonType((TASK_LOGON_TYPE)_wtoi(r[L"Principal.LogonType"].c_str()));
    if (!r[L"Principal.UserId"].empty()) principal->put_UserId(Bstr(r[L"Principal.UserId"]));
    Ref<ITaskSettings> settings;
    definition->get_Settings(&settings.p);
    settings->put_Enabled(Bool(r[L"Settings.Enabled"]));
    settings->put_StartWhenAvailable(Bool(r[L"Settings.StartWhenAvailable"]));
    settings->put_Hidden(Bool(r[L"Settings.Hidden"]));
    settings->put_DeleteExpiredTaskAfter(Bstr(r[L"Settings.DeleteExpiredTaskAfter"]));
    settings->put_DisallowStartIfOnBatteries(Bool(r[L"Settings.DisallowStartIfOnBatteries"]));
    settings->put_StopIfGoingOnBatteries(Bool(r[L"Settings.StopIfGoingOnBatteries"]));
    settings->put_ExecutionTimeLimit(Bstr(r[L"Settings.ExecutionTimeLimit"]));
    settings->put_MultipleInstances((TASK_INSTANCES_POLICY)_wtoi(r[L"Settings.MultipleInstances"].c_str()));

    Ref<ITriggerCollection> triggers;
    definition->get_Triggers(&triggers.p);
    for (int i = 1; i <= _wtoi(r[L"Triggers.Count"].c_str()); ++i) {
        std::wstring prefix = L"Trigger" + std::to_wstring(i) + L".";
        Ref<ITrigger> trigger;
        if (FAILED(hr = triggers->Create((TASK_TRIGGER_TYPE2)_wtoi(r[prefix + L"Type"].c_str()), &trigger.p)))
            return hr;
        if (!r[prefix + L"Id"].empty()) trigger->put_Id(Bstr(r[prefix + L"Id"]));
        trigger->put_StartBoundary(Bstr(r[prefix + L"StartBoundary"]));
        if (!r[prefix + L"EndBoundary"].empty()) trigger->put_EndBoundary(Bstr(r[prefix + L"EndBoundary"]));
        if (!r[prefix + L"ExecutionTimeLimit"].empty())
            trigger->put_ExecutionTimeLimit(Bstr(r[prefix + L"ExecutionTimeLimit"]));
        trigger->put_Enabled(Bool(r[prefix + L"Enabled"]));
        if (FAILED(hr = PutCalendarProperties(trigger.p, r, prefix))) return hr;
        if (r[prefix + L"Type"] != L"9") continue;
        Ref<LogonTrigger> logon;
        if (FAILED(hr = trigger->QueryInterface(LOGON_TRIGGER, (void**)&logon.p))) return hr;
        if (!r[prefix + L"UserId"].empty()) logon->put_UserId(Bstr(r[prefix + L"UserId"]));
        if (!r[prefix + L"Delay"].empty()) logon->put_Delay(Bstr(r[prefix + L"Delay"]));
    }
    Ref<IActionCollection> actions;
    definition->get_Actions(&actions.p);
    for (int i = 1; i <= _wtoi(r[L"Actions.Count"].c_str()); ++i) {
        std::wstring prefix = L"Action" + std::to_wstring(i) + L".";
        Ref<IAction> action;
        Ref<IExecAction> exec;
        if (FAILED(hr = actions->Create(TASK_ACTION_EXEC, &action.p))) return hr;
        if (FAILED(hr = action->QueryInterface(IID_IExecAction, (void**)&exec.p))) return hr;
        exec->put_Path(Bstr(r[prefix + L"Path"]));
        if (!r[prefix + L"Arguments"].empty()) exec->put_Arguments(Bstr(r[prefix + L"Arguments"]));
        if (!r[prefix + L"WorkingDirectory"].empty()) exec->put_WorkingDirectory(Bstr(r[prefix + L"WorkingDirectory"]));
    }

    VARIANT user, password, sddl;
    ArgumentVariant(r, L"User", &user);
    ArgumentVariant(r, L"Password", &password);
    ArgumentVariant(r, L"Sddl", &sddl);
    Ref<IRegisteredTask> task;
    hr = folder->RegisterTaskDefinition(Bstr(r[L"Name"]), definition.p, _wtoi(r[L"Flags"].c_str()), user, password,
                                        (TASK_LOGON_TYPE)_wtoi(r[L"LogonTypeArgument"].c_str()), sddl, &task.p);
    VariantClear(&user);
    VariantClear(&password);
    VariantClear(&sddl);
    return hr;
}

int wmain()
{
    Sleep((DWORD)_wtoi(Environment(L"PWSH_LAUNCHER_DELAY_MS").c_str()));
    std::wstring folder = Environment(L"TASKSTUB_DIR");
    RecordCall(folder);
    std::wstring id = std::to_wstring(GetCurrentProcessId());
    std::wstring recordFile = folder + L"\\double-" + id + L".record";
    SetEnvironmentVariableW(L"SCHEDULE_DOUBLE_RECORD", FromUtf8(UnixPath(recordFile)).c_str());
    SetEnvironmentVariableW(L"SCHEDULE_DOUBLE_TASKS", FromUtf8(UnixPath(folder)).c_str());
    int code = RunLinuxPwsh(LinuxArguments(), folder + L"\\pwsh-" + id + L".log", PWSH_TIMEOUT_MS);
    Record record = ReadDoubleRecord(recordFile, NULL_VALUE);
    if (record.empty()) return code;
    DeleteFileW(recordFile.c_str());
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    HRESULT hr = Register(record);
    CoUninitialize();
    if (FAILED(hr)) AppendUtf16(folder + L"\\powershell-calls.txt", L"\t[stand-in refused the double's task]\r\n");
    return SUCCEEDED(hr) ? code : (int)hr;
}
