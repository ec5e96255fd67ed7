#include "pending_alerts.h"

#include <taskschd.h>
#include <wchar.h>

#include "common/bounded_format.h"
#include "schedule/com_ref.h"
#include "schedule/task_service.h"

PendingAlerts g_pending;

static const wchar_t ALERT_AUTHOR[] = L"Orvanta";
static const wchar_t ALERT_AUTHOR_ELEMENT[] = L"<Author>Orvanta</Author>";  // as the Task Scheduler stores it
static const wchar_t PROGRAM_FILE_NAME[] = L"Calendar.exe";
// "-2035 12 31 20:00:00 -": a hyphen, the display time, a blank and a hyphen; '9' stands for a digit.
static const wchar_t ALERT_ARGUMENTS_PATTERN[] = L"-9999 99 99 99:99:99 -";

static bool SameText(const wchar_t* a, int aLength, const wchar_t* b, int bLength, bool ignoreCase)
{
    return CompareStringOrdinal(a, aLength, b, bLength, ignoreCase ? TRUE : FALSE) == CSTR_EQUAL;
}

static int TextLength(const wchar_t* text)
{
    int length = 0;
    while (text[length]) ++length;
    return length;
}

// The path's last part is Calendar.exe, whatever its case; quotes around the path are allowed.
static bool StartsTheProgram(const wchar_t* path)
{
    int end = TextLength(path);
    if (end > 0 && path[end - 1] == L'"') --end;
    int start = end;
    while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/' && path[start - 1] != L'"') --start;
    return SameText(path + start, end - start, PROGRAM_FILE_NAME, TextLength(PROGRAM_FILE_NAME), true);
}

static bool IsAlertArguments(const wchar_t* arguments)
{
    for (int i = 0; ALERT_ARGUMENTS_PATTERN[i]; ++i) {
        wchar_t c = arguments[i];
        bool fits = ALERT_ARGUMENTS_PATTERN[i] == L'9' ? (c >= L'0' && c <= L'9') : c == ALERT_ARGUMENTS_PATTERN[i];
        if (!fits) return false;
    }
    return true;
}

bool IsAlertTask(const TaskFacts& task)
{
    return SameText(task.author, -1, ALERT_AUTHOR, -1, false) && task.actionCount == 1 && task.firstActionIsExec &&
           StartsTheProgram(task.programPath) && IsAlertArguments(task.arguments);
}

static bool ReadDigits(const wchar_t* text, int count, int* value)
{
    *value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        *value = *value * 10 + (text[i] - L'0');
    }
    return true;
}

static bool ParseBoundary(const wchar_t* text, FILETIME* moment)
{
    static const wchar_t SHAPE[] = L"9999-99-99T99:99:99";
    for (int i = 0; SHAPE[i]; ++i)
        if (SHAPE[i] != L'9' && text[i] != SHAPE[i]) return false;
    int year, month, day, hour, minute, second;
    if (!ReadDigits(text, 4, &year) || !ReadDigits(text + 5, 2, &month) || !ReadDigits(text + 8, 2, &day) ||
        !ReadDigits(text + 11, 2, &hour) || !ReadDigits(text + 14, 2, &minute) || !ReadDigits(text + 17, 2, &second))
        return false;
    SYSTEMTIME time = {};
    time.wYear = (WORD)year;
    time.wMonth = (WORD)month;
    time.wDay = (WORD)day;
    time.wHour = (WORD)hour;
    time.wMinute = (WORD)minute;
    time.wSecond = (WORD)second;
    return SystemTimeToFileTime(&time, moment) != FALSE;
}

bool BoundaryPassed(const wchar_t* boundary, const SYSTEMTIME& now)
{
    FILETIME end, current;
    if (!ParseBoundary(boundary, &end) || !SystemTimeToFileTime(&now, &current)) return false;
    return CompareFileTime(&end, &current) <= 0;
}

bool ReadAlertTask(const TaskFacts& task, const SYSTEMTIME& now, PendingAlert* alert)
{
    if (!IsAlertTask(task) || BoundaryPassed(task.endBoundary, now)) return false;
    *alert = PendingAlert{};
    FormatW(alert->taskName, TASK_NAME_ROOM, L"%ls", task.name);
    FormatW(alert->arguments, ALERT_ARGUMENTS_ROOM, L"%ls", task.arguments);
    // The alert window splits its command line; the list splits the same text the same way.
    wchar_t commandLine[ALERT_ARGUMENTS_ROOM] = {};
    FormatW(commandLine, ALERT_ARGUMENTS_ROOM, L"%ls", task.arguments);
    RemoveArgumentMarks(commandLine);
    SplitAlertCommandLine(commandLine, alert->timeText, alert->message);
    int length = TextLength(alert->timeText);
    while (length > 0 && alert->timeText[length - 1] == L' ') alert->timeText[--length] = L'\0';
    return true;
}

