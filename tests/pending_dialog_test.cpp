// "Pending Alerts" as a user meets it: alerts registered by three methods from three folders, among
// tasks of other programs, listed and deleted by keys from the calendar's menus.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/list_view.h"
#include "harness/task_records.h"
#include "calendar_rule.h"
#include "res/resource_ids.h"
#include "taskstub_client.h"

namespace {

const wchar_t PENDING_CAPTION[] = L"Pending Alerts";
// Its state line until its list has been read (it is read once the dialog shows).
const wchar_t PENDING_READING_TEXT[] = L"Reading the pending alerts...";

struct AlertCase {
    int method;
    SYSTEMTIME moment;
    const wchar_t* task;
    const wchar_t* time;
    const wchar_t* message;
};
// Registered in this order; listed in time order: the PowerShell one, the COM one, the VBScript one.
const AlertCase ALERTS[] = {
    {3, {2036, 3, 0, 1, 9, 0, 0, 0}, L"20360301090000", L"2036 03 01 09:00:00", L"Call \"Mom\" - re: tickets-2036"},
    {2,
     {2035, 11, 0, 20, 18, 30, 0, 0},
     L"20351120183000",
     L"2035 11 20 18:30:00",
     L"\x0412\x0441\x0442\x0440\x0435\x0447\x0430 \x4F1A\x8B70 \x05E9\x05DC\x05D5\x05DD"},
    {1,
     {2036, 1, 0, 5, 7, 15, 0, 0},
     L"20360105071500",
     L"2036 01 05 07:15:00",
     L"Party \xD83C\xDF89 at 8 - bring 'cake'"},
};
const int COM_ALERT = 2;

const wchar_t* const CALENDAR_COMMAND[] = {L"C:\\Contoso\\Calendar.exe"};
const wchar_t* const ALERT_LIKE_ARGUMENTS[] = {L"-2035 12 01 09:00:00 -Contoso meeting"};
const wchar_t* const SYNC_COMMAND[] = {L"C:\\Orvanta\\Sync.exe"};
const wchar_t* const TWO_CALENDARS[] = {L"C:\\Tools\\Calendar.exe", L"C:\\Tools\\Calendar.exe"};
const wchar_t* const TWO_ARGUMENTS[] = {L"-2035 12 02 09:00:00 -one", L"-2035 12 02 09:00:00 -two"};
const wchar_t* const EXPIRED_ARGUMENTS[] = {L"-2020 01 01 09:00:00 -long gone"};
const wchar_t* const UPDATER[] = {L"C:\\Program Files\\Updater\\update.exe"};
const wchar_t* const NO_ARGUMENTS[] = {L""};

struct ForeignCase {
    const wchar_t* name;
    ForeignTask task;
};
// Tasks of other programs, and an alert of this one whose end has passed: none of them is listed.
const ForeignCase FOREIGN[] = {
    {L"20351201090000",
     {L"Contoso", L"2035-12-01T09:00:00", L"", true, false, 1, CALENDAR_COMMAND, ALERT_LIKE_ARGUMENTS}},
    {L"Orvanta Sync", {L"Orvanta", L"2035-12-01T09:00:00", L"", true, false, 1, SYNC_COMMAND, ALERT_LIKE_ARGUMENTS}},
    {L"20351202090000", {L"Orvanta", L"2035-12-02T09:00:00", L"", true, false, 2, TWO_CALENDARS, TWO_ARGUMENTS}},
    {L"20200101090000",
     {L"Orvanta", L"2020-01-01T09:00:00", L"2020-01-01T17:00:00", true, false, 1, CALENDAR_COMMAND, EXPIRED_ARGUMENTS}},
    {L"Updater", {L"Updater Inc.", L"2035-01-01T03:00:00", L"", true, true, 1, UPDATER, NO_ARGUMENTS}},
};

// Alerts of this program as the Task Scheduler holds them, put there directly: the third one hidden
// in the Task Scheduler by someone, which the list shows all the same.
struct RecordedAlert {
    const wchar_t* task;
    const wchar_t* start;
    const wchar_t* time;
    const wchar_t* message;
    bool hidden;
};
const RecordedAlert RECORDED[] = {
    {L"20360401090000", L"2036-04-01T09:00:00", L"2036 04 01 09:00:00", L"Alert A", false},
    {L"20360402090000", L"2036-04-02T09:00:00", L"2036 04 02 09:00:00", L"Alert B", false},
    {L"20360403090000", L"2036-04-03T09:00:00", L"2036 04 03 09:00:00", L"Alert C, hidden", true},
};
const int A = 0, B = 1, C = 2;
const wchar_t RECORDED_PROGRAM[] = L"C:\\Users\\Ann\\Orvanta\\Calendar.exe";

std::wstring AlertArguments(const RecordedAlert& alert, const wchar_t* message)
{
    return L"-" + std::wstring(alert.time) + L" -" + message;
}

using Rows = std::vector<std::vector<std::wstring>>;

Rows RecordedRows(std::initializer_list<int> alerts)
{
    Rows rows;
    for (int i : alerts) rows.push_back({RECORDED[i].time, L"Once", RECORDED[i].message});
    return rows;
}

Rows ExpectedRows(std::initializer_list<int> alerts)
{
    Rows rows;
    for (int i : alerts) rows.push_back({ALERTS[i].time, L"Once", ALERTS[i].message});
    return rows;
}

class PendingDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler_.Ok());
        for (const ForeignCase& c : FOREIGN) {
            static wchar_t xml[8192];
            ASSERT_TRUE(BuildForeignTaskXml(c.task, xml, 8192));
            ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), c.name, xml));
            EXPECT_EQ(L"", TaskSchemaFaults(scheduler_.Record(c.name))) << c.name;
        }
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", NULL);
        SetEnvironmentVariableW(L"TASKSTUB_READ_FAIL", NULL);
    }

    // The alert as the Task Scheduler holds it after the calendar registered it, with this message.
    void PutRecorded(const RecordedAlert& alert, const wchar_t* message)
    {
        std::wstring arguments = AlertArguments(alert, message);
        const wchar_t* commands[] = {RECORDED_PROGRAM};
        const wchar_t* argumentTexts[] = {arguments.c_str()};
        std::wstring end = std::wstring(alert.start).replace(11, 2, L"17");
        ForeignTask task = {L"Orvanta", alert.start, end.c_str(), true, alert.hidden, 1, commands, argumentTexts};
        static wchar_t xml[8192];
        ASSERT_TRUE(BuildForeignTaskXml(task, xml, 8192));
        ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), alert.task, xml));
        EXPECT_EQ(L"", TaskSchemaFaults(scheduler_.Record(alert.task))) << alert.task;
    }
    void PutRecordedAlerts()
    {
        for (const RecordedAlert& alert : RECORDED) ASSERT_NO_FATAL_FAILURE(PutRecorded(alert, alert.message));
    }
    // The arguments of the task of that name now, "<absent>" when there is none.
    std::wstring ArgumentsOf(const wchar_t* task) const { return scheduler_.Field(task, L"Actions/Exec/Arguments"); }
    void ExpectRecordedAlertsKept()
    {
        for (const RecordedAlert& alert : RECORDED)
            EXPECT_EQ(AlertArguments(alert, alert.message), ArgumentsOf(alert.task)) << alert.message;
    }

    // Opens the list from the system menu and waits until it shows the recorded alerts.
    HWND OpenWithRecordedAlerts()
    {
        HWND dialog = OpenBySystemMenu();
        if (!dialog) return NULL;
        HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
        EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == RecordedRows({A, B, C}); }));
        return dialog;
    }

    // Schedules one alert by the user's steps, with the method the INI file names.
    void Schedule(CalendarApp& app, const AlertCase& alert, const wchar_t* folder)
    {
        std::string ini = IniWithMethod(std::to_string(alert.method));
        ASSERT_TRUE(
            app.Start(folder, [&](const std::wstring& where) { WriteTextFile(where + texts::INI_NAME, ini.c_str()); }));
        ASSERT_TRUE(app.ScheduleAlert(alert.moment, alert.message));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(app.ProcessId(), &box, 60000));
        EXPECT_EQ(texts::REGISTERED_TEXT, box.text);
        ui::CloseMessageBox(box);
        ASSERT_TRUE(scheduler_.HasTask(alert.task));
    }

    // The three alerts, the COM one last in a calendar that stays open in app_.
    void ScheduleThree()
    {
        CmdStandIn cmd;
        PowerShellStandIns powershell(false, true);
        ASSERT_TRUE(cmd.Ok());
        ASSERT_TRUE(powershell.Ok());
        CalendarApp vbs, ps;
        ASSERT_NO_FATAL_FAILURE(Schedule(vbs, ALERTS[0], L"pending by vbs"));
        EXPECT_EQ(1, vbs.Close());
        ASSERT_NO_FATAL_FAILURE(Schedule(ps, ALERTS[1], L"pending by powershell"));
        EXPECT_EQ(1, ps.Close());
        ASSERT_NO_FATAL_FAILURE(Schedule(app_, ALERTS[COM_ALERT], L"pending by com"));
    }

    // Alt+Space opens the system menu; Up goes round to its last item, "Pending Alerts...".
    HWND OpenBySystemMenu()
    {
        ChooseFromSystemMenu();
        return WaitForPendingDialog();
    }
    void ChooseFromSystemMenu() const
    {
        ui::PressAltKey(app_.Window(), VK_SPACE);
        ui::WaitUntil([&] { return FindWindowW(L"#32768", NULL) != NULL; });
        ui::PressKey(app_.Window(), VK_UP);
        ui::PressKey(app_.Window(), VK_RETURN);
    }
    // The dialog itself, not a box of the same caption, once it has read its list: it shows first
    // and reads the list after, so rows looked at or selected before then may not be there yet.
    HWND WaitForPendingDialog()
    {
        HWND dialog = NULL;
        ui::WaitUntil([&] {
            return (dialog = ui::FindDialogWithControl(app_.ProcessId(), PENDING_CAPTION, IDC_PENDING_LIST)) != NULL;
        });
        if (dialog) {
            EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(dialog, IDC_PENDING_STATE) != PENDING_READING_TEXT; }))
                << "the list was never read";
        }
        return dialog;
    }

    // The calendar minimised to its tray icon, and a choice from the icon's menu by keys: the menu's
    // first Down comes to "Restore", then "Pending Alerts...", over the separator to "New Alert..."
    // and its four presets, and over the second separator to "Exit" (TRAY_EXIT_DOWNS).
    static const int TRAY_EXIT_DOWNS = 8;
    void Minimise()
    {
        DWORD_PTR result = 0;
        ASSERT_TRUE(
            SendMessageTimeoutW(app_.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0, SMTO_NORMAL, ui::Scaled(5000), &result));
        ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindowVisible(app_.Window()); }));
    }
    bool ChooseFromTrayMenu(int downs)
    {
        HWND icon = NULL;
        HWND tray = NULL;
        ui::WaitUntil([&] {
            tray = FindWindowW(L"__winex11_standalone_tray", NULL);
            return (icon = FindWindowExW(tray, NULL, L"__winex11_tray_icon", NULL)) != NULL;
        });
        if (!icon) return false;
        PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
        PostMessageW(icon, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
        if (!ui::WaitForTopWindow(app_.ProcessId(), NULL, L"#32768")) return false;
        for (int i = 0; i < downs; ++i) ui::PressKey(app_.Window(), VK_DOWN);
        ui::PressKey(app_.Window(), VK_RETURN);
        return true;
    }

    // Del on the list, and the question's text; Yes by Enter on its default button.
    std::wstring DeleteByKeys(HWND dialog)
    {
        ui::PressFocusedKey(dialog, VK_DELETE);
        ui::MessageBoxInfo question;
        if (!ui::WaitForMessageBox(app_.ProcessId(), &question)) return L"<no question>";
        EXPECT_EQ(PENDING_CAPTION, question.caption);
        EXPECT_EQ(32514, question.icon);
        ui::PressFocusedKey(question.window, VK_RETURN);
        EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindow(question.window); }));
        return question.text;
    }

    void ExpectForeignTasksKept()
    {
        for (const ForeignCase& c : FOREIGN) EXPECT_TRUE(scheduler_.HasTask(c.name)) << c.name;
    }

    StandInScheduler scheduler_;
    CalendarApp app_;
};

