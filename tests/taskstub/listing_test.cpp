// The stand-in's listing and deleting, driven as a program that lists and deletes its tasks drives
// the real Task Scheduler: GetTasks, the collection, the registered tasks and DeleteTask.
#include "schedule/com_ref.h"
#include "taskstub_client.h"

#include <gtest/gtest.h>
#include <oleauto.h>
#include <taskschd.h>

#include <cwchar>
#include <string>
#include <vector>
#include "harness/bstr.h"
#include "harness/task_records.h"

namespace {

// Each test starts from the same four task records, written as XML straight into the scheduler's
// record directory, and then works on them through the Task Scheduler COM interfaces. Expected
// values come from the test tables or from the record read back from that directory, so the COM
// answers are checked against stored data. The record directory, the fault-injecting environment
// variables and the count of live objects are shared state. The fixture connects the service and
// opens the root folder before a test body runs, and checks after it that no object is left alive.
const CLSID kTaskScheduler = {0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};
HRESULT const kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
// Size in wide characters, not bytes, of the XML buffers below; the helpers receive it as the
// limit. The buffers are static, which keeps 16 KB apiece off the stack, and their contents last
// only until the next pass or test that fills them.
size_t const kXmlRoom = 8192;

const wchar_t* const kOneCommand[] = {L"C:\\Tools\\backup.exe"};
const wchar_t* const kOneArgument[] = {L"/full"};
// Commands and arguments are parallel arrays, so entry i of one belongs to entry i of the other.
// The action count given beside them must not exceed their length: kOneCommand goes with 1, this
// pair with 2. The second argument is empty to cover an action without arguments.
const wchar_t* const kTwoCommands[] = {L"C:\\Tools\\a.exe", L"C:\\Tools\\b.exe"};
const wchar_t* const kTwoArguments[] = {L"-x", L""};

// Pairs a record name with the task stored under it. ForeignTask is filled by position: author,
// start, end, enabled, hidden, action count, commands, arguments. The two booleans sit side by
// side, so swapping them still compiles but changes which tasks are listed and which are disabled.
struct StoredCase {
    const wchar_t* name;
    ForeignTask task;
};
// Stored in this order; listed by name.
StoredCase const kStored[] = {
    {L"Zeta", {L"Someone", L"2035-06-01T09:00:00", L"", true, false, 1, kOneCommand, kOneArgument}},
    {L"alpha",
     {L"Other Corp", L"2035-01-01T08:00:00", L"2035-01-01T16:00:00", true, false, 2, kTwoCommands, kTwoArguments}},
    {L"Hidden one", {L"Other Corp", L"2035-02-01T08:00:00", L"", true, true, 1, kOneCommand, kOneArgument}},
    {L"Mid", {L"Other Corp", L"2001-02-01T08:00:00", L"", false, false, 1, kOneCommand, kOneArgument}},
};

// Takes ownership of the BSTR: it is copied by its stored length and then freed, so the caller
// must not use or free it again. A null pointer becomes "<null>", which keeps it distinct from an
// empty string in comparisons.
std::wstring TakeText(BSTR text)
{
    std::wstring value = text ? std::wstring(text, SysStringLen(text)) : L"<null>";
    SysFreeString(text);
    return value;
}

// A failed read becomes a marker string, so it shows up as a mismatch in the caller's comparison
// instead of needing its own check.
std::wstring NameOf(IRegisteredTask* task)
{
    BSTR name = nullptr;
    return SUCCEEDED(task->get_Name(&name)) ? TakeText(name) : L"<failed>";
}

// Wraps a position for get_Item. A VT_I4 variant owns no memory, so callers can pass the result as
// a temporary without clearing it.
VARIANT Number(LONG value)
{
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

class TaskListingTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so TearDown
    // has to cope with references that were never filled.
    void SetUp() override
    {
        ASSERT_TRUE(scheduler_.Ok());
        for (const StoredCase& c : kStored) {
            static wchar_t xml[kXmlRoom];
            ASSERT_TRUE(BuildForeignTaskXml(c.task, xml, kXmlRoom));
            ASSERT_TRUE(PutTaskRecord(dir_, c.name, xml));
            // Stored as the service would hold another program's task: within the published schema.
            static wchar_t stored[kXmlRoom];
            ASSERT_TRUE(ReadTaskRecord(dir_, c.name, stored, kXmlRoom));
            EXPECT_EQ(L"", TaskSchemaFaults(stored)) << c.name;
        }
        // Connect takes four optional variants; empty ones ask for the local machine and the
        // current user. Connect has to succeed before GetFolder can be used.
        VARIANT none;
        VariantInit(&none);
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService),
                                                  service_.PutVoid()));
        ASSERT_HRESULT_SUCCEEDED(service_->Connect(none, none, none, none));
        ASSERT_HRESULT_SUCCEEDED(service_->GetFolder(Bstr(L"\\"), folder_.Put()));
    }
    void TearDown() override
    {
        folder_.Reset();
        service_.Reset();
        EXPECT_EQ(0, TaskStubLiveObjectsInProcess()) << "objects left alive";
    }

    // The names GetTasks lists, in its order, read by position.
    std::vector<std::wstring> ListedNames(LONG flags)
    {
        std::vector<std::wstring> names;
        ComRef<IRegisteredTaskCollection> tasks;
        HRESULT hr = folder_->GetTasks(flags, tasks.Put());
        if (FAILED(hr)) return {L"<GetTasks failed>"};
        // Starts at -1 so that a get_Count which writes nothing leaves the loop without a pass.
        // Positions in the collection run from 1 to count inclusive.
        LONG count = -1;
        tasks->get_Count(&count);
        for (LONG i = 1; i <= count; ++i) {
            ComRef<IRegisteredTask> task;
            if (FAILED(tasks->get_Item(Number(i), task.Put()))) return {L"<Item failed>"};
            names.push_back(NameOf(task.Get()));
        }
        return names;
    }

    // Declaration order matters. dir_ is initialised from scheduler_, so scheduler_ must come
    // first, and since members are destroyed in reverse, the COM references are gone before the
    // scheduler that serves them.
    InProcessScheduler scheduler_;
    const wchar_t* const dir_ = scheduler_.Dir();
    ComRef<ITaskService> service_;
    ComRef<ITaskFolder> folder_;
};

