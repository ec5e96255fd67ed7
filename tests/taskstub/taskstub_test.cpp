// The Task Scheduler stand-in, driven the way the calendar program and its VBScript drive the real one.
#include "schedule/com_ref.h"
#include "taskstub_client.h"
#include "harness/run_program.h"
#include "harness/register_task.h"
#include "harness/task_records.h"

#include <gtest/gtest.h>
#include <oleauto.h>
#include <taskschd.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include "harness/bstr.h"

namespace {

// {0F87369F-A4E5-4CFC-BD3E-73E6154572DD}
const CLSID kTaskScheduler = {0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};
// HRESULT_FROM_WIN32 puts the Win32 code into the low half of 0x80070000: ERROR_ALREADY_EXISTS is
// 183, so this is 0x800700B7.
HRESULT const kAlreadyExists = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
HRESULT const kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
// The literal is above LONG_MAX and so unsigned; the cast makes it the negative HRESULT that the
// calls return.
HRESULT const kMissingNode = static_cast<HRESULT>(0x80041319L);
// Counted in wchar_t, so each buffer of this size takes 32 KB; they are static to stay off the
// stack.
size_t const kXmlRoom = 16384;

// An empty text is not the same as an omitted argument: the call record shows VARTYPE 8 for this
// one and 10 for Omitted(). The caller owns the BSTR and must call VariantClear.
VARIANT EmptyText()
{
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocString(L"");
    return value;
}

// What one registration puts into the definition; an empty text is not set at all.
struct TaskValues {
    // When this is "", RegisterAlert skips the setter, so the definition reaches registration with
    // no start boundary.
    const wchar_t* startBoundary;
    const wchar_t* path;
    const wchar_t* arguments;
    // When false, the actions collection stays empty, and path and arguments are not used.
    bool createAction;
};
// The arguments hold all five characters that XML escapes, so the record shows whether each is
// escaped and decoded; the path has a space.
TaskValues const kAlert = {L"2026-12-24T18:00:00", L"C:\\some dir\\Calendar.exe",
                           L"-18:00 -Buy \"bread\" & <milk> 'now'", true};

struct StepResult {
    // Uses the step names of TASKSTUB_FAIL, so a test can compare it directly with the step it
    // made fail.
    const wchar_t* failedStep;  // nullptr when every step succeeded
    HRESULT hr;
};

// Sets only what the alert needs. Battery rules, time limit and the rest stay at the new
// definition's defaults, which RecordsTheTaskAsTaskSchedulerXml then expects in the record. The
// three references end with the function, while the definition keeps its parts.
void FillDefinition(ITaskDefinition* definition)
{
    ComRef<IRegistrationInfo> info;
    ComRef<IPrincipal> principal;
    ComRef<ITaskSettings> settings;
    definition->get_RegistrationInfo(info.Put());
    info->put_Description(Bstr(L"Start Alert at a certain time"));
    info->put_Author(Bstr(L"Orvanta"));
    definition->get_Principal(principal.Put());
    principal->put_LogonType(TASK_LOGON_INTERACTIVE_TOKEN);
    definition->get_Settings(settings.Put());
    settings->put_Enabled(VARIANT_TRUE);
    settings->put_StartWhenAvailable(VARIANT_TRUE);
    settings->put_Hidden(VARIANT_FALSE);
    settings->put_DeleteExpiredTaskAfter(Bstr(L"PT10M"));
}

// The registration sequence of the program's COM method; reports the first step that failed.
StepResult RegisterAlert(const wchar_t* name, LONG flags, const TaskValues& values)
{
    // The ComRef locals release their objects on every return, so a failure at any step leaves no
    // live object behind; the leak test counts on that.
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
    ComRef<ITaskDefinition> definition;
    HRESULT hr =
        CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid());
    if (FAILED(hr)) return {L"CreateInstance", hr};
    // Four VT_EMPTY arguments mean the local computer and the current user. They own nothing, so
    // none is cleared.
    VARIANT none;
    VariantInit(&none);
    // Connect has to come before GetFolder and NewTask, which otherwise fail with 0x800704E3.
    if (FAILED(hr = service->Connect(none, none, none, none))) return {L"Connect", hr};
    if (FAILED(hr = service->GetFolder(Bstr(L"\\"), folder.Put()))) return {L"GetFolder", hr};
    if (FAILED(hr = service->NewTask(0, definition.Put()))) return {L"NewTask", hr};
    FillDefinition(definition.Get());

