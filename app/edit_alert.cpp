#include "edit_alert.h"

#include <commctrl.h>

#include "app_state.h"
#include "common/bounded_format.h"
#include "common/calendar_time.h"
#include "res/resource_ids.h"
#include "schedule/alert_arguments.h"
#include "schedule/alert_tasks.h"
#include "schedule/confirm_dialog.h"
#include "schedule/scheduling_flow.h"

static const char EDIT_CAPTION[] = "Edit Alert";
static const char NOT_CHANGED_TEXT[] = "The alert was not changed.\n%s";
static const char GONE_MEANWHILE_TEXT[] = "The alert was deleted meanwhile; it was not changed.";
static const char NOT_ASKED_TEXT[] =
    "The alert was not changed.\nThe Task Scheduler could not be asked whether it is still there. Error: %x";
static const char BOTH_EXIST_TEXT[] =
    "The changed alert is registered, but the old one could not be deleted: both now exist.\nDelete the old one "
    "from the list. Error: %x";

// The moment to the second, its weekday right: what the pickers hold, read as one moment.
static SYSTEMTIME WholeSecond(SYSTEMTIME moment)
{
    moment.wMilliseconds = 0;
    FILETIME file = {};
    SYSTEMTIME checked = {};
    if (SystemTimeToFileTime(&moment, &file) && FileTimeToSystemTime(&file, &checked)) return checked;
    return moment;
}

bool ReadEditedAlert(const PendingAlert& alert, EditedAlert* edited)
{
    static AlertArgumentParts parts;
    if (!ReadAlertArguments(alert.arguments, &parts) || !parts.scheduled) return false;
    edited->moment = WholeSecond(parts.series.start);
    edited->rule = parts.series.rule;
    FormatW(edited->message, MESSAGE_ROOM, L"%ls", parts.message);
    return true;
}

