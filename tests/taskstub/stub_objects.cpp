// The stand-in Task Scheduler objects. Defaults follow the real service's documented defaults;
// methods that the calendar program and its scripts never call return E_NOTIMPL.
#include "stub_common.h"
#include "calendar_rule.h"
#include "task_instances.h"
#include "task_start.h"
#include "taskstub_client.h"

#include <cwctype>
#include <vector>

namespace {

// Implements the objects a Task Scheduler client walks through: service, root folder, task
// definition with its parts, and registered task. A client connects the service, fetches the
// folder and a new definition, fills the definition's parts and registers it; the folder writes it
// to the configured directory as XML. Tasks read back are rebuilt from that XML and not from the
// definition object that was registered. The configuration is copied from the service down to the
// objects that need it and carries the directory and the failures forced at single steps.
HRESULT const kAlreadyExists = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
HRESULT const kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
HRESULT const kPathNotFound = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
HRESULT const kNotConnected = HRESULT_FROM_WIN32(ERROR_ONLY_IF_CONNECTED);

// Passes the creator's reference of a new object on to the caller. If there is nowhere to put it,
// the object is released here so that it does not leak.
template <class Itf> HRESULT HandOut(Itf* object, Itf** out)
{
    if (!out) {
        object->Release();
        return E_POINTER;
    }
    *out = object;
    return S_OK;
}

// ---- Registration info, principal, settings -------------------------------------------------

class RegistrationInfoObject : public DispObject<IRegistrationInfo> {
public:
    STUB_TEXT_PROPERTY(Description, description_)
    STUB_TEXT_PROPERTY(Author, author_)
    STUB_TEXT_PROPERTY(Version, version_)
    STUB_TEXT_PROPERTY(Date, date_)
    STUB_TEXT_PROPERTY(Documentation, documentation_)
    STUB_TEXT_PROPERTY(URI, uri_)
    STUB_TEXT_PROPERTY(Source, source_)
    STUB_NOTIMPL(get_XmlText, BSTR*)
    STUB_NOTIMPL(put_XmlText, BSTR)
    STUB_NOTIMPL(get_SecurityDescriptor, VARIANT*)
    STUB_NOTIMPL(put_SecurityDescriptor, VARIANT)

private:
    // These start empty; a definition rebuilt from a stored task gets only the author and the
    // description.
    std::wstring description_, author_, version_, date_, documentation_, uri_, source_;
};

class PrincipalObject : public DispObject<IPrincipal> {
public:
    STUB_TEXT_PROPERTY(Id, id_)
    STUB_TEXT_PROPERTY(DisplayName, displayName_)
    STUB_TEXT_PROPERTY(UserId, userId_)
    STUB_TEXT_PROPERTY(GroupId, groupId_)
    STUB_VALUE_PROPERTY(LogonType, TASK_LOGON_TYPE, logonType_)
    STUB_VALUE_PROPERTY(RunLevel, TASK_RUNLEVEL_TYPE, runLevel_)

private:
    std::wstring id_, displayName_, userId_, groupId_;
    // RegisteredTaskObject::get_Definition does not fill the principal, so a definition read back
    // shows these start values whatever was registered.
    TASK_LOGON_TYPE logonType_ = TASK_LOGON_NONE;
    TASK_RUNLEVEL_TYPE runLevel_ = TASK_RUNLEVEL_LUA;
};

class SettingsObject : public DispObject<ITaskSettings> {
public:
    STUB_VALUE_PROPERTY(AllowDemandStart, VARIANT_BOOL, allowDemandStart_)
    STUB_TEXT_PROPERTY(RestartInterval, restartInterval_)
    STUB_VALUE_PROPERTY(RestartCount, INT, restartCount_)
    STUB_VALUE_PROPERTY(MultipleInstances, TASK_INSTANCES_POLICY, multipleInstances_)
    STUB_VALUE_PROPERTY(StopIfGoingOnBatteries, VARIANT_BOOL, stopIfGoingOnBatteries_)
    STUB_VALUE_PROPERTY(DisallowStartIfOnBatteries, VARIANT_BOOL, disallowStartIfOnBatteries_)
    STUB_VALUE_PROPERTY(AllowHardTerminate, VARIANT_BOOL, allowHardTerminate_)
    STUB_VALUE_PROPERTY(StartWhenAvailable, VARIANT_BOOL, startWhenAvailable_)
    STUB_NOTIMPL(get_XmlText, BSTR*)
    STUB_NOTIMPL(put_XmlText, BSTR)
    STUB_VALUE_PROPERTY(RunOnlyIfNetworkAvailable, VARIANT_BOOL, runOnlyIfNetworkAvailable_)
    STUB_TEXT_PROPERTY(ExecutionTimeLimit, executionTimeLimit_)
    STUB_VALUE_PROPERTY(Enabled, VARIANT_BOOL, enabled_)
    STUB_TEXT_PROPERTY(DeleteExpiredTaskAfter, deleteExpiredTaskAfter_)
    STUB_VALUE_PROPERTY(Priority, INT, priority_)
    STUB_VALUE_PROPERTY(Compatibility, TASK_COMPATIBILITY, compatibility_)
    STUB_VALUE_PROPERTY(Hidden, VARIANT_BOOL, hidden_)
    STUB_NOTIMPL(get_IdleSettings, IIdleSettings**)
    STUB_NOTIMPL(put_IdleSettings, IIdleSettings*)
    STUB_VALUE_PROPERTY(RunOnlyIfIdle, VARIANT_BOOL, runOnlyIfIdle_)
    STUB_VALUE_PROPERTY(WakeToRun, VARIANT_BOOL, wakeToRun_)
    STUB_NOTIMPL(get_NetworkSettings, INetworkSettings**)
    STUB_NOTIMPL(put_NetworkSettings, INetworkSettings*)

private:
    // Flags use VARIANT_TRUE, which is -1, and not the C++ true, because Automation callers
    // compare against that value.
    VARIANT_BOOL allowDemandStart_ = VARIANT_TRUE;
    std::wstring restartInterval_;
    INT restartCount_ = 0;
    // A start that comes while an instance is still running is ignored under this policy.
    TASK_INSTANCES_POLICY multipleInstances_ = TASK_INSTANCES_IGNORE_NEW;
    VARIANT_BOOL stopIfGoingOnBatteries_ = VARIANT_TRUE;
    VARIANT_BOOL disallowStartIfOnBatteries_ = VARIANT_TRUE;
    VARIANT_BOOL allowHardTerminate_ = VARIANT_TRUE;
    VARIANT_BOOL startWhenAvailable_ = VARIANT_FALSE;
    VARIANT_BOOL runOnlyIfNetworkAvailable_ = VARIANT_FALSE;
    // An ISO 8601 duration of 72 hours, that is three days.
    std::wstring executionTimeLimit_ = L"PT72H";
    VARIANT_BOOL enabled_ = VARIANT_TRUE;
    std::wstring deleteExpiredTaskAfter_;
    // Task priorities run from 0, the highest, to 10, the lowest.
    INT priority_ = 7;
    TASK_COMPATIBILITY compatibility_ = TASK_COMPATIBILITY_V2;
    VARIANT_BOOL hidden_ = VARIANT_FALSE;
    VARIANT_BOOL runOnlyIfIdle_ = VARIANT_FALSE;
    VARIANT_BOOL wakeToRun_ = VARIANT_FALSE;
};

// ---- Triggers ---------------------------------------------------------------------------------

class TimeTriggerObject : public DispObject<ITimeTrigger> {
public:
    // The type is fixed by the class, so it has a getter and no field.
    HRESULT STDMETHODCALLTYPE get_Type(TASK_TRIGGER_TYPE2* out) override { return GetValue(TASK_TRIGGER_TIME, out); }
    STUB_TEXT_PROPERTY(Id, id_)
    STUB_NOTIMPL(get_Repetition, IRepetitionPattern**)
    STUB_NOTIMPL(put_Repetition, IRepetitionPattern*)
    STUB_TEXT_PROPERTY(ExecutionTimeLimit, executionTimeLimit_)
    STUB_TEXT_PROPERTY(StartBoundary, startBoundary_)
    STUB_TEXT_PROPERTY(EndBoundary, endBoundary_)
    STUB_VALUE_PROPERTY(Enabled, VARIANT_BOOL, enabled_)
    STUB_TEXT_PROPERTY(RandomDelay, randomDelay_)

protected:
    // Names ITrigger as a further interface of this object: the collection hands triggers out as
    // ITrigger, while a client may hold ITimeTrigger.
    bool IsBaseInterface(REFIID iid) const override { return iid == __uuidof(ITrigger); }

private:
    std::wstring id_, executionTimeLimit_, startBoundary_, endBoundary_, randomDelay_;
    VARIANT_BOOL enabled_ = VARIANT_TRUE;
};

class TriggerCollectionObject : public DispObject<ITriggerCollection> {
public:
    explicit TriggerCollectionObject(const StubConfig& config) : config_(config) {}
    // Gives up the collection's own references; a trigger that a client still holds lives on.
    ~TriggerCollectionObject() override { ReleaseAll(); }

