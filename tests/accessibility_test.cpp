// Calendar.exe for keyboard and screen-reader users, driven from another process: names read
// through the accessibility interface as a screen reader reads them, and every step taken by keys.
#include <gtest/gtest.h>

#include <oleacc.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/task_records.h"
#include "app/keyboard_access.h"
#include "res/resource_ids.h"

// The name a screen reader hears for a control: its client object's accName.
static std::wstring AccessibleName(HWND control)
{
    IAccessible* object = NULL;
    // __uuidof: the IID_IAccessible in mingw-w64's liboleacc.a is not the interface's (measured).
    HRESULT found = AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible), (void**)&object);
    if (FAILED(found)) return L"<no object: " + std::to_wstring((unsigned long)found) + L">";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = NULL;
    HRESULT hr = object->get_accName(self, &name);
    std::wstring result = hr == S_OK && name ? name : L"<no name>";
    SysFreeString(name);
    object->Release();
    return result;
}

static std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

struct NamedControl {
    int id;
    const wchar_t* className;
    const wchar_t* name;
};

static std::wstring Line(int id, const std::wstring& className, const std::wstring& name)
{
    wchar_t number[16];
    swprintf(number, 16, L"%d", id);
    return std::wstring(number) + L" " + className + L": \"" + name + L"\"\n";
}

// Every control of the dialog, one line each in stacking order, and the lines the table expects in
// the same order: a control that is missing, extra or misnamed shows as a difference.
static void ExpectNames(HWND dialog, const std::vector<NamedControl>& expected)
{
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
    std::wstring actualLines, expectedLines;
    for (const NamedControl& e : expected) {
        expectedLines += Line(e.id, e.className, e.name);
        for (HWND control : controls)
            if (GetDlgCtrlID(control) == e.id && ClassOf(control) == e.className)
                actualLines += Line(e.id, e.className, AccessibleName(control));
    }
    EXPECT_EQ(expected.size(), controls.size()) << "controls in the dialog";
    EXPECT_EQ(expectedLines, actualLines);
}

class ComUser {
public:
    ComUser() { CoInitialize(NULL); }
    ~ComUser() { CoUninitialize(); }
};

// The alert's date and time are chosen on the calendar; the keys a user presses go to the window
// with the focus, where the dialog manager sees them.
class KeyboardUser {
public:
    explicit KeyboardUser(HWND window) : thread_(GetWindowThreadProcessId(window, NULL)) {}

    HWND Focus() const
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(thread_, &info) ? info.hwndFocus : NULL;
    }
    int FocusId() const { return GetDlgCtrlID(Focus()); }
    void Press(WORD key) const { ui::PressKey(Focus(), key); }
    // Tab, and the control it reaches; 0 when the focus did not move.
    int Tab() const
    {
        HWND before = Focus();
        Press(VK_TAB);
        ui::WaitUntil([&] { return Focus() != before; });
        return Focus() != before ? FocusId() : 0;
    }
    void Type(const std::wstring& text) const
    {
        for (wchar_t c : text) PostMessageW(Focus(), WM_CHAR, c, 1);
    }

private:
    DWORD thread_;
};

static std::wstring Names(const std::vector<int>& ids)
{
    std::wstring text;
    for (int id : ids) text += std::to_wstring(id) + L" ";
    return text;
}

