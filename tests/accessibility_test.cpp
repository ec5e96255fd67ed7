// Calendar.exe for keyboard and screen-reader users, driven from another process: names read
// through the accessibility interface as a screen reader reads them, and every step taken by keys.
#include <gtest/gtest.h>

#include <oleacc.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "harness/annotation_standin.h"
#include "harness/calendar_app.h"
#include "harness/list_view.h"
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

// A control's text as any program reads it, across processes.
static std::wstring SentText(HWND control)
{
    wchar_t text[128] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 128, (LPARAM)text, SMTO_NORMAL, 2000, &length);
    return text;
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

    HWND Focus() const { return ui::FocusOfThread(thread_); }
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
    // Without an annotation service (Wine's refuses), the picker is heard by what it shows, as
    // Windows' own picker is: its name by annotation is ControlsAreNamedByTheAnnotationService's.
    const std::wstring pickerValue = SentText(app.Item(IDC_TIMEPICK));
    EXPECT_NE(L"", pickerValue);
    // clang-format off
    ExpectNames(app.Window(), {
        {IDC_CLOSE, L"Button", L"Close"},
        {IDC_METHOD_BTN, L"Button", L"Schedule method: C COM"},
        {IDC_HELP, L"Button", L"?"},
        {IDC_MONTHCAL, L"SysMonthCal32", L"Alert date"},
        {IDC_SCHEDULE, L"Button", L"Schedule ->"},
        {IDC_TIMEPICK, L"SysDateTimePick32", pickerValue.c_str()},
        {IDC_PLUS_LABEL, L"Static", L" +"},
        {IDC_SAVE_START, L"Button", L"Save as Start"},
        {IDC_PLUSMINUS, L"Button", L"+/-"},
        {IDC_SAVE_END, L"Button", L"Save as End"},
        {IDC_DAYS, L"Button", L"Days"},
    });
    // clang-format on

    const SYSTEMTIME start = DaysFromToday(7, 18, 0, 0);
    ASSERT_TRUE(app.SaveStart(start.wYear, start.wMonth, start.wDay));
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
    const std::wstring createOn = L"Create alert on:" + DisplayTime(start);
    // clang-format off
    ExpectNames(confirm, {
        {IDC_CREATE_ON, L"Static", createOn.c_str()},
        {IDC_MESSAGE_LABEL, L"Static", L"Message to display"},
        {IDC_MESSAGE, L"Edit", L"Message to display"},
        {IDC_REPEAT_LABEL, L"Static", L"Repeat:"},
        {IDC_REPEAT, L"ComboBox", L"Once"},
        {IDC_CONFIRMED, L"Button", L"Confirmed"},
        {IDCANCEL, L"Button", L"Cancel"},
    });
    // clang-format on
    // Wine's accessible object names a drop-down list by its selection; Windows' own takes the name
    // from the static just before it, and the annotation is RepeatIsNamedByTheAnnotationService's.
    EXPECT_EQ(GetDlgItem(confirm, IDC_REPEAT_LABEL), GetWindow(GetDlgItem(confirm, IDC_REPEAT), GW_HWNDPREV));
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

// "Pending Alerts", opened by keys from the system menu, with an alert in the list and with none.
TEST(Accessibility, EveryControlOfThePendingDialogHasItsName)
{
    ComUser com;
    StandInScheduler scheduler;
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"accessibility pending"));
    ASSERT_TRUE(app.ScheduleAlert(Date(2037, 5, 4), L"Dentist"));
    ui::MessageBoxInfo box;
    ASSERT_TRUE(app.TakeMessageBox(&box));
    ASSERT_EQ(texts::REGISTERED_TEXT, box.text);

    struct Case {
        const wchar_t* state;
    };
    const Case cases[] = {{L"1 alert is pending."}, {L"No alert is pending."}};
    for (const Case& c : cases) {
        if (c.state[0] == L'N') DeleteFileW((scheduler.Folder() + L"\\20370504000000.xml").c_str());
        ui::PressAltKey(app.Window(), VK_SPACE);
        ASSERT_TRUE(ui::WaitUntil([] { return FindWindowW(L"#32768", NULL) != NULL; }));
        ui::PressKey(app.Window(), VK_UP);
        ui::PressKey(app.Window(), VK_RETURN);
        HWND pending = ui::WaitForTopWindow(app.ProcessId(), L"Pending Alerts");
        ASSERT_TRUE(pending);
        // clang-format off
        ExpectNames(pending, {
            {IDC_PENDING_LABEL, L"Static", L"Alerts still to come:"},
            {IDC_PENDING_LIST, L"SysListView32", L"Alerts still to come"},
            {IDC_PENDING_STATE, L"Static", c.state},
            {IDC_PENDING_EDIT, L"Button", L"Edit..."},
            {IDC_PENDING_DELETE, L"Button", L"Delete"},
            {IDCANCEL, L"Button", L"Close"},
        });
        // clang-format on
        ui::PressFocusedKey(pending, VK_ESCAPE);
        ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), L"Pending Alerts"));
    }
    EXPECT_EQ(1, app.Close());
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

