/*
 * Writes an alert request as one line of arguments, "-time words-message", and reads such a line
 * back into its parts. Writing puts ARGUMENT_MARK after a "%" that could open a %name% pair;
 * reading drops one mark after each "%", so the two sides must keep the same rule. The reader
 * splits at the first hyphen after the time, so the time and series words must hold none.
 */
#include "alert_arguments.h"

#include "alert_marks.h"
#include "common/bounded_format.h"

// A "%" needs a mark when a name could run from it to a later "%", or when a mark follows it already.
static bool NeedsMark(const wchar_t* percent)
{
    // A mark already in the message gets another before it, so reading takes away only the added
    // one.
    if (percent[1] == ARGUMENT_MARK) return true;
    for (const wchar_t* c = percent + 1; *c; ++c)
        if (*c == L'%') return true;
    return false;
}

static void MarkMessage(const wchar_t* message, wchar_t* out, size_t room)
{
    size_t n = 0;
    // Leaves space for a character, its mark and the terminator, so a pair is never split.
    for (const wchar_t* c = message; *c && n + 2 < room; ++c) {
        out[n++] = *c;
        if (*c == L'%' && NeedsMark(c)) out[n++] = ARGUMENT_MARK;
    }
    if (room) out[n < room ? n : room - 1] = L'\0';
}

void BuildAlertArguments(const AlertRequest& request, wchar_t* out, size_t room)
{
    wchar_t marked[2 * MESSAGE_ROOM];
    MarkMessage(request.messageW, marked, 2 * MESSAGE_ROOM);
    wchar_t words[SERIES_WORDS_ROOM];
    FormatSeriesWords(request.series, words, SERIES_WORDS_ROOM);
    FormatW(out, room, L"-%ls %ls%ls-%ls", request.displayTimeW, words, words[0] ? L" " : L"", marked);
    // Line breaks and tabs become spaces, one for one, so the length stays the same.
    for (wchar_t* c = out; *c; ++c)
        if (*c < 0x20 || *c == 0x7F) *c = L' ';
}

void FormatDisplayTime(const SYSTEMTIME& moment, wchar_t* out, size_t room)
{
    FormatW(out, room, L"%.4u %.2u %.2u %.2u:%.2u:%.2u", (unsigned)moment.wYear, (unsigned)moment.wMonth,
            (unsigned)moment.wDay, (unsigned)moment.wHour, (unsigned)moment.wMinute, (unsigned)moment.wSecond);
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

// Copies from `from` up to its end or a hyphen (when stopAtHyphen), taking away the marks, into out
// of room characters (cut there); the text after what was copied.
static const wchar_t* CopyWithoutMarks(const wchar_t* from, bool stopAtHyphen, wchar_t* out, size_t room)
{
    size_t n = 0;
    for (; *from && !(stopAtHyphen && *from == L'-'); ++from) {
        // When out is full the scan still goes on, so the caller gets the true hyphen even after a
        // cut time.
        if (n + 1 < room) out[n++] = *from;
        if (*from == L'%' && from[1] == ARGUMENT_MARK) ++from;
    }
    if (room) out[n] = L'\0';
    return from;
}

bool ReadAlertArguments(const wchar_t* arguments, AlertArgumentParts* parts)
{
    *parts = AlertArgumentParts{};
    parts->series.rule = REPEAT_ONCE;
    const wchar_t* c = arguments;
    while (*c == L'-') ++c;
    if (*c == L'\0') return false;
    parts->hasTime = true;
    c = CopyWithoutMarks(c, true, parts->time, ALERT_TIME_ROOM);
    parts->hyphenAfterTime = *c == L'-';
    // Later hyphens stay in the message: "-2027 11 07 01:05:04 -Call-back" gives "Call-back".
    if (parts->hyphenAfterTime) CopyWithoutMarks(c + 1, false, parts->message, ALERT_ARGUMENTS_ROOM);
    parts->scheduled = ReadAlertSchedule(parts->time, &parts->series);
    if (!parts->scheduled) parts->series.rule = REPEAT_ONCE;
    // True even when the schedule was not understood; callers check scheduled.
    return true;
}

bool ArgumentsRepeat(const wchar_t* arguments)
{
    // Static, so calls share this one buffer and must not overlap.
    static AlertArgumentParts parts;
    return ReadAlertArguments(arguments, &parts) && parts.scheduled && parts.series.rule != REPEAT_ONCE;
}
