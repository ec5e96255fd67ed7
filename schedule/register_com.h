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
// Told the outcome while the registered task is still held (before the clean-up).
typedef void (*ComReport)(const ComOutcome& outcome, void* context);

// Registers g_request as RegisterTaskCom does, telling the outcome to report instead of the user.
int RegisterTaskComReporting(ComReport report, void* context);
// The text of a failure, as the box of RegisterTaskCom shows it.
void FormatComFailure(const ComOutcome& outcome, char* text, size_t room);

// Registers g_request as a one-shot task in the root task folder that starts this program with
// the alert argument text. Tells the user the outcome; 0 when registered, 1 when a step failed.
// Joins the multithreaded apartment for the call, or works in the thread's single-threaded one.
int RegisterTaskCom();
