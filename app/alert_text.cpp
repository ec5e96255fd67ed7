#include "alert_text.h"

#include "common/bounded_format.h"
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
