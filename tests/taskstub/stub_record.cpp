// The task records: the task's XML in the layout the Task Scheduler exports
// (schtasks /query /xml), and a small XML record of the registration call's arguments.
#include "stub_common.h"

#include <cwchar>

#include "task_start.h"

namespace {

// Renders a task definition, read through the Task Scheduler COM interfaces, as indented task XML,
// and renders the arguments of a registration call as a second, smaller XML document. Both
// builders create one XmlText, pass it by pointer through the section writers, and return the text
// it has gathered. The order of the calls is therefore the order of the elements, and every Open
// needs a matching Close because the two share one depth counter. Getter results are mostly not
// checked: variables are set to a default first, and empty strings usually leave their element
// out. Two file helpers store such text as UTF-16 with a byte order mark and read it back without
// it.
class XmlText {
public:
    void Declaration() { text_ += L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"; }
    // The attribute text is appended straight after the name and is not escaped here, so it must
    // begin with a space and already be escaped, as Attribute returns it. The text is copied at
    // once, so a pointer into a temporary string is enough for the call.
    void Open(const wchar_t* name, const wchar_t* attributes = L"")
    {
        Indent();
        text_ += L"<";
        text_ += name;
        text_ += attributes;
        text_ += L">\r\n";
        // Raised only after the tag is written, so the tag keeps its parent's indent and the
        // children go two spaces deeper.
        ++depth_;
    }
    void Close(const wchar_t* name)
    {
        // Lowered before Indent so that the closing tag lines up with its opening one. A Close
        // without an Open would make the depth negative, which Indent's cast to size_t would turn
        // into a huge count.
        --depth_;
        Indent();
        text_ += L"</";
        text_ += name;
        text_ += L">\r\n";
    }
    // Only the value is escaped; the name goes out as it is and must be a valid XML name. An empty
    // value still yields an element, which is how this differs from OptionalElement.
    void Element(const wchar_t* name, const std::wstring& value)
    {
        Indent();
        text_ += L"<";
        text_ += name;
        text_ += L">";
        AppendEscaped(value);
        text_ += L"</";
        text_ += name;
        text_ += L">\r\n";
    }
    void OptionalElement(const wchar_t* name, const std::wstring& value)
    {
        if (!value.empty()) Element(name, value);
    }
    // An element with no content, as the service writes the days and months it names: "<Monday />".
    void EmptyElement(const wchar_t* name)
    {
        Indent();
        text_ += L"<";
        text_ += name;
        text_ += L" />\r\n";
    }
    // Any nonzero value counts as true, which covers VARIANT_TRUE, whose value is -1.
    void BoolElement(const wchar_t* name, VARIANT_BOOL value) { Element(name, value ? L"true" : L"false"); }
    void NumberElement(const wchar_t* name, long value) { Element(name, std::to_wstring(value)); }
    // name="value", escaped, for Open's attribute text.
    static std::wstring Attribute(const wchar_t* name, const std::wstring& value)
    {
        // A scratch XmlText lends its escaping without touching any document's text or depth. With
        // name id and value a&b the result is a space followed by id="a&amp;b".
        XmlText escaped;
        escaped.AppendEscaped(value);
        return std::wstring(L" ") + name + L"=\"" + escaped.text_ + L"\"";
    }
    const std::wstring& Text() const { return text_; }

private:
    void Indent() { text_.append(static_cast<size_t>(depth_) * 2, L' '); }
    void AppendEscaped(const std::wstring& value)
    {
        // Each source character is looked at once and the replacement goes straight to the output,
        // so the ampersand of an inserted entity is not escaped again. Quotes are replaced too
        // because the same routine serves attribute values.
        for (wchar_t c : value) {
            switch (c) {
            case L'&':
                text_ += L"&amp;";
                break;
            case L'<':
                text_ += L"&lt;";
                break;
            case L'>':
                text_ += L"&gt;";
                break;
            case L'"':
                text_ += L"&quot;";
                break;
            case L'\'':
                text_ += L"&apos;";
                break;
            default:
                text_ += c;
                break;
            }
        }
    }

    std::wstring text_;
    int depth_ = 0;
};

// Calls a boolean property getter through a member pointer. The HRESULT is dropped: the value
// starts as the fallback, so a getter that fails without writing its result yields the fallback.
template <class Obj, class Getter> VARIANT_BOOL ReadBool(Obj* object, Getter getter, VARIANT_BOOL fallback)
{
    VARIANT_BOOL value = fallback;
    (object->*getter)(&value);
    return value;
}

const wchar_t* LogonTypeName(TASK_LOGON_TYPE type)
{
    switch (type) {
    case TASK_LOGON_PASSWORD:
        return L"Password";
    case TASK_LOGON_S4U:
        return L"S4U";
    case TASK_LOGON_INTERACTIVE_TOKEN:
        return L"InteractiveToken";
    case TASK_LOGON_GROUP:
        return L"Group";
    case TASK_LOGON_SERVICE_ACCOUNT:
        return L"ServiceAccount";
    case TASK_LOGON_INTERACTIVE_TOKEN_OR_PASSWORD:
        return L"InteractiveTokenOrPassword";
    // Null tells WritePrincipal to leave the LogonType element out; TASK_LOGON_NONE, its starting
    // value, ends up here.
    default:
        return nullptr;
    }
}

const wchar_t* InstancesPolicyName(TASK_INSTANCES_POLICY policy)
{
    switch (policy) {
    case TASK_INSTANCES_PARALLEL:
        return L"Parallel";
    case TASK_INSTANCES_QUEUE:
        return L"Queue";
    case TASK_INSTANCES_STOP_EXISTING:
        return L"StopExisting";
    // Covers TASK_INSTANCES_IGNORE_NEW as well as any value not listed, so the result is never
    // null and can go straight into Element.
    default:
        return L"IgnoreNew";
    }
}

void WriteRegistrationInfo(ITaskDefinition* definition, const wchar_t* name, XmlText* xml)
{
    ComRef<IRegistrationInfo> info;
    xml->Open(L"RegistrationInfo");
    if (SUCCEEDED(definition->get_RegistrationInfo(info.Put())) && info.Get()) {
        xml->OptionalElement(L"Date", ReadText(info.Get(), &IRegistrationInfo::get_Date));
        xml->OptionalElement(L"Author", ReadText(info.Get(), &IRegistrationInfo::get_Author));
        xml->OptionalElement(L"Version", ReadText(info.Get(), &IRegistrationInfo::get_Version));
        xml->OptionalElement(L"Description", ReadText(info.Get(), &IRegistrationInfo::get_Description));
        xml->OptionalElement(L"Documentation", ReadText(info.Get(), &IRegistrationInfo::get_Documentation));
    }
    // Written even when the registration info could not be read, since it comes from the caller's
    // name and not from the definition. The name must not be null; an empty one gives no URI, and
    // Nightly gives \Nightly.
    if (name[0]) xml->Element(L"URI", std::wstring(L"\\") + name);
    xml->Close(L"RegistrationInfo");
}

void WriteTimeTrigger(ITimeTrigger* trigger, XmlText* xml)
{
    std::wstring id = ReadText(trigger, &ITimeTrigger::get_Id);
    // The temporary string from Attribute lives until the end of this full statement, so its
    // c_str() stays valid while Open copies it. Storing that pointer in a variable first would
    // leave it dangling.
    xml->Open(L"TimeTrigger", id.empty() ? L"" : XmlText::Attribute(L"id", id).c_str());
    xml->OptionalElement(L"StartBoundary", ReadText(trigger, &ITimeTrigger::get_StartBoundary));
    xml->OptionalElement(L"EndBoundary", ReadText(trigger, &ITimeTrigger::get_EndBoundary));
    xml->OptionalElement(L"ExecutionTimeLimit", ReadText(trigger, &ITimeTrigger::get_ExecutionTimeLimit));
    xml->BoolElement(L"Enabled", ReadBool(trigger, &ITimeTrigger::get_Enabled, VARIANT_TRUE));
    xml->OptionalElement(L"RandomDelay", ReadText(trigger, &ITimeTrigger::get_RandomDelay));
    xml->Close(L"TimeTrigger");
}

// The service keeps the user as it resolved it, "DOMAIN\user", whatever form the caller gave.
void WriteLogonTrigger(LogonTriggerStubItf* trigger, XmlText* xml)
{
    std::wstring id = ReadText(trigger, &LogonTriggerStubItf::get_Id);
    xml->Open(L"LogonTrigger", id.empty() ? L"" : XmlText::Attribute(L"id", id).c_str());
    xml->OptionalElement(L"StartBoundary", ReadText(trigger, &LogonTriggerStubItf::get_StartBoundary));
    xml->OptionalElement(L"EndBoundary", ReadText(trigger, &LogonTriggerStubItf::get_EndBoundary));
    xml->OptionalElement(L"ExecutionTimeLimit", ReadText(trigger, &LogonTriggerStubItf::get_ExecutionTimeLimit));
    xml->BoolElement(L"Enabled", ReadBool(trigger, &LogonTriggerStubItf::get_Enabled, VARIANT_TRUE));
    std::wstring user = ReadText(trigger, &LogonTriggerStubItf::get_UserId);
    std::vector<BYTE> sid;
    std::wstring stored;
    // The condition runs first, so stored is filled before it is chosen. When the user can't be
    // resolved the caller's own text is written, and if that is empty too the element is left out.
    // The sid is needed only for the call.
    xml->OptionalElement(L"UserId", TaskStubResolveUser(user, &sid, &stored) ? stored : user);
    xml->OptionalElement(L"Delay", ReadText(trigger, &LogonTriggerStubItf::get_Delay));
    xml->Close(L"LogonTrigger");
}

// The index is the bit number in the trigger's DaysOfWeek mask, so Sunday must stay first.
const wchar_t* const kWeekdays[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                    L"Thursday", L"Friday", L"Saturday"};
// The index is the bit number in the MonthsOfYear mask, with January at bit 0.
const wchar_t* const kMonths[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                  L"July",    L"August",   L"September", L"October", L"November", L"December"};

void WriteDailySchedule(IDailyTrigger* trigger, XmlText* xml)
{
    // One day is the interval written if the getter leaves the variable alone.
    short days = 1;
    trigger->get_DaysInterval(&days);
    xml->Open(L"ScheduleByDay");
    xml->NumberElement(L"DaysInterval", days);
    xml->Close(L"ScheduleByDay");
}

// In the order the service exports it: the days, then the interval.
void WriteWeeklySchedule(WeeklyTriggerStubItf* trigger, XmlText* xml)
{
    short days = 0, weeks = 1;
    trigger->get_DaysOfWeek(&days);
    trigger->get_WeeksInterval(&weeks);
    xml->Open(L"ScheduleByWeek");
    xml->Open(L"DaysOfWeek");
    // Bit i selects kWeekdays[i]. A mask of 10 has bits 1 and 3 set and gives Monday and
    // Wednesday; a mask of 0 leaves DaysOfWeek empty.
    for (int i = 0; i < 7; ++i)
        if (days & (1 << i)) xml->EmptyElement(kWeekdays[i]);
    xml->Close(L"DaysOfWeek");
    xml->NumberElement(L"WeeksInterval", weeks);
    xml->Close(L"ScheduleByWeek");
}

// The service keeps the last-day bit of DaysOfMonth and RunOnLastDayOfMonth as one "Last" day.
void WriteMonthlySchedule(MonthlyTriggerStubItf* trigger, XmlText* xml)
{
    LONG days = 0;
    short months = 0;
    VARIANT_BOOL last = VARIANT_FALSE;
    trigger->get_DaysOfMonth(&days);
    trigger->get_MonthsOfYear(&months);
    trigger->get_RunOnLastDayOfMonth(&last);
    xml->Open(L"ScheduleByMonth");
    xml->Open(L"DaysOfMonth");
    // Bit 0 stands for day 1, hence i + 1: a mask of 0x4001 has bits 0 and 14 set and gives days 1
    // and 15. The loop stops at bit 30, day 31, and the last-day flag is tested separately below.
    for (int i = 0; i < 31; ++i)
        if (days & (1L << i)) xml->NumberElement(L"Day", i + 1);
    // A single test joins both sources, so Last appears once even when the bit and the property
    // are both set. It follows the numbered days.
    if ((days & LAST_DAY_OF_MONTH_BIT) || last) xml->Element(L"Day", L"Last");
    xml->Close(L"DaysOfMonth");
    xml->Open(L"Months");
    for (int i = 0; i < 12; ++i)
        if (months & (1 << i)) xml->EmptyElement(kMonths[i]);
    xml->Close(L"Months");
    xml->Close(L"ScheduleByMonth");
}

// Daily, weekly and monthly triggers are all stored as one kind, the calendar trigger, told apart
// by their schedule.
void WriteCalendarTrigger(ITrigger* trigger, XmlText* xml)
{
    ComRef<IDailyTrigger> daily;
    ComRef<WeeklyTriggerStubItf> weekly;
    ComRef<MonthlyTriggerStubItf> monthly;
    // The results are not checked: a failed QueryInterface leaves its pointer null, and the null
    // tests below pick the schedule to write.
    trigger->QueryInterface(__uuidof(IDailyTrigger), reinterpret_cast<void**>(daily.Put()));
    trigger->QueryInterface(IID_WEEKLY_TRIGGER_STUB, reinterpret_cast<void**>(weekly.Put()));
    trigger->QueryInterface(IID_MONTHLY_TRIGGER_STUB, reinterpret_cast<void**>(monthly.Put()));
    std::wstring id = ReadText(trigger, &ITrigger::get_Id);
    // ITrigger has no RandomDelay property, so it has to be read through the specific interface.
    // It is fetched up front because its element comes before the schedule.
    std::wstring randomDelay = daily.Get()     ? ReadText(daily.Get(), &IDailyTrigger::get_RandomDelay)
                               : weekly.Get()  ? ReadText(weekly.Get(), &WeeklyTriggerStubItf::get_RandomDelay)
                               : monthly.Get() ? ReadText(monthly.Get(), &MonthlyTriggerStubItf::get_RandomDelay)
                                               : L"";
    xml->Open(L"CalendarTrigger", id.empty() ? L"" : XmlText::Attribute(L"id", id).c_str());
    xml->OptionalElement(L"StartBoundary", ReadText(trigger, &ITrigger::get_StartBoundary));
    xml->OptionalElement(L"EndBoundary", ReadText(trigger, &ITrigger::get_EndBoundary));
    xml->OptionalElement(L"ExecutionTimeLimit", ReadText(trigger, &ITrigger::get_ExecutionTimeLimit));
    xml->BoolElement(L"Enabled", ReadBool(trigger, &ITrigger::get_Enabled, VARIANT_TRUE));
    xml->OptionalElement(L"RandomDelay", randomDelay);
    if (daily.Get()) WriteDailySchedule(daily.Get(), xml);
    if (weekly.Get()) WriteWeeklySchedule(weekly.Get(), xml);
    if (monthly.Get()) WriteMonthlySchedule(monthly.Get(), xml);
    xml->Close(L"CalendarTrigger");
}

bool IsCalendarTrigger(ITrigger* trigger)
{
    // Starts as a type that is not a calendar one, so a get_Type that fails without writing makes
    // the answer false. Other trigger types, such as monthly by day of week, are not matched
    // either.
    TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_TIME;
    trigger->get_Type(&type);
    return type == TASK_TRIGGER_DAILY || type == TASK_TRIGGER_WEEKLY || type == TASK_TRIGGER_MONTHLY;
}

void WriteTriggers(ITaskDefinition* definition, XmlText* xml)
{
    ComRef<ITriggerCollection> triggers;
    LONG count = 0;
    // If the collection can't be obtained, count stays 0, the loop below never touches the null
    // pointer, and an empty Triggers element is written.
    if (SUCCEEDED(definition->get_Triggers(triggers.Put())) && triggers.Get()) triggers->get_Count(&count);
    xml->Open(L"Triggers");
    // Task Scheduler collections are indexed from 1, so the last valid index is count itself.
    for (LONG i = 1; i <= count; ++i) {
        ComRef<ITrigger> trigger;
        ComRef<ITimeTrigger> timeTrigger;
        ComRef<LogonTriggerStubItf> logonTrigger;
        if (FAILED(triggers->get_Item(i, trigger.Put()))) continue;
        // The kinds are tried in turn and the first match writes the trigger. One that fits none
        // of the three branches is passed over without leaving an element.
        if (SUCCEEDED(trigger->QueryInterface(__uuidof(ITimeTrigger), reinterpret_cast<void**>(timeTrigger.Put()))))
            WriteTimeTrigger(timeTrigger.Get(), xml);
        else if (SUCCEEDED(
                     trigger->QueryInterface(IID_LOGON_TRIGGER_STUB, reinterpret_cast<void**>(logonTrigger.Put()))))
            WriteLogonTrigger(logonTrigger.Get(), xml);
        else if (IsCalendarTrigger(trigger.Get()))
            WriteCalendarTrigger(trigger.Get(), xml);
    }
    xml->Close(L"Triggers");
}

void WritePrincipal(ITaskDefinition* definition, XmlText* xml)
{
    ComRef<IPrincipal> principal;
    xml->Open(L"Principals");
    if (SUCCEEDED(definition->get_Principal(principal.Put())) && principal.Get()) {
        std::wstring id = ReadText(principal.Get(), &IPrincipal::get_Id);
        // The fallback id Author is the same as the fallback Context in WriteActions. The task
        // format links actions to a principal by this pair, so the two defaults must change
        // together.
        xml->Open(L"Principal", XmlText::Attribute(L"id", id.empty() ? L"Author" : id).c_str());
        xml->OptionalElement(L"UserId", ReadText(principal.Get(), &IPrincipal::get_UserId));
        TASK_LOGON_TYPE logonType = TASK_LOGON_NONE;
        principal->get_LogonType(&logonType);
        // A null name means there is nothing to write, and it must not reach Element, which would
        // build a std::wstring from it.
        if (LogonTypeName(logonType)) xml->Element(L"LogonType", LogonTypeName(logonType));
        xml->OptionalElement(L"GroupId", ReadText(principal.Get(), &IPrincipal::get_GroupId));
        xml->OptionalElement(L"DisplayName", ReadText(principal.Get(), &IPrincipal::get_DisplayName));
        // The lower run level is the starting value, and anything other than TASK_RUNLEVEL_HIGHEST
        // is written as LeastPrivilege.
        TASK_RUNLEVEL_TYPE runLevel = TASK_RUNLEVEL_LUA;
        principal->get_RunLevel(&runLevel);
        xml->Element(L"RunLevel", runLevel == TASK_RUNLEVEL_HIGHEST ? L"HighestAvailable" : L"LeastPrivilege");
        xml->Close(L"Principal");
    }
    xml->Close(L"Principals");
}

void WriteSettings(ITaskDefinition* definition, bool disable, XmlText* xml)
{
    ComRef<ITaskSettings> settings;
    xml->Open(L"Settings");
    if (SUCCEEDED(definition->get_Settings(settings.Put())) && settings.Get()) {
        ITaskSettings* s = settings.Get();
        // This policy and the priority below are what gets written if their getters leave the
        // variables unchanged.
        TASK_INSTANCES_POLICY policy = TASK_INSTANCES_IGNORE_NEW;
        INT priority = 7;
        s->get_MultipleInstances(&policy);
        s->get_Priority(&priority);
        xml->Element(L"MultipleInstancesPolicy", InstancesPolicyName(policy));
        xml->BoolElement(L"DisallowStartIfOnBatteries",
                         ReadBool(s, &ITaskSettings::get_DisallowStartIfOnBatteries, VARIANT_TRUE));
        xml->BoolElement(L"StopIfGoingOnBatteries",
                         ReadBool(s, &ITaskSettings::get_StopIfGoingOnBatteries, VARIANT_TRUE));
        xml->BoolElement(L"AllowHardTerminate", ReadBool(s, &ITaskSettings::get_AllowHardTerminate, VARIANT_TRUE));
        xml->BoolElement(L"StartWhenAvailable", ReadBool(s, &ITaskSettings::get_StartWhenAvailable, VARIANT_FALSE));
        xml->BoolElement(L"RunOnlyIfNetworkAvailable",
                         ReadBool(s, &ITaskSettings::get_RunOnlyIfNetworkAvailable, VARIANT_FALSE));
        xml->Open(L"IdleSettings");
        // The two idle values are constants here; the definition's own idle settings are not read.
        xml->BoolElement(L"StopOnIdleEnd", VARIANT_TRUE);
        xml->BoolElement(L"RestartOnIdle", VARIANT_FALSE);
        xml->Close(L"IdleSettings");
        xml->BoolElement(L"AllowStartOnDemand", ReadBool(s, &ITaskSettings::get_AllowDemandStart, VARIANT_TRUE));
        // The caller's disable flag wins over the definition: with it set, false is written
        // whatever get_Enabled would return. This is the task's own switch, separate from the
        // Enabled element of each trigger.
        xml->BoolElement(L"Enabled", disable ? VARIANT_FALSE : ReadBool(s, &ITaskSettings::get_Enabled, VARIANT_TRUE));
        xml->BoolElement(L"Hidden", ReadBool(s, &ITaskSettings::get_Hidden, VARIANT_FALSE));
        xml->BoolElement(L"RunOnlyIfIdle", ReadBool(s, &ITaskSettings::get_RunOnlyIfIdle, VARIANT_FALSE));
        xml->BoolElement(L"WakeToRun", ReadBool(s, &ITaskSettings::get_WakeToRun, VARIANT_FALSE));
        xml->OptionalElement(L"ExecutionTimeLimit", ReadText(s, &ITaskSettings::get_ExecutionTimeLimit));
        xml->OptionalElement(L"DeleteExpiredTaskAfter", ReadText(s, &ITaskSettings::get_DeleteExpiredTaskAfter));
        xml->NumberElement(L"Priority", priority);
    }
    xml->Close(L"Settings");
}

void WriteActions(ITaskDefinition* definition, XmlText* xml)
{
    ComRef<IActionCollection> actions;
    // Stays 0 when the collection can't be read, so the loop is skipped and an empty Actions
    // element with the default context is written.
    LONG count = 0;
    std::wstring context;
    if (SUCCEEDED(definition->get_Actions(actions.Put())) && actions.Get()) {
        actions->get_Count(&count);
        context = ReadText(actions.Get(), &IActionCollection::get_Context);
    }
    xml->Open(L"Actions", XmlText::Attribute(L"Context", context.empty() ? L"Author" : context).c_str());
    for (LONG i = 1; i <= count; ++i) {
        ComRef<IAction> action;
        ComRef<IExecAction> exec;
        // Only actions that offer IExecAction are recorded. The short-circuit keeps QueryInterface
        // from being called when get_Item has failed.
        if (FAILED(actions->get_Item(i, action.Put())) ||
            FAILED(action->QueryInterface(__uuidof(IExecAction), reinterpret_cast<void**>(exec.Put()))))
            continue;
        xml->Open(L"Exec");
        // Command is written even when the path is empty, unlike the two optional elements after
        // it.
        xml->Element(L"Command", ReadText(exec.Get(), &IExecAction::get_Path));
        xml->OptionalElement(L"Arguments", ReadText(exec.Get(), &IExecAction::get_Arguments));
        xml->OptionalElement(L"WorkingDirectory", ReadText(exec.Get(), &IExecAction::get_WorkingDirectory));
        xml->Close(L"Exec");
    }
    xml->Close(L"Actions");
}

// The variant's type after following a by-reference variant, and its value as text when it has one.
void DescribeVariant(const VARIANT& value, VARTYPE* type, std::wstring* text)
{
    VARIANT direct;
    VARIANT asText;
    // Both must be initialised before use: VariantCopyInd clears its destination first, and the
    // VariantClear calls at the end run on every path.
    VariantInit(&direct);
    VariantInit(&asText);
    text->clear();
    *type = V_VT(&value);
    // Follows the reference and makes an own copy, so a VT_BYREF | VT_BSTR argument is reported as
    // plain VT_BSTR, 8. If the copy fails, the type stays as passed and the text stays empty. The
    // cast is needed because the API takes a non-const source, which it does not change.
    if (SUCCEEDED(VariantCopyInd(&direct, const_cast<VARIANT*>(&value)))) {
        *type = V_VT(&direct);
        // These three types hold no value to show; VT_ERROR is also how COM callers mark an
        // omitted optional argument. Other types are converted to a string where possible, so a
        // VT_I4 of 42 gives type 3 and text 42.
        if (*type != VT_ERROR && *type != VT_EMPTY && *type != VT_NULL &&
            SUCCEEDED(VariantChangeType(&asText, &direct, 0, VT_BSTR)) && V_BSTR(&asText))
            text->assign(V_BSTR(&asText), SysStringLen(V_BSTR(&asText)));
    }
    // Frees the strings owned by the two local copies; the caller's variant keeps its own.
    VariantClear(&asText);
    VariantClear(&direct);
}

// Writes two elements, for example UserType and then User. The type number tells apart cases with
// the same empty text: 0 for VT_EMPTY, 8 for an empty string.
void WriteVariant(const wchar_t* name, const VARIANT& value, XmlText* xml)
{
    VARTYPE type = VT_EMPTY;
    std::wstring text;
    DescribeVariant(value, &type, &text);
    xml->NumberElement((std::wstring(name) + L"Type").c_str(), type);
    xml->Element(name, text);
}

}  // namespace

// On a null definition it returns E_POINTER and leaves out untouched. Past that check it returns
// S_OK even if parts of the definition can't be read; those sections are then written without the
// missing content. Neither name nor out may be null.
HRESULT BuildTaskXml(ITaskDefinition* definition, const wchar_t* name, bool disable, std::wstring* out)
{
    if (!definition) return E_POINTER;
    XmlText xml;
    xml.Declaration();
    // The leading space separates the attributes from the element name, since Open adds none.
    xml.Open(L"Task", L" version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"");
    WriteRegistrationInfo(definition, name, &xml);
    WriteTriggers(definition, &xml);
    WritePrincipal(definition, &xml);
    WriteSettings(definition, disable, &xml);
    WriteActions(definition, &xml);
    xml.Close(L"Task");
    *out = xml.Text();
    return S_OK;
}

// Records the arguments as the caller passed them, without checking them or filling in defaults.
// The path must not be null because it is turned into a std::wstring.
std::wstring BuildCallXml(const wchar_t* path, LONG flags, const VARIANT& user, const VARIANT& password,
                          TASK_LOGON_TYPE logonType, const VARIANT& sddl)
{
    XmlText xml;
    xml.Declaration();
    xml.Open(L"Registration");
    xml.Element(L"Path", path);
    xml.NumberElement(L"Flags", flags);
    WriteVariant(L"User", user, &xml);
    WriteVariant(L"Password", password, &xml);
    xml.NumberElement(L"LogonType", logonType);
    WriteVariant(L"Sddl", sddl, &xml);
    xml.Close(L"Registration");
    return xml.Text();
}

bool WriteUtf16File(const wchar_t* path, const std::wstring& text)
{
    // CREATE_ALWAYS replaces an existing file's content. Sharing for read lets another process
    // open the file during the write, while a second writer is refused.
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The byte order mark marks the file as UTF-16, matching the encoding named in the XML
    // declaration. It counts towards the size: the text ab becomes three units, 6 bytes.
    std::wstring content = L"\xFEFF" + text;
    DWORD bytes = static_cast<DWORD>(content.size() * sizeof(wchar_t));
    DWORD written = 0;
    // A write that reports success but stores fewer bytes than asked also counts as failure.
    bool ok = WriteFile(file, content.data(), bytes, &written, nullptr) && written == bytes;
    // Saved before CloseHandle, which may change the thread's last error, and restored afterwards
    // so that a caller seeing false can still learn why the write failed.
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return ok;
}

bool ReadUtf16File(const wchar_t* path, std::wstring* text)
{
    // FILE_SHARE_WRITE is needed for the open to succeed while a writer such as WriteUtf16File
    // still holds its handle.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(file, nullptr);
    std::wstring content(size / sizeof(wchar_t), L'\0');
    DWORD read = 0;
    // The size is tested first, so ReadFile is not called with the error value as a length. An
    // empty file passes with 0 bytes read and gives an empty string.
    bool ok = size != INVALID_FILE_SIZE && ReadFile(file, &content[0], size, &read, nullptr) && read == size;
    CloseHandle(file);
    // Returns before text is assigned, so on failure the caller's string keeps its old content.
    if (!ok) return false;
    // The mark is dropped only if present, so files with and without one give the same text. A
    // 6-byte file that starts with it holds three units and returns two.
    if (!content.empty() && content[0] == L'\xFEFF') content.erase(0, 1);
    *text = content;
    return true;
}
