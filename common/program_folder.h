// Paths of files in the program's folder, made from the program file's own path.
#pragma once
#include <stddef.h>

// Writes programPath with everything after its last backslash replaced by fileName (fileName
// alone when the path holds no backslash), cut to room characters with the terminator. An empty
// fileName gives the folder itself, ending in a backslash.
void BuildProgramFolderPath(const wchar_t* programPath, const wchar_t* fileName, wchar_t* out, size_t room);
