// Pictures of every window of Calendar.exe for a person to look at: the calendar, the alert, the
// dialogs the calendar opens (New Alert among them), its message boxes and its tray icon. Each is opened as a user
// would open it and saved as a 24-bit BMP into the folder named on the command line.
// Calendar.exe is taken from this program's own folder. Exit code: the number of pictures that
// could not be taken.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/list_view.h"
#include "harness/task_records.h"
#include "taskstub_client.h"
#include "res/resource_ids.h"

// Each shot function starts Calendar.exe afresh, steers it until the wanted window is on the
// screen and hands the window's handle to Save. Save waits for a steady picture through Capture
// and writes it with WriteBitmap into g_folder, which wmain sets once before the first shot.
// Pixels come from the screen and not from the windows, so the shots run one after another and
// tidy up their windows as they go. A shot returns false when a step fails its CHECK or a picture
// could not be saved, and wmain adds up those results.
static std::wstring g_folder;

// What the screen shows of the window, as bottom-up 24-bit rows.
static bool Capture(HWND window, int* width, int* height, std::vector<BYTE>* pixels)
{
    // GetWindowRect gives screen coordinates with the frame included, so left and top serve
    // directly as the source origin of the BitBlt below.
    RECT area;
    if (!GetWindowRect(window, &area)) return false;
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    // A positive height makes the rows run bottom-up, the order a BMP file stores them in, so
    // WriteBitmap can write them unchanged.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), *width, *height, 1, 24, BI_RGB};
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The source is the screen's own device context: anything lying over the window at this moment
    // ends up in the picture.
    BitBlt(memory, 0, 0, *width, *height, screen, area.left, area.top, SRCCOPY);
    // GDI may batch drawing calls, so the copy has to be flushed before the bitmap's memory is
    // read directly.
    GdiFlush();
    const BYTE* start = (const BYTE*)bits;
    // Each row is padded to a multiple of four bytes: a width of 101 needs 303 bytes and takes
    // 304. The copy must be made before DeleteObject, which frees the memory behind bits.
    pixels->assign(start, start + ((*width * 3 + 3) & ~3) * *height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return true;
}

// Expects the pixels as Capture lays them out: bottom-up, three bytes a pixel, rows padded to four
// bytes. Returns false when the file cannot be created or a write fails.
static bool WriteBitmap(const std::wstring& path, int width, int height, const std::vector<BYTE>& pixels)
{
    BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB};
    // The two headers take 14 and 40 bytes, so the pixels start at 54. A picture of 100 by 50 has
    // rows of 300 bytes, 15000 bytes of pixels and a file of 15054.
    DWORD offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    BITMAPFILEHEADER file = {0x4D42, (DWORD)(offset + pixels.size()), 0, 0, offset};
    // CREATE_ALWAYS replaces the picture that an earlier run left under the same name.
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The chain stops at the first write that fails, and the handle is closed in either case.
    bool ok = WriteFile(out, &file, sizeof(file), &written, NULL) &&
              WriteFile(out, &header, sizeof(header), &written, NULL) &&
              WriteFile(out, pixels.data(), (DWORD)pixels.size(), &written, NULL);
    CloseHandle(out);
    return ok;
}

// Saves the window once it has painted: after a round trip through its thread's queue, the
// picture is taken when two captures in a row agree.
static bool Save(HWND window, const wchar_t* name)
{
    DWORD_PTR ignored = 0;
    // The limit of five seconds keeps a hung window from blocking the run here. The result is not
    // needed, because the comparison of captures below decides.
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    int width = 0, height = 0;
    std::vector<BYTE> previous, current;
    // The swap keeps the last capture as previous while Capture fills current anew. On the first
    // pass previous is empty, so at least two captures are taken. A failed capture only means
    // another try until the wait ends.
    bool stable = ui::WaitUntil([&] {
        previous.swap(current);
        if (!Capture(window, &width, &height, &current)) return false;
        if (current == previous) return true;
        Sleep(50);  // the next capture, not a guess at the painting's end
        return false;
    });
    std::wstring path = g_folder + L"\\" + name + L".bmp";
    // Width and height come from the latest capture, the one whose pixels are in current, so the
    // header matches the data.
    if (!stable || !WriteBitmap(path, width, height, current)) {
        fwprintf(stderr, L"%ls: the window could not be captured\n", name);
        return false;
    }
    return true;
}

