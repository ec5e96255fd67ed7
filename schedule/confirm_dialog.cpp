#include "confirm_dialog.h"

#include <commctrl.h>

#include "accessible_name.h"
#include "alert_marks.h"
#include "alert_request.h"
#include "app/app_state.h"
#include "common/bounded_format.h"
#include "common/control_order.h"
#include "common/dialog_layout.h"
#include "register_com.h"
#include "res/resource_ids.h"

static const wchar_t CREATE_ON_FORMAT[] = L"Create alert on:%ls";

// The rule the alert repeats by: a row of its own under the message, made at run time. The buttons
// move down and the window grows by REPEAT_ROOM to make room for it.
static const wchar_t REPEAT_LABEL_TEXT[] = L"&Repeat:";
static const wchar_t REPEAT_NAME[] = L"Repeat:";
static const RECT REPEAT_LABEL_PLACE = {12, 68, 48, 76};  // dialog units
static const RECT REPEAT_PLACE = {50, 66, 204, 146};      // its list dropped down to the bottom
static const int REPEAT_ROOM = 18;                        // dialog units

static const char MOMENT_PASSED_TEXT[] = "The alert time has already passed!\nPick a later date or time.";

// A moment already past when the dialog opens is told at once, under the Repeat row: only an alert
// that repeats can start from it.
static const wchar_t PASSED_NOTE_TEXT[] =
    L"This time has already passed. Choose how the alert repeats, or Cancel and pick a later time.";
static const RECT PASSED_NOTE_PLACE = {12, 84, 204, 100};  // dialog units, two lines
static const int PASSED_NOTE_ROOM = 20;                    // dialog units

// The moment the dialog was opened for, which names the weekday, day and month of each rule.
static SYSTEMTIME chosenMoment;

int ShowConfirmDialog(HWND owner)
{
    // A dialog that ends any other way than by its own buttons (destroyed with its owner when the
    // session ends, or never created) counts as canceled, whatever an earlier dialog left.
    g_app.dialogResult = CONFIRM_CANCELED;
    g_request.series.rule = REPEAT_ONCE;
    if (DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_CONFIRM), owner, ConfirmDlgProc, 0) != CONFIRM_ACCEPTED)
        g_app.dialogResult = CONFIRM_CANCELED;
    return g_app.dialogResult;
}

void WarnMomentPassed(HWND owner)
{
    MessageBoxA(owner, MOMENT_PASSED_TEXT, CREATE_ALERT_CAPTION, MB_OK | MB_ICONWARNING);
}

static void EndConfirmDialog(HWND dialog, int result)
{
    g_app.dialogResult = result;
    if (g_app.confirmIcon) DestroyIcon(g_app.confirmIcon);
    EndDialog(dialog, result);
}

// The labels go above the edit in the stacking order, "Message to display" just before it: a
// screen reader names an edit by the static before it. The edit stays the first tab stop.
// "Repeat:" goes just before its drop-down in the same way, and the drop-down is the next tab stop
// after the edit.
static void StackLabelsBeforeEdit(HWND dialog, HWND edit)
{
    const HWND order[] = {
        GetDlgItem(dialog, IDC_CREATE_ON),    GetDlgItem(dialog, IDC_MESSAGE_LABEL), edit,
        GetDlgItem(dialog, IDC_REPEAT_LABEL), GetDlgItem(dialog, IDC_REPEAT),        GetDlgItem(dialog, IDC_CONFIRMED),
        GetDlgItem(dialog, IDCANCEL)};
    StackControls(order, ARRAYSIZE(order));
}

// Windows' own accessible object of a drop-down list takes its name from the static before it, and
// an assistive tool that reads annotations finds it there too: the name is annotated when a tool
// first asks the drop-down for its accessible object, and cleared as the drop-down goes. Where the
// service refuses, the static before it is all there is: the window text of a drop-down list is its
// selection.
enum RepeatNaming { NAME_NOT_ASKED, NAME_ANNOTATED, NAME_REFUSED };

static LRESULT CALLBACK RepeatNameProc(HWND choice, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR naming)
{
    if (message == WM_GETOBJECT && naming == NAME_NOT_ASKED) {
        AnnotationService service;
        bool annotated = AnnotateName(service, choice, REPEAT_NAME);
        SetWindowSubclass(choice, RepeatNameProc, 0, annotated ? NAME_ANNOTATED : NAME_REFUSED);
    }
    if (message == WM_NCDESTROY) {
        if (naming == NAME_ANNOTATED) ClearAnnotatedName(choice);
        RemoveWindowSubclass(choice, RepeatNameProc, 0);
    }
    return DefSubclassProc(choice, message, wParam, lParam);
}

