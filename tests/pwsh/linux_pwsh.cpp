/*
 * Starts a Linux program through Wine and learns its result from a file instead of a process
 * handle. RunLinuxPwsh joins quoted arguments into one command line, then polls for the exit-code
 * file while holding a second file open as a sign of life. The path and encoding helpers turn
 * Windows paths into text for the Linux side, and ReadDoubleRecord parses what that side left
 * behind.
 */
#include "linux_pwsh.h"

#include "harness/run_program.h"

// Wine exports both functions as cdecl, not stdcall; the wrong convention would unbalance the
// stack in a 32-bit build.
typedef char*(CDECL* UnixNameFunction)(const wchar_t*);
typedef wchar_t*(CDECL* DosNameFunction)(const char*);

std::string UnixPath(const std::wstring& windowsPath)
{
    // Looked up once, at the first call. Windows itself has no such export, so there the pointer
    // stays NULL and each call returns "".
    static UnixNameFunction toUnix =
        (UnixNameFunction)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!toUnix) return "";
    char* name = toUnix(windowsPath.c_str());
    if (!name) return "";
    std::string result = name;
    // Wine allocates the name on the process heap and leaves it to the caller, so it is freed once
    // copied.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::wstring WindowsPath(const std::string& unixPath)
{
    static DosNameFunction toDos =
        (DosNameFunction)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name");
    if (!toDos) return L"";
    wchar_t* name = toDos(unixPath.c_str());
    if (!name) return L"";
    std::wstring result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::wstring QuoteArgument(const std::wstring& argument)
{
    // An empty argument must still be quoted, or it would vanish from the command line.
    // Backslashes alone need no quotes.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled to keep it from
    // being read as a literal quote.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring FromUtf8(const std::string& text)
{
    // The first call only measures. With empty text it returns 0 and the converting call is
    // skipped.
    int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), NULL, 0);
    std::wstring wide(count, L'\0');
    if (count) MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &wide[0], count);
    return wide;
}

std::string ToUtf8(const std::wstring& text)
{
    // A UTF-16 unit needs at most three UTF-8 bytes, so four per unit always suffice; the resize
    // then cuts to the length written.
    std::string bytes(text.size() * 4, '\0');
    bytes.resize(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &bytes[0], (int)bytes.size(), NULL, NULL));
    return bytes;
}

std::map<std::wstring, std::wstring> ReadDoubleRecord(const std::wstring& path, const std::wstring& nullText)
{
    std::map<std::wstring, std::wstring> record;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return record;
    std::string bytes(GetFileSize(file, NULL), '\0');
    DWORD read = 0;
    ReadFile(file, &bytes[0], (DWORD)bytes.size(), &read, NULL);
    CloseHandle(file);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string hex = line.substr(tab + 1);
        std::wstring value;
        if (hex == "null") value = nullText;
        // Each group of four digits is one UTF-16 unit: 00480069 gives "Hi". A shorter rest is
        // ignored, and an empty field gives an empty value, distinct from null.
        for (size_t i = 0; hex != "null" && i + 4 <= hex.size(); i += 4)
            value += (wchar_t)strtoul(hex.substr(i, 4).c_str(), NULL, 16);
        // The name is widened byte by byte, which is right for ASCII names only. A repeated name
        // keeps its last value.
        record[std::wstring(line.begin(), line.begin() + tab)] = value;
    }
    return record;
}

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[4096] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 4096);
    // If the buffer is too small, the call returns the size needed, so a value of 4096 characters
    // or more reads as "".
    return length && length < 4096 ? value : L"";
}

static bool ReadExitCode(const std::wstring& path, int* code)
{
    // Sharing is wide open because the writer may still have the file open while it is polled
    // here.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    char text[32] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof(text) - 1, &read, NULL);
    CloseHandle(file);
    // The file can exist before its text is written; an empty one counts as not ready, so the
    // caller polls again.
    if (read == 0) return false;
    *code = atoi(text);
    return true;
}

int RunLinuxPwsh(const std::vector<std::wstring>& arguments, const std::wstring& outputFile, DWORD timeoutMs)
{
    std::wstring runner = Environment(L"ORVANTA_PWSH_RUNNER");
    if (runner.empty()) return -1001;
    timeoutMs = ui::Scaled(timeoutMs);
    std::wstring doneFile = outputFile + L".exit";
    // An exit code left by an earlier run with the same output file would otherwise end the wait
    // at once.
    DeleteFileW(doneFile.c_str());
    // Deleted when closed, also when this process is killed: the runner then ends PowerShell.
    HANDLE alive = CreateFileW((outputFile + L".alive").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               NULL, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (alive == INVALID_HANDLE_VALUE) return -1001;
    // The runner takes Linux paths: the exit-code file first, then PowerShell's own arguments.
    std::wstring command = QuoteArgument(runner) + L" " + QuoteArgument(FromUtf8(UnixPath(outputFile)));
    for (const std::wstring& argument : arguments) command += L" " + QuoteArgument(argument);
    if (!ui::StartProgram(command)) {
        CloseHandle(alive);
        return -1001;
    }
    DWORD start = GetTickCount();
    int code = 0;
    bool ended = true;
    while (!ReadExitCode(doneFile, &code)) {
        // The unsigned difference stays right when the tick count wraps around to zero. The file
        // is checked before the time, so at least one check is made even with a timeout of 0.
        if (GetTickCount() - start > timeoutMs) {
            ended = false;
            break;
        }
        Sleep(20);
    }
    CloseHandle(alive);  // a PowerShell still running is ended
    DeleteFileW(doneFile.c_str());
    return ended ? code : -1000;
}
