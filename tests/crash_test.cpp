// The test prefix lets a crashing program end at once with its crash code: a crash then fails its
// test straight away, instead of waiting in Wine's crash dialog until the test's time is up.
#include <gtest/gtest.h>

#include "harness/ui.h"

static const char CRASHING_CHILD[] = "TestPrefixChild.DISABLED_Crashes";

TEST(TestPrefix, CrashingProgramEndsAtOnceWithItsCode)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) +
                        L"\" --gtest_also_run_disabled_tests --gtest_catch_exceptions=0 "
                        L"--gtest_filter=" +
                        std::wstring(CRASHING_CHILD, CRASHING_CHILD + sizeof(CRASHING_CHILD) - 1);
    ui::Process child;
    ASSERT_TRUE(child.Start(self, L"", line));
    // Wine's debugger (winedbg --auto, as no other is set) first writes the crash's backtrace to the
    // test's output, reading the symbols of every module: that takes seconds, more on a busy machine.
    EXPECT_EQ((int)EXCEPTION_ACCESS_VIOLATION, child.WaitExit(60000)) << "-1000: it did not end";
    EXPECT_EQ(NULL, ui::FindTopWindow(child.Id(), NULL)) << "a crash dialog stayed";
}

// Disabled on purpose: only TestPrefix.CrashingProgramEndsAtOnceWithItsCode runs it, in a child.
TEST(TestPrefixChild, DISABLED_Crashes)
{
    // A page given back to the system: writing there is an access violation. (Under Wine the page
    // at address 0 can be written.)
    int* volatile freed = (int*)VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    VirtualFree(freed, 0, MEM_RELEASE);
    *freed = 1;
}
