// The argument text an alert task starts the program with, in one place: the one writer, the one
// reader that splits it into its parts, the marks that keep "%" from expanding, and the display time.
//
// Its shape: "-" + display time + " -" + message, as "-2035 12 31 20:00:00 -Buy bread"; a series has
// its words after the display time: "-2035 12 31 20:00:00 monthly 31 -Pay rent". Tasks already
// registered hold such texts, so the shape never changes; earlier versions' texts read as before.
#pragma once
#include <windows.h>

#include "alert_request.h"

// The Task Scheduler expands "%NAME%" in a task's arguments when NAME is a variable of the user's
// environment, so "Copy %APPDATA% to the stick" would reach the alert with a path in it. In the
// argument text ARGUMENT_MARK (a word joiner, which shows as nothing) stands right after every "%"
// that another "%" follows, and after every "%" the user typed a word joiner after: no variable's
// name begins with it, so nothing is expanded, and the reader takes away the one mark after each
// "%" that has one and gets back what was typed. A lone or last "%" stays as it is, and a text
// without marks (an earlier version's) reads as it always did.
const wchar_t ARGUMENT_MARK = 0x2060;

// Room for the alert argument text: the hyphens, the display time and the longest message with a
// mark after each of its characters.
const size_t ALERT_ARGUMENTS_ROOM = 2 * REQUEST_TEXT_ROOM + MESSAGE_ROOM;
static_assert(ALERT_ARGUMENTS_ROOM >= sizeof("-2024 12 31 20:00:00 yearly 02 29 -") + 2 * (MESSAGE_ROOM - 1),
              "the argument text holds the longest message marked");
const size_t ALERT_TIME_ROOM = 49;  // the time part is read (and shown) to 48 characters at most

// The alert argument text of the request, the message marked as above. A control character cannot
// stand in a script's one-line literal, so it becomes a blank here, and every method registers the
// same text. The COM registration, both scripts and the check of a script's task all take it from here.
void BuildAlertArguments(const AlertRequest& request, wchar_t* out, size_t room);

// "2035 12 31 20:00:00": the moment as the display time stands in the argument text and in the list.
void FormatDisplayTime(const SYSTEMTIME& moment, wchar_t* out, size_t room);

// The parts of an argument text, read once. The time part is the first run of characters between
// hyphens, leading hyphens skipped; the message everything after the hyphen that ends it, kept whole.
struct AlertArgumentParts {
    bool hasTime;                           // false for a text of hyphens only: no part at all
    bool hyphenAfterTime;                   // a hyphen ends the time part (the program's texts always have one)
    wchar_t time[ALERT_TIME_ROOM + 1];      // as written, cut at ALERT_TIME_ROOM - 1: "2035 12 31 20:00:00 "
    wchar_t message[ALERT_ARGUMENTS_ROOM];  // marks taken away; "" when there is none
    bool scheduled;                         // the time part is one ReadAlertSchedule reads (a blank after it allowed)
    RepeatSeries series;                    // read from it when scheduled; a one-shot alert otherwise
};
// Splits arguments into parts, marks taken away first. False for a text of hyphens only (parts then
// hold no time and no message).
bool ReadAlertArguments(const wchar_t* arguments, AlertArgumentParts* parts);
// True when the text's time part is a series' ("2035 12 31 20:00:00 daily"): answering one of its
// occurrences leaves its task.
bool ArgumentsRepeat(const wchar_t* arguments);

// Takes away the mark after each "%" that one follows, in place, over a whole argument text.
void RemoveArgumentMarks(wchar_t* text);
