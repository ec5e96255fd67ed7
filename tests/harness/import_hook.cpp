/*
 * Finds a function's slot in the running program's own import address table and overwrites it, so
 * that calls made through that slot reach the replacement. The constructor looks the slot up and
 * saves the old address before writing, and the destructor writes that address back.
 */
#include "import_hook.h"

static void WriteSlot(void** slot, void* value)
{
    DWORD protection = 0;
    // The page may be read-only once the program is loaded, so it is made writable for this one
    // store and then given back its former protection.
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), protection, &protection);
}

// The import address table entry of dllName!functionName in this program, or NULL.
static void** FindSlot(const char* dllName, const char* functionName)
{
    BYTE* base = (BYTE*)GetModuleHandleW(NULL);
    IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return NULL;
    for (IMAGE_IMPORT_DESCRIPTOR* entry = (IMAGE_IMPORT_DESCRIPTOR*)(base + directory.VirtualAddress);
         entry->Name; ++entry) {
        if (lstrcmpiA((const char*)(base + entry->Name), dllName) != 0) continue;
        // The two arrays run in parallel: the loader has put addresses into the FirstThunk array,
        // so names are compared in the other one and the slot is taken at the same index.
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + entry->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            IMAGE_IMPORT_BY_NAME* import = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (lstrcmpA((const char*)import->Name, functionName) == 0) return (void**)&slots->u1.Function;
        }
    }
    return NULL;
}

ImportHook::ImportHook(const char* dllName, const char* functionName, void* replacement)
{
    slot_ = FindSlot(dllName, functionName);
    if (!slot_) return;
    original_ = *slot_;
    WriteSlot(slot_, replacement);
}

ImportHook::~ImportHook()
{
    // A NULL slot means the constructor found no such import and changed nothing.
    if (slot_) WriteSlot(slot_, original_);
}
