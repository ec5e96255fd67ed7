#include "schedule_method.h"

#include "res/resource_ids.h"

// One row per code: everything the program decides by the method is read here. A new method is a
// new row (and, for a new kind of script, its writer and its command line).
static const MethodInfo METHODS[] = {
    // code, radio, base, keeps its script, kind of script, name, needs PowerShell 7
    {METHOD_C_COM, IDC_METHOD_C, METHOD_C_COM, false, SCRIPT_KIND_NONE, "C COM", false},
    {METHOD_PS1, IDC_METHOD_PS5, METHOD_PS1, false, SCRIPT_KIND_PS1, "PowerShell 5", false},
    {METHOD_VBS, IDC_METHOD_VBS, METHOD_VBS, false, SCRIPT_KIND_VBS, "VBScript", false},
    {METHOD_PS7, IDC_METHOD_PS7, METHOD_PS7, false, SCRIPT_KIND_PS1, "PowerShell 7", true},
    {METHOD_PS1_KEEP, IDC_METHOD_PS5, METHOD_PS1, true, SCRIPT_KIND_PS1, "PowerShell 5", false},
    {METHOD_VBS_KEEP, IDC_METHOD_VBS, METHOD_VBS, true, SCRIPT_KIND_VBS, "VBScript", false},
    {METHOD_PS7_KEEP, IDC_METHOD_PS7, METHOD_PS7, true, SCRIPT_KIND_PS1, "PowerShell 7", true},
};

const MethodInfo* FindMethod(int code)
{
    for (const MethodInfo& row : METHODS)
        if (row.code == code) return &row;
    return NULL;
}

const MethodInfo* FindMethodOfRadio(int radio)
{
    for (const MethodInfo& row : METHODS)
        if (row.radio == radio && row.code == row.base) return &row;
    return NULL;
}
