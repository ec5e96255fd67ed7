/*
 * Wraps the C runtime's counted formatters, narrow and wide, so that callers get terminated text.
 */
#include "bounded_format.h"

#include <stdarg.h>
#include <stdio.h>

void FormatA(char* buffer, size_t room, const char* format, ...)
{
    // With no room, room - 1 would wrap to a huge count.
    if (room == 0) return;
    va_list args;
    va_start(args, format);
    _vsnprintf(buffer, room - 1, format, args);
    va_end(args);
    // The runtime adds no terminator when the output fills the count.
    buffer[room - 1] = '\0';
}

void FormatW(wchar_t* buffer, size_t room, const wchar_t* format, ...)
{
    if (room == 0) return;
    va_list args;
    va_start(args, format);
    _vsnwprintf(buffer, room - 1, format, args);
    va_end(args);
    buffer[room - 1] = L'\0';
}
