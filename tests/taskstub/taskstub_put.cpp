// Tasks that a test puts into the stand-in's store as other programs' registrations.
#include "taskstub_client.h"

#include <cwchar>
#include <string>

namespace {

// Appends text, escaped as XML, to out at *used; false when it does not fit.
bool AppendEscaped(const wchar_t* text, wchar_t* out, size_t size, size_t* used)
{
    // Each character is checked and copied on its own, so a text that does not fit leaves a
    // terminated prefix in out that never ends in half an entity. The text "a&b" takes 7
    // characters, "a&amp;b".
    for (const wchar_t* c = text; *c; ++c) {
        const wchar_t* piece = *c == L'&'    ? L"&amp;"
                               : *c == L'<'  ? L"&lt;"
                               : *c == L'>'  ? L"&gt;"
                               : *c == L'"'  ? L"&quot;"
                               : *c == L'\'' ? L"&apos;"
                                             : nullptr;
        // A character that needs no entity becomes a one-character string, so both kinds go
        // through the same length check and copy.
        wchar_t one[2] = {*c, 0};
        if (!piece) piece = one;
        size_t length = wcslen(piece);
        // The >= keeps one place for the terminator: with size 8 and *used 3, "&amp;" (5
        // characters) is refused, because 3 + 5 leaves no room for the closing 0.
        if (*used + length >= size) return false;
        wmemcpy(out + *used, piece, length);
        *used += length;
        out[*used] = 0;
    }
    return true;
}

// Copies text as it stands, so it suits markup and names only; values go through AppendEscaped.
// The whole length is checked first, so a text that does not fit leaves out and *used unchanged.
bool Append(const wchar_t* text, wchar_t* out, size_t size, size_t* used)
{
    size_t length = wcslen(text);
    if (*used + length >= size) return false;
    wmemcpy(out + *used, text, length);
    *used += length;
    out[*used] = 0;
    return true;
}

// The && chain stops at the first piece that does not fit, which can leave an unfinished element
// in out. An empty value still gives "<name></name>", so a caller that wants no element must skip
// the call.
bool AppendElement(const wchar_t* name, const wchar_t* value, wchar_t* out, size_t size, size_t* used)
{
    return Append(L"<", out, size, used) && Append(name, out, size, used) && Append(L">", out, size, used) &&
           AppendEscaped(value, out, size, used) && Append(L"</", out, size, used) && Append(name, out, size, used) &&
           Append(L">\r\n", out, size, used);
}

}  // namespace

bool PutTaskRecord(const wchar_t* dir, const wchar_t* name, const wchar_t* given)
{
    // The service keeps the path it registered a task at as the task's URI.
    std::wstring xml = given;
    const std::wstring info = L"<RegistrationInfo>";
    size_t at = xml.find(info);
    // The URI is looked for in the whole document, and the opening tag must match exactly, without
    // attributes. If either test fails, the XML is stored as given.
    if (at != std::wstring::npos && xml.find(L"<URI>") == std::wstring::npos) {
        std::wstring uri;
        // The URI is element text, where quotes may stand as they are, so only these three
        // characters need entities.
        for (const wchar_t* c = name; *c; ++c) {
            if (*c == L'&')
                uri += L"&amp;";
            else if (*c == L'<')
                uri += L"&lt;";
            else if (*c == L'>')
                uri += L"&gt;";
            else
                uri += *c;
        }
        // The name carries no leading backslash, as it also forms the file name below; the URI
        // gets one here. The name "a&b" gives "<URI>\a&amp;b</URI>".
        xml.insert(at + info.size(), L"\r\n<URI>\\" + uri + L"</URI>");
    }
    wchar_t path[MAX_PATH * 2];
    int length = swprintf(path, MAX_PATH * 2, L"%ls\\%ls.xml", dir, name);
    if (length <= 0) return false;
    // CREATE_ALWAYS replaces an earlier record of the same name.
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Stored little-endian, this value becomes the bytes FF FE, the UTF-16LE byte-order mark.
    wchar_t const mark = 0xFEFF;
    // WriteFile counts bytes, two for each wchar_t on Windows; the terminator is not written.
    DWORD bytes = static_cast<DWORD>(xml.size() * sizeof(wchar_t));
    DWORD written = 0, markWritten = 0;
    bool ok = WriteFile(file, &mark, sizeof(mark), &markWritten, nullptr) &&
              WriteFile(file, xml.c_str(), bytes, &written, nullptr) && written == bytes;
    CloseHandle(file);
    return ok;
}

