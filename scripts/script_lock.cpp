#include "script_lock.h"

#include "common/bounded_format.h"
#include "common/handle_ref.h"
#include "common/program_folder.h"

static const size_t FOLDER_ROOM = 1024;
static const size_t LOCK_NAME_ROOM = 80;
static const DWORD POLL_MS = 50;
static const UINT HOST_POLL_MS = 500;

bool ScriptLockName(const wchar_t* programPath, wchar_t* name, size_t room)
{
    wchar_t folder[FOLDER_ROOM];
    BuildProgramFolderPath(programPath, L"", folder, FOLDER_ROOM);
    // The folder itself, not its text: one folder has many paths, and the file system knows it by
    // its volume and its index there.
    HandleRef handle(CreateFileW(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL));
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!handle.IsOpen() || !GetFileInformationByHandle(handle.Get(), &info)) return false;
    FormatW(name, room, L"Local\\Orvanta.Calendar.Scripts.%08lX.%08lX%08lX", (unsigned long)info.dwVolumeSerialNumber,
            (unsigned long)info.nFileIndexHigh, (unsigned long)info.nFileIndexLow);
    return true;
}

// The lock of the program's folder, opened at the first turn and kept for the run.
static HANDLE scriptLock;
// A host of this process still running when its scheduling stopped waiting for it: the lock stays
// taken, and its script in place, until it ends.
static ScriptProcess lingeringHost;
static bool lingeringDeletesScript;
static UINT_PTR lingeringTimer;

static void FreeLock()
{
    ReleaseMutex(scriptLock);
}

// The lingering host has ended: its script goes where its method deletes it, and the lock is free.
static void FinishLingeringHost()
{
    if (lingeringDeletesScript) DeleteScripts();
    CloseScriptProcess(&lingeringHost);
    if (lingeringTimer) KillTimer(NULL, lingeringTimer);
    lingeringTimer = 0;
    FreeLock();
}

static bool HostLingers()
{
    if (lingeringHost.process && ScriptProcessesEnded(lingeringHost)) FinishLingeringHost();
    return lingeringHost.process != NULL;
}

static void CALLBACK OnHostTimer(HWND, UINT, UINT_PTR, DWORD)
{
    HostLingers();
}

static bool OpenLock(const wchar_t* programPath)
{
    if (scriptLock) return true;
    wchar_t name[LOCK_NAME_ROOM];
    if (!ScriptLockName(programPath, name, LOCK_NAME_ROOM)) return false;
    scriptLock = CreateMutexW(NULL, FALSE, name);
    return scriptLock != NULL;
}

ScriptTurnResult ScriptTurn::Take(const wchar_t* programPath, DWORD deadlineMs, const ScriptTurnWaiter& waiter)
{
    if (held_) return SCRIPT_TURN_TAKEN;
    if (!OpenLock(programPath)) return SCRIPT_TURN_UNAVAILABLE;
    DWORD start = GetTickCount();
    for (;;) {
        // The lock is this thread's while its host lingers, and a mutex lets its owner in again:
        // the host's end is waited for first. A wait on a free lock takes it; an abandoned one too.
        bool lingers = HostLingers();
        DWORD woken = lingers ? WAIT_TIMEOUT : WaitForSingleObject(scriptLock, 0);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_ABANDONED) {
            held_ = true;
            return SCRIPT_TURN_TAKEN;
        }
        if (GetTickCount() - start > deadlineMs) return SCRIPT_TURN_BUSY;
        woken = MsgWaitForMultipleObjects(lingers ? 0 : 1, &scriptLock, FALSE, POLL_MS, QS_ALLINPUT);
        if (!lingers && (woken == WAIT_OBJECT_0 || woken == WAIT_ABANDONED_0)) {
            held_ = true;
            return SCRIPT_TURN_TAKEN;
        }
        if (!waiter.pump(waiter.context)) return SCRIPT_TURN_CALLED_OFF;
    }
}

void ScriptTurn::PassToHost(ScriptProcess* host, bool deletesScript)
{
    if (!held_ || !host->process) return;
    lingeringHost = *host;
    *host = ScriptProcess{NULL, NULL};
    lingeringDeletesScript = deletesScript;
    lingeringTimer = SetTimer(NULL, 0, HOST_POLL_MS, OnHostTimer);
    held_ = false;
}

void ScriptTurn::End()
{
    if (!held_) return;
    FreeLock();
    held_ = false;
}
