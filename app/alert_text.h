// Splitting the alert command line into the time and the message the alert window shows.
#pragma once
#include <stddef.h>

const size_t ALERT_TIME_ROOM = 49;      // the time shows at most 48 characters
const size_t ALERT_MESSAGE_ROOM = 199;  // the message shows at most 198 characters

extern const wchar_t NO_MESSAGE_TEXT[];

// Splits commandLine (modified in place: the hyphen that ends the time becomes a terminator).
// The time is the first run of characters between hyphens, leading hyphens skipped; the message
// is everything after the hyphen that ends the time, kept whole, or NO_MESSAGE_TEXT when that
// is empty. Returns false, leaving both outputs untouched, when the line holds only hyphens.
// timeOut has room for ALERT_TIME_ROOM + 1 characters, messageOut for ALERT_MESSAGE_ROOM + 1.
bool SplitAlertCommandLine(wchar_t* commandLine, wchar_t* timeOut, wchar_t* messageOut);

// Takes away the mark the argument text carries after a "%" (see ARGUMENT_MARK in
// schedule/alert_request.h), in place: one mark after each "%" that a mark follows. Call once on a
// whole argument text, before it is split.
void RemoveArgumentMarks(wchar_t* text);