    ComRef<ITriggerCollection> triggers;
    ComRef<ITrigger> trigger;
    ComRef<ITimeTrigger> timeTrigger;
    definition->get_Triggers(triggers.Put());
    if (FAILED(hr = triggers->Create(TASK_TRIGGER_TIME, trigger.Put()))) return {L"CreateTrigger", hr};
    // Create returns the base interface; this adds a second reference to the same trigger, which
    // timeTrigger releases by itself.
    trigger->QueryInterface(__uuidof(ITimeTrigger), timeTrigger.PutVoid());
    if (values.startBoundary[0]) timeTrigger->put_StartBoundary(Bstr(values.startBoundary));
    // Fixed for every caller: eight hours after kAlert's start, from 18:00 on the 24th to 02:00 on
    // the 25th.
    timeTrigger->put_EndBoundary(Bstr(L"2026-12-25T02:00:00"));

    ComRef<IActionCollection> actions;
    ComRef<IAction> action;
    ComRef<IExecAction> exec;
    definition->get_Actions(actions.Put());
    if (values.createAction) {
        if (FAILED(hr = actions->Create(TASK_ACTION_EXEC, action.Put()))) return {L"CreateAction", hr};
        // Path and Arguments belong to IExecAction and cannot be reached through IAction.
        action->QueryInterface(__uuidof(IExecAction), exec.PutVoid());
        if (values.path[0]) exec->put_Path(Bstr(values.path));
        exec->put_Arguments(Bstr(values.arguments));
    }

    VARIANT user = EmptyText(), password = EmptyText(), sddl = EmptyText();
    ComRef<IRegisteredTask> registered;
    hr = folder->RegisterTaskDefinition(Bstr(name), definition.Get(), flags, user, password,
                                        TASK_LOGON_INTERACTIVE_TOKEN, sddl, registered.Put());
    // The VARIANTs were passed by value and still belong to this function. They are cleared before
    // the result is judged, so a refused registration frees them too.
    VariantClear(&user);
    VariantClear(&password);
    VariantClear(&sddl);
    if (FAILED(hr)) return {L"RegisterTaskDefinition", hr};
    return {nullptr, S_OK};
}

class TaskStubTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scheduler_.Ok()); }

    // Reads the record from disk on each call, so it shows what is stored at that moment. The two
    // marks tell a task that has no readable record from a record that lacks the element; entities
    // come back decoded.
    std::wstring Field(const wchar_t* name, const wchar_t* path)
    {
        // Shared by all calls and overwritten by each; the returned string is a copy and stays
        // valid.
        static wchar_t xml[kXmlRoom];
        wchar_t text[1024];
        if (!ReadTaskRecord(dir_, name, xml, kXmlRoom)) return L"<no record>";
        return XmlElementText(xml, path, text, 1024) ? text : L"<absent>";
    }
    // Same as Field, but on the arguments of the last registration under that name instead of the
    // task itself.
    std::wstring CallField(const wchar_t* name, const wchar_t* path)
    {
        static wchar_t xml[kXmlRoom];
        wchar_t text[1024];
        if (!ReadRegistrationRecord(dir_, name, xml, kXmlRoom)) return L"<no record>";
        return XmlElementText(xml, path, text, 1024) ? text : L"<absent>";
    }

    // Must stay declared before dll_ and dir_: members are initialised in the order of
    // declaration, and both take their pointer from this object.
    InProcessScheduler scheduler_;
    const wchar_t* const dll_ = scheduler_.DllPath();
    const wchar_t* const dir_ = scheduler_.Dir();
};

struct FieldCase {
    const wchar_t* path;
    const wchar_t* expected;
};

