#include "quick_line.h"

#include <wchar.h>

#include "common/bounded_format.h"
#include "common/calendar_time.h"

static const wchar_t NO_TIME_REASON[] = L"No time found in the line.";
static const wchar_t NO_MESSAGE_REASON[] = L"The line has no message.";
static const wchar_t LONG_MESSAGE_REASON[] = L"The message is longer than 95 characters.";
static const wchar_t LONG_LINE_REASON[] = L"The line is too long.";
static const wchar_t OPEN_QUOTE_REASON[] = L"A double quote is not closed.";
static const wchar_t TWICE_REASON[] = L"The line names its moment twice: put the message in double quotes.";
static const wchar_t NO_SUCH_TIME_REASON[] = L"There is no time of day %ls.";
static const wchar_t NO_SUCH_DATE_REASON[] = L"There is no date %ls.";
static const wchar_t WRONG_WEEKDAY_REASON[] = L"The day named is not a %ls.";
static const wchar_t TOO_FAR_REASON[] = L"The moment is too far ahead.";
static const wchar_t IS_NOW_REASON[] = L"That moment is now: an alert must be in the future.";
static const wchar_t PASSED_REASON[] = L"That moment has already passed.";
static const wchar_t PREVIEW_DASH[] = L" \x2014 ";

static const ULONGLONG TICKS_PER_DAY = 1440 * TICKS_PER_MINUTE;
static const int MAX_TOKENS = 64;
static const size_t WORD_ROOM = 24;
static const int MAX_NUMBER_DIGITS = 6;
// Far enough for any alert, short of the last year a SYSTEMTIME of the calendar holds.
static const long long MAX_MINUTES = 100LL * 366 * 1440;
static const WORD DEFAULT_HOUR = 9;

static const wchar_t* const WEEKDAY_NAMES[7] = {L"sunday",   L"monday", L"tuesday", L"wednesday",
                                                L"thursday", L"friday", L"saturday"};
static const wchar_t* const WEEKDAY_SHORT[7][3] = {
    {L"sun", NULL, NULL},        {L"mon", NULL, NULL}, {L"tue", L"tues", NULL}, {L"wed", NULL, NULL},
    {L"thu", L"thur", L"thurs"}, {L"fri", NULL, NULL}, {L"sat", NULL, NULL},
};
static const wchar_t* const WEEKDAY_SHOWN[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                                L"Thursday", L"Friday", L"Saturday"};
static const wchar_t* const MONTH_NAMES[12] = {L"january",   L"february", L"march",    L"april",
                                               L"may",       L"june",     L"july",     L"august",
                                               L"september", L"october",  L"november", L"december"};

struct UnitWord {
    const wchar_t* word;
    int minutes;
};
static const UnitWord UNITS[] = {
    {L"m", 1},    {L"min", 1},   {L"mins", 1},   {L"minute", 1}, {L"minutes", 1}, {L"h", 60},      {L"hr", 60},
    {L"hrs", 60}, {L"hour", 60}, {L"hours", 60}, {L"d", 1440},   {L"day", 1440},  {L"days", 1440},
};

struct RepeatWord {
    const wchar_t* word;
    RepeatRule rule;
};
static const RepeatWord REPEAT_WORDS[] = {
    {L"day", REPEAT_DAILY},   {L"weekday", REPEAT_WEEKDAYS}, {L"weekdays", REPEAT_WEEKDAYS},
    {L"week", REPEAT_WEEKLY}, {L"month", REPEAT_MONTHLY},    {L"year", REPEAT_YEARLY},
};

// A word of the line: its place as typed (quotes included), and for matching its text in lower
// case without a comma or full stop after it ("" for words in quotes and words too long for any form).
struct Token {
    size_t start;
    size_t end;
    bool quoted;
    bool taken;
    wchar_t word[WORD_ROOM];
};

enum DayKind { DAY_NONE, DAY_OFFSET, DAY_WEEKDAY, DAY_DATE, DAY_DATE_NO_YEAR };

