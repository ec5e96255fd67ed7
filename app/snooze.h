// Putting an alert off: a new one-shot alert with the same message, a chosen span from now,
// registered by the method the settings file beside the program names, as the calendar registers one.
#pragma once
#include <windows.h>

const int ALERT_PUT_OFF_RESULT = 2;  // the alert's result, and so the exit code, once it is put off
const int DEFAULT_SNOOZE_MINUTES = 10;

struct SnoozeChoice {
    UINT command;  // the menu item's identifier
    int minutes;
    const wchar_t* text;
};
const int SNOOZE_CHOICE_COUNT = 5;
extern const SnoozeChoice SNOOZE_CHOICES[SNOOZE_CHOICE_COUNT];
// The span of a menu command; 0 for any other command.
int SnoozeMinutesOf(UINT command);

// Keeps the alert's message for putting it off later.
void KeepSnoozeMessage(const wchar_t* message);
// The moment minutes after utcNow, to the second, in zone's local time (NULL: this machine's zone),
// which the task's name and display time are written in; *offsetMinutes (when given) gets the
// zone's offset then (local minus UTC), which the boundaries carry. The span is added in UTC: 10
// minutes are 10 minutes also across a change of the clock.
SYSTEMTIME SnoozeMoment(const SYSTEMTIME& utcNow, int minutes, const TIME_ZONE_INFORMATION* zone, int* offsetMinutes);
// Fills g_request for the kept message at the moment, as the calendar fills it for a picked day and
// time: a one-shot alert, whether or not the alert put off belongs to a series. Its name and display
// time are the moment's local time; its start and end boundaries name the moment whatever the zone,
// with offsetMinutes after the time ("2027-11-07T01:05:04-05:00"), since a local time of the hour the
// clocks go back names two moments and the Task Scheduler leaves open which it takes.
void BuildSnoozeRequest(const SYSTEMTIME& moment, int offsetMinutes);

extern const char SNOOZE_FAILED_TEXT[];  // formatted with the reason
extern const char SNOOZE_CAPTION[];
// Registers the kept message minutes from now by the method the settings file names. True when
// the Task Scheduler holds the new task; otherwise a box over window says why (none once the
// session is ending), and false.
bool PutOffAlert(HWND window, int minutes);
// The alert's answer to the end of the session, which may end the process as soon as it returns: a
// put-off under way is seen to its outcome (FinishRegistrationBeforeSessionEnds) and, when the new
// task is there, the task that started the alert (its arguments as the task gave them) is deleted
// at once, so that the next logon shows the alert once: never twice, and, should the new task not
// be there, the original stays. Once it is deleted, originalArguments is emptied: the put-off's own
// end then looks for nothing more.
void FinishPutOffBeforeSessionEnds(wchar_t* originalArguments);
