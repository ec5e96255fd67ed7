/*
 * Appends a line to a text file for each process started for a task, and later reads the lines
 * back to ask whether one of those processes is still alive. Windows may give an ended process's
 * id to a new one, so a line counts only when id and creation time both match. Lines of ended
 * processes stay in place until the whole file is deleted.
 */
#include "task_instances.h"

#include <cstdio>
#include <string>

static std::wstring InstancesPath(const wchar_t* dir, const wchar_t* name)
{
    return std::wstring(dir) + L"\\" + name + L".running";
}

static ULONGLONG CreationTime(HANDLE process)
{
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

bool TaskStubNoteInstance(const wchar_t* dir, const wchar_t* name, HANDLE process)
{
    char line[64];
    int length = snprintf(line, sizeof(line), "%lu %llu\n", GetProcessId(process), CreationTime(process));
    // FILE_APPEND_DATA without general write access puts each write at the end, so earlier
    // instances keep their lines.
    HANDLE file = CreateFileW(InstancesPath(dir, name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr) && written == (DWORD)length;
    CloseHandle(file);
    return ok;
}

// The very process noted, not a later one that has its id, and it has not ended.
static bool StillRuns(DWORD id, ULONGLONG created)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (!process) return false;
    // The wait of zero milliseconds only polls: a process that has ended can still be opened while
    // somebody holds a handle to it.
    bool runs = CreationTime(process) == created && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

bool TaskStubTaskRunning(const wchar_t* dir, const wchar_t* name)
{
    if (!dir[0]) return false;
    HANDLE file = CreateFileW(InstancesPath(dir, name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char text[4096] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof(text) - 1, &read, nullptr);
    CloseHandle(file);
    const char* at = text;
    unsigned long id = 0;
    unsigned long long created = 0;
    int used = 0;
    // %n is not counted in the result, so 2 means both numbers were read; used then leads to the
    // next line.
    while (sscanf(at, "%lu %llu\n%n", &id, &created, &used) == 2) {
        if (StillRuns(id, created)) return true;
        at += used;
    }
    return false;
}

void TaskStubForgetInstances(const wchar_t* dir, const wchar_t* name)
{
    DeleteFileW(InstancesPath(dir, name).c_str());
}
