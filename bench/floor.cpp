// The floor of the start-up benchmark: the least a Windows program can do to put a window up.
// Built with the same compiler and link options as Calendar.exe, so the difference between the
// two is what Calendar.exe itself does.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    MessageBoxW(NULL, L"Floor", L"bench floor", MB_OK);
    return 0;
}
