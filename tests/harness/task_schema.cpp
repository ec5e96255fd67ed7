// The rules of the Task Scheduler's published task schema
// (http://schemas.microsoft.com/windows/2004/02/mit/task) that a stored task of the program has to
// keep, checked on the task's XML as the service stores it.
#include <cwctype>
#include <regex>
#include <string>
#include <vector>

#include "task_records.h"

namespace {

struct Element {
    std::wstring name;
    std::wstring attributes;  // the start tag's text after the name
    std::wstring text;        // the text directly inside, entities left as they stand
    std::vector<Element> children;
};

// A small reader for the records' XML: elements, attributes as text, character data; the
// declaration and comments are skipped. False on anything malformed.
class Reader {
public:
    explicit Reader(const std::wstring& xml) : xml_(xml) {}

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
    bool ReadElement(Element* element)
    {
        if (at_ >= xml_.size() || xml_[at_] != L'<') return false;
        size_t close = xml_.find(L'>', at_);
        if (close == std::wstring::npos) return false;
        std::wstring tag = xml_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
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
            element->text += xml_.substr(at_, next - at_);
            at_ = next;
            if (xml_.compare(at_, 2, L"</") == 0) {
                size_t end = xml_.find(L'>', at_);
                if (end == std::wstring::npos || xml_.substr(at_ + 2, end - at_ - 2) != element->name) return false;
                at_ = end + 1;
                return true;
            }
            if (xml_.compare(at_, 4, L"<!--") == 0) {
                SkipMisc();
                continue;
            }
            element->children.emplace_back();
            if (!ReadElement(&element->children.back())) return false;
        }
    }

    const std::wstring& xml_;
    size_t at_ = 0;
};

std::wstring Trimmed(const std::wstring& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && iswspace(text[begin])) ++begin;
    while (end > begin && iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool IsDateTime(const std::wstring& text)
{
    static const std::wregex pattern(
        L"-?[0-9]{4,}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9](\\.[0-9]+)?"
        L"(Z|[+-]((0[0-9]|1[0-3]):[0-5][0-9]|14:00))?");
    return std::regex_match(text, pattern);
}

bool IsDuration(const std::wstring& text)
{
    static const std::wregex pattern(
        L"-?P([0-9]+Y)?([0-9]+M)?([0-9]+D)?(T([0-9]+H)?([0-9]+M)?([0-9]+(\\.[0-9]+)?S)?)?");
    return std::regex_match(text, pattern) && text != L"P" && text != L"-P" && text.back() != L'T';
}

bool IsBoolean(const std::wstring& text)
{
    return text == L"true" || text == L"false" || text == L"1" || text == L"0";
}

enum ValueKind { ANY, DATE_TIME, DURATION, BOOLEAN, NON_EMPTY };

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

const wchar_t* const TRIGGER_KINDS[] = {
    L"BootTrigger",  L"RegistrationTrigger",       L"IdleTrigger",    L"TimeTrigger", L"EventTrigger",
    L"LogonTrigger", L"SessionStateChangeTrigger", L"CalendarTrigger"};
const wchar_t* const TASK_PARTS[] = {L"RegistrationInfo", L"Triggers", L"Settings", L"Data", L"Principals", L"Actions"};
const size_t MAX_TRIGGERS = 48;

bool ValueFits(ValueKind kind, const std::wstring& text)
{
    switch (kind) {
    case DATE_TIME:
        return IsDateTime(text);
    case DURATION:
        return IsDuration(text);
    case BOOLEAN:
        return IsBoolean(text);
    case NON_EMPTY:
        return !text.empty();
    default:
        return true;
    }
}

// The children follow the slots in order, each at most once, and hold values of their kinds.
std::wstring CheckSequence(const Element& parent, const std::vector<Slot>& slots)
{
    size_t next = 0;
    for (const Element& child : parent.children) {
        size_t found = next;
        while (found < slots.size() && child.name != slots[found].name) ++found;
        if (found == slots.size()) {
            bool known = false;
            for (const Slot& slot : slots) known = known || child.name == slot.name;
            return parent.name + L": " + child.name + (known ? L" out of order or repeated" : L" is not in the schema");
        }
        if (!ValueFits(slots[found].kind, Trimmed(child.text)))
            return parent.name + L"/" + child.name + L": \"" + child.text + L"\" is no value of its type";
        next = found + 1;
    }
    return L"";
}

std::wstring CheckTrigger(const Element& trigger)
{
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
        std::wstring fault = CheckTrigger(trigger);
        if (!fault.empty()) return fault;
    }
    return L"";
}

}  // namespace

std::wstring TaskSchemaFaults(const std::wstring& xml)
{
    Element task;
    if (!Reader(xml).Document(&task)) return L"not well-formed";
    if (task.name != L"Task") return L"root element " + task.name;
    if (task.attributes.find(L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"") == std::wstring::npos)
        return L"Task: not in the task namespace";
    bool seen[6] = {};
    for (const Element& part : task.children) {
        size_t index = 0;
        while (index < 6 && part.name != TASK_PARTS[index]) ++index;
        if (index == 6) return L"Task: " + part.name + L" is not in the schema";
        if (seen[index]) return L"Task: " + part.name + L" twice";
        seen[index] = true;
        if (part.name == L"Triggers") {
            std::wstring fault = CheckTriggers(part);
            if (!fault.empty()) return fault;
        }
    }
    if (!seen[5]) return L"Task: no Actions";
    return L"";
}
