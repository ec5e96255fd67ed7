// The Choose Method dialog opened from the calendar window's method button.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "res/resource_ids.h"
#include "settings/schedule_method.h"

// Drives the running program through its method button and the dialog behind it, then compares the
// INI file with what the user did. A test that depends on PowerShell 7 sets its presence before
// Open starts the program. Checked then reads the radios, and Finish leaves the dialog and waits
// until it is gone, so that the INI file is read after the dialog has done its work. Tests that
// loop close app_ at the end of each round, because Open starts it again. The last test needs no
// program and calls IsPwsh7Installed directly.
class MethodDialog : public ::testing::Test {
protected:
    // Starts the program with this method in its INI file and opens the dialog.
    HWND Open(int method, bool expectBoxFirst = false)
    {
        std::string ini = IniWithMethod(std::to_string(method));
        EXPECT_TRUE(app_.Start(L"method-dialog", [&](const std::wstring& folder) {
            WriteTextFile(folder + texts::INI_NAME, ini.c_str());
        }));
        ui::ClickItem(app_.Window(), IDC_METHOD_BTN);
        // With a message box due first, the dialog is not waited for here: the caller gets NULL
        // and reaches the dialog as the owner of the box.
        if (expectBoxFirst) return NULL;
        return ui::WaitForTopWindow(app_.ProcessId(), texts::METHOD_CAPTION);
    }

    // Returns the id of the single checked radio, 0 when none is checked and -1 when two or more
    // are, so a match with one id also proves the others clear. The loop needs the radio ids to be
    // consecutive from IDC_METHOD_C to IDC_METHOD_PS7.
    int Checked(HWND dialog)
    {
        int checked = 0;
        for (int id = IDC_METHOD_C; id <= IDC_METHOD_PS7; ++id)
            if (SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED) checked = checked ? -1 : id;
        return checked;
    }

    // A failed ASSERT leaves only this method; the calling test runs on.
    void Finish(HWND dialog, int buttonId)
    {
        ui::ClickItem(dialog, buttonId);
        ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::METHOD_CAPTION));
    }

    CalendarApp app_;
};

TEST_F(MethodDialog, ShowsTheMethodAndOkSavesItAsItWas)
{
    Pwsh7Presence pwsh7(true);
    // Code 13 checks the same radio as code 3, so OK without a click must write back 13 and not
    // the radio's base code.
    const struct {
        int method;
        int radio;
    } cases[] = {{1, IDC_METHOD_C}, {13, IDC_METHOD_VBS}};
    for (const auto& c : cases) {
        HWND dialog = Open(c.method);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(c.radio, Checked(dialog)) << c.method;
        for (int id = IDC_METHOD_C; id <= IDC_METHOD_PS7; ++id) EXPECT_TRUE(ui::ItemEnabled(dialog, id)) << id;
        EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(app_.Window(), GetWindow(dialog, GW_OWNER));
        EXPECT_FALSE(IsWindowEnabled(app_.Window())) << "modal to the calendar window";
        Finish(dialog, IDC_METHOD_OK);
        EXPECT_EQ(c.method, IniMethod(app_.IniPath()));
        EXPECT_EQ(1, app_.Close());
    }
}

// The VBS radio is already checked for 13, yet a click on it counts as a choice: 13 becomes 3.
TEST_F(MethodDialog, ClickingTheKeepCodesRadioSavesTheBaseCode)
{
    Pwsh7Presence pwsh7(true);
    HWND dialog = Open(13);
    ASSERT_TRUE(dialog);
    ui::ClickItem(dialog, IDC_METHOD_VBS);
    Finish(dialog, IDC_METHOD_OK);
    EXPECT_EQ(3, IniMethod(app_.IniPath()));
    EXPECT_EQ(1, app_.Close());
}

TEST_F(MethodDialog, LastClickedRadioIsSaved)
{
    Pwsh7Presence pwsh7(true);
    HWND dialog = Open(1);
    ASSERT_TRUE(dialog);
    ui::ClickItem(dialog, IDC_METHOD_PS7);
    ui::ClickItem(dialog, IDC_METHOD_VBS);
    Finish(dialog, IDC_METHOD_OK);
    EXPECT_EQ(3, IniMethod(app_.IniPath()));
    // The new method is the one in use: the dialog opens on it again.
    ui::ClickItem(app_.Window(), IDC_METHOD_BTN);
    dialog = ui::WaitForTopWindow(app_.ProcessId(), texts::METHOD_CAPTION);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(IDC_METHOD_VBS, Checked(dialog));
    Finish(dialog, IDC_METHOD_CANCEL);
    EXPECT_EQ(1, app_.Close());
}

