// Calendar time in one place: FILETIME ticks, the Gregorian calendar's months, weekdays and leap
// years, and the one rule by which a local wall-clock time is read as a moment and a moment shown
// in local time.
//
// Local time and the changes of the clock. A local time names one moment on almost every day. On
// the night the clocks go back, the hour before the change comes twice (01:00 to 02:00 in New York,
// 02:00 to 03:00 in Berlin); on the night they go forward, an hour is skipped (02:00 to 03:00 in
// both). A Task Scheduler boundary without a zone is such a local time, and Microsoft documents no
// reading of those hours. This program reads them one way everywhere (the late line, the check of
// a past moment, Snooze, the Pending Alerts list):
// - a local time of the hour that comes twice is the LATER of its two moments, the one in standard
//   time: it has not passed until that one has, and an alert shown at it is on time;
// - a local time of the hour that is skipped is read in standard time, as if the clock had not yet
//   gone forward: 02:30 on that day is 02:30 standard time, 03:30 daylight time.
// Both are the same rule: a local time the daylight rule leaves in doubt is read in standard time.
// The zone's changes are worked out here from its rule (GetTimeZoneInformationForYear for the
// machine's zone), not left to TzSpecificLocalTimeToSystemTime, whose reading of those hours is
// not documented and is not the same on every system.
#pragma once
#include <windows.h>

const ULONGLONG TICKS_PER_SECOND = 10000000ULL;
const ULONGLONG TICKS_PER_MINUTE = 60 * TICKS_PER_SECOND;

// The ticks of a calendar time; 0 when SystemTimeToFileTime refuses it.
ULONGLONG SystemTimeToTicks(const SYSTEMTIME& time);
// FileTimeToSystemTime of the ticks into *time; false when it refuses them.
bool TicksToSystemTime(ULONGLONG ticks, SYSTEMTIME* time);

// Leap years as the Gregorian calendar has them.
bool IsLeapYear(WORD year);
// 28 to 31; 0 for a month outside 1 to 12.
WORD DaysInMonth(WORD year, WORD month);
// 0 for Sunday to 6 for Saturday, as SYSTEMTIME's wDayOfWeek counts (the field itself is not read).
WORD DayOfWeek(WORD year, WORD month, WORD day);

// The zone's rule for a year: a copy of zone, or for NULL this machine's zone in that year (its
// rule of that year where the system knows one). False when the machine's zone cannot be read.
bool ZoneOfYear(const TIME_ZONE_INFORMATION* zone, WORD year, TIME_ZONE_INFORMATION* rule);

// The moment in UTC that a local wall-clock time names in zone (NULL: this machine's zone), by the
// rule above; milliseconds are kept. *offsetMinutes, when given, gets the offset read (local minus
// UTC: -300 for New York in winter). False for a time SystemTimeToFileTime refuses or a zone that
// cannot be read.
bool LocalToUtc(const SYSTEMTIME& local, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME* utc, int* offsetMinutes);
// The local wall-clock time of a moment in UTC in zone (NULL: this machine's zone), wDayOfWeek
// right; *offsetMinutes, when given, gets the offset in force then. False as above.
bool UtcToLocal(const SYSTEMTIME& utc, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME* local, int* offsetMinutes);

// A Task Scheduler boundary as the moment it names: "2027-11-07T01:05:04" (local wall-clock time,
// read by the rule above in zone), "2027-11-07T06:05:04Z" or "2027-11-07T01:05:04-05:00" (fixed
// whatever the zone); a fraction of a second is allowed and dropped. False for any other text.
bool ReadBoundaryInstant(const wchar_t* boundary, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME* utc);
// A boundary that names the moment whatever the zone: the local time and its offset,
// "2027-11-07T01:05:04-05:00" ("+00:00" for UTC itself). room of at least 26 characters.
void FormatBoundaryWithOffset(const SYSTEMTIME& local, int offsetMinutes, wchar_t* out, size_t room);
