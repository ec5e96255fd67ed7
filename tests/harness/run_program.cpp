/*
 * Starts programs through one shared CreateProcessW wrapper and, for RunProgram, waits, ends a
 * program that overruns, and collects its exit code and output. The output goes through an
 * inheritable file handle that this process keeps open and reads once the program is over.
 */
#include "run_program.h"

#include <stdlib.h>

#include <vector>

namespace ui {

DWORD TimeScale()
{
    // 0 means not read yet; the environment is consulted on the first call and the result kept for
    // the life of the process.
    static DWORD scale = 0;
    if (!scale) {
        wchar_t text[16] = {};
        GetEnvironmentVariableW(L"ORVANTA_TEST_TIME_SCALE", text, 16);
        scale = (DWORD)_wtoi(text);
        // An unset variable leaves the text empty, which converts to 0 and becomes 1 here.
        if (scale < 1) scale = 1;
    }
    return scale;
}

DWORD Scaled(DWORD milliseconds)
{
    // INFINITE is the largest DWORD, so multiplying it would wrap to a finite time. With a scale
    // of 3, 5000 becomes 15000.
    return milliseconds == INFINITE ? INFINITE : milliseconds * TimeScale();
}

static bool StartWithOutput(const std::wstring& commandLine, const RunOptions& options, HANDLE output,
                            PROCESS_INFORMATION* process)
{
    // CreateProcessW may write into its command line, so it gets a modifiable, null-terminated
    // copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = NULL;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    *process = PROCESS_INFORMATION{};
    // Handles are inherited only when there is an output file, since the child needs that handle
    // to write to it.
    return CreateProcessW(options.program.empty() ? NULL : options.program.c_str(), line.data(), NULL, NULL,
                          output ? TRUE : FALSE, options.creationFlags, NULL,
                          options.currentFolder.empty() ? NULL : options.currentFolder.c_str(), &startup,
                          process) != FALSE;
}

bool StartProgram(const std::wstring& commandLine, const RunOptions& options, PROCESS_INFORMATION* process)
{
    return StartWithOutput(commandLine, options, NULL, process);
}

bool StartProgram(const std::wstring& commandLine, const RunOptions& options)
{
    PROCESS_INFORMATION process;
    if (!StartProgram(commandLine, options, &process)) return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

static HANDLE NewOutputFile(const std::wstring& path)
{
    // TRUE makes the handle inheritable; without it the child could not use it as its standard
    // output.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

static std::string ReadFromStart(HANDLE file)
{
    DWORD size = GetFileSize(file, NULL);
    std::string bytes(size == INVALID_FILE_SIZE ? 0 : size, '\0');
    DWORD read = 0;
    // The child's inherited handle shares this file position, so its writes have moved it to the
    // end.
    SetFilePointer(file, 0, NULL, FILE_BEGIN);
    if (!bytes.empty() && !ReadFile(file, &bytes[0], size, &read, NULL)) read = 0;
    bytes.resize(read);
    return bytes;
}

ProgramRun RunProgram(const std::wstring& commandLine, const RunOptions& options)
{
    ProgramRun run;
    HANDLE output = NULL;
    if (!options.outputFile.empty()) {
        output = NewOutputFile(options.outputFile);
        if (output == INVALID_HANDLE_VALUE) {
            run.error = GetLastError();
            return run;
        }
    }
    PROCESS_INFORMATION process;
    run.started = StartWithOutput(commandLine, options, output, &process);
    if (!run.started) {
        // Saved at once, because the file calls below can change the last error.
        run.error = GetLastError();
    } else {
        run.ended = WaitForSingleObject(process.hProcess, Scaled(options.timeoutMs)) == WAIT_OBJECT_0;
        if (run.ended) {
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            run.exitCode = (int)code;
        } else {
            TerminateProcess(process.hProcess, 1);
            // TerminateProcess only begins the ending; waiting here ensures the program has
            // stopped before its output is read. exitCode keeps its -1000.
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (output) {
        run.output = ReadFromStart(output);
        CloseHandle(output);
    }
    return run;
}

}  // namespace ui
