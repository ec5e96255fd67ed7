// The alert's floor: one message box, from a program that starts as Calendar.exe does (the same
// manifest, so the same common controls and visual styles, and the same common-controls
// initialisation). What the alert costs beyond this is the alert's own.
#include <windows.h>
#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    MessageBoxW(NULL, L"Floor", L"bench manifest floor", MB_OK);
    return 0;
}