TEST_F(TaskStubTest, RecordsTheTaskAsTaskSchedulerXml)
{
    // The name is passed without a backslash, while the record's URI is expected with one.
    StepResult result = RegisterAlert(L"20261224180000", TASK_CREATE_OR_UPDATE, kAlert);
    ASSERT_EQ(nullptr, result.failedStep) << std::hex << result.hr;

    // Three kinds of expectation: values that RegisterAlert set, defaults it never touched (both
    // battery settings, PT72H), and parts it never set, which must be absent and not written as
    // empty elements.
    FieldCase const cases[] = {
        {L"RegistrationInfo/Author", L"Orvanta"},
        {L"RegistrationInfo/Description", L"Start Alert at a certain time"},
        {L"RegistrationInfo/URI", L"\\20261224180000"},
        {L"Triggers/TimeTrigger/StartBoundary", L"2026-12-24T18:00:00"},
        {L"Triggers/TimeTrigger/EndBoundary", L"2026-12-25T02:00:00"},
        {L"Triggers/TimeTrigger/Enabled", L"true"},
        {L"Triggers/TimeTrigger@id", L"<absent>"},
        {L"Triggers/TimeTrigger/ExecutionTimeLimit", L"<absent>"},
        {L"Principals/Principal/LogonType", L"InteractiveToken"},
        {L"Settings/Enabled", L"true"},
        {L"Settings/StartWhenAvailable", L"true"},
        {L"Settings/Hidden", L"false"},
        {L"Settings/DeleteExpiredTaskAfter", L"PT10M"},
        {L"Settings/DisallowStartIfOnBatteries", L"true"},
        {L"Settings/StopIfGoingOnBatteries", L"true"},
        {L"Settings/ExecutionTimeLimit", L"PT72H"},
        {L"Actions@Context", L"Author"},
        {L"Actions/Exec/Command", kAlert.path},
        {L"Actions/Exec/Arguments", kAlert.arguments},
        {L"Actions/Exec/WorkingDirectory", L"<absent>"},
    };
    for (const FieldCase& c : cases) EXPECT_EQ(std::wstring(c.expected), Field(L"20261224180000", c.path)) << c.path;

    static wchar_t xml[kXmlRoom];
    ASSERT_TRUE(ReadTaskRecord(dir_, L"20261224180000", xml, kXmlRoom));
    // Field decodes entities and would give the same text whether or not it had been escaped
    // properly, so this looks at the raw XML.
    EXPECT_NE(nullptr, wcsstr(xml, L"&quot;bread&quot; &amp; &lt;milk&gt; &apos;now&apos;")) << "text not escaped";
}

