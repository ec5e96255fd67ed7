// Writing script text to a file in the encoding its host reads as Unicode.
#pragma once
#include <stddef.h>

enum ScriptEncoding {
    SCRIPT_UTF16LE_BOM,  // Windows Script Host
    SCRIPT_UTF8_BOM,     // Windows PowerShell and PowerShell 7
};

// Replaces the whole file at path with the text; false when the file cannot be opened for
// writing (nothing written then, an existing file untouched).
bool WriteScriptFile(const wchar_t* path, const wchar_t* text, size_t length, ScriptEncoding encoding);
