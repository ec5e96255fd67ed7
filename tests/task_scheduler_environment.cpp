// The Task Scheduler every test of a run talks to: the stand-in, registered for the prefix before the
// first test and left so, as the first test that needs it has always left it. Wine's own cannot list
// a folder (its task collection's Count answers E_NOTIMPL), so an alert answered in a shard's first
// tests, before any of them had put the stand-in in place, said that its task could not be removed.
#include <gtest/gtest.h>

#include <windows.h>

#include "taskstub_client.h"

namespace {

class StandInTaskScheduler : public ::testing::Environment {
public:
    void SetUp() override
    {
        wchar_t dll[MAX_PATH] = {};
        TaskStubDllPath(dll, MAX_PATH);
        if (TaskStubIsRegisteredMachineWide(dll)) return;
        ASSERT_TRUE(TaskStubRegisterMachineWide(dll)) << "the Task Scheduler stand-in could not be registered";
    }
};

::testing::Environment* const standInTaskScheduler = ::testing::AddGlobalTestEnvironment(new StandInTaskScheduler);

}  // namespace
