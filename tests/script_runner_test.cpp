// Writing the script files, starting them per method, and removing them: in this process, with
// the PowerShell and Task Scheduler stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "harness/import_table.h"
#include "common/system_paths.h"
#include "schedule/alert_request.h"
#include "schedule/alert_scripts.h"
#include "scripts/script_runner.h"
#include "settings/schedule_method.h"

class ScriptRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = ui::MakeTempFolder(L"script runner \x00E9t\x00E9");  // blanks and non-ASCII in the path
        wcscpy(g_app.programPathW, (folder_ + L"Calendar.exe").c_str());
        wcscpy(g_app.iniPath, (folder_ + texts::INI_NAME).c_str());
        g_app.startDate = Date(2026, 12, 24);
        g_app.alertTime = SYSTEMTIME{2020, 1, 3, 1, 18, 0, 0, 0};
        BuildAlertRequest();
        SetMessage(L"B\x00FCy \x201C"
                   L"bread\x201D \"now\" $5");
    }
    void TearDown() override { ui::RemoveTree(folder_.substr(0, folder_.size() - 1)); }

    static void SetMessage(const wchar_t* message) { wcscpy(g_request.messageW, message); }

    std::string Bytes(const wchar_t* name) { return ReadTextFile(folder_ + name); }
    bool Exists(const wchar_t* name) { return GetFileAttributesW((folder_ + name).c_str()) != INVALID_FILE_ATTRIBUTES; }

    // Runs fn on a UI thread of its own and returns the message box it shows (closing it). The
    // first box of a process can take seconds to come on a busy machine: a box that is expected is
    // waited for long, which costs nothing when it comes at once.
    ui::MessageBoxInfo BoxOf(const std::function<void()>& fn)
    {
        ui::MessageBoxInfo box;
        ui::UiThread thread(fn);
        EXPECT_TRUE(ui::WaitForMessageBox(GetCurrentProcessId(), &box, 60000));
        ui::CloseMessageBox(box);
        EXPECT_TRUE(thread.Join());
        return box;
    }

    std::wstring folder_;
};

static std::wstring Utf16(const std::string& bytes)
{
    return std::wstring((const wchar_t*)bytes.data(), bytes.size() / 2);
}

static std::wstring Utf8(const std::string& bytes)
{
    std::wstring text(bytes.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &text[0], (int)text.size()));
    return text;
}

static std::wstring LineStarting(const std::wstring& text, const std::wstring& start)
{
    size_t at = text.find(L"\r\n" + start);
    if (at == std::wstring::npos) return L"<none>";
    return text.substr(at + 2, text.find(L"\r\n", at + 2) - at - 2);
}

TEST_F(ScriptRunner, VbsFileIsUtf16WithByteOrderMark)
{
    WriteVbsScript();
    std::string bytes = Bytes(L"scr1.vbs");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
    std::wstring text = Utf16(bytes.substr(2));
    EXPECT_EQ(53, std::count(text.begin(), text.end(), L'\n'));
    EXPECT_EQ(std::wstring::npos, text.find(L"\n\n"));
    EXPECT_EQ(L"\r\n", text.substr(text.size() - 2));
    EXPECT_EQ(L"Action.Path = \"" + folder_ + L"Calendar.exe\"", LineStarting(text, L"Action.Path"));
    EXPECT_EQ(L"logonTrigger.UserId = \"" + ThisUserAsStored() + L"\"", LineStarting(text, L"logonTrigger.UserId"));
    EXPECT_EQ(L"Action.Arguments = \"-2026 12 24 18:00:00 -B\x00FCy \x201C"
              L"bread\x201D \"\"now\"\" $5\"",
              LineStarting(text, L"Action.Arguments"));
}