TEST_F(TaskStubTest, RecordsTheRegistrationArguments)
{
    ASSERT_EQ(nullptr, RegisterAlert(L"20261224180000", TASK_CREATE_OR_UPDATE, kAlert).failedStep);

    // Flags 6 is TASK_CREATE (2) with TASK_UPDATE (4), type 8 is VT_BSTR, and logon type 3 is
    // TASK_LOGON_INTERACTIVE_TOKEN. The path is kept as the caller wrote it.
    FieldCase const cases[] = {
        {L"Registration/Path", L"20261224180000"}, {L"Registration/Flags", L"6"},
        {L"Registration/UserType", L"8"},          {L"Registration/User", L""},
        {L"Registration/PasswordType", L"8"},      {L"Registration/LogonType", L"3"},
        {L"Registration/SddlType", L"8"},          {L"Registration/Sddl", L""},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(std::wstring(c.expected), CallField(L"20261224180000", c.path)) << c.path;
}

TEST_F(TaskStubTest, CreationFlagsDecideOverAnExistingName)
{
    struct Case {
        const wchar_t* name;
        LONG flags;
        HRESULT expected;
    };
    // The cases run in order against one store. The refused TASK_CREATE must leave the task in
    // place for the updates after it, "\existing" must name the same task as "existing", and
    // "fresh" was never registered, so there is nothing to update.
    Case const cases[] = {
        {L"existing", TASK_CREATE, kAlreadyExists}, {L"existing", TASK_CREATE_OR_UPDATE, S_OK},
        {L"existing", TASK_UPDATE, S_OK},           {L"\\existing", TASK_CREATE, kAlreadyExists},
        {L"fresh", TASK_UPDATE, kFileNotFound},
    };
    ASSERT_EQ(nullptr, RegisterAlert(L"existing", TASK_CREATE, kAlert).failedStep);
    for (const Case& c : cases) {
        StepResult result = RegisterAlert(c.name, c.flags, kAlert);
        EXPECT_EQ(c.expected, result.hr) << c.name << " flags " << c.flags;
    }
}

TEST_F(TaskStubTest, RefusesADefinitionWithoutRequiredParts)
{
    struct Case {
        const wchar_t* what;
        TaskValues values;
    };
    // Each case takes exactly one part away from kAlert, so the refusal can only come from that
    // part.
    Case const cases[] = {
        {L"no action", {kAlert.startBoundary, kAlert.path, kAlert.arguments, false}},
        {L"no program path", {kAlert.startBoundary, L"", kAlert.arguments, true}},
        {L"no start boundary", {L"", kAlert.path, kAlert.arguments, true}},
    };
    for (const Case& c : cases) {
        StepResult result = RegisterAlert(L"incomplete", TASK_CREATE_OR_UPDATE, c.values);
        EXPECT_EQ(kMissingNode, result.hr) << c.what;
        // A refusal must write nothing. The cases share one name, so a record left by any of them
        // would show here.
        EXPECT_EQ(std::wstring(L"<no record>"), Field(L"incomplete", L"Task")) << c.what;
    }
}

TEST_F(TaskStubTest, GetTaskAndDeleteTaskUseTheRecord)
{
    ASSERT_EQ(nullptr, RegisterAlert(L"20261224180000", TASK_CREATE_OR_UPDATE, kAlert).failedStep);
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
    ComRef<IRegisteredTask> task;
    VARIANT none;
    VariantInit(&none);
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid()));
    ASSERT_HRESULT_SUCCEEDED(service->Connect(none, none, none, none));
    ASSERT_HRESULT_SUCCEEDED(service->GetFolder(Bstr(L"\\"), folder.Put()));

    // Registered without the leading backslash and found with it: both forms lead to the same
    // record.
    ASSERT_HRESULT_SUCCEEDED(folder->GetTask(Bstr(L"\\20261224180000"), task.Put()));
    BSTR xml = nullptr;
    // The caller owns the returned BSTR, hence the SysFreeString below.
    ASSERT_HRESULT_SUCCEEDED(task->get_Xml(&xml));
    static wchar_t stored[kXmlRoom];
    ASSERT_TRUE(ReadTaskRecord(dir_, L"20261224180000", stored, kXmlRoom));
    // Both sides become std::wstring so that the texts are compared and not the pointers.
    EXPECT_EQ(std::wstring(stored), std::wstring(xml));
    SysFreeString(xml);

    EXPECT_EQ(kFileNotFound, folder->GetTask(Bstr(L"19991231235900"), task.Put()));
    EXPECT_HRESULT_SUCCEEDED(folder->DeleteTask(Bstr(L"20261224180000"), 0));
    // The same folder object found this task a moment ago, so the look-up must go to the store
    // each time and not to a remembered list.
    EXPECT_EQ(kFileNotFound, folder->GetTask(Bstr(L"20261224180000"), task.Put()));
    // Deleting a task that is already gone is an error, not a silent success.
    EXPECT_EQ(kFileNotFound, folder->DeleteTask(Bstr(L"20261224180000"), 0));
}

// An injected GetTask fault refuses every look-up by name, of a stored task and of a free name
// alike, so that neither reads as free; the registration itself still works.
TEST_F(TaskStubTest, InjectedGetTaskFaultRefusesEveryLookUp)
{
    ASSERT_EQ(nullptr, RegisterAlert(L"20261224180000", TASK_CREATE_OR_UPDATE, kAlert).failedStep);
    // Set after the registration, so that a stored task exists, and before OpenRootTaskFolder
    // makes the service object that reads it.
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", L"GetTask=80070005");
    {
        // The inner block releases these references before the live count at the end of the test
        // is taken.
        ComRef<ITaskService> service;
        ComRef<ITaskFolder> folder;
        ComRef<IRegisteredTask> task;
        ASSERT_HRESULT_SUCCEEDED(OpenRootTaskFolder(service, folder));
        EXPECT_EQ(E_ACCESSDENIED, folder->GetTask(Bstr(L"20261224180000"), task.Put()));
        EXPECT_EQ(E_ACCESSDENIED, folder->GetTask(Bstr(L"19991231235900"), task.Put()));
        EXPECT_FALSE(task);
    }
    // The fault is still set here. It does no harm because RegisterAlert never calls GetTask, and
    // TASK_CREATE succeeds because the name is new.
    EXPECT_EQ(nullptr, RegisterAlert(L"20261224180000-2", TASK_CREATE, kAlert).failedStep);
    // NULL removes the variable. The environment belongs to the whole process, so a setting left
    // behind could reach later service objects.
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    EXPECT_EQ(0, TaskStubLiveObjectsInProcess());
}

