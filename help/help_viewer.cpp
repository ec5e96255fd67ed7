#include "help_viewer.h"

#include "common/system_paths.h"

HMODULE helpLibrary = NULL;
HtmlHelpWFunction htmlHelpWProc = NULL;
bool helpLoadFailed = false;

static const wchar_t HTML_HELP_SERVER_KEY[] = L"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
static const wchar_t HTML_HELP_LIBRARY_NAME[] = L"hhctrl.ocx";
static const DWORD HTML_HELP_PATH_BYTES = 520;

// Loads the library named by the key's default value, or returns NULL.
static HMODULE LoadRegisteredLibrary(HKEY key)
{
    // One spare character beyond the 520 bytes read, so that a value that fills the buffer without
    // a terminator still ends in one.
    wchar_t path[HTML_HELP_PATH_BYTES / sizeof(wchar_t) + 1] = {};
    DWORD size = HTML_HELP_PATH_BYTES;
    if (RegQueryValueExW(key, L"", NULL, NULL, (BYTE*)path, &size) != ERROR_SUCCESS) return NULL;
    path[size / sizeof(wchar_t)] = L'\0';
    return LoadLibraryW(path);
}

HMODULE LoadHtmlHelp()
{
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, HTML_HELP_SERVER_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        HMODULE library = LoadRegisteredLibrary(key);
        RegCloseKey(key);
        if (library) return library;
    }
    // By its full path: a library named alone is looked for beside the program first.
    wchar_t path[MAX_PATH];
    if (!SystemFolderPath(HTML_HELP_LIBRARY_NAME, path, MAX_PATH)) return NULL;
    return LoadLibraryW(path);
}

HWND CallHtmlHelpW(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data)
{
    if (htmlHelpWProc) return htmlHelpWProc(caller, file, command, data);
    if (helpLoadFailed) return NULL;
    if (!helpLibrary) {
        helpLibrary = LoadHtmlHelp();
        if (!helpLibrary) {
            helpLoadFailed = true;
            return NULL;
        }
    }
    htmlHelpWProc = (HtmlHelpWFunction)(void*)GetProcAddress(helpLibrary, "HtmlHelpW");
    if (!htmlHelpWProc) return NULL;
    return htmlHelpWProc(caller, file, command, data);
}