TEST_F(TaskListingTest, GetTasksListsByNameAndHiddenTasksOnlyWithTheFlag)
{
    // The order ignores case and does not follow the order of storing: Zeta was stored first but
    // comes last, and alpha comes before Mid although a plain comparison of character codes would
    // put capitals first. Mid is disabled and is listed all the same.
    EXPECT_EQ((std::vector<std::wstring>{L"alpha", L"Mid", L"Zeta"}), ListedNames(0));
    EXPECT_EQ((std::vector<std::wstring>{L"alpha", L"Hidden one", L"Mid", L"Zeta"}), ListedNames(TASK_ENUM_HIDDEN));

    // TASK_ENUM_HIDDEN is 1, so the third value, 9, mixes a known bit with an unknown one. It must
    // be refused as a whole, not masked down to the known bit, and the out pointer must stay
    // empty.
    LONG const unknownFlags[] = {2, 4, TASK_ENUM_HIDDEN | 8, -1};
    for (LONG flags : unknownFlags) {
        ComRef<IRegisteredTaskCollection> tasks;
        EXPECT_EQ(E_INVALIDARG, folder_->GetTasks(flags, tasks.Put())) << flags;
        EXPECT_FALSE(tasks) << flags;
    }
    EXPECT_EQ(E_POINTER, folder_->GetTasks(0, nullptr));
}