struct Reading {
    const wchar_t* line;
    Token tokens[MAX_TOKENS];
    int count;
    QuickAlert* alert;
    bool refused;
    bool twice;
    bool hasDuration;
    long long minutes;
    bool hasTime;
    WORD hour, minute;
    DayKind dayKind;
    int offset;
    int weekday;
    WORD year, month, day;
    bool hasRepeat;
    RepeatRule rule;
    int repeatWeekday;  // -1 unless "every monday" and the like
};

// The first refusal stands: it is the one nearest the start of the line.
static void Refuse(Reading& r, QuickLineResult result, const wchar_t* reason, const wchar_t* detail = L"")
{
    if (r.refused) return;
    r.refused = true;
    r.alert->result = result;
    FormatW(r.alert->reasonW, QUICK_REASON_ROOM, reason, detail);
}

static bool Same(const wchar_t* a, const wchar_t* b)
{
    return b && wcscmp(a, b) == 0;
}

static const wchar_t* Word(const Reading& r, int i)
{
    return i < r.count ? r.tokens[i].word : L"";
}

// The words from first to last as typed, for a reason: "31 February".
static void TypedWords(const Reading& r, int first, int last, wchar_t* text, size_t room)
{
    size_t start = r.tokens[first].start;
    size_t length = r.tokens[last].end - start;
    if (length >= room) length = room - 1;
    wmemcpy(text, r.line + start, length);
    text[length] = L'\0';
}

static bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Reads up to MAX_NUMBER_DIGITS digits at *c (moved past them); false when there are none or more.
static bool ReadDigits(const wchar_t** c, int* value, int* digits)
{
    *value = 0;
    *digits = 0;
    while (IsDigit(**c)) {
        if (++*digits > MAX_NUMBER_DIGITS) return false;
        *value = *value * 10 + (**c - L'0');
        ++*c;
    }
    return *digits > 0;
}

static bool ReadNumber(const wchar_t* word, int* value)
{
    int digits = 0;
    return ReadDigits(&word, value, &digits) && *word == L'\0';
}

// -------------------------------------------------------------------------------------------------
// The line into words

static void KeepWord(Token& token, const wchar_t* line)
{
    size_t length = token.end - token.start;
    token.word[0] = L'\0';
    if (token.quoted || length >= WORD_ROOM) return;
    for (size_t i = 0; i < length; ++i) {
        wchar_t c = line[token.start + i];
        token.word[i] = c >= L'A' && c <= L'Z' ? (wchar_t)(c - L'A' + L'a') : c;
    }
    token.word[length] = L'\0';
    if (length > 1 && (token.word[length - 1] == L',' || token.word[length - 1] == L'.')) token.word[length - 1] = 0;
}

static void SplitLine(Reading& r)
{
    const wchar_t* line = r.line;
    if (wcslen(line) >= QUICK_LINE_ROOM) {
        Refuse(r, QUICK_LINE_UNREADABLE, LONG_LINE_REASON);
        return;
    }
    size_t i = 0;
    while (line[i]) {
        if (line[i] <= L' ') {
            ++i;
            continue;
        }
        if (r.count == MAX_TOKENS) {
            Refuse(r, QUICK_LINE_UNREADABLE, LONG_LINE_REASON);
            return;
        }
        Token& token = r.tokens[r.count++];
        token = {};
        token.start = i;
        if (line[i] == L'"') {
            token.quoted = true;
            ++i;
            while (line[i] && line[i] != L'"') ++i;
            if (!line[i]) {
                Refuse(r, QUICK_LINE_UNREADABLE, OPEN_QUOTE_REASON);
                return;
            }
            ++i;
        } else {
            while (line[i] > L' ') ++i;
        }
        token.end = i;
        KeepWord(token, line);
    }
}

// -------------------------------------------------------------------------------------------------
// The forms, each matched at word i: the number of words it takes, 0 when it is not there