// Leaves the enclosing function with false, so it fits only functions that return bool, and inside
// a lambda it would leave just the lambda. The rest of the shot is skipped, including its Close
// call, so cleanup then rests on the destructors of the local objects. The text must be a wide
// string because of %ls, while __func__ is narrow and needs %hs.
#define CHECK(condition, what)                                                                                         \
    if (!(condition)) {                                                                                                \
        fwprintf(stderr, L"%hs: %ls\n", __func__, what);                                                               \
        return false;                                                                                                  \
    }

static bool CalendarWindow()
{
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    app.SelectDate(2026, 12, 24);
    app.SetAlertTime(18, 0, 0);  // the same picture at any time of day
    // The result is kept and not returned at once, so that the calendar is closed even when the
    // picture failed.
    bool saved = Save(app.Window(), L"calendar");
    app.Close();
    return saved;
}

// Takes two pictures in one run: the calendar after 3 March and 12 March 2027 were saved as start
// and end and IDC_DAYS was pressed, then the notice that a right click brings up.
static bool CalendarWithCount()
{
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    app.SelectDate(2027, 3, 3);
    app.Press(IDC_SAVE_START);
    app.SelectDate(2027, 3, 12);
    app.Press(IDC_SAVE_END);
    app.Press(IDC_DAYS);
    app.SetAlertTime(18, 0, 0);
    bool saved = Save(app.Window(), L"calendar_count");
    ui::MessageBoxInfo box;
    // Posted, not sent: a sent message would not return while its handler shows a message box, and
    // the code that closes the box comes after this line.
    PostMessageW(app.Window(), WM_RBUTTONUP, 0, 0);
    CHECK(ui::WaitForMessageBox(app.ProcessId(), &box), L"no time notice");
    // Save stands first so that the picture is taken even when an earlier one failed; with saved
    // on the left, && would skip it.
    saved = Save(box.window, L"time_notice") && saved;
    ui::CloseMessageBox(box);
    app.Close();
    return saved;
}

// Types a negative number, so that the picture shows the field with a minus sign.
static bool DaysDialog()
{
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    app.Press(IDC_SAVE_START);
    ui::ClickItem(app.Window(), IDC_PLUSMINUS);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), texts::DAYS_DIALOG_CAPTION);
    CHECK(dialog, L"no days dialog");
    ui::Type(GetDlgItem(dialog, IDC_DAYS_EDIT), L"-14");
    bool saved = Save(dialog, L"days_dialog");
    ui::ClickItem(dialog, IDCANCEL);
    app.Close();
    return saved;
}

// This dialog is left through a cancel button with an id of its own, not through IDCANCEL as the
// other dialogs are.
static bool MethodDialog()
{
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    ui::ClickItem(app.Window(), IDC_METHOD_BTN);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), texts::METHOD_CAPTION);
    CHECK(dialog, L"no Choose Method dialog");
    bool saved = Save(dialog, L"method_dialog");
    ui::ClickItem(dialog, IDC_METHOD_CANCEL);
    app.Close();
    return saved;
}

// The "Repeat:" drop-down's list, opened as a keyboard user opens it: Alt+R, then Alt+Down.
static bool RepeatList(HWND dialog, DWORD processId)
{
    // SendKeys and TapKey name no window, so the dialog has to be in the foreground before any key
    // goes out.
    SetForegroundWindow(dialog);
    ui::WaitUntil([&] { return GetForegroundWindow() == dialog; });
    // Alt stays down across both strokes and is released last, so R and Down each arrive as an Alt
    // combination.
    ui::SendKeys({{VK_MENU, true}, {'R', true}, {'R', false}, {VK_DOWN, true}, {VK_DOWN, false}, {VK_MENU, false}});
    HWND list = NULL;
    // The list is a top-level window of its own, found by its class. The lambda stores the handle
    // as it tests it, so list is still NULL if the wait runs out, and the CHECK reports that.
    ui::WaitUntil([&] { return (list = ui::FindTopWindow(processId, NULL, L"ComboLBox")) != NULL; });
    CHECK(list, L"Alt+R, Alt+Down opened no list");
    ui::TapKey(VK_DOWN);
    Sleep(300);  // the highlight is painted
    bool saved = Save(list, L"confirm_repeat_list");
    ui::TapKey(VK_ESCAPE);
    // The caller goes on to click in the dialog, so the list has to be gone first.
    ui::WaitUntil([&] { return !IsWindowVisible(list); });
    return saved;
}

