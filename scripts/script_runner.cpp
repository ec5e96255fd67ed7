#include "script_runner.h"

#include <windows.h>

const wchar_t PWSH7_PATH[] = L"C:\\Program Files\\PowerShell\\7\\pwsh.exe";

int IsPwsh7Installed()
{
    return GetFileAttributesW(PWSH7_PATH) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}