// Stamps of one moment: the plain stamp first, then "-2", "-3", ..., "-10" by number.
static int CompareTaskNames(const wchar_t* a, const wchar_t* b)
{
    int aLength = TextLength(a), bLength = TextLength(b);
    if (aLength != bLength) return aLength < bLength ? -1 : 1;
    return CompareStringOrdinal(a, aLength, b, bLength, TRUE) - CSTR_EQUAL;
}

static int CompareAlerts(const PendingAlert& a, const PendingAlert& b)
{
    // The display time is written with fixed widths, largest unit first: its text order is its time order.
    int byTime = CompareStringOrdinal(a.timeText, -1, b.timeText, -1, FALSE) - CSTR_EQUAL;
    return byTime != 0 ? byTime : CompareTaskNames(a.taskName, b.taskName);
}

void SortPendingAlerts(PendingAlerts* list)
{
    // Insertion sort in place: the list is short and mostly in order already.
    for (int i = 1; i < list->count; ++i) {
        PendingAlert moving = list->items[i];
        int j = i;
        for (; j > 0 && CompareAlerts(list->items[j - 1], moving) > 0; --j) list->items[j] = list->items[j - 1];
        list->items[j] = moving;
    }
}

// ---- Reading from the Task Scheduler ------------------------------------------------------------

struct SchedulerConnection {
    ComApartment apartment;  // left last, after every interface is released
    ComRef<ITaskService> service;
    ComRef<ITaskFolder> folder;
};

static HRESULT ConnectRootFolder(SchedulerConnection& connection)
{
    HRESULT hr = connection.apartment.Join();
    if (SUCCEEDED(hr)) hr = CreateTaskService(connection.service);
    if (SUCCEEDED(hr)) hr = ConnectTaskService(connection.service.Get());
    if (SUCCEEDED(hr)) hr = GetRootTaskFolder(connection.service.Get(), connection.folder);
    return hr;
}

static void CloseConnection(SchedulerConnection& connection)
{
    connection.folder.Reset();
    connection.service.Reset();
    connection.apartment.Leave();
}

// The texts of one task's definition that tell whether it is an alert.
struct DefinitionTexts {
    BstrOut author, programPath, arguments, endBoundary;
    int actionCount;
    bool firstActionIsExec;
};

static void ReadAuthor(ITaskDefinition* definition, DefinitionTexts& texts)
{
    ComRef<IRegistrationInfo> info;
    if (SUCCEEDED(definition->get_RegistrationInfo(info.Put())) && info) info->get_Author(texts.author.Put());
}

static void ReadFirstAction(ITaskDefinition* definition, DefinitionTexts& texts)
{
    ComRef<IActionCollection> actions;
    ComRef<IAction> action;
    ComRef<IExecAction> exec;
    LONG count = 0;
    if (FAILED(definition->get_Actions(actions.Put())) || !actions || FAILED(actions->get_Count(&count))) return;
    texts.actionCount = (int)count;
    if (count < 1 || FAILED(actions->get_Item(1, action.Put())) || !action) return;
    texts.firstActionIsExec = SUCCEEDED(action->QueryInterface(IID_IExecAction, exec.PutVoid())) && exec;
    if (!texts.firstActionIsExec) return;
    exec->get_Path(texts.programPath.Put());
    exec->get_Arguments(texts.arguments.Put());
}

static void ReadEndBoundary(ITaskDefinition* definition, DefinitionTexts& texts)
{
    ComRef<ITriggerCollection> triggers;
    ComRef<ITrigger> trigger;
    LONG count = 0;
    if (SUCCEEDED(definition->get_Triggers(triggers.Put())) && triggers && SUCCEEDED(triggers->get_Count(&count)) &&
        count >= 1 && SUCCEEDED(triggers->get_Item(1, trigger.Put())) && trigger)
        trigger->get_EndBoundary(texts.endBoundary.Put());
}

static const wchar_t* TextOf(const BstrOut& text)
{
    return text.Get() ? text.Get() : L"";
}

