// Test-only stand-in for Windows PowerShell and PowerShell 7 at their fixed paths.
// It appends its command line, and what console it has, as one line to
// %TASKSTUB_DIR%\powershell-calls.txt. With PWSH_STUB_REGISTER=1 it then does what the script
// given by -FILE would do: it reads the task's values from the script's lines and registers the
// task through "Schedule.Service" (the Task Scheduler stand-in in the tests). PWSH_STUB_DELAY_MS
// makes it start that much later, as a slow PowerShell start does.
#include <windows.h>
#include <taskschd.h>

#include <string>
#include <vector>

// The zeroed buffer makes a variable that is not set read as "".
static std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024] = {};
    GetEnvironmentVariableW(name, value, 1024);
    return value;
}

static void RecordCall()
{
    std::wstring line = GetCommandLineW();
    // Started with CREATE_NO_WINDOW, a console program has a console but no window for it.
    DWORD mode = 0;
    // The window is tested first because a console that has one would pass the mode test as well.
    // GetConsoleMode succeeds only on a console handle, which is how a console without a window is
    // recognized.
    if (GetConsoleWindow())
        line += L"\t[console window]\r\n";
    else if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        line += L"\t[console without window]\r\n";
    else
        line += L"\t[no console]\r\n";
    std::wstring path = Environment(L"TASKSTUB_DIR") + L"\\powershell-calls.txt";
    // With append access alone, each write lands at the end of the file, and the sharing flags let
    // several processes add their lines. The text is raw UTF-16 without a byte order mark.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              0, NULL);
    DWORD written = 0;
    WriteFile(file, line.c_str(), (DWORD)(line.size() * sizeof(wchar_t)), &written, NULL);
    CloseHandle(file);
}

// Finds the argument after -FILE, in any letter case. The last match wins, and the result is ""
// when there is none.
static std::wstring ScriptPath()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring path;
    for (int i = 0; i + 1 < count; ++i)
        if (lstrcmpiW(args[i], L"-FILE") == 0) path = args[i + 1];
    LocalFree(args);
    return path;
}

// Reads the script as UTF-8 and splits it at CR LF pairs; a lone line feed stays inside its line.
// A file that cannot be opened gives no lines.
static std::vector<std::wstring> ScriptLines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string bytes(GetFileSize(file, NULL), '\0');
    DWORD read = 0;
    ReadFile(file, &bytes[0], (DWORD)bytes.size(), &read, NULL);
    CloseHandle(file);
    // A byte order mark left in place would become the first character of the first line, and no
    // prefix would match there.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    int count = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), NULL, 0);
    std::wstring text(count, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &text[0], count);
    size_t start = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // The text after the last line break counts as a line too, even when it is empty.
    lines.push_back(text.substr(start));
    return lines;
}

// The value of a line `prefix"...."` or `prefix'....'`, undoing PowerShell's escapes.
static std::wstring Literal(const std::vector<std::wstring>& lines, const std::wstring& prefix)
{
    for (const std::wstring& line : lines) {
        // The first line that starts with the prefix wins, and letter case counts.
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        // Drops the quote after the prefix and the last character of the line, so the closing
        // quote must end the line. With a prefix of 7 characters and a line of 12, the body is the
        // 3 characters from index 8.
        std::wstring body = line.substr(prefix.size() + 1, line.size() - prefix.size() - 2);
        std::wstring value;
        bool single = line[prefix.size()] == L'\'';
        for (size_t i = 0; i < body.size(); ++i) {
            // In double quotes a backtick is dropped and the next character kept, so `$ gives $.
            // In single quotes a doubled quote gives one, so it''s gives it's; PowerShell also
            // takes the curly forms U+2018 to U+201B as single quotes, hence the range.
            if (!single && body[i] == L'`' && i + 1 < body.size()) ++i;
            else if (single && i + 1 < body.size() && body[i + 1] == body[i] &&
                     (body[i] == L'\'' || (body[i] >= 0x2018 && body[i] <= 0x201B))) ++i;
            value += body[i];
        }
        return value;
    }
    return L"";
}

