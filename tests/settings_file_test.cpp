// The INI file beside the program: first start, the method it holds, and saving a new one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "harness/calendar_app.h"
#include "res/resource_ids.h"

// Wine's profile routines rewrite the whole file when the section is added, dropping the empty
// line after the header; the two header lines themselves stay byte for byte.
static const size_t HEADER_LENGTH = sizeof(texts::INI_HEADER_LINES) - 1;

// The method the running program holds, as the Choose Method dialog shows it: the checked radio.
static int CheckedRadio(CalendarApp& app, HWND* dialogOut = NULL)
{
    ui::ClickItem(app.Window(), IDC_METHOD_BTN);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), texts::METHOD_CAPTION);
    if (!dialog) return -1;
    int checked = 0;
    for (int id = IDC_METHOD_C; id <= IDC_METHOD_PS7; ++id)
        if (SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED) checked = id;
    if (dialogOut)
        *dialogOut = dialog;
    else
        ui::ClickItem(dialog, IDC_METHOD_CANCEL);
    return checked;
}

// Chooses another method where the INI file cannot be written: the save warns, the method holds.
static void ChooseExpectingSaveError(CalendarApp& app, int radio)
{
    HWND dialog = NULL;
    EXPECT_EQ(IDC_METHOD_C, CheckedRadio(app, &dialog));
    ASSERT_TRUE(dialog);
    ui::ClickItem(dialog, radio);
    ui::ClickItem(dialog, IDC_METHOD_OK);
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app.ProcessId(), &box));
    EXPECT_EQ(L"Schedule method may not have been saved!", box.text);
    EXPECT_EQ(L"INI save error", box.caption);
    EXPECT_EQ(NULL, box.owner);
    EXPECT_EQ(32515, box.icon);  // IDI_WARNING, which MB_ICONEXCLAMATION shows
    ui::CloseMessageBox(box);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::METHOD_CAPTION));
    EXPECT_EQ(radio, CheckedRadio(app)) << "the method holds the new value all the same";
}

TEST(SettingsFile, FirstStartWritesHeaderAndMethodOne)
{
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"ini-first"));
    EXPECT_EQ(NULL, ui::FindMessageBox(app.ProcessId()));
    std::string content = ReadTextFile(app.IniPath());
    EXPECT_EQ(texts::INI_HEADER_LINES, content.substr(0, HEADER_LENGTH));
    EXPECT_EQ(1, IniMethod(app.IniPath()));
    EXPECT_EQ(IDC_METHOD_C, CheckedRadio(app));
    EXPECT_EQ(1, app.Close());
}

// OK without a click saves the method the program loaded, so the file shows what was taken.
TEST(SettingsFile, ValidCodesAreTaken)
{
    Pwsh7Presence pwsh7(true);
    // clang-format off
    const struct { const char* value; int method; int radio; } cases[] = {
        {"1", 1, IDC_METHOD_C}, {"2", 2, IDC_METHOD_PS5}, {"3", 3, IDC_METHOD_VBS}, {"4", 4, IDC_METHOD_PS7},
        {"12", 12, IDC_METHOD_PS5}, {"13", 13, IDC_METHOD_VBS}, {"14", 14, IDC_METHOD_PS7},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string ini = IniWithMethod(c.value);
        CalendarApp app;
        ASSERT_TRUE(app.Start(
            L"ini-valid", [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); }));
        EXPECT_EQ(NULL, ui::FindMessageBox(app.ProcessId())) << c.value;
        HWND dialog = NULL;
        EXPECT_EQ(c.radio, CheckedRadio(app, &dialog)) << c.value;
        ASSERT_TRUE(dialog);
        WriteTextFile(app.IniPath(), "");
        ui::ClickItem(dialog, IDC_METHOD_OK);
        ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::METHOD_CAPTION));
        EXPECT_EQ(c.method, IniMethod(app.IniPath())) << c.value;
        EXPECT_EQ(1, app.Close());
    }
}

TEST(SettingsFile, InvalidCodesWarnAndFallBackToOne)
{
    const char* values[] = {"0", "5", "11", "15", "-3", "abc"};
    for (const char* value : values) {
        std::string ini = IniWithMethod(value);
        CalendarApp app;
        ASSERT_TRUE(app.Start(
            L"ini-invalid", [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); },
            false))
            << value;
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app.ProcessId(), &box)) << value;
        HWND owner = box.owner;
        EXPECT_EQ(L"Error in Method value from ini file,\n defaulting to C mode", box.text);
        EXPECT_EQ(L"INI Method Error", box.caption);
        EXPECT_EQ(32513, box.icon);  // IDI_ERROR
        ui::CloseMessageBox(box);
        ASSERT_TRUE(app.WaitForWindow());
        EXPECT_EQ(app.Window(), owner) << "owned by the calendar window";
        EXPECT_EQ(IDC_METHOD_C, CheckedRadio(app)) << value;
        EXPECT_EQ(ini, ReadTextFile(app.IniPath())) << "the file keeps its bad value";
        EXPECT_EQ(1, app.Close());
    }
}

