// The import table of a Windows program: the DLLs a program file imports, and swapping a function
// this test program imports for a replacement.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The DLL names of the program file's import table, in lower case.
std::vector<std::string> ImportedDlls(const std::wstring& path);
// The DLLs that every Windows has, which Calendar.exe may import.
bool IsSystemDll(const std::string& name);

// Swaps dllName!functionName, wherever this test program imports it, for a replacement for the
// life of the object: the product code linked into the tests then calls the replacement.
class ImportHook {
public:
    ImportHook(const char* dllName, const char* functionName, void* replacement);
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ~ImportHook();
    bool Installed() const { return !slots_.empty(); }
    void* Original() const { return original_; }

private:
    std::vector<void**> slots_;
    void* original_ = NULL;
};
