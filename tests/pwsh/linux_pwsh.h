// Running real PowerShell 7 for Linux from a Windows process under Wine.
//
// Wine starts a Linux program from CreateProcessW and hands it the arguments split as Windows
// would, but the process handle it returns cannot be waited on. So the Linux side is started
// through a small shell script (run_pwsh.sh, beside the tests) that writes PowerShell's exit code
// into a file when it ends; these functions wait for that file.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// The Linux path of a Windows path (Wine's own mapping), or "" when there is none.
std::string UnixPath(const std::wstring& windowsPath);
// The Windows path of a Linux path, or "".
std::wstring WindowsPath(const std::string& unixPath);

// A Linux path as the wide text that Wine turns back into the same bytes on the Linux side.
std::wstring FromUtf8(const std::string& text);

// An environment variable's value, or "" when it is not set.
std::wstring Environment(const wchar_t* name);

// Wide text as UTF-8 bytes.
std::string ToUtf8(const std::wstring& text);

// The record that the "Schedule.Service" double writes of a registration: one value a line, its
// name, a tab, and its UTF-16 code units in hexadecimal; "null" for an argument passed as $null,
// which reads back as nullText. An empty map when the file is missing.
std::map<std::wstring, std::wstring> ReadDoubleRecord(const std::wstring& path, const std::wstring& nullText);

// Runs PowerShell with these arguments (Linux paths where it needs paths) and the
// "Schedule.Service" double loaded as its profile. The runner script is found through
// ORVANTA_PWSH_RUNNER. Returns PowerShell's exit code, or -1000 when it did not end within
// timeoutMs (multiplied by ORVANTA_TEST_TIME_SCALE; it is then ended), -1001 when it could not be
// started. PowerShell also ends when the calling process ends, even when it is killed. Its output
// goes to outputFile (a Windows path).
int RunLinuxPwsh(const std::vector<std::wstring>& arguments, const std::wstring& outputFile, DWORD timeoutMs);

// Quotes one argument so that CommandLineToArgvW and the C runtimes give it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);