static bool ConfirmDialog()
{
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    // Counted from today, so the moment lies ahead on whatever day this runs; a fixed date would
    // one day turn this into the case that MomentPassedBox shows.
    const SYSTEMTIME start = DaysFromToday(7, 18, 0, 0);
    app.SelectDate(start.wYear, start.wMonth, start.wDay);
    app.Press(IDC_SAVE_START);
    app.SetAlertTime(18, 0, 0);
    ui::ClickItem(app.Window(), IDC_SCHEDULE);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), texts::CONFIRM_CAPTION);
    CHECK(dialog, L"no confirm dialog");
    ui::Type(GetDlgItem(dialog, IDC_MESSAGE), L"Buy bread and milk - the good one");
    bool saved = Save(dialog, L"confirm_dialog");
    // The list belongs to the open dialog, so its picture has to come before the Cancel below.
    saved = RepeatList(dialog, app.ProcessId()) && saved;
    ui::ClickItem(dialog, IDCANCEL);
    ui::MessageBoxInfo box;
    CHECK(ui::WaitForMessageBox(app.ProcessId(), &box), L"no box after Cancel");
    saved = Save(box.window, L"canceled_box") && saved;
    ui::CloseMessageBox(box);
    app.Close();
    return saved;
}

// "Schedule ->" for a moment already past: the confirm dialog says so, and "Confirmed" for an alert
// that comes once warns over it.
static bool MomentPassedBox()
{
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    // Yesterday at 9:00 is past at any time of day, which 9:00 today would not be.
    const SYSTEMTIME yesterday = DaysFromToday(-1, 9, 0, 0);
    app.SaveStart(yesterday.wYear, yesterday.wMonth, yesterday.wDay);
    app.SetAlertTime(9, 0, 0);
    ui::ClickItem(app.Window(), IDC_SCHEDULE);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), texts::CONFIRM_CAPTION);
    CHECK(dialog, L"no confirm dialog");
    ui::Type(GetDlgItem(dialog, IDC_MESSAGE), L"Morning walk");
    bool saved = Save(dialog, L"confirm_moment_passed");
    ui::ClickItem(dialog, IDC_CONFIRMED);
    ui::MessageBoxInfo box;
    CHECK(ui::WaitForMessageBox(app.ProcessId(), &box), L"no warning for a moment past");
    saved = Save(box.window, L"moment_passed_box") && saved;
    ui::CloseMessageBox(box);
    // Without this wait, the search for the box after Cancel could find the warning that is still
    // closing.
    ui::WaitUntil([&] { return ui::FindMessageBox(app.ProcessId()) == NULL; });
    ui::ClickItem(dialog, IDCANCEL);
    CHECK(ui::WaitForMessageBox(app.ProcessId(), &box), L"no box after Cancel");
    // Closed without a picture, since ConfirmDialog saves this box as canceled_box.
    ui::CloseMessageBox(box);
    app.Close();
    return saved;
}