TEST_F(ScriptRunner, Ps1FileIsUtf8WithByteOrderMarkAndNoLastLineEnd)
{
    WritePs1Script();
    std::string bytes = Bytes(L"scr1.ps1");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ("\xEF\xBB\xBF", bytes.substr(0, 3));
    EXPECT_EQ(')', bytes.back());
    std::wstring text = Utf8(bytes.substr(3));
    EXPECT_EQ(40, std::count(text.begin(), text.end(), L'\n'));
    EXPECT_EQ(40, std::count(text.begin(), text.end(), L'\r'));
    EXPECT_EQ(L"$action.Path = \"" + folder_ + L"Calendar.exe\"", LineStarting(text, L"$action.Path"));
    EXPECT_EQ(L"$logonTrigger.UserId = '" + ThisUserAsStored() + L"'", LineStarting(text, L"$logonTrigger.UserId"));
    EXPECT_EQ(L"$Action.Arguments = \"-2026 12 24 18:00:00 -B\x00FCy `\x201C"
              L"bread`\x201D `\"now`\" `$5\"",
              LineStarting(text, L"$Action.Arguments"));
}

// The PowerShell script is converted to UTF-8 in slices of 256 characters; a character beyond the
// Basic Multilingual Plane (a surrogate pair) cut at a slice's end would reach the Task Scheduler as
// two U+FFFD. The fixed text and the program's path before the message make its place in the script
// known; a folder name of the right length brings a slice's end within the message's reach.
TEST_F(ScriptRunner, Ps1FileKeepsPairsWholeWhereSlicesEnd)
{
    const size_t SLICE = 256;
    const size_t REACH = 97;                    // the longest filler before a pair in a 99-character message
    const std::wstring bell = L"\xD83D\xDD14";  // U+1F514, outside the Basic Multilingual Plane
    std::wstring folder = folder_;
    auto script = [&](const std::wstring& message) {
        BuildAlertRequest();
        SetMessage(message.c_str());
        EXPECT_EQ(SCRIPT_FILE_WRITTEN, WritePs1Script());
        return Utf8(ReadTextFile(folder + L"scr1.ps1").substr(3));
    };
    auto messageStart = [&]() { return script(L"MARK").find(L"MARK"); };

    size_t toSliceEnd = SLICE - messageStart() % SLICE;
    if (toSliceEnd < 2 || toSliceEnd > REACH) {
        folder += std::wstring((toSliceEnd + SLICE - REACH) % SLICE, L'x') + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
        wcscpy(g_app.programPathW, (folder + L"Calendar.exe").c_str());
    }
    const size_t start = messageStart();
    const size_t sliceEnd = (start / SLICE + 1) * SLICE;  // the first character of the next slice
    ASSERT_TRUE(sliceEnd - start >= 2 && sliceEnd - start <= REACH) << start;

    // The pair ends a slice, straddles two, starts the next one.
    for (size_t first : {sliceEnd - 2, sliceEnd - 1, sliceEnd}) {
        const std::wstring message = std::wstring(first - start, L'a') + bell;
        std::wstring text = script(message);
        EXPECT_EQ(bell, text.substr(first, 2)) << first;
        EXPECT_EQ(L"$Action.Arguments = \"-2026 12 24 18:00:00 -" + message + L"\"",
                  LineStarting(text, L"$Action.Arguments"));
        EXPECT_EQ(std::wstring::npos, text.find(L'\xFFFD')) << first;
    }
}

TEST_F(ScriptRunner, NewFileReplacesAnOlderOneWhole)
{
    std::string old(20000, 'x');
    WriteTextFile(folder_ + L"scr1.vbs", old.c_str());
    WriteVbsScript();
    std::wstring text = Utf16(Bytes(L"scr1.vbs").substr(2));
    EXPECT_EQ(std::wstring::npos, text.find(L"xxx"));
    EXPECT_EQ(L"settings.DeleteExpiredTaskAfter = \"PT10M\"\r\n", text.substr(text.rfind(L"settings.")));
}

