#include "system_paths.h"

#include <windows.h>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

static const int PROGRAM_FILES_FOLDER = 0x0026;  // CSIDL_PROGRAM_FILES

static bool JoinPath(const wchar_t* folder, const wchar_t* tail, wchar_t* path, size_t room)
{
    size_t length = wcslen(folder) + 1 + wcslen(tail);
    if (folder[0] == L'\0' || length >= room) {
        if (room) path[0] = L'\0';
        return false;
    }
    lstrcpyW(path, folder);
    lstrcatW(path, L"\\");
    lstrcatW(path, tail);
    return true;
}

bool SystemFolderPath(const wchar_t* tail, wchar_t* path, size_t room)
{
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) folder[0] = L'\0';
    return JoinPath(folder, tail, path, room);
}

// Shell32 is loaded only when this is asked, not at start-up: the alert never needs it. It is a
// library the system always takes from its own folder.
bool ProgramFilesPath(const wchar_t* tail, wchar_t* path, size_t room)
{
    typedef HRESULT(WINAPI * GetFolderPathFunction)(HWND, int, HANDLE, DWORD, wchar_t*);
    wchar_t folder[MAX_PATH] = {};
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    GetFolderPathFunction getFolderPath =
        shell ? (GetFolderPathFunction)(void*)GetProcAddress(shell, "SHGetFolderPathW") : NULL;
    if (!getFolderPath || getFolderPath(NULL, PROGRAM_FILES_FOLDER, NULL, 0, folder) != S_OK) folder[0] = L'\0';
    return JoinPath(folder, tail, path, room);
}

// SetDefaultDllDirectories came with Windows 8 (and an update of Windows 7), so it is looked up;
// without it, at least the current folder leaves the search.
void LoadLibrariesFromSystemFolderOnly()
{
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    SetDefaultDllDirectoriesFunction setDefault =
        kernel ? (SetDefaultDllDirectoriesFunction)(void*)GetProcAddress(kernel, "SetDefaultDllDirectories") : NULL;
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}
