/* Test library for the help loader: loadable, but it exports only the wide
   HtmlHelpW, never "HtmlHelpA", so the loader must keep it and report NULL. */
#include <windows.h>

__declspec(dllexport) HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    (void)caller;
    (void)file;
    (void)command;
    (void)data;
    return NULL;
}
