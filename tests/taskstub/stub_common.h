// Shared pieces of the Task Scheduler stand-in DLL: configuration, object counting,
// the COM/IDispatch base class and the record writer.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>

#include <string>
#include <vector>
#include "harness/bstr.h"

// {0F87369F-A4E5-4CFC-BD3E-73E6154572DD}
const CLSID CLSID_TaskStubScheduler = {0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};
// The Task Scheduler type library that the system registers, {E34CB9F1-C7F7-424C-BE29-027DCC09363A} 1.0.
const GUID LIBID_TaskStubScheduler = {0xE34CB9F1, 0xC7F7, 0x424C, {0xBE, 0x29, 0x02, 0x7D, 0xCC, 0x09, 0x36, 0x3A}};

// What the real service answers when a task definition lacks a required element, and when one
// of its values has the wrong format or lies out of range.
HRESULT const SCHED_E_MISSINGNODE_STUB = static_cast<HRESULT>(0x80041319L);
HRESULT const SCHED_E_INVALIDVALUE_STUB = static_cast<HRESULT>(0x80041318L);

// The logon trigger as Windows documents it (ILogonTrigger: ITrigger's methods, then Delay and UserId);
// the system's type library here does not describe it, so its object answers IDispatch itself.
// {72DADE38-FAE4-4B3E-BAF4-5D009AF02B1C}
const IID IID_LOGON_TRIGGER_STUB = {0x72DADE38, 0xFAE4, 0x4B3E, {0xBA, 0xF4, 0x5D, 0x00, 0x9A, 0xF0, 0x2B, 0x1C}};
struct LogonTriggerStubItf : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserId(BSTR user) = 0;
};
// A new logon trigger, as ITriggerCollection::Create(TASK_TRIGGER_LOGON) hands it out (stub_logon.cpp).
ITrigger* NewLogonTrigger();

// The weekly and monthly triggers as Windows documents them (IWeeklyTrigger, IMonthlyTrigger:
// ITrigger's methods, then their own); mingw's taskschd.h declares only the daily one.
// {5038FC98-82FF-436D-8728-A512A57C9DC1}
const IID IID_WEEKLY_TRIGGER_STUB = {0x5038FC98, 0x82FF, 0x436D, {0x87, 0x28, 0xA5, 0x12, 0xA5, 0x7C, 0x9D, 0xC1}};
struct WeeklyTriggerStubItf : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_DaysOfWeek(short* days) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DaysOfWeek(short days) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WeeksInterval(short* weeks) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WeeksInterval(short weeks) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR delay) = 0;
};
// {97C45EF1-6B02-4A1A-9C0E-1EBFBA1500AC}
const IID IID_MONTHLY_TRIGGER_STUB = {0x97C45EF1, 0x6B02, 0x4A1A, {0x9C, 0x0E, 0x1E, 0xBF, 0xBA, 0x15, 0x00, 0xAC}};
struct MonthlyTriggerStubItf : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_DaysOfMonth(LONG* days) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DaysOfMonth(LONG days) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MonthsOfYear(short* months) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MonthsOfYear(short months) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RunOnLastDayOfMonth(VARIANT_BOOL* last) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RunOnLastDayOfMonth(VARIANT_BOOL last) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR delay) = 0;
};
// A new daily (IDailyTrigger), weekly or monthly trigger, as ITriggerCollection::Create hands them
// out (stub_calendar.cpp); each answers IDispatch by its own table of the documented properties.
ITrigger* NewCalendarTrigger(TASK_TRIGGER_TYPE2 type);
// The day of the month that DaysOfMonth's highest bit stands for: the month's last day.
LONG const LAST_DAY_OF_MONTH_BIT = static_cast<LONG>(0x80000000UL);

// Steps that TASKSTUB_FAIL can make fail; names as written in the variable.
enum FaultStep {
    STEP_CREATE_INSTANCE,
    STEP_CONNECT,
    STEP_GET_FOLDER,
    STEP_NEW_TASK,
    STEP_CREATE_TRIGGER,
    STEP_CREATE_ACTION,
    STEP_REGISTER,
    STEP_GET_TASK,  // ITaskFolder::GetTask: a task looked up by name
    STEP_COUNT
};

// Read from the environment when a service object is made, then copied into its children.
struct StubConfig {
    wchar_t dir[MAX_PATH];       // record folder; empty when TASKSTUB_DIR is not set
    HRESULT faults[STEP_COUNT];  // S_OK: the step behaves normally
};

void ReadStubConfig(StubConfig* config);