static int UnitMinutes(const wchar_t* word)
{
    for (const UnitWord& unit : UNITS)
        if (Same(word, unit.word)) return unit.minutes;
    return 0;
}

// "1h30m", "20min", "2hours": numbers each followed by a unit, written together.
static bool ReadJoinedDuration(const wchar_t* word, long long* minutes)
{
    long long total = 0;
    const wchar_t* c = word;
    while (*c) {
        int value = 0, digits = 0;
        if (!ReadDigits(&c, &value, &digits)) return false;
        wchar_t unit[WORD_ROOM] = {};
        size_t length = 0;
        while (*c && !IsDigit(*c) && length + 1 < WORD_ROOM) unit[length++] = *c++;
        int perUnit = UnitMinutes(unit);
        if (!perUnit) return false;
        total += (long long)value * perUnit;
    }
    *minutes = total;
    return c != word;
}

// A number of units: digits, or "a" and "an" for one ("in an hour").
static bool ReadCount(const wchar_t* word, int* value)
{
    if (!Same(word, L"a") && !Same(word, L"an")) return ReadNumber(word, value);
    *value = 1;
    return true;
}

static int MatchDuration(const Reading& r, int i, long long* minutes)
{
    int j = i;
    long long total = 0;
    while (j < r.count) {
        long long joined = 0;
        int value = 0;
        if (ReadJoinedDuration(Word(r, j), &joined)) {
            total += joined;
            j += 1;
        } else if (ReadCount(Word(r, j), &value) && UnitMinutes(Word(r, j + 1))) {
            total += (long long)value * UnitMinutes(Word(r, j + 1));
            j += 2;
        } else {
            break;
        }
        if (total > MAX_MINUTES) total = MAX_MINUTES + 1;
    }
    *minutes = total;
    return j - i;
}

static int AmPm(const wchar_t* word)
{
    if (Same(word, L"am")) return 1;
    if (Same(word, L"pm")) return 2;
    return 0;
}

// "9:30", "18:00", "9am", "9:30pm", "9:30 pm", and with bare (after "at") "9" and "9 pm".
static int MatchTime(Reading& r, int i, bool bare)
{
    const wchar_t* c = Word(r, i);
    int hour = 0, minute = 0, digits = 0;
    if (!ReadDigits(&c, &hour, &digits) || digits > 2) return 0;
    bool colon = *c == L':';
    if (colon) {
        ++c;
        if (!ReadDigits(&c, &minute, &digits) || digits != 2) return 0;
    }
    int half = AmPm(c);
    if (*c && !half) return 0;
    int taken = 1;
    if (!half && (half = AmPm(Word(r, i + 1))) != 0) taken = 2;
    if (!colon && !half && !bare) return 0;
    bool valid = minute <= 59 && (half ? hour >= 1 && hour <= 12 : hour <= 23);
    if (!valid) {
        wchar_t typed[QUICK_REASON_ROOM];
        TypedWords(r, i, i + taken - 1, typed, QUICK_REASON_ROOM);
        Refuse(r, QUICK_LINE_UNREADABLE, NO_SUCH_TIME_REASON, typed);
        return taken;
    }
    if (half) hour = hour % 12 + (half == 2 ? 12 : 0);
    if (r.hasTime) r.twice = true;
    r.hasTime = true;
    r.hour = (WORD)hour;
    r.minute = (WORD)minute;
    return taken;
}

static int WeekdayOf(const wchar_t* word)
{
    for (int day = 0; day < 7; ++day) {
        if (Same(word, WEEKDAY_NAMES[day])) return day;
        for (const wchar_t* shortName : WEEKDAY_SHORT[day])
            if (Same(word, shortName)) return day;
    }
    return -1;
}

// 1 to 12 for "march", "mar", "sept"; 0 for no month.
static int MonthOf(const wchar_t* word)
{
    size_t length = wcslen(word);
    if (length < 3) return 0;
    for (int month = 0; month < 12; ++month) {
        const wchar_t* name = MONTH_NAMES[month];
        if (Same(word, name) || (length == 3 && wcsncmp(word, name, 3) == 0)) return month + 1;
    }
    return Same(word, L"sept") ? 9 : 0;
}

