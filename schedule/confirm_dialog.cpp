#include "confirm_dialog.h"

#include "alert_request.h"
#include "app/app_state.h"
#include "common/bounded_format.h"
#include "common/control_order.h"
#include "res/resource_ids.h"

static const wchar_t CREATE_ON_FORMAT[] = L"Create alert on:%ls";

int ShowConfirmDialog(HWND owner)
{
    // A dialog that ends any other way than by its own buttons (destroyed with its owner when the
    // session ends, or never created) counts as canceled, whatever an earlier dialog left.
    g_app.dialogResult = CONFIRM_CANCELED;
    if (DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_CONFIRM), owner, ConfirmDlgProc, 0) != CONFIRM_ACCEPTED)
        g_app.dialogResult = CONFIRM_CANCELED;
    return g_app.dialogResult;
}

static void EndConfirmDialog(HWND dialog, int result)
{
    g_app.dialogResult = result;
    if (g_app.confirmIcon) DestroyIcon(g_app.confirmIcon);
    EndDialog(dialog, result);
}

// The labels go above the edit in the stacking order, "Message to display" just before it: a
// screen reader names an edit by the static before it. The edit stays the first tab stop.
static void StackLabelsBeforeEdit(HWND dialog, HWND edit)
{
    const HWND order[] = {GetDlgItem(dialog, IDC_CREATE_ON), GetDlgItem(dialog, IDC_MESSAGE_LABEL), edit,
                          GetDlgItem(dialog, IDC_CONFIRMED), GetDlgItem(dialog, IDCANCEL)};
    StackControls(order, ARRAYSIZE(order));
}

static INT_PTR OnConfirmInit(HWND dialog, HWND edit)
{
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

// Half a surrogate pair cannot be written as UTF-8, so the PowerShell script could only carry
// U+FFFD for it: every method gets U+FFFD, and all register the same text.
static void ReplaceLoneSurrogates(wchar_t* text)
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
    GetWindowTextW(edit, g_request.messageW, ARRAYSIZE(g_request.messageW));
    ReplaceLoneSurrogates(g_request.messageW);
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
