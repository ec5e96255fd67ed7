/* Test library for the help loader: loadable, but it exports only the
   narrow HtmlHelpA, never "HtmlHelpW", so the loader must keep it and report NULL. */
#include <windows.h>

__declspec(dllexport) HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data)
{
    (void)caller;
    (void)file;
    (void)command;
    (void)data;
    return NULL;
}
