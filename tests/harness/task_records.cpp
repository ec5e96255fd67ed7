#include "task_records.h"

#include <vector>

#include "taskstub_client.h"

static std::wstring DllPath()
{
    wchar_t path[MAX_PATH] = {};
    TaskStubDllPath(path, MAX_PATH);
    return path;
}

StandInScheduler::StandInScheduler()
{
    folder_ = ui::MakeTempFolder(L"task-records");
    folder_.pop_back();
    SetEnvironmentVariableW(L"TASKSTUB_DIR", folder_.c_str());
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    std::wstring dll = DllPath();
    // Registered once for the prefix and left so: every test of the run uses the same stand-in.
    ok_ = TaskStubIsRegisteredMachineWide(dll.c_str()) || TaskStubRegisterMachineWide(dll.c_str());
}

StandInScheduler::~StandInScheduler()
{
    SetEnvironmentVariableW(L"TASKSTUB_DIR", NULL);
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    ui::RemoveTree(folder_);
}

bool StandInScheduler::HasTask(const std::wstring& name) const
{
    return GetFileAttributesW((folder_ + L"\\" + name + L".xml").c_str()) != INVALID_FILE_ATTRIBUTES;
}

static std::wstring ReadField(bool (*read)(const wchar_t*, const wchar_t*, wchar_t*, size_t),
                              const std::wstring& folder, const std::wstring& name, const wchar_t* path)
{
    static wchar_t xml[64 * 1024];
    wchar_t text[2048];
    if (!read(folder.c_str(), name.c_str(), xml, 64 * 1024)) return L"<no record>";
    return XmlElementText(xml, path, text, 2048) ? text : L"<absent>";
}

std::wstring StandInScheduler::Field(const std::wstring& name, const wchar_t* path) const
{
    return ReadField(ReadTaskRecord, folder_, name, path);
}

std::wstring StandInScheduler::CallField(const std::wstring& name, const wchar_t* path) const
{
    return ReadField(ReadRegistrationRecord, folder_, name, path);
}

long StandInScheduler::LiveObjects() const
{
    return LiveObjectsInFile(folder_.c_str());
}

void StandInScheduler::FailStep(const wchar_t* stepAndHresult)
{
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", *stepAndHresult ? stepAndHresult : NULL);
}

bool UseWineTaskScheduler()
{
    std::wstring dll = DllPath();
    return !TaskStubIsRegisteredMachineWide(dll.c_str()) || TaskStubUnregisterMachineWide(dll.c_str());
}

int RunAndWait(const std::wstring& commandLine, DWORD timeoutMs)
{
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return -1001;
    DWORD waited = WaitForSingleObject(process.hProcess, timeoutMs);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return waited == WAIT_OBJECT_0 ? (int)code : -1000;
}
