// The stand-in's calendar triggers (daily, weekly, monthly): made through ITriggerCollection::Create
// and through IDispatch by name, stored as the service stores them, refused as the service refuses
// them, answered with the next run the service would give, and started when a moment comes; and the
// tasks that tests put in as other programs' within the published schema.
#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "calendar_rule.h"
#include "harness/bstr.h"
#include "harness/task_records.h"
#include "harness/ui.h"
#include "schedule/com_ref.h"
#include "task_start.h"
#include "taskstub_client.h"

namespace {

// {0F87369F-A4E5-4CFC-BD3E-73E6154572DD}
const CLSID kTaskScheduler = {0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};
// The documented interfaces of the weekly and monthly triggers.
const IID kWeeklyTrigger = {0x5038FC98, 0x82FF, 0x436D, {0x87, 0x28, 0xA5, 0x12, 0xA5, 0x7C, 0x9D, 0xC1}};
const IID kMonthlyTrigger = {0x97C45EF1, 0x6B02, 0x4A1A, {0x9C, 0x0E, 0x1E, 0xBF, 0xBA, 0x15, 0x00, 0xAC}};
// Expected when a property holds a value out of its range or a text in the wrong form.
const HRESULT kInvalidValue = (HRESULT)0x80041318L;
// Expected when a required element, here the start boundary, is absent.
const HRESULT kMissingNode = (HRESULT)0x80041319L;
// Bit 31 makes this value negative as a LONG, which is why Fill cannot test the days of the month
// with >= 0.
const LONG kLastDay = (LONG)0x80000000UL;

// One calendar trigger; its properties are set by name through IDispatch, as a script sets them.
// A value of -1 (or an empty text) is left at the new trigger's default.
struct Calendar {
    TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_DAILY;
    const wchar_t* start = L"2027-03-10T09:15:00";
    const wchar_t* end = L"";
    const wchar_t* randomDelay = L"";
    // Three states: -1 leaves the property unset, 0 puts false and 1 puts true.
    int enabled = -1;
    long daysInterval = -1;
    long daysOfWeek = -1;
    long weeksInterval = -1;
    // A mask that may be negative; -1, with every bit set, is the one value that cannot be asked
    // for.
    long daysOfMonth = -1;
    long monthsOfYear = -1;
    int lastDay = -1;
};

// An interval of -1 leaves the property alone, which lets a case test the new trigger's own
// default.
Calendar Daily(long interval)
{
    Calendar c;
    c.daysInterval = interval;
    return c;
}
// The days are a mask with Sunday as 0x1: 0x3E is 2 + 4 + 8 + 16 + 32, Monday to Friday, and 0x41
// is Sunday and Saturday.
Calendar Weekly(long days, long interval)
{
    Calendar c;
    c.type = TASK_TRIGGER_WEEKLY;
    c.daysOfWeek = days;
    c.weeksInterval = interval;
    return c;
}
// Day n is bit n - 1 and January is 0x1, so 1L << 30 with 0xFFF means day 31 of every month. The
// last day can be asked for through lastDay or through kLastDay in the mask; the two go through
// different properties.
Calendar Monthly(long days, long months, int lastDay = -1)
{
    Calendar c;
    c.type = TASK_TRIGGER_MONTHLY;
    c.daysOfMonth = days;
    c.monthsOfYear = months;
    c.lastDay = lastDay;
    return c;
}
// Works on a copy and keeps the schedule. Leaving out the end also clears an end set earlier.
Calendar Starting(Calendar c, const wchar_t* start, const wchar_t* end = L"")
{
    c.start = start;
    c.end = end;
    return c;
}

// Resolves the name to its id, then invokes a property put. An unknown name comes back as the
// failure of the first step. The value stays the caller's, who must clear it if it owns memory.
HRESULT PutByName(IDispatch* object, const wchar_t* name, VARIANT value)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // IDispatch requires the new value of a property put to be passed as a named argument with
    // this special id, hence the one argument and the one name in the parameters below.
    DISPID id = 0, put = DISPID_PROPERTYPUT;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS params = {&value, &put, 1, 1};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}
HRESULT PutNumber(IDispatch* object, const wchar_t* name, long number)
{
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_I4;  // as VBScript passes a number; the property takes its own type
    V_I4(&value) = number;
    return PutByName(object, name, value);
}
HRESULT PutText(IDispatch* object, const wchar_t* name, const wchar_t* text)
{
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocString(text);
    HRESULT hr = PutByName(object, name, value);
    // The text was allocated here and the call does not take it over, so it is freed whether the
    // put succeeded or not.
    VariantClear(&value);
    return hr;
}
HRESULT PutFlag(IDispatch* object, const wchar_t* name, bool flag)
{
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool is mapped and not cast.
    V_BOOL(&value) = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return PutByName(object, name, value);
}