static bool SameMoment(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

bool EditChangesAlert(const EditedAlert& before, const EditedAlert& after)
{
    return !SameMoment(before.moment, after.moment) || before.rule != after.rule ||
           CompareStringOrdinal(before.message, -1, after.message, -1, FALSE) != CSTR_EQUAL;
}

void BuildEditRequest(const EditedAlert& edited)
{
    BuildAlertRequestFor(edited.moment, SeriesFromChoice(edited.rule, edited.moment), edited.message);
}

// Looking for the alert being edited among the tasks: its name holding its very arguments.
struct StillThere {
    const PendingAlert* alert;
    bool found;
};

static void LookForAlert(const AlertTaskFacts& task, void* context)
{
    StillThere* looking = (StillThere*)context;
    if (CompareStringOrdinal(task.name, -1, looking->alert->taskName, -1, TRUE) == CSTR_EQUAL &&
        CompareStringOrdinal(task.arguments, -1, looking->alert->arguments, -1, FALSE) == CSTR_EQUAL)
        looking->found = true;
}

// The edit dialog ------------------------------------------------------------------------------

static const PendingAlert* editedAlert;  // the listed alert, copied out by the caller
static EditedAlert opened;               // its values as the dialog opened
static EditOutcome editOutcome;

static void ShowBox(HWND dialog, const char* text, UINT icon)
{
    MessageBoxA(dialog, text, EDIT_CAPTION, MB_OK | icon);
}

static SYSTEMTIME PickedMoment(HWND dialog)
{
    SYSTEMTIME date = {}, time = {};
    SendDlgItemMessageW(dialog, IDC_EDIT_DATE, DTM_GETSYSTEMTIME, 0, (LPARAM)&date);
    SendDlgItemMessageW(dialog, IDC_EDIT_TIME, DTM_GETSYSTEMTIME, 0, (LPARAM)&time);
    date.wHour = time.wHour;
    date.wMinute = time.wMinute;
    date.wSecond = time.wSecond;
    return WholeSecond(date);
}

// The rule selected in the drop-down; REPEAT_ONCE when there is none.
static RepeatRule PickedRule(HWND dialog)
{
    LRESULT selected = SendDlgItemMessageW(dialog, IDC_EDIT_REPEAT, CB_GETCURSEL, 0, 0);
    return selected > REPEAT_ONCE && selected < REPEAT_RULE_COUNT ? (RepeatRule)selected : REPEAT_ONCE;
}

// Every rule in the order of RepeatRule, each named for the moment picked now ("Every week on
// Monday"), as the confirm dialog lists them; the rule chosen stays chosen.
static void FillRepeatChoice(HWND dialog, RepeatRule rule)
{
    HWND choice = GetDlgItem(dialog, IDC_EDIT_REPEAT);
    SYSTEMTIME moment = PickedMoment(dialog);
    SendMessageW(choice, CB_RESETCONTENT, 0, 0);
    for (int r = REPEAT_ONCE; r < REPEAT_RULE_COUNT; ++r) {
        wchar_t text[REPEAT_TEXT_ROOM] = {};
        FormatRepeatText(SeriesFromChoice((RepeatRule)r, moment), text, ARRAYSIZE(text));
        SendMessageW(choice, CB_ADDSTRING, 0, (LPARAM)text);
    }
    SendMessageW(choice, CB_SETCURSEL, rule, 0);
}

static EditedAlert ReadDialog(HWND dialog)
{
    EditedAlert now = {};
    now.moment = PickedMoment(dialog);
    now.rule = PickedRule(dialog);
    GetDlgItemTextW(dialog, IDC_EDIT_MESSAGE, now.message, MESSAGE_ROOM);
    return now;
}

static INT_PTR OnEditInit(HWND dialog)
{
    SendDlgItemMessageW(dialog, IDC_EDIT_DATE, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&opened.moment);
    SendDlgItemMessageW(dialog, IDC_EDIT_TIME, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&opened.moment);
    HWND message = GetDlgItem(dialog, IDC_EDIT_MESSAGE);
    SendMessageW(message, EM_LIMITTEXT, MESSAGE_LIMIT, 0);
    SetWindowTextW(message, opened.message);
    FillRepeatChoice(dialog, opened.rule);
    SendMessageW(message, EM_SETSEL, 0, -1);
    SetFocus(message);
    return FALSE;  // the focus is set
}

// Registers the edited alert; the old task goes only once the new one is there. The old one is
// looked for first: an alert deleted meanwhile is not made anew.
static EditOutcome SaveEdit(HWND dialog, const EditedAlert& edited)
{
    StillThere looking = {editedAlert, false};
    HRESULT hr = ListAlertTasks(LookForAlert, &looking);
    char text[400] = {};
    if (FAILED(hr)) {
        FormatA(text, sizeof(text), NOT_ASKED_TEXT, (unsigned)hr);
        ShowBox(dialog, text, MB_ICONERROR);
        return EDIT_NOT_SAVED;
    }
    if (!looking.found) {
        ShowBox(dialog, GONE_MEANWHILE_TEXT, MB_ICONWARNING);
        return EDIT_GONE_MEANWHILE;
    }
    BuildEditRequest(edited);
    RegistrationOutcome outcome = RegisterAlert(dialog);
    if (!IsWindow(dialog) || SessionIsEnding())
        return outcome.result == REGISTRATION_DONE ? EDIT_BOTH_EXIST : EDIT_NOT_SAVED;
    if (outcome.result != REGISTRATION_DONE) {
        char why[200] = {};
        DescribeRegistrationFailure(outcome, why, sizeof(why));
        FormatA(text, sizeof(text), NOT_CHANGED_TEXT, why);
        ShowBox(dialog, text, MB_ICONERROR);
        return EDIT_NOT_SAVED;
    }
    // S_FALSE: the name holds another task now, which stays; the old alert is gone.
    hr = DeleteAlertTask(editedAlert->taskName, editedAlert->arguments);
    if (FAILED(hr)) {
        FormatA(text, sizeof(text), BOTH_EXIST_TEXT, (unsigned)hr);
        ShowBox(dialog, text, MB_ICONERROR);
        return EDIT_BOTH_EXIST;
    }
    return EDIT_SAVED;
}

static INT_PTR OnSave(HWND dialog)
{
    EditedAlert edited = ReadDialog(dialog);
    if (!EditChangesAlert(opened, edited)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    SYSTEMTIME utcNow = {};
    GetSystemTime(&utcNow);
    if (edited.rule == REPEAT_ONCE && LocalMomentHasPassed(edited.moment, utcNow, NULL)) {
        WarnMomentPassed(dialog);
        SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_EDIT_TIME), TRUE);
        return TRUE;
    }
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    editOutcome = SaveEdit(dialog, edited);
    if (IsWindow(dialog)) EndDialog(dialog, 0);
    return TRUE;
}