// "10", "10th", "1st": a day of the month, 1 to 31.
static bool ReadMonthDay(const wchar_t* word, int* day)
{
    const wchar_t* c = word;
    int digits = 0;
    if (!ReadDigits(&c, day, &digits) || digits > 2 || *day < 1 || *day > 31) return false;
    return *c == L'\0' || Same(c, L"st") || Same(c, L"nd") || Same(c, L"rd") || Same(c, L"th");
}

static bool ReadYear(const wchar_t* word, int* year)
{
    return wcslen(word) == 4 && ReadNumber(word, year) && *year >= 1601;
}

// "2028-03-10".
static bool ReadIsoDate(const wchar_t* word, int* year, int* month, int* day)
{
    const wchar_t* c = word;
    int digits = 0;
    if (!ReadDigits(&c, year, &digits) || digits != 4 || *c++ != L'-') return false;
    if (!ReadDigits(&c, month, &digits) || digits > 2 || *c++ != L'-') return false;
    return ReadDigits(&c, day, &digits) && digits <= 2 && *c == L'\0' && *year >= 1601;
}

static void SetDay(Reading& r, DayKind kind)
{
    if (r.dayKind != DAY_NONE) r.twice = true;
    r.dayKind = kind;
}

// A date as typed, from word i to word last: kept when it exists (without a year, in some year).
static int KeepDate(Reading& r, int i, int last, int year, int month, int day)
{
    bool exists = month >= 1 && month <= 12 && day >= 1 &&
                  day <= (year ? DaysInMonth((WORD)year, (WORD)month) : DaysInMonth(2000, (WORD)month));
    if (!exists) {
        wchar_t typed[QUICK_REASON_ROOM];
        TypedWords(r, i, last, typed, QUICK_REASON_ROOM);
        Refuse(r, QUICK_LINE_UNREADABLE, NO_SUCH_DATE_REASON, typed);
        return last - i + 1;
    }
    SetDay(r, year ? DAY_DATE : DAY_DATE_NO_YEAR);
    r.year = (WORD)year;
    r.month = (WORD)month;
    r.day = (WORD)day;
    return last - i + 1;
}

static int MatchDate(Reading& r, int i)
{
    int year = 0, month = 0, day = 0;
    if (ReadIsoDate(Word(r, i), &year, &month, &day)) return KeepDate(r, i, i, year, month, day);
    year = 0;
    int last = i + 1;
    if (ReadMonthDay(Word(r, i), &day) && (month = MonthOf(Word(r, i + 1))) != 0) {
    } else if ((month = MonthOf(Word(r, i))) != 0 && ReadMonthDay(Word(r, i + 1), &day)) {
    } else {
        return 0;
    }
    if (ReadYear(Word(r, last + 1), &year)) ++last;
    return KeepDate(r, i, last, year, month, day);
}

static int MatchDay(Reading& r, int i)
{
    const wchar_t* word = Word(r, i);
    int weekday = WeekdayOf(word);
    if (weekday >= 0) {
        SetDay(r, DAY_WEEKDAY);
        r.weekday = weekday;
        return 1;
    }
    int offset = -1, taken = 1;
    if (Same(word, L"today")) offset = 0;
    if (Same(word, L"tomorrow")) offset = 1;
    if (Same(word, L"next") && Same(Word(r, i + 1), L"week")) {
        offset = 7;
        taken = 2;
    }
    if (offset >= 0) {
        SetDay(r, DAY_OFFSET);
        r.offset = offset;
        return taken;
    }
    return MatchDate(r, i);
}

