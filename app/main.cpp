#include "startup.h"
#include "common/system_paths.h"

// The tail is worked out of the whole command line here: the C run time's own lets a quoted name
// run on past its closing quote up to the next blank.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    // Before anything loads a library by name: the program's folder may hold anything.
    LoadLibrariesFromSystemFolderOnly();
    return RunProgram(instance, CommandLineTail(GetCommandLineW()));
}
