#include "alert_marks.h"

const wchar_t ALERT_TASK_AUTHOR[] = L"Orvanta";

static const int STAMP_DIGITS = 14;
static const int LONGEST_NUMBER = 9;  // the digits of a "-n" ending
// "-2035 12 31 20:00:00 -": a hyphen, the display time, a blank and a hyphen; '9' stands for a digit.
static const wchar_t ALERT_ARGUMENTS_SHAPE[] = L"-9999 99 99 99:99:99 -";
static const wchar_t PROGRAM_EXTENSION[] = L".exe";

static bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

static int TextLength(const wchar_t* text)
{
    int length = 0;
    while (text[length]) ++length;
    return length;
}

bool IsAlertTaskName(const wchar_t* name)
{
    for (int i = 0; i < STAMP_DIGITS; ++i)
        if (!IsDigit(name[i])) return false;
    const wchar_t* rest = name + STAMP_DIGITS;
    if (!rest[0]) return true;
    if (rest[0] != L'-' || !IsDigit(rest[1])) return false;
    int digits = 0;
    for (++rest; IsDigit(*rest); ++rest) ++digits;
    return *rest == L'\0' && digits <= LONGEST_NUMBER;
}

bool IsAlertArguments(const wchar_t* arguments)
{
    for (int i = 0; ALERT_ARGUMENTS_SHAPE[i]; ++i) {
        wchar_t c = arguments[i];
        bool fits = ALERT_ARGUMENTS_SHAPE[i] == L'9' ? IsDigit(c) : c == ALERT_ARGUMENTS_SHAPE[i];
        if (!fits) return false;
    }
    return true;
}

bool IsAlertProgramPath(const wchar_t* path)
{
    int end = TextLength(path);
    if (end > 0 && path[end - 1] == L'"') --end;
    int start = end;
    while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/' && path[start - 1] != L'"') --start;
    int extension = TextLength(PROGRAM_EXTENSION);
    // A file name before the extension, not the extension alone.
    if (end - start <= extension) return false;
    return CompareStringOrdinal(path + end - extension, extension, PROGRAM_EXTENSION, extension, TRUE) == CSTR_EQUAL;
}
