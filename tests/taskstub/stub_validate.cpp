// What the Task Scheduler service checks when a definition is registered, with its error codes:
// the task's name, the creation flags' meaning, the logon type against the credentials given,
// the parts that a task must have, the format of every boundary and duration, and the user of a
// logon trigger: an account that exists, and, for a caller who is no administrator, the caller
// (the registration matrix of logon triggers). The PowerShell double
// (tests/pwsh/ScheduleServiceDouble.ps1) applies the same checks in the same order but the user's,
// which this stand-in judges when the launcher registers the double's task through it.
#include "stub_common.h"

#include <regex>

#include "task_start.h"

namespace {

bool HasText(const std::wstring& text)
{
    return !text.empty();
}

// xs:dateTime as the service reads a boundary: date, 'T', time, optional fraction and zone.
bool IsDateTime(const std::wstring& text)
{
    static const std::wregex pattern(
        L"([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.[0-9]+)?(Z|[+-]([0-9]{2}):([0-9]{2}))?");
    std::wsmatch m;
    if (!std::regex_match(text, m, pattern)) return false;
    int year = std::stoi(m[1].str()), month = std::stoi(m[2].str()), day = std::stoi(m[3].str());
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > days[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    if (std::stoi(m[4].str()) > 23 || std::stoi(m[5].str()) > 59 || std::stoi(m[6].str()) > 59) return false;
    if (m[9].matched && (std::stoi(m[9].str()) > 14 || std::stoi(m[10].str()) > 59)) return false;
    return true;
}

// xs:duration without a sign: at least one part, and a 'T' only before a time part.
bool IsDuration(const std::wstring& text)
{
    static const std::wregex pattern(L"P([0-9]+Y)?([0-9]+M)?([0-9]+D)?(T([0-9]+H)?([0-9]+M)?([0-9]+(\\.[0-9]+)?S)?)?");
    return std::regex_match(text, pattern) && text != L"P" && text.back() != L'T';
}

bool IsSetDurationOrEmpty(const std::wstring& text)
{
    return text.empty() || IsDuration(text);
}

template <class Each> HRESULT ForEachTrigger(ITaskDefinition* definition, Each each)
{
    ComRef<ITriggerCollection> triggers;
    LONG count = 0;
    if (SUCCEEDED(definition->get_Triggers(triggers.Put())) && triggers.Get()) triggers->get_Count(&count);
    for (LONG i = 1; i <= count; ++i) {
        ComRef<ITrigger> trigger;
        if (FAILED(triggers->get_Item(i, trigger.Put())) || !trigger.Get()) continue;
        HRESULT hr = each(trigger.Get());
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CheckActions(ITaskDefinition* definition)
{
    ComRef<IActionCollection> actions;
    LONG count = 0;
    if (FAILED(definition->get_Actions(actions.Put())) || !actions.Get() || FAILED(actions->get_Count(&count)) ||
        count < 1)
        return SCHED_E_MISSINGNODE_STUB;
    for (LONG i = 1; i <= count; ++i) {
        ComRef<IAction> action;
        ComRef<IExecAction> exec;
        if (SUCCEEDED(actions->get_Item(i, action.Put())) &&
            SUCCEEDED(action->QueryInterface(__uuidof(IExecAction), reinterpret_cast<void**>(exec.Put()))) &&
            !HasText(ReadText(exec.Get(), &IExecAction::get_Path)))
            return SCHED_E_MISSINGNODE_STUB;
    }
    return S_OK;
}

// A time or calendar trigger needs its start; a logon trigger without one is active from its registration.
HRESULT CheckTrigger(ITrigger* trigger)
{
    TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_TIME;
    trigger->get_Type(&type);
    std::wstring start = ReadText(trigger, &ITrigger::get_StartBoundary);
    std::wstring end = ReadText(trigger, &ITrigger::get_EndBoundary);
    if (!HasText(start) && type != TASK_TRIGGER_LOGON) return SCHED_E_MISSINGNODE_STUB;
    if (HasText(start) && !IsDateTime(start)) return SCHED_E_INVALIDVALUE_STUB;
    if (HasText(end) && !IsDateTime(end)) return SCHED_E_INVALIDVALUE_STUB;
    if (!IsSetDurationOrEmpty(ReadText(trigger, &ITrigger::get_ExecutionTimeLimit))) return SCHED_E_INVALIDVALUE_STUB;
    return S_OK;
}

// A calendar trigger's schedule within the schema's ranges: a day interval of 1 to 365 days, a week
// interval of 1 to 52 weeks, at least one weekday, month and day of the month (every bit of
// DaysOfMonth names one: days 1 to 31 and the last), and no weekday or month bit that names none. What lies out of
// range the service refuses as an invalid value.
HRESULT CheckCalendarTrigger(ITrigger* trigger)
{
    ComRef<IDailyTrigger> daily;
    ComRef<WeeklyTriggerStubItf> weekly;
    ComRef<MonthlyTriggerStubItf> monthly;
    std::wstring randomDelay;
    bool fits = true;
    if (SUCCEEDED(trigger->QueryInterface(__uuidof(IDailyTrigger), reinterpret_cast<void**>(daily.Put())))) {
        short days = 0;
        daily->get_DaysInterval(&days);
        fits = days >= 1 && days <= 365;
        randomDelay = ReadText(daily.Get(), &IDailyTrigger::get_RandomDelay);
    } else if (SUCCEEDED(trigger->QueryInterface(IID_WEEKLY_TRIGGER_STUB, reinterpret_cast<void**>(weekly.Put())))) {
        short days = 0, weeks = 0;
        weekly->get_DaysOfWeek(&days);
        weekly->get_WeeksInterval(&weeks);
        fits = weeks >= 1 && weeks <= 52 && days > 0 && days <= 0x7F;
        randomDelay = ReadText(weekly.Get(), &WeeklyTriggerStubItf::get_RandomDelay);
    } else if (SUCCEEDED(trigger->QueryInterface(IID_MONTHLY_TRIGGER_STUB, reinterpret_cast<void**>(monthly.Put())))) {
        LONG days = 0;
        short months = 0;
        VARIANT_BOOL last = VARIANT_FALSE;
        monthly->get_DaysOfMonth(&days);
        monthly->get_MonthsOfYear(&months);
        monthly->get_RunOnLastDayOfMonth(&last);
        fits = months > 0 && months <= 0xFFF && (days != 0 || last);
        randomDelay = ReadText(monthly.Get(), &MonthlyTriggerStubItf::get_RandomDelay);
    } else {
        return S_OK;
    }
    return fits && IsSetDurationOrEmpty(randomDelay) ? S_OK : SCHED_E_INVALIDVALUE_STUB;
}

// The user of a logon trigger: none (any user's logon) or an account the service can resolve; a
// standard user may name only itself.
HRESULT CheckLogonTrigger(ITrigger* trigger, const wchar_t* dir)
{
    ComRef<LogonTriggerStubItf> logon;
    if (FAILED(trigger->QueryInterface(IID_LOGON_TRIGGER_STUB, reinterpret_cast<void**>(logon.Put())))) return S_OK;
    if (!IsSetDurationOrEmpty(ReadText(logon.Get(), &LogonTriggerStubItf::get_Delay))) return SCHED_E_INVALIDVALUE_STUB;
    std::wstring user = ReadText(logon.Get(), &LogonTriggerStubItf::get_UserId);
    std::vector<BYTE> sid, caller;
    std::wstring stored;
    if (HasText(user) && !TaskStubResolveUser(user, &sid, &stored)) return HRESULT_FROM_WIN32(ERROR_NONE_MAPPED);
    if (!TaskStubStandardUser(dir)) return S_OK;
    if (!HasText(user) || !TaskStubCallerSid(&caller) || caller != sid) return E_ACCESSDENIED;
    return S_OK;
}

HRESULT CheckSettings(ITaskDefinition* definition)
{
    ComRef<ITaskSettings> settings;
    if (FAILED(definition->get_Settings(settings.Put())) || !settings.Get()) return S_OK;
    std::wstring deleteAfter = ReadText(settings.Get(), &ITaskSettings::get_DeleteExpiredTaskAfter);
    if (!IsSetDurationOrEmpty(ReadText(settings.Get(), &ITaskSettings::get_ExecutionTimeLimit)) ||
        !IsSetDurationOrEmpty(deleteAfter) ||
        !IsSetDurationOrEmpty(ReadText(settings.Get(), &ITaskSettings::get_RestartInterval)))
        return SCHED_E_INVALIDVALUE_STUB;
    // The policy is one of the schema's four (TASK_INSTANCES_PARALLEL to TASK_INSTANCES_STOP_EXISTING).
    TASK_INSTANCES_POLICY policy = TASK_INSTANCES_IGNORE_NEW;
    settings->get_MultipleInstances(&policy);
    if (policy < TASK_INSTANCES_PARALLEL || policy > TASK_INSTANCES_STOP_EXISTING) return SCHED_E_INVALIDVALUE_STUB;
    // A task expires once every trigger's end boundary has passed: without one it never would.
    if (HasText(deleteAfter))
        return ForEachTrigger(definition, [](ITrigger* trigger) {
            return HasText(ReadText(trigger, &ITrigger::get_EndBoundary)) ? S_OK : SCHED_E_MISSINGNODE_STUB;
        });
    return S_OK;
}

bool IsEmptyArgument(const VARIANT& value)
{
    VARIANT text;
    VariantInit(&text);
    bool empty = V_VT(&value) == VT_EMPTY || V_VT(&value) == VT_NULL || V_VT(&value) == VT_ERROR ||
                 FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)) || !V_BSTR(&text) ||
                 SysStringLen(V_BSTR(&text)) == 0;
    VariantClear(&text);
    return empty;
}

}  // namespace

HRESULT CheckTaskPath(BSTR path, std::wstring* name)
{
    const wchar_t* text = path ? path : L"";
    while (*text == L'\\') ++text;
    name->assign(text);
    if (name->find(L'\\') != std::wstring::npos) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (name->empty()) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    for (wchar_t c : *name)
        if (c < 0x20 || wcschr(L"/:*?\"<>|", c)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    return S_OK;
}

HRESULT CheckRegistration(ITaskDefinition* definition, TASK_LOGON_TYPE logonType, const VARIANT& password,
                          const wchar_t* dir)
{
    if (logonType < TASK_LOGON_NONE || logonType > TASK_LOGON_INTERACTIVE_TOKEN_OR_PASSWORD) return E_INVALIDARG;
    if ((logonType == TASK_LOGON_PASSWORD || logonType == TASK_LOGON_INTERACTIVE_TOKEN_OR_PASSWORD) &&
        IsEmptyArgument(password))
        return HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
    HRESULT hr = CheckActions(definition);
    if (FAILED(hr)) return hr;
    hr = ForEachTrigger(definition, CheckTrigger);
    if (FAILED(hr)) return hr;
    hr = ForEachTrigger(definition, CheckCalendarTrigger);
    if (FAILED(hr)) return hr;
    hr = ForEachTrigger(definition, [dir](ITrigger* trigger) { return CheckLogonTrigger(trigger, dir); });
    if (FAILED(hr)) return hr;
    return CheckSettings(definition);
}
