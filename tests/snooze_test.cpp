// Putting an alert off with "Snooze": the span chosen by the button, its drop-down by the mouse
// and by keys; the new task registered by each method as the calendar registers one, the alert's
// exit code 2, and the stand-in's start of the new task showing the same message at the new moment;
// the task that started the alert deleted once the new one is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/snooze.h"
#include "common/calendar_time.h"
#include "harness/calendar_app.h"
#include "harness/program_clock.h"
#include "harness/task_records.h"
#include "res/resource_ids.h"
#include "schedule/alert_arguments.h"
#include "scripts/script_lock.h"
#include "harness/moment.h"
#include "taskstub_client.h"

namespace {

const wchar_t kMessage[] = L"Call \"Ann\" - 50% $(x) `y` \x0416\x6F22 \xD83D\xDD14 -soon-";
const ULONGLONG kTicksPerSecond = 10000000ULL;

bool ParseBoundary(const std::wstring& text, SYSTEMTIME* time)
{
    int y, mo, d, h, mi, s;
    if (swscanf(text.c_str(), L"%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
    *time = Moment((WORD)y, (WORD)mo, (WORD)d, (WORD)h, (WORD)mi, (WORD)s);
    return true;
}

// This machine's offset from UTC now, as a boundary ends with it: "+00:00", "-05:00".
std::wstring OffsetText()
{
    SYSTEMTIME utc = {}, local = {};
    GetSystemTime(&utc);
    SystemTimeToTzSpecificLocalTime(NULL, &utc, &local);
    LONGLONG minutes = ((LONGLONG)SystemTimeToTicks(local) - (LONGLONG)SystemTimeToTicks(utc)) / 600000000LL;
    wchar_t text[8];
    LONGLONG size = minutes < 0 ? -minutes : minutes;
    swprintf(text, 8, L"%ls%02d:%02d", minutes < 0 ? L"-" : L"+", (int)(size / 60), (int)(size % 60));
    return text;
}

// The popup menu of the process, once it is shown.
bool WaitForMenu(DWORD processId)
{
    return ui::WaitUntil([&] { return ui::FindTopWindow(processId, NULL, L"#32768") != NULL; });
}

enum Way {
    BUTTON,           // a click on the button
    ENTER_ON_BUTTON,  // Tab to it, Enter
    MOUSE_DROP_DOWN,  // a click on its arrow, then the item by keys
    ALT_DOWN,         // Tab to it, Alt+Down, the item by arrows, Enter
    SHIFT_F10,        // Tab to it, Shift+F10, the item by arrows, Enter
};

struct PutOffCase {
    const char* name;
    int method;
    bool pwsh7;
    Way way;
    int item;  // 0-based menu item (5, 10, 15, 30 minutes, 1 hour); the button puts off by 10
    int minutes;
};

}  // namespace

TEST(SnoozeMoment, AddsTheSpanAcrossDaysMonthsAndYears)
{
    const struct {
        SYSTEMTIME now;
        int minutes;
        SYSTEMTIME expected;
    } cases[] = {
        {Moment(2035, 3, 10, 9, 15, 7), 10, Moment(2035, 3, 10, 9, 25, 7)},
        {Moment(2035, 3, 10, 23, 55, 0), 5, Moment(2035, 3, 11, 0, 0, 0)},
        {Moment(2035, 2, 28, 23, 45, 30), 15, Moment(2035, 3, 1, 0, 0, 30)},
        {Moment(2036, 2, 28, 23, 45, 30), 30, Moment(2036, 2, 29, 0, 15, 30)},
        {Moment(2035, 12, 31, 23, 30, 59), 60, Moment(2036, 1, 1, 0, 30, 59)},
    };
    const TIME_ZONE_INFORMATION utc = {};  // no offset and no change of the clock
    for (const auto& c : cases) {
        SYSTEMTIME now = c.now;
        now.wMilliseconds = 999;
        int offset = 12345;
        SYSTEMTIME moment = SnoozeMoment(now, c.minutes, &utc, &offset);
        EXPECT_EQ(DisplayTime(c.expected), DisplayTime(moment)) << DisplayTime(c.now) << " + " << c.minutes;
        EXPECT_EQ(0, moment.wMilliseconds);
        EXPECT_EQ(0, offset);
    }
}

TEST(SnoozeMessage, IsEverythingAfterTheHyphenThatEndsTheTime)
{
    const struct {
        const wchar_t* line;
        const wchar_t* message;
    } cases[] = {
        {L"-2035 03 10 09:15:00 -Buy bread", L"Buy bread"},
        {L"-2035 03 10 09:15:00 -Check the back-up - now", L"Check the back-up - now"},
        {L"-2035 03 10 09:15:00 -", L""},
        {L"--x---y--z", L"--y--z"},
        {L"hello", L""},
        {L"---", L""},
    };
    for (const auto& c : cases) {
        AlertArgumentParts parts;
        ReadAlertArguments(c.line, &parts);
        EXPECT_STREQ(c.message, parts.message) << c.line;
    }
}

TEST(SnoozeMenu, OffersFiveTenFifteenAndThirtyMinutesAndAnHour)
{
    const int expected[] = {5, 10, 15, 30, 60};
    ASSERT_EQ(5, SNOOZE_CHOICE_COUNT);
    for (int i = 0; i < SNOOZE_CHOICE_COUNT; ++i) {
        EXPECT_EQ(expected[i], SNOOZE_CHOICES[i].minutes);
        EXPECT_EQ(expected[i], SnoozeMinutesOf(SNOOZE_CHOICES[i].command));
    }
    EXPECT_EQ(0, SnoozeMinutesOf(IDC_THANKS));
    EXPECT_EQ(10, DEFAULT_SNOOZE_MINUTES);
}

// Whatever the alert put off repeats by, the new alert is one alert at its moment.
TEST(SnoozeRequest, IsOneAlertWhateverTheAlertPutOffRepeatsBy)
{
    const SYSTEMTIME chosen = Moment(2027, 1, 31, 9, 0, 0);
    for (RepeatRule rule : {REPEAT_DAILY, REPEAT_WEEKDAYS, REPEAT_WEEKLY, REPEAT_MONTHLY, REPEAT_YEARLY}) {
        g_request.series = SeriesFromChoice(rule, chosen);
        KeepSnoozeMessage(L"Pay rent");
        BuildSnoozeRequest(Moment(2027, 2, 28, 9, 10, 0), 60);
        EXPECT_EQ(REPEAT_ONCE, g_request.series.rule) << rule;
        EXPECT_STREQ(L"2027-02-28T09:10:00+01:00", g_request.startBoundaryW) << rule;
        EXPECT_STREQ(L"2027-03-30T09:10:00+01:00", g_request.endBoundaryW) << rule;
        wchar_t arguments[ALERT_ARGUMENTS_ROOM] = {};
        BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
        EXPECT_STREQ(L"-2027 02 28 09:10:00 -Pay rent", arguments) << rule;
    }
    g_request = AlertRequest{};
}

class SnoozeFixture : public ::testing::Test {
protected:
    // The alert as the Task Scheduler starts it, from a folder whose settings file names the method.
    bool StartAlert(int method, const std::wstring& message)
    {
        std::string ini = IniWithMethod(std::to_string(method));
        folder_.Prepare(L"snooze \x00E9 \x0416\x6F22",
                        [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
        if (!alert_.Start(folder_.ProgramPath(), L"-2035 03 10 09:15:00 -" + message)) return false;
        window_ = ui::WaitForTopWindow(alert_.Id(), texts::ALERT_CAPTION);
        return window_ != NULL;
    }

    // Tab from "Thanks!", where the alert puts the focus, to "Snooze".
    bool TabToSnooze()
    {
        if (!ui::WaitUntil([&] { return ui::FocusOfWindowThread(window_) == GetDlgItem(window_, IDC_THANKS); }))
            return false;
        ui::PressKey(ui::FocusOfWindowThread(window_), VK_TAB);
        return ui::WaitUntil([&] { return ui::FocusOfWindowThread(window_) == GetDlgItem(window_, IDC_SNOOZE); });
    }

    // Enter, Space and Escape do nothing in the alert's first second; it counts from before the
    // window was found, and the keys are judged as the alert takes them.
    static void WaitPastKeyGuard() { Sleep(1100); }

    bool BringToFront()
    {
        SetForegroundWindow(window_);
        return ui::WaitUntil([&] { return GetForegroundWindow() == window_; });
    }

    void ChooseItem(int item)
    {
        ASSERT_TRUE(WaitForMenu(alert_.Id()));
        for (int i = 0; i <= item; ++i) ui::TapKey(VK_DOWN);
        ui::TapKey(VK_RETURN);
    }

    void PutOff(Way way, int item)
    {
        HWND snooze = GetDlgItem(window_, IDC_SNOOZE);
        ASSERT_TRUE(snooze);
        if (way == BUTTON) {
            ui::Click(snooze);
            return;
        }
        ASSERT_TRUE(TabToSnooze());
        if (way == ENTER_ON_BUTTON) {
            WaitPastKeyGuard();
            ui::PressKey(snooze, VK_RETURN);
            return;
        }
        ASSERT_TRUE(BringToFront());
        if (way == MOUSE_DROP_DOWN) {
            RECT r;
            GetWindowRect(snooze, &r);
            SetCursorPos(r.right - 4, (r.top + r.bottom) / 2);
            INPUT input[2] = {};
            input[0].type = input[1].type = INPUT_MOUSE;
            input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
            input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
            SendInput(2, input, sizeof(INPUT));
        } else if (way == ALT_DOWN) {
            ui::SendKeys({{VK_MENU, true}, {VK_DOWN, true}, {VK_DOWN, false}, {VK_MENU, false}});
        } else {
            ui::SendKeys({{VK_SHIFT, true}, {VK_F10, true}, {VK_F10, false}, {VK_SHIFT, false}});
        }
        ChooseItem(item);
    }

    StandInScheduler scheduler_;
    CmdStandIn cmd_;
    CalendarApp folder_;  // only its folder: the program there is started as an alert
    ui::Process alert_;
    HWND window_ = NULL;
};

class SnoozeAlert : public SnoozeFixture, public ::testing::WithParamInterface<PutOffCase> {};

TEST_P(SnoozeAlert, RegistersTheSameMessageAtTheChosenSpan)
{
    const PutOffCase& c = GetParam();
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    PowerShellStandIns powershell(c.pwsh7, true);
    ASSERT_TRUE(powershell.Ok());
    ASSERT_TRUE(StartAlert(c.method, kMessage));
    SYSTEMTIME before = {};
    GetLocalTime(&before);
    before.wMilliseconds = 0;
    PutOff(c.way, c.item);
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, alert_.WaitExit(60000));
    SYSTEMTIME after = {};
    GetLocalTime(&after);

    std::vector<std::wstring> names = scheduler_.TaskNames();
    ASSERT_EQ(1u, names.size());
    SYSTEMTIME start = {};
    ASSERT_TRUE(ParseBoundary(scheduler_.Field(names[0], L"Triggers/TimeTrigger/StartBoundary"), &start));
    ULONGLONG span = (ULONGLONG)c.minutes * 60 * kTicksPerSecond;
    EXPECT_LE(SystemTimeToTicks(before) + span, SystemTimeToTicks(start)) << DisplayTime(start);
    EXPECT_GE(SystemTimeToTicks(after) + span, SystemTimeToTicks(start)) << DisplayTime(start);
    EXPECT_EQ(L"-" + DisplayTime(start) + L" -" + kMessage, scheduler_.Field(names[0], L"Actions/Exec/Arguments"));
    EXPECT_EQ(folder_.ProgramPath(), scheduler_.Field(names[0], L"Actions/Exec/Command"));
    EXPECT_EQ(L"false", scheduler_.Field(names[0], L"Settings/DisallowStartIfOnBatteries"));
    // Both boundaries name the moment with this machine's offset, the end 30 days after the start.
    const std::wstring offset = OffsetText(),
                       startText = scheduler_.Field(names[0], L"Triggers/TimeTrigger/StartBoundary");
    EXPECT_EQ(offset, startText.substr(19)) << startText;
    SYSTEMTIME end = {};
    TicksToSystemTime(SystemTimeToTicks(start) + 30ULL * 24 * 3600 * kTicksPerSecond, &end);
    EXPECT_EQ(BoundaryText(end) + offset, scheduler_.Field(names[0], L"Triggers/TimeTrigger/EndBoundary"));

    ui::Process again;
    ASSERT_EQ(S_OK, scheduler_.StartTask(names[0], &again));
    HWND window = ui::WaitForTopWindow(again.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    EXPECT_EQ(DisplayTime(start) + L" ", ui::ItemText(window, IDC_ALERT_TIME));
    EXPECT_EQ(kMessage, ui::ItemText(window, IDC_ALERT_TEXT));
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, again.WaitExit());
}

INSTANTIATE_TEST_SUITE_P(Ways, SnoozeAlert,
                         ::testing::Values(PutOffCase{"ComButton", 1, false, BUTTON, 0, 10},
                                           PutOffCase{"ComEnterOnButton", 1, false, ENTER_ON_BUTTON, 0, 10},
                                           PutOffCase{"ComAltDownFiveMinutes", 1, false, ALT_DOWN, 0, 5},
                                           PutOffCase{"ComShiftF10AnHour", 1, false, SHIFT_F10, 4, 60},
                                           PutOffCase{"PowerShell5MouseFifteenMinutes", 2, false, MOUSE_DROP_DOWN, 2,
                                                      15},
                                           PutOffCase{"VbScriptAltDownThirtyMinutes", 3, false, ALT_DOWN, 3, 30},
                                           PutOffCase{"PowerShell7Button", 4, true, BUTTON, 0, 10}),
                         [](const ::testing::TestParamInfo<PutOffCase>& info) { return std::string(info.param.name); });

enum LockHeld {
    LOCK_FREE,
    LOCK_TAKEN,     // by another scheduling of the folder, past the deadline
    LOCK_NOT_MADE,  // its name is another kind of object's: no lock can be made
};

struct RefusedCase {
    const char* name;
    int method;
    bool pwsh7;
    const wchar_t* fail;  // the stand-in's refusal; NULL: PowerShell's run registers nothing
    const wchar_t* reason;
    LockHeld lock;
};

// The script files' lock of the program at this path, held or made impossible by the test for the
// life of the object.
class LockInTheWay {
public:
    LockInTheWay(const std::wstring& programPath, LockHeld held)
    {
        wchar_t name[80] = {};
        if (held == LOCK_FREE || !ScriptLockName(programPath.c_str(), name, 80)) return;
        taken_ = held == LOCK_TAKEN;
        handle_ = taken_ ? CreateMutexW(NULL, TRUE, name) : CreateEventW(NULL, TRUE, FALSE, name);
    }
    ~LockInTheWay()
    {
        if (handle_ && taken_) ReleaseMutex(handle_);
        if (handle_) CloseHandle(handle_);
    }
    LockInTheWay(const LockInTheWay&) = delete;
    LockInTheWay& operator=(const LockInTheWay&) = delete;
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_ = NULL;
    bool taken_ = false;
};

class SnoozeRefused : public SnoozeFixture {};

TEST_F(SnoozeRefused, LeavesTheAlertOpenWithABoxThatSaysWhy)
{
    const RefusedCase cases[] = {
        {"COM", 1, false, L"RegisterTaskDefinition=80070005", L"Failed to register the task. Error: 80070005\n",
         LOCK_FREE},
        {"VBScript", 3, false, L"RegisterTaskDefinition=80070005",
         L"The VBScript method did not create the task in the Task Scheduler.", LOCK_FREE},
        {"PowerShell 5", 2, false, NULL, L"The PowerShell 5 method did not create the task in the Task Scheduler.",
         LOCK_FREE},
        {"COM without a lock", 1, false, L"", L"The script files of the program's folder could not be locked.",
         LOCK_NOT_MADE},
        {"VBScript without a lock", 3, false, L"", L"The script files of the program's folder could not be locked.",
         LOCK_NOT_MADE},
        {"PowerShell 5, the lock taken past the deadline", 2, false, L"",
         L"The script of an earlier alert is still running. Try again when it has finished.", LOCK_TAKEN},
    };
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        PowerShellStandIns powershell(c.pwsh7, c.fail != NULL);
        ASSERT_TRUE(powershell.Ok());
        if (c.fail) scheduler_.FailStep(c.fail);
        ASSERT_TRUE(StartAlert(c.method, kMessage));
        LockInTheWay lock(folder_.ProgramPath(), c.lock);
        ASSERT_EQ(c.lock != LOCK_FREE, lock.Handle() != NULL);
        // The alert's clock runs fast while the lock is in its way: the deadline passes without
        // being waited out.
        std::unique_ptr<ProgramClock> clock;
        if (c.lock == LOCK_TAKEN) {
            clock.reset(new ProgramClock(alert_.Handle(), alert_.Id()));
            ASSERT_TRUE(clock->Ok());
            clock->RunFast();
        }
        ui::Click(GetDlgItem(window_, IDC_SNOOZE));
        ui::MessageBoxInfo box;
        ASSERT_TRUE(ui::WaitForMessageBox(alert_.Id(), &box, 60000));
        if (clock) clock->RunAtRealSpeed();
        EXPECT_EQ(std::wstring(L"The alert could not be put off!\n") + c.reason, box.text);
        EXPECT_EQ(L"Snooze", box.caption);
        EXPECT_EQ(window_, box.owner);
        EXPECT_EQ(32513, box.icon);
        EXPECT_TRUE(scheduler_.TaskNames().empty());
        ui::CloseMessageBox(box);
        EXPECT_TRUE(alert_.Running());
        EXPECT_TRUE(IsWindowVisible(window_));
        EXPECT_EQ(kMessage, ui::ItemText(window_, IDC_ALERT_TEXT));
        ui::ClickItem(window_, IDC_THANKS);
        EXPECT_EQ(1, alert_.WaitExit());
        scheduler_.FailStep(L"");
    }
}

// Two processes that register at once must not write, run or delete each other's script, nor take
// one task name: every task arrives, and no script is left behind by a method that deletes its script.
class SnoozeTogether : public SnoozeFixture, public ::testing::WithParamInterface<int> {
protected:
    bool NoScriptLeft() const
    {
        for (const wchar_t* name : {L"scr1.vbs", L"scr1.ps1"})
            if (GetFileAttributesW((folder_.Folder() + name).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
        return true;
    }

    // The messages of the tasks the stand-in holds, in no particular order.
    std::vector<std::wstring> Messages() const
    {
        std::vector<std::wstring> messages;
        for (const std::wstring& name : scheduler_.TaskNames()) {
            std::wstring arguments = scheduler_.Field(name, L"Actions/Exec/Arguments");
            size_t cut = arguments.find(L" -");
            messages.push_back(cut == std::wstring::npos ? arguments : arguments.substr(cut + 2));
        }
        std::sort(messages.begin(), messages.end());
        return messages;
    }
};

TEST_P(SnoozeTogether, TwoAlertsPutOffTogetherRegisterBothAndLeaveNoScript)
{
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    ASSERT_TRUE(StartAlert(GetParam(), L"first"));
    ui::Process second;
    ASSERT_TRUE(second.Start(folder_.ProgramPath(), L"-2035 03 10 09:15:00 -second"));
    HWND secondWindow = ui::WaitForTopWindow(second.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(secondWindow);
    ui::ClickItem(window_, IDC_SNOOZE);
    ui::ClickItem(secondWindow, IDC_SNOOZE);
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, alert_.WaitExit(90000));
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, second.WaitExit(90000));
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second"}), Messages());
    EXPECT_TRUE(NoScriptLeft());
}

TEST_P(SnoozeTogether, AlertPutOffWhileTheCalendarSchedulesRegistersBothAndLeavesNoScript)
{
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    PowerShellStandIns powershell(false, true);
    ASSERT_TRUE(powershell.Ok());
    ASSERT_TRUE(StartAlert(GetParam(), L"put off"));
    ASSERT_TRUE(folder_.Restart());
    const SYSTEMTIME moment = {2035, 4, 0, 2, 8, 0, 0, 0};
    ASSERT_TRUE(folder_.SaveStart(moment.wYear, moment.wMonth, moment.wDay));
    ASSERT_TRUE(folder_.SetAlertTime(moment.wHour, moment.wMinute, moment.wSecond));
    HWND confirm = folder_.PressSchedule();
    ASSERT_TRUE(confirm);
    ui::Type(GetDlgItem(confirm, IDC_MESSAGE), L"scheduled");
    ui::ClickItem(confirm, IDC_CONFIRMED);
    ui::ClickItem(window_, IDC_SNOOZE);
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(folder_.ProcessId(), &box, 90000));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    ui::CloseMessageBox(box);
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, alert_.WaitExit(90000));
    EXPECT_EQ(1, folder_.Close());
    EXPECT_EQ((std::vector<std::wstring>{L"put off", L"scheduled"}), Messages());
    EXPECT_TRUE(NoScriptLeft());
}

INSTANTIATE_TEST_SUITE_P(Methods, SnoozeTogether, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "Com" : info.param == 2 ? "PowerShell5" : "VbScript");
                         });

