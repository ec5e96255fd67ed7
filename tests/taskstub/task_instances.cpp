#include "task_instances.h"

#include <cstdio>
#include <string>

#include "task_start.h"

static std::wstring InstancesPath(const wchar_t* dir, const wchar_t* name)
{
    return std::wstring(dir) + L"\\" + name + L".running";
}

static std::wstring QueuePath(const wchar_t* dir, const wchar_t* name)
{
    return std::wstring(dir) + L"\\" + name + L".queued";
}

static ULONGLONG CreationTime(HANDLE process)
{
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

static ULONGLONG LocalTicks(const SYSTEMTIME& time)
{
    FILETIME file = {};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

bool TaskStubNoteInstance(const wchar_t* dir, const wchar_t* name, HANDLE process)
{
    char line[96];
    int length = snprintf(line, sizeof(line), "%lu %llu %llu\n", GetProcessId(process), CreationTime(process),
                          LocalTicks(TaskStubNow(dir)));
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

std::vector<TaskStubInstance> TaskStubRunningInstances(const wchar_t* dir, const wchar_t* name)
{
    std::vector<TaskStubInstance> running;
    if (!dir || !dir[0]) return running;
    HANDLE file = CreateFileW(InstancesPath(dir, name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return running;
    static char text[16384];
    DWORD read = 0;
    ReadFile(file, text, sizeof(text) - 1, &read, nullptr);
    CloseHandle(file);
    text[read] = '\0';
    const char* at = text;
    unsigned long id = 0;
    unsigned long long created = 0, startedAt = 0;
    int used = 0;
    while (sscanf(at, "%lu %llu %llu\n%n", &id, &created, &startedAt, &used) == 3) {
        if (StillRuns(id, created)) running.push_back({id, created, startedAt});
        at += used;
    }
    return running;
}

bool TaskStubTaskRunning(const wchar_t* dir, const wchar_t* name)
{
    return !TaskStubRunningInstances(dir, name).empty();
}

void TaskStubForgetInstances(const wchar_t* dir, const wchar_t* name)
{
    DeleteFileW(InstancesPath(dir, name).c_str());
    DeleteFileW(QueuePath(dir, name).c_str());
}

static bool WriteQueued(const wchar_t* dir, const wchar_t* name, int count)
{
    if (count <= 0) return DeleteFileW(QueuePath(dir, name).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    char text[16];
    int length = snprintf(text, sizeof text, "%d", count);
    HANDLE file = CreateFileW(QueuePath(dir, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) && written == (DWORD)length;
    CloseHandle(file);
    return ok;
}

int TaskStubQueuedStarts(const wchar_t* dir, const wchar_t* name)
{
    HANDLE file =
        CreateFileW(QueuePath(dir, name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    char text[16] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof(text) - 1, &read, nullptr);
    CloseHandle(file);
    int count = 0;
    return sscanf(text, "%d", &count) == 1 && count > 0 ? count : 0;
}

bool TaskStubQueueStart(const wchar_t* dir, const wchar_t* name)
{
    return WriteQueued(dir, name, TaskStubQueuedStarts(dir, name) + 1);
}

bool TaskStubTakeQueuedStart(const wchar_t* dir, const wchar_t* name)
{
    int count = TaskStubQueuedStarts(dir, name);
    return count > 0 && WriteQueued(dir, name, count - 1);
}
