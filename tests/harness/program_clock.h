// The clock a started program reads, moved by the test: the program's own waits (the 30 seconds it
// gives a script, the script files' lock) then pass without the test waiting them out, and the
// program does what it does at their end. The test-only library tests/test_clock is put into the
// running program (by a thread of the test's in it, which loads the library); the program's calls
// of GetTickCount read the real clock plus what the test adds. Windows' own timers and waits keep
// the real clock.
#pragma once
#include <windows.h>

#include "test_clock.h"

class ProgramClock {
public:
    // The program must be running, past its start (its first window up).
    ProgramClock(HANDLE process, DWORD processId);
    ProgramClock(const ProgramClock&) = delete;
    ProgramClock& operator=(const ProgramClock&) = delete;
    ~ProgramClock();
    // The program's calls of GetTickCount read this clock.
    bool Ok() const { return ok_; }
    // From now on the program's clock runs 40 times as fast as the real one, until RunAtRealSpeed:
    // 30 of its seconds pass in under a second, whenever its wait began.
    void RunFast();
    void RunAtRealSpeed();

private:
    static DWORD WINAPI Advance(void* self);
    HANDLE mapping_ = NULL;
    TestClockShared* shared_ = NULL;
    HANDLE thread_ = NULL;
    volatile LONG fast_ = 0;
    volatile LONG stop_ = 0;
    bool ok_ = false;
};