// Sets each property that the case gives; the first failure comes back.
HRESULT Fill(IDispatch* trigger, const Calendar& c)
{
    // A failure does not stop the later puts, but keep holds on to the first one, so a later
    // success cannot hide it.
    HRESULT hr = S_OK;
    auto keep = [&hr](HRESULT one) {
        if (SUCCEEDED(hr)) hr = one;
    };
    // An empty start is not put at all; this is how a case gets a trigger without a start
    // boundary, as opposed to one with a bad text.
    if (c.start[0]) keep(PutText(trigger, L"StartBoundary", c.start));
    if (c.end[0]) keep(PutText(trigger, L"EndBoundary", c.end));
    if (c.randomDelay[0]) keep(PutText(trigger, L"RandomDelay", c.randomDelay));
    if (c.enabled >= 0) keep(PutFlag(trigger, L"Enabled", c.enabled != 0));
    // Zero is passed on, since the cases for refused values need an interval or mask of 0 to reach
    // the trigger.
    if (c.daysInterval >= 0) keep(PutNumber(trigger, L"DaysInterval", c.daysInterval));
    if (c.daysOfWeek >= 0) keep(PutNumber(trigger, L"DaysOfWeek", c.daysOfWeek));
    if (c.weeksInterval >= 0) keep(PutNumber(trigger, L"WeeksInterval", c.weeksInterval));
    // Compared with -1 and not with >= 0, because a mask with kLastDay set is negative and would
    // otherwise be dropped.
    if (c.daysOfMonth != -1) keep(PutNumber(trigger, L"DaysOfMonth", c.daysOfMonth));
    if (c.monthsOfYear >= 0) keep(PutNumber(trigger, L"MonthsOfYear", c.monthsOfYear));
    if (c.lastDay >= 0) keep(PutFlag(trigger, L"RunOnLastDayOfMonth", c.lastDay != 0));
    return hr;
}

// Registers a task with this calendar trigger and one program action, as a script would.
HRESULT RegisterCalendarTask(const wchar_t* name, const Calendar& c, const wchar_t* program = L"C:\\Calendar.exe")
{
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
    ComRef<ITaskDefinition> definition;
    ComRef<ITriggerCollection> triggers;
    ComRef<ITrigger> trigger;
    ComRef<IActionCollection> actions;
    ComRef<IAction> action;
    ComRef<IExecAction> exec;
    // Empty variants in Connect mean the local computer and the current user; the same value
    // serves for the optional arguments of the registration.
    VARIANT none;
    VariantInit(&none);
    HRESULT hr =
        CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid());
    // The conditions run from left to right and stop at the first failure, which hr then holds.
    // Each step uses the object the one before it produced, so their order is fixed. A bad value
    // may be reported here by Fill or below by the registration; the caller sees one result for
    // both.
    if (FAILED(hr) || FAILED(hr = service->Connect(none, none, none, none)) ||
        FAILED(hr = service->GetFolder(Bstr(L"\\"), folder.Put())) ||
        FAILED(hr = service->NewTask(0, definition.Put())) || FAILED(hr = definition->get_Triggers(triggers.Put())) ||
        FAILED(hr = triggers->Create(c.type, trigger.Put())) || FAILED(hr = Fill(trigger.Get(), c)) ||
        FAILED(hr = definition->get_Actions(actions.Put())) ||
        FAILED(hr = actions->Create(TASK_ACTION_EXEC, action.Put())) ||
        FAILED(hr = action->QueryInterface(__uuidof(IExecAction), exec.PutVoid())) ||
        FAILED(hr = exec->put_Path(Bstr(program))))
        return hr;
    ComRef<IRegisteredTask> registered;
    // TASK_CREATE_OR_UPDATE lets the tests register under the same name again and again, each case
    // replacing the last one's task.
    return folder->RegisterTaskDefinition(Bstr(name), definition.Get(), TASK_CREATE_OR_UPDATE, none, none,
                                          TASK_LOGON_INTERACTIVE_TOKEN, none, registered.Put());
}

// Seconds are 0 and the weekday field is not filled in, so code that receives this moment has to
// work out the weekday from the date.
SYSTEMTIME Moment(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

std::wstring Text(DATE date)
{
    // A date of 0 is how the service says that there is no next run. It is turned into "none"
    // before the conversion, which would otherwise give a real day in 1899.
    if (date == 0) return L"none";
    SYSTEMTIME t;
    if (!VariantTimeToSystemTime(date, &t)) return L"no date";
    return BoundaryText(t);
}

// Each test gets a scheduler of its own in this process, and the helpers read the task records
// straight from its folder, so what was stored is checked without going through the interfaces
// that stored it.
class CalendarTriggerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scheduler_.Ok()); }
    // NextRun sets the scheduler's clock; a null moment takes that setting back, even after a test
    // that failed half-way.
    void TearDown() override { TaskStubSetClock(dir_, nullptr); }

    std::wstring Record(const wchar_t* name)
    {
        // The buffer is shared between calls, but the result is copied into a string before the
        // next call can overwrite it.
        static wchar_t xml[16384];
        return ReadTaskRecord(dir_, name, xml, 16384) ? xml : L"";
    }
    std::wstring Field(const wchar_t* name, const wchar_t* path)
    {
        std::wstring xml = Record(name);
        wchar_t text[1024];
        // The marker sets a missing element apart from one that is present but empty. The path can
        // also name an attribute after an @, as in Actions@Context.
        return XmlElementText(xml.c_str(), path, text, 1024) ? text : L"<absent>";
    }
    // What the service answers as the task's next run while its clock shows `now`.
    std::wstring NextRun(const wchar_t* name, const SYSTEMTIME& now)
    {
        // The clock must be set before the service is asked, as the answer depends on it.
        if (!TaskStubSetClock(dir_, &now)) return L"no clock";
        ComRef<ITaskService> service;
        ComRef<ITaskFolder> folder;
        ComRef<IRegisteredTask> task;
        VARIANT none;
        VariantInit(&none);
        // Starts at a value other than 0, so an answer that was never written is not mistaken for
        // "none".
        DATE next = -1;
        if (FAILED(CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService),
                                    service.PutVoid())) ||
            FAILED(service->Connect(none, none, none, none)) || FAILED(service->GetFolder(Bstr(L"\\"), folder.Put())) ||
            FAILED(folder->GetTask(Bstr(name), task.Put())) || FAILED(task->get_NextRunTime(&next)))
            return L"no answer";
        return Text(next);
    }

    // Must stay declared before dir_, because members are initialised in the order of declaration
    // and dir_ is taken from this one.
    InProcessScheduler scheduler_;
    const wchar_t* const dir_ = scheduler_.Dir();
};

}  // namespace