TEST_F(TaskStubTest, InjectedFaultFailsItsStepAndLeaksNothing)
{
    struct Case {
        const wchar_t* setting;
        const wchar_t* step;
        HRESULT hr;
    };
    // One case for each step, in the order RegisterAlert takes them, so each failure leaves with
    // more objects open than the one before. The codes also vary in form, with and without 0x and
    // in lower case, and the last case puts an unknown step first to show that the entry after the
    // ';' is still read.
    Case const cases[] = {
        {L"CreateInstance=80040154", L"CreateInstance", static_cast<HRESULT>(0x80040154L)},
        {L"Connect=80070005", L"Connect", E_ACCESSDENIED},
        {L"GetFolder=0x80070003", L"GetFolder", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {L"NewTask=8007000e", L"NewTask", E_OUTOFMEMORY},
        {L"CreateTrigger=80004001", L"CreateTrigger", E_NOTIMPL},
        {L"CreateAction=80070057", L"CreateAction", E_INVALIDARG},
        {L"Bogus=1;RegisterTaskDefinition=80041318", L"RegisterTaskDefinition", static_cast<HRESULT>(0x80041318L)},
    };
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"TASKSTUB_FAIL", c.setting);
        StepResult result = RegisterAlert(L"faulty", TASK_CREATE_OR_UPDATE, kAlert);
        // Fatal, because the next line compares a std::wstring with this pointer, which must not
        // be null.
        ASSERT_NE(nullptr, result.failedStep) << c.setting;
        EXPECT_EQ(std::wstring(c.step), result.failedStep) << c.setting;
        EXPECT_EQ(c.hr, result.hr) << c.setting;
        EXPECT_EQ(std::wstring(L"<no record>"), Field(L"faulty", L"Task")) << c.setting;
        // RegisterAlert has returned and dropped its references, so anything above zero is an
        // object leaked on that step's failure path.
        EXPECT_EQ(0, TaskStubLiveObjectsInProcess()) << c.setting;
        EXPECT_EQ(0, LiveObjectsInFile(dir_)) << c.setting;
    }
}

TEST_F(TaskStubTest, CountsLiveObjectsInProcessAndFile)
{
    ComRef<ITaskService> service;
    ComRef<ITaskDefinition> definition;
    VARIANT none;
    VariantInit(&none);
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid()));
    // Only the service exists so far.
    EXPECT_EQ(1, TaskStubLiveObjectsInProcess());
    EXPECT_EQ(1, LiveObjectsInFile(dir_));
    service->Connect(none, none, none, none);
    ASSERT_HRESULT_SUCCEEDED(service->NewTask(0, definition.Put()));
    // The definition owns its registration info, principal, settings, triggers and actions.
    EXPECT_EQ(7, TaskStubLiveObjectsInProcess());
    // The seven were the service, the definition and its five parts. The service goes first here,
    // so the definition has to outlive the object that made it.
    service.Reset();
    definition.Reset();
    EXPECT_EQ(0, TaskStubLiveObjectsInProcess());
    EXPECT_EQ(0, LiveObjectsInFile(dir_));
}

