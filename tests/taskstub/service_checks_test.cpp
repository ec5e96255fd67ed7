// What the Task Scheduler service refuses at RegisterTaskDefinition, and with which code: one table
// run through the COM stand-in and, in one real PowerShell, through the "Schedule.Service" double,
// which must agree with it case for case. The program's own definition passes both.
#include <windows.h>
#include <oleauto.h>
#include <sddl.h>
#include <taskschd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/register_task.h"
#include "harness/task_records.h"
#include "linux_pwsh.h"
#include "schedule/com_ref.h"

namespace {

// Expected where a value is given but is malformed or out of range; kMissingNode is for a value
// that is needed and not given.
const HRESULT kInvalidValue = (HRESULT)0x80041318L;
const HRESULT kMissingNode = (HRESULT)0x80041319L;
// HRESULT_FROM_WIN32 puts the Win32 code in the low 16 bits of 0x80070000: ERROR_FILE_NOT_FOUND,
// which is 2, becomes 0x80070002. The PowerShell tests compare these numbers as text.
const HRESULT kInvalidName = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
const HRESULT kPathNotFound = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
const HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kLogonFailure = HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
const HRESULT kNoneMapped = HRESULT_FROM_WIN32(ERROR_NONE_MAPPED);

// One registration: the program's own definition with some values changed.
struct Definition : TaskDefinition {
    // These values must register as they stand, because a case changes just one or two of them and
    // blames the result on that change. The end boundary is part of this: with deleteAfter set, a
    // definition without it is expected to fail with kMissingNode.
    Definition()
    {
        start = L"2027-03-10T09:15:00";
        end = L"2027-03-10T17:15:00";
        deleteAfter = L"PT10M";
        path = L"C:\\Program Files\\Orvanta\\Calendar.exe";
        arguments = L"-2027 03 10 09:15:00 -x";
    }
};

struct Case {
    const char* what;
    Definition definition;
    HRESULT expected;
};

// Takes a plain function pointer, so the lambdas in the table can capture nothing. Each call
// starts from a fresh Definition, and no change leaks from one case into the next.
Definition With(void (*change)(Definition&))
{
    Definition d;
    change(d);
    return d;
}

std::vector<Case> Cases()
{
    return {
        {"the program's own definition", Definition(), S_OK},
        {"a start with a zone", With([](Definition& d) { d.start = L"2027-03-10T09:15:00+01:00"; }), S_OK},
        {"a start with a fraction", With([](Definition& d) { d.start = L"2027-03-10T09:15:00.5"; }), S_OK},
        {"29 February of a leap year", With([](Definition& d) { d.start = L"2028-02-29T09:15:00"; }), S_OK},
        {"a duration of days and hours", With([](Definition& d) { d.deleteAfter = L"P1DT2H"; }), S_OK},
        {"a password logon with its password", With([](Definition& d) {
             // The password decides this case: the same logon type without one is expected further
             // down to fail with kLogonFailure.
             d.logonType = TASK_LOGON_PASSWORD;
             d.password = L"secret";
         }),
         S_OK},
        {"DeleteExpiredTaskAfter without an end boundary", With([](Definition& d) { d.end = L""; }), kMissingNode},
        {"no start boundary", With([](Definition& d) { d.start = L""; }), kMissingNode},
        {"no program path", With([](Definition& d) { d.path = L""; }), kMissingNode},
        {"a blank for the 'T'", With([](Definition& d) { d.start = L"2027-03-10 09:15:00"; }), kInvalidValue},
        {"29 February of another year", With([](Definition& d) { d.start = L"2027-02-29T09:15:00"; }), kInvalidValue},
        {"hour 24", With([](Definition& d) { d.start = L"2027-03-10T24:00:00"; }), kInvalidValue},
        {"a start without seconds", With([](Definition& d) { d.start = L"2027-03-10T09:15"; }), kInvalidValue},
        {"an end without seconds", With([](Definition& d) { d.end = L"2027-03-10T17:15"; }), kInvalidValue},
        {"an end in words", With([](Definition& d) { d.end = L"tomorrow"; }), kInvalidValue},
        {"a duration in words", With([](Definition& d) { d.deleteAfter = L"10 minutes"; }), kInvalidValue},
        {"a duration of 'PT' alone", With([](Definition& d) { d.deleteAfter = L"PT"; }), kInvalidValue},
        {"a trigger limit of 'P' alone", With([](Definition& d) { d.triggerLimit = L"P"; }), kInvalidValue},
        {"a settings limit with a wrong unit", With([](Definition& d) { d.settingsLimit = L"PT72X"; }), kInvalidValue},
        {"no time limit", With([](Definition& d) { d.settingsLimit = L"PT0S"; }), S_OK},
        {"a time limit of days", With([](Definition& d) { d.settingsLimit = L"P3D"; }), S_OK},
        {"a time limit in words", With([](Definition& d) { d.settingsLimit = L"forever"; }), kInvalidValue},
        {"a time limit with a sign", With([](Definition& d) { d.settingsLimit = L"-PT1H"; }), kInvalidValue},
        {"instances in parallel", With([](Definition& d) { d.instancesPolicy = TASK_INSTANCES_PARALLEL; }), S_OK},
        {"instances stopped", With([](Definition& d) { d.instancesPolicy = TASK_INSTANCES_STOP_EXISTING; }), S_OK},
        {"a policy past StopExisting", With([](Definition& d) { d.instancesPolicy = 4; }), kInvalidValue},
        {"a name of a stamp, a hyphen and a number", With([](Definition& d) { d.name = L"20270310091500-2"; }), S_OK},
        {"a name with '<'", With([](Definition& d) { d.name = L"a<b"; }), kInvalidName},
        {"a name with '?'", With([](Definition& d) { d.name = L"what?"; }), kInvalidName},
        {"a name with '\"'", With([](Definition& d) { d.name = L"say \"hi\""; }), kInvalidName},
        {"an empty name", With([](Definition& d) { d.name = L""; }), kInvalidName},
        {"a name in a folder that does not exist", With([](Definition& d) { d.name = L"\\folder\\task"; }),
         kPathNotFound},
        {"no create flag for a new task", With([](Definition& d) { d.flags = TASK_UPDATE; }), kFileNotFound},
        {"a password logon without a password", With([](Definition& d) { d.logonType = TASK_LOGON_PASSWORD; }),
         kLogonFailure},
        {"token-or-password without a password",
         With([](Definition& d) { d.logonType = TASK_LOGON_INTERACTIVE_TOKEN_OR_PASSWORD; }), kLogonFailure},
        {"an unknown logon type", With([](Definition& d) { d.logonType = 9; }), E_INVALIDARG},
    };
}

// Makes a PowerShell single-quoted literal, in which nothing is expanded and the quote itself is
// the one character to double: it's becomes 'it''s', while backslashes, dollar signs and the
// double quotes of the name cases pass unchanged.
std::wstring Quoted(const std::wstring& text)
{
    std::wstring quoted = L"'";
    for (wchar_t c : text) quoted += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    return quoted + L"'";
}

// The same registration as PowerShell statements against "Schedule.Service"; prints the HRESULT.
std::wstring PowerShellCase(const Definition& d)
{
    // Each case is a try block of its own that prints exactly one line, so a refusal neither ends
    // the script nor shifts the lines of the cases after it. The logon trigger fields of a
    // definition are not written here.
    std::wstring s = L"try {\n";
    s += L"  $s = New-Object -ComObject Schedule.Service; $s.Connect(); $f = $s.GetFolder('\\'); $d = $s.NewTask(0)\n";
    // The principal stays at 3, TASK_LOGON_INTERACTIVE_TOKEN, in all cases. The logon type under
    // test is passed to RegisterTaskDefinition instead.
    s += L"  $d.Principal.LogonType = 3\n";
    // An empty text means that the property is not assigned at all, here and for the values below.
    // The cases that expect kMissingNode thus leave the property out rather than set it to an
    // empty string.
    if (!d.deleteAfter.empty()) s += L"  $d.Settings.DeleteExpiredTaskAfter = " + Quoted(d.deleteAfter) + L"\n";
    if (!d.settingsLimit.empty()) s += L"  $d.Settings.ExecutionTimeLimit = " + Quoted(d.settingsLimit) + L"\n";
    // A negative policy leaves the double's default in place. Other numbers go through unchecked,
    // so that 4, one past StopExisting, reaches the double and is judged there.
    if (d.instancesPolicy >= 0) s += L"  $d.Settings.MultipleInstances = " + std::to_wstring(d.instancesPolicy) + L"\n";
    s += L"  $t = $d.Triggers.Create(1)\n";
    if (!d.start.empty()) s += L"  $t.StartBoundary = " + Quoted(d.start) + L"\n";
    if (!d.end.empty()) s += L"  $t.EndBoundary = " + Quoted(d.end) + L"\n";
    if (!d.triggerLimit.empty()) s += L"  $t.ExecutionTimeLimit = " + Quoted(d.triggerLimit) + L"\n";
    s += L"  $a = $d.Actions.Create(0)\n";
    if (!d.path.empty()) s += L"  $a.Path = " + Quoted(d.path) + L"\n";
    s += L"  $a.Arguments = " + Quoted(d.arguments) + L"\n";
    // The cast to void drops the registered task that the call returns; printed, it would add
    // lines to the output and break the match with the cases. A definition without a password
    // passes $null, not an empty string.
    s += L"  [void]$f.RegisterTaskDefinition(" + Quoted(d.name) + L", $d, " + std::to_wstring(d.flags) + L", $null, " +
         (d.password.empty() ? L"$null" : Quoted(d.password)) + L", " + std::to_wstring(d.logonType) + L", $null)\n";
    // Reached only when no statement above has thrown, so it stands for S_OK in the same form as
    // the codes below.
    s += L"  '0x00000000'\n";
    // PowerShell wraps an exception thrown by a method call in one of its own, so the code is
    // taken from the innermost. HResult is a signed number, and X8 writes it as eight upper-case
    // hex digits: -2147216616 becomes 80041318.
    s += L"} catch { $e = $_.Exception; while ($e.InnerException) { $e = $e.InnerException }; '0x{0:X8}' -f $e.HResult "
         L"}\n";
    return s;
}

// The output of a PowerShell run, a line each.
std::vector<std::string> OutputLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        // A last line without a line break still counts, while a break at the very end adds no
        // empty line: both "a\nb" and "a\nb\n" give two lines.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Calendar triggers for the double: the trigger's type, then PowerShell statements on it ($t).
struct CalendarCase {
    const char* what;
    // The number given to Triggers.Create. In the table 2 goes with day intervals, 3 with weekdays
    // and week intervals, and 4 with days and months.
    int type;
    // Run after the start boundary has been set, so a case can also undo it, as "no start
    // boundary" does.
    const wchar_t* statements;
    HRESULT expected;
};

// The accepted and refused values lie on both sides of each limit: 365 and 366 days, 52 and 53
// weeks, weekday bit 0x40 and 0x80. For months, 0xFFF sets all twelve bits and 0x1000 is the first
// one past December. The flag for the last day is enough by itself, although no day at all is
// refused.
const CalendarCase kCalendarCases[] = {
    {"every day", 2, L"$t.DaysInterval = 1", S_OK},
    {"every 365th day", 2, L"$t.DaysInterval = 365", S_OK},
    {"every 52nd week on Saturday", 3, L"$t.DaysOfWeek = 0x40; $t.WeeksInterval = 52", S_OK},
    {"the last day alone, by the flag", 4, L"$t.MonthsOfYear = 2; $t.RunOnLastDayOfMonth = $true", S_OK},
    {"day 31 of every month", 4, L"$t.DaysOfMonth = 0x40000000; $t.MonthsOfYear = 0xFFF", S_OK},
    {"no start boundary", 2, L"$t.StartBoundary = ''", kMissingNode},
    {"a random delay in words", 2, L"$t.RandomDelay = '5 minutes'", kInvalidValue},
    {"a day interval of 0", 2, L"$t.DaysInterval = 0", kInvalidValue},
    {"a day interval of 366", 2, L"$t.DaysInterval = 366", kInvalidValue},
    {"a week interval of 0", 3, L"$t.DaysOfWeek = 2; $t.WeeksInterval = 0", kInvalidValue},
    {"a week interval of 53", 3, L"$t.DaysOfWeek = 2; $t.WeeksInterval = 53", kInvalidValue},
    {"no weekday", 3, L"$t.WeeksInterval = 1", kInvalidValue},
    {"a weekday bit beyond Saturday", 3, L"$t.DaysOfWeek = 0x80", kInvalidValue},
    {"no month", 4, L"$t.DaysOfMonth = 1", kInvalidValue},
    {"a month bit beyond December", 4, L"$t.DaysOfMonth = 1; $t.MonthsOfYear = 0x1000", kInvalidValue},
    {"no day of the month", 4, L"$t.MonthsOfYear = 0xFFF", kInvalidValue},
};

std::wstring PowerShellCalendarCase(const CalendarCase& c)
{
    std::wstring s = L"try {\n";
    s += L"  $s = New-Object -ComObject Schedule.Service; $s.Connect(); $f = $s.GetFolder('\\'); $d = $s.NewTask(0)\n";
    // The start boundary is given here so that a case has to name just what it is about.
    s += L"  $t = $d.Triggers.Create(" + std::to_wstring(c.type) + L"); $t.StartBoundary = '2027-03-10T09:15:00'\n";
    s += L"  " + std::wstring(c.statements) + L"\n";
    s += L"  $a = $d.Actions.Create(0); $a.Path = 'C:\\Calendar.exe'\n";
    // All cases use one name. Flag 6 is TASK_CREATE_OR_UPDATE, so a registration does not fail
    // because an earlier case has already stored a task under that name.
    s += L"  [void]$f.RegisterTaskDefinition('series', $d, 6, $null, $null, 3, $null)\n";
    s += L"  '0x00000000'\n";
    s += L"} catch { $e = $_.Exception; while ($e.InnerException) { $e = $e.InnerException }; '0x{0:X8}' -f $e.HResult "
         L"}\n";
    return s;
}

}  // namespace