    HRESULT STDMETHODCALLTYPE get_Count(LONG* out) override { return GetValue(items_.size(), out); }
    // Items are numbered from 1, as in the real collection.
    HRESULT STDMETHODCALLTYPE get_Item(LONG index, ITrigger** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Index 1 reads items_[0]. The lower bound is tested before the cast, and 0 has to be
        // refused because it would read items_[-1].
        if (index < 1 || static_cast<size_t>(index) > items_.size()) return E_INVALIDARG;
        *out = items_[index - 1];
        (*out)->AddRef();
        return S_OK;
    }
    STUB_NOTIMPL(get__NewEnum, IUnknown**)
    HRESULT STDMETHODCALLTYPE Create(TASK_TRIGGER_TYPE2 type, ITrigger** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The forced failure comes before anything is made, so the collection's count stays as it
        // was.
        if (FAILED(config_.faults[STEP_CREATE_TRIGGER])) return config_.faults[STEP_CREATE_TRIGGER];
        // Types other than time and logon are left to NewCalendarTrigger; a null answer from it
        // becomes E_NOTIMPL below.
        ITrigger* trigger = type == TASK_TRIGGER_TIME    ? new TimeTriggerObject
                            : type == TASK_TRIGGER_LOGON ? NewLogonTrigger()
                                                         : NewCalendarTrigger(type);
        if (!trigger) return E_NOTIMPL;
        // The list keeps the reference the trigger was created with, and the AddRef below makes a
        // second one for the caller. Without it, Clear could destroy a trigger the client still
        // uses.
        items_.push_back(trigger);
        trigger->AddRef();
        *out = trigger;
        return S_OK;
    }
    STUB_NOTIMPL(Remove, VARIANT)
    HRESULT STDMETHODCALLTYPE Clear() override
    {
        ReleaseAll();
        return S_OK;
    }

private:
    void ReleaseAll()
    {
        for (ITrigger* trigger : items_) trigger->Release();
        // The list must be emptied with the releases, or the destructor would release the same
        // triggers again after Clear.
        items_.clear();
    }