TEST_F(TaskStubTest, NewDefinitionHasTheTaskSchedulerDefaults)
{
    ComRef<ITaskService> service;
    ComRef<ITaskDefinition> definition;
    ComRef<ITaskSettings> settings;
    VARIANT none;
    VariantInit(&none);
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid()));
    service->Connect(none, none, none, none);
    ASSERT_HRESULT_SUCCEEDED(service->NewTask(0, definition.Put()));
    ASSERT_HRESULT_SUCCEEDED(definition->get_Settings(settings.Put()));

    struct Case {
        const char* name;
        // A pointer to a member function lets one loop call every VARIANT_BOOL getter through the
        // interface.
        HRESULT (STDMETHODCALLTYPE ITaskSettings::*getter)(VARIANT_BOOL*);
        VARIANT_BOOL expected;
    };
    Case const cases[] = {
        {"AllowDemandStart", &ITaskSettings::get_AllowDemandStart, VARIANT_TRUE},
        {"StopIfGoingOnBatteries", &ITaskSettings::get_StopIfGoingOnBatteries, VARIANT_TRUE},
        {"DisallowStartIfOnBatteries", &ITaskSettings::get_DisallowStartIfOnBatteries, VARIANT_TRUE},
        {"AllowHardTerminate", &ITaskSettings::get_AllowHardTerminate, VARIANT_TRUE},
        {"StartWhenAvailable", &ITaskSettings::get_StartWhenAvailable, VARIANT_FALSE},
        {"RunOnlyIfNetworkAvailable", &ITaskSettings::get_RunOnlyIfNetworkAvailable, VARIANT_FALSE},
        {"Enabled", &ITaskSettings::get_Enabled, VARIANT_TRUE},
        {"Hidden", &ITaskSettings::get_Hidden, VARIANT_FALSE},
        {"RunOnlyIfIdle", &ITaskSettings::get_RunOnlyIfIdle, VARIANT_FALSE},
        {"WakeToRun", &ITaskSettings::get_WakeToRun, VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that succeeds without
        // writing its result is caught.
        VARIANT_BOOL value = 42;
        // The inner parentheses are required: a call binds tighter than ->*.
        EXPECT_HRESULT_SUCCEEDED((settings.Get()->*c.getter)(&value)) << c.name;
        EXPECT_EQ(c.expected, value) << c.name;
    }
    // Apart from the table because its getter takes an INT and does not fit the member pointer
    // type.
    INT priority = 0;
    settings->get_Priority(&priority);
    EXPECT_EQ(7, priority);
}

// ---- IDispatch, as scripts reach the service ----------------------------------------------------

HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* args, UINT count, VARIANT* result)
{
    // Late binding as a script does it: the name is turned into an id first, and an unknown name
    // returns that error without reaching Invoke.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Automation requires the value of a property put to be passed as a named argument with this
    // id. Other calls pass no named arguments, including those that combine DISPATCH_METHOD with
    // DISPATCH_PROPERTYGET.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params = {args, flags == DISPATCH_PROPERTYPUT ? &put : nullptr, count,
                         flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

// The automation convention for an argument left out between commas: VT_ERROR (10) with
// DISP_E_PARAMNOTFOUND. It owns nothing and needs no clearing.
VARIANT Omitted()
{
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_ERROR;
    V_ERROR(&value) = DISP_E_PARAMNOTFOUND;
    return value;
}

VARIANT Int(LONG number)
{
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_I4;
    V_I4(&value) = number;
    return value;
}

// Borrows the pointer without AddRef, so the result must not be passed to VariantClear: that would
// release a reference the caller still holds.
VARIANT Dispatch(IDispatch* object)
{
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_DISPATCH;
    V_DISPATCH(&value) = object;
    return value;
}

// Gets the object that a property or method returns; it must come back as VT_DISPATCH.
HRESULT GetReturnedObject(IDispatch* from, const wchar_t* name, WORD flags, VARIANT* args, UINT count,
                          ComRef<IDispatch>* out)
{
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = CallByName(from, name, flags, args, count, &result);
    if (FAILED(hr)) return hr;
    // A result of another type may own memory, so it is cleared before the mismatch is reported.
    if (V_VT(&result) != VT_DISPATCH) {
        VariantClear(&result);
        return DISP_E_TYPEMISMATCH;
    }
    *out->Put() = V_DISPATCH(&result);
    // The result is deliberately not cleared: its reference has moved into out, which releases it.
    return S_OK;
}

TEST_F(TaskStubTest, DispatchCallsPadOmittedArgumentsAndReturnDispatchObjects)
{
    ComRef<IDispatch> service, folder, definition, actions, action;
    // Asks for IDispatch from the start, so everything below goes through names, as in a script.
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, service.PutVoid()));
    ASSERT_HRESULT_SUCCEEDED(CallByName(service.Get(), L"Connect", DISPATCH_METHOD, nullptr, 0, nullptr));
    VARIANT root;
    VariantInit(&root);
    V_VT(&root) = VT_BSTR;
    V_BSTR(&root) = SysAllocString(L"\\");
    ASSERT_HRESULT_SUCCEEDED(GetReturnedObject(service.Get(), L"GetFolder", DISPATCH_METHOD, &root, 1, &folder));
    VariantClear(&root);
    // Serves twice: as the flags of NewTask and as TASK_ACTION_EXEC (0) for Create. A VT_I4 owns
    // nothing, so it can be reused.
    VARIANT zero = Int(0);
    ASSERT_HRESULT_SUCCEEDED(GetReturnedObject(service.Get(), L"NewTask", DISPATCH_METHOD, &zero, 1, &definition));
    // Both flags together, because a script's expression does not tell reading a property from
    // calling a method without arguments.
    ASSERT_HRESULT_SUCCEEDED(
        GetReturnedObject(definition.Get(), L"Actions", DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0, &actions));
    ASSERT_HRESULT_SUCCEEDED(GetReturnedObject(actions.Get(), L"Create", DISPATCH_METHOD, &zero, 1, &action));
    VARIANT path;
    VariantInit(&path);
    V_VT(&path) = VT_BSTR;
    V_BSTR(&path) = SysAllocString(kAlert.path);
    ASSERT_HRESULT_SUCCEEDED(CallByName(action.Get(), L"Path", DISPATCH_PROPERTYPUT, &path, 1, nullptr));
    VariantClear(&path);

    // RegisterTaskDefinition(name, definition, 6, , , 3) as a script writes it: last argument first.
    VARIANT args[6] = {Int(3), Omitted(), Omitted(), Int(6), Dispatch(definition.Get()), {}};
    // Invoke takes arguments in reverse: args[5] is the name, args[4] the definition, args[3] the
    // flags 6, args[2] and args[1] the omitted user and password, args[0] the logon type 3.
    V_VT(&args[5]) = VT_BSTR;
    V_BSTR(&args[5]) = SysAllocString(L"scripted");
    HRESULT hr = CallByName(folder.Get(), L"RegisterTaskDefinition", DISPATCH_METHOD, args, 6, nullptr);
    // The only element that owns anything; it is cleared before the assertion so that a failure
    // does not leak it. The definition in args[4] is borrowed.
    VariantClear(&args[5]);
    ASSERT_HRESULT_SUCCEEDED(hr);
    EXPECT_EQ(std::wstring(kAlert.path), Field(L"scripted", L"Actions/Exec/Command"));
    EXPECT_EQ(std::wstring(L"10"), CallField(L"scripted", L"Registration/UserType"));
    EXPECT_EQ(std::wstring(L"10"), CallField(L"scripted", L"Registration/SddlType"));
    // All five references have to go before the count; any one still held would keep it above
    // zero.
    service.Reset();
    folder.Reset();
    definition.Reset();
    actions.Reset();
    action.Reset();
    EXPECT_EQ(0, TaskStubLiveObjectsInProcess());
}