TEST(ServiceChecks, TheStandInRefusesWhatTheServiceRefuses)
{
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    // The test joins COM itself before the first registration and leaves it after the last, so the
    // loop can make COM calls without setting it up for each case.
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));
    for (const Case& c : Cases()) {
        Definition d = c.definition;
        // A record left by an earlier success would make the HasTask check below fail for a
        // refused case. The update-only case is not cleared: it finds no task because "a policy
        // past StopExisting", the last case before it under the default name, deletes the record
        // and is then refused. A case that registers the default name between the two would change
        // its result.
        if (c.expected != kFileNotFound) DeleteFileW((scheduler.Folder() + L"\\" + d.name + L".xml").c_str());
        EXPECT_EQ(c.expected, RegisterTaskThroughCom(d)) << c.what;
        // A refusal must also leave nothing behind; the right code with a record stored would
        // still be wrong.
        if (FAILED(c.expected)) {
            EXPECT_FALSE(scheduler.HasTask(d.name)) << c.what;
        }
    }
    CoUninitialize();
}

TEST(ServiceChecks, ThePowerShellDoubleRefusesTheSame)
{
    std::wstring folder = ui::MakeTempFolder(L"service checks");
    SetEnvironmentVariableW(L"ORVANTA_PWSH_RUNNER", (ui::TestFolder() + L"run_pwsh.sh").c_str());
    std::vector<Case> cases = Cases();
    std::wstring script;
    // All cases go into one script, so a single PowerShell run judges the whole table.
    for (const Case& c : cases) script += PowerShellCase(c.definition);
    // The three bytes are the UTF-8 byte order mark, which tells PowerShell how the script is
    // encoded.
    WriteTextFile(folder + L"checks.ps1", ("\xEF\xBB\xBF" + ToUtf8(script)).c_str());
    std::wstring output = folder + L"checks.out";
    // The exit code says that the script ran to its end, not that the registrations succeeded:
    // refusals are caught inside the script. If the run fails, its output becomes the failure
    // message.
    ASSERT_EQ(0,
              RunLinuxPwsh({L"-NonInteractive", L"-File", FromUtf8(UnixPath(folder + L"checks.ps1"))}, output, 120000))
        << ReadTextFile(output);
    std::string text = ReadTextFile(output);
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    // Must hold before the loop, which uses one index for both lists. A stray line of output, such
    // as a warning, shows up here with the whole text instead of as a row of wrong codes.
    ASSERT_EQ(cases.size(), lines.size()) << text;
    for (size_t i = 0; i < cases.size(); ++i) {
        char expected[16];
        // Has to match the script's own format, eight upper-case digits after 0x, because the
        // comparison is between texts. S_OK gives 0x00000000, the literal that a successful case
        // prints.
        snprintf(expected, sizeof(expected), "0x%08lX", (unsigned long)cases[i].expected);
        EXPECT_EQ(expected, lines[i]) << cases[i].what;
    }
    // The folder name ends in a separator, as the file names appended to it show, and RemoveTree
    // is given the name without it. An ASSERT that fails above returns first and leaves the script
    // and its output in place.
    ui::RemoveTree(folder.substr(0, folder.size() - 1));
}

