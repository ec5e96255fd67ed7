// What a Windows program imports: the DLL names of its import table, in lower case.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> ImportedDlls(const std::wstring& path);
// The DLLs that every Windows has, which Calendar.exe may import.
bool IsSystemDll(const std::string& name);
