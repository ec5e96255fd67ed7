#include "script_lock.h"

#include "common/bounded_format.h"
#include "common/program_folder.h"

static const size_t FOLDER_ROOM = 1024;

// FNV-1a over the folder's UTF-16 units: a path is too long, and holds backslashes, for a name.
static ULONGLONG HashText(const wchar_t* text)
{
    ULONGLONG hash = 14695981039346656037ULL;
    for (; *text; ++text) {
        hash ^= (ULONGLONG)*text;
        hash *= 1099511628211ULL;
    }
    return hash;
}

void ScriptLockName(const wchar_t* programPath, wchar_t* name, size_t room)
{
    wchar_t folder[FOLDER_ROOM];
    BuildProgramFolderPath(programPath, L"", folder, FOLDER_ROOM);
    int length = 0;
    while (folder[length]) ++length;
    // Windows file names ignore case: C:\Tools\ and c:\TOOLS\ are one folder.
    CharUpperBuffW(folder, (DWORD)length);
    ULONGLONG hash = HashText(folder);
    FormatW(name, room, L"Local\\Orvanta.Calendar.Scripts.%08lX%08lX", (unsigned long)(hash >> 32),
            (unsigned long)(hash & 0xFFFFFFFFUL));
}

HANDLE OpenScriptLock(const wchar_t* programPath)
{
    wchar_t name[80];
    ScriptLockName(programPath, name, 80);
    return CreateMutexW(NULL, FALSE, name);
}
