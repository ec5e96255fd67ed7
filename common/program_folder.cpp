/*
 * Copies the program path into out, then overwrites its file name there.
 */
#include "program_folder.h"

#include "bounded_format.h"

void BuildProgramFolderPath(const wchar_t* programPath, const wchar_t* fileName, wchar_t* out, size_t room)
{
    if (room == 0) return;
    FormatW(out, room, L"%ls", programPath);
    wchar_t* lastBackslash = NULL;
    for (wchar_t* c = out; *c; ++c)
        if (*c == L'\\') lastBackslash = c;
    // For C:\App\a.exe, end points at the a, and b.ini gives C:\App\b.ini.
    wchar_t* end = lastBackslash ? lastBackslash + 1 : out;
    FormatW(end, room - (end - out), L"%ls", fileName);
}
