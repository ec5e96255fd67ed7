// What the Task Scheduler service refuses at RegisterTaskDefinition, and with which code: one table
// run through the COM stand-in and, in one real PowerShell, through the "Schedule.Service" double,
// which must agree with it case for case. The program's own definition passes both.
#include <windows.h>
#include <oleauto.h>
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

const HRESULT kInvalidValue = (HRESULT)0x80041318L;
const HRESULT kMissingNode = (HRESULT)0x80041319L;
const HRESULT kInvalidName = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
const HRESULT kPathNotFound = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
const HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kLogonFailure = HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);

// One registration: the program's own definition with some values changed.
struct Definition : TaskDefinition {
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

std::wstring Quoted(const std::wstring& text)
{
    std::wstring quoted = L"'";
    for (wchar_t c : text) quoted += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    return quoted + L"'";
}

// The same registration as PowerShell statements against "Schedule.Service"; prints the HRESULT.
std::wstring PowerShellCase(const Definition& d)
{
    std::wstring s = L"try {\n";
    s += L"  $s = New-Object -ComObject Schedule.Service; $s.Connect(); $f = $s.GetFolder('\\'); $d = $s.NewTask(0)\n";
    s += L"  $d.Principal.LogonType = 3\n";
    if (!d.deleteAfter.empty()) s += L"  $d.Settings.DeleteExpiredTaskAfter = " + Quoted(d.deleteAfter) + L"\n";
    if (!d.settingsLimit.empty()) s += L"  $d.Settings.ExecutionTimeLimit = " + Quoted(d.settingsLimit) + L"\n";
    s += L"  $t = $d.Triggers.Create(1)\n";
    if (!d.start.empty()) s += L"  $t.StartBoundary = " + Quoted(d.start) + L"\n";
    if (!d.end.empty()) s += L"  $t.EndBoundary = " + Quoted(d.end) + L"\n";
    if (!d.triggerLimit.empty()) s += L"  $t.ExecutionTimeLimit = " + Quoted(d.triggerLimit) + L"\n";
    s += L"  $a = $d.Actions.Create(0)\n";
    if (!d.path.empty()) s += L"  $a.Path = " + Quoted(d.path) + L"\n";
    s += L"  $a.Arguments = " + Quoted(d.arguments) + L"\n";
    s += L"  [void]$f.RegisterTaskDefinition(" + Quoted(d.name) + L", $d, " + std::to_wstring(d.flags) + L", $null, " +
         (d.password.empty() ? L"$null" : Quoted(d.password)) + L", " + std::to_wstring(d.logonType) + L", $null)\n";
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
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));
    for (const Case& c : Cases()) {
        Definition d = c.definition;
        if (c.expected != kFileNotFound) DeleteFileW((scheduler.Folder() + L"\\" + d.name + L".xml").c_str());
        EXPECT_EQ(c.expected, RegisterTaskThroughCom(d)) << c.what;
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
    for (const Case& c : cases) script += PowerShellCase(c.definition);
    WriteTextFile(folder + L"checks.ps1", ("\xEF\xBB\xBF" + ToUtf8(script)).c_str());
    std::wstring output = folder + L"checks.out";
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
    ASSERT_EQ(cases.size(), lines.size()) << text;
    for (size_t i = 0; i < cases.size(); ++i) {
        char expected[16];
        snprintf(expected, sizeof(expected), "0x%08lX", (unsigned long)cases[i].expected);
        EXPECT_EQ(expected, lines[i]) << cases[i].what;
    }
    ui::RemoveTree(folder.substr(0, folder.size() - 1));
}
