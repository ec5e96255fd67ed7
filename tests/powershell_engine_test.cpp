// The PowerShell script as real PowerShell 7 reads and runs it: PowerShell's own parser finds no
// error and no variable or sub-expression that a value could have brought in, and the
// "Schedule.Service" double records exactly the task that was asked for. All scripts of a test go
// through one PowerShell run.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/alert_text.h"
#include "app/app_state.h"
#include "harness/calendar_app.h"
#include "linux_pwsh.h"
#include "schedule/alert_arguments.h"
#include "schedule/alert_scripts.h"
#include "scripts/script_runner.h"

namespace {

// What a script should make the double record, and where it lies.
struct ScriptCase {
    std::wstring label;
    std::wstring script;  // Windows path of the written script
    std::wstring record;  // Windows path of the double's record
    std::wstring programPath;
    std::wstring message;
    // Field name as the double records it, mapped to its exact text. RunAndCheck compares just the
    // fields listed here, in key order, so Action1.Arguments is looked at before Name.
    std::map<std::wstring, std::wstring> expected;
};

// PowerShell accepts the curly apostrophe U+2019 as a single quote, so this name could end a
// single-quoted string in two ways, besides what it would expand inside double quotes.
const wchar_t HOSTILE_USER[] = L"OFFICE\\O'Brien \x2019$env:TEMP `\"q\" $(x)";

// Puts one blank for one control character, so the length stays the same: "a\r\nb" becomes "a",
// two blanks, "b". U+0085, U+2028 and U+2029 are left as they are.
std::wstring WithBlanksForControls(std::wstring text)
{
    for (wchar_t& c : text)
        if (c < 0x20 || c == 0x7F) c = L' ';
    return text;
}

// Empty pieces are kept, so n separators give n + 1 parts: "a\t\tb" gives "a", "" and "b", and an
// empty line gives one empty part. RunAndCheck relies on this to find result fields by position.
std::vector<std::wstring> Split(const std::wstring& line, wchar_t separator)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (size_t end; (end = line.find(separator, start)) != std::wstring::npos; start = end + 1)
        parts.push_back(line.substr(start, end - start));
    parts.push_back(line.substr(start));
    return parts;
}

std::wstring Utf8ToWide(const std::string& bytes)
{
    // UTF-8 never has fewer bytes than the same text has UTF-16 units (an emoji is 4 bytes and 2
    // units), so a buffer of the byte count is large enough. The resize below then cuts it to the
    // units really written, and to nothing for empty input.
    std::wstring text(bytes.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &text[0], (int)text.size()));
    return text;
}

class PowerShellEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = ui::MakeTempFolder(L"powershell engine");
        SetEnvironmentVariableW(L"ORVANTA_PWSH_RUNNER", (ui::TestFolder() + L"run_pwsh.sh").c_str());
        // g_app outlives a single test, so the date and time that the request is built from are
        // set anew for each one.
        g_app.startDate = Date(2027, 2, 28);
        // The members run year, month, weekday, day, then the time: Wednesday 1 January 2020,
        // 19:45:30.
        g_app.alertTime = SYSTEMTIME{2020, 1, 3, 1, 19, 45, 30, 0};
    }
    // root_ ends with a backslash, so that names can be appended directly; it is cut off here.
    void TearDown() override { ui::RemoveTree(root_.substr(0, root_.size() - 1)); }

    // Writes the script for this program path and message as the program does, moved to a name
    // of its own, and notes what the double must record for it.
    void Write(const std::wstring& label, const std::wstring& programPath, const std::wstring& message)
    {
        wcscpy(g_app.programPathW, programPath.c_str());
        BuildAlertRequest();
        wcscpy(g_request.messageW, message.c_str());
        // A user name may hold quotes and dollar signs; it must arrive as it is too.
        wcscpy(g_request.userIdW, HOSTILE_USER);
        WritePs1Script();
        std::wstring folder = programPath.substr(0, programPath.rfind(L'\\') + 1);
        ScriptCase c;
        c.label = label;
        c.script = root_ + L"case-" + std::to_wstring(cases_.size()) + L".ps1";
        c.record = c.script + L".record";
        ASSERT_TRUE(MoveFileExW((folder + L"scr1.ps1").c_str(), c.script.c_str(), MOVEFILE_REPLACE_EXISTING))
            << "scr1.ps1 not written for " << label;
        c.programPath = programPath;
        c.message = message;
        // The argument text the program asks for carries marks after some "%"; it reads back as typed.
        wchar_t arguments[ALERT_ARGUMENTS_ROOM];
        BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
        wchar_t readBack[ALERT_ARGUMENTS_ROOM];
        wcscpy(readBack, arguments);
        RemoveArgumentMarks(readBack);
        EXPECT_EQ(L"-" + std::wstring(g_request.displayTimeW) + L" -" + WithBlanksForControls(message), readBack)
            << label;
        c.expected = {
            {L"Name", g_request.registeredNameW},
            {L"Flags", L"2"},
            {L"User", L"<null>"},
            {L"Password", L"<null>"},
            {L"Sddl", L"<null>"},
            {L"Description", L"Start Alert at a certain time"},
            {L"Author", L"Orvanta"},
            {L"Principal.LogonType", L"3"},
            {L"Settings.Enabled", L"true"},
            {L"Settings.StartWhenAvailable", L"true"},
            {L"Settings.Hidden", L"false"},
            {L"Settings.DeleteExpiredTaskAfter", L"PT10M"},
            {L"Settings.DisallowStartIfOnBatteries", L"false"},
            {L"Settings.StopIfGoingOnBatteries", L"false"},
            {L"Triggers.Count", L"2"},
            {L"Trigger1.Type", L"1"},
            {L"Trigger1.StartBoundary", g_request.startBoundaryW},
            {L"Trigger1.EndBoundary", g_request.endBoundaryW},
            {L"Trigger1.ExecutionTimeLimit", L""},
            {L"Trigger2.Type", L"9"},
            {L"Trigger2.StartBoundary", g_request.startBoundaryW},
            {L"Trigger2.EndBoundary", g_request.endBoundaryW},
            {L"Trigger2.Enabled", L"true"},
            {L"Trigger2.UserId", HOSTILE_USER},
            {L"Trigger2.Delay", L""},
            {L"Actions.Count", L"1"},
            {L"Action1.Type", L"0"},
            {L"Action1.Path", programPath},
            {L"Action1.Arguments", arguments},
        };
        cases_.push_back(c);
    }

    // Runs every written script in one PowerShell and checks each against what was asked.
    void RunAndCheck()
    {
        std::string list;
        // One line per case: script path, tab, record path. Results are matched to cases by line
        // position, so the order of cases_ must not change after this.
        for (const ScriptCase& c : cases_) list += UnixPath(c.script) + "\t" + UnixPath(c.record) + "\n";
        std::wstring listFile = root_ + L"scripts.txt", results = root_ + L"results.txt";
        WriteTextFile(listFile, list.c_str());
        int code =
            RunLinuxPwsh({L"-NonInteractive", L"-File", FromUtf8(UnixPath(ui::TestFolder() + L"run_scripts.ps1")),
                          FromUtf8(UnixPath(listFile)), FromUtf8(UnixPath(results))},
                         root_ + L"pwsh.log", 300000);
        ASSERT_EQ(0, code) << ReadTextFile(root_ + L"pwsh.log");
        std::vector<std::wstring> lines = Split(Utf8ToWide(ReadTextFile(results)), L'\n');
        int faulty = 0;
        for (size_t i = 0; i < cases_.size(); ++i) {
            const ScriptCase& c = cases_[i];
            // A case without a result line gets an empty list and is reported below as having no
            // result, instead of reading past the end.
            std::vector<std::wstring> result = i < lines.size() ? Split(lines[i], L'\t') : std::vector<std::wstring>();
            // Holds the first problem found. Parse errors come first, and the recorded fields are
            // compared only when the script parsed, expanded nothing and ran without errors.
            std::wstring problem;
            if (result.size() < 5)
                problem = L"no result from PowerShell";
            else if (result[1] != L"0")
                problem = L"parse errors: " + result[1] + L": " + result[4];
            else if (result[2] != L"0")
                problem = L"double-quoted strings that expand: " + result[2];
            else if (result[3] != L"0")
                problem = L"errors while running: " + result[3] + L": " + result[4];
            std::map<std::wstring, std::wstring> record = ReadDoubleRecord(c.record, L"<null>");
            for (const auto& field : c.expected) {
                if (!problem.empty()) break;
                auto found = record.find(field.first);
                std::wstring got = found == record.end() ? L"<absent>" : found->second;
                if (got != field.second) problem = field.first + L" is [" + got + L"], asked [" + field.second + L"]";
            }
            // The count goes up only for a faulty case, because && stops before it otherwise. The
            // first 8 are printed in full; with 12 faulty ones, the last check still reports 12.
            if (!problem.empty() && faulty++ < 8)
                ADD_FAILURE() << ToUtf8(c.label) << ": " << ToUtf8(problem) << "\n  message [" << ToUtf8(c.message)
                              << "]\n  program [" << ToUtf8(c.programPath) << "]";
        }
        EXPECT_EQ(0, faulty) << "of " << cases_.size() << " scripts";
    }

    std::wstring root_;
    // Filled by Write and read by RunAndCheck. Googletest makes a new fixture object for each
    // test, so it starts empty.
    std::vector<ScriptCase> cases_;
};

}  // namespace

