// The alert being scheduled: the texts that the confirm dialog, the COM registration and the
// script writers share, and the operations that fill them.
#pragma once
#include <windows.h>

// Every text twice: narrow (ANSI code page, ...A) and wide (UTF-16, ...W).
struct AlertRequest {
    char startBoundaryA[50];  // "2024-12-31T20:00:00", the start date at the alert's time of day
    wchar_t startBoundaryW[100];
    char endBoundaryA[50];  // ALERT_END_SPAN after the start, same format
    wchar_t endBoundaryW[100];
    char stampA[50];            // "\"20241231200000\"": the task name, quoted for the scripts
    wchar_t stampW[100];        // "20241231200000": the task name
    char displayTimeA[50];      // "2024 12 31 20:00:00"
    wchar_t displayTimeW[200];  // the alert argument text: "-2024 12 31 20:00:00 -" + message
    char messageA[50];          // the message as typed; the scripts carry at most 48 bytes
    wchar_t messageW[100];
    char taskNameA[50];  // the task's author
    wchar_t taskNameW[100];
    char descriptionA[50];
    wchar_t descriptionW[100];
};

extern AlertRequest g_request;

// From the start boundary to the end boundary: 8 hours in FILETIME units of 100 ns.
const ULONGLONG ALERT_END_SPAN = 288000000000ULL;

// Fills every field but the message from g_app.startDate (date) and g_app.alertTime (time of day);
// alertTime's date becomes the start date. Always returns 1.
int BuildAlertRequest();
