#include "import_table.h"

#include <ctype.h>

static const char* const SYSTEM_DLLS[] = {"kernel32.dll", "user32.dll",   "gdi32.dll",  "comctl32.dll",
                                          "shell32.dll",  "advapi32.dll", "ole32.dll",  "oleaut32.dll",
                                          "msvcrt.dll",   "comdlg32.dll", "shlwapi.dll"};

// The first entry of the image's import directory (the list ends at an entry without a name), or
// NULL when it imports nothing.
static IMAGE_IMPORT_DESCRIPTOR* FirstImport(BYTE* base)
{
    IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    return directory.VirtualAddress ? (IMAGE_IMPORT_DESCRIPTOR*)(base + directory.VirtualAddress) : NULL;
}

std::vector<std::string> ImportedDlls(const std::wstring& path)
{
    std::vector<std::string> names;
    HMODULE image = LoadLibraryExW(path.c_str(), NULL, DONT_RESOLVE_DLL_REFERENCES);
    if (!image) return names;
    BYTE* base = (BYTE*)image;
    for (IMAGE_IMPORT_DESCRIPTOR* entry = FirstImport(base); entry && entry->Name; ++entry) {
        std::string name = (const char*)(base + entry->Name);
        for (char& c : name) c = (char)tolower((unsigned char)c);
        names.push_back(name);
    }
    FreeLibrary(image);
    return names;
}

bool IsSystemDll(const std::string& name)
{
    for (const char* system : SYSTEM_DLLS)
        if (name == system) return true;
    return false;
}

static void WriteSlot(void** slot, void* value)
{
    DWORD protection = 0;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), protection, &protection);
}

// The import address table entries of dllName!functionName in this program (more than one when
// the linker lists the DLL more than once).
static std::vector<void**> FindSlots(const char* dllName, const char* functionName)
{
    std::vector<void**> found;
    BYTE* base = (BYTE*)GetModuleHandleW(NULL);
    for (IMAGE_IMPORT_DESCRIPTOR* entry = FirstImport(base); entry && entry->Name; ++entry) {
        if (lstrcmpiA((const char*)(base + entry->Name), dllName) != 0) continue;
        // Once loaded, the address table holds addresses; the names are in the separate list.
        if (!entry->OriginalFirstThunk) continue;
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + entry->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            IMAGE_IMPORT_BY_NAME* import = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (lstrcmpA((const char*)import->Name, functionName) == 0) found.push_back((void**)&slots->u1.Function);
        }
    }
    return found;
}

ImportHook::ImportHook(const char* dllName, const char* functionName, void* replacement)
{
    slots_ = FindSlots(dllName, functionName);
    if (slots_.empty()) return;
    original_ = *slots_[0];
    for (void** slot : slots_) WriteSlot(slot, replacement);
}

ImportHook::~ImportHook()
{
    for (void** slot : slots_) WriteSlot(slot, original_);
}
