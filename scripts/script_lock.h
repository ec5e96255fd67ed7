// The lock that the script files of one program folder are written, run and deleted under, and
// the task's name chosen under. Every Calendar.exe of that folder takes it first (the calendar
// scheduling, an alert being put off), so that no two of them write, run or delete scr1.vbs and
// scr1.ps1 at once, nor take one name. It is taken, waited for and given back here only.
#pragma once
#include <windows.h>

#include "script_runner.h"

// The lock's name for the program at this path: one name per folder, whatever path reaches it (the
// case of its letters, an 8.3 name, a mapped drive, subst or a junction), from the folder's volume
// serial number and file index, in the user's session. False when the folder cannot be opened.
bool ScriptLockName(const wchar_t* programPath, wchar_t* name, size_t room);

enum ScriptTurnResult {
    SCRIPT_TURN_TAKEN,
    SCRIPT_TURN_BUSY,         // another scheduling, or a host of this process, still held it at the deadline
    SCRIPT_TURN_UNAVAILABLE,  // the lock could not be named or made
    SCRIPT_TURN_CALLED_OFF,   // the waiter's pump said to stop (its window went, or WM_QUIT came)
};

// Called about every 50 ms while the lock is waited for, to keep the windows painted; false calls
// the wait off.
struct ScriptTurnWaiter {
    bool (*pump)(void* context);
    void* context;
};

// One scheduling's turn at the folder's script files: taken by Take, given back when the turn ends
// (End, or the end of the holder's scope), or, where a host of the script still runs by then, once
// that host has ended (PassToHost). Only the thread that took it ends it.
class ScriptTurn {
public:
    ScriptTurn() = default;
    ScriptTurn(const ScriptTurn&) = delete;
    ScriptTurn& operator=(const ScriptTurn&) = delete;
    ~ScriptTurn() { End(); }
    // Waits until the lock is free and no host of this process still holds it, up to deadlineMs.
    ScriptTurnResult Take(const wchar_t* programPath, DWORD deadlineMs, const ScriptTurnWaiter& waiter);
    // The script's host still runs: the turn stays taken, the host is kept, and once it has ended
    // (a timer on this thread looks) its script is deleted when deletesScript, and the lock freed.
    void PassToHost(ScriptProcess* host, bool deletesScript);
    void End();
    bool Held() const { return held_; }

private:
    bool held_ = false;
};
