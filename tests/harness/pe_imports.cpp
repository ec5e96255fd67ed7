/*
 * Lists the DLLs a program file imports by mapping it into this process and walking its import
 * directory, and checks a name against a fixed list of system DLLs.
 */
#include "pe_imports.h"

#include <windows.h>

#include <ctype.h>

static const char* const SYSTEM_DLLS[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "shell32.dll",
                                          "advapi32.dll", "ole32.dll", "oleaut32.dll", "msvcrt.dll", "comdlg32.dll",
                                          "shlwapi.dll"};

std::vector<std::string> ImportedDlls(const std::wstring& path)
{
    std::vector<std::string> names;
    // With this flag the file is mapped at its section layout, so base + address works, but its
    // own imports are not loaded and no entry point runs.
    HMODULE image = LoadLibraryExW(path.c_str(), NULL, DONT_RESOLVE_DLL_REFERENCES);
    if (!image) return names;
    BYTE* base = (BYTE*)image;
    IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // An address of 0 means there is no import directory, so it is tested before entry is
    // dereferenced.
    for (IMAGE_IMPORT_DESCRIPTOR* entry = (IMAGE_IMPORT_DESCRIPTOR*)(base + directory.VirtualAddress);
         directory.VirtualAddress && entry->Name; ++entry) {
        std::string name = (const char*)(base + entry->Name);
        for (char& c : name) c = (char)tolower((unsigned char)c);
        names.push_back(name);
    }
    FreeLibrary(image);
    return names;
}

bool IsSystemDll(const std::string& name)
{
    // The comparison is exact, so the name must be in lower case, as ImportedDlls returns it.
    for (const char* system : SYSTEM_DLLS)
        if (name == system) return true;
    return false;
}