static int MatchRepeat(Reading& r, int i)
{
    const wchar_t* word = Word(r, i + 1);
    RepeatRule rule = REPEAT_ONCE;
    int weekday = WeekdayOf(word);
    if (weekday < 0 && wcslen(word) > 1 && word[wcslen(word) - 1] == L's') {
        wchar_t single[WORD_ROOM];
        FormatW(single, WORD_ROOM, L"%ls", word);
        single[wcslen(single) - 1] = L'\0';
        if (wcslen(single) > 3) weekday = WeekdayOf(single);  // "mondays", not "mons"
    }
    if (weekday >= 0) rule = REPEAT_WEEKLY;
    for (const RepeatWord& repeat : REPEAT_WORDS)
        if (Same(word, repeat.word)) rule = repeat.rule;
    if (rule == REPEAT_ONCE) return 0;
    if (r.hasRepeat) r.twice = true;
    r.hasRepeat = true;
    r.rule = rule;
    r.repeatWeekday = weekday;
    return 2;
}

// "tomorrow 9": right after a day, a bare hour is its time of day.
static int MatchHourAfterDay(Reading& r, int i)
{
    if (r.refused || r.hasTime || i >= r.count || r.tokens[i].quoted) return 0;
    return MatchTime(r, i, true);
}

// The forms that begin at word i; 0 when none does, and the word is the message's.
static int MatchForm(Reading& r, int i)
{
    const wchar_t* word = Word(r, i);
    if (r.tokens[i].quoted) return 0;
    if (Same(word, L"in")) {
        long long minutes = 0;
        int taken = MatchDuration(r, i + 1, &minutes);
        if (taken) {
            if (r.hasDuration) r.twice = true;
            r.hasDuration = true;
            r.minutes = minutes;
            return taken + 1;
        }
    }
    if (Same(word, L"at")) {
        int taken = MatchTime(r, i + 1, true);
        if (taken) return taken + 1;
    }
    if (Same(word, L"on")) {
        int taken = MatchDay(r, i + 1);
        if (taken) return taken + 1 + MatchHourAfterDay(r, i + 1 + taken);
    }
    if (Same(word, L"every")) {
        int taken = MatchRepeat(r, i);
        if (taken) return taken;
    }
    int taken = MatchTime(r, i, false);
    if (taken) return taken;
    taken = MatchDay(r, i);
    return taken ? taken + MatchHourAfterDay(r, i + taken) : 0;
}

static void TakeForms(Reading& r)
{
    int i = 0;
    while (i < r.count && !r.refused) {
        int taken = MatchForm(r, i);
        if (!taken) {
            ++i;
            continue;
        }
        for (int k = i; k < i + taken && k < r.count; ++k) r.tokens[k].taken = true;
        i += taken;
    }
}

// -------------------------------------------------------------------------------------------------
// What is left: the message

// Appends line[start, end) to the message; false when it does not fit.
static bool AppendTyped(Reading& r, size_t* length, size_t start, size_t end)
{
    for (size_t k = start; k < end; ++k) {
        if (*length + 1 >= QUICK_MESSAGE_ROOM) return false;
        r.alert->messageW[(*length)++] = r.line[k];
    }
    return true;
}

static bool AppendBlank(Reading& r, size_t* length)
{
    if (*length + 1 >= QUICK_MESSAGE_ROOM) return false;
    r.alert->messageW[(*length)++] = L' ';
    return true;
}

// The words not taken, in order; between two that stood together what was typed between them,
// elsewhere one blank. Words in quotes without their quotes.
static void GatherMessage(Reading& r)
{
    size_t length = 0;
    bool fits = true;
    int previous = -1;
    for (int i = 0; i < r.count && fits; ++i) {
        const Token& token = r.tokens[i];
        if (token.taken) continue;
        if (previous >= 0) {
            if (previous == i - 1)
                fits = AppendTyped(r, &length, r.tokens[previous].end, token.start);
            else
                fits = AppendBlank(r, &length);
        }
        if (fits) fits = AppendTyped(r, &length, token.start + token.quoted, token.end - token.quoted);
        previous = i;
    }
    r.alert->messageW[length] = L'\0';
    if (!fits) Refuse(r, QUICK_LINE_UNREADABLE, LONG_MESSAGE_REASON);
    if (length == 0) Refuse(r, QUICK_LINE_UNREADABLE, NO_MESSAGE_REASON);
}

