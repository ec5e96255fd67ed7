#include "alert_text.h"

#include "common/bounded_format.h"
#include "common/calendar_time.h"
#include "schedule/alert_marks.h"
#include "schedule/alert_request.h"

const wchar_t NO_MESSAGE_TEXT[] = L"No message entered for this alert.";

bool SplitAlertCommandLine(wchar_t* commandLine, wchar_t* timeOut, wchar_t* messageOut)
{
    wchar_t* time = commandLine;
    while (*time == L'-') ++time;
    if (*time == L'\0') return false;

    wchar_t* end = time;
    while (*end != L'\0' && *end != L'-') ++end;
    // Earlier versions cut the message at its first hyphen; the whole rest belongs to the user.
    const wchar_t* message = L"";
    if (*end == L'-') {
        *end = L'\0';
        message = end + 1;
    }

    FormatW(timeOut, ALERT_TIME_ROOM, L"%ls", time);
    FormatW(messageOut, ALERT_MESSAGE_ROOM, L"%ls", *message ? message : NO_MESSAGE_TEXT);
    return true;
}

void RemoveArgumentMarks(wchar_t* text)
{
    wchar_t* to = text;
    for (const wchar_t* from = text; *from; ++from) {
        *to++ = *from;
        if (*from == L'%' && from[1] == ARGUMENT_MARK) ++from;
    }
    *to = L'\0';
}

bool ParseAlertMoment(const wchar_t* timeText, SYSTEMTIME* moment)
{
    RepeatSeries series;
    if (!ReadAlertSchedule(timeText, &series) || series.rule != REPEAT_ONCE) return false;
    *moment = series.start;
    return true;
}

bool FindAlertMoment(const wchar_t* timeText, const SYSTEMTIME& nowLocal, SYSTEMTIME* moment, bool* repeats)
{
    RepeatSeries series;
    if (!ReadAlertSchedule(timeText, &series)) return false;
    *repeats = series.rule != REPEAT_ONCE;
    if (!*repeats || !FindLatestOccurrence(series, nowLocal, moment)) *moment = series.start;
    return true;
}

void FormatAlertMoment(const SYSTEMTIME& moment, wchar_t* out, size_t room)
{
    FormatW(out, room, L"%.4u %.2u %.2u %.2u:%.2u:%.2u ", (unsigned)moment.wYear, (unsigned)moment.wMonth,
            (unsigned)moment.wDay, (unsigned)moment.wHour, (unsigned)moment.wMinute, (unsigned)moment.wSecond);
}

bool SecondsSinceMoment(const SYSTEMTIME& localMoment, const SYSTEMTIME& nowUtc, const TIME_ZONE_INFORMATION* zone,
                        LONGLONG* seconds)
{
    SYSTEMTIME momentUtc = {};
    if (!LocalToUtc(localMoment, zone, &momentUtc, NULL)) return false;
    ULONGLONG from = SystemTimeToTicks(momentUtc), to = SystemTimeToTicks(nowUtc);
    if (!from || !to) return false;
    *seconds = ((LONGLONG)to - (LONGLONG)from) / (LONGLONG)TICKS_PER_SECOND;
    return true;
}

bool FormatLateLine(LONGLONG secondsLate, wchar_t* out, size_t room)
{
    out[0] = L'\0';
    if (secondsLate < LATE_AFTER_SECONDS) return false;
    LONGLONG minutes = secondsLate / 60;
    int days = (int)(minutes / (24 * 60)), hours = (int)(minutes / 60 % 24), rest = (int)(minutes % 60);
    if (days > 0) {
        const wchar_t* dayWord = days == 1 ? L"day" : L"days";
        if (hours == 0)
            FormatW(out, room, L"%d %ls late", days, dayWord);
        else
            FormatW(out, room, L"%d %ls %d h late", days, dayWord, hours);
    } else if (hours > 0) {
        if (rest == 0)
            FormatW(out, room, L"%d h late", hours);
        else
            FormatW(out, room, L"%d h %d min late", hours, rest);
    } else {
        FormatW(out, room, L"%d min late", rest);
    }
    return true;
}