TEST_F(PendingDialog, ListsThreeMethodsAlertsInTimeOrderAndDeletesOneByKeys)
{
    ASSERT_NO_FATAL_FAILURE(ScheduleThree());
    HWND dialog = OpenBySystemMenu();
    ASSERT_TRUE(dialog) << "no Pending Alerts dialog from the system menu";
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    EXPECT_EQ((std::vector<std::wstring>{L"Alert time", L"Repeats", L"Message"}), ui::ListColumns(list));
    EXPECT_EQ(ExpectedRows({1, COM_ALERT, 0}), ui::ListRows(list));
    EXPECT_EQ(L"3 alerts are pending.", ui::ItemText(dialog, IDC_PENDING_STATE));
    EXPECT_EQ(list, ui::FocusOfWindowThread(dialog)) << "the list takes the keys at once";

    ui::PressFocusedKey(dialog, VK_DOWN);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::SelectedRows(list) == std::vector<int>{1}; }));
    EXPECT_EQ(L"Delete the alert of 2036 01 05 07:15:00?\n\n" + std::wstring(ALERTS[COM_ALERT].message),
              DeleteByKeys(dialog));

    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == ExpectedRows({1, 0}); }));
    EXPECT_EQ(ExpectedRows({1, 0}), ui::ListRows(list));
    EXPECT_EQ(L"2 alerts are pending.", ui::ItemText(dialog, IDC_PENDING_STATE));
    EXPECT_FALSE(scheduler_.HasTask(ALERTS[COM_ALERT].task));
    EXPECT_TRUE(scheduler_.HasTask(ALERTS[0].task));
    EXPECT_TRUE(scheduler_.HasTask(ALERTS[1].task));
    ExpectForeignTasksKept();

    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_TRUE(IsWindowVisible(app_.Window()));
    EXPECT_EQ(1, app_.Close());
}

// Several selected alerts go after one question; the one left unselected stays.
TEST_F(PendingDialog, DeletesSeveralSelectedAlertsAfterOneQuestion)
{
    ASSERT_NO_FATAL_FAILURE(ScheduleThree());
    HWND dialog = OpenBySystemMenu();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    ASSERT_TRUE(ui::SelectRows(list, {0, 2}));
    EXPECT_EQ(L"Delete the 2 selected alerts?", DeleteByKeys(dialog));
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == ExpectedRows({COM_ALERT}); }));
    EXPECT_EQ(ExpectedRows({COM_ALERT}), ui::ListRows(list));
    EXPECT_EQ(L"1 alert is pending.", ui::ItemText(dialog, IDC_PENDING_STATE));
    EXPECT_FALSE(scheduler_.HasTask(ALERTS[0].task));
    EXPECT_FALSE(scheduler_.HasTask(ALERTS[1].task));
    EXPECT_TRUE(scheduler_.HasTask(ALERTS[COM_ALERT].task));
    ExpectForeignTasksKept();
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