    // Kept for the failure forced in Create.
    StubConfig config_;
    // Raw pointers, each owning one reference; whatever removes an entry has to release it.
    std::vector<ITrigger*> items_;
};

// ---- Actions ----------------------------------------------------------------------------------

class ExecActionObject : public DispObject<IExecAction> {
public:
    STUB_TEXT_PROPERTY(Id, id_)
    HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* out) override { return GetValue(TASK_ACTION_EXEC, out); }
    STUB_TEXT_PROPERTY(Path, path_)
    STUB_TEXT_PROPERTY(Arguments, arguments_)
    STUB_TEXT_PROPERTY(WorkingDirectory, workingDirectory_)

protected:
    // Lets a client go from the IAction that Create returns to IExecAction, where path and
    // arguments are set.
    bool IsBaseInterface(REFIID iid) const override { return iid == __uuidof(IAction); }

private:
    std::wstring id_, path_, arguments_, workingDirectory_;
};

class ActionCollectionObject : public DispObject<IActionCollection> {
public:
    explicit ActionCollectionObject(const StubConfig& config) : config_(config) {}
    // As with the triggers, only the collection's references end here.
    ~ActionCollectionObject() override { ReleaseAll(); }

    HRESULT STDMETHODCALLTYPE get_Count(LONG* out) override { return GetValue(items_.size(), out); }
    HRESULT STDMETHODCALLTYPE get_Item(LONG index, IAction** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Positions count from 1, as for triggers, so with two actions the valid values are 1 and
        // 2.
        if (index < 1 || static_cast<size_t>(index) > items_.size()) return E_INVALIDARG;
        *out = items_[index - 1];
        (*out)->AddRef();
        return S_OK;
    }
    STUB_NOTIMPL(get__NewEnum, IUnknown**)
    STUB_NOTIMPL(get_XmlText, BSTR*)
    STUB_NOTIMPL(put_XmlText, BSTR)
    HRESULT STDMETHODCALLTYPE Create(TASK_ACTION_TYPE type, IAction** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The forced failure wins over the type check, so it also shows for action types that
        // would give E_NOTIMPL.
        if (FAILED(config_.faults[STEP_CREATE_ACTION])) return config_.faults[STEP_CREATE_ACTION];
        if (type != TASK_ACTION_EXEC) return E_NOTIMPL;
        IAction* action = new ExecActionObject;
        // The list holds the first reference and the caller gets the second, as in the trigger
        // collection.
        items_.push_back(action);
        action->AddRef();
        *out = action;
        return S_OK;
    }
    STUB_NOTIMPL(Remove, VARIANT)
    HRESULT STDMETHODCALLTYPE Clear() override
    {
        ReleaseAll();
        return S_OK;
    }
    STUB_TEXT_PROPERTY(Context, context_)

private:
    void ReleaseAll()
    {
        for (IAction* action : items_) action->Release();
        // Clearing together with releasing keeps a later call, such as the one from the
        // destructor, from releasing twice.
        items_.clear();
    }

    StubConfig config_;
    std::vector<IAction*> items_;
    std::wstring context_;
};

// ---- Task definition --------------------------------------------------------------------------

