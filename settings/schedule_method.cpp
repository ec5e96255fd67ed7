/*
 * Looks for PowerShell 7 on disk anew at each call, keeping no result, and switches the schedule
 * method to C COM in memory before saving it.
 */
#include "schedule_method.h"

#include "app/app_state.h"
#include "common/system_paths.h"

const char PWSH7_CHECK_CAPTION[] = "PowerShell 7 Check";
const wchar_t PWSH7_SUBPATH[] = L"PowerShell\\7\\pwsh.exe";

bool Pwsh7Path(wchar_t* path, size_t room)
{
    return ProgramFilesPath(PWSH7_SUBPATH, path, room);
}

int IsPwsh7Installed()
{
    wchar_t path[MAX_PATH];
    return Pwsh7Path(path, MAX_PATH) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

void FallBackToComMethod()
{
    g_app.method = METHOD_C_COM;
    SaveMethod(METHOD_C_COM);
}
