// Bounded formatting into fixed buffers: room counts characters including the terminator,
// at most room - 1 are written, the text is always terminated, longer output is cut.
#pragma once
#include <stddef.h>

void FormatA(char* buffer, size_t room, const char* format, ...);
void FormatW(wchar_t* buffer, size_t room, const wchar_t* format, ...);