TEST_F(TaskListingTest, ItemTakesAPositionOrANameAndRefusesTheRest)
{
    ComRef<IRegisteredTaskCollection> tasks;
    ASSERT_HRESULT_SUCCEEDED(folder_->GetTasks(TASK_ENUM_HIDDEN, tasks.Put()));
    LONG count = 0;
    ASSERT_HRESULT_SUCCEEDED(tasks->get_Count(&count));
    ASSERT_EQ(4, count);

    // The type decides which field is put into the variant: number for VT_I4 and VT_I2, name for
    // VT_BSTR, neither for VT_EMPTY. A null found means that no task may be handed out.
    struct Case {
        VARTYPE type;
        LONG number;
        const wchar_t* name;
        HRESULT expected;
        const wchar_t* found;
    };
    // With four tasks listed, 1 and 4 are the ends of the valid range and 0 and 5 lie just outside
    // it. A bad position is an invalid argument, while an unknown name is a file not found.
    // Looking up "zeta" finds the task and reports the stored spelling, "Zeta".
    Case const cases[] = {
        {VT_I4, 1, nullptr, S_OK, L"alpha"},
        {VT_I2, 4, nullptr, S_OK, L"Zeta"},
        {VT_I4, 0, nullptr, E_INVALIDARG, nullptr},
        {VT_I4, 5, nullptr, E_INVALIDARG, nullptr},
        {VT_I4, -1, nullptr, E_INVALIDARG, nullptr},
        {VT_BSTR, 0, L"Mid", S_OK, L"Mid"},
        {VT_BSTR, 0, L"zeta", S_OK, L"Zeta"},
        {VT_BSTR, 0, L"Hidden one", S_OK, L"Hidden one"},
        {VT_BSTR, 0, L"Nobody", kFileNotFound, nullptr},
        {VT_EMPTY, 0, nullptr, E_INVALIDARG, nullptr},
    };
    for (const Case& c : cases) {
        VARIANT index;
        VariantInit(&index);
        V_VT(&index) = c.type;
        if (c.type == VT_I4) V_I4(&index) = c.number;
        if (c.type == VT_I2) V_I2(&index) = static_cast<SHORT>(c.number);
        if (c.type == VT_BSTR) V_BSTR(&index) = SysAllocString(c.name);
        ComRef<IRegisteredTask> task;
        HRESULT hr = tasks->get_Item(index, task.Put());
        // Cleared before the checks, because a fatal assertion below leaves the function and would
        // otherwise leak the string.
        VariantClear(&index);
        EXPECT_EQ(c.expected, hr) << c.type << " " << c.number;
        if (c.found) {
            ASSERT_TRUE(task);
            EXPECT_EQ(std::wstring(c.found), NameOf(task.Get()));
        } else {
            EXPECT_FALSE(task);
        }
    }
}