class DefinitionObject : public DispObject<ITaskDefinition> {
public:
    // The five parts are made at once, so a client can fetch and fill them without putting its own
    // first. Both collections receive the configuration because their Create methods can be made
    // to fail.
    explicit DefinitionObject(const StubConfig& config)
        : registrationInfo_(new RegistrationInfoObject), triggers_(new TriggerCollectionObject(config)),
          settings_(new SettingsObject), principal_(new PrincipalObject), actions_(new ActionCollectionObject(config))
    {
    }

    HRESULT STDMETHODCALLTYPE get_RegistrationInfo(IRegistrationInfo** out) override
    {
        return registrationInfo_.CopyTo(out);
    }
    HRESULT STDMETHODCALLTYPE put_RegistrationInfo(IRegistrationInfo* in) override
    {
        // The part is swapped for the caller's object and not copied into the old one, so a client
        // that still holds the former part no longer changes this definition through it.
        return Replace(registrationInfo_, in);
    }
    HRESULT STDMETHODCALLTYPE get_Triggers(ITriggerCollection** out) override { return triggers_.CopyTo(out); }
    HRESULT STDMETHODCALLTYPE put_Triggers(ITriggerCollection* in) override { return Replace(triggers_, in); }
    HRESULT STDMETHODCALLTYPE get_Settings(ITaskSettings** out) override { return settings_.CopyTo(out); }
    HRESULT STDMETHODCALLTYPE put_Settings(ITaskSettings* in) override { return Replace(settings_, in); }
    STUB_TEXT_PROPERTY(Data, data_)
    HRESULT STDMETHODCALLTYPE get_Principal(IPrincipal** out) override { return principal_.CopyTo(out); }
    HRESULT STDMETHODCALLTYPE put_Principal(IPrincipal* in) override { return Replace(principal_, in); }
    HRESULT STDMETHODCALLTYPE get_Actions(IActionCollection** out) override
    {
        // Set through FailActions on a definition rebuilt from a stored task; the other parts stay
        // readable, so a test can reach the case where only the actions fail.
        if (FAILED(actionsFault_)) {
            if (out) *out = nullptr;
            return actionsFault_;
        }
        return actions_.CopyTo(out);
    }
    HRESULT STDMETHODCALLTYPE put_Actions(IActionCollection* in) override { return Replace(actions_, in); }
    HRESULT STDMETHODCALLTYPE get_XmlText(BSTR* out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        std::wstring xml;
        // Built anew on each call from the present state of the parts, without a task name and
        // without the disabling that TASK_DISABLE asks for on registration.
        HRESULT hr = BuildTaskXml(this, L"", false, &xml);
        if (FAILED(hr)) return hr;
        return GetText(xml, out);
    }
    STUB_NOTIMPL(put_XmlText, BSTR)

    // From now on get_Actions fails so.
    void FailActions(HRESULT fault) { actionsFault_ = fault; }

private:
    template <class Itf> static HRESULT Replace(ComRef<Itf>& part, Itf* in)
    {
        // Refusing null keeps the invariant that each part exists, on which the getters rely.
        if (!in) return E_POINTER;
        part.Assign(in);
        return S_OK;
    }

    ComRef<IRegistrationInfo> registrationInfo_;
    ComRef<ITriggerCollection> triggers_;
    ComRef<ITaskSettings> settings_;
    ComRef<IPrincipal> principal_;
    ComRef<IActionCollection> actions_;
    std::wstring data_;
    // A success value means that get_Actions works normally.
    HRESULT actionsFault_ = S_OK;
};

// ---- Registered task and folder ---------------------------------------------------------------

// One element's text of a stored task, "" when it has none.
std::wstring StoredText(const std::wstring& xml, const wchar_t* path)
{
    // Works as StoredElement does: a missing element and an empty one both give "".
    std::vector<wchar_t> text(xml.size() + 1);
    return XmlElementText(xml.c_str(), path, text.data(), text.size()) ? text.data() : L"";
}

// The policy a stored task names, IgnoreNew (the schema's default) when it names none.
static TASK_INSTANCES_POLICY StoredInstancesPolicy(const std::wstring& name)
{
    if (name == L"Parallel") return TASK_INSTANCES_PARALLEL;
    if (name == L"Queue") return TASK_INSTANCES_QUEUE;
    if (name == L"StopExisting") return TASK_INSTANCES_STOP_EXISTING;
    return TASK_INSTANCES_IGNORE_NEW;
}