TEST_F(PendingDialog, ARefusedDeletionNamesTheAlertAndTheListKeepsIt)
{
    SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", (std::wstring(ALERTS[COM_ALERT].task) + L"=80070005").c_str());
    ASSERT_NO_FATAL_FAILURE(ScheduleThree());
    HWND dialog = OpenBySystemMenu();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    ui::PressFocusedKey(dialog, VK_DOWN);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::SelectedRows(list) == std::vector<int>{1}; }));
    DeleteByKeys(dialog);

    ui::MessageBoxInfo failure;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &failure));
    EXPECT_EQ(PENDING_CAPTION, failure.caption);
    EXPECT_EQ(dialog, failure.owner);
    EXPECT_EQ(32513, failure.icon);
    std::wstring named = L"The alert of 2036 01 05 07:15:00 could not be deleted!\n\n" +
                         std::wstring(ALERTS[COM_ALERT].message) + L"\n\n";
    EXPECT_EQ(named, failure.text.substr(0, named.size()));
    EXPECT_NE(std::wstring::npos, failure.text.find(L"Error: 80070005")) << failure.text;
    ui::CloseMessageBox(failure);

    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == ExpectedRows({1, COM_ALERT, 0}); }));
    EXPECT_EQ(ExpectedRows({1, COM_ALERT, 0}), ui::ListRows(list));
    EXPECT_TRUE(scheduler_.HasTask(ALERTS[COM_ALERT].task));
    ExpectForeignTasksKept();
    ui::ClickItem(dialog, IDCANCEL);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

TEST_F(PendingDialog, SaysSoWhenNoAlertIsPendingOrTheTaskSchedulerCannotBeAsked)
{
    struct Case {
        const wchar_t* fault;
        const wchar_t* state;
        const wchar_t* box;  // NULL when none
    };
    const Case cases[] = {
        {L"", L"No alert is pending.", NULL},
        {L"Connect=80070005", L"The Task Scheduler could not be asked.",
         L"The pending alerts could not be listed!\nThe Task Scheduler could not be asked which alerts are still to "
         L"come. Error: 80070005"},
        {L"GetFolder=80070003", L"The Task Scheduler could not be asked.",
         L"The pending alerts could not be listed!\nThe Task Scheduler could not be asked which alerts are still to "
         L"come. Error: 80070003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        scheduler_.FailStep(c.fault);
        ASSERT_TRUE(app_.Start(L"pending none"));
        HWND dialog = OpenBySystemMenu();
        ASSERT_TRUE(dialog);
        if (c.box) {
            ui::MessageBoxInfo box;
            ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box));
            EXPECT_EQ(c.box, box.text);
            EXPECT_EQ(PENDING_CAPTION, box.caption);
            EXPECT_EQ(dialog, box.owner) << "the box comes over the dialog it speaks of";
            EXPECT_EQ(32515, box.icon);
            ui::CloseMessageBox(box);
        }
        HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
        EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(dialog, IDC_PENDING_STATE) == c.state; }));
        EXPECT_EQ(c.state, ui::ItemText(dialog, IDC_PENDING_STATE));
        EXPECT_EQ(Rows{}, ui::ListRows(list));
        EXPECT_FALSE(ui::ItemEnabled(dialog, IDC_PENDING_DELETE));
        ui::PressFocusedKey(dialog, VK_DELETE);
        EXPECT_TRUE(ui::HandlePosted(dialog));
        EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId())) << "a question with nothing selected";
        ui::PressFocusedKey(dialog, VK_ESCAPE);
        EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
        ExpectForeignTasksKept();
        EXPECT_EQ(1, app_.Close());
    }
}

}  // namespace

namespace {

bool HasTaskbarButton(HWND dialog)
{
    return (GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
}

// The list holds the program's alerts that someone hid in the Task Scheduler; "No" keeps them all.
TEST_F(PendingDialog, ListsHiddenAlertsAndNoDeletesNothing)
{
    ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
    ASSERT_TRUE(app_.Start(L"pending hidden"));
    HWND dialog = OpenWithRecordedAlerts();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    EXPECT_EQ(RecordedRows({A, B, C}), ui::ListRows(list));
    EXPECT_EQ(L"3 alerts are pending.", ui::ItemText(dialog, IDC_PENDING_STATE));
    EXPECT_FALSE(HasTaskbarButton(dialog)) << "the calendar's own button stands for it";

    ASSERT_TRUE(ui::SelectRows(list, {B, C}));
    ui::PressFocusedKey(dialog, VK_DELETE);
    ui::MessageBoxInfo question;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &question));
    EXPECT_EQ(L"Delete the 2 selected alerts?", question.text);
    ui::CloseMessageBox(question, IDNO);
    EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindow(question.window); }));
    EXPECT_TRUE(ui::HandlePosted(dialog));
    EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
    EXPECT_EQ(RecordedRows({A, B, C}), ui::ListRows(list));
    EXPECT_EQ((std::vector<int>{B, C}), ui::SelectedRows(list));
    ExpectRecordedAlertsKept();
    ExpectForeignTasksKept();
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

// Between the listing and the deletion the listed alert went and another alert took its name: the
// deletion leaves that other alert alone, and the list shows it afterwards.
TEST_F(PendingDialog, DeletesOnlyTheAlertItListedNotAnotherOfTheSameName)
{
    ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
    ASSERT_TRUE(app_.Start(L"pending name taken"));
    HWND dialog = OpenWithRecordedAlerts();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    const wchar_t other[] = L"Alert B, made anew";
    ASSERT_NO_FATAL_FAILURE(PutRecorded(RECORDED[B], other));

    ASSERT_TRUE(ui::SelectRows(list, {B}));
    EXPECT_EQ(L"Delete the alert of 2036 04 02 09:00:00?\n\nAlert B", DeleteByKeys(dialog));
    Rows now = {{RECORDED[A].time, L"Once", RECORDED[A].message},
                {RECORDED[B].time, L"Once", other},
                {RECORDED[C].time, L"Once", RECORDED[C].message}};
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == now; }));
    EXPECT_EQ(now, ui::ListRows(list));
    EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
    EXPECT_EQ(AlertArguments(RECORDED[B], other), ArgumentsOf(RECORDED[B].task));
    EXPECT_EQ(AlertArguments(RECORDED[A], RECORDED[A].message), ArgumentsOf(RECORDED[A].task));
    EXPECT_EQ(AlertArguments(RECORDED[C], RECORDED[C].message), ArgumentsOf(RECORDED[C].task));
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

// The check before deleting cannot read the task: the deletion does not claim success, it says why.
TEST_F(PendingDialog, ADeletionWhoseCheckCannotReadTheTaskSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
    SetEnvironmentVariableW(L"TASKSTUB_READ_FAIL", (std::wstring(RECORDED[B].task) + L"=80070005").c_str());
    ASSERT_TRUE(app_.Start(L"pending unreadable"));
    HWND dialog = OpenWithRecordedAlerts();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    ASSERT_TRUE(ui::SelectRows(list, {B}));
    DeleteByKeys(dialog);

    ui::MessageBoxInfo failure;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &failure)) << "the deletion was taken for done";
    EXPECT_EQ(dialog, failure.owner);
    EXPECT_EQ(32513, failure.icon);
    std::wstring named = L"The alert of 2036 04 02 09:00:00 could not be deleted!\n\nAlert B\n\n";
    EXPECT_EQ(named, failure.text.substr(0, named.size()));
    EXPECT_NE(std::wstring::npos, failure.text.find(L"Error: 80070005")) << failure.text;
    ui::CloseMessageBox(failure);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == RecordedRows({A, B, C}); }));
    ExpectRecordedAlertsKept();
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

