/* Test library for the help loader: a stand-in HTML Help library whose
   HtmlHelpW records each call, so that a test can see which library the
   loader chose and that the arguments and the result pass unchanged. */
#include <windows.h>

typedef struct StubHtmlHelpRecord {
    LONG calls;
    HWND caller;
    LPCWSTR file;
    UINT command;
    DWORD_PTR data;
    HWND result;
} StubHtmlHelpRecord;

static StubHtmlHelpRecord record;

__declspec(dllexport) HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    record.calls += 1;
    record.caller = caller;
    record.file = file;
    record.command = command;
    record.data = data;
    /* A result that differs at every call and from every argument. */
    record.result = (HWND)(ULONG_PTR)(0x5EED0000u + (ULONG)record.calls);
    return record.result;
}

__declspec(dllexport) StubHtmlHelpRecord* WINAPI StubHtmlHelpLastCall(void)
{
    return &record;
}