// The file cannot be opened, on Windows as on Wine: a folder stands where it would go, or an older
// file is held open by another program that lets others read and delete it but not write. The box
// is shown with MB_TOPMOST, which Wine does not honour, so its flags are read where it is called.
TEST_F(ScriptRunner, FileThatCannotBeOpenedIsReported)
{
    const char OLD_CONTENT[] = "an older script, held open elsewhere\r\n";
    ui::MessageBoxRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    for (const wchar_t* name : {L"scr1.vbs", L"scr1.ps1"}) {
        for (bool folder : {true, false}) {
            SCOPED_TRACE(testing::Message() << (folder ? "folder " : "held file ") << name);
            std::wstring path = folder_ + name;
            HANDLE held = INVALID_HANDLE_VALUE;
            if (folder) {
                ASSERT_TRUE(CreateDirectoryW(path.c_str(), NULL));
            } else {
                WriteTextFile(path, OLD_CONTENT);
                held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                   0, NULL);
                ASSERT_NE(INVALID_HANDLE_VALUE, held);
            }
            ui::MessageBoxInfo box = BoxOf(name[5] == L'v' ? WriteVbsScript : WritePs1Script);
            if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
            EXPECT_EQ(L"Unable to open file.\r\nFilename: " + path, box.text);
            EXPECT_EQ(L"File Access Error", box.caption);
            EXPECT_EQ(NULL, box.owner);
            EXPECT_EQ(32513, box.icon);
            EXPECT_EQ(MB_OK | MB_ICONERROR | MB_TOPMOST, box.flags);
            if (folder) {
                EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
                RemoveDirectoryW(path.c_str());
            } else {
                EXPECT_EQ(OLD_CONTENT, ReadTextFile(path)) << "the older file stays as it was";
                DeleteFileW(path.c_str());
            }
        }
    }
}