// Asks the collection for each kind, checks its type and its own interface, then uses a daily
// trigger through its vtable. Nothing is registered here; the triggers live in an unsaved
// definition.
TEST_F(CalendarTriggerTest, CreatesEachKindWithItsDocumentedInterface)
{
    ComRef<ITaskService> service;
    ComRef<ITaskDefinition> definition;
    ComRef<ITriggerCollection> triggers;
    VARIANT none;
    VariantInit(&none);
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid()));
    ASSERT_HRESULT_SUCCEEDED(service->Connect(none, none, none, none));
    ASSERT_HRESULT_SUCCEEDED(service->NewTask(0, definition.Put()));
    ASSERT_HRESULT_SUCCEEDED(definition->get_Triggers(triggers.Put()));
    const struct {
        TASK_TRIGGER_TYPE2 type;
        IID iid;
    } kinds[] = {{TASK_TRIGGER_DAILY, __uuidof(IDailyTrigger)},
                 {TASK_TRIGGER_WEEKLY, kWeeklyTrigger},
                 {TASK_TRIGGER_MONTHLY, kMonthlyTrigger}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.type);
        ComRef<ITrigger> trigger;
        ComRef<IUnknown> own, other;
        ASSERT_HRESULT_SUCCEEDED(triggers->Create(kind.type, trigger.Put()));
        // Starts as a kind that none of the cases uses, so a call that leaves it unwritten fails
        // the comparison.
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        EXPECT_HRESULT_SUCCEEDED(trigger->get_Type(&type));
        EXPECT_EQ(kind.type, type);
        EXPECT_HRESULT_SUCCEEDED(trigger->QueryInterface(kind.iid, own.PutVoid()));
        // A calendar trigger must not pass for a one-shot one: code that tells the kinds apart by
        // asking for ITimeTrigger relies on this refusal.
        EXPECT_EQ(E_NOINTERFACE, trigger->QueryInterface(__uuidof(ITimeTrigger), other.PutVoid()));
    }
    // Their own properties through their vtables: a daily trigger runs every day until told otherwise.
    ComRef<ITrigger> trigger;
    ComRef<IDailyTrigger> daily;
    ASSERT_HRESULT_SUCCEEDED(triggers->Create(TASK_TRIGGER_DAILY, trigger.Put()));
    ASSERT_HRESULT_SUCCEEDED(trigger->QueryInterface(__uuidof(IDailyTrigger), daily.PutVoid()));
    short days = 0;
    EXPECT_HRESULT_SUCCEEDED(daily->get_DaysInterval(&days));
    EXPECT_EQ(1, days);
    EXPECT_HRESULT_SUCCEEDED(daily->put_DaysInterval(3));
    EXPECT_HRESULT_SUCCEEDED(daily->get_DaysInterval(&days));
    EXPECT_EQ(3, days);
    // A property another kind has is no name of this one.
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"DaysOfWeek")};
    DISPID id = 0;
    // Each kind knows its own names only: DaysOfWeek belongs to the weekly trigger, so the daily
    // one has no id for it.
    EXPECT_EQ(DISP_E_UNKNOWNNAME, daily->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
}

