// Editing an alert of Pending Alerts: its moment, message and rule in a dialog of their own, saved
// without a gap: the edited alert is registered first, and the old task deleted once it is there.
#pragma once
#include <windows.h>

#include "pending_alerts.h"
#include "schedule/alert_request.h"

// What the edit dialog holds: the moment (local wall-clock time, to the second), the message and
// the rule the alert repeats by.
struct EditedAlert {
    SYSTEMTIME moment;
    wchar_t message[MESSAGE_ROOM];
    RepeatRule rule;
};

// The listed alert as the dialog opens with it, read from its argument text: its time (for a series
// the series' start), its message and its rule. False for a text that names no moment.
bool ReadEditedAlert(const PendingAlert& alert, EditedAlert* edited);
// True when the dialog's values differ from the alert's as it opened: the moment to the second, the
// message or the rule.
bool EditChangesAlert(const EditedAlert& before, const EditedAlert& after);
// Fills g_request for the edited alert, as the confirm dialog fills it for a picked day and time,
// the series included (SeriesFromChoice of the rule at the moment).
void BuildEditRequest(const EditedAlert& edited);

enum EditOutcome {
    EDIT_UNCHANGED,       // nothing changed, or the dialog was cancelled: nothing was done
    EDIT_SAVED,           // the edited alert is registered and the old one deleted
    EDIT_NOT_SAVED,       // the registration failed: the old alert is as it was
    EDIT_GONE_MEANWHILE,  // the old alert was deleted by someone else: nothing was registered
    EDIT_BOTH_EXIST,      // the edited alert is registered and the old one could not be deleted
};

// Opens the edit dialog over owner for the listed alert and saves what the user changed; every
// outcome but EDIT_UNCHANGED and EDIT_SAVED has been told in a box.
EditOutcome EditPendingAlert(HWND owner, const PendingAlert& alert);

// Putting a one-shot alert off from the list's context menu, by the same road as an edit.
enum PutOffChoice { PUT_OFF_HOUR, PUT_OFF_TOMORROW, PUT_OFF_NEXT_WEEK, PUT_OFF_CHOICE_COUNT };
// The moment an alert at moment is put off to, today being the local date now: an hour after it,
// the day after today at its time of day, or a week after it. Seconds stay; milliseconds are 0.
SYSTEMTIME PutOffMoment(const SYSTEMTIME& moment, const SYSTEMTIME& today, PutOffChoice choice);
// Registers the alert at its put-off moment and deletes the old task once the new one is there, as
// a save of the edit dialog does; boxes over owner. A moment already past is refused with the usual
// warning and nothing is done (EDIT_UNCHANGED), as for an alert that repeats.
EditOutcome PutOffPendingAlert(HWND owner, const PendingAlert& alert, PutOffChoice choice);
