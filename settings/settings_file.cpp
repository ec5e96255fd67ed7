/*
 * Keeps the schedule method in an INI file beside the program and reads the beep setting from the
 * same file. Loading composes the path into g_app.iniPath, creates a missing file, and accepts
 * only numbers that the method table knows. ReadMethod and SaveMethod use the path as it stands,
 * so it has to be composed before they run.
 */
#include "schedule_method.h"

#include <wchar.h>

#include "app/app_state.h"
#include "common/bounded_format.h"
#include "common/handle_ref.h"
#include "common/program_folder.h"

const wchar_t INI_FILE_NAME[] = L"orvanta.ini";
const char INI_HEADER[] = "Orvanta\r\n1 is C mode, 2 is PS1 mode, 3 is VBS mode, 4 is PS7 mode\r\n\r\n";

static const wchar_t SECTION[] = L"Schedule";
static const wchar_t KEY[] = L"Method";
static const char METHOD_ERROR_TEXT[] = "Error in Method value from ini file,\n defaulting to C mode";
static const char METHOD_ERROR_CAPTION[] = "INI Method Error";
static const char NOT_SAVED_TEXT[] = "Schedule method may not have been saved!";
static const char NOT_SAVED_CAPTION[] = "INI save error";
static const wchar_t ALERT_SECTION[] = L"Alert";
static const wchar_t REPEAT_BEEP_KEY[] = L"RepeatBeep";
// Shared by all calls of MethodToText: the next call overwrites the text returned before.
static wchar_t methodText[10];

static void ComposeIniPath()
{
    BuildProgramFolderPath(g_app.programPathW, INI_FILE_NAME, g_app.iniPath, ARRAYSIZE(g_app.iniPath));
}

int CreateIniFile()
{
    ComposeIniPath();
    // CREATE_NEW fails when the file exists, so existing settings are not overwritten.
    HandleRef file(CreateFileW(g_app.iniPath, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsOpen()) return 0;
    DWORD written = 0;
    WriteFile(file.Get(), INI_HEADER, sizeof(INI_HEADER) - 1, &written, NULL);
    file.Close();  // the profile routine opens the file next
    WritePrivateProfileStringW(SECTION, KEY, L"1", g_app.iniPath);
    return 1;
}

int ReadMethod()
{
    // A missing key gives 1, but a value that is not a number gives 0, which FindMethod then
    // rejects.
    return (int)GetPrivateProfileIntW(SECTION, KEY, METHOD_C_COM, g_app.iniPath);
}

void LoadMethod()
{
    ComposeIniPath();
    if (GetFileAttributesW(g_app.iniPath) == INVALID_FILE_ATTRIBUTES) {
        // After a successful creation g_app.method keeps the value it already had.
        if (!CreateIniFile()) g_app.method = METHOD_C_COM;
        return;
    }
    int method = ReadMethod();
    if (FindMethod(method)) {
        g_app.method = (ScheduleMethod)method;
        return;
    }
    if (!g_app.quiet) MessageBoxA(g_app.mainWindow, METHOD_ERROR_TEXT, METHOD_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    // Changed in memory only; the file keeps its bad value until a method is saved.
    g_app.method = METHOD_C_COM;
}

BOOL SaveMethod(int method)
{
    BOOL written = WritePrivateProfileStringW(SECTION, KEY, MethodToText(method), g_app.iniPath);
    if (!written && !g_app.quiet) MessageBoxA(NULL, NOT_SAVED_TEXT, NOT_SAVED_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return written;
}

const wchar_t* MethodToText(int method)
{
    FormatW(methodText, 10, L"%d", method);
    return methodText;
}

bool ReadRepeatBeep()
{
    ComposeIniPath();
    wchar_t value[8] = {};
    GetPrivateProfileStringW(ALERT_SECTION, REPEAT_BEEP_KEY, L"", value, ARRAYSIZE(value), g_app.iniPath);
    // Only the exact text 0 stops the repeat; 00 still repeats.
    return wcscmp(value, L"0") != 0;
}
