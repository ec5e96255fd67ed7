/*
 * Fills the one shared g_request from g_app's picked date and time of day. BuildAlertRequest
 * writes the moment's texts, the end boundary, the user and a one-shot series.
 * MoveSeriesToFirstOccurrence may then rewrite what depends on the moment, so it has to run after
 * the series is set. The check for a past alert reads g_app.alertTime, not the request, which is
 * why both functions keep that field in step.
 */
#include "alert_request.h"

#include "alert_arguments.h"
#include "alert_marks.h"
#include "app/app_state.h"
#include "common/bounded_format.h"
#include "common/calendar_time.h"
#include "confirm_dialog.h"

AlertRequest g_request;

static const wchar_t TASK_DESCRIPTION[] = L"Start Alert at a certain time";

// Takes the date from day and the time of day from time, as the two are picked separately; out
// must have REQUEST_TEXT_ROOM characters.
static void FormatBoundary(wchar_t* out, const SYSTEMTIME& day, const SYSTEMTIME& time)
{
    FormatW(out, REQUEST_TEXT_ROOM, L"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", day.wYear, day.wMonth, day.wDay, time.wHour,
            time.wMinute, time.wSecond);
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
    // Adding ticks lets month and year roll over: 2024-12-31 20:00:00 plus 30 days gives
    // 2025-01-30 20:00:00.
    TicksToSystemTime(SystemTimeToTicks(start) + ALERT_END_SPAN, &moment);
    return moment;
}

// The account of the process's token, looked up as "DOMAIN\user".
static bool LookUpTokenUser(wchar_t* out, size_t room)
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    // The token's SID lies behind the TOKEN_USER in the same buffer and Sid points into it, so the
    // union gives both room and alignment, and info must live until the account lookup is done.
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } info;
    DWORD size = 0;
    BOOL found = GetTokenInformation(token, TokenUser, &info, sizeof(info), &size);
    CloseHandle(token);
    if (!found) return false;
    wchar_t name[USER_ID_ROOM] = {}, domain[USER_ID_ROOM] = {};
    DWORD nameRoom = USER_ID_ROOM, domainRoom = USER_ID_ROOM;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountSidW(NULL, info.user.User.Sid, name, &nameRoom, domain, &domainRoom, &use) || !name[0])
        return false;
    if (domain[0])
        FormatW(out, room, L"%ls\\%ls", domain, name);
    else
        FormatW(out, room, L"%ls", name);
    return out[0] != L'\0';
}

bool FindCurrentUserId(wchar_t* out, size_t room)
{
    if (!room) return false;
    out[0] = L'\0';
    if (LookUpTokenUser(out, room)) return true;
    DWORD nameRoom = (DWORD)room;
    if (GetUserNameW(out, &nameRoom) && out[0]) return true;
    out[0] = L'\0';
    return false;
}

// The texts of the moment: start boundary, display time, stamp, and the name, which is the stamp
// until another alert is found to hold it.
static void FormatMoment(AlertRequest& r, const SYSTEMTIME& day, const SYSTEMTIME& time)
{
    FormatBoundary(r.startBoundaryW, day, time);
    SYSTEMTIME moment = time;
    moment.wYear = day.wYear;
    moment.wMonth = day.wMonth;
    moment.wDay = day.wDay;
    FormatDisplayTime(moment, r.displayTimeW, REQUEST_TEXT_ROOM);
    FormatW(r.stampW, REQUEST_TEXT_ROOM, L"%.4d%.2d%.2d%.2d%.2d%.2d", day.wYear, day.wMonth, day.wDay, time.wHour,
            time.wMinute, time.wSecond);
    FormatW(r.registeredNameW, REQUEST_TEXT_ROOM, L"%ls", r.stampW);
    // A new moment brings a new name, so an earlier finding about the old name no longer counts.
    r.nameHoldsThisAlert = false;
}

int BuildAlertRequest()
{
    AlertRequest& r = g_request;
    FormatW(r.taskNameW, REQUEST_TEXT_ROOM, L"%ls", ALERT_TASK_AUTHOR);
    FormatW(r.descriptionW, REQUEST_TEXT_ROOM, L"%ls", TASK_DESCRIPTION);
    FormatMoment(r, g_app.startDate, g_app.alertTime);
    // Must come before the end boundary is computed, which reads the date from alertTime.
    PutAlertTimeOnStartDate();
    SYSTEMTIME end = ComputeEndBoundary(g_app.alertTime);
    FormatBoundary(r.endBoundaryW, end, end);
    // A failed lookup does not stop the request: userIdW is then empty.
    FindCurrentUserId(r.userIdW, USER_ID_ROOM);
    // Every request begins as a one-shot alert; only the confirm dialog makes it a series.
    r.series = SeriesFromChoice(REPEAT_ONCE, g_app.alertTime);
    return 1;
}

bool MoveSeriesToFirstOccurrence(const SYSTEMTIME& localNow)
{
    AlertRequest& r = g_request;
    if (r.series.rule == REPEAT_ONCE) return true;
    SYSTEMTIME first = {};
    // The result goes into a local first, so a failure leaves the request and g_app as they were.
    if (!FindFirstOccurrence(r.series, localNow, &first)) return false;
    FormatMoment(r, first, first);
    FormatW(r.endBoundaryW, REQUEST_TEXT_ROOM, L"%ls", L"");
    r.series.start = first;
    g_app.alertTime = first;
    return true;
}

static ULONGLONG WholeSeconds(SYSTEMTIME time)
{
    time.wMilliseconds = 0;
    return SystemTimeToTicks(time);
}

bool LocalMomentHasPassed(const SYSTEMTIME& localMoment, const SYSTEMTIME& utcNow, const TIME_ZONE_INFORMATION* zone)
{
    SYSTEMTIME utc = {};
    // A moment that cannot be converted counts as not passed.
    if (!LocalToUtc(localMoment, zone, &utc, NULL)) return false;
    return WholeSeconds(utc) < WholeSeconds(utcNow);
}

bool AlertMomentHasPassed()
{
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    return LocalMomentHasPassed(g_app.alertTime, now, NULL);
}

void BuildAlertRequestFor(const SYSTEMTIME& moment, const RepeatSeries& series, const wchar_t* message)
{
    g_app.startDate = moment;
    g_app.alertTime = moment;
    BuildAlertRequest();
    // Set after BuildAlertRequest, which resets the series to one-shot. A repeating series still
    // has an end boundary here until MoveSeriesToFirstOccurrence empties it.
    g_request.series = series;
    FormatW(g_request.messageW, MESSAGE_ROOM, L"%ls", message);
    ReplaceLoneSurrogates(g_request.messageW);
}
