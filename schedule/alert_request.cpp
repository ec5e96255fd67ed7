#include "alert_request.h"

#include "app/app_state.h"
#include "common/bounded_format.h"
#include "common/file_time.h"

AlertRequest g_request;

static const char TASK_AUTHOR_A[] = "Orvanta";
static const wchar_t TASK_AUTHOR_W[] = L"Orvanta";
static const char TASK_DESCRIPTION_A[] = "Start Alert at a certain time";
static const wchar_t TASK_DESCRIPTION_W[] = L"Start Alert at a certain time";

// Rooms of the bounded formats: the time texts are far shorter than either.
static const size_t SHORT_ROOM = 49;
static const size_t LONG_ROOM = 99;

static void FormatBoundaries(char* narrow, wchar_t* wide, size_t wideRoom, const SYSTEMTIME& day,
                             const SYSTEMTIME& time)
{
    FormatA(narrow, SHORT_ROOM, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", day.wYear, day.wMonth, day.wDay, time.wHour,
            time.wMinute, time.wSecond);
    FormatW(wide, wideRoom, L"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", day.wYear, day.wMonth, day.wDay, time.wHour, time.wMinute,
            time.wSecond);
}

// The alert's time of day stays; its date becomes the start date.
static void PutAlertTimeOnStartDate()
{
    g_app.alertTime.wYear = g_app.startDate.wYear;
    g_app.alertTime.wMonth = g_app.startDate.wMonth;
    g_app.alertTime.wDay = g_app.startDate.wDay;
}

// The start moved on by ALERT_END_SPAN, with calendar carry.
static SYSTEMTIME ComputeEndBoundary(const SYSTEMTIME& start)
{
    SYSTEMTIME moment = {};
    TicksToSystemTime(SystemTimeToTicks(start) + ALERT_END_SPAN, &moment);
    return moment;
}

int BuildAlertRequest()
{
    AlertRequest& r = g_request;
    const SYSTEMTIME& day = g_app.startDate;
    const SYSTEMTIME& time = g_app.alertTime;
    FormatA(r.taskNameA, SHORT_ROOM, "%s", TASK_AUTHOR_A);
    FormatW(r.taskNameW, LONG_ROOM, L"%ls", TASK_AUTHOR_W);
    FormatA(r.descriptionA, SHORT_ROOM, "%s", TASK_DESCRIPTION_A);
    FormatW(r.descriptionW, LONG_ROOM, L"%ls", TASK_DESCRIPTION_W);
    FormatBoundaries(r.startBoundaryA, r.startBoundaryW, LONG_ROOM, day, time);
    FormatA(r.displayTimeA, SHORT_ROOM, "%.4d %.2d %.2d %.2d:%.2d:%.2d", day.wYear, day.wMonth, day.wDay, time.wHour,
            time.wMinute, time.wSecond);
    FormatW(r.displayTimeW, SHORT_ROOM, L"-%.4d %.2d %.2d %.2d:%.2d:%.2d -", day.wYear, day.wMonth, day.wDay,
            time.wHour, time.wMinute, time.wSecond);
    FormatA(r.stampA, SHORT_ROOM, "\"%.4d%.2d%.2d%.2d%.2d%.2d\"", day.wYear, day.wMonth, day.wDay, time.wHour,
            time.wMinute, time.wSecond);
    FormatW(r.stampW, SHORT_ROOM, L"%.4d%.2d%.2d%.2d%.2d%.2d", day.wYear, day.wMonth, day.wDay, time.wHour,
            time.wMinute, time.wSecond);
    PutAlertTimeOnStartDate();
    SYSTEMTIME end = ComputeEndBoundary(g_app.alertTime);
    FormatBoundaries(r.endBoundaryA, r.endBoundaryW, SHORT_ROOM, end, end);
    return 1;
}
