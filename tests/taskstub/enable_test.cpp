// The stand-in's IRegisteredTask::put_Enabled, driven as a program drives the real Task Scheduler:
// the change is saved at once, a disabled task is not started by its triggers, and a refusal comes
// back with its code.
#include "schedule/com_ref.h"
#include "task_start.h"
#include "taskstub_client.h"

#include <gtest/gtest.h>
#include <oleauto.h>
#include <taskschd.h>

#include <string>
#include <vector>
#include "harness/bstr.h"
#include "harness/register_task.h"
#include "harness/task_records.h"

namespace {

const wchar_t* const kCommand[] = {L"C:\\Tools\\backup.exe"};
const wchar_t* const kArgument[] = {L"/full"};

class TaskEnableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler_.Ok());
        static wchar_t xml[8192];
        ForeignTask task = {L"Someone", L"2035-06-01T09:00:00", L"", true, false, 1, kCommand, kArgument};
        ASSERT_TRUE(BuildForeignTaskXml(task, xml, 8192));
        ASSERT_TRUE(PutTaskRecord(dir_, L"Backup", xml));
        ASSERT_HRESULT_SUCCEEDED(OpenRootTaskFolder(service_, folder_));
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"TASKSTUB_ENABLE_FAIL", NULL);
        folder_.Reset();
        service_.Reset();
        EXPECT_EQ(0, TaskStubLiveObjectsInProcess()) << "objects left alive";
    }
    std::wstring StoredEnabled()
    {
        static wchar_t xml[8192];
        wchar_t text[16] = {};
        if (!ReadTaskRecord(dir_, L"Backup", xml, 8192) || !XmlElementText(xml, L"Settings/Enabled", text, 16))
            return L"<absent>";
        return text;
    }

    InProcessScheduler scheduler_;
    const wchar_t* const dir_ = scheduler_.Dir();
    ComRef<ITaskService> service_;
    ComRef<ITaskFolder> folder_;
};

}  // namespace

// Disabled, the task reads as disabled from then on, in the object that changed it and in another,
// and the service refuses to start it; enabled again, it starts.
TEST_F(TaskEnableTest, PutEnabledSavesTheTaskAtOnce)
{
    const struct {
        VARIANT_BOOL value;
        const wchar_t* stored;
        TASK_STATE state;
        HRESULT start;
    } cases[] = {
        {VARIANT_FALSE, L"false", TASK_STATE_DISABLED, SCHED_E_TASK_DISABLED_STUB},
        {VARIANT_TRUE, L"true", TASK_STATE_READY, S_OK},
    };
    for (const auto& c : cases) {
        ComRef<IRegisteredTask> task, again;
        ASSERT_HRESULT_SUCCEEDED(folder_->GetTask(Bstr(L"Backup"), task.Put()));
        ASSERT_HRESULT_SUCCEEDED(task->put_Enabled(c.value));
        EXPECT_EQ(c.stored, StoredEnabled());
        VARIANT_BOOL enabled = !c.value;
        TASK_STATE state = TASK_STATE_UNKNOWN;
        ASSERT_HRESULT_SUCCEEDED(task->get_Enabled(&enabled));
        EXPECT_EQ(c.value, enabled);
        ASSERT_HRESULT_SUCCEEDED(folder_->GetTask(Bstr(L"Backup"), again.Put()));
        ASSERT_HRESULT_SUCCEEDED(again->get_State(&state));
        EXPECT_EQ(c.state, state);
        TaskStartPlan plan;
        EXPECT_EQ(c.start, TaskStubPlanStart(dir_, L"Backup", &plan));
    }
}

// A refusal set for the task comes back with its code and changes nothing; a task deleted meanwhile
// is not found.
TEST_F(TaskEnableTest, PutEnabledRefusesAsTheServiceDoes)
{
    ComRef<IRegisteredTask> task;
    ASSERT_HRESULT_SUCCEEDED(folder_->GetTask(Bstr(L"Backup"), task.Put()));
    SetEnvironmentVariableW(L"TASKSTUB_ENABLE_FAIL", L"Other=80070057;Backup=80070005");
    EXPECT_EQ(E_ACCESSDENIED, task->put_Enabled(VARIANT_FALSE));
    EXPECT_EQ(L"true", StoredEnabled());
    SetEnvironmentVariableW(L"TASKSTUB_ENABLE_FAIL", NULL);
    ASSERT_HRESULT_SUCCEEDED(folder_->DeleteTask(Bstr(L"Backup"), 0));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), task->put_Enabled(VARIANT_FALSE));
}
