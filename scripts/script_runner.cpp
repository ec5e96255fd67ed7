#include "script_runner.h"

#include "script_files.h"
#include "script_text.h"
#include "app/app_state.h"
#include "common/bounded_format.h"
#include "common/program_folder.h"
#include "common/system_paths.h"
#include "settings/schedule_method.h"

const wchar_t VBS_FILE_NAME[] = L"scr1.vbs";
const wchar_t PS1_FILE_NAME[] = L"scr1.ps1";

// The command lines name the files in capitals; Windows file names ignore case.
static const wchar_t VBS_RUN_NAME[] = L"SCR1.VBS";
static const wchar_t PS1_RUN_NAME[] = L"SCR1.PS1";
// Each program is started by its full path in the folder the system reports: a program named
// without a path is looked for in the program's own folder and in the current folder first.
static const wchar_t CMD_SUBPATH[] = L"cmd.exe";
static const wchar_t PS5_SUBPATH[] = L"WindowsPowerShell\\v1.0\\powershell.exe";
// "-ExecutionPolicy Bypass" applies to that one process: the default policy of client Windows
// refuses to run script files at all.
// cmd keeps the quotes around a path only when nothing special stands between them; otherwise it
// removes the first and the last quote of the line. The outer pair is the one it removes, so the
// path stays quoted whatever the folder holds (blanks, &, ^, parentheses).
// /D: no AutoRun command from the registry runs before the script. /V:OFF: "!" in a folder's name
// stays as it is where the registry turns delayed expansion on.
static const wchar_t VBS_COMMAND[] = L"\"%ls\" /D /V:OFF /c \"\"%ls\"\"";
// Windows' own folder holds no blank, so PowerShell's path stands in cmd's line unquoted, as before.
static const wchar_t PS5_COMMAND[] =
    L"\"%ls\" /D /V:OFF /C %ls -ExecutionPolicy Bypass -WindowStyle Hidden -FILE \"%ls\"";
static const wchar_t PS7_COMMAND[] = L"\"%ls\" -ExecutionPolicy Bypass -WindowStyle Hidden -FILE \"%ls\"";

static const size_t PATH_ROOM = PROGRAM_PATH_ROOM + 80;  // the program's folder and a file name
static const size_t COMMAND_ROOM = 1400;  // the fixed parts, two system paths and the longest script path

static const wchar_t OPEN_FAILED_TEXT[] = L"Unable to open file.\r\nFilename: %ls";
static const wchar_t WRITE_FAILED_TEXT[] = L"Unable to write file.\r\nFilename: %ls";
static const wchar_t FILE_ERROR_CAPTION[] = L"File Access Error";
static const char PWSH7_MISSING_TEXT[] = "PowerShell 7 was not found!\nscheduling aborted!.";
static const char PWSH7_MISSING_CAPTION[] = "PowerShell 7 Scheduling";
static const char UNKNOWN_METHOD_TEXT[] = "Unknown schedule Mode in INI file,\ndelete or fix.";
static const char UNKNOWN_METHOD_CAPTION[] = "Unknown Method";
static const wchar_t START_FAILED_CAPTION[] = L"Failed CreateProcess";

static wchar_t scriptText[SCRIPT_ROOM];

static ScriptFileResult WriteScript(const wchar_t* fileName, const ScriptValues& values,
                                    size_t (*build)(const ScriptValues&, wchar_t*, size_t), ScriptEncoding encoding)
{
    size_t length = build(values, scriptText, SCRIPT_ROOM);
    wchar_t path[PATH_ROOM];
    BuildProgramFolderPath(g_app.programPathW, fileName, path, PATH_ROOM);
    ScriptFileResult result = WriteScriptFile(path, scriptText, length, encoding);
    if (result == SCRIPT_FILE_WRITTEN) return result;
    wchar_t text[PATH_ROOM + 40];
    FormatW(text, PATH_ROOM + 40, result == SCRIPT_FILE_NOT_OPENED ? OPEN_FAILED_TEXT : WRITE_FAILED_TEXT, path);
    if (!g_app.quiet) MessageBoxW(NULL, text, FILE_ERROR_CAPTION, MB_OK | MB_ICONERROR | MB_TOPMOST);
    return result;
}

ScriptFileResult WriteVbsScriptFrom(const ScriptValues& values)
{
    return WriteScript(VBS_FILE_NAME, values, BuildVbsScript, SCRIPT_UTF16LE_BOM);
}

ScriptFileResult WritePs1ScriptFrom(const ScriptValues& values)
{
    return WriteScript(PS1_FILE_NAME, values, BuildPs1Script, SCRIPT_UTF8_BOM);
}

