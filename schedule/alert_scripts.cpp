#include "alert_scripts.h"

#include "alert_request.h"
#include "app/app_state.h"
#include "scripts/script_runner.h"

static void Widen(const char* text, wchar_t* out, size_t room)
{
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, out, (int)room) == 0) out[0] = L'\0';
}

static ScriptFileResult WriteAlertScript(ScriptFileResult (*write)(const ScriptValues& values))
{
    wchar_t displayTime[50], stamp[50];
    Widen(g_request.displayTimeA, displayTime, 50);
    Widen(g_request.stampA, stamp, 50);
    const ScriptValues values = {
        g_request.descriptionW, g_request.taskNameW, g_request.startBoundaryW, g_request.endBoundaryW,
        g_app.programPathW,     displayTime,         g_request.messageW,       stamp};
    return write(values);
}

ScriptFileResult WriteVbsScript()
{
    return WriteAlertScript(WriteVbsScriptFrom);
}

ScriptFileResult WritePs1Script()
{
    return WriteAlertScript(WritePs1ScriptFrom);
}
