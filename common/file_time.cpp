/*
 * Joins and splits the two 32-bit halves of a FILETIME.
 */
#include "file_time.h"

ULONGLONG SystemTimeToTicks(const SYSTEMTIME& time)
{
    FILETIME file = {};
    SystemTimeToFileTime(&time, &file);
    return ((ULONGLONG)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

bool TicksToSystemTime(ULONGLONG ticks, SYSTEMTIME* time)
{
    // The first cast keeps the low half: 0x100000002 gives low 2, high 1.
    FILETIME file = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    return FileTimeToSystemTime(&file, time) != FALSE;
}
