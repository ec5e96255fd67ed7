// The registration scripts' text: line for line for one alert, and the escaping of values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scripts/script_text.h"

// Builds the VBScript and PowerShell texts from this one set of values and compares them,
// character by character, with lists joined by Joined. The three escapers are then run on their
// own through ExpectEscapes, each against a table of inputs and outputs. The last two tests change
// a copy of these values, either the flag for the task's name or the message, and look only at the
// line or the line counts that the change could affect. The tests share no state but this
// constant, so they can run in any order.
static const ScriptValues SAMPLE = {
    L"Start Alert at a certain time",
    L"Orvanta",
    L"2026-12-24T18:00:00",
    L"2027-01-23T18:00:00",
    L"C:\\Tools\\Calendar.exe",
    L"-2026 12 24 18:00:00 -Buy bread",
    L"20261224180000",
    L"OFFICE-PC\\Ann O\"Hara-O'Neil",
};

// Both builders end their lines in CR LF but differ after the last one, so the caller says whether
// the text closes with a line end. An empty list gives an empty text either way.
static std::wstring Joined(const std::vector<std::wstring>& lines, bool lastLineEnd)
{
    std::wstring text;
    // The index test puts a break between lines, and lastLineEnd decides only the one after the
    // last. Lines a and b give a, CR LF, b when it is false, and one more CR LF when it is true.
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() || lastLineEnd ? L"\r\n" : L"");
    return text;
}

TEST(ScriptText, VbsScriptLineForLine)
{
    // The user id holds both kinds of quote because VBScript treats them differently: the double
    // quote is doubled inside the literal, while the apostrophe stays single. The underscore that
    // ends the RegisterTaskDefinition line continues the statement, so the line with the task's
    // name must follow it directly.
    const std::vector<std::wstring> lines = {
        L"const TriggerTypeTime = 1",
        L"const TriggerTypeLogon = 9",
        L"const ActionTypeExec = 0",
        L"Set service = CreateObject(\"Schedule.Service\")",
        L"call service.Connect()",
        L"Dim rootFolder",
        L"Set rootFolder = service.GetFolder(\"\\\")",
        L"Dim taskDefinition",
        L"Set taskDefinition = service.NewTask(0)",
        L"Dim regInfo",
        L"Set regInfo = taskDefinition.RegistrationInfo",
        L"regInfo.Description = \"Start Alert at a certain time\"",
        L"regInfo.Author = \"Orvanta\"",
        L"Dim principal",
        L"Set principal = taskDefinition.Principal",
        L"principal.LogonType = 3",
        L"Dim settings",
        L"Set settings = taskDefinition.Settings",
        L"settings.Enabled = True",
        L"settings.StartWhenAvailable = True",
        L"settings.Hidden = False",
        L"settings.DeleteExpiredTaskAfter = \"PT10M\"",
        L"settings.DisallowStartIfOnBatteries = False",
        L"settings.StopIfGoingOnBatteries = False",
        L"settings.ExecutionTimeLimit = \"PT0S\"",
        L"settings.MultipleInstances = 2",
        L"Dim triggers",
        L"Set triggers = taskDefinition.Triggers",
        L"Dim trigger",
        L"Set trigger = triggers.Create(TriggerTypeTime)",
        L"Dim startTime, endTime",
        L"Dim time",
        L"startTime = \"2026-12-24T18:00:00\"",
        L"endTime = \"2027-01-23T18:00:00\"",
        L"trigger.StartBoundary = startTime",
        L"trigger.EndBoundary = endTime",
        L"trigger.Id = \"TimeTriggerId\"",
        L"trigger.Enabled = True",
        L"Dim logonTrigger",
        L"Set logonTrigger = triggers.Create(TriggerTypeLogon)",
        L"logonTrigger.StartBoundary = startTime",
        L"logonTrigger.EndBoundary = endTime",
        L"logonTrigger.UserId = \"OFFICE-PC\\Ann O\"\"Hara-O'Neil\"",
        L"logonTrigger.Enabled = True",
        L"Dim Action",
        L"Set Action = taskDefinition.Actions.Create( ActionTypeExec )",
        L"Action.Path = \"C:\\Tools\\Calendar.exe\"",
        L"Action.Arguments = \"-2026 12 24 18:00:00 -Buy bread\"",
        L"call rootFolder.RegisterTaskDefinition( _",
        L"\"20261224180000\", taskDefinition, 2, , , 3)",
        L"settings.StartWhenAvailable = True",
        L"settings.Hidden = False",
        L"settings.DeleteExpiredTaskAfter = \"PT10M\"",
    };
    // Static storage keeps a buffer of SCRIPT_ROOM characters off the stack.
    static wchar_t script[SCRIPT_ROOM];
    size_t length = BuildVbsScript(SAMPLE, script, SCRIPT_ROOM);
    // The string is cut at the returned length, so a wrong length fails here as surely as a wrong
    // character. The 53 lines each end in CR LF, the last one included.
    EXPECT_EQ(Joined(lines, true), std::wstring(script, length));
}

