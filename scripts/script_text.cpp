/*
 * Turns one set of alert values into the text of a VBScript or PowerShell script that registers a
 * task through the Task Scheduler's COM objects. Both builders take the same road: escape the
 * values into a shared scratch record, empty the output, then append piece after piece in the
 * order the script will run them. A calendar series and a one-shot alert part at the trigger
 * constants, the expiry and instance settings, and the triggers themselves. Because the scratch
 * record is shared, one build has to end before the next begins.
 */
#include "script_text.h"

#include <stdarg.h>
#include <stdio.h>

#include "app/app_state.h"
#include "common/bounded_format.h"

static bool IsControl(wchar_t c)
{
    return c < 0x20 || c == 0x7F;
}

// Copies value into out, writing `prefix` before each character that `needs` picks, doubling
// those that `doubles` picks, and a blank for control characters. Always terminated.
static void Escape(const wchar_t* value, wchar_t* out, size_t room, bool (*needsPrefix)(wchar_t), wchar_t prefix,
                   bool (*doubles)(wchar_t))
{
    size_t n = 0;
    // One character takes at most three places (a prefix and a doubled pair) and a fourth is kept
    // for the terminator, so a value that is too long is cut between characters and no escape is
    // split. With room 8, the last character is taken at n = 4.
    for (const wchar_t* c = value; *c && n + 3 < room; ++c) {
        if (IsControl(*c)) {
            // Each control character gives its own blank, so a CR LF pair becomes two.
            out[n++] = L' ';
            continue;
        }
        if (needsPrefix && needsPrefix(*c)) out[n++] = prefix;
        if (doubles && doubles(*c)) out[n++] = *c;
        out[n++] = *c;
    }
    if (room) out[n < room ? n : room - 1] = L'\0';
}

static bool IsVbsQuote(wchar_t c)
{
    return c == L'"';
}

// PowerShell takes the typographic quotes as quotes too.
static bool IsPs1DoubleQuoteSpecial(wchar_t c)
{
    // Unescaped, a dollar sign could start a variable or an expression, and a backtick would
    // change the meaning of the character after it. In "cost $5" a backtick is put between the
    // blank and the dollar sign.
    return c == L'`' || c == L'$' || c == L'"' || c == 0x201C || c == 0x201D || c == 0x201E;
}

static bool IsPs1SingleQuote(wchar_t c)
{
    // Nothing expands in a single-quoted literal, so only a quote could end it early: it's becomes
    // it''s.
    return c == L'\'' || c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x201B;
}

void EscapeVbsLiteral(const wchar_t* value, wchar_t* out, size_t room)
{
    // No prefix is needed, as VBScript strings know no escape but the doubled quote: say "hi"
    // becomes say ""hi"", and backslashes stay single.
    Escape(value, out, room, NULL, 0, IsVbsQuote);
}

void EscapePs1DoubleQuoted(const wchar_t* value, wchar_t* out, size_t room)
{
    Escape(value, out, room, IsPs1DoubleQuoteSpecial, L'`', NULL);
}

void EscapePs1SingleQuoted(const wchar_t* value, wchar_t* out, size_t room)
{
    Escape(value, out, room, NULL, 0, IsPs1SingleQuote);
}

// The longest value is the program path with every character escaped.
const size_t VALUE_ROOM = 2 * PROGRAM_PATH_ROOM + 160;

// The task name has no field here, as it goes into the script unescaped.
struct EscapedValues {
    wchar_t description[VALUE_ROOM];
    wchar_t author[VALUE_ROOM];
    wchar_t startBoundary[VALUE_ROOM];
    wchar_t endBoundary[VALUE_ROOM];
    wchar_t programPath[VALUE_ROOM];
    wchar_t arguments[VALUE_ROOM];
    wchar_t userId[VALUE_ROOM];
};

static EscapedValues escaped;  // scratch for one script at a time, on the UI thread

typedef void (*Escaper)(const wchar_t* value, wchar_t* out, size_t room);