// Opened from the tray, B and C selected and B's deletion refused: while its box is open the calendar
// ends, by the tray's "Exit" or with the session. The program ends with it, and deletes nothing more:
// not C after the dialog has gone, and never A, which was not selected.
TEST_F(PendingDialog, TheCalendarsEndWhileADeletionsBoxIsOpenDeletesNothingMore)
{
    const bool byTrayExit[] = {true, false};
    for (bool tray : byTrayExit) {
        SCOPED_TRACE(tray ? "the tray's Exit" : "the end of the session");
        ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
        SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", (std::wstring(RECORDED[B].task) + L"=80070005").c_str());
        ASSERT_TRUE(app_.Start(L"pending ends"));
        ASSERT_NO_FATAL_FAILURE(Minimise());
        ASSERT_TRUE(ChooseFromTrayMenu(2));
        HWND dialog = WaitForPendingDialog();
        ASSERT_TRUE(dialog) << "no Pending Alerts dialog from the tray menu";
        EXPECT_TRUE(HasTaskbarButton(dialog)) << "the program's only window has no taskbar button";
        EXPECT_FALSE(IsWindowVisible(app_.Window()));
        HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
        ASSERT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == RecordedRows({A, B, C}); }));
        ASSERT_TRUE(ui::SelectRows(list, {B, C}));
        EXPECT_EQ(L"Delete the 2 selected alerts?", DeleteByKeys(dialog));
        ui::MessageBoxInfo failure;
        ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &failure));
        EXPECT_NE(std::wstring::npos, failure.text.find(L"Alert B")) << failure.text;

        if (tray) {
            EXPECT_TRUE(ChooseFromTrayMenu(TRAY_EXIT_DOWNS));
        } else {
            DWORD_PTR answer = 0;
            EXPECT_TRUE(SendMessageTimeoutW(app_.Window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                            ui::Scaled(10000), &answer));
        }
        EXPECT_NE(-1000, app_.Process().WaitExit()) << "the program went on without a window";
        ExpectRecordedAlertsKept();
        ExpectForeignTasksKept();
        SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", NULL);
    }
}

// A copy of the program under another file name registers its alerts as the program they are: the
// task starts that very file, and the list shows and deletes them.
TEST_F(PendingDialog, ListsAndDeletesTheAlertsOfARenamedCopy)
{
    const AlertCase& alert = ALERTS[COM_ALERT];
    std::string ini = IniWithMethod(std::to_string(alert.method));
    app_.Prepare(
        L"pending renamed", [&](const std::wstring& where) { WriteTextFile(where + texts::INI_NAME, ini.c_str()); },
        L"Orvanta Calendar (2).exe");
    ASSERT_TRUE(app_.Restart());
    ASSERT_TRUE(app_.ScheduleAlert(alert.moment, alert.message));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &box, 60000));
    EXPECT_EQ(texts::REGISTERED_TEXT, box.text);
    ui::CloseMessageBox(box);
    EXPECT_EQ(app_.ProgramPath(), scheduler_.Field(alert.task, L"Actions/Exec/Command"));

    HWND dialog = OpenBySystemMenu();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == ExpectedRows({COM_ALERT}); }));
    EXPECT_EQ(ExpectedRows({COM_ALERT}), ui::ListRows(list));
    DeleteByKeys(dialog);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == Rows{}; }));
    EXPECT_FALSE(scheduler_.HasTask(alert.task));
    ExpectForeignTasksKept();
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

// More alerts than the list holds: it shows the earliest and says how many there are.
TEST_F(PendingDialog, AListCutShortSaysSoAndShowsTheEarliest)
{
    const int stored = 300;
    std::vector<std::wstring> names, times;
    for (int i = 0; i < stored; ++i) {
        int minute = stored - 1 - i;  // latest first
        wchar_t name[32], start[32], time[32];
        swprintf(name, 32, L"203702%.2d%.2d%.2d00", 1 + minute / 60, minute % 60 / 6, minute % 60);
        swprintf(start, 32, L"2037-02-%.2dT%.2d:%.2d:00", 1 + minute / 60, minute % 60 / 6, minute % 60);
        swprintf(time, 32, L"2037 02 %.2d %.2d:%.2d:00", 1 + minute / 60, minute % 60 / 6, minute % 60);
        names.push_back(name);
        times.push_back(time);
        RecordedAlert alert = {names.back().c_str(), start, times.back().c_str(), L"many", false};
        ASSERT_NO_FATAL_FAILURE(PutRecorded(alert, L"many"));
    }
    ASSERT_TRUE(app_.Start(L"pending many"));
    HWND dialog = OpenBySystemMenu();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    const std::wstring state = L"300 alerts pending; the earliest 256 listed.";
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(dialog, IDC_PENDING_STATE) == state; }));
    EXPECT_EQ(state, ui::ItemText(dialog, IDC_PENDING_STATE));
    Rows rows = ui::ListRows(list);
    ASSERT_EQ(256u, rows.size());
    // The earliest is the last one stored; the 256th earliest the 256th from the end.
    EXPECT_EQ(times[stored - 1], rows.front()[0]);
    EXPECT_EQ(times[stored - 256], rows.back()[0]);
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

}  // namespace

namespace {

std::wstring Stamp(const SYSTEMTIME& t)
{
    wchar_t text[32];
    swprintf(text, 32, L"%.4d%.2d%.2d%.2d%.2d%.2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

std::wstring Boundary(const SYSTEMTIME& t)
{
    wchar_t text[32];
    swprintf(text, 32, L"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

// An alert of the program at that path whose moment was yesterday, its end a month after it.
void PutAlertOfYesterday(const StandInScheduler& scheduler, WORD hour, const std::wstring& program,
                         const wchar_t* message)
{
    SYSTEMTIME moment = DaysFromToday(-1, hour, 0, 0);
    std::wstring start = Boundary(moment), end = Boundary(DaysFromToday(29, hour, 0, 0));
    std::wstring arguments = L"-" + DisplayTime(moment) + L" -" + message;
    const wchar_t* commands[] = {program.c_str()};
    const wchar_t* argumentTexts[] = {arguments.c_str()};
    ForeignTask task = {L"Orvanta", start.c_str(), end.c_str(), true, false, 1, commands, argumentTexts};
    static wchar_t xml[8192];
    ASSERT_TRUE(BuildForeignTaskXml(task, xml, 8192));
    ASSERT_TRUE(PutTaskRecord(scheduler.Folder().c_str(), Stamp(moment).c_str(), xml));
}

// An alert whose moment passed while nobody was there, and one on the screen now since the Task
// Scheduler started it: the list marks both, the state line counts them apart from the one to come,
// and once the showing one is answered it is no longer listed.
TEST_F(PendingDialog, MarksMissedAndShowingAlertsAndCountsThemApart)
{
    ASSERT_TRUE(app_.Start(L"pending marks"));
    ASSERT_NO_FATAL_FAILURE(PutAlertOfYesterday(scheduler_, 9, RECORDED_PROGRAM, L"Water the plants"));
    ASSERT_NO_FATAL_FAILURE(PutAlertOfYesterday(scheduler_, 18, app_.ProgramPath(), L"Call the garage"));
    ASSERT_NO_FATAL_FAILURE(PutRecorded(RECORDED[A], RECORDED[A].message));
    const std::wstring missed = DisplayTime(DaysFromToday(-1, 9, 0, 0));
    const std::wstring shown = DisplayTime(DaysFromToday(-1, 18, 0, 0));
    ui::Process alert;
    ASSERT_EQ(S_OK, scheduler_.StartTask(Stamp(DaysFromToday(-1, 18, 0, 0)), &alert));
    HWND alertWindow = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(alertWindow);

    HWND dialog = OpenBySystemMenu();
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    const Rows marked = {{missed + L" (missed)", L"Once", L"Water the plants"},
                         {shown + L" (showing)", L"Once", L"Call the garage"},
                         {RECORDED[A].time, L"Once", RECORDED[A].message}};
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == marked; }));
    EXPECT_EQ(marked, ui::ListRows(list));
    EXPECT_EQ(L"1 alert pending, 1 missed, 1 showing.", ui::ItemText(dialog, IDC_PENDING_STATE));
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));

