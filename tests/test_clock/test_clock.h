// What a test shares with the clock library it puts into a started program (test_clock.cpp,
// harness/program_clock.h): memory named for the program's process, created by the test first.
#pragma once
#include <windows.h>

#include <stdio.h>

struct TestClockShared {
    volatile LONG added;    // milliseconds the program's clock is ahead of the real one
    volatile LONG swapped;  // the program's imports of GetTickCount the library swapped, once loaded
};

// "OrvantaTestClock-<process id>"
inline void TestClockName(DWORD processId, wchar_t* name, size_t room)
{
    swprintf(name, room, L"OrvantaTestClock-%lu", (unsigned long)processId);
}