// A disk that fills up while the script is written: the first write (the byte-order mark) goes
// through, the next one fails as a full disk does.
static int g_writesBeforeDiskFull;
static BOOL WINAPI WriteFileOnFullDisk(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                                       LPOVERLAPPED overlapped)
{
    if (g_writesBeforeDiskFull-- > 0) return WriteFile(file, bytes, count, written, overlapped);
    if (written) *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(ScriptRunner, ScriptNotWrittenWholeIsReportedAndRemoved)
{
    for (const wchar_t* name : {L"scr1.vbs", L"scr1.ps1"}) {
        ImportHook hook("kernel32.dll", "WriteFile", (void*)WriteFileOnFullDisk);
        ASSERT_TRUE(hook.Installed());
        g_writesBeforeDiskFull = 1;
        ScriptFileResult result = SCRIPT_FILE_WRITTEN;
        ui::MessageBoxInfo box = BoxOf([&] { result = name[5] == L'v' ? WriteVbsScript() : WritePs1Script(); });
        EXPECT_EQ(SCRIPT_FILE_WRITE_FAILED, result);
        EXPECT_EQ(L"Unable to write file.\r\nFilename: " + folder_ + name, box.text);
        EXPECT_EQ(L"File Access Error", box.caption);
        EXPECT_EQ(NULL, box.owner);
        EXPECT_EQ(32513, box.icon);
        EXPECT_FALSE(Exists(name)) << "the part written is removed";
    }
}

TEST_F(ScriptRunner, DeleteScriptsRemovesBothWhereTheyAre)
{
    WriteVbsScript();
    WritePs1Script();
    EXPECT_EQ(1, DeleteScripts());
    EXPECT_FALSE(Exists(L"scr1.vbs"));
    EXPECT_FALSE(Exists(L"scr1.ps1"));
    EXPECT_EQ(1, DeleteScripts());
}

static std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// Each PowerShell method starts its command hidden, every program by its full path in the folders
// the system reports; the process and what it starts are followed.
TEST_F(ScriptRunner, PowerShellCommandLinesPerMethod)
{
    StandInScheduler scheduler;
    PowerShellStandIns powershell(true, false);
    CmdStandIn cmd;
    ASSERT_TRUE(powershell.Ok());
    ASSERT_TRUE(cmd.Ok());
    const std::wstring script = L"\"" + folder_ + L"SCR1.PS1\"";
    const std::wstring ps5 = SystemFolder() + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
    const std::wstring ps5Command = ps5 + L" -ExecutionPolicy Bypass -WindowStyle Hidden -FILE " + script;
    const std::wstring ps7Command =
        L"\"C:\\Program Files\\PowerShell\\7\\pwsh.exe\" -ExecutionPolicy Bypass -WindowStyle Hidden -FILE " + script;
    const std::wstring cmdCall = L"\"" + SystemFolder() + L"\\cmd.exe\" /D /V:OFF /C " + ps5Command + L"\t" + ps5 +
                                 L"\t" + folder_.substr(0, folder_.size() - 1);
    const struct {
        ScheduleMethod method;
        std::wstring command;
        std::wstring cmdCall;  // "" when cmd is not started
    } cases[] = {
        {METHOD_PS1, ps5Command, cmdCall},
        {METHOD_PS1_KEEP, ps5Command, cmdCall},
        {METHOD_PS7, ps7Command, L""},
        {METHOD_PS7_KEEP, ps7Command, L""},
    };
    size_t calls = 0, cmdCalls = 0;
    for (const auto& c : cases) {
        g_app.method = c.method;
        ScriptProcess started;
        ASSERT_EQ(1, RunScript(g_app.method, &started)) << c.method;
        EXPECT_TRUE(ui::WaitUntil([&] { return ScriptProcessesEnded(started); })) << c.method;
        CloseScriptProcess(&started);
        std::vector<std::wstring> recorded = powershell.Calls(scheduler);
        ASSERT_EQ(++calls, recorded.size()) << c.method;
        EXPECT_EQ(c.command + L"\t[console without window]", recorded.back()) << c.method;
        std::vector<std::wstring> throughCmd = CmdCalls(scheduler);
        if (!c.cmdCall.empty()) ++cmdCalls;
        ASSERT_EQ(cmdCalls, throughCmd.size()) << c.method;
        if (!c.cmdCall.empty()) {
            EXPECT_EQ(c.cmdCall, throughCmd.back()) << c.method;
        }
    }
}

TEST_F(ScriptRunner, NothingToRunIsReported)
{
    g_app.mainWindow = CreateWindowW(L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    {
        Pwsh7Presence absent(false);
        g_app.method = METHOD_PS7_KEEP;
        int result = 0;
        ui::MessageBoxInfo box = BoxOf([&] {
            ScriptProcess p;
            result = RunScript(g_app.method, &p);
        });
        EXPECT_EQ(L"PowerShell 7 was not found!\nscheduling aborted!.", box.text);
        EXPECT_EQ(L"PowerShell 7 Scheduling", box.caption);
        EXPECT_EQ(g_app.mainWindow, box.owner);
        EXPECT_EQ(32513, box.icon);
        EXPECT_EQ(SCRIPT_PWSH7_MISSING, result);
        EXPECT_EQ(METHOD_C_COM, g_app.method);
        EXPECT_EQ(1, IniMethod(g_app.iniPath));
    }
    {
        g_app.method = METHOD_C_COM;
        int result = 0;
        ui::MessageBoxInfo box = BoxOf([&] {
            ScriptProcess p;
            result = RunScript(g_app.method, &p);
        });
        EXPECT_EQ(L"Unknown schedule Mode in INI file,\ndelete or fix.", box.text);
        EXPECT_EQ(L"Unknown Method", box.caption);
        EXPECT_EQ(g_app.mainWindow, box.owner);
        EXPECT_EQ(-1, result);
    }
    {
        Pwsh7Presence folderOnly(true);  // counts as installed, but a folder does not start
        g_app.method = METHOD_PS7;
        int result = 0;
        ui::MessageBoxInfo box = BoxOf([&] {
            ScriptProcess p;
            result = RunScript(g_app.method, &p);
        });
        EXPECT_EQ(
            L"\"C:\\Program Files\\PowerShell\\7\\pwsh.exe\" -ExecutionPolicy Bypass -WindowStyle Hidden -FILE \"" +
                folder_ + L"SCR1.PS1\"",
            box.text);
        EXPECT_EQ(L"Failed CreateProcess", box.caption);
        EXPECT_EQ(NULL, box.owner);
        EXPECT_EQ(-1, result);
        EXPECT_EQ(METHOD_PS7, g_app.method);
    }
    DestroyWindow(g_app.mainWindow);
}

// Nothing cuts a long folder: the script is written, started and removed there all the same.
TEST_F(ScriptRunner, FolderLongerThanMaxPath)
{
    std::wstring deep = folder_;
    while (deep.size() < 300) {
        deep += std::wstring(60, L'd') + L"\\";
        CreateDirectoryW(deep.c_str(), NULL);
    }
    wcscpy(g_app.programPathW, (deep + L"Calendar.exe").c_str());
    StandInScheduler scheduler;
    PowerShellStandIns powershell(false, false);
    WritePs1Script();
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((deep + L"scr1.ps1").c_str()));
    g_app.method = METHOD_PS1;
    ScriptProcess started;
    ASSERT_EQ(1, RunScript(g_app.method, &started));
    EXPECT_TRUE(ui::WaitUntil([&] { return ScriptProcessesEnded(started); }));
    CloseScriptProcess(&started);
    std::vector<std::wstring> calls = powershell.Calls(scheduler);
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(std::wstring::npos, calls[0].find(L"-FILE \"" + deep + L"SCR1.PS1\""));
    DeleteScripts();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((deep + L"scr1.ps1").c_str()));
}