    ui::ClickItem(alertWindow, IDC_THANKS);
    EXPECT_EQ(1, alert.WaitExit());
    dialog = OpenBySystemMenu();
    ASSERT_TRUE(dialog);
    list = GetDlgItem(dialog, IDC_PENDING_LIST);
    const Rows left = {{missed + L" (missed)", L"Once", L"Water the plants"},
                       {RECORDED[A].time, L"Once", RECORDED[A].message}};
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == left; }));
    EXPECT_EQ(left, ui::ListRows(list));
    EXPECT_EQ(L"1 alert pending, 1 missed.", ui::ItemText(dialog, IDC_PENDING_STATE));
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

}  // namespace

namespace {

const wchar_t* const WEEKDAY_NAMES[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                        L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const MONTH_NAMES[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                      L"July",    L"August",   L"September", L"October", L"November", L"December"};

// The moment with its weekday filled in, as Windows counts it.
SYSTEMTIME WithWeekday(SYSTEMTIME moment)
{
    FILETIME file;
    SystemTimeToFileTime(&moment, &file);
    FileTimeToSystemTime(&file, &moment);
    return moment;
}

// The same day and time some years earlier; 29 February falls on the 28th in a common year.
SYSTEMTIME YearsBefore(SYSTEMTIME moment, int years)
{
    moment.wYear = (WORD)(moment.wYear - years);
    bool leap = (moment.wYear % 4 == 0 && moment.wYear % 100 != 0) || moment.wYear % 400 == 0;
    if (moment.wMonth == 2 && moment.wDay == 29 && !leap) moment.wDay = 28;
    return WithWeekday(moment);
}

std::wstring Two(int number)
{
    wchar_t text[8];
    swprintf(text, 8, L"%02d", number);
    return text;
}

// One alert that repeats, as the Task Scheduler holds it once the calendar registered it: a calendar
// trigger from its first occurrence on and no end, and the series' words after the time in its
// argument text.
struct StoredSeries {
    std::wstring task;       // the first occurrence's stamp
    std::wstring arguments;  // "-2035 05 20 09:00:00 daily -Take the pills"
    std::wstring schedule;   // the trigger's schedule element
    std::wstring start;      // the first occurrence, as the trigger's start boundary
    std::wstring next;       // the occurrence the list shows: hand-worked
    std::wstring repeats;    // the "Repeats" column
    std::wstring message;
};

StoredSeries MakeSeries(const SYSTEMTIME& first, const std::wstring& words, const std::wstring& schedule,
                        const SYSTEMTIME& next, const std::wstring& repeats, const std::wstring& message)
{
    return {TaskName(first),
            L"-" + DisplayTime(first) + L" " + words + L" -" + message,
            schedule,
            BoundaryText(first),
            DisplayTime(next),
            repeats,
            message};
}

std::wstring WeeklySchedule(const std::vector<int>& days)
{
    std::wstring schedule = L"<ScheduleByWeek>\r\n<DaysOfWeek>\r\n";
    for (int day : days) schedule += L"<" + std::wstring(WEEKDAY_NAMES[day]) + L" />\r\n";
    return schedule + L"</DaysOfWeek>\r\n<WeeksInterval>1</WeeksInterval>\r\n</ScheduleByWeek>";
}

std::wstring MonthlySchedule(int day, const std::vector<int>& months)
{
    std::wstring schedule = L"<ScheduleByMonth>\r\n<DaysOfMonth>\r\n<Day>" + std::to_wstring(day) +
                            L"</Day>\r\n</DaysOfMonth>\r\n<Months>\r\n";
    for (int month : months) schedule += L"<" + std::wstring(MONTH_NAMES[month - 1]) + L" />\r\n";
    return schedule + L"</Months>\r\n</ScheduleByMonth>";
}

// A series of each rule, whose next occurrences come in the order daily, weekdays, weekly, monthly,
// yearly, a minute apart from two hours after now on (the weekdays one on the Monday after when that
// day is a Saturday or a Sunday): the opposite of their names' order, which their first occurrences give.
std::vector<StoredSeries> SeriesOfEachRule()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    SYSTEMTIME soon = MinutesAfter(now, 120);
    soon.wSecond = soon.wMilliseconds = 0;
    SYSTEMTIME at[5];
    for (int k = 0; k < 5; ++k) at[k] = WithWeekday(MinutesAfter(soon, k));
    SYSTEMTIME weekday = at[1];
    while (weekday.wDayOfWeek == 0 || weekday.wDayOfWeek == 6) weekday = MinutesAfter(weekday, 24 * 60);
    std::vector<int> everyMonth;
    for (int month = 1; month <= 12; ++month) everyMonth.push_back(month);
    return {
        MakeSeries(MinutesAfter(at[0], -10 * 24 * 60), L"daily",
                   L"<ScheduleByDay>\r\n<DaysInterval>1</DaysInterval>\r\n</ScheduleByDay>", at[0], L"Every day",
                   L"Take the pills"),
        MakeSeries(MinutesAfter(weekday, -14 * 24 * 60), L"weekdays", WeeklySchedule({1, 2, 3, 4, 5}), weekday,
                   L"Every weekday (Monday to Friday)", L"Stand-up"),
        MakeSeries(MinutesAfter(at[2], -21 * 24 * 60), L"weekly", WeeklySchedule({at[2].wDayOfWeek}), at[2],
                   L"Every week on " + std::wstring(WEEKDAY_NAMES[at[2].wDayOfWeek]), L"Put the bins out"),
        MakeSeries(YearsBefore(at[3], 1), L"monthly " + Two(at[3].wDay), MonthlySchedule(at[3].wDay, everyMonth), at[3],
                   L"Every month on day " + std::to_wstring(at[3].wDay), L"Pay the rent"),
        MakeSeries(YearsBefore(at[4], 2), L"yearly " + Two(at[4].wMonth) + L" " + Two(at[4].wDay),
                   MonthlySchedule(at[4].wDay, {at[4].wMonth}), at[4],
                   L"Every year on " + std::to_wstring(at[4].wDay) + L" " + MONTH_NAMES[at[4].wMonth - 1],
                   L"Ann's birthday"),
    };
}
const int DAILY = 0, WEEKDAYS = 1, WEEKLY = 2, MONTHLY = 3, YEARLY = 4;

class PendingSeries : public PendingDialog {
protected:
    void PutSeries(const StoredSeries& series, const std::wstring& program = RECORDED_PROGRAM)
    {
        const wchar_t* commands[] = {program.c_str()};
        const wchar_t* argumentTexts[] = {series.arguments.c_str()};
        ForeignTask task = {L"Orvanta", series.start.c_str(), L"", true, false, 1, commands, argumentTexts};
        static wchar_t xml[8192];
        ASSERT_TRUE(BuildForeignCalendarTaskXml(task, series.schedule.c_str(), xml, 8192));
        ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), series.task.c_str(), xml));
        std::wstring record = scheduler_.Record(series.task);
        EXPECT_EQ(L"", TaskSchemaFaults(record)) << series.task;
        // The service's own next run of the task, a second check of the hand-worked date.
        SYSTEMTIME now, next = {};
        GetLocalTime(&now);
        ASSERT_TRUE(NextCalendarRunOfTask(record, now, &next)) << series.task;
        EXPECT_EQ(series.next, DisplayTime(next)) << series.message;
    }
    void PutAllSeries()
    {
        for (const StoredSeries& s : series_) ASSERT_NO_FATAL_FAILURE(PutSeries(s));
    }

    Rows SeriesRows(std::initializer_list<int> which, std::initializer_list<int> recorded = {}) const
    {
        Rows rows;
        for (int i : which) rows.push_back({series_[i].next, series_[i].repeats, series_[i].message});
        for (int i : recorded) rows.push_back({RECORDED[i].time, L"Once", RECORDED[i].message});
        return rows;
    }
    // The list once it shows these rows, opened from the system menu.
    HWND OpenShowing(const Rows& rows)
    {
        HWND dialog = OpenBySystemMenu();
        if (!dialog) return NULL;
        HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
        EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == rows; }));
        EXPECT_EQ(rows, ui::ListRows(list));
        return dialog;
    }

    std::vector<StoredSeries> series_ = SeriesOfEachRule();
};