// Wine's explorer shows the notification area as a window of its own when there is no taskbar.
static bool TrayIcon()
{
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    PostMessageW(app.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    HWND tray = NULL;
    // Waits for the tray window, an icon inside it and its visibility together, because the window
    // can exist before it has anything to show. The class names are Wine's, so on a desktop
    // without them this shot fails.
    CHECK(ui::WaitUntil([&] {
              tray = FindWindowW(L"__winex11_standalone_tray", NULL);
              return tray && FindWindowExW(tray, NULL, L"__winex11_tray_icon", NULL) && IsWindowVisible(tray);
          }),
          L"no tray icon");
    bool saved = Save(tray, L"tray");
    HWND icon = FindWindowExW(tray, NULL, L"__winex11_tray_icon", NULL);
    // The right button's release on the icon opens its menu, "Restore" drawn bold as the default.
    PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
    PostMessageW(icon, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
    // #32768 is the system's window class for menus, which have no caption to search by.
    HWND menu = ui::WaitForTopWindow(app.ProcessId(), NULL, L"#32768");
    CHECK(menu, L"no tray menu");
    saved = Save(menu, L"tray_menu") && saved;
    ui::PressKey(app.Window(), VK_ESCAPE);
    // The menu has to be gone before the double click below reaches the icon.
    ui::WaitUntil([&] { return !IsWindowVisible(menu); });
    PostMessageW(icon, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
    ui::MessageBoxInfo box;
    // A message box may or may not follow the double click, so its absence is no failure; one that
    // does appear is closed before the calendar is.
    if (ui::WaitForMessageBox(app.ProcessId(), &box)) ui::CloseMessageBox(box);
    app.Close();
    return saved;
}

// "New Alert", opened by Ctrl+N in the calendar: a line read with its preview, the longest preview
// (a long date, a long rule and a message of 95 characters), and a line refused with its reason.
static bool QuickAlertBox()
{
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    HWND calendar = app.Window();
    SetForegroundWindow(calendar);
    ui::WaitUntil([&] { return GetForegroundWindow() == calendar; });
    ui::SendKeys({{VK_CONTROL, true}, {'N', true}, {'N', false}, {VK_CONTROL, false}});
    HWND box = ui::WaitForTopWindow(app.ProcessId(), L"New Alert");
    CHECK(box, L"Ctrl+N opened no New Alert box");
    HWND edit = GetDlgItem(box, IDC_QUICK_LINE);
    ui::Type(edit, L"tomorrow 9:30 every weekday Stand-up");
    bool saved = Save(box, L"quick_alert");
    SetWindowTextW(edit, L"");
    ui::Type(edit, L"2027-09-22 12:45 every weekday "
                   L"Pay the rent and call the landlord about the broken heating in the hall, the leak and the locks");
    saved = Save(box, L"quick_alert_long") && saved;
    SetWindowTextW(edit, L"");
    ui::Type(edit, L"in 10 min at 5 Tea with Bob");
    saved = Save(box, L"quick_alert_refused") && saved;
    ui::PressKey(edit, VK_ESCAPE);
    ui::WaitForNoTopWindow(app.ProcessId(), L"New Alert");
    app.Close();
    return saved;
}

// Gives the 14 digits that serve as a task's name: 5 March 2036, 14:30:00 becomes 20360305143000.
// The precision in the format pads with zeros, which keeps the length fixed.
static std::wstring StampText(const SYSTEMTIME& t)
{
    wchar_t text[32];
    swprintf(text, 32, L"%.4d%.2d%.2d%.2d%.2d%.2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

// Four alerts in the Task Scheduler stand-in, one of them with a long message, and two that repeat,
// among another program's task, with one of yesterday that was missed and one of yesterday on the
// screen now; the list opened from the system menu by keys.
static bool PendingDialog()
{
    // Declared before the calendar, so it is in place when the program starts and, as locals are
    // destroyed in reverse order, outlives both the calendar and the alert.
    StandInScheduler scheduler;
    CHECK(scheduler.Ok(), L"no Task Scheduler stand-in");
    CalendarApp app;
    CHECK(app.Start(), L"the calendar did not start");
    const std::wstring calendar = app.ProgramPath();
    const wchar_t* const program[] = {L"C:\\Users\\Ann\\Orvanta Calendar\\Calendar.exe"};
    // The alert that is really started below uses the path of the Calendar.exe under test; the
    // other records are only listed.
    const wchar_t* const running[] = {calendar.c_str()};
    const wchar_t* const other[] = {L"C:\\Program Files\\Backup\\backup.exe"};
    const SYSTEMTIME missed = DaysFromToday(-1, 8, 30, 0), shown = DaysFromToday(-1, 23, 0, 0);
    // These strings need names of their own, because Stored keeps bare pointers into them and a
    // temporary would be gone before the loop reads it.
    const std::wstring missedName = StampText(missed), shownName = StampText(shown);
    const std::wstring missedStart = BoundaryText(missed), shownStart = BoundaryText(shown);
    // The start is one day before today and the end 29 days after it, which makes a span of 30
    // days.
    const std::wstring missedEnd = BoundaryText(DaysFromToday(29, 8, 30, 0));
    const std::wstring shownEnd = BoundaryText(DaysFromToday(29, 23, 0, 0));
    const std::wstring missedArguments = L"-" + DisplayTime(missed) + L" -Renew the parking permit";
    const std::wstring shownArguments = L"-" + DisplayTime(shown) + L" -Take the bins out";
    struct Stored {
        const wchar_t* name;
        const wchar_t* author;
        const wchar_t* start;
        const wchar_t* end;
        const wchar_t* arguments;
        const wchar_t* const* program;
        const wchar_t* schedule = nullptr;  // a series' calendar trigger, none for a one-shot alert
    };
    // Two records share the moment 2036-12-24 18:00:00, so the second carries the suffix -2 to
    // keep the names distinct. Rows that leave out the last value get a null schedule and are
    // built as one-shot tasks.
    const Stored stored[] = {
        {missedName.c_str(), L"Orvanta", missedStart.c_str(), missedEnd.c_str(), missedArguments.c_str(), program},
        {shownName.c_str(), L"Orvanta", shownStart.c_str(), shownEnd.c_str(), shownArguments.c_str(), running},
        {L"20361224180000", L"Orvanta", L"2036-12-24T18:00:00", L"2036-12-25T02:00:00",
         L"-2036 12 24 18:00:00 -Buy bread and milk - the good one", program},
        {L"20361224180000-2", L"Orvanta", L"2036-12-24T18:00:00", L"2036-12-25T02:00:00",
         L"-2036 12 24 18:00:00 -Call \"Mom\"", program},
        {L"20360305143000", L"Orvanta", L"2036-03-05T14:30:00", L"2036-03-05T22:30:00",
         L"-2036 03 05 14:30:00 -Dentist at 15:00, bring the insurance card and the form from the last visit", program},
        {L"20370101000000", L"Orvanta", L"2037-01-01T00:00:00", L"2037-01-01T08:00:00",
         L"-2037 01 01 00:00:00 -Happy new year!", program},
        {L"Nightly backup", L"Backup Inc.", L"2036-01-01T00:00:00", L"", L"/full", other},
        {L"20260105080000", L"Orvanta", L"2026-01-05T08:00:00", L"", L"-2026 01 05 08:00:00 weekdays -Stand-up meeting",
         program,
         L"<ScheduleByWeek><DaysOfWeek><Monday /><Tuesday /><Wednesday /><Thursday /><Friday /></DaysOfWeek>"
         L"<WeeksInterval>1</WeeksInterval></ScheduleByWeek>"},
        {L"20260131090000", L"Orvanta", L"2026-01-31T09:00:00", L"", L"-2026 01 31 09:00:00 monthly 31 -Pay the rent",
         program,
         L"<ScheduleByMonth><DaysOfMonth><Day>Last</Day></DaysOfMonth><Months><January /><February /><March />"
         L"<April /><May /><June /><July /><August /><September /><October /><November /><December />"
         L"</Months></ScheduleByMonth>"},
    };
    for (const Stored& s : stored) {
        const wchar_t* const arguments[] = {s.arguments};
        ForeignTask task = {s.author, s.start, s.end, true, false, 1, s.program, arguments};
        // One static buffer serves all the records: each is built and stored before the next
        // overwrites it.
        static wchar_t xml[8192];
        bool built = s.schedule ? BuildForeignCalendarTaskXml(task, s.schedule, xml, 8192)
                                : BuildForeignTaskXml(task, xml, 8192);
        CHECK(built && PutTaskRecord(scheduler.Folder().c_str(), s.name, xml), L"a task could not be stored");
    }
    // The alert of yesterday evening on the screen, as the Task Scheduler started it.
    ui::Process showing;
    // The record was stored by the loop above, so this cannot move ahead of it.
    CHECK(scheduler.StartTask(shownName, &showing) == S_OK, L"the showing alert did not start");
    // The alert's window has to be up before the list is opened, so that the list can show it as
    // on the screen.
    HWND alert = ui::WaitForTopWindow(showing.Id(), L"orvanta Notification Alert");
    CHECK(alert, L"the showing alert has no window");
    ui::PressAltKey(app.Window(), VK_SPACE);
    ui::WaitUntil([] { return FindWindowW(L"#32768", NULL) != NULL; });
    // Up in a menu just opened wraps round to its last entry, so this relies on the entry for the
    // list standing last in the system menu.
    ui::PressKey(app.Window(), VK_UP);
    ui::PressKey(app.Window(), VK_RETURN);
    HWND dialog = ui::WaitForTopWindow(app.ProcessId(), L"Pending Alerts");
    CHECK(dialog, L"no Pending Alerts dialog");
    bool saved = Save(dialog, L"pending_dialog");
    ui::PressFocusedKey(dialog, VK_DELETE);
    ui::MessageBoxInfo box;
    CHECK(ui::WaitForMessageBox(app.ProcessId(), &box), L"no question after Del");
    saved = Save(box.window, L"pending_question") && saved;
    // Answered with No, after which the dialog is left through Cancel.
    ui::CloseMessageBox(box, IDNO);
    ui::ClickItem(dialog, IDCANCEL);
    app.Close();
    // The alert is a process of its own that closing the calendar does not end, so it is closed
    // separately and waited for.
    PostMessageW(alert, WM_CLOSE, 0, 0);
    showing.WaitExit();
    return saved;
}

// The arguments the Task Scheduler starts an alert with, for a moment the given seconds ago.
static void AlertTail(unsigned seconds, wchar_t* tail, size_t room)
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks = {{now.dwLowDateTime, now.dwHighDateTime}};
    ticks.QuadPart -= seconds * 10000000ULL;
    FILETIME then = {ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc = {}, local = {};
    FileTimeToSystemTime(&then, &utc);
    SystemTimeToTzSpecificLocalTime(NULL, &utc, &local);
    swprintf(tail, room, L"-%.4d %.2d %.2d %.2d:%.2d:%.2d -Buy bread and milk - the good one", local.wYear,
             local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

// The drop-down of "Snooze", opened as a keyboard user opens it: Tab to the button, Alt+Down.
static bool SnoozeMenu(HWND alert, DWORD processId)
{
    HWND snooze = GetDlgItem(alert, IDC_SNOOZE);
    CHECK(snooze, L"the alert has no Snooze button");
    SetForegroundWindow(alert);
    ui::PressKey(GetDlgItem(alert, IDC_THANKS), VK_TAB);
    // The keys below go to whatever has the focus, so the alert must be in front before they are
    // sent.
    ui::WaitUntil([&] { return GetForegroundWindow() == alert; });
    ui::SendKeys({{VK_MENU, true}, {VK_DOWN, true}, {VK_DOWN, false}, {VK_MENU, false}});
    HWND menu = NULL;
    ui::WaitUntil([&] { return (menu = ui::FindTopWindow(processId, NULL, L"#32768")) != NULL; });
    CHECK(menu, L"Alt+Down opened no menu on Snooze");
    ui::TapKey(VK_DOWN);
    ui::TapKey(VK_DOWN);
    Sleep(300);  // the highlight is painted
    bool saved = Save(menu, L"snooze_menu");
    ui::TapKey(VK_ESCAPE);
    // The menu has to be closed before AlertWindow clicks the button that ends the alert.
    ui::WaitUntil([&] { return ui::FindTopWindow(processId, NULL, L"#32768") == NULL; });
    return saved;
}

// The alert as it comes at its moment.
static bool AlertWindow()
{
    wchar_t tail[100] = {};
    AlertTail(0, tail, 100);
    ui::Process alert;
    CHECK(alert.Start(ui::ProgramPath(), tail), L"the alert did not start");
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    CHECK(window, L"no alert window");
    bool saved = Save(window, L"alert");
    saved = SnoozeMenu(window, alert.Id()) && saved;
    ui::ClickItem(window, IDC_THANKS);
    alert.WaitExit();
    return saved;
}

// An alert the Task Scheduler started 2 h 10 min after its moment: the late line under the time.
static bool LateAlertWindow()
{
    wchar_t tail[100] = {};
    AlertTail(2 * 3600 + 10 * 60 + 5, tail, 100);
    ui::Process alert;
    CHECK(alert.Start(ui::ProgramPath(), tail), L"the late alert did not start");
    HWND window = ui::WaitForTopWindow(alert.Id(), texts::ALERT_CAPTION);
    CHECK(window, L"no late alert window");
    bool saved = Save(window, L"alert_late");
    ui::ClickItem(window, IDC_THANKS);
    alert.WaitExit();
    return saved;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fwprintf(stderr, L"usage: screenshots <folder>\n");
        return 100;
    }
    // Window rectangles and screen pixels of other processes in physical pixels, whatever the DPI.
    SetProcessDPIAware();
    g_folder = argv[1];
    CreateDirectoryW(g_folder.c_str(), NULL);
    bool (*const shots[])() = {CalendarWindow, CalendarWithCount, DaysDialog,     MethodDialog,
                               ConfirmDialog,  MomentPassedBox,   QuickAlertBox,  PendingDialog,
                               TrayIcon,       AlertWindow,       LateAlertWindow};
    int failed = 0;
    for (auto shot : shots) failed += shot() ? 0 : 1;
    return failed;
}
