// The rules of the Task Scheduler's published task schema
// (http://schemas.microsoft.com/windows/2004/02/mit/task) that a stored task of the program has to
// keep, checked on the task's XML as the service stores it.
#include <cwctype>
#include <regex>
#include <string>
#include <vector>

#include "task_records.h"

namespace {

// A parsed node that owns its subtree by value. Copying one, as CheckCalendarTrigger does,
// therefore copies its descendants too, and pointers into children hold only while that vector is
// left alone.
struct Element {
    std::wstring name;
    // Kept raw, with the blank that followed the name; AttributeOf searches it when a value is
    // asked for.
    std::wstring attributes;  // the start tag's text after the name
    // The pieces between child elements are joined, so indentation lands here as well. Checks
    // therefore compare Trimmed(text), while messages quote the text as read.
    std::wstring text;        // the text directly inside, entities left as they stand
    std::vector<Element> children;
};

// A small reader for the records' XML: elements, attributes as text, character data; the
// declaration and comments are skipped. False on anything malformed.
class Reader {
public:
    // Holds a reference and no copy: the string must outlive the reader.
    explicit Reader(const std::wstring& xml) : xml_(xml) {}

    // Succeeds when a single root element, with blanks, declarations and comments around it, uses
    // up the whole input. For "<a/>x" the reader stops at 4 of 5 characters, so the result is
    // false.
    bool Document(Element* root)
    {
        SkipMisc();
        if (!ReadElement(root)) return false;
        SkipMisc();
        return at_ == xml_.size();
    }

private:
    void SkipBlanks()
    {
        while (at_ < xml_.size() && iswspace(xml_[at_])) ++at_;
    }
    void SkipMisc()
    {
        // Loops because blanks, declarations and comments may follow one another in turn. At the
        // end of the input at_ equals the size, a position compare() still accepts, so neither
        // prefix matches and the last branch returns.
        for (;;) {
            SkipBlanks();
            if (xml_.compare(at_, 2, L"<?") == 0) {
                size_t end = xml_.find(L"?>", at_);
                if (end == std::wstring::npos) return;
                at_ = end + 2;
            } else if (xml_.compare(at_, 4, L"<!--") == 0) {
                size_t end = xml_.find(L"-->", at_);
                if (end == std::wstring::npos) return;
                at_ = end + 3;
            } else {
                return;
            }
        }
    }
    // Reads from the '<' at at_ through the matching end tag and leaves at_ just behind it,
    // calling itself for nested elements. "<A><B/>x</A>" gives A one child, B, and the text "x".
    // On false the element may be partly filled, so callers drop the whole tree.
    bool ReadElement(Element* element)
    {
        if (at_ >= xml_.size() || xml_[at_] != L'<') return false;
        size_t close = xml_.find(L'>', at_);
        if (close == std::wstring::npos) return false;
        std::wstring tag = xml_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        // For "<Sunday/>" the tag text is "Sunday/". The slash has to go before the name is split
        // off, or it would become part of the name.
        bool empty = !tag.empty() && tag.back() == L'/';
        if (empty) tag.pop_back();
        size_t nameEnd = 0;
        while (nameEnd < tag.size() && !iswspace(tag[nameEnd])) ++nameEnd;
        element->name = tag.substr(0, nameEnd);
        element->attributes = tag.substr(nameEnd);
        if (element->name.empty()) return false;
        if (empty) return true;
        for (;;) {
            size_t next = xml_.find(L'<', at_);
            if (next == std::wstring::npos) return false;
            // Appended, not assigned, because child elements and comments split the text into
            // several pieces.
            element->text += xml_.substr(at_, next - at_);
            at_ = next;
            if (xml_.compare(at_, 2, L"</") == 0) {
                size_t end = xml_.find(L'>', at_);
                // An end tag has to name the element being read, which also catches crossed
                // nesting: in "<a><b></a>" the reader is still inside b when it meets "</a>".
                if (end == std::wstring::npos || xml_.substr(at_ + 2, end - at_ - 2) != element->name) return false;
                at_ = end + 1;
                return true;
            }
            if (xml_.compare(at_, 4, L"<!--") == 0) {
                SkipMisc();
                continue;
            }
            // The child is built in place. The pointer to it stays valid during the call, since
            // the recursion appends to the child's own vector and not to this one.
            element->children.emplace_back();
            if (!ReadElement(&element->children.back())) return false;
        }
    }