// Where the annotation service serves, the month calendar, the time picker and the method button
// are named by annotating their own accessible objects, not by their window text; the picker's text
// stays its value; the method button's name follows the method; each name is cleared as its
// control goes. The service is not created at start, only when an assistive tool first asks one of
// the controls for its accessible object (here the picker), and the three are named then.
TEST(Accessibility, ControlsAreNamedByTheAnnotationService)
{
    ComUser com;
    AnnotationStandIn service;
    ASSERT_TRUE(service.Ok());
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"accessibility annotation"));
    const HWND calendar = app.Item(IDC_MONTHCAL), picker = app.Item(IDC_TIMEPICK), button = app.Item(IDC_METHOD_BTN);
    EXPECT_EQ(std::vector<std::wstring>(), service.Calls()) << "named before anyone asked";
    EXPECT_NE(L"", AccessibleName(picker));
    auto set = [](HWND control, const std::wstring& name) {
        return L"Set\t" + AnnotationStandIn::Handle(control) + L"\t-4\t0\tName\t" + name;
    };
    auto cleared = [](HWND control) { return L"Clear\t" + AnnotationStandIn::Handle(control) + L"\t-4\t0\tName"; };
    const std::vector<std::wstring> atStart = {
        set(calendar, L"Alert date"),
        set(picker, L"Alert time"),
        set(button, L"Schedule method: C COM"),
    };
    EXPECT_EQ(atStart, service.Calls());
    EXPECT_EQ(L"", SentText(calendar)) << "named by its text as well";
    EXPECT_EQ(L"", SentText(button)) << "named by its text as well";
    const std::wstring pickerText = SentText(picker);
    EXPECT_NE(L"", pickerText) << "the picker's text is its value";
    EXPECT_NE(L"Alert time", pickerText) << "the picker's text hides its value";

    ui::ClickItem(app.Window(), IDC_METHOD_BTN);
    HWND method = ui::WaitForTopWindow(app.ProcessId(), texts::METHOD_CAPTION);
    ASSERT_TRUE(method);
    ui::ClickItem(method, IDC_METHOD_VBS);
    ui::ClickItem(method, IDC_METHOD_OK);
    ASSERT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::METHOD_CAPTION));
    std::vector<std::wstring> expected = atStart;
    expected.push_back(set(button, L"Schedule method: VBScript"));
    EXPECT_TRUE(ui::WaitUntil([&] { return service.Calls().size() >= expected.size(); }));
    EXPECT_EQ(expected, service.Calls());

    EXPECT_EQ(1, app.Close());
    std::vector<std::wstring> calls = service.Calls();
    ASSERT_GE(calls.size(), expected.size());
    std::vector<std::wstring> clears(calls.begin() + expected.size(), calls.end());
    std::sort(clears.begin(), clears.end());
    std::vector<std::wstring> expectedClears = {cleared(calendar), cleared(picker), cleared(button)};
    std::sort(expectedClears.begin(), expectedClears.end());
    EXPECT_EQ(expectedClears, clears);
}

