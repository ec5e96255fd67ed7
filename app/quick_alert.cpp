#include "quick_alert.h"

#include "app_state.h"
#include "command_line.h"
#include "common/bounded_format.h"
#include "res/resource_ids.h"
#include "schedule/alert_request.h"
#include "schedule/confirm_dialog.h"
#include "settings/schedule_method.h"

// A dialog that never shows: the window a quiet registration holds the session end up with and
// answers it by, as the calendar does. A dialog template must begin on a DWORD boundary.
struct alignas(4) HiddenTemplate {
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
};
static const HiddenTemplate HIDDEN_TEMPLATE = {{WS_POPUP, 0, 0, 0, 0, 0, 0}, 0, 0, 0};

void BuildQuickRequest(const QuickAlert& alert)
{
    BuildAlertRequestFor(alert.moment, alert.series, alert.messageW);
}

static INT_PTR CALLBACK HiddenDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return AnswerQueryEndSession(window);
    case WM_ENDSESSION:
        if (wParam) FinishRegistrationBeforeSessionEnds();
        return TRUE;
    }
    return FALSE;
}

static int ExitCodeOf(const RegistrationOutcome& outcome)
{
    if (outcome.result == REGISTRATION_DONE) return COMMAND_DONE;
    if (outcome.result == REGISTRATION_MOMENT_PASSED) return COMMAND_MOMENT_PASSED;
    return COMMAND_NOT_REGISTERED;
}

int RegisterLineQuietly(const wchar_t* line)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    QuickAlert alert = {};
    ReadQuickLine(line, now, &alert);
    if (alert.result == QUICK_LINE_UNREADABLE) return COMMAND_LINE_UNREADABLE;
    if (alert.result == QUICK_LINE_PASSED) return COMMAND_MOMENT_PASSED;

    g_app.quiet = true;
    HWND window = CreateDialogIndirectParamW(g_app.instance, &HIDDEN_TEMPLATE.dialog, NULL, HiddenDlgProc, 0);
    if (!window) return COMMAND_NOT_REGISTERED;
    g_app.mainWindow = window;
    g_app.method = METHOD_C_COM;
    LoadMethod();
    BuildQuickRequest(alert);
    RegistrationOutcome outcome = RegisterAlert(window);
    DestroyWindow(window);
    g_app.mainWindow = NULL;
    return ExitCodeOf(outcome);
}

// The box --------------------------------------------------------------------------------------

static int boxResult;

static bool ReadTypedLine(HWND dialog, QuickAlert* alert)
{
    wchar_t line[QUICK_LINE_ROOM] = {};
    GetDlgItemTextW(dialog, IDC_QUICK_LINE, line, QUICK_LINE_ROOM);
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return ReadQuickLine(line, now, alert);
}

static void ShowPreview(HWND dialog)
{
    QuickAlert alert = {};
    ReadTypedLine(dialog, &alert);
    wchar_t preview[QUICK_PREVIEW_ROOM] = {};
    FormatQuickPreview(alert, preview, QUICK_PREVIEW_ROOM);
    SetDlgItemTextW(dialog, IDC_QUICK_PREVIEW, preview);
}

static INT_PTR OnQuickInit(HWND dialog, const wchar_t* line)
{
    boxResult = COMMAND_DONE;
    // From the command line the box is the run's window, which the settings' boxes belong over.
    if (!g_app.mainWindow) g_app.mainWindow = dialog;
    // The program's icon in the caption and, opened from the command line, on the taskbar.
    HICON icon = (HICON)LoadImageW(g_app.instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, (LPARAM)icon);
    HWND edit = GetDlgItem(dialog, IDC_QUICK_LINE);
    SendMessageW(edit, EM_LIMITTEXT, QUICK_LINE_ROOM - 1, 0);
    SetWindowTextW(edit, line ? line : L"");
    int length = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, length, length);
    ShowPreview(dialog);
    SetFocus(edit);
    return FALSE;  // the focus is set
}

// A line that cannot be read stays in the box, its reason under it.
static INT_PTR OnQuickEnter(HWND dialog)
{
    QuickAlert alert = {};
    if (!ReadTypedLine(dialog, &alert)) {
        ShowPreview(dialog);
        MessageBeep(MB_ICONWARNING);
        return TRUE;
    }
    BuildQuickRequest(alert);
    RegistrationOutcome outcome = RegisterAlert(dialog);
    // The session ended with the box: nobody is there to be told.
    if (!IsWindow(dialog)) return TRUE;
    ShowRegistrationOutcome(dialog, outcome);
    if (NothingWasTried(outcome)) return TRUE;  // the user may try again at once
    boxResult = ExitCodeOf(outcome);
    EndDialog(dialog, boxResult);
    return TRUE;
}

static INT_PTR OnQuickCommand(HWND dialog, WPARAM wParam)
{
    int id = LOWORD(wParam);
    if (id == IDC_QUICK_LINE && HIWORD(wParam) == EN_CHANGE) {
        ShowPreview(dialog);
        return TRUE;
    }
    if (id == IDOK) return OnQuickEnter(dialog);
    if (id != IDCANCEL) return FALSE;
    EndDialog(dialog, boxResult);
    return TRUE;
}

static INT_PTR CALLBACK QuickAlertDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnQuickInit(dialog, (const wchar_t*)lParam);
    case WM_COMMAND:
        return OnQuickCommand(dialog, wParam);
    case WM_QUERYENDSESSION:
        return AnswerQueryEndSession(dialog);
    case WM_ENDSESSION:
        if (wParam) FinishRegistrationBeforeSessionEnds();
        return TRUE;
    }
    return FALSE;
}

int OpenQuickAlert(HWND owner, const wchar_t* line)
{
    // The calendar's saved day and picked time stay its own.
    HWND previousMain = g_app.mainWindow;
    SYSTEMTIME startDate = g_app.startDate, alertTime = g_app.alertTime;
    if (!owner) {
        g_app.method = METHOD_C_COM;
        LoadMethod();
    }
    INT_PTR result =
        DialogBoxParamW(g_app.instance, MAKEINTRESOURCEW(IDD_QUICK_ALERT), owner, QuickAlertDlgProc, (LPARAM)line);
    g_app.mainWindow = previousMain;
    g_app.startDate = startDate;
    g_app.alertTime = alertTime;
    return result < 0 ? COMMAND_NOT_REGISTERED : (int)result;
}
