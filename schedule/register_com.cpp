#include "register_com.h"

#include <windows.h>
#include <taskschd.h>

#include "alert_arguments.h"
#include "calendar_interfaces.h"
#include "com_ref.h"
#include "logon_trigger.h"
#include "series_triggers.h"
#include "task_service.h"
#include "app/app_state.h"
#include "common/bounded_format.h"

const char TASK_REGISTERED_TEXT[] = "Task registered successfully.\n";
const char CREATE_ALERT_CAPTION[] = "Create Alert";
static const char COM_INIT_FAILED[] = "Failed to initialize COM library. Error: %x\n";
static const char SECURITY_FAILED[] = "Failed to initialize security. Error: %x\n";
static const char INSTANCE_FAILED[] = "Failed to create an instance of the Task Scheduler. Error: %x\n";
static const char CONNECT_FAILED[] = "Failed to connect to the Task Scheduler. Error: %x\n";
static const char FOLDER_FAILED[] = "Failed to get the root folder. Error: %x\n";
static const char DEFINITION_FAILED[] = "Failed to create a new task definition. Error: %x\n";
static const char TRIGGER_FAILED[] = "Failed to create a trigger. Error: %x\n";
static const char ACTION_FAILED[] = "Failed to create an action. Error: %x\n";
static const char REGISTER_FAILED[] = "Failed to register the task. Error: %x\n";
static const char REGISTER_FAILED_CAPTION[] = "Register Task";
static const char NAME_LOOKUP_FAILED[] = "Failed to look up which task names are taken. Error: %x\n";
static const char NAME_LOOKUP_FAILED_CAPTION[] = "GetTask";

static const wchar_t DELETE_EXPIRED_AFTER[] = L"PT10M";
static const wchar_t NO_TIME_LIMIT[] = L"PT0S";

// The interfaces of one registration, in the order they are obtained.
struct Registration {
    ComApartment apartment;  // left last, after every interface is released
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
    ComRef<ITaskDefinition> definition;
    ComRef<ITriggerCollection> triggers;
    ComRef<ITrigger> trigger;
    ComRef<IActionCollection> actions;
    ComRef<IAction> action;
};

static void ReleaseInterfaces(Registration& r)
{
    r.action.Reset();
    r.actions.Reset();
    r.trigger.Reset();
    r.triggers.Reset();
    r.definition.Reset();
    r.folder.Reset();
    r.service.Reset();
}

static void ShowFailure(HWND owner, const char* format, const char* caption, HRESULT hr)
{
    char text[200] = {};
    FormatA(text, sizeof(text), format, (unsigned)hr);
    MessageBoxA(owner, text, caption, MB_OK | MB_ICONERROR);
}

static HRESULT JoinApartment(Registration& r)
{
    return r.apartment.Join();
}

static HRESULT InitializeSecurity(Registration&)
{
    return InitializeTaskSecurity();
}

static HRESULT CreateService(Registration& r)
{
    return CreateTaskService(r.service);
}

static HRESULT ConnectService(Registration& r)
{
    return ConnectTaskService(r.service.Get());
}

static HRESULT GetRootFolder(Registration& r)
{
    return GetRootTaskFolder(r.service.Get(), r.folder);
}

static HRESULT NewDefinition(Registration& r)
{
    HRESULT hr = r.service->NewTask(0, r.definition.Put());
    return RequireInterface(hr, (bool)r.definition);
}

// The setters below are not examined: one that fails leaves the Task Scheduler's default, and
// RegisterTaskDefinition judges the definition as a whole.
static HRESULT DescribeTask(Registration& r)
{
    ComRef<IRegistrationInfo> info;
    r.definition->get_RegistrationInfo(info.Put());
    if (!info) return S_OK;
    BstrRef description(g_request.descriptionW);
    BstrRef author(g_request.taskNameW);
    info->put_Description(description.Get());
    info->put_Author(author.Get());
    return S_OK;
}

static HRESULT SetLogonType(Registration& r)
{
    ComRef<IPrincipal> principal;
    r.definition->get_Principal(principal.Put());
    if (principal) principal->put_LogonType(TASK_LOGON_INTERACTIVE_TOKEN);
    return S_OK;
}

static bool IsSeries()
{
    return g_request.series.rule != REPEAT_ONCE;
}

