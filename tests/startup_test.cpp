// How the command line chooses the mode, and the exit codes of each mode.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"

// The raw command line is built here instead of by the harness, so the blanks after the closing
// quote reach the program unchanged. The window's class tells the calendar from the alert; the
// exit code can't, because both end with 1 when closed by their button.
TEST(Startup, EmptyOrBlankTailOpensTheCalendar)
{
    const wchar_t* tails[] = {L"", L"   ", L" \t \t"};
    for (const wchar_t* tail : tails) {
        ui::Process program;
        std::wstring line = L"\"" + ui::ProgramPath() + L"\"" + tail;
        ASSERT_TRUE(program.Start(ui::ProgramPath(), L"", line));
        HWND window = ui::WaitForTopWindow(program.Id(), texts::CALENDAR_CAPTION);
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
    struct Case {
        std::wstring folderName;
        const wchar_t* tail;
        const wchar_t* time;
    };
    const Case cases[] = {
        {L"plain", L"x", L"x"},
        {L"with blanks in it", L"-2026 12 24 18:00:00 -Buy bread", L"2026 12 24 18:00:00 "},
    };
    // The second folder puts blanks into the program's own quoted path, which must not be taken
    // for the start of the tail. Its tail loses the leading dash, and the time runs to the next
    // dash with its blank kept: "2026 12 24 18:00:00 ". The tail "x" has no dash and is shown
    // whole as the time.
    for (const Case& c : cases) {
        std::wstring folder = ui::MakeTempFolder(c.folderName.c_str());
        std::wstring program = ui::CopyProgram(folder);
        ui::Process alert;
        ASSERT_TRUE(alert.Start(program, c.tail));  // the quoted path is part of the command line
        HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window) << c.tail;
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        EXPECT_STREQ(L"AlertClass", className);
        EXPECT_EQ(c.time, ui::ItemText(window, IDC_ALERT_TIME));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, alert.WaitExit());
        // The folder can go only after the wait above, because Windows does not delete the file of
        // a running program.
        ui::RemoveTree(folder.substr(0, folder.size() - 1));
    }
}

// By these cases a name that opens with a quote ends at the next quote, or at the end of the line
// if there is none; any other name ends at the first character up to the blank, control characters
// included. Such characters are then skipped. A quote inside an unquoted name protects nothing:
// Calendar.exe"a b" -x is cut at the blank after a, which leaves b" -x.
TEST(Startup, TailFollowsTheNameAndTheBlanksAfterIt)
{
    const struct {
        const wchar_t* line;
        const wchar_t* tail;
    } cases[] = {
        {L"\"C:\\a b\\Calendar.exe\" -12:00 -x", L"-12:00 -x"},
        {L"\"C:\\a b\\Calendar.exe\"x", L"x"},
        {L"\"C:\\a b\\Calendar.exe\"-x -y", L"-x -y"},
        {L"\"C:\\a b\\Calendar.exe\"\"-x\"", L"\"-x\""},
        {L"\"C:\\a b\\Calendar.exe -x -y", L""},
        {L"\"\" -x", L"-x"},
        {L"\"", L""},
        {L"\"C:\\x\\Calendar.exe\"\t\x01\x1F -x", L"-x"},
        {L"\"C:\\x\\Calendar.exe\" \t \t", L""},
        {L"C:\\x\\Calendar.exe -x -y", L"-x -y"},
        {L"C:\\x\\Calendar.exe\t-x", L"-x"},
        {L"C:\\x\\Calendar.exe\"a b\" -x", L"b\" -x"},
        {L"C:\\x\\Calendar.exe\x1F-x", L"-x"},
        {L"C:\\x\\Calendar.exe", L""},
        {L"", L""},
        {L"  -x", L"-x"},
    };
    for (const auto& c : cases) {
        std::wstring line = c.line;
        // For the empty line, &line[0] is the string's terminator, so the function still gets a
        // valid pointer and can return an empty tail.
        wchar_t* tail = CommandLineTail(&line[0]);
        EXPECT_EQ(c.tail, std::wstring(tail)) << "line [" << c.line << "]";
        // The upper bound is included because an empty tail points at the terminator.
        EXPECT_TRUE(tail >= &line[0] && tail <= &line[0] + line.size()) << "the tail points into the line";
    }
}