// The drop-down lists every rule in the order of RepeatRule, each named for the chosen moment
// ("Every week on Monday"); "Once" is selected.
static void AddRepeatChoice(HWND dialog)
{
    RepeatSeries shown = {};
    if (!ReadAlertSchedule(g_request.displayTimeW, &shown)) return;
    chosenMoment = shown.start;
    if (!AddDialogControl(dialog, WC_STATICW, REPEAT_LABEL_TEXT, SS_LEFT, REPEAT_LABEL_PLACE, IDC_REPEAT_LABEL)) return;
    HWND choice = AddDialogControl(dialog, WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, REPEAT_PLACE,
                                   IDC_REPEAT);
    if (!choice) return;
    for (int rule = REPEAT_ONCE; rule < REPEAT_RULE_COUNT; ++rule) {
        wchar_t text[REPEAT_TEXT_ROOM] = {};
        FormatRepeatText(SeriesFromChoice((RepeatRule)rule, chosenMoment), text, ARRAYSIZE(text));
        SendMessageW(choice, CB_ADDSTRING, 0, (LPARAM)text);
    }
    SendMessageW(choice, CB_SETCURSEL, REPEAT_ONCE, 0);
    SetWindowSubclass(choice, RepeatNameProc, 0, NAME_NOT_ASKED);
    const int below[] = {IDC_CONFIRMED, IDCANCEL};
    for (int id : below) MoveItemDown(dialog, id, REPEAT_ROOM);
    GrowDialogDown(dialog, REPEAT_ROOM);
}

static void AddPassedNote(HWND dialog)
{
    if (!GetDlgItem(dialog, IDC_REPEAT)) return;
    if (!AddDialogControl(dialog, WC_STATICW, PASSED_NOTE_TEXT, SS_LEFT | SS_NOPREFIX, PASSED_NOTE_PLACE,
                          IDC_CONFIRM_PASSED))
        return;
    const int below[] = {IDC_CONFIRMED, IDCANCEL};
    for (int id : below) MoveItemDown(dialog, id, PASSED_NOTE_ROOM);
    GrowDialogDown(dialog, PASSED_NOTE_ROOM);
}

// The rule selected in the drop-down; REPEAT_ONCE when there is none.
static RepeatRule ChosenRule(HWND dialog)
{
    LRESULT selected = SendDlgItemMessageW(dialog, IDC_REPEAT, CB_GETCURSEL, 0, 0);
    return selected > REPEAT_ONCE && selected < REPEAT_RULE_COUNT ? (RepeatRule)selected : REPEAT_ONCE;
}

static INT_PTR OnConfirmInit(HWND dialog, HWND edit)
{
    AddRepeatChoice(dialog);
    if (AlertMomentHasPassed()) AddPassedNote(dialog);
    StackLabelsBeforeEdit(dialog, edit);
    g_app.confirmIcon = (HICON)LoadImageA(g_app.instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, 32, 32, LR_SHARED);
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, (LPARAM)g_app.confirmIcon);
    wchar_t label[100] = {};
    FormatW(label, ARRAYSIZE(label), CREATE_ON_FORMAT, g_request.displayTimeW);
    SetWindowTextW(GetDlgItem(dialog, IDC_CREATE_ON), label);
    SendMessageA(edit, EM_LIMITTEXT, MESSAGE_LIMIT, 0);
    SetFocus(edit);
    return TRUE;
}

void ReplaceLoneSurrogates(wchar_t* text)
{
    for (wchar_t* c = text; *c; ++c) {
        bool high = *c >= 0xD800 && *c <= 0xDBFF, low = *c >= 0xDC00 && *c <= 0xDFFF;
        if (high && c[1] >= 0xDC00 && c[1] <= 0xDFFF)
            ++c;
        else if (high || low)
            *c = 0xFFFD;
    }
}

static INT_PTR OnConfirmed(HWND dialog, HWND edit)
{
    // Checked again here, for a moment that passed while the message was typed.
    if (ChosenRule(dialog) == REPEAT_ONCE && AlertMomentHasPassed()) {
        WarnMomentPassed(dialog);
        HWND choice = GetDlgItem(dialog, IDC_REPEAT);
        SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)(choice ? choice : edit), TRUE);
        return TRUE;
    }
    GetWindowTextW(edit, g_request.messageW, ARRAYSIZE(g_request.messageW));
    ReplaceLoneSurrogates(g_request.messageW);
    g_request.series = SeriesFromChoice(ChosenRule(dialog), chosenMoment);
    EndConfirmDialog(dialog, CONFIRM_ACCEPTED);
    return TRUE;
}

// Enter arrives as IDOK and, with no default button, does nothing.
static INT_PTR OnConfirmCommand(HWND dialog, HWND edit, int id)
{
    if (id == IDC_CONFIRMED) return OnConfirmed(dialog, edit);
    if (id != IDCANCEL) return FALSE;
    EndConfirmDialog(dialog, CONFIRM_CANCELED);
    return TRUE;
}

INT_PTR CALLBACK ConfirmDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    HWND edit = GetDlgItem(dialog, IDC_MESSAGE);
    switch (message) {
    case WM_INITDIALOG:
        return OnConfirmInit(dialog, edit);
    case WM_COMMAND:
        return OnConfirmCommand(dialog, edit, LOWORD(wParam));
    case WM_CLOSE:
        EndConfirmDialog(dialog, CONFIRM_CANCELED);
        return TRUE;
    }
    return FALSE;
}