static UINT systemFolderAnswer = 0;  // what the replaced GetSystemDirectoryW answers

static UINT WINAPI UnknownSystemFolder(LPWSTR buffer, UINT size)
{
    if (size) buffer[0] = L'\0';
    return systemFolderAnswer;
}

// The system folder cannot be had (no answer, or one longer than any path): a full path is made of
// nothing, so the command starts nothing, not a program of that name wherever a search finds one.
TEST_F(ScriptRunner, SystemFolderThatCannotBeHadStartsNothing)
{
    StandInScheduler scheduler;
    PowerShellStandIns powershell(false, true);
    CmdStandIn cmd;
    ASSERT_TRUE(powershell.Ok());
    ASSERT_TRUE(cmd.Ok());
    const struct {
        ScheduleMethod method;
        UINT answer;
        const wchar_t* command;  // after the empty program's quotes
    } cases[] = {
        {METHOD_VBS, 0, L" /D /V:OFF /c \"\""},
        {METHOD_VBS_KEEP, MAX_PATH + 1, L" /D /V:OFF /c \"\""},
        {METHOD_PS1, 0, L" /D /V:OFF /C  -ExecutionPolicy Bypass"},
        {METHOD_PS1_KEEP, MAX_PATH + 1, L" /D /V:OFF /C  -ExecutionPolicy Bypass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", answer " << c.answer);
        systemFolderAnswer = c.answer;
        wchar_t path[MAX_PATH] = L"unchanged";
        {
            ImportHook hook("kernel32.dll", "GetSystemDirectoryW", (void*)UnknownSystemFolder);
            ASSERT_TRUE(hook.Installed());
            EXPECT_FALSE(SystemFolderPath(L"cmd.exe", path, MAX_PATH));
            g_app.method = c.method;
            int result = 0;
            ui::MessageBoxInfo box = BoxOf([&] {
                ScriptProcess p;
                result = RunScript(g_app.method, &p);
                CloseScriptProcess(&p);
            });
            EXPECT_EQ(L"Failed CreateProcess", box.caption);
            EXPECT_EQ(0u, box.text.find(L"\"\"" + std::wstring(c.command))) << testing::PrintToString(box.text);
            EXPECT_EQ(SCRIPT_NOT_STARTED, result);
        }
        EXPECT_STREQ(L"", path);
        EXPECT_TRUE(CmdCalls(scheduler).empty()) << testing::PrintToString(CmdCalls(scheduler)[0]);
        EXPECT_TRUE(powershell.Calls(scheduler).empty());
    }
}
