// RegisterTaskCom in this process, on a UI thread of its own, against the Task Scheduler
// stand-in registered for this process; the test thread reads and closes the message boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "harness/import_table.h"
#include "harness/task_records.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "schedule/alert_request.h"
#include "schedule/register_com.h"
#include "taskstub_client.h"

static const wchar_t TASK_NAME[] = L"20300704184530";
static const wchar_t REGISTERED_TEXT[] = L"Task registered successfully.\n";

// How the UI thread stands in COM when the registration starts.
enum Apartment { NO_APARTMENT, SINGLE_THREADED };

// Calls of the COM start-up functions made through this program's imports while a
// replacement is installed (see ComStartTest).
struct ComStartCalls {
    int initialized;    // CoInitializeEx calls that succeeded
    int uninitialized;  // CoUninitialize calls
    int security;       // CoInitializeSecurity calls
};
static ComStartCalls g_calls;

struct RegistrationRun {
    int result = -1;
    HWND owner = NULL;         // the stand-in for the calendar window
    HRESULT probe = E_FAIL;    // CoInitializeEx(single-threaded) on the thread once it returned
    LONG liveAfter = -1;       // stand-in objects alive once it returned
    ComStartCalls calls = {};  // made by RegisterTaskCom itself
};

class RegisterComTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stand-in serves the multithreaded apartment, which this thread keeps alive.
        ASSERT_TRUE(scheduler_.Ok());
        GetModuleFileNameW(NULL, g_app.programPathW, 520);
        g_app.startDate = {2030, 7, 4, 4, 0, 0, 0, 0};
        g_app.alertTime = {2030, 7, 4, 4, 18, 45, 30, 0};
        BuildAlertRequest();
        wcscpy(g_request.messageW, L"Water the plants");
    }

    // Runs RegisterTaskCom on a new thread and closes its one message box, which it returns.
    ui::MessageBoxInfo Register(RegistrationRun* run, Apartment apartment = NO_APARTMENT)
    {
        const wchar_t* dll = dll_;
        g_calls = ComStartCalls();
        ui::UiThread thread([run, apartment, dll] {
            DWORD cookie = 0;
            if (apartment == SINGLE_THREADED) {
                CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
                TaskStubRegisterInProcess(dll, &cookie);  // class objects serve their own apartment
            }
            // A dialog-class window: creating a common-controls class window first on this thread
            // sometimes never returns under Wine once the stand-in is loaded.
            run->owner = CreateWindowExW(0, L"#32770", L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
            g_app.mainWindow = run->owner;
            ComStartCalls before = g_calls;
            run->result = RegisterTaskCom();
            run->calls = {g_calls.initialized - before.initialized, g_calls.uninitialized - before.uninitialized,
                          g_calls.security - before.security};
            run->liveAfter = TaskStubLiveObjectsInProcess();
            run->probe = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
            if (SUCCEEDED(run->probe)) CoUninitialize();
            if (apartment == SINGLE_THREADED) {
                TaskStubRevokeInProcess(cookie);
                CoUninitialize();
            }
            DestroyWindow(run->owner);
        });
        ui::MessageBoxInfo box;
        EXPECT_TRUE(ui::WaitForMessageBox(GetCurrentProcessId(), &box)) << "no message box";
        if (box.window) ui::CloseMessageBox(box);
        EXPECT_TRUE(thread.Join()) << "RegisterTaskCom did not return";
        EXPECT_EQ((HWND)NULL, ui::FindMessageBox(GetCurrentProcessId())) << "a second message box";
        return box;
    }

    std::wstring TaskField(const wchar_t* path, const wchar_t* name = TASK_NAME)
    {
        static wchar_t xml[16384];
        wchar_t text[1024] = {};
        if (!ReadTaskRecord(scheduler_.Dir(), name, xml, 16384)) return L"<no record>";
        return XmlElementText(xml, path, text, 1024) ? text : L"<absent>";
    }

    InProcessScheduler scheduler_;
    const wchar_t* const dll_ = scheduler_.DllPath();
};