TEST(SettingsFile, FileWithoutTheSectionMeansMethodOne)
{
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"ini-nosection", [](const std::wstring& folder) {
        WriteTextFile(folder + texts::INI_NAME, "Orvanta\r\n[Other]\r\nMethod=3\r\n");
    }));
    EXPECT_EQ(NULL, ui::FindMessageBox(app.ProcessId()));
    EXPECT_EQ(IDC_METHOD_C, CheckedRadio(app));
    EXPECT_EQ(1, app.Close());
}

TEST(SettingsFile, ChoosingAMethodSavesIt)
{
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"ini-save"));
    HWND dialog = NULL;
    CheckedRadio(app, &dialog);
    ASSERT_TRUE(dialog);
    ui::ClickItem(dialog, IDC_METHOD_PS5);
    ui::ClickItem(dialog, IDC_METHOD_OK);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::METHOD_CAPTION));
    EXPECT_EQ(2, IniMethod(app.IniPath()));
    EXPECT_EQ(texts::INI_HEADER_LINES, ReadTextFile(app.IniPath()).substr(0, HEADER_LENGTH)) << "the header stays";
    EXPECT_EQ(1, app.Close());
    ASSERT_TRUE(app.Restart());
    EXPECT_EQ(IDC_METHOD_PS5, CheckedRadio(app)) << "the next start loads the saved method";
    EXPECT_EQ(1, app.Close());
}

// A folder named like the INI file stands where the file would be written.
TEST(SettingsFile, UnwritableFileWarnsOnlyWhenSaving)
{
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"ini-blocked", [](const std::wstring& folder) {
        CreateDirectoryW((folder + texts::INI_NAME).c_str(), NULL);
    }));
    EXPECT_TRUE(ui::HandlePosted(app.Window()));  // the start-up, and all it posted, is over
    EXPECT_EQ(NULL, ui::FindMessageBox(app.ProcessId())) << "no message at start";
    ChooseExpectingSaveError(app, IDC_METHOD_VBS);
    EXPECT_EQ(1, app.Close());
}

// A folder that nobody may write into, root included: Linux's immutable attribute, set and cleared
// by chattr on the folder's Unix path. (Running as root under Wine, neither the read-only attribute
// nor folder permissions stop a write; on Windows a folder's access list would do.) Each change is
// waited for by trying to create a file there.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::wstring& folder) : folder_(folder) { ok_ = Change(L"+i", false); }
    ~UnwritableFolder() { Change(L"-i", true); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    bool Ok() const { return ok_; }

private:
    bool CanCreateFile()
    {
        std::wstring probe = folder_ + L"probe.tmp";
        HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        DeleteFileW(probe.c_str());
        return true;
    }

    bool Change(const wchar_t* flag, bool writable)
    {
        typedef char*(CDECL * UnixName)(const wchar_t*);
        UnixName unixName =
            (UnixName)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
        if (!unixName) return false;
        char* path = unixName(folder_.c_str());
        if (!path) return false;
        std::wstring line = std::wstring(L"chattr ") + flag + L" \"";
        for (const char* c = path; *c; ++c) line += (wchar_t)(unsigned char)*c;
        line += L"\"";
        HeapFree(GetProcessHeap(), 0, path);
        ui::RunOptions options;
        options.program = L"Z:\\usr\\bin\\chattr";
        // A Linux program: its process handle cannot be waited on under Wine, so the folder is watched.
        if (!ui::StartProgram(line, options)) return false;
        return ui::WaitUntil([&] { return CanCreateFile() == writable; });
    }

    std::wstring folder_;
    bool ok_ = false;
};

// The file is missing and cannot be created, since the program's folder takes no new file: the
// program starts quietly with method 1 and writes nothing; only a save tells that it failed.
TEST(SettingsFile, MissingFileThatCannotBeCreatedWarnsOnlyWhenSaving)
{
    CalendarApp app;
    std::unique_ptr<UnwritableFolder> unwritable;  // made writable again before the folder goes
    ASSERT_TRUE(app.Start(L"ini-uncreatable",
                          [&](const std::wstring& folder) { unwritable.reset(new UnwritableFolder(folder)); }));
    ASSERT_TRUE(unwritable->Ok()) << "the folder could not be made unwritable (chattr +i)";
    EXPECT_TRUE(ui::HandlePosted(app.Window()));  // the start-up, and all it posted, is over
    EXPECT_EQ(NULL, ui::FindMessageBox(app.ProcessId())) << "no message at start";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(app.IniPath().c_str())) << "nothing written";
    ChooseExpectingSaveError(app, IDC_METHOD_PS5);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(app.IniPath().c_str()));
    EXPECT_EQ(1, app.Close());
}
