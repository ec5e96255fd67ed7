// Running the registration scripts, deleting them, and finding PowerShell 7.
#pragma once

extern const wchar_t PWSH7_PATH[];

// 1 when something (a file or a folder) exists at PowerShell 7's fixed path, else 0.
int IsPwsh7Installed();