TEST(Accessibility, EveryControlOfTheFiveDialogsHasItsName)
{
    ComUser com;
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"accessibility names"));
    // clang-format off
    ExpectNames(app.Window(), {
        {IDC_CLOSE, L"Button", L"Close"},
        {IDC_METHOD_BTN, L"Button", L"Schedule method: C COM"},
        {IDC_HELP, L"Button", L"?"},
        {IDC_MONTHCAL, L"SysMonthCal32", L"Alert date"},
        {IDC_SCHEDULE, L"Button", L"Schedule ->"},
        {IDC_TIMEPICK, L"SysDateTimePick32", L"Alert time"},
        {IDC_PLUS_LABEL, L"Static", L" +"},
        {IDC_SAVE_START, L"Button", L"Save as Start"},
        {IDC_PLUSMINUS, L"Button", L"+/-"},
        {IDC_SAVE_END, L"Button", L"Save as End"},
        {IDC_DAYS, L"Button", L"Days"},
    });
    // clang-format on

    ASSERT_TRUE(app.SaveStart(2030, 12, 24));
    ui::ClickItem(app.Window(), IDC_PLUSMINUS);
    HWND days = ui::WaitForTopWindow(app.ProcessId(), texts::DAYS_DIALOG_CAPTION);
    ASSERT_TRUE(days);
    // clang-format off
    ExpectNames(days, {
        {IDC_SHOW_END, L"Button", L"Show End Date"},
        {IDC_SHOW_END, L"Static", L"Enter +/- DAYS from Start Date"},
        {IDC_DAYS_EDIT, L"Edit", L"Enter +/- DAYS from Start Date"},
        {IDCANCEL, L"Button", L"Cancel"},
    });
    // clang-format on
    ui::ClickItem(days, IDCANCEL);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::DAYS_DIALOG_CAPTION));

    ui::ClickItem(app.Window(), IDC_METHOD_BTN);
    HWND method = ui::WaitForTopWindow(app.ProcessId(), texts::METHOD_CAPTION);
    ASSERT_TRUE(method);
    // clang-format off
    ExpectNames(method, {
        {IDC_METHOD_GROUP, L"Button", L"      Schedule Method"},
        {IDC_METHOD_C, L"Button", L"Use C COM"},
        {IDC_METHOD_PS5, L"Button", L"Use PowerShell 5"},
        {IDC_METHOD_VBS, L"Button", L"Use VBS "},
        {IDC_METHOD_PS7, L"Button", L"Use PowerShell 7"},
        {IDC_METHOD_OK, L"Button", L"OK"},
        {IDC_METHOD_CANCEL, L"Button", L"Cancel"},
    });
    // clang-format on
    ui::ClickItem(method, IDC_METHOD_CANCEL);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::METHOD_CAPTION));

    ASSERT_TRUE(app.SetAlertTime(18, 0, 0));
    HWND confirm = app.PressSchedule();
    ASSERT_TRUE(confirm);
    // clang-format off
    ExpectNames(confirm, {
        {IDC_CREATE_ON, L"Static", L"Create alert on:2030 12 24 18:00:00"},
        {IDC_MESSAGE_LABEL, L"Static", L"Message to display"},
        {IDC_MESSAGE, L"Edit", L"Message to display"},
        {IDC_CONFIRMED, L"Button", L"Confirmed"},
        {IDCANCEL, L"Button", L"Cancel"},
    });
    // clang-format on
    ui::ClickItem(confirm, IDCANCEL);
    ui::MessageBoxInfo box;
    ASSERT_TRUE(app.TakeMessageBox(&box));
    EXPECT_EQ(1, app.Close());

    ui::Process alert;
    ASSERT_TRUE(alert.Start(ui::ProgramPath(), L"-2030 12 24 18:00:00 -Buy bread"));
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    ASSERT_TRUE(window);
    // clang-format off
    ExpectNames(window, {
        {IDC_THANKS, L"Button", L"Thanks!"},
        {IDC_SNOOZE, L"Button", L"Snooze"},
        {IDC_ALERT_TIME, L"Static", L"2030 12 24 18:00:00 "},
        {IDC_ALERT_LABEL, L"Static", L"Alert:"},
        {IDC_ALERT_TEXT, L"Edit", L"Alert:"},
    });
    // clang-format on
    ui::ClickItem(window, IDC_THANKS);
    EXPECT_EQ(1, alert.WaitExit());
}