// -------------------------------------------------------------------------------------------------
// The moment

static ULONGLONG DayTicks(int year, int month, int day)
{
    SYSTEMTIME date = {};
    date.wYear = (WORD)year;
    date.wMonth = (WORD)month;
    date.wDay = (WORD)day;
    return SystemTimeToTicks(date);
}

static int DaysAhead(int weekday, int today)
{
    return (weekday - today + 7) % 7;
}

// The day of the moment at midnight, in ticks, for the time of day given as timeTicks.
static ULONGLONG FindDay(const Reading& r, ULONGLONG today, ULONGLONG timeTicks, ULONGLONG nowTicks, int todayWeekday,
                         const SYSTEMTIME& now)
{
    switch (r.dayKind) {
    case DAY_OFFSET:
        return today + (ULONGLONG)r.offset * TICKS_PER_DAY;
    case DAY_WEEKDAY: {
        int ahead = DaysAhead(r.weekday, todayWeekday);
        if (ahead == 0 && !(r.hasTime && today + timeTicks > nowTicks)) ahead = 7;
        return today + (ULONGLONG)ahead * TICKS_PER_DAY;
    }
    case DAY_DATE:
        return DayTicks(r.year, r.month, r.day);
    case DAY_DATE_NO_YEAR:
        // 29 February comes within eight years, even across a century that skips it.
        for (int year = now.wYear; year <= now.wYear + 8; ++year) {
            if (r.day > DaysInMonth((WORD)year, r.month)) continue;
            ULONGLONG day = DayTicks(year, r.month, r.day);
            if (day + timeTicks > nowTicks) return day;
        }
        return 0;
    default:
        break;
    }
    if (r.repeatWeekday >= 0) {
        int ahead = DaysAhead(r.repeatWeekday, todayWeekday);
        if (ahead == 0 && today + timeTicks <= nowTicks) ahead = 7;
        return today + (ULONGLONG)ahead * TICKS_PER_DAY;
    }
    return today + timeTicks > nowTicks ? today : today + TICKS_PER_DAY;
}

static bool FindMoment(Reading& r, const SYSTEMTIME& localNow, ULONGLONG* moment)
{
    SYSTEMTIME now = localNow;
    now.wMilliseconds = 0;
    ULONGLONG nowTicks = SystemTimeToTicks(now);
    ULONGLONG today = DayTicks(now.wYear, now.wMonth, now.wDay);
    if (!nowTicks || !today) {
        Refuse(r, QUICK_LINE_UNREADABLE, TOO_FAR_REASON);
        return false;
    }
    if (r.hasDuration) {
        if (r.minutes > MAX_MINUTES) {
            Refuse(r, QUICK_LINE_UNREADABLE, TOO_FAR_REASON);
            return false;
        }
        *moment = nowTicks - (ULONGLONG)now.wSecond * 10000000ULL + (ULONGLONG)r.minutes * TICKS_PER_MINUTE;
        if (r.minutes == 0) {
            Refuse(r, QUICK_LINE_PASSED, IS_NOW_REASON);
            return false;
        }
        return true;
    }
    WORD hour = r.hasTime ? r.hour : DEFAULT_HOUR;
    WORD minute = r.hasTime ? r.minute : 0;
    ULONGLONG timeTicks = ((ULONGLONG)hour * 60 + minute) * TICKS_PER_MINUTE;
    int todayWeekday = DayOfWeek(now.wYear, now.wMonth, now.wDay);
    ULONGLONG day = FindDay(r, today, timeTicks, nowTicks, todayWeekday, now);
    if (!day) {
        Refuse(r, QUICK_LINE_UNREADABLE, TOO_FAR_REASON);
        return false;
    }
    *moment = day + timeTicks;
    if (r.repeatWeekday >= 0 && r.dayKind != DAY_NONE) {
        SYSTEMTIME named = {};
        TicksToSystemTime(*moment, &named);
        if (named.wDayOfWeek != r.repeatWeekday) {
            Refuse(r, QUICK_LINE_UNREADABLE, WRONG_WEEKDAY_REASON, WEEKDAY_SHOWN[r.repeatWeekday]);
            return false;
        }
    }
    if (*moment <= nowTicks) {
        Refuse(r, QUICK_LINE_PASSED, PASSED_REASON);
        return false;
    }
    return true;
}

