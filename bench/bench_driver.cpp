// The benchmark driver: starts Calendar.exe and the programs it is compared with, one after the
// other in turn (A B C A B C ...), each mode of Calendar.exe next to the floor built like it (the
// order within the pair alternating), times each from CreateProcess to its window being visible
// (looked for every millisecond) and, apart, to the process being idle, reads the memory counters of
// the process while the window is up, closes the window as a user would, and times the registration
// methods from "Confirmed" to the outcome box against the Task Scheduler stand-in, with the
// PowerShell stand-in (pwsh_launcher.exe, beside this driver) in place of both PowerShells.
// It prints a table and writes the same figures as JSON. Figures only: it never fails on a goal.
//
//   bench_driver.exe --calendar <Calendar.exe> --floor <floor.exe> --manifest-floor <floor_manifest.exe>
//                    --template-floor <floor_template.exe> --work <folder> --out <json>
//                    [--taskstub <taskstub.dll>] [--runs N] [--warmup N] [--registration-runs N]
//                    [--startup-only 1]
#include <windows.h>
#include <psapi.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/import_table.h"
#include "harness/task_records.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"
#include "taskstub_client.h"

namespace {

const wchar_t ALERT_TAIL[] = L"-24.12.2026 18:00 -Benchmark alert";
const wchar_t WSCRIPT_PATH[] = L"C:\\windows\\system32\\wscript.exe";
const DWORD WINDOW_TIMEOUT_MS = 15000;
const DWORD EXIT_TIMEOUT_MS = 5000;
// How long a registration row waits for a step before it calls the method not available.
const DWORD PROBE_TIMEOUT_MS = 4000;
const DWORD OUTCOME_TIMEOUT_MS = 20000;
const char NOT_MEASURED[] = "not measured: start-up only";

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

std::string Narrow(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, NULL, NULL);
    return out;
}

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// ---- statistics -------------------------------------------------------------------------------

struct Series {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    bool Empty() const { return values.empty(); }
    double Median() const
    {
        if (values.empty()) return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // The q-quantile (0..1), interpolated between the sorted values.
    double Quantile(double q) const
    {
        if (values.empty()) return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        double at = q * (double)(v.size() - 1);
        size_t below = (size_t)at;
        if (below + 1 >= v.size()) return v.back();
        return v[below] + (at - (double)below) * (v[below + 1] - v[below]);
    }
    double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

std::string SeriesJson(const Series& s, const char* unit)
{
    char head[256];
    snprintf(head, sizeof(head),
             "{\"unit\": \"%s\", \"count\": %u, \"median\": %.3f, \"p25\": %.3f, \"p75\": %.3f, "
             "\"min\": %.3f, \"max\": %.3f, \"samples\": [",
             unit, (unsigned)s.values.size(), s.Median(), s.Quantile(0.25), s.Quantile(0.75), s.Min(), s.Max());
    std::string out = head;
    for (size_t i = 0; i < s.values.size(); ++i) {
        char item[32];
        snprintf(item, sizeof(item), "%s%.3f", i ? ", " : "", s.values[i]);
        out += item;
    }
    return out + "]}";
}

// ---- starting a program and finding its window --------------------------------------------------

enum class WindowKind { ByClass, MessageBox };

struct Program {
    const char* name;
    std::wstring exe;
    std::wstring commandLine;
    std::wstring folder;  // current folder of the process
    WindowKind kind;
    const wchar_t* className;  // for ByClass
    int closeButton;           // pressed to close the window the way a user does
    Series startMs{};          // CreateProcess -> window visible
    Series idleMs{};           // CreateProcess -> WaitForInputIdle returned, once the window is visible
    Series peakWorkingSetKb{};
    Series privateKb{};           // PrivateUsage of the counters
    Series committedPrivateKb{};  // committed private regions of the address space
    int failures = 0;
    int leftovers = 0;  // processes that had to be ended by their handle
};

HWND FindProgramWindow(const Program& program, DWORD processId)
{
    if (program.kind == WindowKind::MessageBox) return ui::FindMessageBox(processId);
    HWND window = ui::FindTopWindow(processId, NULL, program.className);
    return window;
}

// Ends the process: first by its window's button, then WM_CLOSE, then by its handle.
void CloseProgram(Program& program, HWND window, HANDLE process)
{
    if (window) PostMessageW(GetDlgItem(window, program.closeButton), BM_CLICK, 0, 0);
    if (WaitForSingleObject(process, EXIT_TIMEOUT_MS) == WAIT_OBJECT_0) return;
    if (window && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process, 1000) == WAIT_OBJECT_0) return;
    ++program.leftovers;
    TerminateProcess(process, 99);
    WaitForSingleObject(process, EXIT_TIMEOUT_MS);
}

// Committed private memory of the process, summed from its address space. Wine leaves the
// counters' PrivateUsage at zero for a process that has not swapped, so this is what stands in for it.
SIZE_T CommittedPrivateBytes(HANDLE process)
{
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (BYTE* address = NULL; VirtualQueryEx(process, address, &region, sizeof(region)) == sizeof(region);) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        BYTE* next = (BYTE*)region.BaseAddress + region.RegionSize;
        if (next <= address) break;
        address = next;
    }
    return total;
}

// One start: CreateProcess until the window is visible, looked for every millisecond, and then until
// the process is idle. Counted when record. Returns the time to the window, or a negative number
// when no window appeared.
// The window is not waited for through WaitForInputIdle: under Wine that wait adds a delay of its own
// (tens of milliseconds) that hides what the program itself adds; idle is reported apart.
double RunOnce(Program& program, bool record)
{
    std::vector<wchar_t> line(program.commandLine.begin(), program.commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    double start = NowMs();
    if (!CreateProcessW(program.exe.c_str(), line.data(), NULL, NULL, FALSE, 0, NULL,
                        program.folder.empty() ? NULL : program.folder.c_str(), &startup, &info)) {
        fprintf(stderr, "cannot start %s: error %lu\n", program.name, GetLastError());
        ++program.failures;
        return -1;
    }
    HWND window = NULL;
    while (!(window = FindProgramWindow(program, info.dwProcessId))) {
        if (NowMs() - start > WINDOW_TIMEOUT_MS || WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0) break;
        Sleep(1);
    }
    double shown = NowMs();
    bool idle = window && WaitForInputIdle(info.hProcess, WINDOW_TIMEOUT_MS) == 0;
    double idleAt = NowMs();
    if (!window) {
        fprintf(stderr, "%s: no window appeared\n", program.name);
        ++program.failures;
    } else if (record) {
        program.startMs.Add(shown - start);
        if (idle) program.idleMs.Add(idleAt - start);
        PROCESS_MEMORY_COUNTERS_EX counters = {};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(info.hProcess, (PROCESS_MEMORY_COUNTERS*)&counters, sizeof(counters))) {
            program.peakWorkingSetKb.Add(counters.PeakWorkingSetSize / 1024.0);
            program.privateKb.Add(counters.PrivateUsage / 1024.0);
        }
        program.committedPrivateKb.Add(CommittedPrivateBytes(info.hProcess) / 1024.0);
    }
    CloseProgram(program, window, info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return window ? shown - start : -1;
}

// A mode of Calendar.exe and the floor built like it, run next to each other: whatever else the
// machine does at that moment weighs on both, so the ratio of the two runs is steadier than the
// ratio of two medians taken over the whole benchmark.
struct Pair {
    int program;  // indexes into the programs of the rounds
    int floor;
    Series ratios;
};

// Runs the pair once, the floor first on odd rounds so that neither always comes second.
void RunPair(std::vector<Program>& programs, Pair& pair, int round, bool record)
{
    Program& floor = programs[pair.floor];
    Program& program = programs[pair.program];
    bool floorFirst = round % 2 == 1;
    double floorMs = floorFirst ? RunOnce(floor, record) : 0;
    double programMs = RunOnce(program, record);
    if (!floorFirst) floorMs = RunOnce(floor, record);
    if (record && programMs > 0 && floorMs > 0) pair.ratios.Add(programMs / floorMs);
}

// ---- registration -------------------------------------------------------------------------------

const wchar_t REGISTERED_TEXT[] = L"Task registered successfully.\n";

struct RegistrationRow {
    const char* name;
    int method;                 // the INI file's Method=
    bool cancel;                // press "Cancel" instead of "Confirmed": the same dialog and box, no registration
    const char* failureNote;    // printed when the row's box said that nothing was registered
    bool snooze = false;        // an alert put off by "Snooze": timed from the press to the alert's end
    std::string unavailable{};  // empty while the row is measured
    Series pressToBoxMs{};      // "Confirmed" (or "Cancel") pressed -> outcome box visible
    Series pressToTaskMs{};     // "Confirmed" pressed -> the stand-in's task record appears
    Series taskToBoxMs{};       // the task record appears -> outcome box visible
    std::vector<std::pair<std::string, int>> outcomes{};  // caption and text of each box, with counts
    int failures = 0;                                     // calendars that had to be ended by their handle
};

void CountOutcome(RegistrationRow* row, const std::string& outcome)
{
    for (auto& seen : row->outcomes)
        if (seen.first == outcome) {
            ++seen.second;
            return;
        }
    row->outcomes.push_back({outcome, 1});
}

bool WriteFileText(const std::wstring& path, const char* text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
    CloseHandle(file);
    return ok != FALSE;
}

void EmptyFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + entry.cFileName).c_str());
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

