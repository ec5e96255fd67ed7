// FILETIME packed into one 64-bit count of 100-ns ticks since 1601, and unpacked again.
#pragma once
#include <windows.h>

// The ticks of a calendar time; 0 when SystemTimeToFileTime refuses it.
ULONGLONG SystemTimeToTicks(const SYSTEMTIME& time);
// FileTimeToSystemTime of the ticks into *time; false when it refuses them.
bool TicksToSystemTime(ULONGLONG ticks, SYSTEMTIME* time);