namespace {

// The task with one trigger: a time trigger, or a calendar trigger with this schedule.
bool BuildTaskXml(const ForeignTask& task, const wchar_t* schedule, wchar_t* xml, size_t size)
{
    size_t used = 0;
    // Without room for even a terminator nothing may be written, so this comes before xml[0] is
    // touched.
    if (size == 0) return false;
    xml[0] = 0;
    // The same name opens and closes the trigger element, so the two tags cannot differ.
    const wchar_t* kind = schedule ? L"CalendarTrigger" : L"TimeTrigger";
    // The trigger itself is always enabled; task.enabled and task.hidden go into Settings. The
    // schedule is markup and is appended unescaped, unlike the task's own texts.
    bool ok = Append(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Task version=\"1.2\" "
                     L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n<RegistrationInfo>\r\n",
                     xml, size, &used) &&
              AppendElement(L"Author", task.author, xml, size, &used) &&
              Append(L"</RegistrationInfo>\r\n<Triggers>\r\n<", xml, size, &used) && Append(kind, xml, size, &used) &&
              Append(L">\r\n", xml, size, &used) &&
              AppendElement(L"StartBoundary", task.startBoundary, xml, size, &used) &&
              (!task.endBoundary[0] || AppendElement(L"EndBoundary", task.endBoundary, xml, size, &used)) &&
              Append(L"<Enabled>true</Enabled>\r\n", xml, size, &used) &&
              (!schedule || (Append(schedule, xml, size, &used) && Append(L"\r\n", xml, size, &used))) &&
              Append(L"</", xml, size, &used) && Append(kind, xml, size, &used) &&
              Append(L">\r\n</Triggers>\r\n<Settings>\r\n", xml, size, &used) &&
              AppendElement(L"Enabled", task.enabled ? L"true" : L"false", xml, size, &used) &&
              AppendElement(L"Hidden", task.hidden ? L"true" : L"false", xml, size, &used) &&
              Append(L"</Settings>\r\n<Principals>\r\n<Principal id=\"Author\">\r\n"
                     L"<LogonType>InteractiveToken</LogonType>\r\n<RunLevel>LeastPrivilege</RunLevel>\r\n"
                     L"</Principal>\r\n</Principals>\r\n<Actions Context=\"Author\">\r\n",
                     xml, size, &used);
    // Stops at the first action that does not fit. Empty arguments leave the element out, and an
    // actionCount of 0 gives an empty Actions element.
    for (int i = 0; ok && i < task.actionCount; ++i) {
        ok = Append(L"<Exec>\r\n", xml, size, &used) && AppendElement(L"Command", task.commands[i], xml, size, &used) &&
             (!task.arguments[i][0] || AppendElement(L"Arguments", task.arguments[i], xml, size, &used)) &&
             Append(L"</Exec>\r\n", xml, size, &used);
    }
    return ok && Append(L"</Actions>\r\n</Task>\r\n", xml, size, &used);
}

}  // namespace

bool BuildForeignTaskXml(const ForeignTask& task, wchar_t* xml, size_t size)
{
    // The null schedule is what selects the time trigger.
    return BuildTaskXml(task, nullptr, xml, size);
}

bool BuildForeignCalendarTaskXml(const ForeignTask& task, const wchar_t* schedule, wchar_t* xml, size_t size)
{
    return BuildTaskXml(task, schedule, xml, size);
}