    const std::wstring& xml_;
    // Index of the next unread character; it moves forward only and does not pass the size.
    size_t at_ = 0;
};

std::wstring Trimmed(const std::wstring& text)
{
    // Text of blanks alone gives an empty string: begin runs up to end, and the second loop has
    // nothing left to do.
    size_t begin = 0, end = text.size();
    while (begin < end && iswspace(text[begin])) ++begin;
    while (end > begin && iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool IsDateTime(const std::wstring& text)
{
    // Tests the form and the range of each field: "2024-05-01T09:30:00" fits, "2024-5-1T9:30" does
    // not. The time zone and the fraction may be left out. The pattern is static because building
    // a regex costs far more than matching one.
    static const std::wregex pattern(
        L"-?[0-9]{4,}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9](\\.[0-9]+)?"
        L"(Z|[+-]((0[0-9]|1[0-3]):[0-5][0-9]|14:00))?");
    return std::regex_match(text, pattern);
}

bool IsDuration(const std::wstring& text)
{
    static const std::wregex pattern(
        L"-?P([0-9]+Y)?([0-9]+M)?([0-9]+D)?(T([0-9]+H)?([0-9]+M)?([0-9]+(\\.[0-9]+)?S)?)?");
    // Each part of the pattern is optional, so by itself it would take "P", "-P", "PT" and "P1DT",
    // which hold no value or end in a bare T. The tests after the match refuse those; "PT5M" and
    // "P1D" pass. back() needs text that is not empty, which the match before it ensures.
    return std::regex_match(text, pattern) && text != L"P" && text != L"-P" && text.back() != L'T';
}

bool IsBoolean(const std::wstring& text)
{
    // The comparison is exact, so "True" is refused.
    return text == L"true" || text == L"false" || text == L"1" || text == L"0";
}

// ValueFits accepts ANY and COMPLEX whatever the text is. COMPLEX marks elements that hold further
// elements, and CheckAllSlots skips its value tests for them.
enum ValueKind { ANY, DATE_TIME, DURATION, BOOLEAN, NON_EMPTY, INSTANCES_POLICY, PRIORITY, COMPLEX };

// One element that a parent may hold. In CheckSequence the position in the table is the rule for
// order; in CheckAllSlots the position means nothing.
struct Slot {
    const wchar_t* name;
    ValueKind kind;
};

// triggerBaseType's sequence, then the elements that the kind of trigger adds after it.
const Slot BASE_TRIGGER[] = {
    {L"Repetition", ANY},        {L"StartBoundary", DATE_TIME},
    {L"EndBoundary", DATE_TIME}, {L"ExecutionTimeLimit", DURATION},
    {L"Enabled", BOOLEAN},
};
const Slot TIME_TRIGGER[] = {{L"RandomDelay", DURATION}};
const Slot LOGON_TRIGGER[] = {{L"UserId", NON_EMPTY}, {L"Delay", DURATION}};

// Kinds that CheckTriggers accepts by name. CheckTrigger looks into TimeTrigger, LogonTrigger and
// CalendarTrigger and lets the others pass.
const wchar_t* const TRIGGER_KINDS[] = {
    L"BootTrigger",  L"RegistrationTrigger",       L"IdleTrigger",    L"TimeTrigger", L"EventTrigger",
    L"LogonTrigger", L"SessionStateChangeTrigger", L"CalendarTrigger"};
// TaskSchemaFaults works with this table's size, 6, and with the position of Actions, 5, as plain
// numbers; change them together with the table.
const wchar_t* const TASK_PARTS[] = {L"RegistrationInfo", L"Triggers", L"Settings", L"Data", L"Principals", L"Actions"};
const size_t MAX_TRIGGERS = 48;

// Declared ahead because ValueFits needs it for PRIORITY before its definition further down.
bool IsNumberIn(const std::wstring& text, long low, long high);

bool ValueFits(ValueKind kind, const std::wstring& text)
{
    // Callers pass trimmed text. Empty text fails for the checked kinds and passes for ANY and
    // COMPLEX. An element that is left out does not come here at all, so this is no test of
    // presence.
    switch (kind) {
    case DATE_TIME:
        return IsDateTime(text);
    case DURATION:
        return IsDuration(text);
    case BOOLEAN:
        return IsBoolean(text);
    case NON_EMPTY:
        return !text.empty();
    case INSTANCES_POLICY:
        return text == L"Parallel" || text == L"Queue" || text == L"IgnoreNew" || text == L"StopExisting";
    case PRIORITY:
        return IsNumberIn(text, 0, 10);
    default:
        return true;
    }
}

// The children follow the slots in order, each at most once, and hold values of their kinds.
std::wstring CheckSequence(const Element& parent, const std::vector<Slot>& slots)
{
    // The first slot still open. For a TimeTrigger with StartBoundary, Enabled, EndBoundary the
    // matches are slots 1 and 4, next becomes 5, and EndBoundary, slot 2, is no longer found.
    size_t next = 0;
    for (const Element& child : parent.children) {
        size_t found = next;
        while (found < slots.size() && child.name != slots[found].name) ++found;
        if (found == slots.size()) {
            bool known = false;
            // This second search, over the whole table, only picks the message: a name that is in
            // the table came too late or twice, another one does not belong here.
            for (const Slot& slot : slots) known = known || child.name == slot.name;
            return parent.name + L": " + child.name + (known ? L" out of order or repeated" : L" is not in the schema");
        }
        if (!ValueFits(slots[found].kind, Trimmed(child.text)))
            return parent.name + L"/" + child.name + L": \"" + child.text + L"\" is no value of its type";
        // Moving past the matched slot refuses a repeat, while slots jumped over count as left
        // out, which is allowed.
        next = found + 1;
    }
    return L"";
}

// A whole number in [low, high], as the schema's restricted integer types take it.
bool IsNumberIn(const std::wstring& text, long low, long high)
{
    // Nine digits at most keep the value below the limit of a 32-bit long, so stol cannot throw. A
    // plus sign and leading zeros are taken ("007" is 7); a minus sign, a fraction or empty text
    // is not.
    static const std::wregex pattern(L"[+]?[0-9]{1,9}");
    if (!std::regex_match(text, pattern)) return false;
    long value = std::stol(text);
    return value >= low && value <= high;
}

// Children of an xs:all group: each a known name, each at most once, all empty.
std::wstring CheckEmptyFlags(const Element& parent, const wchar_t* const* names, size_t count)
{
    // One mark per name, at the name's index; the order of the children plays no part.
    std::vector<bool> seen(count);
    for (const Element& child : parent.children) {
        size_t index = 0;
        while (index < count && child.name != names[index]) ++index;
        if (index == count) return parent.name + L": " + child.name + L" is not in the schema";
        if (seen[index]) return parent.name + L": " + child.name + L" twice";
        // The presence of such an element is its whole meaning, as with Monday in DaysOfWeek.
        // Blanks between its tags are tolerated.
        if (!child.children.empty() || !Trimmed(child.text).empty())
            return parent.name + L"/" + child.name + L": not empty";
        seen[index] = true;
    }
    return L"";
}

// The tables' lengths, 7 and 12, are given as numbers where CheckEmptyFlags is called.
const wchar_t* const WEEKDAYS[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const MONTHS[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                 L"July",    L"August",   L"September", L"October", L"November", L"December"};

// Children of an xs:all group that hold values: each named in slots, each at most once.
std::wstring CheckAllGroup(const Element& parent, const wchar_t* const* names, size_t count)
{
    // Checks names and repeats only; the values are left to the caller, which knows their ranges.
    std::vector<bool> seen(count);
    for (const Element& child : parent.children) {
        size_t index = 0;
        while (index < count && child.name != names[index]) ++index;
        if (index == count) return parent.name + L": " + child.name + L" is not in the schema";
        if (seen[index]) return parent.name + L": " + child.name + L" twice";
        seen[index] = true;
    }
    return L"";
}

std::wstring CheckDailySchedule(const Element& schedule)
{
    const wchar_t* const names[] = {L"DaysInterval"};
    std::wstring fault = CheckAllGroup(schedule, names, 1);
    if (!fault.empty()) return fault;
    // CheckAllGroup has let through at most one DaysInterval, and a schedule without one passes. 1
    // and 365 are accepted, 0 and 366 are not.
    for (const Element& child : schedule.children)
        if (!IsNumberIn(Trimmed(child.text), 1, 365)) return L"DaysInterval: \"" + child.text + L"\" out of 1 to 365";
    return L"";
}

std::wstring CheckWeeklySchedule(const Element& schedule)
{
    const wchar_t* const names[] = {L"WeeksInterval", L"DaysOfWeek"};
    std::wstring fault = CheckAllGroup(schedule, names, 2);
    if (!fault.empty()) return fault;
    for (const Element& child : schedule.children) {
        if (child.name == L"WeeksInterval" && !IsNumberIn(Trimmed(child.text), 1, 52))
            return L"WeeksInterval: \"" + child.text + L"\" out of 1 to 52";
        // fault is still empty when a step begins, since the loop returns at the first one found,
        // so the test below also holds for children that did not set it.
        if (child.name == L"DaysOfWeek") fault = CheckEmptyFlags(child, WEEKDAYS, 7);
        if (!fault.empty()) return fault;
    }
    return L"";
}

std::wstring CheckMonthlySchedule(const Element& schedule)
{
    const wchar_t* const names[] = {L"DaysOfMonth", L"Months"};
    std::wstring fault = CheckAllGroup(schedule, names, 2);
    if (!fault.empty()) return fault;
    for (const Element& child : schedule.children) {
        if (child.name == L"Months") fault = CheckEmptyFlags(child, MONTHS, 12);
        if (!fault.empty()) return fault;
        if (child.name != L"DaysOfMonth") continue;
        // The limit leaves room for the day numbers 1 to 31 and "Last" together.
        if (child.children.size() > 32) return L"DaysOfMonth: more than 32 days";
        for (const Element& day : child.children) {
            std::wstring text = Trimmed(day.text);
            if (day.name != L"Day") return L"DaysOfMonth: " + day.name + L" is not in the schema";
            if (text != L"Last" && !IsNumberIn(text, 1, 31)) return L"DaysOfMonth/Day: \"" + day.text + L"\" is no day";
        }
    }
    return L"";
}

// triggerBaseType's sequence and RandomDelay, then exactly one schedule.
std::wstring CheckCalendarTrigger(const Element& trigger)
{
    // A copy of the base sequence, so that RandomDelay can be added behind it for this kind alone.
    std::vector<Slot> slots(std::begin(BASE_TRIGGER), std::end(BASE_TRIGGER));
    slots.push_back({L"RandomDelay", DURATION});
    // CheckSequence knows no choice between schedules, so the other children are gathered in a
    // stand-alone element without the schedule. Copying the trigger keeps its name for the
    // messages.
    Element common = trigger;
    common.children.clear();
    // Points into trigger.children, which stays unchanged through this function.
    const Element* schedule = nullptr;
    for (const Element& child : trigger.children) {
        // The prefix has 10 characters. An unknown name that begins with it is taken as the
        // schedule here and refused by the last line of the function.
        if (child.name.compare(0, 10, L"ScheduleBy") != 0) {
            if (schedule) return L"CalendarTrigger: " + child.name + L" after the schedule";
            common.children.push_back(child);
        } else if (schedule) {
            return L"CalendarTrigger: a second schedule, " + child.name;
        } else {
            schedule = &child;
        }
    }
    std::wstring fault = CheckSequence(common, slots);
    if (!fault.empty()) return fault;
    bool hasStart = false;
    // CheckSequence lets a slot stay empty, so the StartBoundary that a calendar trigger needs is
    // asked for separately.
    for (const Element& child : common.children) hasStart = hasStart || child.name == L"StartBoundary";
    if (!hasStart) return L"CalendarTrigger: no StartBoundary";
    if (!schedule) return L"CalendarTrigger: no schedule";
    if (schedule->name == L"ScheduleByDay") return CheckDailySchedule(*schedule);
    if (schedule->name == L"ScheduleByWeek") return CheckWeeklySchedule(*schedule);
    if (schedule->name == L"ScheduleByMonth") return CheckMonthlySchedule(*schedule);
    if (schedule->name == L"ScheduleByMonthDayOfWeek") return L"";  // no task of the program holds one
    return L"CalendarTrigger: " + schedule->name + L" is not in the schema";
}

std::wstring CheckTrigger(const Element& trigger)
{
    if (trigger.name == L"CalendarTrigger") return CheckCalendarTrigger(trigger);
    // The kind's own slots go behind the shared ones, because CheckSequence reads the table as the
    // order: UserId before Enabled in a LogonTrigger is a fault.
    std::vector<Slot> slots(std::begin(BASE_TRIGGER), std::end(BASE_TRIGGER));
    if (trigger.name == L"TimeTrigger")
        slots.insert(slots.end(), std::begin(TIME_TRIGGER), std::end(TIME_TRIGGER));
    else if (trigger.name == L"LogonTrigger")
        slots.insert(slots.end(), std::begin(LOGON_TRIGGER), std::end(LOGON_TRIGGER));
    else
        return L"";  // the program's tasks hold no other kind; their elements are not checked here
    return CheckSequence(trigger, slots);
}

std::wstring CheckTriggers(const Element& triggers)
{
    if (triggers.children.size() > MAX_TRIGGERS) return L"Triggers: more than 48";
    for (const Element& trigger : triggers.children) {
        bool known = false;
        for (const wchar_t* kind : TRIGGER_KINDS) known = known || trigger.name == kind;
        if (!known) return L"Triggers: " + trigger.name + L" is no kind of trigger";
        // The first fault ends the check; a Triggers element without children passes.
        std::wstring fault = CheckTrigger(trigger);
        if (!fault.empty()) return fault;
    }
    return L"";
}

// The value of one attribute of the start tag, entities left as they stand.
bool AttributeOf(const Element& element, const wchar_t* name, std::wstring* value)
{
    // The name has to stand at the start or behind a blank, so "id" is not found inside "userid=".
    // It goes into the pattern unescaped and must hold no regex characters. Group 3 is a
    // double-quoted value, group 4 a single-quoted one; id="" matches group 3 and gives an empty
    // value. When nothing matches, *value is left as it was.
    std::wregex pattern(std::wstring(L"(^|\\s)") + name + L"\\s*=\\s*(\"([^\"]*)\"|'([^']*)')");
    std::wsmatch m;
    if (!std::regex_search(element.attributes, m, pattern)) return false;
    *value = m[3].matched ? m[3].str() : m[4].str();
    return true;
}

// settingsType and idleSettingsType are xs:all groups: their elements in any order, each at most once.
const Slot SETTINGS[] = {
    {L"AllowStartOnDemand", BOOLEAN},
    {L"RestartOnFailure", COMPLEX},
    {L"MultipleInstancesPolicy", INSTANCES_POLICY},
    {L"DisallowStartIfOnBatteries", BOOLEAN},
    {L"StopIfGoingOnBatteries", BOOLEAN},
    {L"AllowHardTerminate", BOOLEAN},
    {L"StartWhenAvailable", BOOLEAN},
    {L"NetworkProfileName", ANY},
    {L"RunOnlyIfNetworkAvailable", BOOLEAN},
    {L"WakeToRun", BOOLEAN},
    {L"Enabled", BOOLEAN},
    {L"Hidden", BOOLEAN},
    {L"DeleteExpiredTaskAfter", DURATION},
    {L"IdleSettings", COMPLEX},
    {L"NetworkSettings", COMPLEX},
    {L"ExecutionTimeLimit", DURATION},
    {L"Priority", PRIORITY},
    {L"RunOnlyIfIdle", BOOLEAN},
    {L"UseUnifiedSchedulingEngine", BOOLEAN},
    {L"DisallowStartOnRemoteAppSession", BOOLEAN},
};
const Slot IDLE_SETTINGS[] = {
    {L"Duration", DURATION},
    {L"WaitTimeout", DURATION},
    {L"StopOnIdleEnd", BOOLEAN},
    {L"RestartOnIdle", BOOLEAN},
};

// The children of an xs:all group of these slots: each a known name, each at most once, each value
// of its kind (a complex one holding elements, a simple one none).
template <size_t N> std::wstring CheckAllSlots(const Element& parent, const Slot (&slots)[N])
{
    // N comes from the table itself, so the marks cannot get out of step with it.
    bool seen[N] = {};
    for (const Element& child : parent.children) {
        size_t index = 0;
        while (index < N && child.name != slots[index].name) ++index;
        if (index == N) return parent.name + L": " + child.name + L" is not in the schema";
        if (seen[index]) return parent.name + L": " + child.name + L" twice";
        seen[index] = true;
        // What a complex element holds is left to the caller; CheckSettings goes on with
        // IdleSettings.
        if (slots[index].kind == COMPLEX) continue;
        if (!child.children.empty()) return parent.name + L"/" + child.name + L": elements in a simple value";
        if (!ValueFits(slots[index].kind, Trimmed(child.text)))
            return parent.name + L"/" + child.name + L": \"" + child.text + L"\" is no value of its type";
    }
    return L"";
}

// The task's settings; of the complex ones, the idle settings (which the service always writes).
std::wstring CheckSettings(const Element& settings)
{
    std::wstring fault = CheckAllSlots(settings, SETTINGS);
    if (!fault.empty()) return fault;
    // The first pass has shown that IdleSettings occurs at most once, so returning from inside the
    // loop skips nothing.
    for (const Element& child : settings.children)
        if (child.name == L"IdleSettings") return CheckAllSlots(child, IDLE_SETTINGS);
    return L"";
}

// The ids of the principals: one or more Principal elements, each id given at most once.
std::wstring PrincipalIds(const Element& principals, std::vector<std::wstring>* ids)
{
    if (principals.children.empty()) return L"Principals: no Principal";
    for (const Element& principal : principals.children) {
        if (principal.name != L"Principal") return L"Principals: " + principal.name + L" is not in the schema";
        std::wstring id;
        // A Principal without an id is accepted and adds nothing to the list, so no Context can
        // name it.
        if (!AttributeOf(principal, L"id", &id)) continue;
        for (const std::wstring& other : *ids)
            if (other == id) return L"Principals: id \"" + id + L"\" twice";
        ids->push_back(id);
    }
    return L"";
}

}  // namespace

// Returns the first fault found as text, or an empty string when there is none. The parts may come
// in any order, each at most once, and only Actions is required.
std::wstring TaskSchemaFaults(const std::wstring& xml)
{
    Element task;
    if (!Reader(xml).Document(&task)) return L"not well-formed";
    if (task.name != L"Task") return L"root element " + task.name;
    if (task.attributes.find(L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"") == std::wstring::npos)
        return L"Task: not in the task namespace";
    // Marks by position in TASK_PARTS.
    bool seen[6] = {};
    std::vector<std::wstring> principals;
    std::wstring context;
    bool hasContext = false;
    for (const Element& part : task.children) {
        size_t index = 0;
        while (index < 6 && part.name != TASK_PARTS[index]) ++index;
        if (index == 6) return L"Task: " + part.name + L" is not in the schema";
        if (seen[index]) return L"Task: " + part.name + L" twice";
        seen[index] = true;
        if (part.name == L"Principals") {
            std::wstring fault = PrincipalIds(part, &principals);
            if (!fault.empty()) return fault;
        }
        // Only remembered here: Principals may come after Actions, so the reference can be judged
        // no sooner than after the loop.
        if (part.name == L"Actions") hasContext = AttributeOf(part, L"Context", &context);
        if (part.name == L"Triggers") {
            std::wstring fault = CheckTriggers(part);
            if (!fault.empty()) return fault;
        }
        if (part.name == L"Settings") {
            std::wstring fault = CheckSettings(part);
            if (!fault.empty()) return fault;
        }
    }
    if (!seen[5]) return L"Task: no Actions";
    // The actions' context is a key reference: it names the id of one of the task's principals.
    bool named = !hasContext;
    // Without a Context named is already true. With Context "Author" some Principal must have
    // given the id "Author"; an empty list of ids leaves named false.
    for (const std::wstring& id : principals) named = named || id == context;
    if (!named) return L"Actions: Context \"" + context + L"\" names no principal";
    return L"";
}