// Every stand-in object calls these from its constructor and destructor.
void ObjectCreated();
void ObjectDestroyed();
LONG LiveObjectCount();
// Folder whose live.txt mirrors the count from now on, written at once (empty: no file).
void SetLiveFileDir(const wchar_t* dir);

// Creates the ITaskService object that the class factory hands out.
HRESULT NewTaskService(const StubConfig& config, REFIID iid, void** out);

// The task's name from a registration path ("name" or "\\name"; the stand-in has the root folder
// only), or the service's refusal of it.
HRESULT CheckTaskPath(BSTR path, std::wstring* name);
// What the service checks in a definition and the credentials at registration; dir is the record
// folder, whose marker says whether the caller is a standard user (task_start.h).
HRESULT CheckRegistration(ITaskDefinition* definition, TASK_LOGON_TYPE logonType, const VARIANT& password,
                          const wchar_t* dir);

// Builds the task's XML as the Task Scheduler stores it; name may be empty (no URI).
HRESULT BuildTaskXml(ITaskDefinition* definition, const wchar_t* name, bool disable, std::wstring* xml);
// Writes a UTF-16LE file with a byte-order mark, replacing any old one.
bool WriteUtf16File(const wchar_t* path, const std::wstring& text);
// Reads a file written by WriteUtf16File, without its byte-order mark.
bool ReadUtf16File(const wchar_t* path, std::wstring* text);
// The record of the arguments that RegisterTaskDefinition received.
std::wstring BuildCallXml(const wchar_t* path, LONG flags, const VARIANT& user, const VARIANT& password,
                          TASK_LOGON_TYPE logonType, const VARIANT& sddl);

// Type information of the interface's vtable view, from the registered Task Scheduler library.
HRESULT LoadInterfaceTypeInfo(REFIID iid, ITypeInfo** out);
// DispInvoke that first pads missing trailing arguments as "omitted", because the
// system's copy of the library marks no parameter optional.
HRESULT InvokeThroughTypeInfo(void* object, ITypeInfo* info, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excep, UINT* argError);

template <class T> class ComRef {
public:
    ComRef() = default;
    explicit ComRef(T* p) : p_(p) {}  // takes over one reference
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }
    void Reset()
    {
        if (p_) {
            p_->Release();
            p_ = nullptr;
        }
    }
    T** Put()
    {
        Reset();
        return &p_;
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    void Assign(T* p)
    {
        if (p) p->AddRef();
        Reset();
        p_ = p;
    }
    HRESULT CopyTo(T** out) const
    {
        if (!out) return E_POINTER;
        *out = p_;
        if (p_) p_->AddRef();
        return S_OK;
    }

private:
    T* p_ = nullptr;
};

// IUnknown and IDispatch for one Task Scheduler interface; the object starts with one reference.
template <class Itf> class DispObject : public Itf {
public:
    DispObject() { ObjectCreated(); }
    DispObject(const DispObject&) = delete;
    DispObject& operator=(const DispObject&) = delete;
    virtual ~DispObject() { ObjectDestroyed(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(Itf) && !IsBaseInterface(iid))
            return E_NOINTERFACE;
        *out = static_cast<Itf*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG refs = InterlockedDecrement(&refs_);
        if (refs == 0) delete this;
        return refs;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr)) return hr;
        return typeInfo_.CopyTo(out);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr)) return hr;
        return DispGetIDsOfNames(typeInfo_.Get(), names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excep, UINT* argError) override
    {
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr)) return hr;
        return InvokeThroughTypeInfo(static_cast<Itf*>(this), typeInfo_.Get(), id, flags, params, result, excep,
                                     argError);
    }

protected:
    // Interfaces that Itf derives from (ITrigger for ITimeTrigger, IAction for IExecAction).
    virtual bool IsBaseInterface(REFIID) const { return false; }

private:
    HRESULT EnsureTypeInfo()
    {
        if (typeInfo_.Get()) return S_OK;
        return LoadInterfaceTypeInfo(__uuidof(Itf), typeInfo_.Put());
    }

    LONG refs_ = 1;
    ComRef<ITypeInfo> typeInfo_;
};

