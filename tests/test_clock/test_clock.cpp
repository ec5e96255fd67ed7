// Test-only library that moves a started program's clock. The test puts it into the running
// program (harness/program_clock.h); as it loads, it swaps the program's own imports of kernel32's
// GetTickCount for a clock that reads the real one plus the milliseconds the test has added (in the
// memory test_clock.h names). Only the program's own calls read that clock; Windows' timers and
// waits keep the real one. Without the test's memory the library refuses to load.
#include <windows.h>

#include "test_clock.h"

typedef DWORD(WINAPI* TickCountFunction)();

static TickCountFunction realTickCount;
static TestClockShared* shared;

static DWORD WINAPI MovedTickCount()
{
    return realTickCount() + (DWORD)shared->added;
}

static void WriteSlot(void** slot, void* value)
{
    DWORD protection = 0;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), protection, &protection);
}

// Every import address table entry of kernel32!GetTickCount in the program file.
static LONG SwapTickCountImports()
{
    BYTE* base = (BYTE*)GetModuleHandleW(NULL);
    IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return 0;
    LONG swapped = 0;
    for (IMAGE_IMPORT_DESCRIPTOR* entry = (IMAGE_IMPORT_DESCRIPTOR*)(base + directory.VirtualAddress); entry->Name;
         ++entry) {
        if (lstrcmpiA((const char*)(base + entry->Name), "kernel32.dll") != 0 || !entry->OriginalFirstThunk) continue;
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + entry->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            IMAGE_IMPORT_BY_NAME* import = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (lstrcmpA((const char*)import->Name, "GetTickCount") != 0) continue;
            WriteSlot((void**)&slots->u1.Function, (void*)MovedTickCount);
            ++swapped;
        }
    }
    return swapped;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t name[64];
    TestClockName(GetCurrentProcessId(), name, 64);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (!mapping) return FALSE;
    shared = (TestClockShared*)MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TestClockShared));
    if (!shared) return FALSE;
    realTickCount = (TickCountFunction)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount");
    if (!realTickCount) return FALSE;
    InterlockedExchange(&shared->swapped, SwapTickCountImports());
    return TRUE;
}
