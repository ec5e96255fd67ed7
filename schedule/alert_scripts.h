// The registration scripts of the alert being scheduled: g_request's values for the script writers.
#pragma once
#include "scripts/script_files.h"

// Write g_request as scr1.vbs / scr1.ps1 beside the program (see WriteVbsScriptFrom).
ScriptFileResult WriteVbsScript();
ScriptFileResult WritePs1Script();
