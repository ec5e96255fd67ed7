/*
 * Gathers g_request, the program's path, the argument text and the planned triggers into one
 * ScriptValues and hands it to the chosen script writer. Both scripts pass through the same
 * helper, so they register the same alert.
 */
#include "alert_scripts.h"

#include "alert_arguments.h"
#include "series_triggers.h"
#include "app/app_state.h"
#include "scripts/script_runner.h"

static ScriptFileResult WriteAlertScript(ScriptFileResult (*write)(const ScriptValues& values))
{
    wchar_t arguments[ALERT_ARGUMENTS_ROOM];
    BuildAlertArguments(g_request, arguments, ALERT_ARGUMENTS_ROOM);
    CalendarTrigger triggers[SERIES_TRIGGER_MOST];
    int triggerCount = PlanSeriesTriggers(g_request.series, triggers);
    // The initializers go by position, so their order must match the fields of ScriptValues. The
    // argument text and triggers are locals, so the writer must be done with them when it returns.
    const ScriptValues values = {g_request.descriptionW,
                                 g_request.taskNameW,
                                 g_request.startBoundaryW,
                                 g_request.endBoundaryW,
                                 g_app.programPathW,
                                 arguments,
                                 g_request.registeredNameW,
                                 g_request.userIdW,
                                 triggers,
                                 triggerCount,
                                 g_request.nameHoldsThisAlert};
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