// A stored calendar trigger made again in a definition, as the service gives it back: its
// boundaries, whether it is enabled, and its schedule, "Last" as RunOnLastDayOfMonth.
void RebuildCalendarTrigger(const std::wstring& triggerXml, ITriggerCollection* triggers)
{
    CalendarRule rule;
    if (!ReadCalendarRule(triggerXml, &rule)) return;
    TASK_TRIGGER_TYPE2 type = rule.kind == CALENDAR_DAILY    ? TASK_TRIGGER_DAILY
                              : rule.kind == CALENDAR_WEEKLY ? TASK_TRIGGER_WEEKLY
                                                             : TASK_TRIGGER_MONTHLY;
    ComRef<ITrigger> trigger;
    if (FAILED(triggers->Create(type, trigger.Put()))) return;
    trigger->put_StartBoundary(Bstr(StoredText(triggerXml, L"StartBoundary")));
    std::wstring end = StoredText(triggerXml, L"EndBoundary");
    if (!end.empty()) trigger->put_EndBoundary(Bstr(end));
    trigger->put_Enabled(rule.enabled ? VARIANT_TRUE : VARIANT_FALSE);
    ComRef<IDailyTrigger> daily;
    ComRef<WeeklyTriggerStubItf> weekly;
    ComRef<MonthlyTriggerStubItf> monthly;
    if (SUCCEEDED(trigger->QueryInterface(__uuidof(IDailyTrigger), reinterpret_cast<void**>(daily.Put())))) {
        daily->put_DaysInterval(static_cast<short>(rule.interval));
    } else if (SUCCEEDED(trigger->QueryInterface(IID_WEEKLY_TRIGGER_STUB, reinterpret_cast<void**>(weekly.Put())))) {
        weekly->put_DaysOfWeek(static_cast<short>(rule.daysOfWeek));
        weekly->put_WeeksInterval(static_cast<short>(rule.interval));
    } else if (SUCCEEDED(trigger->QueryInterface(IID_MONTHLY_TRIGGER_STUB, reinterpret_cast<void**>(monthly.Put())))) {
        monthly->put_DaysOfMonth(static_cast<LONG>(rule.daysOfMonth & 0x7FFFFFFFUL));
        monthly->put_MonthsOfYear(static_cast<short>(rule.months));
        monthly->put_RunOnLastDayOfMonth((rule.daysOfMonth & 0x80000000UL) ? VARIANT_TRUE : VARIANT_FALSE);
    }
}

class RegisteredTaskObject : public DispObject<IRegisteredTask> {
public:
    // A task whose XML is at hand (opened by name, or just registered).
    RegisteredTaskObject(const StubConfig& config, const std::wstring& name, const std::wstring& xml, HRESULT readFault)
        : config_(config), name_(name), xml_(xml), read_(true), readFault_(readFault)
    {
    }
    // A listed task: its record is read when first needed.
    RegisteredTaskObject(const StubConfig& config, const std::wstring& name)
        : config_(config), name_(name), read_(false), readFault_(S_OK)
    {
    }

