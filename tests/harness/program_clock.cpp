#include "program_clock.h"

#include <string>

#include "ui.h"

static const DWORD STEP_MS = 25;  // how often the fast clock moves on, by 40 times as much

ProgramClock::ProgramClock(HANDLE process, DWORD processId)
{
    wchar_t name[64];
    TestClockName(processId, name, 64);
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(TestClockShared), name);
    if (!mapping_) return;
    shared_ = (TestClockShared*)MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TestClockShared));
    if (!shared_) return;
    // The program's thread loads the library by its full path; kernel32 lies at the same address
    // in every process.
    std::wstring library = ui::TestFolder() + L"test_clock.dll";
    SIZE_T size = (library.size() + 1) * sizeof(wchar_t);
    void* remote = VirtualAllocEx(process, NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return;
    HANDLE loader = NULL;
    if (WriteProcessMemory(process, remote, library.c_str(), size, NULL)) {
        LPTHREAD_START_ROUTINE load =
            (LPTHREAD_START_ROUTINE)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW");
        loader = CreateRemoteThread(process, NULL, 0, load, remote, 0, NULL);
    }
    DWORD loaded = 0;
    if (loader) {
        if (WaitForSingleObject(loader, ui::Scaled(10000)) == WAIT_OBJECT_0) GetExitCodeThread(loader, &loaded);
        CloseHandle(loader);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ok_ = loaded != 0 && shared_->swapped > 0;
    if (ok_) thread_ = CreateThread(NULL, 0, Advance, this, 0, NULL);
    ok_ = thread_ != NULL;
}

ProgramClock::~ProgramClock()
{
    InterlockedExchange(&stop_, 1);
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    // The library in the program keeps reading the memory, which lives on in it.
    if (shared_) UnmapViewOfFile(shared_);
    if (mapping_) CloseHandle(mapping_);
}

void ProgramClock::RunFast()
{
    InterlockedExchange(&fast_, 1);
}

void ProgramClock::RunAtRealSpeed()
{
    InterlockedExchange(&fast_, 0);
}

DWORD WINAPI ProgramClock::Advance(void* self)
{
    ProgramClock* clock = (ProgramClock*)self;
    while (!clock->stop_) {
        Sleep(STEP_MS);
        if (clock->fast_) InterlockedExchangeAdd(&clock->shared_->added, (LONG)(39 * STEP_MS));
    }
    return 0;
}
