// Writing script text to a file in the encoding its host reads as Unicode.
#pragma once
#include <stddef.h>

enum ScriptEncoding {
    SCRIPT_UTF16LE_BOM,  // Windows Script Host
    SCRIPT_UTF8_BOM,     // Windows PowerShell and PowerShell 7
};

enum ScriptFileResult {
    SCRIPT_FILE_WRITTEN,
    SCRIPT_FILE_NOT_OPENED,    // nothing written, an existing file untouched
    SCRIPT_FILE_WRITE_FAILED,  // opened but not written whole (disk full, say); the part is removed
};

// Replaces the whole file at path with the text.
ScriptFileResult WriteScriptFile(const wchar_t* path, const wchar_t* text, size_t length, ScriptEncoding encoding);
