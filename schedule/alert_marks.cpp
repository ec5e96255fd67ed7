#include "alert_marks.h"

#include "alert_arguments.h"
#include "common/bounded_format.h"

const wchar_t ALERT_TASK_AUTHOR[] = L"Orvanta";

static const int STAMP_DIGITS = 14;
static const int LONGEST_NUMBER = 9;  // the digits of a "-n" ending
// "-2035 12 31 20:00:00 -": a hyphen, the display time, a blank and a hyphen; '9' stands for a digit.
static const wchar_t ALERT_ARGUMENTS_SHAPE[] = L"-9999 99 99 99:99:99 -";
static const int SERIES_WORDS_AT = 21;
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

// The words of each rule that has its own, in the order of RepeatRule.
static const wchar_t* const SERIES_WORDS[REPEAT_RULE_COUNT] = {L"",       L"daily",   L"weekdays",
                                                               L"weekly", L"monthly", L"yearly"};

void FormatSeriesWords(const RepeatSeries& series, wchar_t* out, size_t room)
{
    if (series.rule <= REPEAT_ONCE || series.rule >= REPEAT_RULE_COUNT) {
        if (room) out[0] = L'\0';
        return;
    }
    const wchar_t* words = SERIES_WORDS[series.rule];
    if (series.rule == REPEAT_MONTHLY)
        FormatW(out, room, L"%ls %.2u", words, (unsigned)series.day);
    else if (series.rule == REPEAT_YEARLY)
        FormatW(out, room, L"%ls %.2u %.2u", words, (unsigned)series.month, (unsigned)series.day);
    else
        FormatW(out, room, L"%ls", words);
}

// Reads count digits into *value; the text after them, or NULL when they are not all there.
static const wchar_t* ReadDigits(const wchar_t* text, int count, WORD* value)
{
    WORD number = 0;
    for (int i = 0; i < count; ++i, ++text) {
        if (!IsDigit(*text)) return NULL;
        number = (WORD)(number * 10 + (*text - L'0'));
    }
    *value = number;
    return text;
}

// Reads "2035 12 31 20:00:00"; the text after it, or NULL when it is not a moment that exists.
static const wchar_t* ReadMoment(const wchar_t* text, SYSTEMTIME* moment)
{
    // Each field's digits and the character that follows them.
    static const struct {
        int digits;
        wchar_t after;
    } FIELDS[] = {{4, L' '}, {2, L' '}, {2, L' '}, {2, L':'}, {2, L':'}, {2, L'\0'}};
    WORD values[6] = {};
    for (int i = 0; i < 6; ++i) {
        text = ReadDigits(text, FIELDS[i].digits, &values[i]);
        if (!text) return NULL;
        if (FIELDS[i].after != L'\0') {
            if (*text != FIELDS[i].after) return NULL;
            ++text;
        }
    }
    SYSTEMTIME read = {};
    read.wYear = values[0];
    read.wMonth = values[1];
    read.wDay = values[2];
    read.wHour = values[3];
    read.wMinute = values[4];
    read.wSecond = values[5];
    if (read.wDay < 1 || read.wDay > DaysInMonth(read.wYear, read.wMonth)) return NULL;
    if (read.wHour > 23 || read.wMinute > 59 || read.wSecond > 59) return NULL;
    read.wDayOfWeek = DayOfWeek(read.wYear, read.wMonth, read.wDay);
    *moment = read;
    return text;
}

// The words of a rule at text followed by a blank or the end; the text after them, or NULL.
static const wchar_t* ReadRuleWord(const wchar_t* text, RepeatRule* rule)
{
    for (int r = REPEAT_ONCE + 1; r < REPEAT_RULE_COUNT; ++r) {
        const wchar_t* word = SERIES_WORDS[r];
        int length = TextLength(word);
        if (CompareStringOrdinal(text, length, word, length, FALSE) == CSTR_EQUAL &&
            (text[length] == L' ' || text[length] == L'\0')) {
            *rule = (RepeatRule)r;
            return text + length;
        }
    }
    return NULL;
}

// Reads " 31" into *value when it lies from 1 to most; the text after it, or NULL.
static const wchar_t* ReadNamedNumber(const wchar_t* text, WORD most, WORD* value)
{
    if (*text != L' ') return NULL;
    text = ReadDigits(text + 1, 2, value);
    return text && *value >= 1 && *value <= most ? text : NULL;
}

static const WORD LEAP_YEAR = 2000;  // a year every day of the calendar falls in

bool ReadAlertSchedule(const wchar_t* timeText, RepeatSeries* series)
{
    RepeatSeries read = {};
    const wchar_t* c = ReadMoment(timeText, &read.start);
    if (!c) return false;
    read.rule = REPEAT_ONCE;
    read.day = read.start.wDay;
    read.month = read.start.wMonth;
    if (c[0] == L' ' && c[1] != L'\0') {
        c = ReadRuleWord(c + 1, &read.rule);
        if (c && read.rule == REPEAT_MONTHLY) c = ReadNamedNumber(c, 31, &read.day);
        if (c && read.rule == REPEAT_YEARLY) {
            c = ReadNamedNumber(c, 12, &read.month);
            if (c) c = ReadNamedNumber(c, DaysInMonth(LEAP_YEAR, read.month), &read.day);
        }
        if (!c) return false;
    }
    if (*c == L' ') ++c;
    if (*c != L'\0') return false;
    *series = read;
    return true;
}

// The time part of a series' argument text, up to the hyphen that ends it, as the reader splits it.
static bool IsSeriesTime(const wchar_t* arguments)
{
    static AlertArgumentParts parts;
    return ReadAlertArguments(arguments, &parts) && parts.hyphenAfterTime && parts.scheduled &&
           parts.series.rule != REPEAT_ONCE;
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
        if (!fits) {
            // A series: its words stand where the one-shot text has its second hyphen.
            return i == SERIES_WORDS_AT && IsSeriesTime(arguments);
        }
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