TEST(ScriptText, Ps1ScriptLineForLine)
{
    // The user id goes into a single-quoted literal, where the apostrophe is doubled and the
    // double quote stays as it is, the reverse of the VBScript text. The description, the path and
    // the arguments go into double-quoted ones, so both PowerShell escapers have a part in this
    // script.
    const std::vector<std::wstring> lines = {
        L"$TriggerTypeTime = 1",
        L"$TriggerTypeLogon = 9",
        L"$ActionTypeExec = 0",
        L"$service = New-Object -ComObject Schedule.Service",
        L"$service.Connect()",
        L"$rootFolder = $service.GetFolder(\"\\\")",
        L"$taskDefinition = $service.NewTask(0)",
        L"$taskDefinition.RegistrationInfo.Description = \"Start Alert at a certain time\"",
        L"$taskDefinition.RegistrationInfo.Author = \"Orvanta\"",
        L"$taskDefinition.Principal.LogonType = 3",
        L"$taskDefinition.Settings.Enabled = $true",
        L"$taskDefinition.Settings.StartWhenAvailable = $true",
        L"$taskDefinition.Settings.Hidden = $false",
        L"$taskDefinition.Settings.DeleteExpiredTaskAfter = \"PT10M\"",
        L"$taskDefinition.Settings.DisallowStartIfOnBatteries = $false",
        L"$taskDefinition.Settings.StopIfGoingOnBatteries = $false",
        L"$taskDefinition.Settings.ExecutionTimeLimit = \"PT0S\"",
        L"$taskDefinition.Settings.MultipleInstances = 2",
        L"$triggers = $taskDefinition.Triggers",
        L"$trigger = $triggers.Create($TriggerTypeTime)",
        L"$startTime = '2026-12-24T18:00:00'",
        L"$endTime = '2027-01-23T18:00:00'",
        L"$trigger.StartBoundary = $startTime",
        L"$trigger.EndBoundary = $endTime",
        L"$logonTrigger = $triggers.Create($TriggerTypeLogon)",
        L"$logonTrigger.StartBoundary = $startTime",
        L"$logonTrigger.EndBoundary = $endTime",
        L"$logonTrigger.UserId = 'OFFICE-PC\\Ann O\"Hara-O''Neil'",
        L"$actions = $taskDefinition.Actions",
        L"$action = $actions.Create($ActionTypeExec)",
        L"$action.Path = \"C:\\Tools\\Calendar.exe\"",
        L"$Action.Arguments = \"-2026 12 24 18:00:00 -Buy bread\"",
        L"$rootFolder.RegisterTaskDefinition(",
        L"\"20261224180000\",",
        L"    $taskDefinition,",
        L"    2, # Task creation flag (2 = CREATE, 6 = CREATE_OR_UPDATE)",
        L"    $null, # User",
        L"    $null, # Password",
        L"    $null, # Logon type",
        L"    $null # SDDL",
        L")",
    };
    static wchar_t script[SCRIPT_ROOM];
    size_t length = BuildPs1Script(SAMPLE, script, SCRIPT_ROOM);
    // No line end follows the closing parenthesis: 41 lines, 40 breaks.
    // HostileMessagesKeepTheLineCount relies on the same number.
    EXPECT_EQ(Joined(lines, false), std::wstring(script, length));
}

struct EscapeCase {
    const wchar_t* value;
    const wchar_t* expected;
};

// Takes any escaper with the signature of value, output buffer and room, so the three tables below
// share one loop. The room is counted in characters, not bytes.
static void ExpectEscapes(void (*escape)(const wchar_t*, wchar_t*, size_t), const std::vector<EscapeCase>& cases)
{
    for (const EscapeCase& c : cases) {
        // A fresh zeroed buffer for each case keeps the result of one from showing up in the next.
        wchar_t out[200] = {};
        escape(c.value, out, 200);
        EXPECT_STREQ(c.expected, out) << "value [" << c.value << "]";
    }
}

TEST(ScriptText, VbsLiteralDoublesQuotesAndBlanksControls)
{
    // Each control character becomes one blank, so CR LF leaves two. Curly quotes, dollar signs
    // and backticks pass unchanged. The curly quote's literal is split before the word because a
    // hex escape takes in every hex digit after it, and the c of curly is one.
    ExpectEscapes(EscapeVbsLiteral,
                  {
                      {L"plain", L"plain"},
                      {L"say \"hi\"", L"say \"\"hi\"\""},
                      {L"\"", L"\"\""},
                      {L"50% & $5 - `x` 'y'", L"50% & $5 - `x` 'y'"},
                      {L"line\r\nbreak\ttab", L"line  break tab"},
                      {L"\x201C"
                       L"curly\x201D",
                       L"\x201C"
                       L"curly\x201D"},
                      {L"\x0416\x0438\x0437\x043D\x044C \x6F22\x5B57", L"\x0416\x0438\x0437\x043D\x044C \x6F22\x5B57"},
                  });
}

