// The schedule method codes, as the INI file keeps them. Includes nothing, so that the program-wide
// state can hold a method without the settings interface.
#pragma once

enum ScheduleMethod {
    METHOD_C_COM = 1,
    METHOD_PS1 = 2,
    METHOD_VBS = 3,
    METHOD_PS7 = 4,
    METHOD_PS1_KEEP = 12,
    METHOD_VBS_KEEP = 13,
    METHOD_PS7_KEEP = 14,
};
