#include "scheduling_flow.h"

#include <commctrl.h>

#include "alert_request.h"
#include "confirm_dialog.h"
#include "register_com.h"
#include "../app/app_state.h"
#include "../res/resource_ids.h"
#include "../settings/schedule_method.h"

static const char CANCELED_TEXT[] = "Canceled!";
static const char CANCELED_CAPTION[] = "Create Alert";

// Only the time of day counts; BuildAlertRequest puts it on the saved start date.
static void ReadAlertTime(HWND window)
{
    SendMessageA(GetDlgItem(window, IDC_TIMEPICK), DTM_GETSYSTEMTIME, 0, (LPARAM)&g_app.alertTime);
}

// Script methods: their writers, runner and clean-up are still to come. Until they are, these
// methods register nothing; the button is disabled like after any other attempt.
static void RegisterByScript()
{
}

INT_PTR OnScheduleButton(HWND window)
{
    ReadAlertTime(window);
    BuildAlertRequest();
    if (ShowConfirmDialog(window) == CONFIRM_CANCELED) {
        MessageBoxA(NULL, CANCELED_TEXT, CANCELED_CAPTION, MB_OK);
        return FALSE;  // the button stays enabled: the user may try again at once
    }
    if (g_app.method == METHOD_C_COM)
        RegisterTaskCom();
    else
        RegisterByScript();
    EnableWindow(GetDlgItem(window, IDC_SCHEDULE), FALSE);
    return TRUE;
}
