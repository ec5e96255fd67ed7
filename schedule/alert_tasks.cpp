#include "alert_tasks.h"

#include "alert_arguments.h"
#include "alert_marks.h"
#include "common/handle_ref.h"
#include "task_service.h"

static const HRESULT TASK_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

static bool SameText(const wchar_t* a, const wchar_t* b)
{
    return CompareStringOrdinal(a, -1, b, -1, FALSE) == CSTR_EQUAL;
}

bool IsAlertTask(const AlertTaskFacts& task)
{
    return IsAlertTaskName(task.name) && SameText(task.author, ALERT_TASK_AUTHOR) && task.actionCount == 1 &&
           task.firstActionIsExec && IsAlertProgramPath(task.programPath) && IsAlertArguments(task.arguments);
}

// The texts behind one task's facts, held while the facts are used.
struct TaskTexts {
    BstrOut name, author, programPath, arguments, endBoundary, startBoundary;
    int actionCount;
    bool firstActionIsExec;
    bool running;
};

static const wchar_t* TextOf(const BstrOut& text)
{
    return text.Get() ? text.Get() : L"";
}

static AlertTaskFacts FactsOf(const TaskTexts& texts)
{
    return {TextOf(texts.name),        TextOf(texts.author),        texts.actionCount,
            texts.firstActionIsExec,   TextOf(texts.programPath),   TextOf(texts.arguments),
            TextOf(texts.endBoundary), TextOf(texts.startBoundary), texts.running};
}

static HRESULT ReadAuthor(ITaskDefinition* definition, TaskTexts& texts)
{
    ComRef<IRegistrationInfo> info;
    HRESULT hr = definition->get_RegistrationInfo(info.Put());
    hr = RequireInterface(hr, (bool)info);
    return SUCCEEDED(hr) ? info->get_Author(texts.author.Put()) : hr;
}

// A first action of another kind is no failure: the task is simply not an alert.
static HRESULT ReadFirstAction(ITaskDefinition* definition, TaskTexts& texts)
{
    ComRef<IActionCollection> actions;
    ComRef<IAction> action;
    ComRef<IExecAction> exec;
    LONG count = 0;
    HRESULT hr = definition->get_Actions(actions.Put());
    hr = RequireInterface(hr, (bool)actions);
    if (SUCCEEDED(hr)) hr = actions->get_Count(&count);
    if (FAILED(hr) || count < 1) return hr;
    texts.actionCount = (int)count;
    hr = actions->get_Item(1, action.Put());
    hr = RequireInterface(hr, (bool)action);
    if (FAILED(hr)) return hr;
    texts.firstActionIsExec = SUCCEEDED(action->QueryInterface(IID_IExecAction, exec.PutVoid())) && exec;
    if (!texts.firstActionIsExec) return S_OK;
    hr = exec->get_Path(texts.programPath.Put());
    return SUCCEEDED(hr) ? exec->get_Arguments(texts.arguments.Put()) : hr;
}

static HRESULT ReadBoundaries(ITaskDefinition* definition, TaskTexts& texts)
{
    ComRef<ITriggerCollection> triggers;
    ComRef<ITrigger> trigger;
    LONG count = 0;
    HRESULT hr = definition->get_Triggers(triggers.Put());
    hr = RequireInterface(hr, (bool)triggers);
    if (SUCCEEDED(hr)) hr = triggers->get_Count(&count);
    if (FAILED(hr) || count < 1) return hr;
    hr = triggers->get_Item(1, trigger.Put());
    hr = RequireInterface(hr, (bool)trigger);
    if (SUCCEEDED(hr)) hr = trigger->get_StartBoundary(texts.startBoundary.Put());
    return SUCCEEDED(hr) ? trigger->get_EndBoundary(texts.endBoundary.Put()) : hr;
}

// Everything the facts hold but the name, which the caller has read already.
static HRESULT ReadTaskTexts(IRegisteredTask* task, TaskTexts& texts)
{
    ComRef<ITaskDefinition> definition;
    texts.actionCount = 0;
    texts.firstActionIsExec = false;
    texts.running = false;
    HRESULT hr = task->get_Definition(definition.Put());
    hr = RequireInterface(hr, (bool)definition);
    if (SUCCEEDED(hr)) hr = ReadAuthor(definition.Get(), texts);
    if (SUCCEEDED(hr)) hr = ReadFirstAction(definition.Get(), texts);
    if (SUCCEEDED(hr)) hr = ReadBoundaries(definition.Get(), texts);
    return hr;
}