// Registers each case and compares the stored XML: first the fields that all kinds share, then the
// schedule as literal text. Defaults are covered by the cases that leave an interval at -1, which
// are stored with an explicit 1.
TEST_F(CalendarTriggerTest, StoresEachScheduleAsTheServiceDoes)
{
    Calendar weekdays = Starting(Weekly(0x3E, 2), L"2027-03-10T09:15:00", L"2028-03-10T09:15:00");
    weekdays.randomDelay = L"PT5M";
    Calendar disabled = Daily(1);
    disabled.enabled = 0;
    const struct {
        const char* what;
        Calendar calendar;
        const wchar_t* schedule;  // the trigger's schedule, its children's start tags in order
    } cases[] = {
        {"every third day", Daily(3), L"<ScheduleByDay><DaysInterval>3</DaysInterval></ScheduleByDay>"},
        {"a new daily trigger", Daily(-1), L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>"},
        {"a disabled daily trigger", disabled, L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>"},
        {"weekdays every other week", weekdays,
         L"<ScheduleByWeek><DaysOfWeek><Monday /><Tuesday /><Wednesday /><Thursday /><Friday /></DaysOfWeek>"
         L"<WeeksInterval>2</WeeksInterval></ScheduleByWeek>"},
        {"Sunday and Saturday", Weekly(0x41, -1),
         L"<ScheduleByWeek><DaysOfWeek><Sunday /><Saturday /></DaysOfWeek><WeeksInterval>1</WeeksInterval>"
         L"</ScheduleByWeek>"},
        {"day 31 of every month", Monthly(1L << 30, 0xFFF),
         L"<ScheduleByMonth><DaysOfMonth><Day>31</Day></DaysOfMonth><Months><January /><February /><March />"
         L"<April /><May /><June /><July /><August /><September /><October /><November /><December /></Months>"
         L"</ScheduleByMonth>"},
        {"day 31 or the last", Monthly(1L << 30, 0x1, 1),
         L"<ScheduleByMonth><DaysOfMonth><Day>31</Day><Day>Last</Day></DaysOfMonth><Months><January /></Months>"
         L"</ScheduleByMonth>"},
        {"the last day by its bit", Monthly(kLastDay | 1, 0x800),
         L"<ScheduleByMonth><DaysOfMonth><Day>1</Day><Day>Last</Day></DaysOfMonth><Months><December /></Months>"
         L"</ScheduleByMonth>"},
        {"29 February", Monthly(1L << 28, 0x2),
         L"<ScheduleByMonth><DaysOfMonth><Day>29</Day></DaysOfMonth><Months><February /></Months>"
         L"</ScheduleByMonth>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the record of the one before, so a field left over from an earlier
        // trigger would show up as a mismatch, for instance an end boundary where none is
        // expected.
        ASSERT_HRESULT_SUCCEEDED(RegisterCalendarTask(L"series", c.calendar));
        std::wstring xml = Record(L"series");
        EXPECT_EQ(L"", TaskSchemaFaults(xml));
        EXPECT_EQ(c.calendar.start, Field(L"series", L"Triggers/CalendarTrigger/StartBoundary"));
        EXPECT_EQ(c.calendar.end[0] ? c.calendar.end : L"<absent>",
                  Field(L"series", L"Triggers/CalendarTrigger/EndBoundary"));
        // The element is expected even when the case never set the flag: a new trigger is stored
        // as enabled.
        EXPECT_EQ(c.calendar.enabled == 0 ? L"false" : L"true", Field(L"series", L"Triggers/CalendarTrigger/Enabled"));
        EXPECT_EQ(c.calendar.randomDelay[0] ? c.calendar.randomDelay : L"<absent>",
                  Field(L"series", L"Triggers/CalendarTrigger/RandomDelay"));
        // The trigger as one calendar trigger, its schedule last, without the layout's blanks.
        size_t from = xml.find(L"<CalendarTrigger>"), to = xml.find(L"</CalendarTrigger>");
        ASSERT_NE(std::wstring::npos, from);
        ASSERT_NE(std::wstring::npos, to);
        std::wstring trigger;
        // Line breaks are dropped, and so are blanks at the start or right after a tag. The blank
        // inside <Monday /> follows a letter and stays, so the expected texts are written with it.
        for (wchar_t ch : xml.substr(from, to - from))
            if (ch != L'\r' && ch != L'\n' && !(ch == L' ' && (trigger.empty() || trigger.back() == L'>')))
                trigger += ch;
        EXPECT_EQ(std::wstring::npos, xml.find(L"<TimeTrigger"));
        size_t schedule = trigger.find(L"<ScheduleBy");
        ASSERT_NE(std::wstring::npos, schedule);
        // The comparison runs to the end of the trigger, so it also fails if any element follows
        // the schedule.
        EXPECT_EQ(c.schedule, trigger.substr(schedule));
    }
}

// Most limits are tested on both sides: 365 and 366 days, 52 and 53 weeks, Saturday 0x40 and the
// bit after it, 0x80. A missing start boundary has a result code of its own; every other refusal
// here gives the invalid value.
TEST_F(CalendarTriggerTest, RefusesWhatTheServiceRefuses)
{
    Calendar noStart = Daily(1);
    noStart.start = L"";
    Calendar badDelay = Daily(1);
    // The property expects a duration such as PT5M, so words are a bad value.
    badDelay.randomDelay = L"5 minutes";
    const struct {
        const char* what;
        Calendar calendar;
        HRESULT expected;
    } cases[] = {
        {"every day", Daily(1), S_OK},
        {"every 365th day", Daily(365), S_OK},
        {"every 52nd week on Saturday", Weekly(0x40, 52), S_OK},
        {"the last day alone, by the flag", Monthly(0, 0x2, 1), S_OK},
        {"the last day alone, by its bit", Monthly(kLastDay, 0x2), S_OK},
        {"every day of every month", Monthly(0x7FFFFFFF, 0xFFF), S_OK},
        {"no start boundary", noStart, kMissingNode},
        {"a start without seconds", Starting(Daily(1), L"2027-03-10T09:15"), kInvalidValue},
        {"an end in words", Starting(Daily(1), L"2027-03-10T09:15:00", L"never"), kInvalidValue},
        {"a random delay in words", badDelay, kInvalidValue},
        {"a day interval of 0", Daily(0), kInvalidValue},
        {"a day interval of 366", Daily(366), kInvalidValue},
        {"a week interval of 0", Weekly(0x2, 0), kInvalidValue},
        {"a week interval of 53", Weekly(0x2, 53), kInvalidValue},
        {"no weekday", Weekly(0, 1), kInvalidValue},
        {"a weekday bit beyond Saturday", Weekly(0x80, 1), kInvalidValue},
        {"no month", Monthly(1, 0), kInvalidValue},
        {"a month bit beyond December", Monthly(1, 0x1000), kInvalidValue},
        {"no day of the month", Monthly(0, 0xFFF, 0), kInvalidValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The accepted cases come first and leave a record. Without this deletion, a refused case
        // would find that record and seem to have stored something.
        DeleteFileW((std::wstring(dir_) + L"\\series.xml").c_str());
        EXPECT_EQ(c.expected, RegisterCalendarTask(L"series", c.calendar));
        // A refusal must leave nothing behind, and an acceptance must leave a record.
        EXPECT_EQ(SUCCEEDED(c.expected), !Record(L"series").empty());
    }
}

// Each row registers a trigger, sets the clock and compares the next run. The end boundary row
// shows how the limits work together: on 5 March at 9:00 the day's run at 8:00 has passed, the
// next would be 6 March at 8:00, and that lies after the end at noon on the 5th, so the answer is
// "none".
TEST_F(CalendarTriggerTest, AnswersTheNextRunAsTheServiceDoes)
{
    Calendar disabled = Daily(1);
    disabled.enabled = 0;
    const struct {
        const char* what;
        Calendar calendar;
        SYSTEMTIME now;
        const wchar_t* next;
    } table[] = {
        {"daily, today's run passed", Starting(Daily(1), L"2027-03-10T09:15:00"), Moment(2027, 3, 10, 10, 0),
         L"2027-03-11T09:15:00"},
        {"daily, today's run to come", Starting(Daily(1), L"2027-03-10T09:15:00"), Moment(2027, 3, 12, 9, 14),
         L"2027-03-12T09:15:00"},
        {"daily, the first run still to come", Starting(Daily(2), L"2030-01-01T07:00:00"), Moment(2027, 3, 10, 10, 0),
         L"2030-01-01T07:00:00"},
        {"every third day over the end of February", Starting(Daily(3), L"2027-02-26T08:00:00"),
         Moment(2027, 3, 1, 9, 0), L"2027-03-04T08:00:00"},
        {"every third day onto 29 February", Starting(Daily(3), L"2028-02-26T08:00:00"), Moment(2028, 2, 28, 12, 0),
         L"2028-02-29T08:00:00"},
        {"daily over the year's end", Starting(Daily(1), L"2027-03-10T23:30:00"), Moment(2027, 12, 31, 23, 45),
         L"2028-01-01T23:30:00"},
        {"daily, past the end boundary", Starting(Daily(1), L"2027-03-01T08:00:00", L"2027-03-05T12:00:00"),
         Moment(2027, 3, 5, 9, 0), L"none"},
        {"a disabled trigger", disabled, Moment(2027, 3, 10, 10, 0), L"none"},
        // 12 March 2027 is a Friday.
        {"weekdays, from Friday", Starting(Weekly(0x3E, 1), L"2027-03-12T09:00:00"), Moment(2027, 3, 12, 10, 0),
         L"2027-03-15T09:00:00"},
        {"weekdays, on Saturday", Starting(Weekly(0x3E, 1), L"2027-03-12T09:00:00"), Moment(2027, 3, 13, 8, 0),
         L"2027-03-15T09:00:00"},
        // Weeks from Sunday 7 March: Monday 8 March lies before the start, the week of 14 March is skipped.
        {"every other Monday", Starting(Weekly(0x2, 2), L"2027-03-10T09:00:00"), Moment(2027, 3, 10, 10, 0),
         L"2027-03-22T09:00:00"},
        {"Sundays over the year's end", Starting(Weekly(0x1, 1), L"2027-12-27T18:00:00"), Moment(2027, 12, 27, 19, 0),
         L"2028-01-02T18:00:00"},
        {"day 31, skipping February", Starting(Monthly(1L << 30, 0xFFF), L"2027-01-31T09:00:00"),
         Moment(2027, 2, 1, 0, 0), L"2027-03-31T09:00:00"},
        {"day 31, skipping April", Starting(Monthly(1L << 30, 0xFFF), L"2027-01-31T09:00:00"),
         Moment(2027, 3, 31, 9, 30), L"2027-05-31T09:00:00"},
        {"day 31 or the last, in February", Starting(Monthly(1L << 30, 0xFFF, 1), L"2027-01-31T09:00:00"),
         Moment(2027, 2, 1, 0, 0), L"2027-02-28T09:00:00"},
        {"the last day by its bit, in a leap February", Starting(Monthly(kLastDay, 0x2), L"2027-03-01T09:00:00"),
         Moment(2027, 3, 1, 10, 0), L"2028-02-29T09:00:00"},
        {"day 30 in April to June", Starting(Monthly(1L << 29, 0x38), L"2027-04-01T09:00:00"),
         Moment(2027, 4, 30, 10, 0), L"2027-05-30T09:00:00"},
        {"29 February, from a common year", Starting(Monthly(1L << 28, 0x2), L"2027-03-01T09:00:00"),
         Moment(2027, 3, 1, 10, 0), L"2028-02-29T09:00:00"},
        {"29 February over 2100, no leap year", Starting(Monthly(1L << 28, 0x2), L"2096-03-01T09:00:00"),
         Moment(2096, 3, 1, 10, 0), L"2104-02-29T09:00:00"},
        {"29 February in 2000, a leap year", Starting(Monthly(1L << 28, 0x2), L"1999-01-01T09:00:00"),
         Moment(1999, 3, 1, 10, 0), L"2000-02-29T09:00:00"},
    };
    // All rows use one task name. The registration replaces the earlier trigger, and NextRun sets
    // the clock anew, so no row depends on the one before.
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        ASSERT_HRESULT_SUCCEEDED(RegisterCalendarTask(L"series", c.calendar));
        EXPECT_EQ(c.next, NextRun(L"series", c.now));
    }
}

TEST_F(CalendarTriggerTest, AOneShotTaskRunsNextAtItsStartWhileItIsToCome)
{
    // A time trigger's task, as another program put it in.
    const wchar_t* const commands[] = {L"C:\\Other\\tool.exe"};
    const wchar_t* const arguments[] = {L""};
    ForeignTask task = {L"Other", L"2027-03-10T09:15:00", L"", true, false, 1, commands, arguments};
    wchar_t xml[8192];
    // The XML is built and put in as a record directly, without the COM interfaces, so the service
    // meets a task that it did not write itself.
    ASSERT_TRUE(BuildForeignTaskXml(task, xml, 8192));
    ASSERT_TRUE(PutTaskRecord(dir_, L"once", xml));
    EXPECT_EQ(L"2027-03-10T09:15:00", NextRun(L"once", Moment(2027, 3, 10, 9, 0)));
    // A quarter of an hour after its only start the task has no further run, unlike a calendar
    // trigger, which would move on to its next day.
    EXPECT_EQ(L"none", NextRun(L"once", Moment(2027, 3, 10, 9, 30)));
}

// Four tasks share the time 9:15 and differ in their days, so a moment picks them by date. On 30
// April "day 31 or last" is due through its last-day flag, since April has no day 31. On 9 March
// only "ended" is due, as it began on the 1st; after 20 March it is gone.
TEST_F(CalendarTriggerTest, KnowsTheTasksThatAMomentStarts)
{
    ASSERT_HRESULT_SUCCEEDED(RegisterCalendarTask(L"daily", Starting(Daily(1), L"2027-03-10T09:15:00")));
    ASSERT_HRESULT_SUCCEEDED(RegisterCalendarTask(L"weekdays", Starting(Weekly(0x3E, 1), L"2027-03-10T09:15:00")));
    ASSERT_HRESULT_SUCCEEDED(
        RegisterCalendarTask(L"day 31 or last", Starting(Monthly(1L << 30, 0xFFF, 1), L"2027-01-31T09:15:00")));
    ASSERT_HRESULT_SUCCEEDED(
        RegisterCalendarTask(L"ended", Starting(Daily(1), L"2027-03-01T09:15:00", L"2027-03-20T09:15:00")));
    const struct {
        const char* what;
        SYSTEMTIME moment;
        std::vector<std::wstring> due;
    } cases[] = {
        {"the first run", Moment(2027, 3, 10, 9, 15), {L"daily", L"ended", L"weekdays"}},
        {"a minute later", Moment(2027, 3, 10, 9, 16), {}},
        {"the day before the first", Moment(2027, 3, 9, 9, 15), {L"ended"}},
        {"a Saturday", Moment(2027, 3, 13, 9, 15), {L"daily", L"ended"}},
        {"the last day of March, a Wednesday", Moment(2027, 3, 31, 9, 15), {L"daily", L"day 31 or last", L"weekdays"}},
        {"the last day of April, a Friday", Moment(2027, 4, 30, 9, 15), {L"daily", L"day 31 or last", L"weekdays"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> due = TaskStubTasksDueAt(dir_, c.moment);
        // The order in which tasks are found is not part of the check, so the expected names are
        // listed sorted too.
        std::sort(due.begin(), due.end());
        EXPECT_EQ(c.due, due);
    }
}

TEST(CalendarMoment, StartsTheDueTaskAsTheServiceDoes)
{
    // Here a due task really starts a program, unlike in the tests above, which only ask what
    // would be due.
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));
    const std::wstring marker = ui::TestFolder() + L"planted.exe";
    HRESULT daily = RegisterCalendarTask(L"daily", Starting(Daily(2), L"2027-03-10T09:15:00"), marker.c_str());
    // Both tasks run every second day, one counted from the 10th and the other from the 11th. On
    // the 12th the first is two days on and due; the second is one day on and is not.
    HRESULT other = RegisterCalendarTask(L"other day", Starting(Daily(2), L"2027-03-11T09:15:00"), marker.c_str());
    // COM is closed before the two results are asserted, because a failed ASSERT returns at once
    // and would leave it initialised on this thread.
    CoUninitialize();
    ASSERT_HRESULT_SUCCEEDED(daily);
    ASSERT_HRESULT_SUCCEEDED(other);
    std::vector<std::unique_ptr<ui::Process>> started;
    EXPECT_EQ(std::vector<std::wstring>{L"daily"}, scheduler.CalendarMomentComes(Moment(2027, 3, 12, 9, 15), &started));
    ASSERT_EQ(1u, started.size());
    // The started program has to end before its record is read, or the file may still lack the
    // line.
    started[0]->WaitExit(ui::DEFAULT_WAIT_MS);
    std::vector<std::wstring> runs = ReadCalls(scheduler.Folder() + L"\\planted-runs.txt");
    ASSERT_EQ(1u, runs.size());
    // The line holds the program's path, a tab and its command line. The task has no arguments, so
    // the command line is the quoted path alone.
    EXPECT_EQ(marker + L"\t\"" + marker + L"\"", runs[0]);
}

TEST_F(CalendarTriggerTest, TheTasksOfOtherProgramsAreWhatTheServiceHolds)
{
    // The ampersand, the angle brackets and the quotes have a meaning in XML, so the record is
    // valid only if they are written as entities.
    const wchar_t* const commands[] = {L"C:\\Other & Co\\tool.exe", L"C:\\Tools\\<second>.exe"};
    const wchar_t* const arguments[] = {L"-a \"b\"", L""};
    const ForeignTask tasks[] = {
        {L"Other", L"2027-03-10T09:15:00", L"", true, false, 1, commands, arguments},
        {L"Someone's \"tool\"", L"2027-03-10T09:15:00", L"2027-04-10T09:15:00", false, true, 2, commands, arguments},
    };
    const wchar_t* const names[] = {L"Plain", L"Odd & Co's task"};
    // The second task's name has an ampersand and an apostrophe as well, which must survive being
    // a record's name and the text of the URI element.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        wchar_t xml[8192];
        ASSERT_TRUE(BuildForeignTaskXml(tasks[i], xml, 8192));
        ASSERT_TRUE(PutTaskRecord(dir_, names[i], xml));
        std::wstring stored = Record(names[i]);
        EXPECT_EQ(L"", TaskSchemaFaults(stored));
        EXPECT_EQ(std::wstring(L"\\") + names[i], Field(names[i], L"RegistrationInfo/URI"));
        // The actions name the principal they run as by its id, so this value and the principal's
        // id below have to agree.
        EXPECT_EQ(L"Author", Field(names[i], L"Actions@Context"));
        EXPECT_EQ(L"Author", Field(names[i], L"Principals/Principal@id"));
    }
    // The schema's key reference: a context that names no principal is refused.
    std::wstring stored = Record(L"Plain");
    // Cuts from the principals up to the actions, so whatever stands between them goes too. The
    // actions keep their context, which now refers to an id that no longer exists.
    std::wstring orphan = stored.substr(0, stored.find(L"<Principals>")) + stored.substr(stored.find(L"<Actions"));
    EXPECT_NE(L"", TaskSchemaFaults(orphan));
}

TEST_F(CalendarTriggerTest, TheSchemaCheckKnowsCalendarTriggers)
{
    Calendar weekly = Weekly(0x3E, 1);
    ASSERT_HRESULT_SUCCEEDED(RegisterCalendarTask(L"weekly", weekly));
    ASSERT_HRESULT_SUCCEEDED(RegisterCalendarTask(L"monthly", Monthly(1L << 30, 0x3, 1)));
    ASSERT_HRESULT_SUCCEEDED(RegisterCalendarTask(L"daily", Daily(2)));
    const std::wstring records[] = {Record(L"daily"), Record(L"weekly"), Record(L"monthly")};
    // The unchanged records must pass first; otherwise a fault found below might not come from the
    // change.
    for (const std::wstring& record : records) ASSERT_EQ(L"", TaskSchemaFaults(record));
    // Each case changes one piece of a valid record.
    const struct {
        const char* what;
        int record;  // 0 daily, 1 weekly, 2 monthly
        const wchar_t* from;
        const wchar_t* to;  // nullptr: the element is taken out whole
    } cases[] = {
        {"a day interval of 0", 0, L"<DaysInterval>2<", L"<DaysInterval>0<"},
        {"a day interval of 366", 0, L"<DaysInterval>2<", L"<DaysInterval>366<"},
        {"no start boundary", 0, L"<StartBoundary>2027-03-10T09:15:00</StartBoundary>", L""},
        {"no schedule", 0, L"<ScheduleByDay>", nullptr},
        {"two schedules", 0, L"</ScheduleByDay>", L"</ScheduleByDay><ScheduleByDay />"},
        {"the enabled flag after the schedule", 0, L"</ScheduleByDay>", L"</ScheduleByDay><Enabled>true</Enabled>"},
        {"a week interval of 53", 1, L"<WeeksInterval>1<", L"<WeeksInterval>53<"},
        {"a weekday twice", 1, L"<Monday />", L"<Monday /><Monday />"},
        {"a weekday misspelt", 1, L"<Monday />", L"<Monday_ />"},
        {"day 32", 2, L"<Day>31</Day>", L"<Day>32</Day>"},
        {"a day in words", 2, L"<Day>31</Day>", L"<Day>First</Day>"},
        {"a month twice", 2, L"<February />", L"<February /><February />"},
        {"a month with content", 2, L"<February />", L"<February>yes</February>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring xml = records[c.record];
        size_t at = xml.find(c.from);
        // If the record's text no longer holds the piece, the case would change nothing, so the
        // test stops here instead.
        ASSERT_NE(std::wstring::npos, at);
        // An empty replacement takes out just the text searched for, while a null one removes
        // everything from there through the closing </ScheduleByDay>, leaving a trigger without a
        // schedule.
        if (c.to)
            xml.replace(at, wcslen(c.from), c.to);
        else  // the element and all it holds
            xml.erase(at, xml.find(L"</ScheduleByDay>") + wcslen(L"</ScheduleByDay>") - at);
        // Any fault will do: the cases prove that the check notices the change, not how it words
        // it.
        EXPECT_NE(L"", TaskSchemaFaults(xml));
    }
}

namespace {

// A property of a trigger read by name, as a script reads it: its number, or "true"/"false".
std::wstring GetByName(IDispatch* object, const wchar_t* name)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    // A property read takes no arguments, so both lists are empty.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) ||
        FAILED(
            object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)))
        return L"<none>";
    // The properties come back in different widths, and the member read must fit the type: a
    // two-byte number read as four bytes could pick up stray bits. Flags become words, which keeps
    // a false apart from the number 0.
    std::wstring text = V_VT(&value) == VT_BOOL ? (V_BOOL(&value) ? L"true" : L"false")
                        : V_VT(&value) == VT_I2 ? std::to_wstring(V_I2(&value))
                                                : std::to_wstring(V_I4(&value));
    VariantClear(&value);
    return text;
}

}  // namespace