// The alert as the Task Scheduler starts it from its task, among the same alert registered twice and
// an alert of the same message at another moment: once the new task is there, the one task that
// started the alert goes, and nothing else.
class SnoozeStartedTask : public SnoozeFixture, public ::testing::WithParamInterface<int> {
protected:
    // The message as the registration writes it into the task: a word joiner after each "%" that
    // another "%" follows.
    static std::wstring Marked(const std::wstring& message)
    {
        std::wstring marked;
        for (size_t i = 0; i < message.size(); ++i) {
            marked += message[i];
            if (message[i] == L'%' && message.find(L'%', i + 1) != std::wstring::npos) marked += L'\x2060';
        }
        return marked;
    }

    void Store(const wchar_t* name, const std::wstring& arguments)
    {
        std::wstring program = folder_.ProgramPath();
        const wchar_t* commands[] = {program.c_str()};
        const wchar_t* argumentTexts[] = {arguments.c_str()};
        ForeignTask task = {L"Orvanta", L"2035-03-10T09:15:00", L"2035-04-09T09:15:00", true, false, 1,
                            commands,   argumentTexts};
        static wchar_t xml[8192];
        ASSERT_TRUE(BuildForeignTaskXml(task, xml, 8192));
        ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), name, xml));
    }

    // The same alert registered twice and one of its message at another moment; the second of the
    // two started, its alert on the screen.
    void StartSecondOfTwo()
    {
        ASSERT_TRUE(scheduler_.Ok());
        ASSERT_TRUE(cmd_.Ok());
        std::string ini = IniWithMethod(std::to_string(GetParam()));
        folder_.Prepare(L"snooze started",
                        [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
        ASSERT_NE(std::wstring::npos, same_.find(L'\x2060'));
        ASSERT_NO_FATAL_FAILURE(Store(L"20350310091500", same_));
        ASSERT_NO_FATAL_FAILURE(Store(L"20350310091500-2", same_));
        ASSERT_NO_FATAL_FAILURE(Store(L"20350311091500", L"-2035 03 11 09:15:00 -" + Marked(kStartedMessage)));
        ASSERT_EQ(S_OK, scheduler_.StartTask(L"20350310091500-2", &alert_));
        window_ = ui::WaitForTopWindow(alert_.Id(), texts::ALERT_CAPTION);
        ASSERT_TRUE(window_);
        EXPECT_EQ(kStartedMessage, ui::ItemText(window_, IDC_ALERT_TEXT));
    }

    std::vector<std::wstring> SortedTaskNames() const
    {
        std::vector<std::wstring> names = scheduler_.TaskNames();
        std::sort(names.begin(), names.end());
        return names;
    }

    static constexpr const wchar_t* kStartedMessage = L"Copy %APPDATA% to the stick - 100%";
    const std::wstring same_ = L"-2035 03 10 09:15:00 -" + Marked(kStartedMessage);
};

TEST_P(SnoozeStartedTask, DeletesTheTaskThatStartedItOnceTheNewOneIsThere)
{
    ASSERT_NO_FATAL_FAILURE(StartSecondOfTwo());
    ui::ClickItem(window_, IDC_SNOOZE);
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, alert_.WaitExit(60000));

    std::vector<std::wstring> names = SortedTaskNames();
    ASSERT_EQ(3u, names.size());
    // The new task's name is its moment's stamp: today's, before the ones of 2035.
    EXPECT_EQ(L"20350310091500", names[1]);
    EXPECT_EQ(L"20350311091500", names[2]);
    const std::wstring& put = names[0];
    EXPECT_EQ(same_, scheduler_.Field(L"20350310091500", L"Actions/Exec/Arguments"));
    std::wstring arguments = scheduler_.Field(put, L"Actions/Exec/Arguments");
    EXPECT_EQ(std::wstring(L" -") + Marked(kStartedMessage), arguments.substr(arguments.find(L" -", 1)));
}