    // The stored definition as far as the stand-in keeps it: author and description, its time
    // trigger and its calendar triggers (in that order: no task here holds both kinds), whether it
    // is enabled or hidden, and its program actions.
    HRESULT STDMETHODCALLTYPE get_Definition(ITaskDefinition** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = ReadXml();
        if (FAILED(hr)) return hr;
        DefinitionObject* made = new DefinitionObject(config_);
        ComRef<ITaskDefinition> definition(made);
        ComRef<IRegistrationInfo> info;
        definition->get_RegistrationInfo(info.Put());
        info->put_Author(Bstr(StoredText(xml_, L"RegistrationInfo/Author")));
        info->put_Description(Bstr(StoredText(xml_, L"RegistrationInfo/Description")));
        ComRef<ITaskSettings> settings;
        definition->get_Settings(settings.Put());
        settings->put_Enabled(StoredFlag(xml_, L"Settings/Enabled", true) ? VARIANT_TRUE : VARIANT_FALSE);
        settings->put_Hidden(StoredFlag(xml_, L"Settings/Hidden", false) ? VARIANT_TRUE : VARIANT_FALSE);
        // A limit the record lacks stays the new definition's PT72H, as the service reads it.
        std::wstring limit = StoredText(xml_, L"Settings/ExecutionTimeLimit");
        if (!limit.empty()) settings->put_ExecutionTimeLimit(Bstr(limit));
        settings->put_MultipleInstances(StoredInstancesPolicy(StoredText(xml_, L"Settings/MultipleInstancesPolicy")));
        ComRef<ITriggerCollection> triggers;
        ComRef<ITrigger> trigger;
        definition->get_Triggers(triggers.Put());
        if (!StoredText(xml_, L"Triggers/TimeTrigger/StartBoundary").empty() &&
            SUCCEEDED(triggers->Create(TASK_TRIGGER_TIME, trigger.Put()))) {
            trigger->put_StartBoundary(Bstr(StoredText(xml_, L"Triggers/TimeTrigger/StartBoundary")));
            trigger->put_EndBoundary(Bstr(StoredText(xml_, L"Triggers/TimeTrigger/EndBoundary")));
        }
        std::wstring calendars[16];
        size_t calendarCount = 0;
        CalendarTriggersOf(xml_, calendars, 16, &calendarCount);
        for (size_t i = 0; i < calendarCount; ++i) RebuildCalendarTrigger(calendars[i], triggers.Get());
        ComRef<IActionCollection> actions;
        definition->get_Actions(actions.Put());
        std::vector<StoredExec> stored;
        ReadStoredExecActions(xml_, &stored);
        for (const StoredExec& one : stored) {
            ComRef<IAction> action;
            ComRef<IExecAction> exec;
            if (FAILED(actions->Create(TASK_ACTION_EXEC, action.Put())) ||
                FAILED(action->QueryInterface(__uuidof(IExecAction), reinterpret_cast<void**>(exec.Put()))))
                continue;
            exec->put_Path(Bstr(one.command));
            exec->put_Arguments(Bstr(one.arguments));
            if (!one.workingDirectory.empty()) exec->put_WorkingDirectory(Bstr(one.workingDirectory));
        }
        made->FailActions(readFault_);
        return definition.CopyTo(out);
    }

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override { return GetText(name_, out); }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* out) override { return GetText(L"\\" + name_, out); }
    // Running while an instance the service started for it runs, as the service reports it.
    HRESULT STDMETHODCALLTYPE get_State(TASK_STATE* out) override
    {
        HRESULT hr = ReadXml();
        if (FAILED(hr)) return hr;
        TASK_STATE state = StoredTaskState(xml_);
        if (state == TASK_STATE_READY && TaskStubTaskRunning(config_.dir, name_.c_str())) state = TASK_STATE_RUNNING;
        return GetValue(state, out);
    }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* out) override
    {
        HRESULT hr = ReadXml();
        return FAILED(hr) ? hr
                          : GetValue(StoredFlag(xml_, L"Settings/Enabled", true) ? VARIANT_TRUE : VARIANT_FALSE, out);
    }
    // Saved at once; the facts asked after it read the task as it is stored now.
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL enabled) override
    {
        HRESULT hr = SetStoredTaskEnabled(config_.dir, name_, enabled != VARIANT_FALSE);
        if (SUCCEEDED(hr)) read_ = false;
        return hr;
    }
    STUB_NOTIMPL(Run, VARIANT, IRunningTask**)
    STUB_NOTIMPL(RunEx, VARIANT, LONG, LONG, BSTR, IRunningTask**)
    STUB_NOTIMPL(GetInstances, LONG, IRunningTaskCollection**)
    STUB_NOTIMPL(get_LastRunTime, DATE*)
    STUB_NOTIMPL(get_LastTaskResult, LONG*)
    STUB_NOTIMPL(get_NumberOfMissedRuns, LONG*)
    HRESULT STDMETHODCALLTYPE get_NextRunTime(DATE* out) override
    {
        HRESULT hr = ReadXml();
        return FAILED(hr) ? hr : GetValue(StoredNextRunTime(xml_, TaskStubNow(config_.dir)), out);
    }
    HRESULT STDMETHODCALLTYPE get_Xml(BSTR* out) override
    {
        if (out) *out = nullptr;
        HRESULT hr = ReadXml();
        return FAILED(hr) ? hr : GetText(xml_, out);
    }
    STUB_NOTIMPL(GetSecurityDescriptor, LONG, BSTR*)
    STUB_NOTIMPL(SetSecurityDescriptor, BSTR, LONG)
    STUB_NOTIMPL(Stop, LONG)
    STUB_NOTIMPL(GetRunTimes, const LPSYSTEMTIME, const LPSYSTEMTIME, DWORD*, LPSYSTEMTIME*)

private:
    // The record as it is when first asked for; kept from then on.
    HRESULT ReadXml()
    {
        // A task opened by name or just registered came with its XML and returns here at once.
        if (read_) return S_OK;
        HRESULT hr = ReadStoredRecord(config_.dir, name_, &xml_);
        // Only a success is remembered: a failed read is tried again on the next call, whereas a
        // record that changes or goes after a good read no longer affects this object.
        read_ = SUCCEEDED(hr);
        return hr;
    }

    StubConfig config_;
    std::wstring name_, xml_;
    bool read_;
    // Stays S_OK for a listed task, so TASKSTUB_READ_FAIL takes effect for tasks opened by name or
    // returned from registration.
    HRESULT readFault_;
};

class FolderObject : public DispObject<ITaskFolder> {
public:
    explicit FolderObject(const StubConfig& config) : config_(config) {}

    // This is the root folder, whose name and path are both a single backslash.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override { return GetText(L"\\", out); }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* out) override { return GetText(L"\\", out); }
    STUB_NOTIMPL(GetFolder, BSTR, ITaskFolder**)
    STUB_NOTIMPL(GetFolders, LONG, ITaskFolderCollection**)
    STUB_NOTIMPL(CreateFolder, BSTR, VARIANT, ITaskFolder**)
    STUB_NOTIMPL(DeleteFolder, BSTR, LONG)