// A state that cannot be read is taken for not running: the task is listed all the same.
static bool IsRunning(IRegisteredTask* task)
{
    TASK_STATE state = TASK_STATE_UNKNOWN;
    return SUCCEEDED(task->get_State(&state)) && state == TASK_STATE_RUNNING;
}

// Most tasks in the folder are other programs': their names alone tell, and nothing more is asked.
static void VisitIfAlert(IRegisteredTask* task, AlertTaskVisitor visit, void* context)
{
    TaskTexts texts;
    if (FAILED(task->get_Name(texts.name.Put())) || !IsAlertTaskName(TextOf(texts.name))) return;
    if (FAILED(ReadTaskTexts(task, texts))) return;
    texts.running = IsRunning(task);
    AlertTaskFacts facts = FactsOf(texts);
    if (IsAlertTask(facts)) visit(facts, context);
}

static HRESULT VisitTasks(ITaskFolder* folder, AlertTaskVisitor visit, void* context)
{
    ComRef<IRegisteredTaskCollection> tasks;
    LONG count = 0;
    // Hidden tasks too: an alert that someone hid in the Task Scheduler still comes.
    HRESULT hr = folder->GetTasks(TASK_ENUM_HIDDEN, tasks.Put());
    hr = RequireInterface(hr, (bool)tasks);
    if (SUCCEEDED(hr)) hr = tasks->get_Count(&count);
    if (FAILED(hr)) return hr;
    for (LONG i = 1; i <= count; ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        ComRef<IRegisteredTask> task;
        if (SUCCEEDED(tasks->get_Item(index, task.Put())) && task) VisitIfAlert(task.Get(), visit, context);
    }
    return S_OK;
}

HRESULT ListAlertTasks(AlertTaskVisitor visit, void* context)
{
    TaskLookup lookup;
    HRESULT hr = ConnectTaskLookup(lookup);
    if (SUCCEEDED(hr)) hr = VisitTasks(lookup.folder.Get(), visit, context);
    CloseTaskLookup(lookup);
    return hr;
}

// S_OK when the task of that name is still this very alert, S_FALSE when it is another task (the
// name can be taken again by a later alert), TASK_NOT_FOUND when none has it; or the failed step's.
static HRESULT CheckStillTheAlert(ITaskFolder* folder, const wchar_t* name, const wchar_t* arguments)
{
    ComRef<IRegisteredTask> task;
    BstrRef taskName(name);
    HRESULT hr = folder->GetTask(taskName.Get(), task.Put());
    hr = RequireInterface(hr, (bool)task);
    if (FAILED(hr)) return hr;
    TaskTexts texts;
    hr = task->get_Name(texts.name.Put());
    if (SUCCEEDED(hr)) hr = ReadTaskTexts(task.Get(), texts);
    if (FAILED(hr)) return hr;
    AlertTaskFacts facts = FactsOf(texts);
    return IsAlertTask(facts) && SameText(facts.arguments, arguments) ? S_OK : S_FALSE;
}

static HRESULT DeleteIfStillTheAlert(ITaskFolder* folder, const wchar_t* name, const wchar_t* arguments)
{
    HRESULT hr = CheckStillTheAlert(folder, name, arguments);
    if (hr != S_OK) return hr;
    BstrRef taskName(name);
    return folder->DeleteTask(taskName.Get(), 0);
}

HRESULT DeleteAlertTask(const wchar_t* name, const wchar_t* arguments)
{
    TaskLookup lookup;
    HRESULT hr = ConnectTaskLookup(lookup);
    if (SUCCEEDED(hr)) hr = DeleteIfStillTheAlert(lookup.folder.Get(), name, arguments);
    CloseTaskLookup(lookup);
    // Gone already, between the listing and now: what the user asked for is done.
    return hr == TASK_NOT_FOUND ? S_OK : hr;
}

static const size_t ANSWERED_NAME_ROOM = 64;  // a stamp and a "-n" ending, with room to spare
static const size_t ACTION_PATH_ROOM = 1024;  // a program path as an action holds it, expanded

// The task to delete for an answered alert, chosen while the folder is listed.
struct AnsweredSearch {
    const wchar_t* arguments;
    const wchar_t* programPath;
    const wchar_t* keepName;
    wchar_t name[ANSWERED_NAME_ROOM];  // "" while none is found
    bool running;
};