// A logon trigger beside the time trigger, as the program registers it: the user must be an account
// the service knows, and a caller who is no administrator may name only itself (the registration
// matrix of logon triggers); the service stores the user as "DOMAIN\\user" whatever form was given.
TEST(ServiceChecks, TheStandInJudgesLogonTriggersAsTheServiceDoes)
{
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    const std::wstring me = ThisUserAsStored();
    ASSERT_NE(L"", me);
    wchar_t bare[256] = {};
    DWORD room = 256;
    ASSERT_TRUE(GetUserNameW(bare, &room));
    std::wstring mySid;
    {
        HANDLE token = NULL;
        // GetTokenInformation writes the SID behind the TOKEN_USER that points to it, so the
        // buffer has room for the structure and for the longest SID.
        BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD size = 0;
        wchar_t* text = NULL;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size));
        CloseHandle(token);
        ASSERT_TRUE(ConvertSidToStringSidW(((TOKEN_USER*)buffer)->User.Sid, &text));
        mySid = text;
        // ConvertSidToStringSidW allocates the text, and the caller has to release it with
        // LocalFree. mySid has its own copy by then.
        LocalFree(text);
    }
    const std::wstring other = L"NT AUTHORITY\\SYSTEM";
    const std::wstring nobody = L"NO-SUCH-DOMAIN\\nobody-at-all";
    // An account that cannot be resolved gives kNoneMapped even for a standard user, who would
    // otherwise get E_ACCESSDENIED for naming someone else. The lookup therefore comes before the
    // check of rights.
    const struct {
        const char* what;
        bool standardUser;
        // Empty means a trigger for any user. An administrator may register it, and the record
        // then has no UserId; a standard user is refused.
        std::wstring user;
        const wchar_t* start;
        const wchar_t* end;
        const wchar_t* delay;
        HRESULT expected;
        std::wstring stored;  // the UserId the record holds when registered
    } cases[] = {
        {"an administrator for itself", false, me, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"", S_OK, me},
        {"an administrator by the bare name", false, bare, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"", S_OK,
         me},
        {"an administrator by the SID", false, mySid, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"", S_OK, me},
        {"an administrator for any user", false, L"", L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"", S_OK,
         L"<absent>"},
        {"an administrator for another user", false, other, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"", S_OK,
         other},
        {"an administrator for an unknown user", false, nobody, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"",
         kNoneMapped, L""},
        {"a standard user for itself", true, me, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"", S_OK, me},
        {"a standard user by the bare name", true, bare, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"", S_OK, me},
        {"a standard user for any user", true, L"", L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"", E_ACCESSDENIED,
         L""},
        {"a standard user for another user", true, other, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"",
         E_ACCESSDENIED, L""},
        {"a standard user for an unknown user", true, nobody, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"",
         kNoneMapped, L""},
        {"no start: active from the registration", true, me, L"", L"2027-04-09T09:15:00", L"", S_OK, me},
        {"a start in words", false, me, L"at nine", L"2027-04-09T09:15:00", L"", kInvalidValue, L""},
        {"an end without seconds", false, me, L"2027-03-10T09:15:00", L"2027-04-09T09:15", L"", kInvalidValue, L""},
        {"a delay of 'PT' alone", false, me, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"PT", kInvalidValue, L""},
        {"a delay of thirty seconds", false, me, L"2027-03-10T09:15:00", L"2027-04-09T09:15:00", L"PT30S", S_OK, me},
        {"no end while expired tasks are deleted", false, me, L"2027-03-10T09:15:00", L"", L"", kMissingNode, L""},
    };
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(scheduler.SetStandardUser(c.standardUser));
        Definition d;
        // The time trigger gets a valid end in all cases, so the outcome depends on the logon
        // trigger alone. The case without a logon end shows that this end does not stand in for
        // the missing one: kMissingNode is still expected.
        d.end = L"2027-04-09T09:15:00";
        d.logonTrigger = true;
        d.logonUser = c.user;
        d.logonStart = c.start;
        d.logonEnd = c.end;
        d.logonDelay = c.delay;
        // All cases share the default name, so a record from the case before would be taken for
        // this one's.
        DeleteFileW((scheduler.Folder() + L"\\" + d.name + L".xml").c_str());
        EXPECT_EQ(c.expected, RegisterTaskThroughCom(d));
        if (FAILED(c.expected)) {
            EXPECT_FALSE(scheduler.HasTask(d.name));
            // A refused case has no record, so the checks of its fields are passed over.
            continue;
        }
        const std::wstring record = scheduler.Record(d.name);
        EXPECT_EQ(L"", TaskSchemaFaults(record)) << record;
        EXPECT_EQ(c.stored, scheduler.Field(d.name, L"Triggers/LogonTrigger/UserId"));
        // When no start was given, the element must be missing from the record, not be there and
        // empty.
        EXPECT_EQ(c.start[0] ? c.start : L"<absent>", scheduler.Field(d.name, L"Triggers/LogonTrigger/StartBoundary"));
        // The time trigger keeps the start from Definition, which shows that the two triggers are
        // stored side by side without mixing their values.
        EXPECT_EQ(L"2027-03-10T09:15:00", scheduler.Field(d.name, L"Triggers/TimeTrigger/StartBoundary"));
    }
    ASSERT_TRUE(scheduler.SetStandardUser(false));
    CoUninitialize();
}

