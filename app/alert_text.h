// Splitting the alert command line into the time and the message the alert window shows.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "schedule/alert_arguments.h"  // the argument text's reader; ALERT_TIME_ROOM

const size_t ALERT_MESSAGE_ROOM = 199;  // the message shows at most 198 characters

extern const wchar_t NO_MESSAGE_TEXT[];

// The time and the message as the alert window and the list show them, from the parts the reader
// split (ReadAlertArguments): the time part as written, and the message cut at ALERT_MESSAGE_ROOM - 1
// characters, or NO_MESSAGE_TEXT when it is empty. timeOut has room for ALERT_TIME_ROOM + 1
// characters, messageOut for ALERT_MESSAGE_ROOM + 1.
void ShowableAlertParts(const AlertArgumentParts& parts, wchar_t* timeOut, wchar_t* messageOut);
// The same from an argument text, its marks taken away. Returns false, leaving both outputs
// untouched, when the line holds only hyphens.
bool SplitAlertCommandLine(const wchar_t* commandLine, wchar_t* timeOut, wchar_t* messageOut);

const LONGLONG LATE_AFTER_SECONDS = 120;  // an alert shown this long after its moment says how late it is
const size_t LATE_LINE_ROOM = 40;

// The moment a time text names as the request writes it ("2026 12 24 18:00:00", a trailing blank
// allowed), in local time; false for any other text, a series' (ReadAlertSchedule reads those) or a
// day that does not exist.
bool ParseAlertMoment(const wchar_t* timeText, SYSTEMTIME* moment);
// The moment an alert stands for, from the time part of its argument text (ReadAlertSchedule reads
// it): a one-shot alert's own moment; for a series the occurrence it was started for, the latest one
// not after nowLocal, or the series' start while none is (an alert started early); *repeats says
// which. False, with both outputs untouched, for a time text of no alert.
bool FindAlertMoment(const wchar_t* timeText, const SYSTEMTIME& nowLocal, SYSTEMTIME* moment, bool* repeats);
// The moment as the alert shows its time, as the display time stands in the argument text with the
// blank before its hyphen: "2027 02 28 09:00:00 ".
void FormatAlertMoment(const SYSTEMTIME& moment, wchar_t* out, size_t room);
// Seconds from a local moment to nowUtc, the moment read in zone (NULL: this machine's zone) by
// LocalToUtc's rule (common/calendar_time.h), so a change of the clock between the two counts as it
// passed, and an alert of the hour that comes twice or of the skipped hour, started when the Task
// Scheduler starts it, is on time; negative before the moment. False when the moment cannot be read
// in that zone.
bool SecondsSinceMoment(const SYSTEMTIME& localMoment, const SYSTEMTIME& nowUtc, const TIME_ZONE_INFORMATION* zone,
                        LONGLONG* seconds);
// The line that says how late an alert is: "25 min late", "2 h 10 min late", "3 days 4 h late".
// Counted in whole minutes, rounded down; under an hour minutes alone; under a day hours and
// minutes, a zero minutes part left out ("1 h late"); from a day on days and hours, the minutes
// dropped and a zero hours part left out ("1 day late"). False, with out empty, for less than
// LATE_AFTER_SECONDS. out has room for LATE_LINE_ROOM characters.
bool FormatLateLine(LONGLONG secondsLate, wchar_t* out, size_t room);
