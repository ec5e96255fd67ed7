#include "pending_alerts.h"

#include <wchar.h>

#include "alert_place.h"
#include "common/bounded_format.h"
#include "common/calendar_time.h"
#include "res/resource_ids.h"
#include "schedule/alert_marks.h"

PendingAlerts g_pending;

static const wchar_t MISSED_MARK[] = L" (missed)";
static const wchar_t SHOWING_MARK[] = L" (showing)";
static const wchar_t NONE_PENDING_TEXT[] = L"No alert is pending.";
static const wchar_t ONE_PENDING_TEXT[] = L"1 alert is pending.";
static const wchar_t SOME_PENDING_TEXT[] = L"%d alerts are pending.";
static const wchar_t CUT_PENDING_TEXT[] = L"%d alerts pending; the earliest %d listed.";
// With missed or showing alerts: "3 alerts pending, 1 missed, 1 showing."
static const wchar_t NONE_TO_COME_TEXT[] = L"No alert pending";
static const wchar_t ONE_TO_COME_TEXT[] = L"1 alert pending";
static const wchar_t SOME_TO_COME_TEXT[] = L"%d alerts pending";
static const wchar_t MISSED_COUNT_TEXT[] = L"%ls, %d missed";
static const wchar_t SHOWING_COUNT_TEXT[] = L"%ls, %d showing";
static const wchar_t CUT_ENDING_TEXT[] = L"%ls; the earliest %d listed.";
static const wchar_t ENDING_TEXT[] = L"%ls.";
static const wchar_t DELETE_ONE_QUESTION[] = L"Delete the alert of %ls?\n\n%ls";
static const wchar_t DELETE_SERIES_QUESTION[] = L"Delete the alert that repeats %ls?\n\n%ls";
static const wchar_t DELETE_SOME_QUESTION[] = L"Delete the %d selected alerts?";
static const wchar_t DELETE_SOME_ONE_REPEATS_QUESTION[] =
    L"Delete the %d selected alerts?\n\n1 of them repeats: it is deleted with all its occurrences.";
static const wchar_t DELETE_SOME_REPEAT_QUESTION[] =
    L"Delete the %d selected alerts?\n\n%d of them repeat: they are deleted with all their occurrences.";
static const wchar_t DELETE_ONE_FAILED_LINE[] = L"The alert of %ls could not be deleted!";
static const wchar_t DELETE_SERIES_FAILED_LINE[] = L"The alert that repeats %ls could not be deleted!";

static int TextLength(const wchar_t* text)
{
    int length = 0;
    while (text[length]) ++length;
    return length;
}

bool BoundaryPassedAt(const wchar_t* boundary, const SYSTEMTIME& utcNow, const TIME_ZONE_INFORMATION* zone)
{
    SYSTEMTIME at = {};
    if (!ReadBoundaryInstant(boundary, zone, &at)) return false;
    ULONGLONG now = SystemTimeToTicks(utcNow);
    return now && SystemTimeToTicks(at) <= now;
}

bool BoundaryPassed(const wchar_t* boundary, const SYSTEMTIME& now)
{
    SYSTEMTIME utcNow = {};
    return LocalToUtc(now, NULL, &utcNow, NULL) && BoundaryPassedAt(boundary, utcNow, NULL);
}

// A series is shown at its next occurrence; its task's start boundary is only its first one, which
// passes and says nothing of a missed alert.
static void ReadSeries(PendingAlert* alert, const SYSTEMTIME& now)
{
    SYSTEMTIME next;
    // When no further occurrence is found, timeText keeps the time written in the arguments.
    if (FindNextOccurrence(alert->series, now, &next)) FormatDisplayTime(next, alert->timeText, ALERT_TIME_ROOM + 1);
}