// The method button's name follows the method: another one chosen, and one read from the INI file.
TEST(Accessibility, MethodButtonIsNamedForTheMethodInUse)
{
    ComUser com;
    const struct {
        const char* iniMethod;
        const wchar_t* name;
    } cases[] = {
        {"1", L"Schedule method: C COM"},
        {"2", L"Schedule method: PowerShell 5"},
        {"13", L"Schedule method: VBScript, script kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iniMethod);
        CalendarApp app;
        std::string ini = IniWithMethod(c.iniMethod);
        ASSERT_TRUE(app.Start(L"accessibility method name", [&](const std::wstring& folder) {
            WriteTextFile(folder + texts::INI_NAME, ini.c_str());
        }));
        EXPECT_EQ(c.name, AccessibleName(app.Item(IDC_METHOD_BTN)));
        EXPECT_EQ(1, app.Close());
    }
}

// Keys only, from the start of the calendar to a registered alert.
TEST(Accessibility, KeyboardOnlyRoadSchedulesAnAlert)
{
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"keyboard road"));
    KeyboardUser user(app.Window());
    ASSERT_EQ(IDC_CLOSE, user.FocusId());

    // Along the row to the end, then round to the calendar.
    std::vector<int> visited;
    for (int i = 0; i < 3; ++i) visited.push_back(user.Tab());
    EXPECT_EQ(Names({IDC_METHOD_BTN, IDC_HELP, IDC_MONTHCAL}), Names(visited));
    ASSERT_EQ(IDC_MONTHCAL, user.FocusId());

    // Three days from today: the selection starts on today.
    SYSTEMTIME today = app.SelectedDate(), target = {};
    FILETIME day;
    SystemTimeToFileTime(&today, &day);
    ULARGE_INTEGER ticks = {{day.dwLowDateTime, day.dwHighDateTime}};
    ticks.QuadPart += 3 * 864000000000ULL;
    day = {ticks.LowPart, ticks.HighPart};
    FileTimeToSystemTime(&day, &target);
    for (int i = 0; i < 3; ++i) user.Press(VK_RIGHT);
    ASSERT_TRUE(ui::WaitUntil([&] { return app.SelectedDate().wDay == target.wDay; }))
        << "the arrow keys did not move the day";
    SYSTEMTIME selected = app.SelectedDate();
    EXPECT_EQ(target.wYear, selected.wYear);
    EXPECT_EQ(target.wMonth, selected.wMonth);

    // The time: the picker's fields one by one, hour, minutes, seconds and PM.
    ASSERT_EQ(IDC_TIMEPICK, user.Tab());  // "Schedule ->" is still disabled
    const struct {
        WORD key;
        const wchar_t* typed;
    } fields[] = {{VK_RIGHT, L"9"}, {VK_RIGHT, L"45"}, {VK_RIGHT, L"00"}, {VK_RIGHT, L"P"}};
    for (const auto& field : fields) {
        user.Press(field.key);
        user.Type(field.typed);
    }
    SYSTEMTIME picked = {};
    ASSERT_TRUE(ui::WaitUntil([&] {
        return ui::GetPickerTime(app.Item(IDC_TIMEPICK), &picked) && picked.wHour == 21 && picked.wMinute == 45 &&
               picked.wSecond == 0;
    })) << "the picker holds "
        << picked.wHour << ":" << picked.wMinute << ":" << picked.wSecond;

    ASSERT_EQ(IDC_SAVE_START, user.Tab());
    user.Press(VK_SPACE);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(app.Window(), IDC_SCHEDULE); }));

    // On along the row and round to "Schedule ->", which is now enabled, as is "+/-".
    visited.clear();
    while (visited.size() < 12 && user.FocusId() != IDC_SCHEDULE) visited.push_back(user.Tab());
    EXPECT_EQ(Names({IDC_PLUSMINUS, IDC_SAVE_END, IDC_CLOSE, IDC_METHOD_BTN, IDC_HELP, IDC_MONTHCAL, IDC_SCHEDULE}),
              Names(visited));
    ASSERT_EQ(IDC_SCHEDULE, user.FocusId());
    user.Press(VK_SPACE);
    HWND confirm = ui::WaitForTopWindow(app.ProcessId(), texts::CONFIRM_CAPTION);
    ASSERT_TRUE(confirm);
    KeyboardUser confirmUser(confirm);
    ASSERT_EQ(IDC_MESSAGE, confirmUser.FocusId());
    confirmUser.Type(L"Call the plumber");
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemText(confirm, IDC_MESSAGE) == L"Call the plumber"; }));
    ASSERT_EQ(IDC_CONFIRMED, confirmUser.Tab());
    confirmUser.Press(VK_SPACE);

    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app.ProcessId(), &box, 60000));
    EXPECT_EQ(L"Task registered successfully.\n", box.text);
    ui::PressKey(box.window, VK_RETURN);
    ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindow(box.window); }));

    wchar_t task[16], start[32], arguments[64];
    swprintf(task, 16, L"%04d%02d%02d214500", target.wYear, target.wMonth, target.wDay);
    swprintf(start, 32, L"%04d-%02d-%02dT21:45:00", target.wYear, target.wMonth, target.wDay);
    swprintf(arguments, 64, L"-%04d %02d %02d 21:45:00 -Call the plumber", target.wYear, target.wMonth, target.wDay);
    ASSERT_TRUE(scheduler.HasTask(task)) << "no task " << std::string(task, task + wcslen(task));
    EXPECT_EQ(start, scheduler.Field(task, L"Triggers/TimeTrigger/StartBoundary"));
    EXPECT_EQ(arguments, scheduler.Field(task, L"Actions/Exec/Arguments"));
    EXPECT_EQ(1, app.Close());
}