TEST_F(MethodDialog, CancelEscapeAndCloseBoxKeepTheMethod)
{
    for (int way = 0; way < 3; ++way) {
        HWND dialog = Open(3);
        ASSERT_TRUE(dialog);
        // Moves the check away from VBS first; otherwise a wrongly saved choice would still read
        // 3.
        ui::ClickItem(dialog, IDC_METHOD_PS5);
        if (way == 0) ui::ClickItem(dialog, IDC_METHOD_CANCEL);
        if (way == 1) ui::PressKey(GetDlgItem(dialog, IDC_METHOD_OK), VK_ESCAPE);
        if (way == 2) PostMessageW(dialog, WM_CLOSE, 0, 0);
        ASSERT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), texts::METHOD_CAPTION)) << "way " << way;
        EXPECT_EQ(3, IniMethod(app_.IniPath())) << "way " << way;
        // The INI file alone does not show which method the program holds in memory, so the dialog
        // is opened again.
        ui::ClickItem(app_.Window(), IDC_METHOD_BTN);
        dialog = ui::WaitForTopWindow(app_.ProcessId(), texts::METHOD_CAPTION);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(IDC_METHOD_VBS, Checked(dialog)) << "way " << way;
        Finish(dialog, IDC_METHOD_CANCEL);
        EXPECT_EQ(1, app_.Close());
    }
}

// Code 12 belongs to the PowerShell 5 radio, so a missing PowerShell 7 brings no message box and
// no fall-back; only the PS7 radio is disabled.
TEST_F(MethodDialog, WithoutPowerShell7ItsRadioIsDisabled)
{
    Pwsh7Presence pwsh7(false);
    HWND dialog = Open(12);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
    EXPECT_EQ(IDC_METHOD_PS5, Checked(dialog));
    EXPECT_FALSE(ui::ItemEnabled(dialog, IDC_METHOD_PS7));
    EXPECT_TRUE(ui::ItemEnabled(dialog, IDC_METHOD_VBS));
    Finish(dialog, IDC_METHOD_OK);
    EXPECT_EQ(12, IniMethod(app_.IniPath()));
    EXPECT_EQ(1, app_.Close());
}

// The fall-back is saved as the dialog opens and stands even when the user then cancels.
TEST_F(MethodDialog, PowerShell7MethodFallsBackToCWhenMissing)
{
    Pwsh7Presence pwsh7(false);
    for (int method : {4, 14}) {
        Open(method, true);
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box)) << method;
        EXPECT_EQ(L"PowerShell 7 was not found!\nDefaulting to C.", box.text);
        EXPECT_EQ(L"PowerShell 7 Check", box.caption);
        EXPECT_EQ(32516, box.icon);  // IDI_INFORMATION
        // Must be read while the box is still open, or it would not show that saving comes first.
        EXPECT_EQ(1, IniMethod(app_.IniPath())) << "saved before the box is answered";
        HWND dialog = box.owner;
        ASSERT_TRUE(dialog);
        EXPECT_EQ(texts::METHOD_CAPTION, ui::Text(dialog));
        ui::CloseMessageBox(box);
        EXPECT_EQ(IDC_METHOD_C, Checked(dialog));
        EXPECT_FALSE(ui::ItemEnabled(dialog, IDC_METHOD_PS7));
        Finish(dialog, IDC_METHOD_CANCEL);
        EXPECT_EQ(1, IniMethod(app_.IniPath()));
        EXPECT_EQ(1, app_.Close());
    }
}

TEST(PowerShell7, FileOrFolderAtTheFixedPathCounts)
{
    const wchar_t PWSH7_PATH[] = L"C:\\Program Files\\PowerShell\\7\\pwsh.exe";  // the prefix's Program Files
    {
        Pwsh7Presence absent(false);
        EXPECT_EQ(0, IsPwsh7Installed());
    }
    {
        Pwsh7Presence folder(true);
        EXPECT_EQ(1, IsPwsh7Installed());
        RemoveDirectoryW(PWSH7_PATH);
        WriteTextFile(PWSH7_PATH, "MZ");
        EXPECT_EQ(1, IsPwsh7Installed());
    }
    EXPECT_EQ(0, IsPwsh7Installed());
}