bool ReadAlertTaskAt(const AlertTaskFacts& task, const SYSTEMTIME& now, const SYSTEMTIME& utcNow,
                     const TIME_ZONE_INFORMATION* zone, PendingAlert* alert)
{
    if (!IsAlertTask(task) || BoundaryPassedAt(task.endBoundary, utcNow, zone)) return false;
    *alert = PendingAlert{};
    FormatW(alert->taskName, TASK_NAME_ROOM, L"%ls", task.name);
    FormatW(alert->arguments, ALERT_ARGUMENTS_ROOM, L"%ls", task.arguments);
    // The alert window reads its command line by the same reader.
    static AlertArgumentParts parts;
    if (ReadAlertArguments(task.arguments, &parts)) ShowableAlertParts(parts, alert->timeText, alert->message);
    int length = TextLength(alert->timeText);
    while (length > 0 && alert->timeText[length - 1] == L' ') alert->timeText[--length] = L'\0';
    // A time this program cannot read stays as it is written, an alert that comes once.
    alert->series = parts.series;
    if (!parts.scheduled) alert->series.rule = REPEAT_ONCE;
    FormatRepeatText(alert->series, alert->repeatText, REPEAT_TEXT_ROOM);
    bool repeats = alert->series.rule != REPEAT_ONCE;
    if (repeats) ReadSeries(alert, now);
    if (task.running)
        alert->mark = PENDING_SHOWING;
    else if (!repeats && BoundaryPassedAt(task.startBoundary, utcNow, zone))
        alert->mark = PENDING_MISSED;
    else
        alert->mark = PENDING_TO_COME;
    return true;
}

bool ReadAlertTask(const AlertTaskFacts& task, const SYSTEMTIME& now, PendingAlert* alert)
{
    SYSTEMTIME utcNow = {};
    if (!LocalToUtc(now, NULL, &utcNow, NULL)) return false;
    return ReadAlertTaskAt(task, now, utcNow, NULL, alert);
}

void FormatAlertTimeColumn(const PendingAlert& alert, wchar_t* text, size_t room)
{
    const wchar_t* mark = alert.mark == PENDING_MISSED    ? MISSED_MARK
                          : alert.mark == PENDING_SHOWING ? SHOWING_MARK
                                                          : L"";
    FormatW(text, room, L"%ls%ls", alert.timeText, mark);
}

// The rule as it stands inside a sentence: "every day", "every month on day 31".
static void FormatRuleInSentence(const PendingAlert& alert, wchar_t* text, size_t room)
{
    FormatW(text, room, L"%ls", alert.repeatText);
    // Only the first letter changes, and only when it is A to Z: "Every day" becomes "every day".
    if (text[0] >= L'A' && text[0] <= L'Z') text[0] = (wchar_t)(text[0] - L'A' + L'a');
}

void FormatDeleteQuestion(const PendingAlert* chosen, int count, wchar_t* text, size_t room)
{
    // A single alert is named and its message quoted, while several are only counted, so chosen
    // must hold at least count entries.
    if (count == 1) {
        wchar_t rule[REPEAT_TEXT_ROOM] = {};
        FormatRuleInSentence(chosen[0], rule, REPEAT_TEXT_ROOM);
        if (chosen[0].series.rule != REPEAT_ONCE)
            FormatW(text, room, DELETE_SERIES_QUESTION, rule, chosen[0].message);
        else
            FormatW(text, room, DELETE_ONE_QUESTION, chosen[0].timeText, chosen[0].message);
        return;
    }
    // The wording depends on how many repeat: 5 chosen with 2 repeating adds "2 of them repeat",
    // exactly 1 takes the singular text, and 0 adds nothing.
    int repeating = 0;
    for (int i = 0; i < count; ++i)
        if (chosen[i].series.rule != REPEAT_ONCE) ++repeating;
    if (repeating == 0)
        FormatW(text, room, DELETE_SOME_QUESTION, count);
    else if (repeating == 1)
        FormatW(text, room, DELETE_SOME_ONE_REPEATS_QUESTION, count);
    else
        FormatW(text, room, DELETE_SOME_REPEAT_QUESTION, count, repeating);
}

void FormatDeleteFailureLine(const PendingAlert& alert, wchar_t* text, size_t room)
{
    wchar_t rule[REPEAT_TEXT_ROOM] = {};
    FormatRuleInSentence(alert, rule, REPEAT_TEXT_ROOM);
    if (alert.series.rule != REPEAT_ONCE)
        FormatW(text, room, DELETE_SERIES_FAILED_LINE, rule);
    else
        FormatW(text, room, DELETE_ONE_FAILED_LINE, alert.timeText);
}

