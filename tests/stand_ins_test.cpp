// The test stand-ins swapped into the prefix's system and Program Files folders: a test program
// ended from outside, as ctest ends one at its time limit, leaves them there, and the next start of
// a test program puts Wine's own programs back.
#include <gtest/gtest.h>

#include "harness/calendar_app.h"
#include "harness/task_records.h"

static const wchar_t PS5[] = L"C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe";
static const wchar_t OVERRIDES_KEY[] = L"Software\\Wine\\DllOverrides";

static std::wstring ThisTestProgram()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(NULL, path, MAX_PATH);
    return path;
}

static bool CmdOverrideSet()
{
    return RegGetValueW(HKEY_CURRENT_USER, OVERRIDES_KEY, L"cmd.exe", RRF_RT_ANY, NULL, NULL, NULL) == ERROR_SUCCESS;
}

// Run by the test below, in a process of its own: the stand-ins in place, then an end from outside.
TEST(StandIns, DISABLED_EndedFromOutsideWhileInPlace)
{
    static CmdStandIn cmd;
    static PowerShellStandIns powershell(true, true);
    TerminateProcess(GetCurrentProcess(), 3);
}

TEST(StandIns, NextStartOfATestProgramPutsWineProgramsBack)
{
    const std::wstring cmd = CmdStandIn::Path();
    const std::string wineCmd = ReadTextFile(cmd), winePowerShell = ReadTextFile(PS5);
    ASSERT_FALSE(wineCmd.empty());
    ASSERT_FALSE(CmdOverrideSet());
    const std::wstring program = L"\"" + ThisTestProgram() + L"\" ";

    ASSERT_EQ(3, RunAndWait(program + L"--gtest_also_run_disabled_tests "
                                      L"--gtest_filter=StandIns.DISABLED_EndedFromOutsideWhileInPlace"));
    ASSERT_EQ(ReadTextFile(ui::TestFolder() + L"cmd_standin.exe"), ReadTextFile(cmd)) << "the stand-in was not left";
    ASSERT_TRUE(CmdOverrideSet());

    EXPECT_EQ(0, RunAndWait(program + L"--gtest_list_tests"));
    EXPECT_TRUE(ReadTextFile(cmd) == wineCmd) << "cmd.exe is not Wine's own";
    EXPECT_TRUE(ReadTextFile(PS5) == winePowerShell) << "powershell.exe is not Wine's own";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((cmd + L".wine").c_str()));
    EXPECT_FALSE(CmdOverrideSet());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"C:\\Program Files\\PowerShell\\7\\pwsh.exe"));

    // Whatever happened above, the prefix gets Wine's programs back.
    CmdStandIn restoreCmd;
    PowerShellStandIns restorePowerShell(false, true);
}