// ---- Across processes: the machine-wide registration and Wine's own script host ----------------

// No WScript.Quit: on Wine it ends the host without releasing the script's objects.
char const kScript[] = "Set service = CreateObject(\"Schedule.Service\")\r\n"
                       "call service.Connect()\r\n"
                       "Set rootFolder = service.GetFolder(\"\\\")\r\n"
                       "Set taskDefinition = service.NewTask(0)\r\n"
                       "Set regInfo = taskDefinition.RegistrationInfo\r\n"
                       "regInfo.Description = \"Start Alert at a certain time\"\r\n"
                       "regInfo.Author = \"Orvanta\"\r\n"
                       "Set principal = taskDefinition.Principal\r\n"
                       "principal.LogonType = 3\r\n"
                       "Set settings = taskDefinition.Settings\r\n"
                       "settings.Enabled = True\r\n"
                       "settings.StartWhenAvailable = True\r\n"
                       "settings.Hidden = False\r\n"
                       "settings.DeleteExpiredTaskAfter = \"PT10M\"\r\n"
                       "settings.ExecutionTimeLimit = \"PT0S\"\r\n"
                       "settings.MultipleInstances = 0\r\n"
                       "Set triggers = taskDefinition.Triggers\r\n"
                       "Set trigger = triggers.Create(1)\r\n"
                       "trigger.StartBoundary = \"2026-12-24T18:00:00\"\r\n"
                       "trigger.EndBoundary = \"2026-12-25T02:00:00\"\r\n"
                       "trigger.ExecutionTimeLimit = \"PT5M\"\r\n"
                       "trigger.Id = \"TimeTriggerId\"\r\n"
                       "trigger.Enabled = True\r\n"
                       "Set Action = taskDefinition.Actions.Create( 0 )\r\n"
                       "Action.Path = \"C:\\some dir\\Calendar.exe\"\r\n"
                       "Action.Arguments = \"-18:00 -Buy \"\"bread\"\"\"\r\n"
                       "call rootFolder.RegisterTaskDefinition( _\r\n"
                       "\"20261224180000\", taskDefinition, 6, , , 3)\r\n";

