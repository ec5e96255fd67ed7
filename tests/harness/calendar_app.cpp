/*
 * Runs a copy of the program in its own temporary folder and works it through its window's
 * controls. Prepare makes the folder and the copy, Restart starts the process, and WaitForWindow
 * stores the window handle that the later steps use to reach the controls. ScheduleAlert chains
 * the single steps into one alert, and the destructor ends the processes before it deletes the
 * folder. The free functions format moments, put a PowerShell 7 entry in place or remove it, and
 * read and write INI files.
 */
#include "calendar_app.h"

#include "res/resource_ids.h"

// Days are added as seconds from today's midnight (2 days are 172800), so month and year ends are
// handled by SecondsAfter; the time of day is set only afterwards. The LL suffix keeps the product
// in 64 bits.
SYSTEMTIME DaysFromToday(int days, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
    SYSTEMTIME moment = SecondsAfter(today, days * 86400LL);
    moment.wHour = hour;
    moment.wMinute = minute;
    moment.wSecond = second;
    return moment;
}

std::wstring DisplayTime(const SYSTEMTIME& moment)
{
    wchar_t text[32];
    swprintf(text, 32, L"%04d %02d %02d %02d:%02d:%02d", moment.wYear, moment.wMonth, moment.wDay, moment.wHour,
             moment.wMinute, moment.wSecond);
    return text;
}

std::wstring TaskName(const SYSTEMTIME& moment)
{
    wchar_t text[32];
    swprintf(text, 32, L"%04d%02d%02d%02d%02d%02d", moment.wYear, moment.wMonth, moment.wDay, moment.wHour,
             moment.wMinute, moment.wSecond);
    return text;
}

CalendarApp::~CalendarApp()
{
    // Gives a program that is already closing a short time to finish by itself before it is ended.
    if (process_.Running()) process_.WaitExit(100);
    process_.EndAll();  // and whatever it started: nothing outlives the test, nothing holds the folder
    // The folder path ends in a backslash, which is cut off here. It is empty after StartBeside,
    // so the second process's object leaves the shared folder to its owner.
    if (!folder_.empty()) ui::RemoveTree(folder_.substr(0, folder_.size() - 1));
}

bool CalendarApp::Start(const wchar_t* folderName, const std::function<void(const std::wstring&)>& prepare,
                        bool waitForWindow)
{
    Prepare(folderName, prepare);
    return Restart(waitForWindow);
}

void CalendarApp::Prepare(const wchar_t* folderName, const std::function<void(const std::wstring&)>& prepare,
                          const wchar_t* programName)
{
    folder_ = ui::MakeTempFolder(folderName);
    program_ = ui::CopyProgram(folder_, programName);
    // Runs after the copy and before the first start, so the program finds the files from
    // prepare() already there.
    if (prepare) prepare(folder_);
}

// Without waitForWindow, true means only that the process started; Window() is not updated until
// WaitForWindow is called.
bool CalendarApp::Restart(bool waitForWindow)
{
    if (!process_.Start(program_, L"", L"", currentFolder_)) return false;
    return !waitForWindow || WaitForWindow();
}

// Leaves folder_ empty on purpose, as the other object owns the folder and must outlive this
// process; Folder() and IniPath() therefore name no folder here.
bool CalendarApp::StartBeside(const CalendarApp& other, const std::wstring& programPath)
{
    program_ = programPath.empty() ? other.program_ : programPath;
    return Restart();
}

bool CalendarApp::WaitForWindow()
{
    window_ = ui::WaitForTopWindow(process_.Id(), texts::CALENDAR_CAPTION);
    return window_ != NULL;
}

bool CalendarApp::SelectDate(WORD year, WORD month, WORD day)
{
    return ui::SetCalendarSelection(Item(IDC_MONTHCAL), Date(year, month, day));
}

SYSTEMTIME CalendarApp::SelectedDate()
{
    SYSTEMTIME date = {};
    ui::GetCalendarSelection(Item(IDC_MONTHCAL), &date);
    return date;
}

void CalendarApp::Press(int id)
{
    // Sent, not posted: returns once the click is handled, unless the handler opens a modal box.
    DWORD_PTR result = 0;
    // A modal box keeps the handler from returning, so the wait ends after 200 ms and the test can
    // go on to deal with the box.
    SendMessageTimeoutW(Item(id), BM_CLICK, 0, 0, SMTO_NORMAL, 200, &result);
}

