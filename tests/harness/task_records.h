// The Task Scheduler stand-in as the tests use it: registered for every process in the test
// prefix, recording into a fresh folder that TASKSTUB_DIR names for this process and its children.
#pragma once
#include <string>
#include <vector>

#include "ui.h"

// The names of the tasks whose records the stand-in keeps in this folder ("<name>.xml"), without
// the registration records beside them ("<name>.call.xml").
std::vector<std::wstring> RecordedTaskNames(const std::wstring& folder);

class StandInScheduler {
public:
    StandInScheduler();
    ~StandInScheduler();
    StandInScheduler(const StandInScheduler&) = delete;
    StandInScheduler& operator=(const StandInScheduler&) = delete;

    bool Ok() const { return ok_; }
    const std::wstring& Folder() const { return folder_; }
    bool HasTask(const std::wstring& name) const;
    // The names of the tasks it holds: its task records, not the registration records beside them.
    std::vector<std::wstring> TaskNames() const { return RecordedTaskNames(folder_); }
    // Text of one element of the recorded task (path as XmlElementText takes it), or "<absent>".
    std::wstring Field(const std::wstring& name, const wchar_t* path) const;
    std::wstring CallField(const std::wstring& name, const wchar_t* path) const;
    long LiveObjects() const;
    // Makes the next service objects fail this step with this HRESULT ("" for none).
    void FailStep(const wchar_t* stepAndHresult);
    // Starts the recorded task now as the Task Scheduler does when its trigger fires (see
    // task_start.h); S_OK with the process started, or the service's refusal and nothing started.
    HRESULT StartTask(const std::wstring& name, ui::Process* process) const;
    // The machine runs on battery (or on mains again) for the next StartTask.
    bool SetOnBattery(bool onBattery) const;

private:
    std::wstring folder_;
    bool ok_ = false;
};

// The stand-in served to this process alone, in the multithreaded apartment that the thread which
// made the holder keeps joined, recording into a fresh folder that TASKSTUB_DIR names. The failures
// a test may inject (TASKSTUB_FAIL, TASKSTUB_DELETE_FAIL, TASKSTUB_READ_FAIL) are cleared when it is
// made and when it ends. For tests that call the Task Scheduler's interfaces, or the program's
// registration, in their own process.
class InProcessScheduler {
public:
    InProcessScheduler();
    ~InProcessScheduler();
    InProcessScheduler(const InProcessScheduler&) = delete;
    InProcessScheduler& operator=(const InProcessScheduler&) = delete;

    bool Ok() const { return ok_; }
    const wchar_t* Dir() const { return folder_.c_str(); }
    const wchar_t* DllPath() const { return dll_; }

private:
    std::wstring folder_;
    wchar_t dll_[MAX_PATH] = {};
    DWORD cookie_ = 0;
    bool joined_ = false;
    bool ok_ = false;
};

// Runs a command line and returns its exit code (or -1000 when it did not end in the time, scaled;
// it is then ended, with whatever it started).
int RunAndWait(const std::wstring& commandLine, DWORD timeoutMs = ui::DEFAULT_WAIT_MS);

// The PowerShell stand-ins at Windows PowerShell's and PowerShell 7's fixed paths in the test
// prefix, for the life of the object (Wine's own powershell.exe comes back afterwards). They record
// each call in the stand-in scheduler's folder and, when `registers`, register the script's task.
class PowerShellStandIns {
public:
    PowerShellStandIns(bool pwsh7Present, bool registers);
    ~PowerShellStandIns();
    PowerShellStandIns(const PowerShellStandIns&) = delete;
    PowerShellStandIns& operator=(const PowerShellStandIns&) = delete;
    bool Ok() const { return ok_; }
    // One line per call: the command line, a tab, and "[console without window]" (what
    // CREATE_NO_WINDOW gives), "[console window]" or "[no console]".
    std::vector<std::wstring> Calls(const StandInScheduler& scheduler) const;

private:
    bool ok_ = false;
    bool pwsh7_ = false;
};

// The command-interpreter stand-in as cmd.exe in the test prefix's system folder, where Windows'
// own is, for the life of the object (Wine's own cmd comes back afterwards), with the script host
// stand-in behind it, so that "cmd /c" opens the program's .vbs as Windows would. Its calls are
// read with CmdCalls: the command line, a tab, the program or document it found, a tab and the
// current folder it was started in.
class CmdStandIn {
public:
    CmdStandIn();
    ~CmdStandIn();
    CmdStandIn(const CmdStandIn&) = delete;
    CmdStandIn& operator=(const CmdStandIn&) = delete;
    bool Ok() const { return ok_; }
    static std::wstring Path();  // cmd.exe in the system folder

private:
    bool ok_ = false;
};
std::vector<std::wstring> CmdCalls(const StandInScheduler& scheduler);
// The lines of a record that the stand-ins append to (UTF-16, one call a line); none when absent.
std::vector<std::wstring> ReadCalls(const std::wstring& path);