// The double refuses calendar triggers as the stand-in does (its table in calendar_test.cpp).
TEST(ServiceChecks, ThePowerShellDoubleJudgesCalendarTriggersAsTheStandIn)
{
    std::wstring folder = ui::MakeTempFolder(L"calendar checks");
    SetEnvironmentVariableW(L"ORVANTA_PWSH_RUNNER", (ui::TestFolder() + L"run_pwsh.sh").c_str());
    std::wstring script;
    for (const CalendarCase& c : kCalendarCases) script += PowerShellCalendarCase(c);
    WriteTextFile(folder + L"calendar.ps1", ("\xEF\xBB\xBF" + ToUtf8(script)).c_str());
    std::wstring output = folder + L"calendar.out";
    ASSERT_EQ(
        0, RunLinuxPwsh({L"-NonInteractive", L"-File", FromUtf8(UnixPath(folder + L"calendar.ps1"))}, output, 120000))
        << ReadTextFile(output);
    std::string text = ReadTextFile(output);
    std::vector<std::string> lines = OutputLines(text);
    const size_t count = sizeof(kCalendarCases) / sizeof(kCalendarCases[0]);
    // Checked before the loop indexes lines with the table's positions.
    ASSERT_EQ(count, lines.size()) << text;
    for (size_t i = 0; i < count; ++i) {
        char expected[16];
        snprintf(expected, sizeof(expected), "0x%08lX", (unsigned long)kCalendarCases[i].expected);
        EXPECT_EQ(expected, lines[i]) << kCalendarCases[i].what;
    }
    ui::RemoveTree(folder.substr(0, folder.size() - 1));
}

