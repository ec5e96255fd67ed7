#include "pending_alerts.h"

#include <wchar.h>

#include "common/bounded_format.h"

PendingAlerts g_pending;

static int TextLength(const wchar_t* text)
{
    int length = 0;
    while (text[length]) ++length;
    return length;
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

bool ReadAlertTask(const AlertTaskFacts& task, const SYSTEMTIME& now, PendingAlert* alert)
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

// The latest alert held, where a full list makes room for an earlier one.
static int LatestHeld(const PendingAlerts& list)
{
    int latest = 0;
    for (int i = 1; i < list.count; ++i)
        if (CompareAlerts(list.items[i], list.items[latest]) > 0) latest = i;
    return latest;
}

void KeepPendingAlert(PendingAlerts* list, const PendingAlert& alert)
{
    ++list->found;
    if (list->count < PENDING_ALERTS_ROOM) {
        list->items[list->count++] = alert;
        return;
    }
    int latest = LatestHeld(*list);
    if (CompareAlerts(alert, list->items[latest]) < 0) list->items[latest] = alert;
}

// ---- Reading from the Task Scheduler ------------------------------------------------------------

struct ReadingContext {
    PendingAlerts* list;
    SYSTEMTIME now;
    PendingAlert alert;  // the one being read, outside the list until it is kept
};

static void TakeAlertTask(const AlertTaskFacts& task, void* context)
{
    ReadingContext* reading = (ReadingContext*)context;
    if (ReadAlertTask(task, reading->now, &reading->alert)) KeepPendingAlert(reading->list, reading->alert);
}

HRESULT ReadPendingAlerts(PendingAlerts* list)
{
    list->count = 0;
    list->found = 0;
    static ReadingContext reading;
    reading.list = list;
    GetLocalTime(&reading.now);
    HRESULT hr = ListAlertTasks(TakeAlertTask, &reading);
    if (FAILED(hr)) list->count = list->found = 0;
    SortPendingAlerts(list);
    return hr;
}

HRESULT DeletePendingAlert(const PendingAlert& alert)
{
    HRESULT hr = DeleteAlertTask(alert.taskName, alert.arguments);
    // S_FALSE: the name now holds another task, which stays; the alert asked for is gone.
    return FAILED(hr) ? hr : S_OK;
}
