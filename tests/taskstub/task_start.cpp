#include "task_start.h"

#include <cstdio>
#include <vector>

#include "taskstub_client.h"

static const wchar_t ON_BATTERY_MARKER[] = L"\\on-battery";
static const DWORD SCHED_S_TASK_TERMINATED_STUB = 0x00041306;

static std::wstring MarkerPath(const wchar_t* dir)
{
    return std::wstring(dir) + ON_BATTERY_MARKER;
}

bool TaskStubSetOnBattery(const wchar_t* dir, bool onBattery)
{
    std::wstring path = MarkerPath(dir);
    if (!onBattery) return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool TaskStubOnBattery(const wchar_t* dir)
{
    return GetFileAttributesW(MarkerPath(dir).c_str()) != INVALID_FILE_ATTRIBUTES;
}

static std::wstring Expand(const std::wstring& text)
{
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0) return text;
    std::vector<wchar_t> out(needed + 1);
    ExpandEnvironmentStringsW(text.c_str(), out.data(), needed + 1);
    return out.data();
}

static bool ReadField(const wchar_t* xml, const wchar_t* path, std::wstring* value)
{
    static wchar_t text[8192];
    if (!XmlElementText(xml, path, text, 8192)) return false;
    *value = text;
    return true;
}

// The service reads a missing boolean as its default.
static bool ReadBool(const wchar_t* xml, const wchar_t* path, bool fallback)
{
    std::wstring value;
    if (!ReadField(xml, path, &value)) return fallback;
    return value == L"true" || value == L"1";
}

static ULONGLONG Ticks(const SYSTEMTIME& time)
{
    FILETIME file = {};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// "2035-03-10T17:15:00" is local time; with "Z" it is UTC. Other offsets are not written by anyone here.
static bool BoundaryHasPassed(const std::wstring& boundary)
{
    SYSTEMTIME at = {};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (swscanf(boundary.c_str(), L"%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    at.wYear = static_cast<WORD>(year);
    at.wMonth = static_cast<WORD>(month);
    at.wDay = static_cast<WORD>(day);
    at.wHour = static_cast<WORD>(hour);
    at.wMinute = static_cast<WORD>(minute);
    at.wSecond = static_cast<WORD>(second);
    SYSTEMTIME now = {};
    if (!boundary.empty() && boundary.back() == L'Z')
        GetSystemTime(&now);
    else
        GetLocalTime(&now);
    return Ticks(now) > Ticks(at);
}

static std::wstring WithoutQuotes(const std::wstring& path)
{
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') return path.substr(1, path.size() - 2);
    return path;
}

HRESULT TaskStubPlanStart(const wchar_t* dir, const wchar_t* name, TaskStartPlan* plan)
{
    static wchar_t xml[64 * 1024];
    if (!ReadTaskRecord(dir, name, xml, 64 * 1024)) return SCHED_E_TASK_NOT_FOUND_STUB;
    if (!ReadBool(xml, L"Settings/Enabled", true)) return SCHED_E_TASK_DISABLED_STUB;
    std::wstring end;
    if (ReadField(xml, L"Triggers/TimeTrigger/EndBoundary", &end) && BoundaryHasPassed(end))
        return SCHED_E_PAST_END_BOUNDARY_STUB;
    if (TaskStubOnBattery(dir) && ReadBool(xml, L"Settings/DisallowStartIfOnBatteries", true))
        return SCHED_E_REFUSED_ON_BATTERY_STUB;
    std::wstring path, arguments, folder;
    if (!ReadField(xml, L"Actions/Exec/Command", &path)) return SCHED_E_TASK_NOT_FOUND_STUB;
    ReadField(xml, L"Actions/Exec/Arguments", &arguments);
    ReadField(xml, L"Actions/Exec/WorkingDirectory", &folder);
    plan->program = Expand(WithoutQuotes(path));
    arguments = Expand(arguments);
    plan->commandLine = L"\"" + plan->program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    if (folder.empty()) {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        plan->workingDirectory = system;
    } else {
        plan->workingDirectory = Expand(WithoutQuotes(folder));
    }
    return S_OK;
}

struct CloseTarget {
    DWORD processId;
    int closed;
};

static BOOL CALLBACK PostCloseToWindow(HWND window, LPARAM context)
{
    CloseTarget* target = reinterpret_cast<CloseTarget*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == target->processId && PostMessageW(window, WM_CLOSE, 0, 0)) ++target->closed;
    return TRUE;
}

bool TaskStubEndTask(DWORD processId, HANDLE process, DWORD graceMs)
{
    CloseTarget target = {processId, 0};
    EnumWindows(PostCloseToWindow, reinterpret_cast<LPARAM>(&target));
    if (WaitForSingleObject(process, graceMs) == WAIT_OBJECT_0) return true;
    TerminateProcess(process, SCHED_S_TASK_TERMINATED_STUB);
    WaitForSingleObject(process, graceMs);
    return false;
}
