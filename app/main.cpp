#include "startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLineTail, int)
{
    return RunProgram(instance, commandLineTail);
}