// Each rule listed with its next occurrence and its rule, in the order of those occurrences, among an
// alert that comes once; a series on the screen now is marked showing, and none is ever missed.
TEST_F(PendingSeries, ListsEachRuleAtItsNextOccurrence)
{
    ASSERT_TRUE(app_.Start(L"pending series"));
    // The weekly one starts this very program, so that the Task Scheduler can start it below.
    for (int i : {DAILY, WEEKDAYS, MONTHLY, YEARLY}) ASSERT_NO_FATAL_FAILURE(PutSeries(series_[i]));
    ASSERT_NO_FATAL_FAILURE(PutSeries(series_[WEEKLY], app_.ProgramPath()));
    ASSERT_NO_FATAL_FAILURE(PutRecorded(RECORDED[A], RECORDED[A].message));
    HWND dialog = OpenShowing(SeriesRows({DAILY, WEEKDAYS, WEEKLY, MONTHLY, YEARLY}, {A}));
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);
    EXPECT_EQ((std::vector<std::wstring>{L"Alert time", L"Repeats", L"Message"}), ui::ListColumns(list));
    EXPECT_EQ(L"6 alerts are pending.", ui::ItemText(dialog, IDC_PENDING_STATE));
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));

    // The Task Scheduler starts the weekly one: it is on the screen, and still comes next at its time.
    ui::Process alert;
    ASSERT_EQ(S_OK, scheduler_.StartTask(series_[WEEKLY].task, &alert));
    ASSERT_TRUE(ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION));
    Rows rows = SeriesRows({DAILY, WEEKDAYS, WEEKLY, MONTHLY, YEARLY}, {A});
    rows[WEEKLY][0] += L" (showing)";
    dialog = OpenShowing(rows);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(L"5 alerts pending, 1 showing.", ui::ItemText(dialog, IDC_PENDING_STATE));
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

// Del on a series asks about the whole series by its rule: "Yes" deletes its task, "No" keeps it. Of
// several selected, the question counts the series among them.
TEST_F(PendingSeries, DeletesASeriesAfterAskingAboutTheWholeSeries)
{
    ASSERT_NO_FATAL_FAILURE(PutAllSeries());
    ASSERT_NO_FATAL_FAILURE(PutRecorded(RECORDED[A], RECORDED[A].message));
    ASSERT_TRUE(app_.Start(L"pending series deleted"));
    HWND dialog = OpenShowing(SeriesRows({DAILY, WEEKDAYS, WEEKLY, MONTHLY, YEARLY}, {A}));
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_PENDING_LIST);

    ASSERT_TRUE(ui::SelectRows(list, {DAILY}));
    EXPECT_EQ(L"Delete the alert that repeats every day?\n\nTake the pills", DeleteByKeys(dialog));
    Rows left = SeriesRows({WEEKDAYS, WEEKLY, MONTHLY, YEARLY}, {A});
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == left; }));
    EXPECT_EQ(left, ui::ListRows(list));
    EXPECT_EQ(L"5 alerts are pending.", ui::ItemText(dialog, IDC_PENDING_STATE));
    EXPECT_FALSE(scheduler_.HasTask(series_[DAILY].task));

    // The weekdays and yearly series and the alert that comes once.
    ASSERT_TRUE(ui::SelectRows(list, {0, 3, 4}));
    EXPECT_EQ(L"Delete the 3 selected alerts?\n\n2 of them repeat: they are deleted with all their occurrences.",
              DeleteByKeys(dialog));
    left = SeriesRows({WEEKLY, MONTHLY});
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == left; }));
    EXPECT_EQ(left, ui::ListRows(list));
    EXPECT_FALSE(scheduler_.HasTask(series_[WEEKDAYS].task));
    EXPECT_FALSE(scheduler_.HasTask(series_[YEARLY].task));
    EXPECT_FALSE(scheduler_.HasTask(RECORDED[A].task));
    EXPECT_EQ(L"2 alerts are pending.", ui::ItemText(dialog, IDC_PENDING_STATE));

    // "No" for the monthly one keeps it.
    ASSERT_TRUE(ui::SelectRows(list, {1}));
    ui::PressFocusedKey(dialog, VK_DELETE);
    ui::MessageBoxInfo question;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &question));
    // "Every month on day 9": the rule inside the sentence.
    EXPECT_EQ(L"Delete the alert that repeats every" + series_[MONTHLY].repeats.substr(5) + L"?\n\nPay the rent",
              question.text);
    ui::CloseMessageBox(question, IDNO);
    EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindow(question.window); }));
    EXPECT_TRUE(ui::HandlePosted(dialog));
    EXPECT_EQ(left, ui::ListRows(list));

    EXPECT_EQ(series_[WEEKLY].arguments, ArgumentsOf(series_[WEEKLY].task.c_str()));
    EXPECT_EQ(series_[MONTHLY].arguments, ArgumentsOf(series_[MONTHLY].task.c_str()));
    ExpectForeignTasksKept();
    ui::PressFocusedKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
    EXPECT_EQ(1, app_.Close());
}

// Editing an alert -------------------------------------------------------------------------------

const wchar_t EDIT_CAPTION[] = L"Edit Alert";