TEST_F(TaskListingTest, NewEnumHandsOutEveryTaskOnce)
{
    ComRef<IRegisteredTaskCollection> tasks;
    ComRef<IUnknown> unknown;
    ComRef<IEnumVARIANT> items;
    ASSERT_HRESULT_SUCCEEDED(folder_->GetTasks(0, tasks.Put()));
    ASSERT_HRESULT_SUCCEEDED(tasks->get__NewEnum(unknown.Put()));
    ASSERT_HRESULT_SUCCEEDED(unknown->QueryInterface(IID_IEnumVARIANT, items.PutVoid()));

    // Left uninitialised on purpose of the call: Next treats the array as output and fills only
    // the first fetched entries, so fetched has to be checked before an entry is read.
    VARIANT got[2];
    ULONG fetched = 0;
    ASSERT_EQ(S_OK, items->Next(2, got, &fetched));
    ASSERT_EQ(2u, fetched);
    std::vector<std::wstring> names;
    for (VARIANT& v : got) {
        ComRef<IRegisteredTask> task;
        ASSERT_EQ(VT_DISPATCH, V_VT(&v));
        ASSERT_HRESULT_SUCCEEDED(V_DISPATCH(&v)->QueryInterface(__uuidof(IRegisteredTask), task.PutVoid()));
        names.push_back(NameOf(task.Get()));
        // Releases the reference the enumerator put into the variant. The queried interface holds
        // its own reference, and the entry is free to be filled again by the next call.
        VariantClear(&v);
    }
    // Three tasks are listed and two were taken, so asking for two more yields one. S_FALSE means
    // fewer than requested, not failure, and the one entry delivered still has to be read and
    // cleared.
    EXPECT_EQ(S_FALSE, items->Next(2, got, &fetched));
    ASSERT_EQ(1u, fetched);
    ComRef<IRegisteredTask> last;
    ASSERT_HRESULT_SUCCEEDED(V_DISPATCH(&got[0])->QueryInterface(__uuidof(IRegisteredTask), last.PutVoid()));
    names.push_back(NameOf(last.Get()));
    VariantClear(&got[0]);
    EXPECT_EQ((std::vector<std::wstring>{L"alpha", L"Mid", L"Zeta"}), names);
    EXPECT_EQ(S_FALSE, items->Next(1, got, &fetched));
    EXPECT_EQ(0u, fetched);
    EXPECT_EQ(S_OK, items->Reset());
    // After the rewind three tasks lie ahead, so skipping four runs past the end and reports
    // S_FALSE.
    EXPECT_EQ(S_FALSE, items->Skip(4));
}

TEST_F(TaskListingTest, RegisteredTaskReportsWhatIsStored)
{
    ComRef<IRegisteredTaskCollection> tasks;
    ASSERT_HRESULT_SUCCEEDED(folder_->GetTasks(TASK_ENUM_HIDDEN, tasks.Put()));

    struct Case {
        const wchar_t* name;
        VARIANT_BOOL enabled;
        TASK_STATE state;
        const wchar_t* nextRun;  // "" for none (0)
        LONG actions;
        const wchar_t* author;
    };
    // alpha carries two actions, the others one. Mid is disabled, so it is expected to report the
    // disabled state and no next run.
    Case const cases[] = {
        {L"alpha", VARIANT_TRUE, TASK_STATE_READY, L"2035-01-01T08:00:00", 2, L"Other Corp"},
        {L"Zeta", VARIANT_TRUE, TASK_STATE_READY, L"2035-06-01T09:00:00", 1, L"Someone"},
        {L"Mid", VARIANT_FALSE, TASK_STATE_DISABLED, L"", 1, L"Other Corp"},
    };
    for (const Case& c : cases) {
        VARIANT index;
        VariantInit(&index);
        V_VT(&index) = VT_BSTR;
        V_BSTR(&index) = SysAllocString(c.name);
        ComRef<IRegisteredTask> task;
        HRESULT hr = tasks->get_Item(index, task.Put());
        VariantClear(&index);
        ASSERT_HRESULT_SUCCEEDED(hr) << c.name;

        // One variable serves the path, the XML and the author in turn. This does not leak because
        // TakeText frees each string before the next getter overwrites the pointer.
        BSTR text = nullptr;
        ASSERT_HRESULT_SUCCEEDED(task->get_Path(&text));
        EXPECT_EQ(std::wstring(L"\\") + c.name, TakeText(text));
        ASSERT_HRESULT_SUCCEEDED(task->get_Xml(&text));
        static wchar_t stored[kXmlRoom];
        ASSERT_TRUE(ReadTaskRecord(dir_, c.name, stored, kXmlRoom));
        EXPECT_EQ(std::wstring(stored), TakeText(text)) << c.name;

        // Starting values that no case expects: 42 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE
        // (0), and no case has an unknown state or a next run of -1. A getter that succeeds
        // without writing its result is therefore caught.
        VARIANT_BOOL enabled = 42;
        TASK_STATE state = TASK_STATE_UNKNOWN;
        DATE next = -1;
        ASSERT_HRESULT_SUCCEEDED(task->get_Enabled(&enabled));
        ASSERT_HRESULT_SUCCEEDED(task->get_State(&state));
        ASSERT_HRESULT_SUCCEEDED(task->get_NextRunTime(&next));
        EXPECT_EQ(c.enabled, enabled) << c.name;
        EXPECT_EQ(c.state, state) << c.name;
        if (c.nextRun[0]) {
            // The %hu fields match the WORD members of SYSTEMTIME. The conversion gives days since
            // 30 December 1899 with the time as a fraction: 2035-01-01T08:00:00 becomes 49310 plus
            // 8/24, about 49310.333. The comparison allows for floating-point rounding.
            SYSTEMTIME expected = {};
            swscanf(c.nextRun, L"%hu-%hu-%huT%hu:%hu:%hu", &expected.wYear, &expected.wMonth, &expected.wDay,
                    &expected.wHour, &expected.wMinute, &expected.wSecond);
            DATE date = 0;
            SystemTimeToVariantTime(&expected, &date);
            EXPECT_DOUBLE_EQ(date, next) << c.name;
        } else {
            EXPECT_EQ(0.0, next) << c.name;
        }

        ComRef<ITaskDefinition> definition;
        ComRef<IRegistrationInfo> info;
        ComRef<IActionCollection> actions;
        ASSERT_HRESULT_SUCCEEDED(task->get_Definition(definition.Put()));
        ASSERT_HRESULT_SUCCEEDED(definition->get_RegistrationInfo(info.Put()));
        ASSERT_HRESULT_SUCCEEDED(info->get_Author(&text));
        EXPECT_EQ(std::wstring(c.author), TakeText(text)) << c.name;
        ASSERT_HRESULT_SUCCEEDED(definition->get_Actions(actions.Put()));
        LONG count = 0;
        actions->get_Count(&count);
        EXPECT_EQ(c.actions, count) << c.name;
    }
}

