#include "snooze.h"

#include "app_state.h"
#include "common/bounded_format.h"
#include "common/calendar_time.h"
#include "res/resource_ids.h"
#include "schedule/alert_request.h"
#include "schedule/alert_tasks.h"
#include "schedule/scheduling_flow.h"
#include "settings/schedule_method.h"

const SnoozeChoice SNOOZE_CHOICES[SNOOZE_CHOICE_COUNT] = {
    {IDM_SNOOZE_5, 5, L"&5 minutes"},    {IDM_SNOOZE_10, 10, L"&10 minutes"}, {IDM_SNOOZE_15, 15, L"15 m&inutes"},
    {IDM_SNOOZE_30, 30, L"&30 minutes"}, {IDM_SNOOZE_60, 60, L"1 &hour"},
};

const char SNOOZE_FAILED_TEXT[] = "The alert could not be put off!\n%s";
const char SNOOZE_CAPTION[] = "Snooze";

static wchar_t keptMessage[MESSAGE_ROOM];
static bool putOffUnderWay;

int SnoozeMinutesOf(UINT command)
{
    for (const SnoozeChoice& choice : SNOOZE_CHOICES)
        if (choice.command == command) return choice.minutes;
    return 0;
}

void KeepSnoozeMessage(const wchar_t* message)
{
    FormatW(keptMessage, MESSAGE_ROOM, L"%ls", message);
}

SYSTEMTIME SnoozeMoment(const SYSTEMTIME& utcNow, int minutes, const TIME_ZONE_INFORMATION* zone, int* offsetMinutes)
{
    SYSTEMTIME utc = {};
    TicksToSystemTime(SystemTimeToTicks(utcNow) + (ULONGLONG)minutes * TICKS_PER_MINUTE, &utc);
    utc.wMilliseconds = 0;
    SYSTEMTIME moment = {};
    int offset = 0;
    if (!UtcToLocal(utc, zone, &moment, &offset)) moment = utc;  // a zone it cannot read: UTC itself
    if (offsetMinutes) *offsetMinutes = offset;
    return moment;
}

void BuildSnoozeRequest(const SYSTEMTIME& moment, int offsetMinutes)
{
    g_app.startDate = moment;
    g_app.alertTime = moment;
    BuildAlertRequest();
    // Put off, even an occurrence of a series is one alert: the series keeps its own task.
    g_request.series = SeriesFromChoice(REPEAT_ONCE, moment);
    FormatW(g_request.messageW, MESSAGE_ROOM, L"%ls", keptMessage);
    // The boundaries name the moment itself, with its offset: a local time of the hour the clocks go
    // back would name two. The end is ALERT_END_SPAN after it, written with the same offset.
    SYSTEMTIME end = {};
    TicksToSystemTime(SystemTimeToTicks(moment) + ALERT_END_SPAN, &end);
    FormatBoundaryWithOffset(moment, offsetMinutes, g_request.startBoundaryW, REQUEST_TEXT_ROOM);
    FormatBoundaryWithOffset(end, offsetMinutes, g_request.endBoundaryW, REQUEST_TEXT_ROOM);
}

bool PutOffAlert(HWND window, int minutes)
{
    // The settings' and the runner's boxes belong over the alert, which is this run's window.
    g_app.mainWindow = window;
    g_app.method = METHOD_C_COM;
    LoadMethod();
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    int offset = 0;
    SYSTEMTIME moment = SnoozeMoment(now, minutes, NULL, &offset);
    BuildSnoozeRequest(moment, offset);
    putOffUnderWay = true;
    RegistrationOutcome outcome = RegisterAlert(window);
    putOffUnderWay = false;
    if (outcome.result == REGISTRATION_DONE) return true;
    if (SessionIsEnding()) return false;  // nobody is there to be told
    char why[200] = {};
    DescribeRegistrationFailure(outcome, why, sizeof(why));
    char text[300] = {};
    FormatA(text, sizeof(text), SNOOZE_FAILED_TEXT, why);
    MessageBoxA(window, text, SNOOZE_CAPTION, MB_OK | MB_ICONERROR);
    return false;
}

void FinishPutOffBeforeSessionEnds(wchar_t* originalArguments)
{
    bool registered = FinishRegistrationBeforeSessionEnds();
    if (!putOffUnderWay || !registered) return;
    // The new task is kept by its name: the alert put off may have been registered again as itself.
    AnsweredAlert original = {originalArguments, g_app.programPathW, g_request.registeredNameW};
    bool disabled = false;
    HRESULT hr = DeleteAnsweredAlert(original, &disabled);
    // Deleted, or at least disabled: nothing of it is left to do once the alert ends.
    if (SUCCEEDED(hr) || disabled) originalArguments[0] = L'\0';
}