class EditAlert : public PendingDialog {
protected:
    // The one selected row opened in the edit dialog by Alt+E on the list.
    HWND OpenEditor(HWND pending)
    {
        ui::PressAltKey(GetDlgItem(pending, IDC_PENDING_LIST), 'E');
        HWND editor = NULL;
        ui::WaitUntil([&] {
            return (editor = ui::FindDialogWithControl(app_.ProcessId(), EDIT_CAPTION, IDC_EDIT_MESSAGE)) != NULL;
        });
        return editor;
    }
    // The picked moment and message, typed over the selected one; Enter saves.
    void ChangeAndSave(HWND editor, const SYSTEMTIME& moment, const wchar_t* message)
    {
        ASSERT_TRUE(ui::SetPickerTime(GetDlgItem(editor, IDC_EDIT_DATE), moment));
        ASSERT_TRUE(ui::SetPickerTime(GetDlgItem(editor, IDC_EDIT_TIME), moment));
        if (message) ui::Type(GetDlgItem(editor, IDC_EDIT_MESSAGE), message);
        ui::PressFocusedKey(editor, VK_RETURN);
    }
    // Opens the edit dialog for the recorded alert B, in a calendar started with no settings (COM).
    HWND EditRecordedB(HWND* pending)
    {
        if (!app_.Start(L"pending edit")) return NULL;
        *pending = OpenWithRecordedAlerts();
        if (!*pending) return NULL;
        if (!ui::SelectRows(GetDlgItem(*pending, IDC_PENDING_LIST), {B})) return NULL;
        return OpenEditor(*pending);
    }
    // The box the edit ended with, over the edit dialog, closed.
    std::wstring EditBox(HWND editor, int icon)
    {
        ui::MessageBoxInfo box;
        if (!ui::WaitForMessageBox(app_.ProcessId(), &box)) return L"<no box>";
        EXPECT_EQ(EDIT_CAPTION, box.caption);
        EXPECT_EQ(editor, box.owner);
        EXPECT_EQ(icon, box.icon);
        ui::CloseMessageBox(box);
        return box.text;
    }
    void ClosePending(HWND pending)
    {
        ui::PressFocusedKey(pending, VK_ESCAPE);
        EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), PENDING_CAPTION));
        EXPECT_EQ(1, app_.Close());
    }
};

const SYSTEMTIME MOVED_B = {2036, 4, 0, 2, 10, 45, 30, 0};
const wchar_t MOVED_B_TASK[] = L"20360402104530";
const wchar_t MOVED_B_TIME[] = L"2036 04 02 10:45:30";
const wchar_t MOVED_B_MESSAGE[] = L"Dentist, moved";

// The moment and message changed by the user's keys, registered by the method in the settings: the
// new task holds them, the old one is gone, the list shows the alert as it is now.
TEST_F(EditAlert, MovesAOneShotAlertByComAndByAScript)
{
    CmdStandIn cmd;
    ASSERT_TRUE(cmd.Ok());
    const AlertCase cases[] = {
        {1, {2036, 1, 0, 5, 7, 15, 0, 0}, L"20360105071500", L"2036 01 05 07:15:00", L"Dentist by COM"},
        {3, {2036, 1, 0, 5, 7, 15, 0, 0}, L"20360105071500", L"2036 01 05 07:15:00", L"Dentist by VBScript"},
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_NO_FATAL_FAILURE(Schedule(app_, c, c.method == 1 ? L"edit by com" : L"edit by vbs"));
        HWND pending = OpenBySystemMenu();
        ASSERT_TRUE(pending);
        HWND list = GetDlgItem(pending, IDC_PENDING_LIST);
        ASSERT_EQ((Rows{{c.time, L"Once", c.message}}), ui::ListRows(list));
        HWND editor = OpenEditor(pending);
        ASSERT_TRUE(editor) << "no Edit Alert dialog by Alt+E";
        EXPECT_EQ(c.message, ui::ItemText(editor, IDC_EDIT_MESSAGE));
        SYSTEMTIME shown = {};
        ASSERT_TRUE(ui::GetPickerTime(GetDlgItem(editor, IDC_EDIT_TIME), &shown));
        EXPECT_EQ(7, shown.wHour);
        EXPECT_EQ(15, shown.wMinute);
        EXPECT_EQ(L"Once", ui::ItemText(editor, IDC_EDIT_REPEAT));
        ASSERT_NO_FATAL_FAILURE(ChangeAndSave(editor, MOVED_B, MOVED_B_MESSAGE));

        EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), EDIT_CAPTION));
        Rows moved = {{MOVED_B_TIME, L"Once", MOVED_B_MESSAGE}};
        EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == moved; }));
        EXPECT_EQ(moved, ui::ListRows(list));
        EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
        EXPECT_FALSE(scheduler_.HasTask(c.task));
        EXPECT_EQ(std::wstring(L"-") + MOVED_B_TIME + L" -" + MOVED_B_MESSAGE, ArgumentsOf(MOVED_B_TASK));
        EXPECT_EQ(L"2036-04-02T10:45:30", scheduler_.Field(MOVED_B_TASK, L"Triggers/TimeTrigger/StartBoundary"));
        ExpectForeignTasksKept();
        ClosePending(pending);
        DeleteFileW((scheduler_.Folder() + L"\\" + MOVED_B_TASK + L".xml").c_str());
        ASSERT_FALSE(scheduler_.HasTask(MOVED_B_TASK));
    }
}

// The registration fails: the old alert stays exactly as it was, and the box says why.
TEST_F(EditAlert, AFailedRegistrationLeavesTheOldAlertAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
    std::wstring before = scheduler_.Record(RECORDED[B].task);
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", L"RegisterTaskDefinition=80041318");
    HWND pending = NULL;
    HWND editor = EditRecordedB(&pending);
    SetEnvironmentVariableW(L"TASKSTUB_FAIL", NULL);
    ASSERT_TRUE(editor);
    ASSERT_NO_FATAL_FAILURE(ChangeAndSave(editor, MOVED_B, MOVED_B_MESSAGE));
    std::wstring text = EditBox(editor, 32513);
    EXPECT_EQ(0u, text.find(L"The alert was not changed.\n")) << text;
    EXPECT_NE(std::wstring::npos, text.find(L"80041318")) << text;
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), EDIT_CAPTION));
    EXPECT_EQ(before, scheduler_.Record(RECORDED[B].task));
    EXPECT_FALSE(scheduler_.HasTask(MOVED_B_TASK));
    ExpectRecordedAlertsKept();
    HWND list = GetDlgItem(pending, IDC_PENDING_LIST);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == RecordedRows({A, B, C}); }));
    ClosePending(pending);
}

// The old task cannot be deleted once the new one is there: the box says that both exist, and the
// list shows both.
TEST_F(EditAlert, ARefusedDeletionSaysBothAlertsExist)
{
    ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
    SetEnvironmentVariableW(L"TASKSTUB_DELETE_FAIL", (std::wstring(RECORDED[B].task) + L"=80070005").c_str());
    HWND pending = NULL;
    HWND editor = EditRecordedB(&pending);
    ASSERT_TRUE(editor);
    ASSERT_NO_FATAL_FAILURE(ChangeAndSave(editor, MOVED_B, MOVED_B_MESSAGE));
    std::wstring text = EditBox(editor, 32513);
    EXPECT_NE(std::wstring::npos, text.find(L"both now exist")) << text;
    EXPECT_NE(std::wstring::npos, text.find(L"80070005")) << text;
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), EDIT_CAPTION));
    ExpectRecordedAlertsKept();
    EXPECT_EQ(std::wstring(L"-") + MOVED_B_TIME + L" -" + MOVED_B_MESSAGE, ArgumentsOf(MOVED_B_TASK));
    HWND list = GetDlgItem(pending, IDC_PENDING_LIST);
    Rows both = {{RECORDED[A].time, L"Once", RECORDED[A].message},
                 {RECORDED[B].time, L"Once", RECORDED[B].message},
                 {MOVED_B_TIME, L"Once", MOVED_B_MESSAGE},
                 {RECORDED[C].time, L"Once", RECORDED[C].message}};
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ListRows(list) == both; }));
    EXPECT_EQ(both, ui::ListRows(list));
    ClosePending(pending);
}