// The Task Scheduler refuses the new task: nothing is deleted, and the alert stays to be answered.
TEST_P(SnoozeStartedTask, ARefusedSnoozeDeletesNothing)
{
    scheduler_.FailStep(L"RegisterTaskDefinition=80070005");  // for the alert and what it starts
    ASSERT_NO_FATAL_FAILURE(StartSecondOfTwo());
    const std::vector<std::wstring> stored = SortedTaskNames();
    ASSERT_EQ(3u, stored.size());
    ui::ClickItem(window_, IDC_SNOOZE);
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(alert_.Id(), &box, 60000));
    EXPECT_EQ(L"Snooze", box.caption);
    EXPECT_EQ(stored, SortedTaskNames());
    ui::CloseMessageBox(box);
    scheduler_.FailStep(L"");
    EXPECT_TRUE(alert_.Running());
    EXPECT_EQ(stored, SortedTaskNames());
}

// An occurrence of a series put off: the new task is one alert (a time trigger, no calendar trigger, no
// series' words in its arguments) with the occurrence's message exactly as typed, and the series' task
// stays as it was.
TEST_P(SnoozeStartedTask, AnOccurrencePutOffIsOneAlertAndTheSeriesStays)
{
    ASSERT_TRUE(scheduler_.Ok());
    ASSERT_TRUE(cmd_.Ok());
    std::string ini = IniWithMethod(std::to_string(GetParam()));
    folder_.Prepare(L"snooze series",
                    [&](const std::wstring& folder) { WriteTextFile(folder + texts::INI_NAME, ini.c_str()); });
    const std::wstring series = L"-2026 01 31 09:15:00 monthly 31 -" + Marked(kStartedMessage);
    std::wstring xml = SeriesTaskXml(folder_.ProgramPath(), Moment(2026, 1, 31, 9, 15, 0),
                                     L"<ScheduleByMonth><DaysOfMonth><Day>31</Day><Day>Last</Day></DaysOfMonth>"
                                     L"<Months><January /><February /><March /><April /><May /><June /><July />"
                                     L"<August /><September /><October /><November /><December /></Months>"
                                     L"</ScheduleByMonth>",
                                     series);
    ASSERT_EQ(L"", TaskSchemaFaults(xml));
    ASSERT_TRUE(PutTaskRecord(scheduler_.Folder().c_str(), L"20260131091500", xml.c_str()));
    const std::wstring stored = scheduler_.Record(L"20260131091500");
    // The occurrence of 30 November: the trigger fires on the last day of a month that lacks the 31st.
    std::vector<std::unique_ptr<ui::Process>> started;
    ASSERT_EQ(std::vector<std::wstring>{L"20260131091500"},
              scheduler_.CalendarMomentComes(Moment(2026, 11, 30, 9, 15, 0), &started));
    ASSERT_EQ(1u, started.size());
    window_ = ui::WaitForTopWindow(started[0]->Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window_);
    EXPECT_EQ(kStartedMessage, ui::ItemText(window_, IDC_ALERT_TEXT));
    ui::ClickItem(window_, IDC_SNOOZE);
    EXPECT_EQ(ALERT_PUT_OFF_RESULT, started[0]->WaitExit(60000));

    std::vector<std::wstring> names = SortedTaskNames();
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(L"20260131091500", names[0]);
    EXPECT_EQ(stored, scheduler_.Record(L"20260131091500"));
    const std::wstring& put = names[1];
    SYSTEMTIME start = {};
    ASSERT_TRUE(ParseBoundary(scheduler_.Field(put, L"Triggers/TimeTrigger/StartBoundary"), &start));
    EXPECT_EQ(L"<absent>", scheduler_.Field(put, L"Triggers/CalendarTrigger/StartBoundary"));
    EXPECT_EQ(L"-" + DisplayTime(start) + L" -" + Marked(kStartedMessage),
              scheduler_.Field(put, L"Actions/Exec/Arguments"));
}

INSTANTIATE_TEST_SUITE_P(Methods, SnoozeStartedTask, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "Com" : "VbScript");
                         });