// The name is the first argument of the registration call, alone on the line after it. Cutting one
// character in front and two behind removes the quotes and the comma: "abc", gives abc. Escapes
// are not undone here.
static std::wstring TaskName(const std::vector<std::wstring>& lines)
{
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == L"$rootFolder.RegisterTaskDefinition(") return lines[i + 1].substr(1, lines[i + 1].size() - 3);
    return L"";
}

// Turns a result into a bool so that Register can chain its COM calls with && and stop at the
// first failure.
static bool Put(HRESULT hr) { return SUCCEEDED(hr); }

static bool Register(const std::vector<std::wstring>& lines)
{
    const CLSID scheduler = {0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};
    ITaskService* service = NULL;
    if (FAILED(CoCreateInstance(scheduler, NULL, CLSCTX_INPROC_SERVER, IID_ITaskService, (void**)&service)))
        return false;
    // An empty VARIANT makes Connect use the local computer and the current user. It owns no
    // memory, so it needs no clearing.
    VARIANT empty;
    VariantInit(&empty);
    // All pointers start as NULL so that the cleanup can tell which objects were obtained,
    // wherever the chain stopped.
    ITaskFolder* folder = NULL;
    ITaskDefinition* definition = NULL;
    ITriggerCollection* triggers = NULL;
    ITrigger* trigger = NULL;
    ITimeTrigger* timeTrigger = NULL;
    IActionCollection* actions = NULL;
    IAction* action = NULL;
    IExecAction* exec = NULL;
    IRegisteredTask* task = NULL;
    BSTR root = SysAllocString(L"\\");
    // Literal compares letter case, so these prefixes must be spelled exactly as in the script,
    // including $action in one and $Action in the other. A line that is not found gives an empty
    // string.
    BSTR start = SysAllocString(Literal(lines, L"$startTime = ").c_str());
    BSTR end = SysAllocString(Literal(lines, L"$endTime = ").c_str());
    BSTR path = SysAllocString(Literal(lines, L"$action.Path = ").c_str());
    BSTR arguments = SysAllocString(Literal(lines, L"$Action.Arguments = ").c_str());
    BSTR name = SysAllocString(TaskName(lines).c_str());
    // Each step uses objects from the steps before it, so the order is fixed. Registration comes
    // last: a failure earlier leaves no task behind.
    bool ok = Put(service->Connect(empty, empty, empty, empty)) && Put(service->GetFolder(root, &folder)) &&
              Put(service->NewTask(0, &definition)) && Put(definition->get_Triggers(&triggers)) &&
              Put(triggers->Create(TASK_TRIGGER_TIME, &trigger)) &&
              Put(trigger->QueryInterface(IID_ITimeTrigger, (void**)&timeTrigger)) &&
              Put(timeTrigger->put_StartBoundary(start)) && Put(timeTrigger->put_EndBoundary(end)) &&
              Put(definition->get_Actions(&actions)) && Put(actions->Create(TASK_ACTION_EXEC, &action)) &&
              Put(action->QueryInterface(IID_IExecAction, (void**)&exec)) && Put(exec->put_Path(path)) &&
              Put(exec->put_Arguments(arguments)) &&
              Put(folder->RegisterTaskDefinition(name, definition, TASK_CREATE_OR_UPDATE, empty, empty,
                                                 TASK_LOGON_INTERACTIVE_TOKEN, empty, &task));
    // Released in the reverse order of their creation, on success and failure alike.
    IUnknown* all[] = {task, exec, action, actions, timeTrigger, trigger, triggers, definition, folder, service};
    for (IUnknown* object : all)
        if (object) object->Release();
    // The COM methods only borrow these strings, so they are freed here whether or not they were
    // used.
    BSTR texts[] = {root, start, end, path, arguments, name};
    for (BSTR text : texts) SysFreeString(text);
    return ok;
}

int wmain()
{
    // The delay comes before the call is recorded, so the line in the file appears late as well.
    Sleep((DWORD)_wtoi(Environment(L"PWSH_STUB_DELAY_MS").c_str()));
    RecordCall();
    if (Environment(L"PWSH_STUB_REGISTER") != L"1") return 0;
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    // Register has released all its COM objects by the time it returns, as it must before
    // CoUninitialize.
    bool ok = Register(ScriptLines(ScriptPath()));
    CoUninitialize();
    return ok ? 0 : 1;
}