// The program and the command line for the method; false when there is none to run, reported
// to the user, with the reason in *notStarted.
static bool ChooseCommand(ScheduleMethod method, wchar_t* program, wchar_t* command, size_t room,
                          ScriptStart* notStarted)
{
    const MethodInfo* row = FindMethod(method);
    if (!row || row->script == SCRIPT_KIND_NONE) {
        if (!g_app.quiet) MessageBoxA(g_app.mainWindow, UNKNOWN_METHOD_TEXT, UNKNOWN_METHOD_CAPTION, MB_OK);
        *notStarted = SCRIPT_NOT_STARTED;
        return false;
    }
    if (row->needsPwsh7 && !IsPwsh7Installed()) {
        if (!g_app.quiet)
            MessageBoxA(g_app.mainWindow, PWSH7_MISSING_TEXT, PWSH7_MISSING_CAPTION, MB_OK | MB_ICONERROR);
        FallBackToComMethod();
        *notStarted = SCRIPT_PWSH7_MISSING;
        return false;
    }
    wchar_t script[PATH_ROOM];
    BuildProgramFolderPath(g_app.programPathW, row->script == SCRIPT_KIND_VBS ? VBS_RUN_NAME : PS1_RUN_NAME, script,
                           PATH_ROOM);
    // A folder the system cannot tell leaves the program's path empty: never a bare name, which
    // Windows would look for beside the program first.
    bool found = false;
    if (row->script == SCRIPT_KIND_VBS) {
        found = SystemFolderPath(CMD_SUBPATH, program, MAX_PATH);
        FormatW(command, room, VBS_COMMAND, program, script);
    } else if (row->needsPwsh7) {
        found = Pwsh7Path(program, MAX_PATH);
        FormatW(command, room, PS7_COMMAND, program, script);
    } else {
        wchar_t powershell[MAX_PATH];
        found = SystemFolderPath(CMD_SUBPATH, program, MAX_PATH);
        found = SystemFolderPath(PS5_SUBPATH, powershell, MAX_PATH) && found;
        FormatW(command, room, PS5_COMMAND, program, powershell, script);
    }
    if (!found) {
        if (!g_app.quiet) MessageBoxW(NULL, command, START_FAILED_CAPTION, MB_OK);
        *notStarted = SCRIPT_NOT_STARTED;
        return false;
    }
    return true;
}

// The process starts suspended so that it is in the job before it can start any other.
// The program is named in full as well, so that nothing about the command line's first word can
// make Windows look for it.
static bool StartInJob(const wchar_t* program, wchar_t* command, ScriptProcess* started)
{
    // In the program's own folder, whatever folder the program was started in; a folder too long
    // to be a current folder gives the system folder instead, where nothing can be put beside it.
    wchar_t folder[PATH_ROOM];
    BuildProgramFolderPath(g_app.programPathW, L"", folder, PATH_ROOM);
    if (wcslen(folder) >= MAX_PATH - 1 && !SystemFolderPath(L"", folder, PATH_ROOM)) return false;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, command, NULL, NULL, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED, NULL, folder,
                        &startup, &process))
        return false;
    started->job = CreateJobObjectW(NULL, NULL);
    // Where the job cannot be had (an older Windows inside another job), the first process alone
    // is followed.
    if (started->job && !AssignProcessToJobObject(started->job, process.hProcess)) {
        CloseHandle(started->job);
        started->job = NULL;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    started->process = process.hProcess;
    return true;
}

ScriptStart RunScript(ScheduleMethod method, ScriptProcess* started)
{
    started->job = NULL;
    started->process = NULL;
    wchar_t program[MAX_PATH] = {};
    wchar_t command[COMMAND_ROOM] = {};
    ScriptStart notStarted = SCRIPT_NOT_STARTED;
    if (!ChooseCommand(method, program, command, COMMAND_ROOM, &notStarted)) return notStarted;
    wchar_t shown[COMMAND_ROOM];
    FormatW(shown, COMMAND_ROOM, L"%ls", command);  // CreateProcessW may change its buffer
    if (StartInJob(program, command, started)) return SCRIPT_STARTED;
    if (!g_app.quiet) MessageBoxW(NULL, shown, START_FAILED_CAPTION, MB_OK);
    return SCRIPT_NOT_STARTED;
}

bool ScriptProcessesEnded(const ScriptProcess& script)
{
    if (script.job) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        if (QueryInformationJobObject(script.job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                      NULL))
            return accounting.ActiveProcesses == 0;
    }
    return !script.process || WaitForSingleObject(script.process, 0) == WAIT_OBJECT_0;
}

void CloseScriptProcess(ScriptProcess* script)
{
    if (script->job) CloseHandle(script->job);
    if (script->process) CloseHandle(script->process);
    script->job = NULL;
    script->process = NULL;
}

static void DeleteIfPresent(const wchar_t* fileName)
{
    wchar_t path[PATH_ROOM];
    BuildProgramFolderPath(g_app.programPathW, fileName, path, PATH_ROOM);
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) DeleteFileW(path);
}

int DeleteScripts()
{
    DeleteIfPresent(VBS_RUN_NAME);
    DeleteIfPresent(PS1_RUN_NAME);
    return 1;
}