// A registered task read back (ITaskFolder::GetTask, its definition) holds its calendar triggers
// as they were set: the kind, the boundaries and the schedule, the last day as RunOnLastDayOfMonth.
TEST_F(CalendarTriggerTest, TheDefinitionOfAStoredTaskHoldsItsCalendarTriggers)
{
    // The masks are compared as decimal numbers: 62 is 0x3E, Monday to Friday; 536870912 is 1 <<
    // 29, day 30; 4093 is 0xFFD, every month but February. A last day set by the flag reads back
    // as the flag, with the day mask still 0.
    const struct {
        const char* what;
        Calendar calendar;
        TASK_TRIGGER_TYPE2 type;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> properties;
    } cases[] = {
        {"every other day", Starting(Daily(2), L"2036-07-02T08:30:00"), TASK_TRIGGER_DAILY, {{L"DaysInterval", L"2"}}},
        {"weekdays until an end",
         Starting(Weekly(0x3E, 1), L"2036-11-10T07:15:00", L"2037-11-10T07:15:00"),
         TASK_TRIGGER_WEEKLY,
         {{L"DaysOfWeek", L"62"}, {L"WeeksInterval", L"1"}}},
        {"day 30 but in February",
         Starting(Monthly(1L << 29, 0xFFD), L"2036-01-30T09:00:00"),
         TASK_TRIGGER_MONTHLY,
         {{L"DaysOfMonth", L"536870912"}, {L"MonthsOfYear", L"4093"}, {L"RunOnLastDayOfMonth", L"false"}}},
        {"the last day of February",
         Starting(Monthly(0, 0x2, 1), L"2036-02-29T10:00:00"),
         TASK_TRIGGER_MONTHLY,
         {{L"DaysOfMonth", L"0"}, {L"MonthsOfYear", L"2"}, {L"RunOnLastDayOfMonth", L"true"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the task through one service object; everything below is read through a new one,
        // so the values come from what was stored and not from the definition that was filled in.
        ASSERT_HRESULT_SUCCEEDED(RegisterCalendarTask(L"series", c.calendar));
        ComRef<ITaskService> service;
        ComRef<ITaskFolder> folder;
        ComRef<IRegisteredTask> task;
        ComRef<ITaskDefinition> definition;
        ComRef<ITriggerCollection> triggers;
        ComRef<ITrigger> trigger;
        ComRef<IDispatch> byName;
        VARIANT none;
        VariantInit(&none);
        LONG count = 0;
        ASSERT_HRESULT_SUCCEEDED(
            CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService), service.PutVoid()));
        ASSERT_HRESULT_SUCCEEDED(service->Connect(none, none, none, none));
        ASSERT_HRESULT_SUCCEEDED(service->GetFolder(Bstr(L"\\"), folder.Put()));
        ASSERT_HRESULT_SUCCEEDED(folder->GetTask(Bstr(L"series"), task.Put()));
        ASSERT_HRESULT_SUCCEEDED(task->get_Definition(definition.Put()));
        ASSERT_HRESULT_SUCCEEDED(definition->get_Triggers(triggers.Put()));
        ASSERT_HRESULT_SUCCEEDED(triggers->get_Count(&count));
        ASSERT_EQ(1, count);
        // The collection counts from 1, so this is its first and only trigger.
        ASSERT_HRESULT_SUCCEEDED(triggers->get_Item(1, trigger.Put()));
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        EXPECT_HRESULT_SUCCEEDED(trigger->get_Type(&type));
        EXPECT_EQ(c.type, type);
        BSTR start = nullptr, end = nullptr;
        EXPECT_HRESULT_SUCCEEDED(trigger->get_StartBoundary(&start));
        EXPECT_HRESULT_SUCCEEDED(trigger->get_EndBoundary(&end));
        // A null BSTR stands for an empty text, which is what a trigger without an end boundary
        // may return.
        EXPECT_STREQ(c.calendar.start, start ? start : L"");
        EXPECT_STREQ(c.calendar.end, end ? end : L"");
        // The getters hand over their strings, so they are freed here; SysFreeString accepts null.
        SysFreeString(start);
        SysFreeString(end);
        ASSERT_HRESULT_SUCCEEDED(trigger->QueryInterface(IID_IDispatch, byName.PutVoid()));
        for (const auto& p : c.properties) EXPECT_EQ(p.second, GetByName(byName.Get(), p.first)) << p.first;
    }
}