// The radios that Tab stops on. Windows' dialog manager tabs only to a control with WS_TABSTOP;
// Wine's also reaches the selected radio of a group without it, so the style is read here.
static std::wstring RadioTabStops(HWND dialog)
{
    std::vector<int> stops;
    for (int id : {IDC_METHOD_C, IDC_METHOD_PS5, IDC_METHOD_VBS, IDC_METHOD_PS7})
        if (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_TABSTOP) stops.push_back(id);
    return Names(stops);
}

// The Choose Method dialog by keys: Tab reaches the selected method, the arrow keys move among
// the methods (past the disabled one), Tab reaches OK, and Space saves.
TEST(Accessibility, ChooseMethodByKeys)
{
    ComUser com;
    Pwsh7Presence absent(false);
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"keyboard method"));
    KeyboardUser user(app.Window());
    ASSERT_EQ(IDC_METHOD_BTN, user.Tab());
    user.Press(VK_SPACE);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), texts::METHOD_CAPTION);
    ASSERT_TRUE(dialog);
    KeyboardUser dialogUser(dialog);
    ASSERT_EQ(IDC_METHOD_OK, dialogUser.FocusId());
    EXPECT_EQ(IDC_METHOD_CANCEL, dialogUser.Tab());
    EXPECT_EQ(Names({IDC_METHOD_C}), RadioTabStops(dialog));
    EXPECT_EQ(IDC_METHOD_C, dialogUser.Tab()) << "Tab reaches the selected method";

    const struct {
        WORD key;
        int reached;
    } moves[] = {
        {VK_DOWN, IDC_METHOD_PS5},
        {VK_DOWN, IDC_METHOD_VBS},
        {VK_DOWN, IDC_METHOD_C},  // "Use PowerShell 7" is disabled without PowerShell 7
        {VK_UP, IDC_METHOD_VBS},
    };
    for (const auto& move : moves) {
        dialogUser.Press(move.key);
        EXPECT_TRUE(ui::WaitUntil([&] { return dialogUser.FocusId() == move.reached; }))
            << "expected " << move.reached << ", focus on " << dialogUser.FocusId();
        EXPECT_EQ(BST_CHECKED, SendDlgItemMessageW(dialog, move.reached, BM_GETCHECK, 0, 0)) << move.reached;
        EXPECT_EQ(Names({move.reached}), RadioTabStops(dialog));
    }
    EXPECT_EQ(IDC_METHOD_OK, dialogUser.Tab());
    dialogUser.Press(VK_SPACE);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::METHOD_CAPTION));
    EXPECT_EQ(3, IniMethod(app.IniPath()));
    EXPECT_EQ(L"Schedule method: VBScript", AccessibleName(app.Item(IDC_METHOD_BTN)));

    // Shown again, the dialog has the saved method selected, and Tab stops on it.
    ASSERT_EQ(IDC_METHOD_BTN, user.FocusId());
    user.Press(VK_SPACE);
    dialog = ui::WaitForTopWindow(app.ProcessId(), texts::METHOD_CAPTION);
    ASSERT_TRUE(dialog);
    KeyboardUser againUser(dialog);
    ASSERT_EQ(IDC_METHOD_OK, againUser.FocusId());
    againUser.Tab();
    EXPECT_EQ(Names({IDC_METHOD_VBS}), RadioTabStops(dialog));
    EXPECT_EQ(IDC_METHOD_VBS, againUser.Tab());
    againUser.Press(VK_ESCAPE);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::METHOD_CAPTION));
    EXPECT_EQ(3, IniMethod(app.IniPath()));
    EXPECT_EQ(1, app.Close());
}