// Adds the task to the list when it is an alert still to come; a task that cannot be read is skipped.
static void TakeTask(IRegisteredTask* task, const SYSTEMTIME& now, PendingAlerts* list)
{
    // The task's XML first: one text, where the definition is a tree of objects, and most tasks in
    // the folder are not ours. The definition then tells for certain.
    BstrOut xml;
    if (SUCCEEDED(task->get_Xml(xml.Put())) && xml.Get() && !wcsstr(xml.Get(), ALERT_AUTHOR_ELEMENT)) return;
    BstrOut name;
    ComRef<ITaskDefinition> definition;
    if (FAILED(task->get_Name(name.Put())) || FAILED(task->get_Definition(definition.Put())) || !definition) return;
    DefinitionTexts texts;
    texts.actionCount = 0;
    texts.firstActionIsExec = false;
    ReadAuthor(definition.Get(), texts);
    if (!SameText(TextOf(texts.author), -1, ALERT_AUTHOR, -1, false)) return;  // most tasks are not ours
    ReadFirstAction(definition.Get(), texts);
    ReadEndBoundary(definition.Get(), texts);
    TaskFacts facts = {TextOf(name),
                       TextOf(texts.author),
                       texts.actionCount,
                       texts.firstActionIsExec,
                       TextOf(texts.programPath),
                       TextOf(texts.arguments),
                       TextOf(texts.endBoundary)};
    if (list->count < PENDING_ALERTS_ROOM && ReadAlertTask(facts, now, &list->items[list->count])) ++list->count;
}

static HRESULT ReadTasks(ITaskFolder* folder, PendingAlerts* list)
{
    ComRef<IRegisteredTaskCollection> tasks;
    LONG count = 0;
    // Hidden tasks too: an alert that someone hid in the Task Scheduler still comes.
    HRESULT hr = folder->GetTasks(TASK_ENUM_HIDDEN, tasks.Put());
    hr = RequireInterface(hr, (bool)tasks);
    if (SUCCEEDED(hr)) hr = tasks->get_Count(&count);
    if (FAILED(hr)) return hr;
    SYSTEMTIME now;
    GetLocalTime(&now);
    for (LONG i = 1; i <= count; ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        ComRef<IRegisteredTask> task;
        if (SUCCEEDED(tasks->get_Item(index, task.Put())) && task) TakeTask(task.Get(), now, list);
    }
    return S_OK;
}

HRESULT ReadPendingAlerts(PendingAlerts* list)
{
    list->count = 0;
    SchedulerConnection connection;
    HRESULT hr = ConnectRootFolder(connection);
    if (SUCCEEDED(hr)) hr = ReadTasks(connection.folder.Get(), list);
    CloseConnection(connection);
    if (FAILED(hr)) list->count = 0;
    SortPendingAlerts(list);
    return hr;
}

// ---- Deleting ------------------------------------------------------------------------------------

HRESULT const TASK_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// True when the task of that name still holds this alert: a name can be taken again by a later alert.
static bool StillHoldsAlert(ITaskFolder* folder, const PendingAlert& alert, HRESULT* hr)
{
    ComRef<IRegisteredTask> task;
    ComRef<ITaskDefinition> definition;
    BstrRef name(alert.taskName);
    *hr = folder->GetTask(name.Get(), task.Put());
    *hr = RequireInterface(*hr, (bool)task);
    if (FAILED(*hr)) return false;
    *hr = task->get_Definition(definition.Put());
    *hr = RequireInterface(*hr, (bool)definition);
    if (FAILED(*hr)) return false;
    DefinitionTexts texts;
    texts.actionCount = 0;
    texts.firstActionIsExec = false;
    ReadFirstAction(definition.Get(), texts);
    return SameText(TextOf(texts.arguments), -1, alert.arguments, -1, false);
}

HRESULT DeletePendingAlert(const PendingAlert& alert)
{
    SchedulerConnection connection;
    HRESULT hr = ConnectRootFolder(connection);
    if (SUCCEEDED(hr) && StillHoldsAlert(connection.folder.Get(), alert, &hr)) {
        BstrRef name(alert.taskName);
        hr = connection.folder->DeleteTask(name.Get(), 0);
    }
    CloseConnection(connection);
    // Gone already, or gone and its name taken by another alert: what the user asked for is done.
    return hr == TASK_NOT_FOUND ? S_OK : hr;
}