// Calendar triggers made in real PowerShell reach the stand-in through the launcher as they were
// made: the double's record carries each schedule, and the stand-in stores it.
TEST(ServiceChecks, TheLauncherRegistersTheDoublesCalendarTriggers)
{
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    const std::wstring script = scheduler.Folder() + L"\\series.ps1";
    // Three triggers in one task, one for each kind of schedule. The monthly one sets day 31 and
    // the last-day flag together, although February has no day 31, to show that both are carried
    // over as given.
    WriteTextFile(script, "$s = New-Object -ComObject Schedule.Service; $s.Connect(); $f = $s.GetFolder('\\')\n"
                          "$d = $s.NewTask(0)\n"
                          "$t = $d.Triggers.Create(3); $t.StartBoundary = '2027-03-10T09:15:00'\n"
                          "$t.DaysOfWeek = 0x22; $t.WeeksInterval = 2\n"
                          "$m = $d.Triggers.Create(4); $m.StartBoundary = '2027-01-31T09:15:00'\n"
                          "$m.DaysOfMonth = 0x40000000; $m.MonthsOfYear = 2; $m.RunOnLastDayOfMonth = $true\n"
                          "$y = $d.Triggers.Create(2); $y.StartBoundary = '2027-03-10T09:15:00'; $y.DaysInterval = 3\n"
                          "$a = $d.Actions.Create(0); $a.Path = 'C:\\Calendar.exe'\n"
                          "[void]$f.RegisterTaskDefinition('series', $d, 6, $null, $null, 3, $null)\n");
    // Quotes around both paths keep them whole if they contain blanks.
    EXPECT_EQ(0, RunAndWait(L"\"C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe\" -NonInteractive "
                            L"-File \"" +
                                script + L"\"",
                            120000));
    const std::wstring record = scheduler.Record(L"series");
    ASSERT_NE(L"", record);
    EXPECT_EQ(L"", TaskSchemaFaults(record));
    std::wstring compact;
    // Drops line breaks and the indentation after a tag, so the parts below match however the
    // record is laid out. A blank inside a tag stays, because the character before it is not a
    // closing bracket; that is why the weekday names below are written with one.
    for (wchar_t c : record)
        if (c != L'\r' && c != L'\n' && !(c == L' ' && (compact.empty() || compact.back() == L'>'))) compact += c;
    // The masks as they must come out: 0x22 is 0x02 + 0x20, Monday and Friday; 0x40000000 is bit
    // 30, day 31; month mask 2 is February. The last-day flag becomes a Day element of its own,
    // after the numbered one.
    for (const wchar_t* part :
         {L"<ScheduleByWeek><DaysOfWeek><Monday /><Friday /></DaysOfWeek><WeeksInterval>2</WeeksInterval>",
          L"<ScheduleByMonth><DaysOfMonth><Day>31</Day><Day>Last</Day></DaysOfMonth><Months><February /></Months>",
          L"<ScheduleByDay><DaysInterval>3</DaysInterval></ScheduleByDay>"})
        EXPECT_NE(std::wstring::npos, compact.find(part)) << part << "\n" << compact;
}