// The confirm dialog's drop-down is named "Repeat:" on its own accessible object when a tool first
// asks for it, and the name is cleared as the dialog goes.
TEST(Accessibility, RepeatIsNamedByTheAnnotationService)
{
    ComUser com;
    AnnotationStandIn service;
    ASSERT_TRUE(service.Ok());
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"accessibility repeat name"));
    const SYSTEMTIME moment = DaysFromToday(5, 12, 0, 0);
    ASSERT_TRUE(app.SaveStart(moment.wYear, moment.wMonth, moment.wDay));
    HWND confirm = app.PressSchedule();
    ASSERT_TRUE(confirm);
    HWND choice = GetDlgItem(confirm, IDC_REPEAT);
    ASSERT_TRUE(choice);
    EXPECT_EQ(std::vector<std::wstring>(), service.Calls()) << "named before anyone asked";
    AccessibleName(choice);
    AccessibleName(choice);
    const std::wstring handle = AnnotationStandIn::Handle(choice);
    EXPECT_EQ(std::vector<std::wstring>{L"Set\t" + handle + L"\t-4\t0\tName\tRepeat:"}, service.Calls());
    EXPECT_EQ(L"Once", SentText(choice)) << "the drop-down still shows its choice";
    ui::ClickItem(confirm, IDCANCEL);
    ui::MessageBoxInfo box;
    ASSERT_TRUE(app.TakeMessageBox(&box));
    const std::vector<std::wstring> named = {L"Set\t" + handle + L"\t-4\t0\tName\tRepeat:",
                                             L"Clear\t" + handle + L"\t-4\t0\tName"};
    EXPECT_EQ(named, service.Calls());
    EXPECT_EQ(1, app.Close());
}

static const CLSID ANNOTATION_SERVICE = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
static const IID ANNOTATION_INTERFACE = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
static const MSAAPROPID NAME_PROPERTY = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
static const MSAAPROPID ROLE_PROPERTY = {0xcb905ff2, 0x7bd1, 0x4c05, {0xb3, 0xc8, 0xe6, 0xc2, 0x41, 0x36, 0x4d, 0x70}};

// The stand-in refuses what the service refuses, with its codes: a window that is not one, no text,
// a property that takes no text, nothing to clear; a clear of a name never set succeeds.
TEST(AnnotationStandIn, RefusesWhatTheServiceRefuses)
{
    ComUser com;
    AnnotationStandIn standIn;
    ASSERT_TRUE(standIn.Ok());
    IAccPropServices* service = NULL;
    ASSERT_EQ(S_OK,
              CoCreateInstance(ANNOTATION_SERVICE, NULL, CLSCTX_INPROC_SERVER, ANNOTATION_INTERFACE, (void**)&service));
    HWND window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    HWND gone = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    DestroyWindow(gone);
    MSAAPROPID names[] = {NAME_PROPERTY};
    const struct {
        const char* what;
        HRESULT expected;
        std::function<HRESULT()> call;
    } cases[] = {
        {"a name", S_OK,
         [&] { return service->SetHwndPropStr(window, OBJID_CLIENT, CHILDID_SELF, NAME_PROPERTY, L"A"); }},
        {"a window gone", E_INVALIDARG,
         [&] { return service->SetHwndPropStr(gone, OBJID_CLIENT, CHILDID_SELF, NAME_PROPERTY, L"A"); }},
        {"no text", E_INVALIDARG,
         [&] { return service->SetHwndPropStr(window, OBJID_CLIENT, CHILDID_SELF, NAME_PROPERTY, NULL); }},
        {"a role as text", E_INVALIDARG,
         [&] { return service->SetHwndPropStr(window, OBJID_CLIENT, CHILDID_SELF, ROLE_PROPERTY, L"A"); }},
        {"clear the name", S_OK, [&] { return service->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, names, 1); }},
        {"clear it again", S_OK, [&] { return service->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, names, 1); }},
        {"clear nothing", E_INVALIDARG,
         [&] { return service->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, names, 0); }},
        {"clear without a list", E_INVALIDARG,
         [&] { return service->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, NULL, 1); }},
        {"clear on a window gone", E_INVALIDARG,
         [&] { return service->ClearHwndProps(gone, OBJID_CLIENT, CHILDID_SELF, names, 1); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.call()) << c.what;
    const std::wstring handle = AnnotationStandIn::Handle(window);
    const std::vector<std::wstring> recorded = {L"Set\t" + handle + L"\t-4\t0\tName\tA",
                                                L"Clear\t" + handle + L"\t-4\t0\tName",
                                                L"Clear\t" + handle + L"\t-4\t0\tName"};
    EXPECT_EQ(recorded, standIn.Calls()) << "only what was taken is recorded";
    service->Release();
    DestroyWindow(window);
}