// The program an action starts, as the Task Scheduler starts it: its variables expanded and the
// quotes around it taken off. False when it does not fit.
static bool ActionProgram(const wchar_t* path, wchar_t* program, size_t room)
{
    DWORD length = ExpandEnvironmentStringsW(path, program, (DWORD)room);
    if (length == 0 || length > room) return false;
    int end = (int)length - 1;  // the count holds the terminator
    int start = end > 0 && program[0] == L'"' ? 1 : 0;
    if (end > start && program[end - 1] == L'"') --end;
    for (int i = start; i < end; ++i) program[i - start] = program[i];
    program[end - start] = L'\0';
    return true;
}

// Two paths of one file: the same volume and file index, whatever the names' forms.
static bool SameFile(const wchar_t* a, const wchar_t* b)
{
    const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HandleRef first(CreateFileW(a, 0, SHARE_ALL, NULL, OPEN_EXISTING, 0, NULL));
    HandleRef second(CreateFileW(b, 0, SHARE_ALL, NULL, OPEN_EXISTING, 0, NULL));
    BY_HANDLE_FILE_INFORMATION x = {}, y = {};
    if (!first.IsOpen() || !second.IsOpen() || !GetFileInformationByHandle(first.Get(), &x) ||
        !GetFileInformationByHandle(second.Get(), &y))
        return false;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// The service starts exactly the program an action names: the task that started this process
// names this very file. A copy of the program in another folder holds its own tasks.
static bool StartsThisProgram(const wchar_t* actionPath, const wchar_t* programPath)
{
    static wchar_t program[ACTION_PATH_ROOM];
    if (!ActionProgram(actionPath, program, ACTION_PATH_ROOM)) return false;
    return CompareStringOrdinal(program, -1, programPath, -1, TRUE) == CSTR_EQUAL || SameFile(program, programPath);
}

static void ConsiderAnswered(const AlertTaskFacts& task, void* context)
{
    AnsweredSearch* search = (AnsweredSearch*)context;
    // One occurrence answered, the series goes on: a series' task is never deleted as answered.
    if (ArgumentsRepeat(task.arguments)) return;
    if (!SameText(task.arguments, search->arguments)) return;
    if (search->keepName && SameText(task.name, search->keepName)) return;
    if (search->name[0] && (search->running || !task.running)) return;  // the one found first, or a running one
    if (!StartsThisProgram(task.programPath, search->programPath)) return;
    int length = 0;
    while (task.name[length] && length < (int)ANSWERED_NAME_ROOM - 1) ++length;
    if (task.name[length]) return;  // no name of the program's is that long
    for (int i = 0; i <= length; ++i) search->name[i] = task.name[i];
    search->running = task.running;
}

// A task that cannot be deleted never starts again once it is disabled.
static HRESULT DisableTask(ITaskFolder* folder, const wchar_t* name)
{
    ComRef<IRegisteredTask> task;
    BstrRef taskName(name);
    HRESULT hr = folder->GetTask(taskName.Get(), task.Put());
    hr = RequireInterface(hr, (bool)task);
    return SUCCEEDED(hr) ? task->put_Enabled(VARIANT_FALSE) : hr;
}

// The chosen task deleted, or disabled where the deletion is refused.
static HRESULT RemoveAnswered(ITaskFolder* folder, const wchar_t* name, const wchar_t* arguments, bool* disabled)
{
    HRESULT hr = CheckStillTheAlert(folder, name, arguments);
    if (hr != S_OK) return hr;
    BstrRef taskName(name);
    hr = folder->DeleteTask(taskName.Get(), 0);
    if (FAILED(hr) && hr != TASK_NOT_FOUND) *disabled = SUCCEEDED(DisableTask(folder, name));
    return hr;
}

HRESULT DeleteAnsweredAlert(const AnsweredAlert& answered, bool* disabled)
{
    *disabled = false;
    if (!IsAlertArguments(answered.arguments)) return S_FALSE;  // no alert of the program's has them
    static AnsweredSearch search;
    search = AnsweredSearch{answered.arguments, answered.programPath, answered.keepName, {}, false};
    TaskLookup lookup;
    HRESULT hr = ConnectTaskLookup(lookup);
    if (SUCCEEDED(hr)) hr = VisitTasks(lookup.folder.Get(), ConsiderAnswered, &search);
    if (SUCCEEDED(hr))
        hr = search.name[0] ? RemoveAnswered(lookup.folder.Get(), search.name, answered.arguments, disabled) : S_FALSE;
    CloseTaskLookup(lookup);
    return hr == TASK_NOT_FOUND ? S_FALSE : hr;
}
