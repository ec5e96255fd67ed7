#include "command_line.h"

#include <wchar.h>

#include "app_state.h"
#include "quick_alert.h"
#include "common/bounded_format.h"

static const wchar_t USAGE_CAPTION[] = L"Orvanta Calendar";
static const wchar_t USAGE_TEXT[] =
    L"Calendar.exe /new \"in 20 min Tea\"\n"
    L"    opens the quick-alert box with the line typed in.\n"
    L"Calendar.exe /new \"tomorrow 9 Dentist\" /quiet\n"
    L"    registers the alert without any window.\n"
    L"Calendar.exe /?\n"
    L"    shows this text.\n\n"
    L"A line names a moment (in 20 min, at 9, 9:30 pm, tomorrow, friday, 10 March), may name a repeat "
    L"(every day, every weekday, every monday, every week, every month, every year), and the rest is "
    L"the message; words in double quotes stay in the message (\\\" within the line).\n\n"
    L"Exit codes: 0 registered, 1 command not understood, 2 line cannot be read, 3 moment already past, "
    L"4 not registered.";

static const size_t ARGUMENT_ROOM = QUICK_LINE_ROOM;

bool IsCommandTail(const wchar_t* tail)
{
    return tail[0] == L'/';
}

// One argument at *c, moved past it: up to a blank outside double quotes, the quotes taken away,
// \" a double quote. False at the end of the tail. *quoted: some of it stood in quotes.
static bool ReadArgument(const wchar_t** c, wchar_t* out, size_t room, bool* quoted)
{
    while (**c && **c <= L' ') ++*c;
    if (!**c) return false;
    size_t length = 0;
    bool inQuotes = false;
    *quoted = false;
    for (; **c && (inQuotes || **c > L' '); ++*c) {
        wchar_t ch = **c;
        if (ch == L'\\' && (*c)[1] == L'"') {
            ch = L'"';
            ++*c;
        } else if (ch == L'"') {
            inQuotes = !inQuotes;
            *quoted = true;
            continue;
        }
        if (length + 1 < room) out[length++] = ch;
    }
    out[length] = L'\0';
    return true;
}

static bool IsSwitch(const wchar_t* argument, const wchar_t* name)
{
    return _wcsicmp(argument, name) == 0;
}

static void AppendToLine(CommandRequest* request, const wchar_t* argument)
{
    size_t length = wcslen(request->lineW);
    FormatW(request->lineW + length, QUICK_LINE_ROOM - length, length ? L" %ls" : L"%ls", argument);
}

bool ReadCommandTail(const wchar_t* tail, CommandRequest* request)
{
    *request = {};
    wchar_t argument[ARGUMENT_ROOM];
    bool quoted = false, takingLine = false, known = true, lineGiven = false;
    const wchar_t* c = tail;
    while (ReadArgument(&c, argument, ARGUMENT_ROOM, &quoted)) {
        if (takingLine && (quoted || argument[0] != L'/')) {
            AppendToLine(request, argument);
            lineGiven = true;
            continue;
        }
        takingLine = false;
        if (IsSwitch(argument, L"/new")) {
            request->isNew = true;
            takingLine = true;
        } else if (IsSwitch(argument, L"/quiet")) {
            request->quiet = true;
        } else if (IsSwitch(argument, L"/?")) {
            request->help = true;
        } else {
            known = false;
        }
    }
    request->understood = known && (request->help || (request->isNew && lineGiven));
    return request->understood;
}

static void ShowUsage()
{
    MessageBoxW(NULL, USAGE_TEXT, USAGE_CAPTION, MB_OK | MB_ICONINFORMATION);
}

int RunCommand(const wchar_t* tail)
{
    CommandRequest request = {};
    if (!ReadCommandTail(tail, &request)) {
        if (!request.quiet) ShowUsage();
        return COMMAND_NOT_UNDERSTOOD;
    }
    if (request.help) {
        ShowUsage();
        return COMMAND_DONE;
    }
    if (request.quiet) return RegisterLineQuietly(request.lineW);
    return OpenQuickAlert(NULL, request.lineW);
}
