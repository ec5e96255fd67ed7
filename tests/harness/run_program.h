// Starting other programs from the tests and their helpers (a console tool, a Linux program under
// Wine, this test program again) and waiting for them. Needs nothing but kernel32, so that the
// stand-in programs can use it too.
#pragma once
#include <windows.h>

#include <string>

namespace ui {

// Every wait of the tests is its time in milliseconds on a quiet machine, multiplied by this one
// setting: the environment variable ORVANTA_TEST_TIME_SCALE, a whole number (1 when unset), for a
// machine whose cores are shared. The programs the tests start inherit it.
DWORD TimeScale();
DWORD Scaled(DWORD milliseconds);

struct RunOptions {
    std::wstring program;        // the file to start; "" when the command line's first word names it
    std::wstring currentFolder;  // its current folder; "" for this program's
    // When set, its standard output and error go into this file (made anew) and come back in
    // ProgramRun::output. It then shares this program's console, so that Wine starts no console
    // host that would inherit the file too and could hold it after the program has ended.
    std::wstring outputFile;
    DWORD timeoutMs = INFINITE;  // scaled; a program still running then is ended
    DWORD creationFlags = 0;     // for StartProgram: CREATE_SUSPENDED, ...
};

// Starts the program without waiting: true when it started, else false with GetLastError() set.
// The caller closes the process's two handles. (outputFile and timeoutMs are RunProgram's.)
bool StartProgram(const std::wstring& commandLine, const RunOptions& options, PROCESS_INFORMATION* process);
// The same for a program nobody waits for, such as a Linux program: Wine's handle of one cannot be
// waited on, so the caller watches what it does instead.
bool StartProgram(const std::wstring& commandLine, const RunOptions& options = RunOptions());

struct ProgramRun {
    bool started = false;
    DWORD error = 0;       // GetLastError() when it did not start
    bool ended = false;    // false when it was still running at the time limit and was ended
    int exitCode = -1000;  // its exit code when it ended by itself
    std::string output;    // the bytes it wrote, when RunOptions::outputFile was given
};

// Starts the program and waits until it ends or its time is up.
ProgramRun RunProgram(const std::wstring& commandLine, const RunOptions& options = RunOptions());

}  // namespace ui