// Property helpers: a NULL BSTR reads as the empty text, as in the real service.
inline HRESULT GetText(const std::wstring& value, BSTR* out)
{
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(value.c_str(), static_cast<UINT>(value.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}
inline HRESULT PutText(std::wstring* value, BSTR text)
{
    value->assign(text ? text : L"", text ? SysStringLen(text) : 0);
    return S_OK;
}
template <class T, class U> HRESULT GetValue(const T& value, U* out)
{
    if (!out) return E_POINTER;
    *out = static_cast<U>(value);
    return S_OK;
}

// Reads a text property through any getter; a failing getter reads as the empty text.
template <class Obj, class Getter> std::wstring ReadText(Obj* object, Getter getter)
{
    BSTR text = nullptr;
    std::wstring value;
    if (SUCCEEDED((object->*getter)(&text)) && text) value.assign(text, SysStringLen(text));
    SysFreeString(text);
    return value;
}

#define STUB_NOTIMPL(name, ...)                                                                                        \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override                                                               \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }
#define STUB_TEXT_PROPERTY(Name, field)                                                                                \
    HRESULT STDMETHODCALLTYPE get_##Name(BSTR* out) override                                                           \
    {                                                                                                                  \
        return GetText(field, out);                                                                                    \
    }                                                                                                                  \
    HRESULT STDMETHODCALLTYPE put_##Name(BSTR in) override                                                             \
    {                                                                                                                  \
        return PutText(&field, in);                                                                                    \
    }
#define STUB_VALUE_PROPERTY(Name, Type, field)                                                                         \
    HRESULT STDMETHODCALLTYPE get_##Name(Type* out) override                                                           \
    {                                                                                                                  \
        return GetValue(field, out);                                                                                   \
    }                                                                                                                  \
    HRESULT STDMETHODCALLTYPE put_##Name(Type in) override                                                             \
    {                                                                                                                  \
        field = in;                                                                                                    \
        return S_OK;                                                                                                   \
    }

// ---- Listing and deleting registered tasks (stub_listing.cpp) ---------------------------------

// The registered task that the folder's collection hands out for a listed name (stub_objects.cpp).
// Its record is read when a fact of the task is first asked for, as the service retrieves a listed
// task's definition only then; a record gone by that time reads as ERROR_FILE_NOT_FOUND.
HRESULT NewListedTask(const StubConfig& config, const std::wstring& name, IRegisteredTask** out);
// The stored XML of the named task in the record folder dir: ERROR_FILE_NOT_FOUND when there is no
// such task, the file system's error when its record is there but cannot be read.
HRESULT ReadStoredRecord(const wchar_t* dir, const std::wstring& name, std::wstring* xml);
// ITaskFolder::GetTasks: the tasks stored now, ordered by name; hidden ones only with TASK_ENUM_HIDDEN.
// Flags the service does not know are refused with E_INVALIDARG.
HRESULT ListStoredTasks(const StubConfig& config, LONG flags, IRegisteredTaskCollection** out);
// The refusal that TASKSTUB_DELETE_FAIL ("name=hex HRESULT", several joined by ';') sets for deleting
// this task, S_OK when there is none.
HRESULT InjectedDeleteFault(const std::wstring& name);
// The same for TASKSTUB_READ_FAIL: the actions of this task, opened by name (ITaskFolder::GetTask),
// cannot be read; listed in the folder's collection it reads as stored.
HRESULT InjectedReadFault(const std::wstring& name);
// The same for TASKSTUB_ENABLE_FAIL: IRegisteredTask::put_Enabled of this task fails so.
HRESULT InjectedEnableFault(const std::wstring& name);
// IRegisteredTask::put_Enabled (stub_enable.cpp): the stored task's Settings/Enabled written at once,
// as the service saves it; ERROR_FILE_NOT_FOUND for a task gone meanwhile.
HRESULT SetStoredTaskEnabled(const wchar_t* dir, const std::wstring& name, bool enabled);

// Facts of a stored task's XML.
struct StoredExec {
    std::wstring command, arguments, workingDirectory;
};
// Every Exec action, in order; actions of other kinds are not kept by the stand-in.
void ReadStoredExecActions(const std::wstring& xml, std::vector<StoredExec>* actions);
// A boolean element ("true" / "false"), or the fallback when it is absent.
bool StoredFlag(const std::wstring& xml, const wchar_t* path, bool fallback);
// One element's text, "" when it has none.
std::wstring StoredElement(const std::wstring& xml, const wchar_t* path);
// TASK_STATE_DISABLED for a disabled task, TASK_STATE_READY otherwise (the stand-in never runs one).
TASK_STATE StoredTaskState(const std::wstring& xml);
// The task's next run after the local moment now, as a DATE (local time), as the service answers it:
// the earliest of the enabled time trigger's start while it is still to come and each enabled
// calendar trigger's next occurrence (calendar_rule.h); 0 when the task is disabled or no run lies
// ahead.
DATE StoredNextRunTime(const std::wstring& xml, const SYSTEMTIME& now);