bool PollUntil(DWORD timeoutMs, const std::function<bool()>& condition)
{
    double start = NowMs();
    while (!condition()) {
        if (NowMs() - start > timeoutMs) return false;
        Sleep(1);
    }
    return true;
}

// The process's visible message box, looked up among the top-level dialogs only: the timed loops
// call this every millisecond, and a walk over every window would load the wineserver that the
// measured program needs.
HWND FindBoxCheaply(DWORD processId)
{
    for (HWND window = NULL; (window = FindWindowExW(NULL, window, L"#32770", NULL)) != NULL;) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window) && GetDlgItem(window, 0xFFFF)) return window;
    }
    return NULL;
}

// The task's name is its moment as digits; the confirm dialog shows it ("Create alert on:2026 05 14 ...").
std::wstring TaskRecordPath(HWND confirm, const std::wstring& taskFolder)
{
    std::wstring stamp;
    for (wchar_t c : ui::ItemText(confirm, IDC_CREATE_ON))
        if (c >= L'0' && c <= L'9') stamp += c;
    return taskFolder + stamp + L".xml";
}

const char PUT_OFF_OUTCOME[] = "put off: exit code 2";

// One alert put off: the alert with the row's method in the INI file beside it, "Snooze" pressed,
// timed to the end of its process (it ends once the Task Scheduler holds the new task).
bool SnoozeOnce(RegistrationRow* row, const std::wstring& appFolder, const std::wstring& taskFolder, bool record)
{
    ui::Process alert;
    if (!alert.Start(appFolder + L"Calendar.exe", ALERT_TAIL)) {
        row->unavailable = "Calendar.exe does not start";
        return false;
    }
    HWND window = ui::WaitForTopWindow(alert.Id(), NULL, L"AlertClass", WINDOW_TIMEOUT_MS);
    if (!window) {
        row->unavailable = "no alert window";
        return false;
    }
    HWND snooze = GetDlgItem(window, IDC_SNOOZE);
    if (!snooze) {
        row->unavailable = "not available: the alert has no \"Snooze\" in this build";
        return false;
    }
    auto recordPresent = [&] {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((taskFolder + L"*.xml").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return false;
        FindClose(search);
        return true;
    };
    double start = NowMs(), taskSeen = 0;
    ui::Click(snooze);
    bool ended = PollUntil(OUTCOME_TIMEOUT_MS, [&] {
        if (taskSeen == 0 && recordPresent()) taskSeen = NowMs();
        return WaitForSingleObject(alert.Handle(), 0) == WAIT_OBJECT_0;
    });
    double endSeen = NowMs();
    if (!ended) {
        row->unavailable = "not available: the alert did not end after \"Snooze\" in this build";
        return false;
    }
    if (taskSeen == 0 && recordPresent()) taskSeen = endSeen;
    DWORD code = 0;
    GetExitCodeProcess(alert.Handle(), &code);
    if (record) {
        CountOutcome(row, code == 2 ? PUT_OFF_OUTCOME : "exit code " + std::to_string(code));
        row->pressToBoxMs.Add(endSeen - start);
        if (taskSeen > 0) {
            row->pressToTaskMs.Add(taskSeen - start);
            row->taskToBoxMs.Add(endSeen - taskSeen);
        }
    }
    return true;
}

// One registration: the calendar with the row's method in its INI file, "Save as Start",
// "Schedule ->", a message, then "Confirmed" (or "Cancel") timed to the outcome box. Returns false
// with the reason in row->unavailable when a step the measurement needs is not there in this build.
bool RegisterOnce(RegistrationRow* row, const std::wstring& appFolder, const std::wstring& taskFolder, bool record)
{
    char ini[200];
    snprintf(ini, sizeof(ini), "%s\r\n[Schedule]\r\nMethod=%d\r\n", texts::INI_HEADER_LINES, row->method);
    WriteFileText(appFolder + texts::INI_NAME, ini);
    EmptyFolder(taskFolder);
    if (row->snooze) return SnoozeOnce(row, appFolder, taskFolder, record);

    ui::Process calendar;
    if (!calendar.Start(appFolder + L"Calendar.exe", L"")) {
        row->unavailable = "Calendar.exe does not start";
        return false;
    }
    HWND window = ui::WaitForTopWindow(calendar.Id(), NULL, L"calendarClass", WINDOW_TIMEOUT_MS);
    if (!window) {
        row->unavailable = "no calendar window";
        return false;
    }
    // A moment well ahead: the calendar refuses one that has passed.
    const SYSTEMTIME moment = DaysFromToday(30, 18, 0, 0);
    ui::SetCalendarSelection(GetDlgItem(window, IDC_MONTHCAL), moment);
    ui::SetPickerTime(GetDlgItem(window, IDC_TIMEPICK), moment);
    ui::ClickItem(window, IDC_SAVE_START);
    if (!PollUntil(PROBE_TIMEOUT_MS, [&] { return ui::ItemEnabled(window, IDC_SCHEDULE); })) {
        row->unavailable = "\"Save as Start\" does not enable \"Schedule ->\" in this build";
        return false;
    }
    ui::ClickItem(window, IDC_SCHEDULE);
    HWND confirm = NULL;
    if (!PollUntil(PROBE_TIMEOUT_MS,
                   [&] { return (confirm = ui::FindTopWindow(calendar.Id(), texts::CONFIRM_CAPTION)) != NULL; })) {
        row->unavailable = "not available: \"Schedule ->\" opens no confirm dialog in this build";
        return false;
    }
    SendMessageW(GetDlgItem(confirm, IDC_MESSAGE), WM_SETTEXT, 0, (LPARAM)L"Benchmark alert");
    std::wstring recordPath = TaskRecordPath(confirm, taskFolder);
    auto recordPresent = [&] { return GetFileAttributesW(recordPath.c_str()) != INVALID_FILE_ATTRIBUTES; };

    double start = NowMs(), taskSeen = 0;
    ui::ClickItem(confirm, row->cancel ? IDCANCEL : IDC_CONFIRMED);
    HWND box = NULL;
    bool shown = PollUntil(OUTCOME_TIMEOUT_MS, [&] {
        if (taskSeen == 0 && recordPresent()) taskSeen = NowMs();
        return (box = FindBoxCheaply(calendar.Id())) != NULL;
    });
    double boxSeen = NowMs();
    if (!shown) {
        row->unavailable = "not available: no outcome box after the press in this build";
        return false;
    }
    if (taskSeen == 0 && recordPresent()) taskSeen = boxSeen;
    if (record) {
        CountOutcome(row, Narrow(ui::Text(box)) + ": " + Narrow(ui::ItemText(box, 0xFFFF)));
        row->pressToBoxMs.Add(boxSeen - start);
        if (taskSeen > 0) {
            row->pressToTaskMs.Add(taskSeen - start);
            row->taskToBoxMs.Add(boxSeen - taskSeen);
        }
    }
    ui::ClickItem(box, IDOK);
    // Whatever the flow does after its box, the calendar then closes.
    PollUntil(OUTCOME_TIMEOUT_MS, [&] { return FindBoxCheaply(calendar.Id()) == NULL && IsWindowEnabled(window); });
    ui::ClickItem(window, IDC_CLOSE);
    if (calendar.WaitExit(EXIT_TIMEOUT_MS) == -1000) ++row->failures;  // ended by the destructor
    return true;
}

void MeasureRegistration(std::vector<RegistrationRow>& rows, const std::wstring& work, const std::wstring& calendarExe,
                         const std::wstring& taskstubDll, int warmup, int runs)
{
    if (taskstubDll.empty() || GetFileAttributesW(taskstubDll.c_str()) == INVALID_FILE_ATTRIBUTES) {
        for (RegistrationRow& row : rows) row.unavailable = "not available: no Task Scheduler stand-in (taskstub.dll)";
        return;
    }
    std::wstring taskFolder = work + L"tasks\\";
    CreateDirectoryW(taskFolder.c_str(), NULL);
    SetEnvironmentVariableW(L"TASKSTUB_DIR", taskFolder.c_str());
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    bool wasRegistered = TaskStubIsRegisteredMachineWide(taskstubDll.c_str());
    if (!wasRegistered && !TaskStubRegisterMachineWide(taskstubDll.c_str())) {
        for (RegistrationRow& row : rows) row.unavailable = "not available: the stand-in does not register";
        return;
    }
    {
        // PowerShell under Wine is a stub that does nothing: both PowerShells become the stand-in
        // (pwsh_launcher.exe beside this driver), which runs the script with real PowerShell 7.
        PowerShellStandIns powershell(true, true);
        // Wine's cmd cannot open a .vbs: the cmd stand-in in its place does, as Windows's would.
        CmdStandIn cmd;
        std::vector<std::wstring> folders;
        for (RegistrationRow& row : rows) {
            std::wstring folder = work + L"register-" + std::to_wstring(row.method) + (row.cancel ? L"-cancel" : L"") +
                                  (row.snooze ? L"-snooze" : L"") + L"\\";
            CreateDirectoryW(folder.c_str(), NULL);
            CopyFileW(calendarExe.c_str(), (folder + L"Calendar.exe").c_str(), FALSE);
            if (row.method == 3 && !cmd.Ok())
                row.unavailable = "not available: the cmd stand-in (cmd_standin.exe) could not be put in place";
            folders.push_back(folder);
            bool needsPowerShell = row.method == 2 || row.method == 4;
            if (needsPowerShell && !powershell.Ok())
                row.unavailable =
                    "not available: the PowerShell stand-in (pwsh_launcher.exe) could not be put in place";
        }
        for (int round = 0; round < warmup + runs; ++round) {
            for (size_t i = 0; i < rows.size(); ++i) {
                if (!rows[i].unavailable.empty()) continue;
                if (!RegisterOnce(&rows[i], folders[i], taskFolder, round >= warmup)) {
                    if (rows[i].unavailable.empty()) rows[i].unavailable = "not available";
                    fprintf(stderr, "registration %s: %s\n", rows[i].name, rows[i].unavailable.c_str());
                }
            }
            printf(".");
        }
        printf("\n");
    }
    EmptyFolder(taskFolder);
    if (!wasRegistered) TaskStubUnregisterMachineWide(taskstubDll.c_str());
}

bool Registered(const RegistrationRow& row)
{
    for (auto& seen : row.outcomes)
        if (row.snooze ? seen.first != PUT_OFF_OUTCOME : seen.first.find(Narrow(REGISTERED_TEXT)) == std::string::npos)
            return false;
    return !row.outcomes.empty();
}

// ---- footprint ----------------------------------------------------------------------------------

ULONGLONG FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

// ---- report -------------------------------------------------------------------------------------

// A goal of the program's own, met or not, or a figure against a plain floor, which measures the
// platform (the manifest's common controls, a dialog template) as much as the program: reported
// with its limit, without a verdict.
struct Goal {
    std::string name;
    double value;
    double limit;
    bool met;
};

void PrintSeries(const char* label, const Series& s, const char* unit)
{
    if (s.Empty()) {
        printf("  %-34s %10s\n", label, "no figures");
        return;
    }
    printf("  %-34s %10.1f %10.1f %10.1f  %s  (n=%u)\n", label, s.Median(), s.Min(), s.Max(), unit,
           (unsigned)s.values.size());
}

void PrintPairedRatio(const char* label, const Series& s)
{
    if (s.Empty()) {
        printf("  %-34s %10s\n", label, "no figures");
        return;
    }
    printf("  %-34s %10.3f  %6.3f-%-6.3f  %6.3f-%-6.3f  (n=%u)\n", label, s.Median(), s.Quantile(0.25),
           s.Quantile(0.75), s.Min(), s.Max(), (unsigned)s.values.size());
}

double Ratio(const Series& a, const Series& b)
{
    return a.Empty() || b.Empty() || b.Median() == 0 ? 0 : a.Median() / b.Median();
}

std::wstring Argument(int argc, wchar_t** argv, const wchar_t* name, const wchar_t* fallback = L"")
{
    for (int i = 1; i + 1 < argc; ++i)
        if (lstrcmpW(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

std::wstring WithBackslash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

// ---- the steps of a benchmark run -----------------------------------------------------------------

struct Options {
    std::wstring calendarExe, floorExe, manifestFloorExe, templateFloorExe, work, out, taskstub;
    int runs, warmup, registrationRuns;
    bool startupOnly;  // the start-up rounds and the footprint alone, for a quick look
};

bool ReadOptions(int argc, wchar_t** argv, Options* o)
{
    o->calendarExe = Argument(argc, argv, L"--calendar");
    o->floorExe = Argument(argc, argv, L"--floor");
    o->manifestFloorExe = Argument(argc, argv, L"--manifest-floor");
    o->templateFloorExe = Argument(argc, argv, L"--template-floor");
    o->work = WithBackslash(Argument(argc, argv, L"--work"));
    o->out = Argument(argc, argv, L"--out");
    o->taskstub = Argument(argc, argv, L"--taskstub");
    o->runs = _wtoi(Argument(argc, argv, L"--runs", L"15").c_str());
    o->warmup = _wtoi(Argument(argc, argv, L"--warmup", L"2").c_str());
    o->registrationRuns = _wtoi(Argument(argc, argv, L"--registration-runs", std::to_wstring(o->runs).c_str()).c_str());
    o->startupOnly = _wtoi(Argument(argc, argv, L"--startup-only", L"0").c_str()) != 0;
    if (o->calendarExe.empty() || o->floorExe.empty() || o->manifestFloorExe.empty() || o->templateFloorExe.empty() ||
        o->work.size() < 2 || o->out.empty() || o->runs < 1) {
        fprintf(stderr, "usage: bench_driver --calendar EXE --floor EXE --manifest-floor EXE --template-floor EXE "
                        "--work FOLDER --out JSON [--taskstub DLL] [--runs N] [--warmup N] [--registration-runs N] "
                        "[--startup-only 1]\n");
        return false;
    }
    return true;
}

// The programs of the start-up rounds, in the order of a round; the JSON keys follow the same order.
enum ProgramIndex { ALERT, MANIFEST_FLOOR, FLOOR, WSCRIPT, CALENDAR, TEMPLATE_FLOOR, PROGRAM_COUNT };
const char* const PROGRAM_KEYS[PROGRAM_COUNT] = {"alert",   "manifest_floor", "floor",
                                                 "wscript", "calendar",       "template_floor"};

// Calendar.exe runs from a folder of its own (the calendar writes its INI file beside it), wscript
// from a script in the work folder.
std::vector<Program> PreparePrograms(const Options& o)
{
    CreateDirectoryW(o.work.c_str(), NULL);
    std::wstring appFolder = o.work + L"app\\";
    CreateDirectoryW(appFolder.c_str(), NULL);
    std::wstring appExe = appFolder + L"Calendar.exe";
    CopyFileW(o.calendarExe.c_str(), appExe.c_str(), FALSE);
    std::wstring vbs = o.work + L"msgbox.vbs";
    WriteFileText(vbs, "MsgBox \"Time for the alert\", vbOKOnly, \"bench wscript\"\r\n");
    return {
        {"alert (Calendar.exe)", appExe, L"\"" + appExe + L"\" " + ALERT_TAIL, appFolder, WindowKind::ByClass,
         L"AlertClass", IDC_THANKS},
        {"manifest floor (MessageBox)", o.manifestFloorExe, L"\"" + o.manifestFloorExe + L"\"", o.work,
         WindowKind::MessageBox, NULL, IDOK},
        {"floor (one MessageBox)", o.floorExe, L"\"" + o.floorExe + L"\"", o.work, WindowKind::MessageBox, NULL, IDOK},
        {"wscript MsgBox", WSCRIPT_PATH, L"wscript.exe \"" + vbs + L"\"", o.work, WindowKind::MessageBox, NULL, IDOK},
        {"calendar (Calendar.exe)", appExe, L"\"" + appExe + L"\"", appFolder, WindowKind::ByClass, L"calendarClass",
         IDC_CLOSE},
        {"template floor (IDD_CALENDAR)", o.templateFloorExe, L"\"" + o.templateFloorExe + L"\"", o.work,
         WindowKind::ByClass, L"calendarClass", IDC_CLOSE},
    };
}

void MeasureStartUps(std::vector<Program>& programs, Pair& alertPair, Pair& calendarPair, const Options& o)
{
    printf("start-up: %d warm-up and %d counted runs of each, in turn\n", o.warmup, o.runs);
    for (int round = 0; round < o.warmup + o.runs; ++round) {
        bool record = round >= o.warmup;
        RunPair(programs, alertPair, round, record);
        RunOnce(programs[FLOOR], record);
        RunOnce(programs[WSCRIPT], record);
        RunPair(programs, calendarPair, round, record);
        printf(".");
    }
    printf("\n");
}

// ---- the Pending Alerts list --------------------------------------------------------------------

// The list with many tasks in the root folder: alerts of this program among tasks of others.
const int PENDING_LIST_ALERTS = 50;
const int PENDING_LIST_OTHER_TASKS = 2000;
const double PENDING_VISIBLE_GOAL_MS = 100;
const double PENDING_FILLED_GOAL_MS = 300;
const wchar_t PENDING_CAPTION[] = L"Pending Alerts";

struct PendingListRow {
    std::string unavailable{};  // empty while the row is measured
    Series visibleMs{};         // the menu command posted -> the dialog visible
    Series filledMs{};          // the menu command posted -> every alert listed
    int failures = 0;
};

// The alerts that repeat among them: every fourth, from its first occurrence in the past on, with
// no end, each rule in turn, as the Task Scheduler holds a series: a calendar trigger and the rule's
// words in the argument text.
const int PENDING_LIST_SERIES_EVERY = 4;
struct BenchSeries {
    const wchar_t* words;
    const wchar_t* schedule;
};
const BenchSeries PENDING_LIST_SERIES[] = {
    {L"daily", L"<ScheduleByDay>\r\n<DaysInterval>1</DaysInterval>\r\n</ScheduleByDay>"},
    {L"weekdays", L"<ScheduleByWeek>\r\n<DaysOfWeek>\r\n<Monday />\r\n<Tuesday />\r\n<Wednesday />\r\n"
                  L"<Thursday />\r\n<Friday />\r\n</DaysOfWeek>\r\n<WeeksInterval>1</WeeksInterval>\r\n"
                  L"</ScheduleByWeek>"},
    {L"weekly", L"<ScheduleByWeek>\r\n<DaysOfWeek>\r\n<Thursday />\r\n</DaysOfWeek>\r\n"
                L"<WeeksInterval>1</WeeksInterval>\r\n</ScheduleByWeek>"},
    {L"monthly 01", L"<ScheduleByMonth>\r\n<DaysOfMonth>\r\n<Day>1</Day>\r\n</DaysOfMonth>\r\n<Months>\r\n"
                    L"<January />\r\n<February />\r\n<March />\r\n<April />\r\n<May />\r\n<June />\r\n"
                    L"<July />\r\n<August />\r\n<September />\r\n<October />\r\n<November />\r\n"
                    L"<December />\r\n</Months>\r\n</ScheduleByMonth>"},
    {L"yearly 01 01", L"<ScheduleByMonth>\r\n<DaysOfMonth>\r\n<Day>1</Day>\r\n</DaysOfMonth>\r\n<Months>\r\n"
                      L"<January />\r\n</Months>\r\n</ScheduleByMonth>"},
};

// 2,000 tasks of other programs (other authors, other programs, some hidden, two actions), then the
// 50 alerts, each as the Task Scheduler would hold it, a quarter of them series.
bool FillTaskFolder(const std::wstring& folder, const std::wstring& calendarExe)
{
    static wchar_t xml[8192];
    const wchar_t* const otherCommands[] = {L"C:\\Program Files\\Vendor\\updater.exe", L"C:\\Tools\\sync.exe"};
    const wchar_t* const otherArguments[] = {L"/quiet", L"-2036 01 01 09:00:00 -not an alert"};
    for (int i = 0; i < PENDING_LIST_OTHER_TASKS; ++i) {
        wchar_t name[64];
        swprintf(name, 64, L"Other task %04d", i);
        ForeignTask task = {i % 3 == 0 ? L"Vendor" : L"Microsoft Corporation",
                            L"2036-01-01T03:00:00",
                            L"",
                            true,
                            i % 7 == 0,
                            i % 5 == 0 ? 2 : 1,
                            otherCommands,
                            otherArguments};
        if (!BuildForeignTaskXml(task, xml, 8192) || !PutTaskRecord(folder.c_str(), name, xml)) return false;
    }
    const wchar_t* const command[] = {calendarExe.c_str()};
    for (int i = 0; i < PENDING_LIST_ALERTS; ++i) {
        wchar_t name[64], arguments[128], start[32], end[32];
        int day = 1 + i % 28, hour = i % 24;
        const wchar_t* const argumentList[] = {arguments};
        bool series = i % PENDING_LIST_SERIES_EVERY == 0;
        if (series) {
            // 1 January 2026 was a Thursday: a first occurrence of every rule.
            const BenchSeries& rule = PENDING_LIST_SERIES[i / PENDING_LIST_SERIES_EVERY % 5];
            int at = i / PENDING_LIST_SERIES_EVERY;  // a different hour for each
            swprintf(name, 64, L"20260101%02d0000", at);
            swprintf(arguments, 128, L"-2026 01 01 %02d:00:00 %ls -Benchmark series %d", at, rule.words, i);
            swprintf(start, 32, L"2026-01-01T%02d:00:00", at);
            ForeignTask alert = {L"Orvanta", start, L"", true, false, 1, command, argumentList};
            if (!BuildForeignCalendarTaskXml(alert, rule.schedule, xml, 8192) ||
                !PutTaskRecord(folder.c_str(), name, xml))
                return false;
            continue;
        }
        swprintf(name, 64, L"2036%02d%02d%02d0000", 1 + i / 28, day, hour);
        swprintf(arguments, 128, L"-2036 %02d %02d %02d:00:00 -Benchmark alert %d", 1 + i / 28, day, hour, i);
        swprintf(start, 32, L"2036-%02d-%02dT%02d:00:00", 1 + i / 28, day, hour);
        swprintf(end, 32, L"2036-%02d-%02dT23:59:59", 1 + i / 28, day);
        ForeignTask alert = {L"Orvanta", start, end, true, false, 1, command, argumentList};
        if (!BuildForeignTaskXml(alert, xml, 8192) || !PutTaskRecord(folder.c_str(), name, xml)) return false;
    }
    return true;
}

HWND FindPendingDialog(DWORD processId)
{
    for (HWND window = NULL; (window = FindWindowExW(NULL, window, L"#32770", PENDING_CAPTION)) != NULL;) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window)) return window;
    }
    return NULL;
}

// One opening: "Pending Alerts..." as the system menu sends it, timed until the dialog is visible
// and until all 50 alerts are in its list; then "Close". The dialog's state line changes to the
// count right after the rows are added; its text is read without a message to the dialog's busy
// thread (InternalGetWindowText), so the driver does not wait on the thread it times.
bool OpenPendingOnce(PendingListRow* row, HWND calendar, DWORD processId, bool record)
{
    wchar_t filledState[64];
    swprintf(filledState, 64, L"%d alerts are pending.", PENDING_LIST_ALERTS);
    double start = NowMs();
    PostMessageW(calendar, WM_SYSCOMMAND, IDM_PENDING_ALERTS, 0);
    HWND dialog = NULL;
    bool visible = PollUntil(OUTCOME_TIMEOUT_MS, [&] { return (dialog = FindPendingDialog(processId)) != NULL; });
    double shown = NowMs();
    bool filled = visible && PollUntil(OUTCOME_TIMEOUT_MS, [&] {
                      wchar_t state[64] = {};
                      InternalGetWindowText(GetDlgItem(dialog, IDC_PENDING_STATE), state, 64);
                      return wcscmp(state, filledState) == 0;
                  });
    double listed = NowMs();
    filled =
        filled && SendMessageW(GetDlgItem(dialog, IDC_PENDING_LIST), LVM_GETITEMCOUNT, 0, 0) == PENDING_LIST_ALERTS;
    if (!filled) {
        row->unavailable = dialog ? "the list did not show the 50 alerts" : "no Pending Alerts dialog in this build";
        if (dialog) PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        return false;
    }
    if (record) {
        row->visibleMs.Add(shown - start);
        row->filledMs.Add(listed - start);
    }
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    if (!PollUntil(EXIT_TIMEOUT_MS, [&] { return !IsWindow(dialog); })) ++row->failures;
    return true;
}

PendingListRow MeasurePendingList(const Options& o)
{
    PendingListRow row;
    if (o.startupOnly) {
        row.unavailable = NOT_MEASURED;
        return row;
    }
    printf("pending alerts list: %d warm-up and %d counted openings, %d alerts among %d other tasks\n", o.warmup,
           o.registrationRuns, PENDING_LIST_ALERTS, PENDING_LIST_OTHER_TASKS);
    if (o.taskstub.empty() || GetFileAttributesW(o.taskstub.c_str()) == INVALID_FILE_ATTRIBUTES) {
        row.unavailable = "not available: no Task Scheduler stand-in (taskstub.dll)";
        return row;
    }
    std::wstring taskFolder = o.work + L"pending-tasks\\";
    std::wstring appFolder = o.work + L"pending-app\\";
    CreateDirectoryW(taskFolder.c_str(), NULL);
    CreateDirectoryW(appFolder.c_str(), NULL);
    EmptyFolder(taskFolder);
    CopyFileW(o.calendarExe.c_str(), (appFolder + L"Calendar.exe").c_str(), FALSE);
    SetEnvironmentVariableW(L"TASKSTUB_DIR", taskFolder.substr(0, taskFolder.size() - 1).c_str());
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    bool wasRegistered = TaskStubIsRegisteredMachineWide(o.taskstub.c_str());
    if (!wasRegistered && !TaskStubRegisterMachineWide(o.taskstub.c_str())) {
        row.unavailable = "not available: the stand-in does not register";
        return row;
    }
    ui::Process calendar;
    HWND window = NULL;
    if (!FillTaskFolder(taskFolder, appFolder + L"Calendar.exe"))
        row.unavailable = "not available: the tasks could not be stored";
    else if (!calendar.Start(appFolder + L"Calendar.exe", L"") ||
             !(window = ui::WaitForTopWindow(calendar.Id(), texts::CALENDAR_CAPTION)))
        row.unavailable = "not available: no calendar window";
    for (int round = 0; row.unavailable.empty() && round < o.warmup + o.registrationRuns; ++round)
        if (OpenPendingOnce(&row, window, calendar.Id(), round >= o.warmup)) printf(".");
    printf("\n");
    if (window) PostMessageW(GetDlgItem(window, IDC_CLOSE), BM_CLICK, 0, 0);
    if (calendar.Id() && calendar.WaitExit(EXIT_TIMEOUT_MS) == -1000) ++row.failures;
    EmptyFolder(taskFolder);
    if (!wasRegistered) TaskStubUnregisterMachineWide(o.taskstub.c_str());
    return row;
}

void PrintPendingList(const PendingListRow& row)
{
    printf("\nPending Alerts, %d alerts among %d other tasks   median        min        max\n", PENDING_LIST_ALERTS,
           PENDING_LIST_OTHER_TASKS);
    if (!row.unavailable.empty()) {
        printf("    %s\n", row.unavailable.c_str());
        return;
    }
    PrintSeries("  command -> dialog visible", row.visibleMs, "ms");
    PrintSeries("  command -> list filled", row.filledMs, "ms");
    if (row.failures) printf("    %d dialogs or calendars did not close in time\n", row.failures);
}

std::vector<Goal> PendingListGoals(const PendingListRow& row)
{
    bool measured = row.unavailable.empty() && !row.visibleMs.Empty();
    double visible = row.visibleMs.Median(), filled = row.filledMs.Median();
    return {{"Pending Alerts visible (50 in 2,050), median ms <= 100", visible, PENDING_VISIBLE_GOAL_MS,
             measured && visible <= PENDING_VISIBLE_GOAL_MS},
            {"Pending Alerts list filled (50 in 2,050), median ms <= 300", filled, PENDING_FILLED_GOAL_MS,
             measured && filled <= PENDING_FILLED_GOAL_MS}};
}

void WritePendingListJson(FILE* json, const PendingListRow& row)
{
    fprintf(json, "  \"pending_list\": {\"alerts\": %d, \"other_tasks\": %d, \"available\": %s", PENDING_LIST_ALERTS,
            PENDING_LIST_OTHER_TASKS, row.unavailable.empty() ? "true" : "false");
    if (row.unavailable.empty())
        fprintf(json, ", \"command_to_visible\": %s, \"command_to_filled\": %s",
                SeriesJson(row.visibleMs, "ms").c_str(), SeriesJson(row.filledMs, "ms").c_str());
    else
        fprintf(json, ", \"reason\": %s", JsonText(row.unavailable).c_str());
    fprintf(json, "},\n");
}

// Taken in turn, like the start-ups. "Cancel" closes the same dialog and shows a box without
// registering anything: the COM row minus that row is what registering adds.
std::vector<RegistrationRow> MeasureRegistrations(const Options& o)
{
    std::vector<RegistrationRow> rows = {
        {"COM (method 1)", 1, false, NULL},
        {"Cancel, no registration", 1, true, NULL},
        {"PowerShell 5 (method 2)", 2, false, NULL},
        {"VBScript (method 3)", 3, false, NULL},
        {"PowerShell 7 (method 4)", 4, false, NULL},
        {"Snooze by COM (method 1)", 1, false, NULL, true},
        {"Snooze by PowerShell 5 (method 2)", 2, false, NULL, true},
        {"Snooze by VBScript (method 3)", 3, false, NULL, true},
        {"Snooze by PowerShell 7 (method 4)", 4, false, NULL, true},
    };
    if (o.startupOnly) {
        for (RegistrationRow& row : rows) row.unavailable = NOT_MEASURED;
        return rows;
    }
    printf("registration: %d warm-up and %d counted runs of each row, in turn\n", o.warmup, o.registrationRuns);
    MeasureRegistration(rows, o.work, o.calendarExe, o.taskstub, o.warmup, o.registrationRuns);
    return rows;
}
const size_t COM_ROW = 0, CANCEL_ROW = 1, SNOOZE_COM_ROW = 5;

struct Footprint {
    ULONGLONG exeSize;
    std::vector<std::string> imports;
    std::string importList;
    bool systemOnly;
};

Footprint ReadFootprint(const std::wstring& calendarExe)
{
    Footprint f = {FileSize(calendarExe), ImportedDlls(calendarExe), "", false};
    f.systemOnly = !f.imports.empty();
    for (const std::string& name : f.imports) {
        f.systemOnly = f.systemOnly && IsSystemDll(name);
        f.importList += (f.importList.empty() ? "" : ", ") + name;
    }
    return f;
}

// The figures the goals are judged by.
struct Figures {
    double alertPerFloor, alertPerWscript, calendarPerFloor;  // ratios of medians
    double alertPerManifestFloor, calendarPerTemplateFloor;   // medians of the paired ratios
    bool countersFilled;  // the counters' PrivateUsage is filled in; else committed private memory stands in
    double privatePerFloor, privatePerManifestFloor, workingSetPerFloor;
    bool comMeasured;
    double comAdds;  // median COM minus median Cancel, ms
    bool snoozeMeasured;
    double snoozeOverCom;  // median "Snooze" by COM to the closed alert minus median COM registration, ms
};

// The counters' private bytes where the platform fills them in, else the committed private regions.
double PrivateRatio(const Program& a, const Program& b, bool countersFilled)
{
    return countersFilled ? Ratio(a.privateKb, b.privateKb) : Ratio(a.committedPrivateKb, b.committedPrivateKb);
}

Figures ComputeFigures(const std::vector<Program>& programs, const Pair& alertPair, const Pair& calendarPair,
                       const std::vector<RegistrationRow>& rows)
{
    const Program& alert = programs[ALERT];
    const Program& floor = programs[FLOOR];
    const Program& manifestFloor = programs[MANIFEST_FLOOR];
    Figures f = {};
    f.alertPerFloor = Ratio(alert.startMs, floor.startMs);
    f.alertPerWscript = Ratio(alert.startMs, programs[WSCRIPT].startMs);
    f.calendarPerFloor = Ratio(programs[CALENDAR].startMs, floor.startMs);
    f.alertPerManifestFloor = alertPair.ratios.Median();
    f.calendarPerTemplateFloor = calendarPair.ratios.Median();
    f.countersFilled =
        alert.privateKb.Median() > 0 && floor.privateKb.Median() > 0 && manifestFloor.privateKb.Median() > 0;
    f.privatePerFloor = PrivateRatio(alert, floor, f.countersFilled);
    f.privatePerManifestFloor = PrivateRatio(alert, manifestFloor, f.countersFilled);
    f.workingSetPerFloor = Ratio(alert.peakWorkingSetKb, floor.peakWorkingSetKb);
    // What registering adds over closing the dialog and showing a box: an upper bound of the
    // program's own work, since it also holds COM's and the stand-in's.
    const RegistrationRow& com = rows[COM_ROW];
    const RegistrationRow& cancel = rows[CANCEL_ROW];
    f.comMeasured = Registered(com) && !cancel.pressToBoxMs.Empty();
    f.comAdds = f.comMeasured ? com.pressToBoxMs.Median() - cancel.pressToBoxMs.Median() : 0;
    const RegistrationRow& snooze = rows[SNOOZE_COM_ROW];
    f.snoozeMeasured = Registered(com) && Registered(snooze);
    f.snoozeOverCom = f.snoozeMeasured ? snooze.pressToBoxMs.Median() - com.pressToBoxMs.Median() : 0;
    return f;
}

// What the program itself adds: over the floors built like it (paired), its file, its memory over
// the floor that starts as it does, and registering.
// (The start-up goals are the ratios the program met when its window was visible without paying
// for anything a user may never need.)
std::vector<Goal> ProgramGoals(const Figures& f, const Footprint& footprint, const std::vector<RegistrationRow>& rows,
                               bool startupOnly)
{
    std::vector<Goal> goals = {
        {"alert start-up / manifest floor <= 1.03 (paired)", f.alertPerManifestFloor, 1.03,
         f.alertPerManifestFloor > 0 && f.alertPerManifestFloor <= 1.03},
        {"calendar start-up / template floor <= 1.05 (paired)", f.calendarPerTemplateFloor, 1.05,
         f.calendarPerTemplateFloor > 0 && f.calendarPerTemplateFloor <= 1.05},
        {"Calendar.exe KB <= 200", footprint.exeSize / 1024.0, 200,
         footprint.exeSize > 0 && footprint.exeSize <= 200 * 1024},
        {"Calendar.exe imports system DLLs only", footprint.systemOnly ? 1.0 : 0.0, 1, footprint.systemOnly},
        {"alert private bytes / manifest floor <= 1.50", f.privatePerManifestFloor, 1.50,
         f.privatePerManifestFloor > 0 && f.privatePerManifestFloor <= 1.50},
    };
    if (startupOnly) return goals;
    std::vector<Goal> registrationGoals = {
        {"COM registration adds, ms <= 50", f.comAdds, 50, f.comMeasured && f.comAdds <= 50},
        {"Snooze by COM over COM registration, ms <= 50", f.snoozeOverCom, 50,
         f.snoozeMeasured && f.snoozeOverCom <= 50},
    };
    goals.insert(goals.end(), registrationGoals.begin(), registrationGoals.end());
    for (const RegistrationRow& row : rows) {
        if ((row.method != 2 && row.method != 4) || row.snooze) continue;
        bool measured = Registered(row) && row.taskToBoxMs.values.size() == row.pressToBoxMs.values.size();
        double slowest = row.taskToBoxMs.Max();
        goals.push_back(
            {std::string(row.name) + " task -> box, slowest ms <= 500", slowest, 500, measured && slowest <= 500});
    }
    return goals;
}

// Against the plain floor and wscript: figures with their limits, without a verdict.
std::vector<Goal> PlainFloorFigures(const Figures& f)
{
    return {
        {"alert start-up / floor (1.10)", f.alertPerFloor, 1.10, false},
        {"alert start-up / wscript (1.00)", f.alertPerWscript, 1.00, false},
        {"calendar start-up / floor (1.25)", f.calendarPerFloor, 1.25, false},
        {"alert private bytes / floor (1.50)", f.privatePerFloor, 1.50, false},
    };
}

void PrintStartUpsAndFootprint(const std::vector<Program>& programs, const Footprint& footprint)
{
    printf("\nStart-up, CreateProcess to window visible (polled every ms)  median        min        max\n");
    for (const Program& program : programs) PrintSeries(program.name, program.startMs, "ms");
    printf("\nCreateProcess to idle (WaitForInputIdle, once the window is visible)\n");
    for (const Program& program : programs) PrintSeries(program.name, program.idleMs, "ms");
    const Program& alert = programs[ALERT];
    const Program& floor = programs[FLOOR];
    const Program& manifestFloor = programs[MANIFEST_FLOOR];
    const Program& wscript = programs[WSCRIPT];
    printf("\nFootprint while the window is up\n");
    PrintSeries("alert peak working set", alert.peakWorkingSetKb, "KB");
    PrintSeries("floor peak working set", floor.peakWorkingSetKb, "KB");
    PrintSeries("manifest floor peak working set", manifestFloor.peakWorkingSetKb, "KB");
    PrintSeries("wscript peak working set", wscript.peakWorkingSetKb, "KB");
    PrintSeries("alert private bytes", alert.privateKb, "KB");
    PrintSeries("floor private bytes", floor.privateKb, "KB");
    PrintSeries("manifest floor private bytes", manifestFloor.privateKb, "KB");
    PrintSeries("wscript private bytes", wscript.privateKb, "KB");
    PrintSeries("alert committed private memory", alert.committedPrivateKb, "KB");
    PrintSeries("floor committed private memory", floor.committedPrivateKb, "KB");
    PrintSeries("manifest floor committed private", manifestFloor.committedPrivateKb, "KB");
    PrintSeries("wscript committed private memory", wscript.committedPrivateKb, "KB");
    printf("  %-34s %10.1f KB (%llu bytes); imports: %s\n", "Calendar.exe size", footprint.exeSize / 1024.0,
           footprint.exeSize, footprint.importList.c_str());
}

void PrintRatios(const std::vector<Program>& programs, const Pair& alertPair, const Pair& calendarPair,
                 const Figures& f)
{
    printf("\nRatios of medians\n");
    printf("  %-34s %10.3f\n", "alert / floor", f.alertPerFloor);
    printf("  %-34s %10.3f\n", "alert / wscript", f.alertPerWscript);
    printf("  %-34s %10.3f\n", "calendar / floor", f.calendarPerFloor);
    printf("  %-34s %10.3f\n", "alert / manifest floor",
           Ratio(programs[ALERT].startMs, programs[MANIFEST_FLOOR].startMs));
    printf("  %-34s %10.3f\n", "calendar / template floor",
           Ratio(programs[CALENDAR].startMs, programs[TEMPLATE_FLOOR].startMs));
    printf("  %-34s %10.3f\n", "alert / floor peak working set", f.workingSetPerFloor);
    const char* source = f.countersFilled ? "PrivateUsage" : "committed private memory: PrivateUsage reads 0 here";
    printf("  %-34s %10.3f  (%s)\n", "alert / floor private bytes", f.privatePerFloor, source);
    printf("  %-34s %10.3f  (%s)\n", "alert / manifest floor private", f.privatePerManifestFloor, source);
    printf("\nPaired start-up ratios, each run over its floor's  median     25%%-75%%         min-max\n");
    PrintPairedRatio("alert / manifest floor", alertPair.ratios);
    PrintPairedRatio("calendar / template floor", calendarPair.ratios);
}

void PrintRegistrations(const std::vector<RegistrationRow>& rows, const Figures& f)
{
    printf("\nRegistration against the Task Scheduler stand-in, from the press  median        min        max\n");
    for (const RegistrationRow& row : rows) {
        printf("  %s\n", row.name);
        if (!row.unavailable.empty()) {
            printf("    %s\n", row.unavailable.c_str());
            continue;
        }
        if (row.snooze) {
            PrintSeries("  Snooze -> alert closed", row.pressToBoxMs, "ms");
            PrintSeries("  Snooze -> task record", row.pressToTaskMs, "ms");
            PrintSeries("  task record -> alert closed", row.taskToBoxMs, "ms");
        } else {
            PrintSeries(row.cancel ? "  Cancel -> box" : "  Confirmed -> box", row.pressToBoxMs, "ms");
        }
        if (!row.cancel && !row.snooze) {
            PrintSeries("  Confirmed -> task record", row.pressToTaskMs, "ms");
            PrintSeries("  task record -> box", row.taskToBoxMs, "ms");
        }
        for (auto& seen : row.outcomes) {
            std::string text = seen.first;
            for (char& c : text)
                if (c == '\n') c = ' ';
            printf("    box (%dx): %s\n", seen.second, text.c_str());
        }
        if (row.failureNote && !Registered(row) && !row.cancel) printf("    %s\n", row.failureNote);
        if (row.failures) printf("    %d calendars ended by handle\n", row.failures);
    }
    if (f.comMeasured)
        printf("  %-34s %10.1f ms (median COM minus median Cancel)\n", "COM registration adds", f.comAdds);
    if (f.snoozeMeasured)
        printf("  %-34s %10.1f ms (median Snooze by COM minus median COM)\n", "Snooze over COM registration",
               f.snoozeOverCom);
}

void PrintGoals(const std::vector<Goal>& goals, const std::vector<Goal>& floorFigures,
                const std::vector<Program>& programs)
{
    printf("\nThe program's goals (figures, not tests)\n");
    for (const Goal& goal : goals)
        printf("  %-52s %10.3f  %s\n", goal.name.c_str(), goal.value, goal.met ? "met" : "NOT met");
    printf("\nAgainst the plain floors, which measure the platform too (figures with their limits)\n");
    for (const Goal& figure : floorFigures) printf("  %-52s %10.3f\n", figure.name.c_str(), figure.value);
    for (const Program& program : programs)
        if (program.failures || program.leftovers)
            printf("  note: %s had %d failed runs and %d processes ended by handle\n", program.name, program.failures,
                   program.leftovers);
}

void WriteProgramsJson(FILE* json, const std::vector<Program>& programs)
{
    fprintf(json, "  \"startup_ms\": {\n");
    for (int i = 0; i < PROGRAM_COUNT; ++i)
        fprintf(json, "    \"%s\": %s%s\n", PROGRAM_KEYS[i], SeriesJson(programs[i].startMs, "ms").c_str(),
                i + 1 < PROGRAM_COUNT ? "," : "");
    fprintf(json, "  },\n  \"idle_ms\": {\n");
    for (int i = 0; i < PROGRAM_COUNT; ++i)
        fprintf(json, "    \"%s\": %s%s\n", PROGRAM_KEYS[i], SeriesJson(programs[i].idleMs, "ms").c_str(),
                i + 1 < PROGRAM_COUNT ? "," : "");
    fprintf(json, "  },\n  \"memory_kb\": {\n");
    for (int i = 0; i < PROGRAM_COUNT; ++i)
        fprintf(json, "    \"%s\": {\"peak_working_set\": %s, \"private_usage\": %s, \"committed_private\": %s}%s\n",
                PROGRAM_KEYS[i], SeriesJson(programs[i].peakWorkingSetKb, "KB").c_str(),
                SeriesJson(programs[i].privateKb, "KB").c_str(),
                SeriesJson(programs[i].committedPrivateKb, "KB").c_str(), i + 1 < PROGRAM_COUNT ? "," : "");
    fprintf(json, "  },\n");
}

void WriteRegistrationsJson(FILE* json, const std::vector<RegistrationRow>& rows)
{
    fprintf(json, "  \"registration\": [\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        const RegistrationRow& row = rows[i];
        fprintf(json, "    {\"method\": %d, \"name\": %s, \"press\": \"%s\", \"available\": %s", row.method,
                JsonText(row.name).c_str(),
                row.snooze   ? "Snooze"
                : row.cancel ? "Cancel"
                             : "Confirmed",
                row.unavailable.empty() ? "true" : "false");
        if (row.unavailable.empty()) {
            fprintf(json,
                    ", \"registered\": %s, \"press_to_box\": %s, \"press_to_task\": %s, \"task_to_box\": %s, "
                    "\"outcomes\": {",
                    Registered(row) ? "true" : "false", SeriesJson(row.pressToBoxMs, "ms").c_str(),
                    SeriesJson(row.pressToTaskMs, "ms").c_str(), SeriesJson(row.taskToBoxMs, "ms").c_str());
            for (size_t k = 0; k < row.outcomes.size(); ++k)
                fprintf(json, "%s%s: %d", k ? ", " : "", JsonText(row.outcomes[k].first).c_str(),
                        row.outcomes[k].second);
            fprintf(json, "}, \"ended_by_handle\": %d", row.failures);
            if (row.failureNote && !Registered(row) && !row.cancel)
                fprintf(json, ", \"note\": %s", JsonText(row.failureNote).c_str());
        } else {
            fprintf(json, ", \"reason\": %s", JsonText(row.unavailable).c_str());
        }
        fprintf(json, "}%s\n", i + 1 < rows.size() ? "," : "");
    }
    fprintf(json, "  ],\n");
}

void WriteGoalsJson(FILE* json, const char* key, const std::vector<Goal>& goals, bool withVerdict)
{
    fprintf(json, "  \"%s\": [\n", key);
    for (size_t i = 0; i < goals.size(); ++i) {
        fprintf(json, "    {\"goal\": %s, \"value\": %.4f, \"limit\": %.4f", JsonText(goals[i].name).c_str(),
                goals[i].value, goals[i].limit);
        if (withVerdict) fprintf(json, ", \"met\": %s", goals[i].met ? "true" : "false");
        fprintf(json, "}%s\n", i + 1 < goals.size() ? "," : "");
    }
    fprintf(json, "  ],\n");
}

bool WriteJson(const Options& o, const std::vector<Program>& programs, const Pair& alertPair, const Pair& calendarPair,
               const std::vector<RegistrationRow>& rows, const PendingListRow& pending, const Footprint& footprint,
               const Figures& f, const std::vector<Goal>& goals, const std::vector<Goal>& floorFigures)
{
    FILE* json = _wfopen(o.out.c_str(), L"wb");
    if (!json) {
        fprintf(stderr, "cannot write %s\n", Narrow(o.out).c_str());
        return false;
    }
    fprintf(json, "{\n  \"runs\": %d,\n  \"warmup\": %d,\n  \"startup_only\": %s,\n", o.runs, o.warmup,
            o.startupOnly ? "true" : "false");
    WriteProgramsJson(json, programs);
    fprintf(json, "  \"calendar_exe\": {\"bytes\": %llu, \"imports\": [", footprint.exeSize);
    for (size_t i = 0; i < footprint.imports.size(); ++i)
        fprintf(json, "%s%s", i ? ", " : "", JsonText(footprint.imports[i]).c_str());
    fprintf(json, "], \"system_dlls_only\": %s},\n", footprint.systemOnly ? "true" : "false");
    fprintf(json,
            "  \"ratios\": {\"alert_per_floor\": %.4f, \"alert_per_wscript\": %.4f, \"calendar_per_floor\": %.4f, "
            "\"alert_per_floor_peak_working_set\": %.4f, \"alert_per_floor_private_bytes\": %.4f, "
            "\"alert_per_manifest_floor_private_bytes\": %.4f, \"private_bytes_source\": \"%s\"},\n",
            f.alertPerFloor, f.alertPerWscript, f.calendarPerFloor, f.workingSetPerFloor, f.privatePerFloor,
            f.privatePerManifestFloor, f.countersFilled ? "PrivateUsage" : "committed_private");
    fprintf(json,
            "  \"paired_startup_ratios\": {\"alert_per_manifest_floor\": %s, \"calendar_per_template_floor\": %s},\n",
            SeriesJson(alertPair.ratios, "ratio").c_str(), SeriesJson(calendarPair.ratios, "ratio").c_str());
    WriteRegistrationsJson(json, rows);
    WritePendingListJson(json, pending);
    fprintf(json, "  \"com_registration_adds_ms\": %.3f,\n", f.comAdds);
    fprintf(json, "  \"snooze_over_com_registration_ms\": %.3f,\n", f.snoozeOverCom);
    WriteGoalsJson(json, "goals", goals, true);
    WriteGoalsJson(json, "plain_floor_figures", floorFigures, false);
    fprintf(json, "  \"failures\": {");
    for (int i = 0; i < PROGRAM_COUNT; ++i)
        fprintf(json, "%s\"%s\": {\"failed_runs\": %d, \"ended_by_handle\": %d}", i ? ", " : "", PROGRAM_KEYS[i],
                programs[i].failures, programs[i].leftovers);
    fprintf(json, "}\n}\n");
    fclose(json);
    printf("\nfigures written to %s\n", Narrow(o.out).c_str());
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ReadOptions(argc, argv, &options)) return 2;
    setvbuf(stdout, NULL, _IONBF, 0);

    // BENCH_ONLY_PENDING set: the Pending Alerts rows alone, printed and not written to the JSON file.
    if (_wgetenv(L"BENCH_ONLY_PENDING")) {
        PendingListRow pending = MeasurePendingList(options);
        PrintPendingList(pending);
        for (const Goal& goal : PendingListGoals(pending))
            printf("  %-52s %10.3f  %s\n", goal.name.c_str(), goal.value, goal.met ? "met" : "NOT met");
        return 0;
    }
    std::vector<Program> programs = PreparePrograms(options);
    Pair alertPair = {ALERT, MANIFEST_FLOOR, {}};
    Pair calendarPair = {CALENDAR, TEMPLATE_FLOOR, {}};
    MeasureStartUps(programs, alertPair, calendarPair, options);
    std::vector<RegistrationRow> rows = MeasureRegistrations(options);
    PendingListRow pending = MeasurePendingList(options);
    Footprint footprint = ReadFootprint(options.calendarExe);

    Figures figures = ComputeFigures(programs, alertPair, calendarPair, rows);
    std::vector<Goal> goals = ProgramGoals(figures, footprint, rows, options.startupOnly);
    if (!options.startupOnly)
        for (const Goal& goal : PendingListGoals(pending)) goals.push_back(goal);
    std::vector<Goal> floorFigures = PlainFloorFigures(figures);

    PrintStartUpsAndFootprint(programs, footprint);
    PrintRatios(programs, alertPair, calendarPair, figures);
    if (!options.startupOnly) {
        PrintRegistrations(rows, figures);
        PrintPendingList(pending);
    }
    PrintGoals(goals, floorFigures, programs);
    return WriteJson(options, programs, alertPair, calendarPair, rows, pending, footprint, figures, goals, floorFigures)
               ? 0
               : 1;
}