TEST_F(TaskListingTest, DeleteTaskRefusesAsTheServiceDoes)
{
    // Entries are name=HRESULT in hexadecimal, separated by semicolons. Zeta stands second, so the
    // whole list has to be searched, and 80070005 is E_ACCESSDENIED. "Other" names none of the
    // tasks deleted here.
    SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", L"Other=80070057;Zeta=80070005");
    struct Case {
        const wchar_t* path;
        LONG flags;
        HRESULT expected;
    };
    // The cases run in order against the same folder. The refused flag must leave alpha in place,
    // since the next case deletes it by its full path, and the one after that finds it gone. A
    // name with or without the leading backslash means the same root task.
    Case const cases[] = {
        {L"Nobody", 0, kFileNotFound}, {L"Zeta", 0, E_ACCESSDENIED}, {L"alpha", 1, E_INVALIDARG},
        {L"\\alpha", 0, S_OK},         {L"alpha", 0, kFileNotFound}, {L"Mid", 0, S_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, folder_->DeleteTask(Bstr(c.path), c.flags)) << c.path;
    // Zeta survives because its deletion was refused, and Hidden one because nobody asked to
    // delete it.
    EXPECT_EQ((std::vector<std::wstring>{L"Hidden one", L"Zeta"}), ListedNames(TASK_ENUM_HIDDEN));
}

// A listed task's definition is read when it is asked for: one deleted after the listing keeps its
// name and place, and reading it says the task is not found; one stored again reads as it is now.
TEST_F(TaskListingTest, AListedTaskIsReadWhenAskedFor)
{
    ComRef<IRegisteredTaskCollection> tasks;
    ASSERT_HRESULT_SUCCEEDED(folder_->GetTasks(TASK_ENUM_HIDDEN, tasks.Put()));
    ASSERT_HRESULT_SUCCEEDED(folder_->DeleteTask(Bstr(L"Zeta"), 0));
    static wchar_t xml[kXmlRoom];
    // Mid was stored disabled with another author. Both are changed here, after the listing was
    // taken, so the checks at the end can tell the new record from the old one.
    ForeignTask renewed = {L"New Author", L"2035-03-01T08:00:00", L"", true, false, 1, kOneCommand, kOneArgument};
    ASSERT_TRUE(BuildForeignTaskXml(renewed, xml, kXmlRoom));
    ASSERT_TRUE(PutTaskRecord(dir_, L"Mid", xml));

    ComRef<IRegisteredTask> gone;
    // Position 4 is still Zeta although three records remain: the collection keeps the names it
    // had when GetTasks was called.
    ASSERT_HRESULT_SUCCEEDED(tasks->get_Item(Number(4), gone.Put()));
    EXPECT_EQ(L"Zeta", NameOf(gone.Get()));
    ComRef<ITaskDefinition> definition;
    EXPECT_EQ(kFileNotFound, gone->get_Definition(definition.Put()));
    EXPECT_FALSE(definition);
    BSTR text = nullptr;
    EXPECT_EQ(kFileNotFound, gone->get_Xml(&text));
    EXPECT_EQ(nullptr, text);
    VARIANT_BOOL enabled = VARIANT_TRUE;
    TASK_STATE state = TASK_STATE_UNKNOWN;
    DATE next = 0;
    EXPECT_EQ(kFileNotFound, gone->get_Enabled(&enabled));
    EXPECT_EQ(kFileNotFound, gone->get_State(&state));
    EXPECT_EQ(kFileNotFound, gone->get_NextRunTime(&next));

    ComRef<IRegisteredTask> renewedTask;
    ComRef<IRegistrationInfo> info;
    ASSERT_HRESULT_SUCCEEDED(tasks->get_Item(Number(3), renewedTask.Put()));
    ASSERT_HRESULT_SUCCEEDED(renewedTask->get_Definition(definition.Put()));
    ASSERT_HRESULT_SUCCEEDED(definition->get_RegistrationInfo(info.Put()));
    ASSERT_HRESULT_SUCCEEDED(info->get_Author(&text));
    EXPECT_EQ(L"New Author", TakeText(text));
    ASSERT_HRESULT_SUCCEEDED(renewedTask->get_Enabled(&enabled));
    EXPECT_EQ(VARIANT_TRUE, enabled);
}

// live.txt follows the count of live objects down as well as up, whatever the count's length.
TEST_F(TaskListingTest, TheLiveObjectsFileFollowsTheCount)
{
    // Twelve references over four tasks: 1 + i % 4 walks positions 1 to 4 three times. Each
    // get_Item is expected to give a separate object, even for a position already asked for.
    std::vector<ComRef<IRegisteredTask>> held(12);
    {
        ComRef<IRegisteredTaskCollection> tasks;
        ASSERT_HRESULT_SUCCEEDED(folder_->GetTasks(TASK_ENUM_HIDDEN, tasks.Put()));
        for (size_t i = 0; i < held.size(); ++i)
            ASSERT_HRESULT_SUCCEEDED(tasks->get_Item(Number(static_cast<LONG>(1 + i % 4)), held[i].Put()));
        // 12 registered tasks, the collection, the folder and the service make 15. The block ends
        // right after, which releases the collection while the tasks it handed out stay alive.
        EXPECT_EQ(15, TaskStubLiveObjectsInProcess());
        EXPECT_EQ(15, LiveObjectsInFile(dir_));
    }
    // Only the fixture's service and folder remain, so the count shrinks from two digits to one.
    // If the file were overwritten without being shortened, going from 10 to 9 would leave 90, and
    // the final 2 would read as 20.
    held.clear();
    EXPECT_EQ(2, TaskStubLiveObjectsInProcess());
    EXPECT_EQ(2, LiveObjectsInFile(dir_));
}

// A task whose actions cannot be read when it is opened by name; listed, it reads as stored.
TEST_F(TaskListingTest, ReadFaultHitsTheActionsOfATaskOpenedByName)
{
    // Same name=HRESULT form as for deletion. The variable stays set for the whole test, so the
    // listed Zeta at the end is read with the fault still configured.
    SetEnvironmentVariableW(L"TASKSTUB_READ_FAIL", L"Zeta=80070005");
    struct Case {
        const wchar_t* name;
        HRESULT expected;
    };
    // The fault matches the name without regard to case, and Mid shows that it does not spread to
    // other tasks. Opening the task and getting its definition still succeed; get_Actions is the
    // call that reports the error, and it leaves its out pointer empty.
    Case const cases[] = {{L"Zeta", E_ACCESSDENIED}, {L"zeta", E_ACCESSDENIED}, {L"Mid", S_OK}};
    for (const Case& c : cases) {
        ComRef<IRegisteredTask> task;
        ComRef<ITaskDefinition> definition;
        ComRef<IActionCollection> actions;
        ASSERT_HRESULT_SUCCEEDED(folder_->GetTask(Bstr(c.name), task.Put())) << c.name;
        ASSERT_HRESULT_SUCCEEDED(task->get_Definition(definition.Put())) << c.name;
        EXPECT_EQ(c.expected, definition->get_Actions(actions.Put())) << c.name;
        EXPECT_EQ(SUCCEEDED(c.expected), actions.Get() != nullptr) << c.name;
    }
    ComRef<IRegisteredTaskCollection> tasks;
    ComRef<IRegisteredTask> listed;
    ComRef<ITaskDefinition> definition;
    ComRef<IActionCollection> actions;
    // The way the task was reached makes the difference: the same Zeta, taken from the collection
    // instead of GetTask, must give its actions.
    ASSERT_HRESULT_SUCCEEDED(folder_->GetTasks(TASK_ENUM_HIDDEN, tasks.Put()));
    VARIANT name;
    VariantInit(&name);
    V_VT(&name) = VT_BSTR;
    V_BSTR(&name) = SysAllocString(L"Zeta");
    ASSERT_HRESULT_SUCCEEDED(tasks->get_Item(name, listed.Put()));
    VariantClear(&name);
    ASSERT_HRESULT_SUCCEEDED(listed->get_Definition(definition.Put()));
    EXPECT_HRESULT_SUCCEEDED(definition->get_Actions(actions.Put()));
}

// A property of a trigger read by name, as a script reads it; -1 when it cannot be read.
LONG NumberByName(ITrigger* trigger, const wchar_t* name)
{
    // GetIDsOfNames takes an array of non-const strings, hence the cast. The name is first turned
    // into a dispatch id, which Invoke then uses for a property get without arguments. This
    // reaches properties of the specific trigger kinds without querying for their interfaces.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(trigger->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return -1;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT value;
    // Properties may arrive in different variant types, such as a short or a boolean. Converting
    // in place to VT_I4 lets one LONG comparison serve them all.
    VariantInit(&value);
    if (FAILED(trigger->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                               nullptr)) ||
        FAILED(VariantChangeType(&value, &value, 0, VT_I4)))
        return -1;
    return V_I4(&value);
}