    HRESULT STDMETHODCALLTYPE GetTask(BSTR path, IRegisteredTask** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (FAILED(config_.faults[STEP_GET_TASK])) return config_.faults[STEP_GET_TASK];
        std::wstring name, xml;
        HRESULT hr = CheckTaskPath(path, &name);
        if (FAILED(hr)) return hr;
        if (FAILED(hr = ReadStoredRecord(config_.dir, name, &xml))) return hr;
        return HandOut<IRegisteredTask>(new RegisteredTaskObject(config_, name, xml, InjectedReadFault(name)), out);
    }
    HRESULT STDMETHODCALLTYPE GetTasks(LONG flags, IRegisteredTaskCollection** out) override
    {
        return ListStoredTasks(config_, flags, out);
    }
    // The documentation names no flag for deleting.
    HRESULT STDMETHODCALLTYPE DeleteTask(BSTR path, LONG flags) override
    {
        std::wstring name;
        HRESULT hr = CheckTaskPath(path, &name);
        if (FAILED(hr)) return hr;
        if (flags != 0) return E_INVALIDARG;
        if (GetFileAttributesW(RecordPath(name, L".xml").c_str()) == INVALID_FILE_ATTRIBUTES) return kNotFound;
        if (FAILED(hr = InjectedDeleteFault(name))) return hr;
        if (!DeleteFileW(RecordPath(name, L".xml").c_str())) return HRESULT_FROM_WIN32(GetLastError());
        DeleteFileW(RecordPath(name, L".call.xml").c_str());
        TaskStubForgetInstances(config_.dir, name.c_str());
        return S_OK;
    }
    STUB_NOTIMPL(RegisterTask, BSTR, BSTR, LONG, VARIANT, VARIANT, TASK_LOGON_TYPE, VARIANT, IRegisteredTask**)

    HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR path, ITaskDefinition* definition, LONG flags, VARIANT user,
                                                     VARIANT password, TASK_LOGON_TYPE logonType, VARIANT sddl,
                                                     IRegisteredTask** out) override
    {
        // The returned task is optional here, so a null out is no error, unlike in GetTask.
        if (out) *out = nullptr;
        if (FAILED(config_.faults[STEP_REGISTER])) return config_.faults[STEP_REGISTER];
        std::wstring name;
        if (!definition) return E_INVALIDARG;
        HRESULT hr = CheckTaskPath(path, &name);
        if (FAILED(hr)) return hr;
        // Without a directory there is nowhere to keep the record, and the paths built below would
        // point at the drive's root.
        if (!config_.dir[0]) return kPathNotFound;
        // Has to come before the flag check, which must see the new records. With TASK_CREATE
        // alone and a "Backup.arriving" present, registering "Backup" ends in "already exists",
        // although the client found the name free just before.
        ArriveOtherRegistrations();
        hr = CheckCreationFlags(name, flags);
        if (FAILED(hr)) return hr;
        hr = CheckRegistration(definition, logonType, password, config_.dir);
        if (FAILED(hr)) return hr;
        std::wstring xml;
        // The XML is complete before a file is opened, so a definition that cannot be turned into
        // XML leaves an earlier record of the task unchanged.
        hr = BuildTaskXml(definition, name.c_str(), (flags & TASK_DISABLE) != 0, &xml);
        if (FAILED(hr)) return hr;
        // Validation goes through the same checks and builds the XML, but leaves the records
        // unwritten.
        if (!(flags & TASK_VALIDATE_ONLY)) {
            std::wstring call = BuildCallXml(path ? path : L"", flags, user, password, logonType, sddl);
            // The call record is written only after the task's own record has been; it keeps the
            // arguments of this registration beside the task.
            if (!WriteUtf16File(RecordPath(name, L".xml").c_str(), xml) ||
                !WriteUtf16File(RecordPath(name, L".call.xml").c_str(), call))
                return HRESULT_FROM_WIN32(GetLastError());
        }
        // HandOut would answer a null out with E_POINTER, although the registration has succeeded.
        if (!out) return S_OK;
        // The task gets the XML just built and needs no file, which also covers validation, where
        // none was written.
        return HandOut<IRegisteredTask>(new RegisteredTaskObject(config_, name, xml, InjectedReadFault(name)), out);
    }
    STUB_NOTIMPL(GetSecurityDescriptor, LONG, BSTR*)
    STUB_NOTIMPL(SetSecurityDescriptor, BSTR, LONG)

