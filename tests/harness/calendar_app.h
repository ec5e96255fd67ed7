// Calendar.exe copied into a fresh folder of its own and started in calendar mode, with the
// steps a user takes in it. The folder (and the INI file the program writes there) is removed
// afterwards.
#pragma once
#include "texts.h"
#include "ui.h"
#include "moment.h"

#include <string>

class CalendarApp {
public:
    CalendarApp() = default;
    CalendarApp(const CalendarApp&) = delete;
    CalendarApp& operator=(const CalendarApp&) = delete;
    ~CalendarApp();

    // Copies the program into a new folder, lets prepare() put files there, then starts it and
    // waits for the calendar window (unless waitForWindow is false: a box shown while the window
    // starts keeps it hidden until the box is closed; then call WaitForWindow).
    bool Start(const wchar_t* folderName = L"calendar-app",
               const std::function<void(const std::wstring& folder)>& prepare = nullptr, bool waitForWindow = true);
    // The first half of Start: makes the folder and copies the program there as programName.
    void Prepare(const wchar_t* folderName, const std::function<void(const std::wstring& folder)>& prepare = nullptr,
                 const wchar_t* programName = L"Calendar.exe");
    // Starts the program in its folder: after Prepare, or again once the previous run has ended.
    bool Restart(bool waitForWindow = true);
    // Starts a second process of the other's program, in its folder (which stays the other's); by
    // programPath when given, another path to the same file (a short name, another drive).
    bool StartBeside(const CalendarApp& other, const std::wstring& programPath = L"");
    bool WaitForWindow();
    // The current folder the program starts in (from the next Start or Restart); "" for the tests'.
    void SetCurrentFolder(const std::wstring& folder) { currentFolder_ = folder; }

    HWND Window() const { return window_; }
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    DWORD ProcessId() const { return process_.Id(); }
    ui::Process& Process() { return process_; }
    const std::wstring& Folder() const { return folder_; }
    const std::wstring& ProgramPath() const { return program_; }
    std::wstring IniPath() const { return folder_ + texts::INI_NAME; }

    bool SelectDate(WORD year, WORD month, WORD day);
    SYSTEMTIME SelectedDate();
    void Press(int id);
    // Presses a button and waits for the message box it opens.
    bool PressForBox(int id, ui::MessageBoxInfo* box);
    // Closes the program by "Close" and returns its exit code.
    int Close();

    // The user's steps from a chosen day to a scheduled alert.
    // Selects the day on the month calendar and presses "Save as Start"; true once "Schedule ->"
    // is enabled.
    bool SaveStart(WORD year, WORD month, WORD day);
    // Sets the time picker to the time of day (on today's date, which the alert does not use).
    bool SetAlertTime(WORD hour, WORD minute, WORD second);
    // Presses "Schedule ->" once it is enabled; returns the confirm dialog, or NULL.
    HWND PressSchedule();
    // Types the message into the confirm dialog and presses "Confirmed".
    static void Confirm(HWND confirm, const std::wstring& message);
    // All of the above for one alert: save the day, set the time, schedule, confirm.
    bool ScheduleAlert(const SYSTEMTIME& moment, const std::wstring& message);
    // Waits for the program's message box, reads it and presses OK.
    bool TakeMessageBox(ui::MessageBoxInfo* box);

private:
    std::wstring folder_;
    std::wstring program_;
    std::wstring currentFolder_;
    ui::Process process_;
    HWND window_ = NULL;
};

// The moment that many days after today, at this time of day: an alert a test schedules stays in
// the future whatever day the test runs on.
SYSTEMTIME DaysFromToday(int days, WORD hour, WORD minute, WORD second);
// The moment as the alert shows it and its task's arguments begin, "2035 03 10 09:15:00".
std::wstring DisplayTime(const SYSTEMTIME& moment);
// The task's name for the moment, "20350310091500".
std::wstring TaskName(const SYSTEMTIME& moment);

// Makes PowerShell 7 present (a folder at its fixed path, which counts as installed) or absent
// in the test prefix for the life of the object; absent again afterwards.
class Pwsh7Presence {
public:
    explicit Pwsh7Presence(bool present);
    ~Pwsh7Presence();
    Pwsh7Presence(const Pwsh7Presence&) = delete;
    Pwsh7Presence& operator=(const Pwsh7Presence&) = delete;
};

// The INI file the program writes, holding this method code (or any text in its place).
std::string IniWithMethod(const std::string& method);
// Writes an INI file as a user might have edited it (8-bit text, exactly these bytes).
void WriteTextFile(const std::wstring& path, const char* text);
std::string ReadTextFile(const std::wstring& path);
int IniMethod(const std::wstring& iniPath);  // what the profile routines read back, -1 when absent
