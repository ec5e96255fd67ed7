#include "scheduling_flow.h"

INT_PTR OnScheduleButton(HWND)
{
    return TRUE;
}
