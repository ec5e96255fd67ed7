#include "schedule_method.h"

#include "app/app_state.h"

const wchar_t PWSH7_PATH[] = L"C:\\Program Files\\PowerShell\\7\\pwsh.exe";

int IsPwsh7Installed()
{
    return GetFileAttributesW(PWSH7_PATH) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

void FallBackToComMethod()
{
    g_app.method = METHOD_C_COM;
    SaveMethod(METHOD_C_COM);
}