// Registers the DLL machine-wide for this test and restores the earlier state afterwards,
// unless the test run registered it already.
class MachineWideRegistration {
public:
    // Initialisation follows the order of the members, so the earlier state is asked for before
    // the registration changes it. Swapped, wasRegistered_ would be true after any successful
    // registration and the destructor would never undo it.
    explicit MachineWideRegistration(const wchar_t* dll)
        : dll_(dll), wasRegistered_(TaskStubIsRegisteredMachineWide(dll)), ok_(TaskStubRegisterMachineWide(dll))
    {
    }
    ~MachineWideRegistration()
    {
        if (!wasRegistered_) TaskStubUnregisterMachineWide(dll_);
    }
    bool Ok() const { return ok_; }

private:
    // Not copied: the string must outlive this object.
    const wchar_t* dll_;
    bool wasRegistered_;
    bool ok_;
};

// Gives the program's exit code, or the start error with the top bit set: error 2 becomes
// 0x80000002. A program that never started therefore cannot pass for exit code 0.
DWORD RunAndWait(wchar_t* commandLine)
{
    ui::ProgramRun run = ui::RunProgram(commandLine);
    return run.started ? (DWORD)run.exitCode : run.error | 0x80000000u;
}

TEST_F(TaskStubTest, WineScriptHostRegistersThroughTheStandIn)
{
    // The script host is another process, which a class factory registered only in this one does
    // not serve, so the class has to be found through HKLM.
    MachineWideRegistration registration(dll_);
    ASSERT_TRUE(registration.Ok());
    wchar_t scriptPath[MAX_PATH * 2];
    swprintf(scriptPath, MAX_PATH * 2, L"%ls\\register.vbs", dir_);
    HANDLE file = CreateFileW(scriptPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    // Minus one leaves the terminating null out of the script file.
    WriteFile(file, kScript, sizeof(kScript) - 1, &written, nullptr);
    // The file was opened with no sharing, so the script host could not read it while this handle
    // is open.
    CloseHandle(file);

    wchar_t commandLine[MAX_PATH * 3];
    // With //B the host shows no error boxes or prompts, which would otherwise hold up the test
    // run; the quotes keep a path with spaces in one piece.
    swprintf(commandLine, MAX_PATH * 3, L"wscript.exe //B \"%ls\"", scriptPath);
    EXPECT_EQ(0u, RunAndWait(commandLine));

    // The script sets numbers and the record holds names: LogonType 3 is InteractiveToken,
    // MultipleInstances 0 is Parallel. The doubled quotes of VBScript arrive as single ones around
    // bread.
    FieldCase const cases[] = {
        {L"RegistrationInfo/Author", L"Orvanta"},
        {L"Principals/Principal/LogonType", L"InteractiveToken"},
        {L"Settings/DeleteExpiredTaskAfter", L"PT10M"},
        {L"Settings/ExecutionTimeLimit", L"PT0S"},
        {L"Settings/MultipleInstancesPolicy", L"Parallel"},
        {L"Triggers/TimeTrigger@id", L"TimeTriggerId"},
        {L"Triggers/TimeTrigger/StartBoundary", L"2026-12-24T18:00:00"},
        {L"Triggers/TimeTrigger/ExecutionTimeLimit", L"PT5M"},
        {L"Actions/Exec/Command", L"C:\\some dir\\Calendar.exe"},
        {L"Actions/Exec/Arguments", L"-18:00 -Buy \"bread\""},
    };
    for (const FieldCase& c : cases) EXPECT_EQ(std::wstring(c.expected), Field(L"20261224180000", c.path)) << c.path;
    EXPECT_EQ(std::wstring(L"3"), CallField(L"20261224180000", L"Registration/LogonType"));
    // The objects lived in the script host, so this process's own count would not show them. The
    // file keeps the last count written there, which is zero only if the host released everything
    // before it ended.
    EXPECT_EQ(0, LiveObjectsInFile(dir_));
}

}  // namespace