// The moves the month calendar's keys make, where the control itself has none (Wine's).
TEST(CalendarKeys, MoveTheSelectedDayAsTheControlDoes)
{
    const struct {
        SYSTEMTIME from;
        WORD key;
        SYSTEMTIME to;  // wYear 0: the key moves nothing
    } cases[] = {
        {Date(2026, 12, 31), VK_RIGHT, Date(2027, 1, 1)},  {Date(2027, 1, 1), VK_LEFT, Date(2026, 12, 31)},
        {Date(2027, 1, 3), VK_UP, Date(2026, 12, 27)},     {Date(2027, 2, 25), VK_DOWN, Date(2027, 3, 4)},
        {Date(2026, 12, 15), VK_NEXT, Date(2027, 1, 15)},  {Date(2027, 1, 31), VK_NEXT, Date(2027, 2, 28)},
        {Date(2028, 1, 31), VK_NEXT, Date(2028, 2, 29)},   {Date(2027, 3, 31), VK_PRIOR, Date(2027, 2, 28)},
        {Date(2027, 1, 15), VK_PRIOR, Date(2026, 12, 15)}, {Date(2027, 2, 10), VK_HOME, Date(2027, 2, 1)},
        {Date(2027, 2, 10), VK_END, Date(2027, 2, 28)},    {Date(2027, 2, 10), VK_SPACE, Date(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SYSTEMTIME moved = {};
        bool did = MoveDateByKey(c.from, c.key, &moved);
        wchar_t label[64];
        swprintf(label, 64, L"%d-%d-%d key %d", c.from.wYear, c.from.wMonth, c.from.wDay, c.key);
        SCOPED_TRACE(std::string(label, label + wcslen(label)));
        ASSERT_EQ(c.to.wYear != 0, did);
        if (!did) continue;
        EXPECT_EQ(c.to.wYear, moved.wYear);
        EXPECT_EQ(c.to.wMonth, moved.wMonth);
        EXPECT_EQ(c.to.wDay, moved.wDay);
        SYSTEMTIME check = moved;  // the day of the week is the real one
        FILETIME ticks;
        ASSERT_TRUE(SystemTimeToFileTime(&check, &ticks) && FileTimeToSystemTime(&ticks, &check));
        EXPECT_EQ(check.wDayOfWeek, moved.wDayOfWeek);
    }
}
