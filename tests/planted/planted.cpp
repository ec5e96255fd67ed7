// Test-only marker program, put under the names of the programs that the calendar starts (cmd.exe,
// powershell.exe, pwsh.exe) where Windows would find them by a search: beside the program and in
// its current folder. It only records that it ran, as a line in %TASKSTUB_DIR%\planted-runs.txt
// (its own path, a tab, its command line), and ends with 1: it never does what the real one does.
#include <windows.h>

#include <string>

int wmain()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(NULL, self, MAX_PATH);
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TASKSTUB_DIR", folder, MAX_PATH);
    std::wstring line = std::wstring(self) + L"\t" + GetCommandLineW() + L"\r\n";
    std::wstring path = std::wstring(folder) + L"\\planted-runs.txt";
    HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(file, line.c_str(), (DWORD)(line.size() * sizeof(wchar_t)), &written, NULL);
    CloseHandle(file);
    return 1;
}
