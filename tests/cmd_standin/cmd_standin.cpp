// Test-only stand-in for the command interpreter, as "cmd.exe" in the test prefix's system folder
// (the tests swap it in for Wine's own and back). Wine's cmd cannot open a document through its
// file association, so this one does what "cmd /c" does with the program's command lines, by the
// rules that "cmd /?" gives:
//
// - Its own name comes first (quoted or not), then switches; the text after /c is the command. Its quotes are kept only
// when there are exactly two, with
//   no special character (&<>()@^|) and at least one blank between them, and the text between
//   them names an executable file (an existing file with an extension from PATHEXT). Otherwise,
//   when the text starts with a quote, that quote and the last quote are removed.
// - %NAME% is replaced by the variable's value where NAME is set.
// - Outside quotes, ^ takes the next character as it is, and &, |, < and > end the first
//   command.
// - The first word (quotes removed) names what runs: a program (.exe, .com) with the rest of the
//   command as its arguments, waited for, its exit code passed on, as cmd waits for a console
//   program; a .vbs file with the script host stand-in (ORVANTA_VBSHOST), as the file association
//   would run it: cmd then returns at once with 0 and does not wait for the script host, which is
//   a windowed program.
//
// - With delayed expansion on (/V:ON before /c; without a /V: switch, the DelayedExpansion value of
//   "Software\Microsoft\Command Processor", the user's over the machine's), the first command's
//   !NAME! is then replaced by the variable's value, or by nothing, and a lone ! is removed.
//   /V:OFF turns it off whatever the registry says.
// - Without /D before /c, the AutoRun commands of "Software\Microsoft\Command Processor" run first,
//   the machine's and then the user's, each waited for, as cmd runs them.
//
// Each call is appended to %TASKSTUB_DIR%\cmd-calls.txt: the command line, a tab, the program
// or document it found, or "[no document: ...]", a tab and the current folder it was started in.
// CMD_STANDIN_DELAY_MS makes it start that much later.
#include <windows.h>

#include <string>

#include "harness/run_program.h"

static std::wstring Environment(const wchar_t* name)
{
    wchar_t value[4096] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length && length < 4096 ? value : L"";
}

static bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

static bool IsSpecial(wchar_t c)
{
    return wcschr(L"&<>()@^|", c) != NULL;
}

static std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text) c = (wchar_t)(size_t)CharUpperW((LPWSTR)(size_t)c);
    return text;
}

static bool IsExecutableFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || path.find(L'\\', dot) != std::wstring::npos) return false;
    std::wstring extensions = L";" + Upper(Environment(L"PATHEXT")) + L";";
    return extensions.find(L";" + Upper(path.substr(dot)) + L";") != std::wstring::npos;
}

// What the switches before "/c" say: past the program's own name (quoted, or up to the first
// blank), each "/x" with its own value up to a blank or the next "/".
struct Switches {
    bool autoRunSkipped = false;  // /D
    int delayedExpansion = -1;    // /V:ON 1, /V:OFF 0, -1 when there is none
    std::wstring command;         // the text after "/c" and the blanks that follow it; "" without /c
};

static Switches ReadSwitches(const wchar_t* line)
{
    Switches switches;
    std::wstring text = line;
    size_t i = 0;
    if (i < text.size() && text[i] == L'"') {
        i = text.find(L'"', 1);
        i = i == std::wstring::npos ? text.size() : i + 1;
    } else {
        while (i < text.size() && !IsBlank(text[i])) ++i;
    }
    for (;;) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i + 1 >= text.size() || text[i] != L'/') return switches;
        wchar_t name = text[i + 1];
        size_t start = i + 2;
        i = start;
        if (name == L'c' || name == L'C') {
            while (i < text.size() && IsBlank(text[i])) ++i;
            switches.command = text.substr(i);
            return switches;
        }
        while (i < text.size() && !IsBlank(text[i]) && text[i] != L'/') ++i;
        if (name == L'd' || name == L'D') switches.autoRunSkipped = true;
        if (name == L'v' || name == L'V') {
            std::wstring value = Upper(text.substr(start, i - start));
            if (value == L":ON") switches.delayedExpansion = 1;
            if (value == L":OFF") switches.delayedExpansion = 0;
        }
    }
}

static int DelayedExpansionSetting(HKEY root)
{
    DWORD value = 0, size = sizeof(value);
    if (RegGetValueW(root, L"Software\\Microsoft\\Command Processor", L"DelayedExpansion", RRF_RT_REG_DWORD, NULL,
                     &value, &size) != ERROR_SUCCESS)
        return -1;
    return value == 1 ? 1 : 0;
}

static bool DelayedExpansionOn(const wchar_t* line)
{
    int chosen = ReadSwitches(line).delayedExpansion;
    if (chosen >= 0) return chosen == 1;
    int user = DelayedExpansionSetting(HKEY_CURRENT_USER);
    return user >= 0 ? user == 1 : DelayedExpansionSetting(HKEY_LOCAL_MACHINE) == 1;
}

static std::wstring ExpandDelayed(const std::wstring& text)
{
    std::wstring result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'!') {
            result += text[i];
            continue;
        }
        size_t end = text.find(L'!', i + 1);
        if (end == std::wstring::npos) continue;  // a lone ! goes
        std::wstring name = text.substr(i + 1, end - i - 1);
        wchar_t value[4096];
        DWORD length = name.empty() ? 0 : GetEnvironmentVariableW(name.c_str(), value, 4096);
        if (length && length < 4096) result += value;
        i = end;
    }
    return result;
}