private:
    std::wstring RecordPath(const std::wstring& name, const wchar_t* suffix) const
    {
        // For the directory C:\t, the name Backup and the suffix ".call.xml" this gives
        // C:\t\Backup.call.xml.
        return std::wstring(config_.dir) + L"\\" + name + suffix;
    }

    // Records a test put as <name>.arriving become tasks now: another program registered them at
    // this very moment, after this program looked its names up.
    void ArriveOtherRegistrations() const
    {
        WIN32_FIND_DATAW found;
        // The "*" stands in the place of the name, so RecordPath yields the search pattern as
        // well.
        HANDLE search = FindFirstFileW(RecordPath(L"*", L".arriving").c_str(), &found);
        // No such files is the usual case and no error.
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            std::wstring arriving = found.cFileName;
            std::wstring name = arriving.substr(0, arriving.size() - wcslen(L".arriving"));
            // Without the flag to replace, the move fails if a task of that name exists: its
            // record stays, and so does the .arriving file.
            MoveFileExW(RecordPath(name, L".arriving").c_str(), RecordPath(name, L".xml").c_str(), 0);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    // An existing task needs TASK_UPDATE and a new one TASK_CREATE; TASK_CREATE_OR_UPDATE has both
    // bits (2 and 4 make 6) and passes either way.
    HRESULT CheckCreationFlags(const std::wstring& name, LONG flags) const
    {
        bool exists = GetFileAttributesW(RecordPath(name, L".xml").c_str()) != INVALID_FILE_ATTRIBUTES;
        if (exists && !(flags & TASK_UPDATE)) return kAlreadyExists;
        if (!exists && !(flags & TASK_CREATE)) return kNotFound;
        return S_OK;
    }

    StubConfig config_;
};

// ---- Service ----------------------------------------------------------------------------------

bool IsRootPath(BSTR path)
{
    // A null path, an empty one and a single backslash mean the root. path[1] is read only after a
    // backslash, so never past the end of an empty string.
    return !path || path[0] == 0 || (path[0] == L'\\' && path[1] == 0);
}

class ServiceObject : public DispObject<ITaskService> {
public:
    explicit ServiceObject(const StubConfig& config) : config_(config) {}

    HRESULT STDMETHODCALLTYPE GetFolder(BSTR path, ITaskFolder** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // A forced failure is returned ahead of the connection check, so a test sees its code even
        // on a service that is not connected.
        if (FAILED(config_.faults[STEP_GET_FOLDER])) return config_.faults[STEP_GET_FOLDER];
        if (!connected_) return kNotConnected;
        // The root is the one folder there is; another path is reported as not found.
        if (!IsRootPath(path)) return kPathNotFound;
        // Each call makes a new folder object. They share no state in memory and see each other's
        // tasks through the directory.
        return HandOut<ITaskFolder>(new FolderObject(config_), out);
    }
    STUB_NOTIMPL(GetRunningTasks, LONG, IRunningTaskCollection**)
    HRESULT STDMETHODCALLTYPE NewTask(DWORD flags, ITaskDefinition** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (FAILED(config_.faults[STEP_NEW_TASK])) return config_.faults[STEP_NEW_TASK];
        // As in GetFolder, Connect must have succeeded before.
        if (!connected_) return kNotConnected;
        if (flags != 0) return E_INVALIDARG;
        return HandOut<ITaskDefinition>(new DefinitionObject(config_), out);
    }
    // Any server, user, domain and password are accepted: the stand-in is always local.
    HRESULT STDMETHODCALLTYPE Connect(VARIANT, VARIANT, VARIANT, VARIANT) override
    {
        // A forced failure leaves connected_ as it was, so on a first attempt GetFolder and
        // NewTask go on refusing.
        if (FAILED(config_.faults[STEP_CONNECT])) return config_.faults[STEP_CONNECT];
        connected_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL* out) override
    {
        return GetValue(connected_ ? VARIANT_TRUE : VARIANT_FALSE, out);
    }
    STUB_NOTIMPL(get_TargetServer, BSTR*)
    STUB_NOTIMPL(get_ConnectedUser, BSTR*)
    STUB_NOTIMPL(get_ConnectedDomain, BSTR*)
    HRESULT STDMETHODCALLTYPE get_HighestVersion(DWORD* out) override { return GetValue(0x00010002, out); }

private:
    StubConfig config_;
    // Set by Connect and not reset, so a service once connected stays so for its lifetime.
    bool connected_ = false;
};

}  // namespace

// Does not look at the record, so it succeeds for a task that has been deleted meanwhile; the
// error appears at the first property that needs the XML.
HRESULT NewListedTask(const StubConfig& config, const std::wstring& name, IRegisteredTask** out)
{
    return HandOut<IRegisteredTask>(new RegisteredTaskObject(config, name), out);
}

HRESULT NewTaskService(const StubConfig& config, REFIID iid, void** out)
{
    // Born with one reference. QueryInterface adds the caller's on success, and the Release below
    // drops the first, so an interface that is not supported destroys the object instead of
    // leaking it.
    ServiceObject* service = new ServiceObject(config);
    HRESULT hr = service->QueryInterface(iid, out);
    service->Release();
    return hr;
}