// The defaults refuse to start on battery power and stop the task when the power goes: an
// unplugged laptop would lose the alert. They also stop a task 72 hours after it starts: an alert
// left on the screen over a long weekend would be closed unanswered, so an alert has no time limit.
// A one-shot alert keeps the multiple-instances policy IgnoreNew: a missed moment and the next logon
// may both start the task, and a start while the alert is still showing is dropped, so the two never
// show one alert twice at once. A series runs its instances in parallel: each occurrence shows its
// own window with its own date when it comes, even while an earlier one is still unanswered (Queue
// would hold it back until then, and it would show late). A series never expires, so it is never
// deleted for having expired.
static HRESULT ApplySettings(Registration& r)
{
    ComRef<ITaskSettings> settings;
    r.definition->get_Settings(settings.Put());
    if (!settings) return S_OK;
    BstrRef expiry(DELETE_EXPIRED_AFTER);
    BstrRef noLimit(NO_TIME_LIMIT);
    settings->put_Enabled(VARIANT_TRUE);
    settings->put_StartWhenAvailable(VARIANT_TRUE);
    settings->put_Hidden(VARIANT_FALSE);
    if (!IsSeries()) settings->put_DeleteExpiredTaskAfter(expiry.Get());
    settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE);
    settings->put_StopIfGoingOnBatteries(VARIANT_FALSE);
    settings->put_ExecutionTimeLimit(noLimit.Get());
    settings->put_MultipleInstances(IsSeries() ? TASK_INSTANCES_PARALLEL : TASK_INSTANCES_IGNORE_NEW);
    return S_OK;
}