TEST_F(PowerShellEngine, HardAndRandomMessagesArriveExactly)
{
    const std::wstring program = root_ + L"Calendar.exe";
    // Some literals are split because a \x escape takes in every hex digit that follows: \x2018
    // directly before "curly" would be read as \x2018c.
    const wchar_t* hard[] = {
        L"$(calc)",
        L"${env:PATH}",
        L"`$x",
        L"$x $HOME $null $true",
        L"\"quoted\"",
        L"'single'",
        L"\x2018"
        L"curly\x2019 \x201C"
        L"double\x201D \x201E"
        L"low\x201C \x201A\x201B\x201F",
        L"trailing backtick`",
        L"@\"",
        L"\"@",
        L"@'\r\n'@",
        L"; & | > < ( ) { }",
        L"# not a comment",
        L"<# block #>",
        L"\x0391\x03BB\x03AD\x03C1\x03C4 \x03B5\x03B4\x03CE",
        L"\x6F22\x5B57\x304B\x306A \xD55C\xAE00",
        L"\xD83D\xDD14 \xD83D\xDE00\xD83C\xDF82",
        L"",
        L"a\r\nb\rc\nd\te\x01\x1F\x7F",
        L"x\x2028y\x2029z\x0085w",
        L"\"; Remove-Item x; \"",
        L"`\"; exit 1; \"",
        L"`\"; Remove-Item x; \"",
        L"\"\r\nWScript.Quit 1 '",
        L"-2027 01 01 00:00:00 -nested",
        L"12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345",
        L"$$$$`````\"\"\"\x201C\x201D''\x2019\x2019",
    };
    int i = 0;
    for (const wchar_t* message : hard) Write(L"hard message " + std::to_wstring(i++), program, message);

    // The fixed seed repeats the same messages on every run with the same standard library, so a
    // number in a failure label can be found again. An added or removed draw changes the messages
    // after it.
    std::mt19937 random(20261216);
    const std::wstring alphabet =
        L" \"'`$%&|<>^()_-:;,.!?=+*/\\#@~[]{}aZ09\t\r\n\x00E9\x0391\x0416\x6F22\x201C\x201D\x201E\x2018\x2019\x201A"
        L"\x201B\x2028\x007F";
    for (int n = 0; n < 1000; ++n) {
        std::wstring message;
        // The length is drawn once and counts UTF-16 units; 0 gives an empty message.
        for (int length = std::uniform_int_distribution<int>(0, 95)(random); length > 0; --length) {
            // The upper bound is included, so pick can be one past the last character of the
            // alphabet.
            size_t pick = std::uniform_int_distribution<size_t>(0, alphabet.size())(random);
            // The last pick stands for an emoji: a surrogate pair, two of the edit's 95 characters.
            if (pick == alphabet.size() && length >= 2) {
                message += L"\xD83D\xDD14";
                // Counts the second half of the pair: with 5 units left, the emoji and the loop's
                // own step leave 3.
                --length;
            } else {
                // The remainder matters when the emoji is picked with one unit left: the index
                // wraps to 0, a blank, so no pair is cut in half.
                message += alphabet[pick % alphabet.size()];
            }
        }
        Write(L"random message " + std::to_wstring(n), program, message);
    }
    RunAndCheck();
}

TEST_F(PowerShellEngine, ProgramFoldersAndNamesArriveExactly)
{
    // These have to be valid Windows file names, which rules out the straight double quote; the
    // curly ones take its place.
    const wchar_t* names[] = {
        L"dollar $x $(calc) ${y}",
        L"back`tick`",
        L"it's",
        L"it\x2019s \x2018q\x2019",
        L"100% %PATH%",
        L"Tom & Jerry",
        L"#hash",
        L"  blanks  inside",
        L"\x00E9t\x00E9 \x0416 \x6F22\x5B57 \xD83D\xDD14",
        L"\x201C"
        L"double\x201D \x201E",
    };
    int i = 0;
    for (const wchar_t* name : names) {
        std::wstring folder = root_ + name + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL)) << i;
        // Each name is tried twice: as the folder of the program, and below as the program's own
        // name directly in root_.
        Write(L"folder " + std::to_wstring(i), folder + L"Calendar.exe", L"Folder test");
        Write(L"program name " + std::to_wstring(i), root_ + name + L".exe", L"Name test");
        ++i;
    }
    std::wstring deep = root_;
    // Each round adds 64 characters: 60 letters, three special ones and the backslash. From a root
    // of 50 the lengths are 114, 178, 242 and 306, where it stops, having reached 300. Each level
    // is created before the one inside it.
    while (deep.size() < MAX_PATH + 40) {
        deep += std::wstring(60, L'd') + L"$`'\\";
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), NULL));
    }
    Write(L"folder longer than MAX_PATH", deep + L"Calendar.exe", L"Deep");
    RunAndCheck();
}