static std::wstring RegisteredServer()
{
    wchar_t path[MAX_PATH] = {};
    DWORD size = sizeof(path);
    RegGetValueW(HKEY_LOCAL_MACHINE,
                 L"Software\\Classes\\CLSID\\{B5F8350B-0548-48B1-A6EE-88BD00B4A5E7}\\InprocServer32", L"",
                 RRF_RT_REG_SZ | RRF_NOEXPAND, NULL, path, &size);
    return path;
}

// A test that dies with the stand-in in place leaves the service's registration replaced; the next
// test program puts it back before anything else.
TEST(AnnotationStandIn, RegistrationLeftByATestThatDiedIsPutBack)
{
    const std::wstring before = RegisteredServer();
    {
        // Its end never comes, as for a test ended by force.
        alignas(AnnotationStandIn) static unsigned char place[sizeof(AnnotationStandIn)];
        AnnotationStandIn* left = new (place) AnnotationStandIn();
        ASSERT_TRUE(left->Ok());
    }
    EXPECT_EQ(ui::TestFolder() + L"accprop_standin.dll", RegisteredServer());
    ui::Process next;
    ASSERT_TRUE(next.Start(ui::TestFolder() + L"calendar_tests.exe", L"--gtest_filter=NoSuchTest"));
    next.WaitExit();
    EXPECT_EQ(before, RegisteredServer());
    EXPECT_NE(ui::TestFolder() + L"accprop_standin.dll", before);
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
    ASSERT_EQ(IDC_REPEAT, confirmUser.Tab());
    EXPECT_EQ(L"Once", ui::ItemText(confirm, IDC_REPEAT));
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

// The rule of a repeating alert chosen by keys in the confirm dialog: Tab from the message reaches
// the drop-down, Alt+R reaches it from anywhere in the dialog, the arrow keys choose, and Enter on
// "Confirmed" registers the alert with the rule's words in its arguments.
TEST(Accessibility, RepeatChosenByKeys)
{
    StandInScheduler scheduler;
    ASSERT_TRUE(scheduler.Ok());
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"keyboard repeat"));
    const SYSTEMTIME moment = DaysFromToday(9, 7, 30, 0);
    ASSERT_TRUE(app.SaveStart(moment.wYear, moment.wMonth, moment.wDay));
    ASSERT_TRUE(app.SetAlertTime(7, 30, 0));
    HWND confirm = app.PressSchedule();
    ASSERT_TRUE(confirm);
    KeyboardUser user(confirm);
    ASSERT_EQ(IDC_MESSAGE, user.FocusId());
    user.Type(L"Water the plants");
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemText(confirm, IDC_MESSAGE) == L"Water the plants"; }));

    EXPECT_EQ(IDC_REPEAT, user.Tab());
    EXPECT_EQ(IDC_CONFIRMED, user.Tab());
    ui::PressAltKey(user.Focus(), 'R');
    ASSERT_TRUE(ui::WaitUntil([&] { return user.FocusId() == IDC_REPEAT; }))
        << "Alt+R took the focus to " << user.FocusId();
    const struct {
        WORD key;
        const wchar_t* shown;
    } moves[] = {{VK_DOWN, L"Every day"}, {VK_DOWN, L"Every weekday (Monday to Friday)"}, {VK_UP, L"Every day"}};
    for (const auto& move : moves) {
        user.Press(move.key);
        EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(confirm, IDC_REPEAT) == move.shown; }))
            << "shows " << testing::PrintToString(ui::ItemText(confirm, IDC_REPEAT));
    }
    ASSERT_EQ(IDC_CONFIRMED, user.Tab());
    user.Press(VK_RETURN);

    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::WaitForMessageBox(app.ProcessId(), &box, 60000));
    EXPECT_EQ(texts::REGISTERED_TEXT, box.text);
    ui::PressKey(box.window, VK_RETURN);
    ASSERT_TRUE(ui::WaitUntil([&] { return !IsWindow(box.window); }));
    const std::wstring task = TaskName(moment);
    ASSERT_TRUE(scheduler.HasTask(task)) << testing::PrintToString(task);
    EXPECT_EQ(L"-" + DisplayTime(moment) + L" daily -Water the plants",
              scheduler.Field(task, L"Actions/Exec/Arguments"));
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
    // The button is named once the dialog has gone, which the user may see first.
    EXPECT_TRUE(ui::WaitUntil([&] { return AccessibleName(app.Item(IDC_METHOD_BTN)) == L"Schedule method: VBScript"; }))
        << testing::PrintToString(AccessibleName(app.Item(IDC_METHOD_BTN)));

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
