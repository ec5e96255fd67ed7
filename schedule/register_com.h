// Registration of the alert task through the Task Scheduler 2.0 COM interfaces.
#pragma once

// The box text when the task is registered, by this registration or by a script.
extern const char TASK_REGISTERED_TEXT[];
// The caption of every box that tells the outcome of a scheduling.
extern const char CREATE_ALERT_CAPTION[];

// Registers g_request as a one-shot task in the root task folder that starts this program with
// the alert argument text. Tells the user the outcome; 0 when registered, 1 when a step failed.
// Joins the multithreaded apartment for the call, or works in the thread's single-threaded one.
int RegisterTaskCom();