// The box is left open for the caller to check and close, unlike with TakeMessageBox.
bool CalendarApp::PressForBox(int id, ui::MessageBoxInfo* box)
{
    ui::ClickItem(window_, id);
    return ui::WaitForMessageBox(process_.Id(), box);
}

int CalendarApp::Close()
{
    ui::ClickItem(window_, IDC_CLOSE);
    return process_.WaitExit();
}

bool CalendarApp::SaveStart(WORD year, WORD month, WORD day)
{
    if (!SelectDate(year, month, day)) return false;
    // Sent, not posted: "Save as Start" opens nothing, so the call returns once it is done.
    SendMessageW(Item(IDC_SAVE_START), BM_CLICK, 0, 0);
    return ui::ItemEnabled(window_, IDC_SCHEDULE);
}

bool CalendarApp::SetAlertTime(WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME time = {};
    GetLocalTime(&time);
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = 0;
    return ui::SetPickerTime(Item(IDC_TIMEPICK), time);
}

// NULL means either that the button was not enabled in time or that the dialog did not appear.
HWND CalendarApp::PressSchedule()
{
    if (!ui::WaitUntil([&] { return ui::ItemEnabled(window_, IDC_SCHEDULE); })) return NULL;
    ui::ClickItem(window_, IDC_SCHEDULE);
    return ui::WaitForTopWindow(process_.Id(), texts::CONFIRM_CAPTION);
}

// Returns without waiting for the outcome; a box that the program shows next is for the caller to
// take.
void CalendarApp::Confirm(HWND confirm, const std::wstring& message)
{
    ui::Type(GetDlgItem(confirm, IDC_MESSAGE), message);
    ui::ClickItem(confirm, IDC_CONFIRMED);
}

// The day is saved first because that is what enables "Schedule ->". True means that the steps
// were carried out, not that a task now exists.
bool CalendarApp::ScheduleAlert(const SYSTEMTIME& moment, const std::wstring& message)
{
    if (!SaveStart(moment.wYear, moment.wMonth, moment.wDay)) return false;
    if (!SetAlertTime(moment.wHour, moment.wMinute, moment.wSecond)) return false;
    HWND confirm = PressSchedule();
    if (!confirm) return false;
    Confirm(confirm, message);
    return true;
}

bool CalendarApp::TakeMessageBox(ui::MessageBoxInfo* box)
{
    return ui::WaitForMessageBox(process_.Id(), box) && ui::CloseMessageBox(*box);
}

static const wchar_t PWSH7_FOLDERS[][64] = {L"C:\\Program Files\\PowerShell", L"C:\\Program Files\\PowerShell\\7"};
static const wchar_t PWSH7[] = L"C:\\Program Files\\PowerShell\\7\\pwsh.exe";

// The path may hold a folder or a file, and each needs its own way of removal. Nothing there is no
// error, and the parent folders stay.
static void RemovePwsh7()
{
    DWORD attributes = GetFileAttributesW(PWSH7);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        ui::RemoveTree(PWSH7);
    else
        DeleteFileW(PWSH7);
}

// Clears the path first, so both settings start from the same state whatever an earlier test left.
Pwsh7Presence::Pwsh7Presence(bool present)
{
    RemovePwsh7();
    if (!present) return;
    // CreateDirectoryW makes one level at a time, so the parents are listed from the outside in.
    // For one that exists the call just fails, which does no harm.
    for (const wchar_t* folder : PWSH7_FOLDERS) CreateDirectoryW(folder, NULL);
    CreateDirectoryW(PWSH7, NULL);
}

Pwsh7Presence::~Pwsh7Presence()
{
    RemovePwsh7();
}

std::string IniWithMethod(const std::string& method)
{
    return std::string(texts::INI_HEADER_LINES) + "\r\n[Schedule]\r\nMethod=" + method + "\r\n";
}

// Replaces an existing file completely. The text is written up to its terminating null, with line
// ends exactly as given.
void WriteTextFile(const std::wstring& path, const char* text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
    CloseHandle(file);
}

// A file that cannot be opened gives the same empty text as an empty file.
std::string ReadTextFile(const std::wstring& path)
{
    std::string content;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return content;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, NULL) && read) content.append(buffer, read);
    CloseHandle(file);
    return content;
}

int IniMethod(const std::wstring& iniPath)
{
    // The function returns an unsigned value, so the default for a missing entry comes back as
    // 0xFFFFFFFF; the cast makes it -1 again.
    return (int)GetPrivateProfileIntW(L"Schedule", L"Method", -1, iniPath.c_str());
}
