// Registration of the alert task through the Task Scheduler 2.0 COM interfaces.
#pragma once
#include <windows.h>

// The box text when the task is registered, by this registration or by a script.
extern const char TASK_REGISTERED_TEXT[];
// The caption of every box that tells the outcome of a scheduling.
extern const char CREATE_ALERT_CAPTION[];

// How one COM registration ended.
struct ComOutcome {
    HRESULT hr;
    const char* failureText;  // NULL when registered; else formatted with the failing HRESULT
    const char* failureCaption;
    bool atRegistration;  // the registration itself failed (not a step before it)
};

// Registers g_request as a task in the root task folder, one-shot or, for a series, with its
// calendar triggers (PlanSeriesTriggers) from the first occurrence on, that starts this program with
// the alert argument text, under the first name of its moment that is free or already holds this
// very alert (NextTaskName; the name taken ends in g_request.registeredNameW). Every interface is
// released, and the apartment left, before it returns: nothing is told to the user. Joins the
// multithreaded apartment for the call, or works in the thread's single-threaded one.
ComOutcome RegisterTaskComQuietly();
// The text of a failure, as ShowComOutcome's box shows it.
void FormatComFailure(const ComOutcome& outcome, char* text, size_t room);
// The outcome's box: a failure before the registration without an owner, the registration's own
// failure or success over window.
void ShowComOutcome(HWND window, const ComOutcome& outcome);

// RegisterTaskComQuietly, then its box over the calendar window; 0 when registered, 1 when a step
// failed.
int RegisterTaskCom();