void DescribePendingAlerts(const PendingAlerts& list, wchar_t* text, size_t room)
{
    // More found than held means the list was full: 300 found with 256 held reads "300 alerts
    // pending; the earliest 256 listed."
    bool cut = list.found > list.count;
    if (list.missed == 0 && list.showing == 0) {
        if (list.found == 0)
            FormatW(text, room, L"%ls", NONE_PENDING_TEXT);
        else if (cut)
            FormatW(text, room, CUT_PENDING_TEXT, list.found, list.count);
        else if (list.found == 1)
            FormatW(text, room, L"%ls", ONE_PENDING_TEXT);
        else
            FormatW(text, room, SOME_PENDING_TEXT, list.found);
        return;
    }
    // The sentence grows in part; each longer version is written to more and copied back, so that
    // no call formats a buffer into itself.
    wchar_t part[100] = {}, more[100] = {};
    // An alert has one mark, so missed and showing do not overlap: 5 found with 2 missed and 1
    // showing leave 2, giving "2 alerts pending, 2 missed, 1 showing."
    int toCome = list.found - list.missed - list.showing;
    if (toCome == 0)
        FormatW(part, ARRAYSIZE(part), L"%ls", NONE_TO_COME_TEXT);
    else if (toCome == 1)
        FormatW(part, ARRAYSIZE(part), L"%ls", ONE_TO_COME_TEXT);
    else
        FormatW(part, ARRAYSIZE(part), SOME_TO_COME_TEXT, toCome);
    if (list.missed > 0) {
        FormatW(more, ARRAYSIZE(more), MISSED_COUNT_TEXT, part, list.missed);
        FormatW(part, ARRAYSIZE(part), L"%ls", more);
    }
    if (list.showing > 0) {
        FormatW(more, ARRAYSIZE(more), SHOWING_COUNT_TEXT, part, list.showing);
        FormatW(part, ARRAYSIZE(part), L"%ls", more);
    }
    if (cut)
        FormatW(text, room, CUT_ENDING_TEXT, part, list.count);
    else
        FormatW(text, room, ENDING_TEXT, part);
}

// Stamps of one moment: the plain stamp first, then "-2", "-3", ..., "-10" by number.
static int CompareTaskNames(const wchar_t* a, const wchar_t* b)
{
    int aLength = TextLength(a), bLength = TextLength(b);
    // Comparing lengths first puts "-2" before "-10", which plain text order would reverse.
    if (aLength != bLength) return aLength < bLength ? -1 : 1;
    // CompareStringOrdinal answers 1, 2 or 3, and taking away CSTR_EQUAL, which is 2, gives the
    // usual -1, 0 or 1.
    return CompareStringOrdinal(a, aLength, b, bLength, TRUE) - CSTR_EQUAL;
}

static int CompareAlerts(const PendingAlert& a, const PendingAlert& b)
{
    // The display time is written with fixed widths, largest unit first: its text order is its time order.
    int byTime = CompareStringOrdinal(a.timeText, -1, b.timeText, -1, FALSE) - CSTR_EQUAL;
    // The name decides between alerts of one moment, so their order does not depend on the order
    // in which the tasks were read.
    return byTime != 0 ? byTime : CompareTaskNames(a.taskName, b.taskName);
}

void SortPendingAlerts(PendingAlerts* list)
{
    // Insertion sort in place: the list is short and mostly in order already.
    for (int i = 1; i < list->count; ++i) {
        // The item is copied out first because the shifting below overwrites its place. With
        // 20:00, 21:00, 19:00, the last is lifted out, the other two move up one, and it lands at
        // 0.
        PendingAlert moving = list->items[i];
        int j = i;
        for (; j > 0 && CompareAlerts(list->items[j - 1], moving) > 0; --j) list->items[j] = list->items[j - 1];
        list->items[j] = moving;
    }
}

// The latest alert held, where a full list makes room for an earlier one.
static int LatestHeld(const PendingAlerts& list)
{
    // Starting from the first item assumes that the list is not empty, which holds for a full one.
    int latest = 0;
    for (int i = 1; i < list.count; ++i)
        if (CompareAlerts(list.items[i], list.items[latest]) > 0) latest = i;
    return latest;
}

void KeepPendingAlert(PendingAlerts* list, const PendingAlert& alert)
{
    // Counting comes before the test for room, so alerts that are dropped or pushed out stay in
    // the totals.
    ++list->found;
    if (alert.mark == PENDING_MISSED) ++list->missed;
    if (alert.mark == PENDING_SHOWING) ++list->showing;
    if (list->count < PENDING_ALERTS_ROOM) {
        list->items[list->count++] = alert;
        return;
    }
    int latest = LatestHeld(*list);
    // The newcomer takes the latest one's slot wherever that is, so the items still need sorting
    // afterwards. An alert that is no earlier than the latest one held is dropped.
    if (CompareAlerts(alert, list->items[latest]) < 0) list->items[latest] = alert;
}