TEST_F(RegisterComTest, EveryFailingStepIsReportedAndReleasesEverything)
{
    struct Case {
        const wchar_t* fault;
        const wchar_t* text;
        const wchar_t* caption;
        bool ownedByCalendar;
    };
    const Case cases[] = {
        {L"CreateInstance=80040154", L"Failed to create an instance of the Task Scheduler. Error: 80040154\n",
         L"CoCreateInstance", false},
        {L"Connect=80070005", L"Failed to connect to the Task Scheduler. Error: 80070005\n", L"Connect", false},
        {L"GetFolder=80070003", L"Failed to get the root folder. Error: 80070003\n", L"GetFolder (Root)", false},
        {L"NewTask=8007000e", L"Failed to create a new task definition. Error: 8007000e\n", L"NewTask Def.", false},
        {L"CreateTrigger=80004001", L"Failed to create a trigger. Error: 80004001\n", L"get_Triggers", false},
        {L"CreateAction=80070057", L"Failed to create an action. Error: 80070057\n", L"get_Actions", false},
        {L"RegisterTaskDefinition=80041318", L"Failed to register the task. Error: 80041318\n", L"Register Task", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SetEnvironmentVariableW(L"TASKSTUB_FAIL", c.fault);
        RegistrationRun run;
        ui::MessageBoxInfo box = Register(&run);
        EXPECT_EQ(1, run.result);
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(c.caption, box.caption);
        EXPECT_EQ(c.ownedByCalendar ? run.owner : NULL, box.owner);
        EXPECT_EQ(32513, box.icon);  // IDI_ERROR
        EXPECT_EQ(0, run.liveAfter);
        EXPECT_EQ(S_OK, run.probe) << "the thread did not leave the multithreaded apartment";
        EXPECT_EQ(L"<no record>", TaskField(L"URI"));
    }
}

TEST_F(RegisterComTest, SuccessIsShownOverTheCalendarAndReleasesEverything)
{
    RegistrationRun run;
    ui::MessageBoxInfo box = Register(&run);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(REGISTERED_TEXT, box.text);
    EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
    EXPECT_EQ(run.owner, box.owner);
    EXPECT_EQ(32516, box.icon);  // IDI_INFORMATION
    EXPECT_EQ(0, run.liveAfter);
    EXPECT_EQ(S_OK, run.probe) << "the thread did not leave the multithreaded apartment";
    EXPECT_EQ(L"\\20300704184530", TaskField(L"RegistrationInfo/URI"));
    EXPECT_EQ(L"-2030 07 04 18:45:30 -Water the plants", TaskField(L"Actions/Exec/Arguments"));
}

// Replacements for the COM start-up functions: failures that the stand-in cannot inject, and
// the process-wide security of Windows, which Wine's CoInitializeSecurity does not keep (it
// answers S_OK to every call).
static struct {
    HRESULT initializeFault;  // S_OK: the real CoInitializeEx
    HRESULT securityResult;   // S_OK: once S_OK, then RPC_E_TOO_LATE, as on Windows
    bool securitySet;
    HRESULT(WINAPI* realInitializeEx)(void*, DWORD);
    void(WINAPI* realUninitialize)();
} g_fake;

static HRESULT WINAPI FakeCoInitializeEx(void* reserved, DWORD model)
{
    HRESULT hr = FAILED(g_fake.initializeFault) ? g_fake.initializeFault : g_fake.realInitializeEx(reserved, model);
    if (SUCCEEDED(hr)) ++g_calls.initialized;
    return hr;
}

static void WINAPI FakeCoUninitialize()
{
    ++g_calls.uninitialized;
    g_fake.realUninitialize();
}

static HRESULT WINAPI FakeCoInitializeSecurity(PSECURITY_DESCRIPTOR, LONG, SOLE_AUTHENTICATION_SERVICE*, void*, DWORD,
                                               DWORD, void*, DWORD, void*)
{
    ++g_calls.security;
    if (g_fake.securityResult != S_OK) return g_fake.securityResult;
    if (g_fake.securitySet) return RPC_E_TOO_LATE;
    g_fake.securitySet = true;
    return S_OK;
}

class ComStartTest : public RegisterComTest {
protected:
    void SetUp() override
    {
        RegisterComTest::SetUp();
        g_fake.initializeFault = S_OK;
        g_fake.securityResult = S_OK;
        g_fake.securitySet = false;
        initialize_.reset(new ImportHook("ole32.dll", "CoInitializeEx", (void*)FakeCoInitializeEx));
        uninitialize_.reset(new ImportHook("ole32.dll", "CoUninitialize", (void*)FakeCoUninitialize));
        security_.reset(new ImportHook("ole32.dll", "CoInitializeSecurity", (void*)FakeCoInitializeSecurity));
        ASSERT_TRUE(initialize_->Installed() && uninitialize_->Installed() && security_->Installed());
        g_fake.realInitializeEx = (HRESULT(WINAPI*)(void*, DWORD))initialize_->Original();
        g_fake.realUninitialize = (void(WINAPI*)())uninitialize_->Original();
    }
    void TearDown() override
    {
        security_.reset();
        uninitialize_.reset();
        initialize_.reset();
        RegisterComTest::TearDown();
    }

    std::unique_ptr<ImportHook> initialize_, uninitialize_, security_;
};

TEST_F(ComStartTest, ComStartUpFailuresAreReportedAndSecuritySetEarlierIsNoFailure)
{
    struct Case {
        const char* name;
        HRESULT initializeFault;
        HRESULT securityResult;
        const wchar_t* text;
        const wchar_t* caption;
        int result;
    };
    const Case cases[] = {
        {"CoInitializeEx fails", E_OUTOFMEMORY, S_OK, L"Failed to initialize COM library. Error: 8007000e\n",
         L"CoInitializeEx", 1},
        {"CoInitializeSecurity fails", S_OK, E_ACCESSDENIED, L"Failed to initialize security. Error: 80070005\n",
         L"CoInitializeSecurity", 1},
        {"security already set", S_OK, RPC_E_TOO_LATE, REGISTERED_TEXT, texts::CREATE_ALERT_CAPTION, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_fake.initializeFault = c.initializeFault;
        g_fake.securityResult = c.securityResult;
        RegistrationRun run;
        ui::MessageBoxInfo box = Register(&run);
        EXPECT_EQ(c.result, run.result);
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(c.caption, box.caption);
        EXPECT_EQ(c.result == 0 ? run.owner : NULL, box.owner);
        EXPECT_EQ(c.result == 0 ? 32516 : 32513, box.icon);  // IDI_INFORMATION or IDI_ERROR
        EXPECT_EQ(run.calls.initialized, run.calls.uninitialized) << "CoInitializeEx and CoUninitialize unbalanced";
        EXPECT_EQ(c.initializeFault == S_OK ? 1 : 0, run.calls.security);
        EXPECT_EQ(0, run.liveAfter);
    }
}

// The first alert of a run sets the process's security; the second meets RPC_E_TOO_LATE. The second
// is another alert for the same moment: it gets a name of its own.
TEST_F(ComStartTest, ASecondAlertInOneRunIsRegisteredToo)
{
    const struct {
        const wchar_t* message;
        std::wstring name;
    } cases[] = {{L"first", TASK_NAME}, {L"second", std::wstring(TASK_NAME) + L"-2"}};
    for (const auto& c : cases) {
        const wchar_t* message = c.message;
        SCOPED_TRACE(message);
        BuildAlertRequest();
        wcscpy(g_request.messageW, message);
        RegistrationRun run;
        ui::MessageBoxInfo box = Register(&run);
        EXPECT_EQ(0, run.result);
        EXPECT_EQ(REGISTERED_TEXT, box.text);
        EXPECT_EQ(1, run.calls.security);
        EXPECT_EQ(1, run.calls.uninitialized);
        EXPECT_EQ(c.name, g_request.registeredNameW);
        EXPECT_EQ(std::wstring(L"-2030 07 04 18:45:30 -") + message,
                  TaskField(L"Actions/Exec/Arguments", c.name.c_str()));
    }
    EXPECT_EQ(L"-2030 07 04 18:45:30 -first", TaskField(L"Actions/Exec/Arguments"));
    EXPECT_TRUE(g_fake.securitySet);
}

// A thread that OLE already put into a single-threaded apartment registers from there and is
// left in it: one CoInitializeEx of its own still to undo.
TEST_F(RegisterComTest, AThreadInASingleThreadedApartmentRegistersFromIt)
{
    RegistrationRun run;
    ui::MessageBoxInfo box = Register(&run, SINGLE_THREADED);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(REGISTERED_TEXT, box.text);
    EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
    EXPECT_EQ(S_FALSE, run.probe) << "the thread's own apartment was left or changed";
    EXPECT_EQ(0, run.liveAfter);
    EXPECT_EQ(L"\\20300704184530", TaskField(L"RegistrationInfo/URI"));
}