// The boundaries and the user stand in their own kind of literal in the PowerShell script.
static void EscapeValues(const ScriptValues& v, Escaper text, Escaper boundary)
{
    // All seven strings are read for a series too, though its script uses neither the end boundary
    // nor the user, so none of them may be NULL.
    boundary(v.userId, escaped.userId, VALUE_ROOM);
    text(v.description, escaped.description, VALUE_ROOM);
    text(v.author, escaped.author, VALUE_ROOM);
    boundary(v.startBoundary, escaped.startBoundary, VALUE_ROOM);
    boundary(v.endBoundary, escaped.endBoundary, VALUE_ROOM);
    text(v.programPath, escaped.programPath, VALUE_ROOM);
    text(v.arguments, escaped.arguments, VALUE_ROOM);
}

static size_t Length(const wchar_t* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// A script built piece by piece: each piece is appended, cut where the room ends.
struct ScriptOut {
    wchar_t* text;
    size_t room;
};

// Finds its place by looking for the terminator, so the buffer has to hold a terminated string
// before the first piece. Once the room is full, later pieces return without writing.
static void Append(ScriptOut& out, const wchar_t* format, ...)
{
    if (!out.room) return;
    size_t used = Length(out.text);
    if (used + 1 >= out.room) return;
    va_list args;
    va_start(args, format);
    // _vsnwprintf writes no terminator when a piece is cut or just fits, so the count stops one
    // short of the room and the last place is set afterwards. With room 100 and 90 used, at most 9
    // characters go to places 90 to 98, and place 99 ends the text.
    _vsnwprintf(out.text + used, out.room - used - 1, format, args);
    va_end(args);
    out.text[out.room - 1] = L'\0';
}

// TASK_CREATE and TASK_CREATE_OR_UPDATE, as RegisterTaskDefinition takes them.
static const int CREATE_FLAG = 2;
// 6 is create (2) and update (4) together.
static const int CREATE_OR_UPDATE_FLAG = 6;

static int CreationFlags(const ScriptValues& v)
{
    return v.nameHoldsThisAlert ? CREATE_OR_UPDATE_FLAG : CREATE_FLAG;
}

static bool IsSeries(const ScriptValues& v)
{
    // A list with a count of zero, or a count without a list, gives the one-shot script.
    return v.calendarTriggers && v.calendarTriggerCount > 0;
}

// How the two languages write the lines the calendar triggers share.
struct ScriptSyntax {
    const wchar_t* constant;   // before a constant's name: "const " or "$"
    const wchar_t* setObject;  // before an assignment of an object: "Set " or ""
    const wchar_t* variable;   // before a variable's name: "" or "$"
    const wchar_t* trueWord;
};

// TASK_INSTANCES_POLICY's values as a script sets them.
static const int INSTANCES_PARALLEL = 0;
static const int INSTANCES_IGNORE_NEW = 2;

// The run settings of COM's ApplySettings (schedule/register_com.cpp): no time limit, and the
// multiple-instances policy, Parallel for a series and IgnoreNew for an alert that comes once.
static void AppendRunSettings(ScriptOut& out, const wchar_t* settings, bool series)
{
    // The settings prefix brings its own final dot. Without the zero limit, the Task Scheduler
    // would end a run after its default of three days. Parallel lets the next occurrence of a
    // series start while an earlier alert is still open.
    Append(out, L"%lsExecutionTimeLimit = \"PT0S\"\r\n%lsMultipleInstances = %d\r\n", settings, settings,
           series ? INSTANCES_PARALLEL : INSTANCES_IGNORE_NEW);
}

// VBScript assigns an object only with Set. PowerShell has no such word and marks each name with a
// dollar sign; its constants are plain variables here.
static const ScriptSyntax VBS_SYNTAX = {L"const ", L"Set ", L"", L"True"};
static const ScriptSyntax PS1_SYNTAX = {L"$", L"", L"$", L"$true"};

// These names complete the constants that AppendCalendarTypes writes (TriggerType and Weekly give
// TriggerTypeWeekly), so the two have to change together.
static const wchar_t* const CALENDAR_TYPE_NAMES[] = {L"Daily", L"Weekly", L"Monthly"};

static const wchar_t* CalendarTypeName(CalendarTriggerType type)
{
    // The place is picked by comparison, not by the enum's number; a type that is neither weekly
    // nor monthly reads as Daily.
    return CALENDAR_TYPE_NAMES[type == CALENDAR_TRIGGER_WEEKLY ? 1 : type == CALENDAR_TRIGGER_MONTHLY ? 2 : 0];
}

static void AppendCalendarTypes(ScriptOut& out, const ScriptSyntax& syntax)
{
    // The script hands these numbers to triggers.Create, so the enum's values have to be the Task
    // Scheduler's own trigger type numbers.
    Append(out, L"%lsTriggerTypeDaily = %d\r\n%lsTriggerTypeWeekly = %d\r\n%lsTriggerTypeMonthly = %d\r\n",
           syntax.constant, (int)CALENDAR_TRIGGER_DAILY, syntax.constant, (int)CALENDAR_TRIGGER_WEEKLY, syntax.constant,
           (int)CALENDAR_TRIGGER_MONTHLY);
}

// Each calendar trigger from the start boundary that the variable startTime holds, with only the
// properties of its type.
static void AppendCalendarTriggers(ScriptOut& out, const ScriptValues& v, const ScriptSyntax& syntax)
{
    const wchar_t* sigil = syntax.variable;
    for (int i = 0; i < v.calendarTriggerCount; ++i) {
        const CalendarTrigger& t = v.calendarTriggers[i];
        // Create adds a new trigger to the collection, so the variable can be used again for the
        // next one. A weekly trigger begins with Set trigger = triggers.Create(TriggerTypeWeekly)
        // in VBScript and $trigger = $triggers.Create($TriggerTypeWeekly) in PowerShell.
        Append(out,
               L"%ls%lstrigger = %lstriggers.Create(%lsTriggerType%ls)\r\n%lstrigger.StartBoundary = %lsstartTime\r\n",
               syntax.setObject, sigil, sigil, sigil, CalendarTypeName(t.type), sigil, sigil);
        switch (t.type) {
        case CALENDAR_TRIGGER_DAILY:
            Append(out, L"%lstrigger.DaysInterval = %d\r\n", sigil, (int)t.daysInterval);
            break;
        case CALENDAR_TRIGGER_WEEKLY:
            // DaysOfWeek holds one bit per day with Sunday as 1, so Monday to Friday is 2 + 4 + 8
            // + 16 + 32 = 62.
            Append(out, L"%lstrigger.DaysOfWeek = %d\r\n%lstrigger.WeeksInterval = %d\r\n", sigil, (int)t.daysOfWeek,
                   sigil, (int)t.weeksInterval);
            break;
        case CALENDAR_TRIGGER_MONTHLY:
            // The lowest bit is day 1, so the 15th is 16384. With no day set the line is left out,
            // as for a rule that names the last day alone.
            if (t.daysOfMonth) Append(out, L"%lstrigger.DaysOfMonth = %ld\r\n", sigil, t.daysOfMonth);
            Append(out, L"%lstrigger.MonthsOfYear = %d\r\n", sigil, (int)t.monthsOfYear);
            if (t.runOnLastDayOfMonth) Append(out, L"%lstrigger.RunOnLastDayOfMonth = %ls\r\n", sigil, syntax.trueWord);
            break;
        }
    }
}

size_t BuildVbsScript(const ScriptValues& v, wchar_t* text, size_t room)
{
    EscapeValues(v, EscapeVbsLiteral, EscapeVbsLiteral);
    ScriptOut out = {text, room};
    // Append continues from the terminator, so without this a build would go on after whatever the
    // buffer held.
    if (room) text[0] = L'\0';
    bool series = IsSeries(v);
    if (series)
        AppendCalendarTypes(out, VBS_SYNTAX);
    else
        Append(out, L"const TriggerTypeTime = 1\r\n"
                    L"const TriggerTypeLogon = 9\r\n");
    Append(out,
           L"const ActionTypeExec = 0\r\n"
           L"Set service = CreateObject(\"Schedule.Service\")\r\n"
           L"call service.Connect()\r\n"
           L"Dim rootFolder\r\n"
           L"Set rootFolder = service.GetFolder(\"\\\")\r\n"
           L"Dim taskDefinition\r\n"
           L"Set taskDefinition = service.NewTask(0)\r\n"
           L"Dim regInfo\r\n"
           L"Set regInfo = taskDefinition.RegistrationInfo\r\n"
           L"regInfo.Description = \"%ls\"\r\n"
           L"regInfo.Author = \"%ls\"\r\n"
           L"Dim principal\r\n"
           L"Set principal = taskDefinition.Principal\r\n"
           L"principal.LogonType = 3\r\n"
           L"Dim settings\r\n"
           L"Set settings = taskDefinition.Settings\r\n"
           L"settings.Enabled = True\r\n"
           L"settings.StartWhenAvailable = True\r\n"
           L"settings.Hidden = False\r\n",
           escaped.description, escaped.author);
    // The Task Scheduler accepts deletion after expiry only when a trigger has an end boundary. A
    // series has none, and its registration would fail with this line.
    if (!series) Append(out, L"settings.DeleteExpiredTaskAfter = \"PT10M\"\r\n");
    // By default a task does not start on battery power and is stopped when the computer changes
    // to it.
    Append(out, L"settings.DisallowStartIfOnBatteries = False\r\n"
                L"settings.StopIfGoingOnBatteries = False\r\n");
    AppendRunSettings(out, L"settings.", series);
    Append(out, L"Dim triggers\r\n"
                L"Set triggers = taskDefinition.Triggers\r\n"
                L"Dim trigger\r\n");
    if (series) {
        // This has to come before the triggers, as each of them reads startTime.
        Append(out, L"Dim startTime\r\nstartTime = \"%ls\"\r\n", escaped.startBoundary);
        AppendCalendarTriggers(out, v, VBS_SYNTAX);
    } else {
        // Both triggers share one window: the time trigger fires at its start, and the logon
        // trigger answers only this user's logons between start and end.
        Append(out,
               L"Set trigger = triggers.Create(TriggerTypeTime)\r\n"
               L"Dim startTime, endTime\r\n"
               L"Dim time\r\n"
               L"startTime = \"%ls\"\r\n"
               L"endTime = \"%ls\"\r\n"
               L"trigger.StartBoundary = startTime\r\n"
               L"trigger.EndBoundary = endTime\r\n"
               L"trigger.Id = \"TimeTriggerId\"\r\n"
               L"trigger.Enabled = True\r\n"
               L"Dim logonTrigger\r\n"
               L"Set logonTrigger = triggers.Create(TriggerTypeLogon)\r\n"
               L"logonTrigger.StartBoundary = startTime\r\n"
               L"logonTrigger.EndBoundary = endTime\r\n"
               L"logonTrigger.UserId = \"%ls\"\r\n"
               L"logonTrigger.Enabled = True\r\n",
               escaped.startBoundary, escaped.endBoundary, escaped.userId);
    }
    // The empty places between the commas omit the user and the password. The blank before the
    // underscore is needed for VBScript to continue the line.
    Append(out,
           L"Dim Action\r\n"
           L"Set Action = taskDefinition.Actions.Create( ActionTypeExec )\r\n"
           L"Action.Path = \"%ls\"\r\n"
           L"Action.Arguments = \"%ls\"\r\n"
           L"call rootFolder.RegisterTaskDefinition( _\r\n"
           L"\"%ls\", taskDefinition, %d, , , 3)\r\n"
           L"settings.StartWhenAvailable = True\r\n"
           L"settings.Hidden = False\r\n",
           escaped.programPath, escaped.arguments, v.taskName, CreationFlags(v));
    if (!series) Append(out, L"settings.DeleteExpiredTaskAfter = \"PT10M\"\r\n");
    // Counts wide characters, not bytes.
    return Length(text);
}

size_t BuildPs1Script(const ScriptValues& v, wchar_t* text, size_t room)
{
    // The escapers have to match the quotes in the pieces below: double quotes around free text,
    // single quotes around the boundaries and the user.
    EscapeValues(v, EscapePs1DoubleQuoted, EscapePs1SingleQuoted);
    ScriptOut out = {text, room};
    if (room) text[0] = L'\0';
    bool series = IsSeries(v);
    if (series)
        AppendCalendarTypes(out, PS1_SYNTAX);
    else
        Append(out, L"$TriggerTypeTime = 1\r\n"
                    L"$TriggerTypeLogon = 9\r\n");
    Append(out,
           L"$ActionTypeExec = 0\r\n"
           L"$service = New-Object -ComObject Schedule.Service\r\n"
           L"$service.Connect()\r\n"
           L"$rootFolder = $service.GetFolder(\"\\\")\r\n"
           L"$taskDefinition = $service.NewTask(0)\r\n"
           L"$taskDefinition.RegistrationInfo.Description = \"%ls\"\r\n"
           L"$taskDefinition.RegistrationInfo.Author = \"%ls\"\r\n"
           L"$taskDefinition.Principal.LogonType = 3\r\n"
           L"$taskDefinition.Settings.Enabled = $true\r\n"
           L"$taskDefinition.Settings.StartWhenAvailable = $true\r\n"
           L"$taskDefinition.Settings.Hidden = $false\r\n",
           escaped.description, escaped.author);
    if (!series) Append(out, L"$taskDefinition.Settings.DeleteExpiredTaskAfter = \"PT10M\"\r\n");
    Append(out, L"$taskDefinition.Settings.DisallowStartIfOnBatteries = $false\r\n"
                L"$taskDefinition.Settings.StopIfGoingOnBatteries = $false\r\n");
    // The prefix is the whole path here, as this script keeps no variable for the settings.
    AppendRunSettings(out, L"$taskDefinition.Settings.", series);
    Append(out, L"$triggers = $taskDefinition.Triggers\r\n");
    if (series) {
        Append(out, L"$startTime = '%ls'\r\n", escaped.startBoundary);
        AppendCalendarTriggers(out, v, PS1_SYNTAX);
    } else {
        Append(out,
               L"$trigger = $triggers.Create($TriggerTypeTime)\r\n"
               L"$startTime = '%ls'\r\n"
               L"$endTime = '%ls'\r\n"
               L"$trigger.StartBoundary = $startTime\r\n"
               L"$trigger.EndBoundary = $endTime\r\n"
               L"$logonTrigger = $triggers.Create($TriggerTypeLogon)\r\n"
               L"$logonTrigger.StartBoundary = $startTime\r\n"
               L"$logonTrigger.EndBoundary = $endTime\r\n"
               L"$logonTrigger.UserId = '%ls'\r\n",
               escaped.startBoundary, escaped.endBoundary, escaped.userId);
    }
    // PowerShell ignores case in names, so $action and $Action are one variable. A hash comment
    // runs to the end of its line, so the arguments have to stay on separate lines.
    Append(out,
           L"$actions = $taskDefinition.Actions\r\n"
           L"$action = $actions.Create($ActionTypeExec)\r\n"
           L"$action.Path = \"%ls\"\r\n"
           L"$Action.Arguments = \"%ls\"\r\n"
           L"$rootFolder.RegisterTaskDefinition(\r\n"
           L"\"%ls\",\r\n"
           L"    $taskDefinition,\r\n"
           L"    %d, # Task creation flag (2 = CREATE, 6 = CREATE_OR_UPDATE)\r\n"
           L"    $null, # User\r\n"
           L"    $null, # Password\r\n"
           L"    $null, # Logon type\r\n"
           L"    $null # SDDL\r\n"
           L")",
           escaped.programPath, escaped.arguments, v.taskName, CreationFlags(v));
    return Length(text);
}