// ---- Reading from the Task Scheduler ------------------------------------------------------------

// ---- Alerts on the screen ---------------------------------------------------------------------

static const int SHOWN_ALERTS_ROOM = 16;
static const UINT SHOWN_TEXT_WAIT_MS = 200;  // an alert that does not answer by then is passed over

// What one alert window on the screen shows: its time (no blank after it) and its message.
struct ShownAlert {
    wchar_t time[ALERT_TIME_ROOM + 1];
    wchar_t message[ALERT_MESSAGE_ROOM + 1];
};

struct ShownAlerts {
    ShownAlert items[SHOWN_ALERTS_ROOM];
    int count;
};

static bool ReadShownText(HWND alert, int id, wchar_t* text, size_t room)
{
    HWND item = GetDlgItem(alert, id);
    DWORD_PTR copied = 0;
    text[0] = L'\0';
    if (!item || !SendMessageTimeoutW(item, WM_GETTEXT, room, (LPARAM)text, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                      SHOWN_TEXT_WAIT_MS, &copied))
        return false;
    text[room - 1] = L'\0';
    return true;
}

// Every alert window on the screen now, of any copy of the program, whatever task started it.
static void ReadShownAlerts(ShownAlerts* shown)
{
    static HWND windows[SHOWN_ALERTS_ROOM];
    int count = FindAlertWindows(NULL, windows, SHOWN_ALERTS_ROOM);
    shown->count = 0;
    for (int i = 0; i < count; ++i) {
        ShownAlert* one = &shown->items[shown->count];
        if (!IsWindowVisible(windows[i]) ||
            !ReadShownText(windows[i], IDC_ALERT_TIME, one->time, ALERT_TIME_ROOM + 1) ||
            !ReadShownText(windows[i], IDC_ALERT_TEXT, one->message, ALERT_MESSAGE_ROOM + 1))
            continue;
        int length = TextLength(one->time);
        while (length > 0 && one->time[length - 1] == L' ') one->time[--length] = L'\0';
        ++shown->count;
    }
}

// A one-shot alert is on the screen when an alert window shows its time and message: also one whose
// task no longer runs it, as when the same alert was registered twice and the other task was answered.
static bool IsShown(const PendingAlert& alert, const ShownAlerts& shown)
{
    for (int i = 0; i < shown.count; ++i)
        if (CompareStringOrdinal(shown.items[i].time, -1, alert.timeText, -1, FALSE) == CSTR_EQUAL &&
            CompareStringOrdinal(shown.items[i].message, -1, alert.message, -1, FALSE) == CSTR_EQUAL)
            return true;
    return false;
}

struct ReadingContext {
    PendingAlerts* list;
    SYSTEMTIME now, utcNow;
    ShownAlerts shown;
    PendingAlert alert;  // the one being read, outside the list until it is kept
};

static void TakeAlertTask(const AlertTaskFacts& task, void* context)
{
    ReadingContext* reading = (ReadingContext*)context;
    if (!ReadAlertTaskAt(task, reading->now, reading->utcNow, NULL, &reading->alert)) return;
    if (reading->alert.mark == PENDING_MISSED && IsShown(reading->alert, reading->shown))
        reading->alert.mark = PENDING_SHOWING;
    KeepPendingAlert(reading->list, reading->alert);
}

HRESULT ReadPendingAlerts(PendingAlerts* list)
{
    list->count = list->found = list->missed = list->showing = 0;
    static ReadingContext reading;
    reading.list = list;
    GetSystemTime(&reading.utcNow);
    if (!UtcToLocal(reading.utcNow, NULL, &reading.now, NULL)) GetLocalTime(&reading.now);
    ReadShownAlerts(&reading.shown);
    HRESULT hr = ListAlertTasks(TakeAlertTask, &reading);
    if (FAILED(hr)) list->count = list->found = list->missed = list->showing = 0;
    SortPendingAlerts(list);
    return hr;
}

HRESULT DeletePendingAlert(const PendingAlert& alert)
{
    // The name alone could by now belong to another task, so the stored arguments go with it.
    HRESULT hr = DeleteAlertTask(alert.taskName, alert.arguments);
    // S_FALSE: the name now holds another task, which stays; the alert asked for is gone.
    return FAILED(hr) ? hr : S_OK;
}