// The whole command line as CreateProcessW passes it: which window opens, and what the alert shows.
TEST(Startup, RawCommandLinesChooseTheModeByTheTail)
{
    // How the program's path is written at the head of the line: in quotes, bare, or with an
    // opening quote that is never closed.
    enum Name { QUOTED, UNQUOTED, UNCLOSED };
    // A null time marks the cases in which the calendar opens. The loop compares the pointer, not
    // the text.
    const wchar_t* const CALENDAR = NULL;
    const wchar_t NO_MESSAGE[] = L"No message entered for this alert.";
    struct Case {
        Name name;
        const wchar_t* rest;
        const wchar_t* time;
        const wchar_t* message;
    };
    // One leading dash is dropped, the time runs up to the next dash, and the rest is the message.
    // With the tail "-x -y" in quotes the first character is the quote, so no dash is dropped: the
    // time is the quote alone and the message is x -y".
    const Case cases[] = {
        {QUOTED, L" -2026 12 24 18:00:00 -Buy bread", L"2026 12 24 18:00:00 ", L"Buy bread"},
        {QUOTED, L"x", L"x", NO_MESSAGE},
        {QUOTED, L"-x -y", L"x ", L"y"},
        {QUOTED, L"\"-x -y\"", L"\"", L"x -y\""},
        {QUOTED, L"\t-x -y", L"x ", L"y"},
        {QUOTED, L"\x01\x1F -x -y", L"x ", L"y"},
        {QUOTED, L" \t \t", CALENDAR, NULL},
        {QUOTED, L"", CALENDAR, NULL},
        {UNQUOTED, L" -x -y", L"x ", L"y"},
        {UNQUOTED, L"\t-x\t-y", L"x\t", L"y"},
        {UNQUOTED, L"\"a b\" -x", L"b\" ", L"x"},
        {UNQUOTED, L"", CALENDAR, NULL},
        {UNCLOSED, L" -x -y", CALENDAR, NULL},
    };
    std::wstring quotedFolder = ui::MakeTempFolder(L"raw line with blanks");
    // This folder's name has no blank because an unquoted program name ends at the first one.
    std::wstring plainFolder = ui::MakeTempFolder(L"raw-line");
    std::wstring quotedProgram = ui::CopyProgram(quotedFolder), plainProgram = ui::CopyProgram(plainFolder);
    for (const Case& c : cases) {
        const std::wstring& program = c.name == UNQUOTED ? plainProgram : quotedProgram;
        // In the unclosed case everything after the opening quote belongs to the name, so " -x -y"
        // never becomes a tail and the calendar opens.
        std::wstring line = c.name == UNQUOTED ? program + c.rest
                            : c.name == QUOTED ? L"\"" + program + L"\"" + c.rest
                                               : L"\"" + program + c.rest;
        SCOPED_TRACE(testing::Message() << "command line [" << line << "]");
        ui::Process process;
        ASSERT_TRUE(process.Start(program, L"", line));
        // No caption is asked for, so the window of either mode is accepted and the caption check
        // below decides which one came.
        HWND window = ui::WaitForTopWindow(process.Id(), NULL);
        ASSERT_TRUE(window);
        if (c.time == CALENDAR) {
            EXPECT_EQ(texts::CALENDAR_CAPTION, ui::Text(window));
            ui::ClickItem(window, IDC_CLOSE);
            EXPECT_EQ(1, process.WaitExit());
            continue;
        }
        EXPECT_EQ(texts::ALERT_CAPTION, ui::Text(window));
        EXPECT_EQ(c.time, ui::ItemText(window, IDC_ALERT_TIME));
        EXPECT_EQ(c.message, ui::ItemText(window, IDC_ALERT_TEXT));
        ui::ClickItem(window, IDC_THANKS);
        EXPECT_EQ(1, process.WaitExit());
    }
    ui::RemoveTree(quotedFolder.substr(0, quotedFolder.size() - 1));
    ui::RemoveTree(plainFolder.substr(0, plainFolder.size() - 1));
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
    // Sizes are doubled because wchar_t has two bytes on Windows; the search then runs over the
    // raw bytes of the file.
    std::string needle((const char*)from.data(), from.size() * 2), replacement((const char*)to.data(), to.size() * 2);
    size_t at = bytes.find(needle);
    // Texts of different lengths are refused, since a replacement that shifted the bytes after it
    // would break the offsets inside the executable.
    bool found = at != std::string::npos && from.size() == to.size();
    if (found) {
        bytes.replace(at, needle.size(), replacement);
        // Reading left the file pointer at the end; without this step the patched bytes would be
        // appended instead of written over the old ones.
        SetFilePointer(file, 0, NULL, FILE_BEGIN);
        WriteFile(file, bytes.data(), (DWORD)bytes.size(), &done, NULL);
    }
    // The file was opened without sharing, so the copy cannot be started until this handle is
    // closed.
    CloseHandle(file);
    return found;
}

TEST(Startup, DialogThatCannotBeCreatedIsReported)
{
    // The resource compiler writes the templates' class names in capitals.
    const struct {
        const wchar_t* className;
        const wchar_t* tail;
        const wchar_t* caption;
        int exitCode;
    } cases[] = {
        {L"ALERTCLASS", L"-12:00 -x", L"Alert failed", -1},
        {L"CALENDARCLASS", L"", L"Calendar failed", 1},
    };
    for (const auto& c : cases) {
        std::wstring folder = ui::MakeTempFolder(L"no-dialog");
        std::wstring program = ui::CopyProgram(folder);
        std::wstring unknown = c.className;
        // Changing the last letter keeps the length that PatchUtf16 demands: ALERTCLASS becomes
        // ALERTCLASZ.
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
        // The dialog was never created, so the message box has no window to belong to.
        EXPECT_EQ(NULL, box.owner);
        ui::CloseMessageBox(box);
        EXPECT_EQ(c.exitCode, process.WaitExit()) << c.caption;
        ui::RemoveTree(folder.substr(0, folder.size() - 1));
    }
}