// Takes the getter as a member pointer so that one helper reads either boundary. A failed call
// gives "<failed>", and TakeText frees the string otherwise.
std::wstring TextOf(ITrigger* trigger, HRESULT (STDMETHODCALLTYPE ITrigger::*get)(BSTR*))
{
    BSTR text = nullptr;
    return SUCCEEDED((trigger->*get)(&text)) ? TakeText(text) : L"<failed>";
}

// A task stored with a calendar trigger gives it back in its definition, of its kind, with its
// boundaries and its schedule, as the service reads a stored task.
TEST_F(TaskListingTest, ADefinitionGivesBackTheStoredCalendarTrigger)
{
    struct Property {
        const wchar_t* name;
        LONG value;
    };
    // The schedule is the XML fragment placed in the stored trigger, and properties lists what the
    // trigger must then report by name. Different trigger kinds have different properties, hence a
    // list of varying length.
    struct Case {
        const wchar_t* name;
        const wchar_t* end;
        const wchar_t* schedule;
        TASK_TRIGGER_TYPE2 type;
        std::vector<Property> properties;
    };
    // Days and months come back as bit masks. Sunday is bit 0, so Monday to Friday is 2 + 4 + 8 +
    // 16 + 32 = 0x3E. Day 15 is bit 14, 0x4000, and "Last" adds no bit to that mask. January and
    // February are 1 + 2 = 3.
    const Case cases[] = {
        {L"Every other day",
         L"",
         L"<ScheduleByDay><DaysInterval>2</DaysInterval></ScheduleByDay>",
         TASK_TRIGGER_DAILY,
         {{L"DaysInterval", 2}}},
        {L"Weekdays",
         L"2027-01-01T00:00:00",
         L"<ScheduleByWeek><DaysOfWeek><Monday /><Tuesday /><Wednesday /><Thursday /><Friday /></DaysOfWeek>"
         L"<WeeksInterval>1</WeeksInterval></ScheduleByWeek>",
         TASK_TRIGGER_WEEKLY,
         {{L"DaysOfWeek", 0x3E}, {L"WeeksInterval", 1}}},
        {L"Month ends",
         L"",
         L"<ScheduleByMonth><DaysOfMonth><Day>15</Day><Day>Last</Day></DaysOfMonth><Months><January />"
         L"<February /></Months></ScheduleByMonth>",
         TASK_TRIGGER_MONTHLY,
         {{L"DaysOfMonth", 0x4000}, {L"MonthsOfYear", 3}, {L"RunOnLastDayOfMonth", -1}}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, since most of these assertions carry no message.
        // Copying each wide character into a char is enough because the names are plain ASCII.
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        ForeignTask stored = {L"Someone", L"2026-01-05T08:00:00", c.end, true, false, 1, kOneCommand, kOneArgument};
        static wchar_t xml[kXmlRoom];
        ASSERT_TRUE(BuildForeignCalendarTaskXml(stored, c.schedule, xml, kXmlRoom));
        ASSERT_TRUE(PutTaskRecord(dir_, c.name, xml));
        static wchar_t record[kXmlRoom];
        ASSERT_TRUE(ReadTaskRecord(dir_, c.name, record, kXmlRoom));
        EXPECT_EQ(L"", TaskSchemaFaults(record));

        ComRef<IRegisteredTask> task;
        ComRef<ITaskDefinition> definition;
        ComRef<ITriggerCollection> triggers;
        ComRef<ITrigger> trigger;
        ASSERT_HRESULT_SUCCEEDED(folder_->GetTask(Bstr(c.name), task.Put()));
        ASSERT_HRESULT_SUCCEEDED(task->get_Definition(definition.Put()));
        ASSERT_HRESULT_SUCCEEDED(definition->get_Triggers(triggers.Put()));
        LONG count = 0;
        ASSERT_HRESULT_SUCCEEDED(triggers->get_Count(&count));
        ASSERT_EQ(1, count);
        ASSERT_HRESULT_SUCCEEDED(triggers->get_Item(1, trigger.Put()));
        // Starts as a kind that no case expects, so a getter that leaves it untouched fails the
        // comparison.
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        ASSERT_HRESULT_SUCCEEDED(trigger->get_Type(&type));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(L"2026-01-05T08:00:00", TextOf(trigger.Get(), &ITrigger::get_StartBoundary));
        // Where no end was given, the getter must return a real empty string: TakeText would turn
        // a null pointer into "<null>", which does not equal "".
        EXPECT_EQ(c.end, TextOf(trigger.Get(), &ITrigger::get_EndBoundary));
        for (const Property& p : c.properties) EXPECT_EQ(p.value, NumberByName(trigger.Get(), p.name)) << p.name;
    }
}

}  // namespace
