// How the command line chooses the mode, and the exit codes of each mode.
#include <gtest/gtest.h>

#include "harness/ui.h"
#include "res/resource_ids.h"

static const wchar_t CALENDAR_CAPTION[] = L"calendar Program";
static const wchar_t ALERT_CAPTION[] = L"orvanta Notification Alert";

TEST(Startup, EmptyOrBlankTailOpensTheCalendar)
{
    const wchar_t* tails[] = {L"", L"   ", L" \t \t"};
    for (const wchar_t* tail : tails) {
        ui::Process program;
        std::wstring line = L"\"" + ui::ProgramPath() + L"\"" + tail;
        ASSERT_TRUE(program.Start(ui::ProgramPath(), L"", line));
        HWND window = ui::WaitForTopWindow(program.Id(), CALENDAR_CAPTION);
        ASSERT_TRUE(window) << "tail [" << tail << "]";
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        EXPECT_STREQ(L"calendarClass", className);
        ui::ClickItem(window, IDC_CLOSE);
        EXPECT_EQ(1, program.WaitExit());
    }
}

TEST(Startup, AnyTextOpensTheAlert)
{
    struct Case { std::wstring folderName; const wchar_t* tail; const wchar_t* time; };
    const Case cases[] = {
        {L"plain", L"x", L"x"},
        {L"with blanks in it", L"-2026 12 24 18:00:00 -Buy bread", L"2026 12 24 18:00:00 "},
    };
    for (const Case& c : cases) {
        std::wstring folder = ui::MakeTempFolder(c.folderName.c_str());
        std::wstring program = ui::CopyProgram(folder);
        ui::Process alert;
        ASSERT_TRUE(alert.Start(program, c.tail));  // the quoted path is part of the command line
        HWND window = ui::WaitForTopWindow(alert.Id(), ALERT_CAPTION);
        ASSERT_TRUE(window) << c.tail;
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        EXPECT_STREQ(L"AlertClass", className);
        EXPECT_EQ(c.time, ui::ItemText(window, IDC_ALERT_TIME));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit());
        ui::RemoveTree(folder.substr(0, folder.size() - 1));
    }
}

TEST(Startup, CalendarExitCodeIsOneHoweverItEnds)
{
    ui::Process program;
    ASSERT_TRUE(program.Start(ui::ProgramPath(), L""));
    HWND window = ui::WaitForTopWindow(program.Id(), CALENDAR_CAPTION);
    ASSERT_TRUE(window);
    PostMessageW(window, WM_CLOSE, 0, 0);  // the close box
    EXPECT_EQ(1, program.WaitExit());
}

// A copy of the program whose dialog names a class nobody registers: the dialog cannot be created,
// and start-up reports the system error and ends.
static bool PatchUtf16(const std::wstring& path, const std::wstring& from, const std::wstring& to)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes(GetFileSize(file, NULL), '\0');
    DWORD done = 0;
    ReadFile(file, &bytes[0], (DWORD)bytes.size(), &done, NULL);
    std::string needle((const char*)from.data(), from.size() * 2), replacement((const char*)to.data(), to.size() * 2);
    size_t at = bytes.find(needle);
    bool found = at != std::string::npos && from.size() == to.size();
    if (found) {
        bytes.replace(at, needle.size(), replacement);
        SetFilePointer(file, 0, NULL, FILE_BEGIN);
        WriteFile(file, bytes.data(), (DWORD)bytes.size(), &done, NULL);
    }
    CloseHandle(file);
    return found;
}

TEST(Startup, DialogThatCannotBeCreatedIsReported)
{
    // The resource compiler writes the templates' class names in capitals.
    const struct { const wchar_t* className; const wchar_t* tail; const wchar_t* caption; int exitCode; } cases[] = {
        {L"ALERTCLASS", L"-12:00 -x", L"Alert failed", -1},
        {L"CALENDARCLASS", L"", L"Calendar failed", 1},
    };
    for (const auto& c : cases) {
        std::wstring folder = ui::MakeTempFolder(L"no-dialog");
        std::wstring program = ui::CopyProgram(folder);
        std::wstring unknown = c.className;
        unknown.back() = L'Z';
        ASSERT_TRUE(PatchUtf16(program, c.className, unknown)) << c.caption;
        ui::Process process;
        ASSERT_TRUE(process.Start(program, c.tail));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(process.Id(), &box)) << c.caption;
        EXPECT_EQ(c.caption, box.caption);
        // The system's error number: Windows sets ERROR_CANNOT_FIND_WND_CLASS, Wine ERROR_CLASS_DOES_NOT_EXIST.
        EXPECT_TRUE(box.text == L"Err no. " + std::to_wstring(ERROR_CANNOT_FIND_WND_CLASS) ||
                    box.text == L"Err no. " + std::to_wstring(ERROR_CLASS_DOES_NOT_EXIST))
            << box.text;
        EXPECT_EQ(NULL, box.owner);
        ui::CloseMessageBox(box);
        EXPECT_EQ(c.exitCode, process.WaitExit()) << c.caption;
        ui::RemoveTree(folder.substr(0, folder.size() - 1));
    }
}