TEST(ScriptText, Ps1DoubleQuotedEscapesWithBackticks)
{
    // PowerShell expands $ and backtick sequences inside double quotes and also accepts curly
    // double quotes as delimiters, so each of these gets a backtick in front. Without it $env:PATH
    // would turn into the variable's value, and $(calc) would be run as a command. Apostrophes
    // need nothing here, and control characters become blanks.
    ExpectEscapes(EscapePs1DoubleQuoted, {
                                             {L"plain", L"plain"},
                                             {L"$env:PATH", L"`$env:PATH"},
                                             {L"`n", L"``n"},
                                             {L"say \"hi\"", L"say `\"hi`\""},
                                             {L"\x201C"
                                              L"a\x201D"
                                              L"b\x201E",
                                              L"`\x201C"
                                              L"a`\x201D"
                                              L"b`\x201E"},
                                             {L"$(calc)", L"`$(calc)"},
                                             {L"it's 50%", L"it's 50%"},
                                             {L"a\nb\x7F", L"a b "},
                                         });
}

TEST(ScriptText, Ps1SingleQuotedDoublesEveryKindOfSingleQuote)
{
    // PowerShell reads U+2018 to U+201B as single quotes too, so each is doubled with its own
    // kind. Nothing is expanded in such a literal, which is why $x and the double quotes stay as
    // they are.
    ExpectEscapes(EscapePs1SingleQuoted, {
                                             {L"plain", L"plain"},
                                             {L"it's", L"it''s"},
                                             {L"\x2018"
                                              L"x\x2019"
                                              L"y\x201A"
                                              L"z\x201B",
                                              L"\x2018\x2018"
                                              L"x\x2019\x2019"
                                              L"y\x201A\x201A"
                                              L"z\x201B\x201B"},
                                             {L"$x \"q\"", L"$x \"q\""},
                                         });
}

// A name found free is created, and the Task Scheduler refuses it when another task took it
// meanwhile; only the name that holds this very alert already is registered with create-or-update.
TEST(ScriptText, OnlyTheNameOfThisVeryAlertIsUpdated)
{
    // The line breaks within the expected pieces tie them to their place: the VBScript piece must
    // run to the end of its line, and the PowerShell piece must start one. A stray 2 or 6
    // elsewhere cannot match.
    const struct {
        bool holdsThisAlert;
        const wchar_t* vbsLine;
        const wchar_t* ps1Line;
    } cases[] = {
        {false, L"\"20261224180000\", taskDefinition, 2, , , 3)\r\n", L"\r\n    2, # Task creation flag"},
        {true, L"\"20261224180000\", taskDefinition, 6, , , 3)\r\n", L"\r\n    6, # Task creation flag"},
    };
    for (const auto& c : cases) {
        ScriptValues values = SAMPLE;
        values.nameHoldsThisAlert = c.holdsThisAlert;
        static wchar_t vbs[SCRIPT_ROOM], ps1[SCRIPT_ROOM];
        // The build call is an argument of the constructor, so the buffer is filled before the
        // string copies from it. Only the returned length is copied, and leftovers from an earlier
        // pass never get in.
        std::wstring v(vbs, BuildVbsScript(values, vbs, SCRIPT_ROOM));
        std::wstring p(ps1, BuildPs1Script(values, ps1, SCRIPT_ROOM));
        EXPECT_NE(std::wstring::npos, v.find(c.vbsLine)) << c.holdsThisAlert << "\n" << v;
        EXPECT_NE(std::wstring::npos, p.find(c.ps1Line)) << c.holdsThisAlert << "\n" << p;
    }
}

// Whatever the message, the script keeps its lines: nothing in a value ends a line. That each value
// also comes back whole from its literal is shown by the real engines, with these messages among
// others: VbsEngine.HardMessagesArriveExactly and PowerShellEngine.HardAndRandomMessagesArriveExactly.
TEST(ScriptText, HostileMessagesKeepTheLineCount)
{
    // The first message has CR LF, a lone CR and a lone LF. The second and third try to close a
    // VBScript and a PowerShell literal and go on with a statement of their own.
    const wchar_t* messages[] = {L"a\r\nb\rc\nd", L"\"\r\nWScript.Quit 1 '", L"`\"; Remove-Item x; \"", L"x\x2028y"};
    for (const wchar_t* message : messages) {
        ScriptValues values = SAMPLE;
        const std::wstring arguments = std::wstring(L"-2026 12 24 18:00:00 -") + message;
        values.arguments = arguments.c_str();
        // The same message also serves as the user id, so it passes through the single-quoted
        // PowerShell literal as well as the double-quoted one.
        values.userId = message;
        static wchar_t vbs[SCRIPT_ROOM], ps1[SCRIPT_ROOM];
        std::wstring v(vbs, BuildVbsScript(values, vbs, SCRIPT_ROOM));
        std::wstring p(ps1, BuildPs1Script(values, ps1, SCRIPT_ROOM));
        // Unescaped, the first message would add two LF in each of its two places and give 57
        // here, and 44 instead of 40 in the PowerShell text.
        EXPECT_EQ(53, std::count(v.begin(), v.end(), L'\n')) << message;
        EXPECT_EQ(40, std::count(p.begin(), p.end(), L'\n')) << message;
        // CR is counted apart from LF, since a lone CR left in a value would not change the LF
        // count.
        EXPECT_EQ(53, std::count(v.begin(), v.end(), L'\r')) << message;
    }
}
