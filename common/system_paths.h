// Full paths in the folders the system reports, for the programs the program starts and the
// libraries it loads. A program or library named without a path is looked for in the program's
// own folder and in the current folder first, where anything may have been put beside the exe.
#pragma once
#include <stddef.h>

// "<system folder>\<tail>"; false, with an empty path, when the folder cannot be had or the whole
// path does not fit the room.
bool SystemFolderPath(const wchar_t* tail, wchar_t* path, size_t room);
// "<Program Files folder>\<tail>", the same way.
bool ProgramFilesPath(const wchar_t* tail, wchar_t* path, size_t room);
// From now on a library loaded by name, and every library such a library needs, comes from the
// system folder only; where the system cannot do that, at least the current folder leaves the
// search.
void LoadLibrariesFromSystemFolderOnly();