static HRESULT CreateTrigger(Registration& r, TASK_TRIGGER_TYPE2 type)
{
    r.trigger.Reset();
    if (!r.triggers) {
        HRESULT hr = r.definition->get_Triggers(r.triggers.Put());
        hr = RequireInterface(hr, (bool)r.triggers);
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = r.triggers->Create(type, r.trigger.Put());
    return RequireInterface(hr, (bool)r.trigger);
}

// The time trigger comes first: it is the alert's moment.
static HRESULT CreateTimeTrigger(Registration& r)
{
    return CreateTrigger(r, TASK_TRIGGER_TIME);
}

static HRESULT SetBoundaries(Registration& r)
{
    ComRef<ITimeTrigger> timeTrigger;
    r.trigger->QueryInterface(IID_ITimeTrigger, timeTrigger.PutVoid());
    if (timeTrigger) {
        BstrRef start(g_request.startBoundaryW);
        BstrRef end(g_request.endBoundaryW);
        timeTrigger->put_StartBoundary(start.Get());
        timeTrigger->put_EndBoundary(end.Get());
    }
    timeTrigger.Reset();
    r.trigger.Reset();
    return S_OK;
}

// The user's next logon after the moment starts a missed alert too.
static HRESULT CreateLogonTrigger(Registration& r)
{
    return CreateTrigger(r, TASK_TRIGGER_LOGON);
}

// Active from the alert's moment to the same end as the time trigger, for the registering user
// alone: the Task Scheduler lets a user who is no administrator register a logon trigger only for
// itself, and refuses one for no user or for another user.
static HRESULT SetLogonBoundaries(Registration& r)
{
    ComRef<ILogonTrigger> logonTrigger;
    r.trigger->QueryInterface(LOGON_TRIGGER_IID, logonTrigger.PutVoid());
    if (logonTrigger) {
        BstrRef start(g_request.startBoundaryW);
        BstrRef end(g_request.endBoundaryW);
        BstrRef user(g_request.userIdW);
        logonTrigger->put_StartBoundary(start.Get());
        logonTrigger->put_EndBoundary(end.Get());
        logonTrigger->put_UserId(user.Get());
    }
    logonTrigger.Reset();
    r.trigger.Reset();
    r.triggers.Reset();
    return S_OK;
}

// The schedule of one calendar trigger, by the interface of its type. Not examined, as the other
// setters: RegisterTaskDefinition judges the definition as a whole.
static void SetSchedule(ITrigger* trigger, const CalendarTrigger& planned)
{
    if (planned.type == CALENDAR_TRIGGER_DAILY) {
        ComRef<IDailyTrigger> daily;
        trigger->QueryInterface(IID_IDailyTrigger, daily.PutVoid());
        if (daily) daily->put_DaysInterval(planned.daysInterval);
    } else if (planned.type == CALENDAR_TRIGGER_WEEKLY) {
        ComRef<IWeeklyTrigger> weekly;
        trigger->QueryInterface(WEEKLY_TRIGGER_IID, weekly.PutVoid());
        if (!weekly) return;
        weekly->put_DaysOfWeek(planned.daysOfWeek);
        weekly->put_WeeksInterval(planned.weeksInterval);
    } else {
        ComRef<IMonthlyTrigger> monthly;
        trigger->QueryInterface(MONTHLY_TRIGGER_IID, monthly.PutVoid());
        if (!monthly) return;
        if (planned.daysOfMonth) monthly->put_DaysOfMonth(planned.daysOfMonth);
        monthly->put_MonthsOfYear(planned.monthsOfYear);
        if (planned.runOnLastDayOfMonth) monthly->put_RunOnLastDayOfMonth(VARIANT_TRUE);
    }
}

// A series: its calendar triggers, each from the first occurrence on, without an end.
static HRESULT CreateCalendarTriggers(Registration& r)
{
    CalendarTrigger planned[SERIES_TRIGGER_MOST];
    int count = PlanSeriesTriggers(g_request.series, planned);
    for (int i = 0; i < count; ++i) {
        HRESULT hr = CreateTrigger(r, (TASK_TRIGGER_TYPE2)planned[i].type);
        if (FAILED(hr)) return hr;
        BstrRef start(g_request.startBoundaryW);
        r.trigger->put_StartBoundary(start.Get());
        SetSchedule(r.trigger.Get(), planned[i]);
    }
    r.trigger.Reset();
    r.triggers.Reset();
    return S_OK;
}

static HRESULT CreateExecAction(Registration& r)
{
    HRESULT hr = r.definition->get_Actions(r.actions.Put());
    hr = RequireInterface(hr, (bool)r.actions);
    if (FAILED(hr)) return hr;
    hr = r.actions->Create(TASK_ACTION_EXEC, r.action.Put());
    return RequireInterface(hr, (bool)r.action);
}

// The action starts this very program file, whatever its name, with the alert argument text.
static HRESULT SetCommand(Registration& r)
{
    ComRef<IExecAction> exec;
    r.action->QueryInterface(IID_IExecAction, exec.PutVoid());
    if (exec) {
        BstrRef path(g_app.programPathW);
        wchar_t argumentText[ALERT_ARGUMENTS_ROOM];
        BuildAlertArguments(g_request, argumentText, ALERT_ARGUMENTS_ROOM);
        BstrRef arguments(argumentText);
        exec->put_Path(path.Get());
        exec->put_Arguments(arguments.Get());
    }
    exec.Reset();
    r.action.Reset();
    r.actions.Reset();
    return S_OK;
}

struct RegistrationStep {
    HRESULT (*run)(Registration& r);
    const char* failureText;  // formatted with the failing HRESULT
    const char* failureCaption;
};

// A failing step is reported without an owner, after its interfaces have been released.
// Steps without a text are not examined and always carry on.
static const RegistrationStep DEFINITION_STEPS[] = {
    {JoinApartment, COM_INIT_FAILED, "CoInitializeEx"},
    {InitializeSecurity, SECURITY_FAILED, "CoInitializeSecurity"},
    {CreateService, INSTANCE_FAILED, "CoCreateInstance"},
    {ConnectService, CONNECT_FAILED, "Connect"},
    {GetRootFolder, FOLDER_FAILED, "GetFolder (Root)"},
    {NewDefinition, DEFINITION_FAILED, "NewTask Def."},
    {DescribeTask, NULL, NULL},
    {SetLogonType, NULL, NULL},
    {ApplySettings, NULL, NULL},
};

// A one-shot alert: its moment, and the user's logon after it.
static const RegistrationStep ONE_SHOT_TRIGGER_STEPS[] = {
    {CreateTimeTrigger, TRIGGER_FAILED, "get_Triggers"},
    {SetBoundaries, NULL, NULL},
    {CreateLogonTrigger, TRIGGER_FAILED, "get_Triggers"},
    {SetLogonBoundaries, NULL, NULL},
};

static const RegistrationStep SERIES_TRIGGER_STEPS[] = {
    {CreateCalendarTriggers, TRIGGER_FAILED, "get_Triggers"},
};

static const RegistrationStep ACTION_STEPS[] = {
    {CreateExecAction, ACTION_FAILED, "get_Actions"},
    {SetCommand, NULL, NULL},
};

template <size_t N> static bool RunSteps(Registration& r, const RegistrationStep (&steps)[N], ComOutcome* failed)
{
    for (const RegistrationStep& step : steps) {
        HRESULT hr = step.run(r);
        if (SUCCEEDED(hr)) continue;
        *failed = {hr, step.failureText, step.failureCaption, false};
        return false;
    }
    return true;
}

static VARIANT TextVariant(const BstrRef& text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = text.Get();
    return value;
}

static HRESULT RegisterUnder(Registration& r, const wchar_t* taskName, TASK_CREATION flags)
{
    ComRef<IRegisteredTask> task;
    BstrRef name(taskName);
    BstrRef user(L""), password(L""), securityDescriptor(L"");
    return r.folder->RegisterTaskDefinition(name.Get(), r.definition.Get(), flags, TextVariant(user),
                                            TextVariant(password), TASK_LOGON_INTERACTIVE_TOKEN,
                                            TextVariant(securityDescriptor), task.Put());
}

// A name found free is registered with TASK_CREATE, so that a task another program registered
// under it meanwhile is refused rather than replaced; the next free name is tried then. Only the
// name that already holds this very alert is registered again with create-or-update. The name
// taken ends in g_request.registeredNameW. When no name is found and a look-up failed on the way,
// *lookupFailed and that look-up's HRESULT: nothing is registered under a name nobody looked at.
static HRESULT RegisterUnderAFreeName(Registration& r, bool* lookupFailed)
{
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];
    BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
    AskedTask asked = {g_request.stampW, g_app.programPathW, arguments, g_request.startBoundaryW};
    HRESULT failure = S_OK;
    for (int number = 1;; ++number) {
        TaskNameChoice choice =
            NextTaskName(r.folder.Get(), asked, &number, g_request.registeredNameW, REQUEST_TEXT_ROOM, &failure);
        *lookupFailed = choice == TASK_NAME_NOT_KNOWN;
        if (*lookupFailed) return failure;
        if (choice == TASK_NAME_NONE_LEFT) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        bool again = choice == TASK_NAME_HOLDS_THIS_ALERT;
        HRESULT hr = RegisterUnder(r, g_request.registeredNameW, again ? TASK_CREATE_OR_UPDATE : TASK_CREATE);
        if (again || hr != HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) return hr;
    }
}