static INT_PTR OnEditNotify(HWND dialog, const NMHDR* header)
{
    if (header->code == DTN_DATETIMECHANGE && (header->idFrom == IDC_EDIT_DATE || header->idFrom == IDC_EDIT_TIME))
        FillRepeatChoice(dialog, PickedRule(dialog));
    return FALSE;
}

static INT_PTR CALLBACK EditAlertDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnEditInit(dialog);
    case WM_NOTIFY:
        return OnEditNotify(dialog, (const NMHDR*)lParam);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) return OnSave(dialog);
        if (LOWORD(wParam) != IDCANCEL) return FALSE;
        EndDialog(dialog, 0);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_QUERYENDSESSION:
        return AnswerQueryEndSession(dialog);
    case WM_ENDSESSION:
        if (wParam) FinishRegistrationBeforeSessionEnds();
        return TRUE;
    }
    return FALSE;
}

EditOutcome EditPendingAlert(HWND owner, const PendingAlert& alert)
{
    if (!ReadEditedAlert(alert, &opened)) return EDIT_UNCHANGED;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
    editedAlert = &alert;
    editOutcome = EDIT_UNCHANGED;
    // The calendar's saved day and picked time stay its own.
    SYSTEMTIME startDate = g_app.startDate, alertTime = g_app.alertTime;
    DialogBoxParamW(g_app.instance, MAKEINTRESOURCEW(IDD_EDIT_ALERT), owner, EditAlertDlgProc, 0);
    g_app.startDate = startDate;
    g_app.alertTime = alertTime;
    editedAlert = NULL;
    return editOutcome;
}

SYSTEMTIME PutOffMoment(const SYSTEMTIME& moment, const SYSTEMTIME& today, PutOffChoice choice)
{
    const ULONGLONG hour = 60 * TICKS_PER_MINUTE, day = 24 * hour;
    SYSTEMTIME from = moment;
    ULONGLONG span = hour;
    if (choice == PUT_OFF_TOMORROW) {
        from.wYear = today.wYear;
        from.wMonth = today.wMonth;
        from.wDay = today.wDay;
        span = day;
    }
    if (choice == PUT_OFF_NEXT_WEEK) span = 7 * day;
    from.wMilliseconds = 0;
    SYSTEMTIME moved = from;
    TicksToSystemTime(SystemTimeToTicks(from) + span, &moved);
    return moved;
}

EditOutcome PutOffPendingAlert(HWND owner, const PendingAlert& alert, PutOffChoice choice)
{
    EditedAlert edited = {};
    if (!ReadEditedAlert(alert, &edited) || edited.rule != REPEAT_ONCE) return EDIT_UNCHANGED;
    SYSTEMTIME today = {}, utcNow = {};
    GetLocalTime(&today);
    GetSystemTime(&utcNow);
    edited.moment = PutOffMoment(edited.moment, today, choice);
    if (LocalMomentHasPassed(edited.moment, utcNow, NULL)) {
        WarnMomentPassed(owner);
        return EDIT_UNCHANGED;
    }
    editedAlert = &alert;
    SYSTEMTIME startDate = g_app.startDate, alertTime = g_app.alertTime;
    EditOutcome outcome = SaveEdit(owner, edited);
    g_app.startDate = startDate;
    g_app.alertTime = alertTime;
    editedAlert = NULL;
    return outcome;
}
