/*
 * Turns an alert's argument text into the strings its window shows, and works out how late the
 * alert is. The schedule readers do the parsing; the functions here choose from their results and
 * write into the caller's buffers. For lateness, FindAlertMoment gives a local moment,
 * SecondsSinceMoment measures it against UTC, and FormatLateLine words the result.
 */
#include "alert_text.h"

#include "common/bounded_format.h"
#include "common/calendar_time.h"
#include "schedule/alert_marks.h"
#include "schedule/alert_request.h"

const wchar_t NO_MESSAGE_TEXT[] = L"No message entered for this alert.";

void ShowableAlertParts(const AlertArgumentParts& parts, wchar_t* timeOut, wchar_t* messageOut)
{
    // The text goes in as an argument, not as the format, so a percent sign in it is shown as
    // typed.
    FormatW(timeOut, ALERT_TIME_ROOM, L"%ls", parts.time);
    FormatW(messageOut, ALERT_MESSAGE_ROOM, L"%ls", parts.message[0] ? parts.message : NO_MESSAGE_TEXT);
}

bool SplitAlertCommandLine(const wchar_t* commandLine, wchar_t* timeOut, wchar_t* messageOut)
{
    static AlertArgumentParts parts;
    if (!ReadAlertArguments(commandLine, &parts)) return false;
    ShowableAlertParts(parts, timeOut, messageOut);
    return true;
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
    // A one-shot alert never reaches the search; a series without an occurrence yet falls back to
    // its start.
    if (!*repeats || !FindLatestOccurrence(series, nowLocal, moment)) *moment = series.start;
    return true;
}

void FormatAlertMoment(const SYSTEMTIME& moment, wchar_t* out, size_t room)
{
    wchar_t display[ALERT_TIME_ROOM];
    FormatDisplayTime(moment, display, ALERT_TIME_ROOM);
    FormatW(out, room, L"%ls ", display);
}

bool SecondsSinceMoment(const SYSTEMTIME& localMoment, const SYSTEMTIME& nowUtc, const TIME_ZONE_INFORMATION* zone,
                        LONGLONG* seconds)
{
    SYSTEMTIME momentUtc = {};
    if (!LocalToUtc(localMoment, zone, &momentUtc, NULL)) return false;
    // The ticks are unsigned, so the subtraction below casts them first: a moment still ahead then
    // gives a negative number, not a huge one. Zero ticks count as a failed conversion.
    ULONGLONG from = SystemTimeToTicks(momentUtc), to = SystemTimeToTicks(nowUtc);
    if (!from || !to) return false;
    *seconds = ((LONGLONG)to - (LONGLONG)from) / (LONGLONG)TICKS_PER_SECOND;
    return true;
}

bool FormatLateLine(LONGLONG secondsLate, wchar_t* out, size_t room)
{
    out[0] = L'\0';
    // Early alerts, with negative seconds, end here too, and the minutes-only branch below starts
    // at 2.
    if (secondsLate < LATE_AFTER_SECONDS) return false;
    LONGLONG minutes = secondsLate / 60;
    // 93784 seconds are 1563 minutes: 1 day, 26 % 24 = 2 hours and 3 minutes, shown as "1 day 2 h
    // late".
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