// Another program deletes the alert while it is being edited, or puts another alert under its name:
// the edit says so and registers nothing.
TEST_F(EditAlert, AnAlertDeletedMeanwhileIsToldAndNotMadeAnew)
{
    const struct {
        const char* what;
        bool madeAnew;
    } cases[] = {{"deleted", false}, {"another under its name", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
        HWND pending = NULL;
        HWND editor = EditRecordedB(&pending);
        ASSERT_TRUE(editor);
        if (c.madeAnew)
            ASSERT_NO_FATAL_FAILURE(PutRecorded(RECORDED[B], L"Alert B, made anew"));
        else
            ASSERT_TRUE(DeleteFileW((scheduler_.Folder() + L"\\" + RECORDED[B].task + L".xml").c_str()));
        ASSERT_NO_FATAL_FAILURE(ChangeAndSave(editor, MOVED_B, MOVED_B_MESSAGE));
        EXPECT_EQ(L"The alert was deleted meanwhile; it was not changed.", EditBox(editor, 32515));
        EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), EDIT_CAPTION));
        EXPECT_FALSE(scheduler_.HasTask(MOVED_B_TASK));
        EXPECT_EQ(c.madeAnew ? AlertArguments(RECORDED[B], L"Alert B, made anew") : L"<no record>",
                  ArgumentsOf(RECORDED[B].task));
        ClosePending(pending);
    }
}

// Saved with nothing changed, or cancelled with changes, the alert stays as it was and nothing is
// registered; a one-shot moment already past is refused before anything is registered, and the
// dialog stays.
TEST_F(EditAlert, NothingChangedCancelledOrPastDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
    HWND pending = NULL;
    HWND editor = EditRecordedB(&pending);
    ASSERT_TRUE(editor);
    std::vector<std::wstring> names = scheduler_.TaskNames();
    ui::PressFocusedKey(editor, VK_RETURN);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), EDIT_CAPTION));
    EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
    EXPECT_EQ(names, scheduler_.TaskNames());
    ExpectRecordedAlertsKept();

    // Enter on the list opens the selected row too: "Edit..." is the default button.
    ui::PressFocusedKey(pending, VK_RETURN);
    ASSERT_TRUE(ui::WaitUntil([&] {
        return (editor = ui::FindDialogWithControl(app_.ProcessId(), EDIT_CAPTION, IDC_EDIT_MESSAGE)) != NULL;
    })) << "no Edit Alert dialog by Enter on the list";
    EXPECT_EQ(RECORDED[B].message, ui::ItemText(editor, IDC_EDIT_MESSAGE));
    ui::Type(GetDlgItem(editor, IDC_EDIT_MESSAGE), L"never saved");
    ui::PressFocusedKey(editor, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), EDIT_CAPTION));
    EXPECT_EQ(names, scheduler_.TaskNames());
    ExpectRecordedAlertsKept();

    editor = OpenEditor(pending);
    ASSERT_TRUE(editor);
    ASSERT_NO_FATAL_FAILURE(ChangeAndSave(editor, SecondsFromNow(-3600), NULL));
    ui::MessageBoxInfo warning;
    ASSERT_TRUE(ui::WaitForMessageBox(app_.ProcessId(), &warning));
    EXPECT_EQ(L"The alert time has already passed!\nPick a later date or time.", warning.text);
    EXPECT_EQ(editor, warning.owner);
    ui::CloseMessageBox(warning);
    ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindow(warning.window); }));
    EXPECT_TRUE(IsWindow(editor));
    // The time is where the user changes it: the focus is there once the box has gone.
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::FocusOfWindowThread(editor) == GetDlgItem(editor, IDC_EDIT_TIME); }));
    EXPECT_EQ(names, scheduler_.TaskNames());
    ExpectRecordedAlertsKept();
    ui::PressFocusedKey(editor, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), EDIT_CAPTION));

    // A double-click on the first row, just under the column headers, opens that row.
    HWND list = GetDlgItem(pending, IDC_PENDING_LIST);
    RECT header = {};
    GetClientRect((HWND)SendMessageW(list, LVM_GETHEADER, 0, 0), &header);
    LPARAM at = MAKELPARAM(12, header.bottom + 4);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    editor = NULL;
    ASSERT_TRUE(ui::WaitUntil([&] {
        return (editor = ui::FindDialogWithControl(app_.ProcessId(), EDIT_CAPTION, IDC_EDIT_MESSAGE)) != NULL;
    })) << "no Edit Alert dialog by a double-click";
    EXPECT_EQ(RECORDED[A].message, ui::ItemText(editor, IDC_EDIT_MESSAGE));
    ui::PressFocusedKey(editor, VK_ESCAPE);
    EXPECT_TRUE(ui::WaitForNoTopWindow(app_.ProcessId(), EDIT_CAPTION));
    EXPECT_EQ(names, scheduler_.TaskNames());
    ClosePending(pending);
}

// A one-shot alert put off from the list's context menu, by the same road as an edit: the new task
// at its moment, the old one gone, the list showing it.
TEST_F(EditAlert, PutsOffAOneShotAlertFromTheContextMenu)
{
    SYSTEMTIME tomorrow = SecondsFromNow(24 * 3600);
    wchar_t tomorrowTask[20] = {}, tomorrowTime[24] = {};
    swprintf(tomorrowTask, 20, L"%.4d%.2d%.2d090000", tomorrow.wYear, tomorrow.wMonth, tomorrow.wDay);
    swprintf(tomorrowTime, 24, L"%.4d %.2d %.2d 09:00:00", tomorrow.wYear, tomorrow.wMonth, tomorrow.wDay);
    const struct {
        int downs;  // to the item from the top of the menu
        const wchar_t* task;
        const wchar_t* time;
    } cases[] = {
        {1, L"20360402100000", L"2036 04 02 10:00:00"},
        {2, tomorrowTask, tomorrowTime},
        {3, L"20360409090000", L"2036 04 09 09:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_NO_FATAL_FAILURE(PutRecordedAlerts());
        ASSERT_TRUE(app_.Start(L"pending put off"));
        HWND pending = OpenWithRecordedAlerts();
        ASSERT_TRUE(pending);
        HWND list = GetDlgItem(pending, IDC_PENDING_LIST);
        ASSERT_TRUE(ui::SelectRows(list, {B}));
        // Shift+F10 on the list ends as this message to the dialog.
        PostMessageW(pending, WM_CONTEXTMENU, (WPARAM)list, (LPARAM)-1);
        ASSERT_TRUE(ui::WaitUntil([&] { return FindWindowW(L"#32768", NULL) != NULL; }));
        for (int i = 0; i < c.downs; ++i) ui::PressKey(pending, VK_DOWN);
        ui::PressKey(pending, VK_RETURN);
        EXPECT_TRUE(ui::WaitUntil([&] { return !scheduler_.HasTask(RECORDED[B].task); }));
        EXPECT_EQ(std::wstring(L"-") + c.time + L" -" + RECORDED[B].message, ArgumentsOf(c.task));
        EXPECT_TRUE(ui::WaitUntil([&] {
            Rows rows = ui::ListRows(list);
            for (const auto& row : rows)
                if (row.size() == 3 && row[0] == c.time && row[2] == RECORDED[B].message) return rows.size() == 3u;
            return false;
        }));
        EXPECT_EQ(NULL, ui::FindMessageBox(app_.ProcessId()));
        ClosePending(pending);
        DeleteFileW((scheduler_.Folder() + L"\\" + c.task + L".xml").c_str());
    }
}

}  // namespace