static std::wstring ProcessQuotes(const std::wstring& command)
{
    size_t quotes = 0, first = command.find(L'"'), last = command.rfind(L'"');
    for (wchar_t c : command) quotes += c == L'"';
    if (quotes == 2) {
        std::wstring inside = command.substr(first + 1, last - first - 1);
        bool special = false, blank = false;
        for (wchar_t c : inside) {
            special = special || IsSpecial(c);
            blank = blank || IsBlank(c);
        }
        if (!special && blank && IsExecutableFile(inside)) return command;
    }
    if (command.empty() || command[0] != L'"') return command;
    std::wstring stripped = command.substr(1);
    size_t lastQuote = stripped.rfind(L'"');
    if (lastQuote != std::wstring::npos) stripped.erase(lastQuote, 1);
    return stripped;
}

static std::wstring ExpandVariables(const std::wstring& text)
{
    std::wstring result;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t end = text[i] == L'%' ? text.find(L'%', i + 1) : std::wstring::npos;
        if (end != std::wstring::npos && end > i + 1) {
            std::wstring name = text.substr(i + 1, end - i - 1);
            wchar_t value[4096];
            DWORD length = GetEnvironmentVariableW(name.c_str(), value, 4096);
            if (length && length < 4096) {
                result += value;
                i = end;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// The first command: up to an unquoted &, |, < or >, with the carets outside quotes applied.
static std::wstring FirstCommand(const std::wstring& command)
{
    std::wstring first;
    bool quoted = false;
    for (size_t i = 0; i < command.size(); ++i) {
        wchar_t c = command[i];
        if (c == L'"') quoted = !quoted;
        if (!quoted && c == L'^' && i + 1 < command.size()) {
            first += command[++i];
            continue;
        }
        if (!quoted && (c == L'&' || c == L'|' || c == L'<' || c == L'>')) break;
        first += c;
    }
    return first;
}

// The first word of a command, quotes removed.
static std::wstring FirstWord(const std::wstring& command)
{
    std::wstring word;
    bool quoted = false;
    size_t i = 0;
    while (i < command.size() && IsBlank(command[i])) ++i;
    for (; i < command.size(); ++i) {
        if (command[i] == L'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(command[i])) break;
        word += command[i];
    }
    return word;
}

static bool EndsWith(const std::wstring& text, const wchar_t* end)
{
    size_t length = wcslen(end);
    return text.size() > length && Upper(text.substr(text.size() - length)) == end;
}

// Runs the command and returns its exit code.
static int Run(const std::wstring& command)
{
    ui::ProgramRun run = ui::RunProgram(command);
    return run.started ? run.exitCode : 9009;
}

static void RunAutoRun(HKEY root)
{
    wchar_t command[4096] = {};
    DWORD size = sizeof(command) - sizeof(wchar_t);
    if (RegGetValueW(root, L"Software\\Microsoft\\Command Processor", L"AutoRun", RRF_RT_REG_SZ, NULL, command,
                     &size) == ERROR_SUCCESS &&
        command[0])
        Run(command);
}

static void AppendLine(const wchar_t* fileName, const std::wstring& line)
{
    std::wstring path = Environment(L"TASKSTUB_DIR") + L"\\" + fileName;
    HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(file, line.c_str(), (DWORD)(line.size() * sizeof(wchar_t)), &written, NULL);
    CloseHandle(file);
}

static void Record(const std::wstring& document)
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    AppendLine(L"cmd-calls.txt", std::wstring(GetCommandLineW()) + L"\t" + document + L"\t" + folder + L"\r\n");
}

int wmain()
{
    Sleep((DWORD)_wtoi(Environment(L"CMD_STANDIN_DELAY_MS").c_str()));
    if (!ReadSwitches(GetCommandLineW()).autoRunSkipped) {
        RunAutoRun(HKEY_LOCAL_MACHINE);
        RunAutoRun(HKEY_CURRENT_USER);
    }
    std::wstring command = FirstCommand(ExpandVariables(ProcessQuotes(ReadSwitches(GetCommandLineW()).command)));
    if (DelayedExpansionOn(GetCommandLineW())) command = ExpandDelayed(command);
    std::wstring program = FirstWord(command);
    // A program runs with the command's own arguments.
    if (EndsWith(program, L".EXE") || EndsWith(program, L".COM")) {
        Record(program);
        return Run(command);
    }
    DWORD attributes = GetFileAttributesW(program.c_str());
    bool isScript =
        attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWith(program, L".VBS");
    Record(isScript ? program : L"[no document: " + program + L"]");
    if (!isScript) return 9009;  // what cmd answers for a command it cannot find
    if (ui::StartProgram(L"\"" + Environment(L"ORVANTA_VBSHOST") + L"\" \"" + program + L"\"")) return 0;
    // The script host's own record (vbshost-runs.txt) says why a script did nothing; this says it
    // never started.
    AppendLine(L"vbshost-runs.txt",
               program + L"\t[not started: error " + std::to_wstring(GetLastError()) + L"]\r\n");
    return 9009;
}