ComOutcome RegisterTaskComQuietly()
{
    Registration r;
    ComOutcome failed = {};
    bool defined =
        RunSteps(r, DEFINITION_STEPS, &failed) &&
        (IsSeries() ? RunSteps(r, SERIES_TRIGGER_STEPS, &failed) : RunSteps(r, ONE_SHOT_TRIGGER_STEPS, &failed)) &&
        RunSteps(r, ACTION_STEPS, &failed);
    if (!defined) {
        ReleaseInterfaces(r);
        r.apartment.Leave();
        return failed;
    }
    bool lookupFailed = false;
    HRESULT hr = RegisterUnderAFreeName(r, &lookupFailed);
    ReleaseInterfaces(r);
    r.apartment.Leave();
    if (lookupFailed) return {hr, NAME_LOOKUP_FAILED, NAME_LOOKUP_FAILED_CAPTION, false};
    if (FAILED(hr)) return {hr, REGISTER_FAILED, REGISTER_FAILED_CAPTION, true};
    return {hr, NULL, NULL, true};
}

void FormatComFailure(const ComOutcome& outcome, char* text, size_t room)
{
    FormatA(text, room, outcome.failureText, (unsigned)outcome.hr);
}

void ShowComOutcome(HWND window, const ComOutcome& outcome)
{
    if (outcome.failureText) {
        ShowFailure(outcome.atRegistration ? window : NULL, outcome.failureText, outcome.failureCaption, outcome.hr);
        return;
    }
    MessageBoxA(window, TASK_REGISTERED_TEXT, CREATE_ALERT_CAPTION, MB_OK | MB_ICONINFORMATION);
}

int RegisterTaskCom()
{
    ComOutcome outcome = RegisterTaskComQuietly();
    ShowComOutcome(g_app.mainWindow, outcome);
    return outcome.failureText ? 1 : 0;
}
