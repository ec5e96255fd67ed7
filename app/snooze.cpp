#include "snooze.h"

#include "app_state.h"
#include "common/bounded_format.h"
#include "common/file_time.h"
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

static const ULONGLONG TICKS_PER_MINUTE = 600000000ULL;

static wchar_t keptMessage[MESSAGE_ROOM];
static bool putOffUnderWay;

int SnoozeMinutesOf(UINT command)
{
    for (const SnoozeChoice& choice : SNOOZE_CHOICES)
        if (choice.command == command) return choice.minutes;
    return 0;
}

const wchar_t* AlertMessagePart(const wchar_t* commandLine)
{
    const wchar_t* c = commandLine;
    while (*c == L'-') ++c;
    while (*c != L'\0' && *c != L'-') ++c;
    return *c == L'-' ? c + 1 : c;
}

void KeepSnoozeMessage(const wchar_t* message)
{
    FormatW(keptMessage, MESSAGE_ROOM, L"%ls", message);
}

SYSTEMTIME SnoozeMoment(const SYSTEMTIME& utcNow, int minutes, const TIME_ZONE_INFORMATION* zone)
{
    SYSTEMTIME utc = {};
    TicksToSystemTime(SystemTimeToTicks(utcNow) + (ULONGLONG)minutes * TICKS_PER_MINUTE, &utc);
    utc.wMilliseconds = 0;
    SYSTEMTIME moment = {};
    if (!SystemTimeToTzSpecificLocalTime(zone, &utc, &moment)) return utc;  // a zone it cannot read
    moment.wMilliseconds = 0;
    return moment;
}

void BuildSnoozeRequest(const SYSTEMTIME& moment)
{
    g_app.startDate = moment;
    g_app.alertTime = moment;
    BuildAlertRequest();
    // Put off, even an occurrence of a series is one alert: the series keeps its own task.
    g_request.series = SeriesFromChoice(REPEAT_ONCE, moment);
    FormatW(g_request.messageW, MESSAGE_ROOM, L"%ls", keptMessage);
}

bool PutOffAlert(HWND window, int minutes)
{
    // The settings' and the runner's boxes belong over the alert, which is this run's window.
    g_app.mainWindow = window;
    g_app.method = METHOD_C_COM;
    LoadMethod();
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    BuildSnoozeRequest(SnoozeMoment(now, minutes, NULL));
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
    if (SUCCEEDED(DeleteAnsweredAlert(originalArguments, g_request.registeredNameW))) originalArguments[0] = L'\0';
}