static void SettleMoment(Reading& r, const SYSTEMTIME& localNow, ULONGLONG ticks)
{
    QuickAlert* alert = r.alert;
    SYSTEMTIME moment = {};
    if (!TicksToSystemTime(ticks, &moment) || moment.wYear > 9999) {
        Refuse(r, QUICK_LINE_UNREADABLE, TOO_FAR_REASON);
        return;
    }
    RepeatRule rule = r.hasRepeat ? r.rule : REPEAT_ONCE;
    if (rule != REPEAT_ONCE) {
        SYSTEMTIME first = {};
        if (!FindFirstOccurrence(SeriesFromChoice(rule, moment), localNow, &first)) {
            Refuse(r, QUICK_LINE_UNREADABLE, TOO_FAR_REASON);
            return;
        }
        moment = first;
    }
    alert->moment = moment;
    alert->series = SeriesFromChoice(rule, moment);
}

bool ReadQuickLine(const wchar_t* line, const SYSTEMTIME& localNow, QuickAlert* alert)
{
    *alert = {};
    alert->result = QUICK_LINE_READ;
    Reading r = {};
    r.line = line;
    r.alert = alert;
    r.repeatWeekday = -1;
    SplitLine(r);
    if (!r.refused) TakeForms(r);
    if (!r.refused && (r.twice || (r.hasDuration && (r.hasTime || r.dayKind != DAY_NONE))))
        Refuse(r, QUICK_LINE_UNREADABLE, TWICE_REASON);
    if (!r.refused && !r.hasDuration && !r.hasTime && r.dayKind == DAY_NONE && !r.hasRepeat)
        Refuse(r, QUICK_LINE_UNREADABLE, NO_TIME_REASON);
    if (!r.refused) GatherMessage(r);
    ULONGLONG moment = 0;
    if (!r.refused && FindMoment(r, localNow, &moment)) SettleMoment(r, localNow, moment);
    if (r.refused) {
        alert->messageW[0] = L'\0';
        alert->moment = {};
        alert->series = SeriesFromChoice(REPEAT_ONCE, alert->moment);
    }
    return alert->result == QUICK_LINE_READ;
}

void FormatQuickPreview(const QuickAlert& alert, wchar_t* text, size_t room)
{
    if (alert.result != QUICK_LINE_READ) {
        FormatW(text, room, L"%ls", alert.reasonW);
        return;
    }
    wchar_t date[80] = {};
    wchar_t time[40] = {};
    GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &alert.moment, NULL, date, 80, NULL);
    GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &alert.moment, NULL, time, 40);
    wchar_t repeat[REPEAT_TEXT_ROOM + 2] = {};
    if (alert.series.rule != REPEAT_ONCE) {
        wchar_t rule[REPEAT_TEXT_ROOM] = {};
        FormatRepeatText(alert.series, rule, REPEAT_TEXT_ROOM);
        if (rule[0] >= L'A' && rule[0] <= L'Z') rule[0] = (wchar_t)(rule[0] - L'A' + L'a');
        FormatW(repeat, REPEAT_TEXT_ROOM + 2, L", %ls", rule);
    }
    FormatW(text, room, L"%ls %ls%ls%ls%ls", date, time, repeat, PREVIEW_DASH, alert.messageW);
}
