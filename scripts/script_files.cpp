#include "script_files.h"

#include <windows.h>

#include "common/handle_ref.h"

static bool WriteAll(HANDLE file, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, NULL) && written == count;
}

// UTF-8 conversion in slices, so no buffer needs to hold the whole script at once.
static bool WriteUtf8(HANDLE file, const wchar_t* text, size_t length)
{
    char bytes[1024];
    size_t done = 0;
    while (done < length) {
        size_t slice = length - done < 256 ? length - done : 256;
        // Never split a surrogate pair between two slices.
        if (slice == 256 && text[done + slice - 1] >= 0xD800 && text[done + slice - 1] <= 0xDBFF) --slice;
        int count = WideCharToMultiByte(CP_UTF8, 0, text + done, (int)slice, bytes, sizeof(bytes), NULL, NULL);
        if (count <= 0 || !WriteAll(file, bytes, (DWORD)count)) return false;
        done += slice;
    }
    return true;
}

ScriptFileResult WriteScriptFile(const wchar_t* path, const wchar_t* text, size_t length, ScriptEncoding encoding)
{
    HandleRef file(CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsOpen()) return SCRIPT_FILE_NOT_OPENED;
    bool ok;
    if (encoding == SCRIPT_UTF16LE_BOM) {
        const wchar_t bom = 0xFEFF;  // wchar_t is UTF-16 little-endian on Windows
        ok = WriteAll(file.Get(), &bom, sizeof(bom)) && WriteAll(file.Get(), text, (DWORD)(length * sizeof(wchar_t)));
    } else {
        const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
        ok = WriteAll(file.Get(), bom, sizeof(bom)) && WriteUtf8(file.Get(), text, length);
    }
    // A script cut short could still run and register half a task: only a whole one stays.
    if (!FlushFileBuffers(file.Get())) ok = false;
    if (!file.Close()) ok = false;
    if (ok) return SCRIPT_FILE_WRITTEN;
    DeleteFileW(path);
    return SCRIPT_FILE_WRITE_FAILED;
}
