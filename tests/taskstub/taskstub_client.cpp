// Test helpers around taskstub.dll: registration, records and a small XML reader.
#include "taskstub_client.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// {0F87369F-A4E5-4CFC-BD3E-73E6154572DD}
const CLSID kTaskSchedulerClsid = {0x0F87369F, 0xA4E5, 0x4CFC, {0xBD, 0x3E, 0x73, 0xE6, 0x15, 0x45, 0x72, 0xDD}};
// Spells the same CLSID as kTaskSchedulerClsid; the two have to change together, or the
// registration check would look at another class.
wchar_t const kServerKey[] = L"Software\\Classes\\CLSID\\{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}\\InprocServer32";

typedef HRESULT(STDAPICALLTYPE* ServerFunction)();
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, void**);
typedef LONG (*LiveObjectsFunction)();

bool CallServerFunction(const wchar_t* dllPath, const char* name)
{
    HMODULE module = LoadLibraryW(dllPath);
    if (!module) return false;
    ServerFunction function =
        reinterpret_cast<ServerFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    bool ok = function && SUCCEEDED(function());
    FreeLibrary(module);
    return ok;
}

// Reads a UTF-16LE file with a byte-order mark into text, terminated; false if missing or too long.
bool ReadUtf16Record(const wchar_t* path, wchar_t* text, size_t size)
{
    if (size == 0) return false;
    text[0] = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD bytes = GetFileSize(file, nullptr);
    size_t chars = bytes / sizeof(wchar_t);
    DWORD read = 0;
    // chars < size keeps one place for the terminator: with size 100 a file may hold 99 units,
    // mark included. A longer file is refused whole, not cut.
    bool ok =
        bytes != INVALID_FILE_SIZE && chars < size && ReadFile(file, text, bytes, &read, nullptr) && read == bytes;
    CloseHandle(file);
    if (!ok) {
        text[0] = 0;
        return false;
    }
    text[chars] = 0;
    // Moving chars units from text + 1 takes the terminator along: for the mark, a and b, chars is
    // 3, and a, b and the zero move down. A file without the mark is kept as it is.
    if (text[0] == 0xFEFF) wmemmove(text, text + 1, chars);
    return true;
}

// Leading backslashes of the name are skipped, so \A and A read the same file. A path too long for
// the buffer makes swprintf return a negative number, which counts as failure.
bool ReadRecordFile(const wchar_t* dir, const wchar_t* name, const wchar_t* suffix, wchar_t* text, size_t size)
{
    while (*name == L'\\') ++name;
    wchar_t path[MAX_PATH * 2];
    int length = swprintf(path, MAX_PATH * 2, L"%ls\\%ls%ls", dir, name, suffix);
    return length > 0 && ReadUtf16Record(path, text, size);
}

// A half-open range, end excluded, that points into the caller's text and owns nothing, so that
// text must outlive it.
struct Span {
    const wchar_t* begin;
    const wchar_t* end;
};

// The character after a matched name has to pass this, so a search for Exec doesn't stop at an
// Execution tag.
bool IsNameEnd(wchar_t c)
{
    return c == L'>' || c == L'/' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Finds the first element called name inside scope: its start tag (without "<" and ">") and content.
bool FindElement(Span scope, const wchar_t* name, size_t nameLength, Span* tag, Span* content)
{
    // Matches at any depth in scope, not just direct children. The bound keeps the character after
    // the name inside scope.
    for (const wchar_t* p = scope.begin; p + nameLength + 1 < scope.end; ++p) {
        if (p[0] != L'<' || wcsncmp(p + 1, name, nameLength) != 0 || !IsNameEnd(p[1 + nameLength])) continue;
        const wchar_t* tagEnd = p + 1;
        while (tagEnd < scope.end && *tagEnd != L'>') ++tagEnd;
        if (tagEnd == scope.end) return false;
        *tag = {p + 1, tagEnd};
        // A self-closing tag counts as found, with empty content, so its text reads as empty and
        // not as missing.
        if (tagEnd[-1] == L'/') {
            *content = {tagEnd, tagEnd};
            return true;
        }
        for (const wchar_t* q = tagEnd + 1; q + nameLength + 2 < scope.end; ++q) {
            if (q[0] == L'<' && q[1] == L'/' && wcsncmp(q + 2, name, nameLength) == 0 && q[2 + nameLength] == L'>') {
                *content = {tagEnd + 1, q};
                return true;
            }
        }
        return false;
    }
    return false;
}

// The search begins one past the start because the tag opens with the element's name and p[-1]
// must be readable. The blank demanded before the name keeps id from matching inside guid. The
// value is given raw, its entities still undecoded.
bool FindAttribute(Span tag, const wchar_t* name, size_t nameLength, Span* value)
{
    for (const wchar_t* p = tag.begin + 1; p + nameLength + 2 < tag.end; ++p) {
        bool startsName = p[-1] == L' ' || p[-1] == L'\t' || p[-1] == L'\r' || p[-1] == L'\n';
        if (!startsName || wcsncmp(p, name, nameLength) != 0 || p[nameLength] != L'=') continue;
        wchar_t quote = p[nameLength + 1];
        if (quote != L'"' && quote != L'\'') return false;
        const wchar_t* begin = p + nameLength + 2;
        const wchar_t* end = begin;
        while (end < tag.end && *end != quote) ++end;
        if (end == tag.end) return false;
        *value = {begin, end};
        return true;
    }
    return false;
}

// Decodes one entity at text (which starts with '&'); returns its length, or 0 if it is not one.
size_t DecodeEntity(const wchar_t* text, const wchar_t* end, wchar_t* decoded)
{
    struct Named {
        const wchar_t* name;
        wchar_t value;
    };
    // clang-format off
    static Named const kNamed[] = {{L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
    // clang-format on
    for (const Named& entity : kNamed) {
        size_t length = wcslen(entity.name);
        if (static_cast<size_t>(end - text) >= length && wcsncmp(text, entity.name, length) == 0) {
            *decoded = entity.value;
            return length;
        }
    }
    if (end - text < 4 || text[1] != L'#') return 0;
    bool hex = text[2] == L'x' || text[2] == L'X';
    wchar_t* stop = nullptr;
    // For &#x41; stop lands on the semicolon at index 5, which gives the letter A and length 6.
    // wcstoul knows nothing of end, hence the check that stop lies before it. Values above 0xFFFF
    // don't fit one wchar_t and count as no entity.
    unsigned long value = wcstoul(text + (hex ? 3 : 2), &stop, hex ? 16 : 10);
    if (stop >= end || *stop != L';' || value > 0xFFFF) return 0;
    *decoded = static_cast<wchar_t>(value);
    return static_cast<size_t>(stop + 1 - text);
}

// A decoded entity is not read again: &amp;lt; becomes &lt; and stays so. An ampersand that begins
// no entity is copied as it stands. One place is kept for the terminator, so size 5 takes four
// characters.
bool CopyDecoded(Span text, wchar_t* out, size_t size)
{
    size_t used = 0;
    for (const wchar_t* p = text.begin; p < text.end;) {
        if (used + 1 >= size) return false;
        size_t length = *p == L'&' ? DecodeEntity(p, text.end, &out[used]) : 0;
        if (length == 0) {
            out[used] = *p;
            length = 1;
        }
        p += length;
        ++used;
    }
    out[used] = 0;
    return true;
}

}  // namespace

bool TaskStubDllPath(wchar_t* path, size_t size)
{
    wchar_t module[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    wchar_t* slash = wcsrchr(module, L'\\');
    if (slash) slash[1] = 0;
    int written = swprintf(path, size, L"%lstaskstub.dll", module);
    return written > 0 && static_cast<size_t>(written) < size;
}

bool TaskStubRegisterMachineWide(const wchar_t* dllPath)
{
    return CallServerFunction(dllPath, "DllRegisterServer");
}

bool TaskStubUnregisterMachineWide(const wchar_t* dllPath)
{
    return CallServerFunction(dllPath, "DllUnregisterServer");
}

// True only when the registered path is this very DLL, case ignored as in Windows file names;
// another server under the CLSID gives false, as does a path too long for the buffer.
bool TaskStubIsRegisteredMachineWide(const wchar_t* dllPath)
{
    wchar_t server[MAX_PATH];
    DWORD bytes = sizeof(server);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kServerKey, nullptr, RRF_RT_REG_SZ, nullptr, server, &bytes) != ERROR_SUCCESS)
        return false;
    return _wcsicmp(server, dllPath) == 0;
}

bool TaskStubRegisterInProcess(const wchar_t* dllPath, DWORD* cookie)
{
    // The DLL stays loaded: objects it made may outlive the registration.
    HMODULE module = LoadLibraryW(dllPath);
    if (!module) return false;
    GetClassObjectFunction getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
    IUnknown* factory = nullptr;
    if (!getClassObject ||
        FAILED(getClassObject(kTaskSchedulerClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return false;
    // From here CoCreateInstance in this process gets the class from this factory without the
    // registry. COM holds its own reference until the cookie is revoked, so the local one can be
    // released at once.
    HRESULT hr = CoRegisterClassObject(kTaskSchedulerClsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, cookie);
    factory->Release();
    return SUCCEEDED(hr);
}

void TaskStubRevokeInProcess(DWORD cookie)
{
    CoRevokeClassObject(cookie);
}

// GetModuleHandleW neither loads the DLL nor adds a reference. -1 means that there was nothing to
// ask, unlike 0, which is a count.
LONG TaskStubLiveObjectsInProcess()
{
    HMODULE module = GetModuleHandleW(L"taskstub.dll");
    if (!module) return -1;
    LiveObjectsFunction live = reinterpret_cast<LiveObjectsFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "TaskStubLiveObjects")));
    return live ? live() : -1;
}

LONG LiveObjectsInFile(const wchar_t* dir)
{
    wchar_t path[MAX_PATH * 2];
    swprintf(path, MAX_PATH * 2, L"%ls\\live.txt", dir);
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    char text[16] = {};
    DWORD read = 0;
    // The buffer starts as zeros and the read leaves its last byte alone, so strtol finds a
    // terminated string; an empty file gives -1.
    bool ok = ReadFile(file, text, sizeof(text) - 1, &read, nullptr) && read > 0;
    CloseHandle(file);
    return ok ? strtol(text, nullptr, 10) : -1;
}

bool ReadTaskRecord(const wchar_t* dir, const wchar_t* name, wchar_t* xml, size_t size)
{
    return ReadRecordFile(dir, name, L".xml", xml, size);
}

bool ReadRegistrationRecord(const wchar_t* dir, const wchar_t* name, wchar_t* xml, size_t size)
{
    return ReadRecordFile(dir, name, L".call.xml", xml, size);
}

bool XmlElementText(const wchar_t* xml, const wchar_t* path, wchar_t* out, size_t size)
{
    if (size == 0) return false;
    out[0] = 0;
    Span scope = {xml, xml + wcslen(xml)};
    Span tag = {};
    const wchar_t* part = path;
    while (true) {
        // For Triggers/CalendarTrigger@id the first part ends at the slash and the second at the
        // @; id is then looked up in that element's start tag. Only the last part can name an
        // attribute.
        const wchar_t* slash = wcschr(part, L'/');
        const wchar_t* at = wcschr(part, L'@');
        const wchar_t* nameEnd = slash ? slash : (at ? at : part + wcslen(part));
        // scope goes in by value and comes back as the content found, so each part is searched for
        // inside the element before it.
        if (!FindElement(scope, part, static_cast<size_t>(nameEnd - part), &tag, &scope)) return false;
        if (slash) {
            part = slash + 1;
            continue;
        }
        if (!at) return CopyDecoded(scope, out, size);
        Span value = {};
        return FindAttribute(tag, at + 1, wcslen(at + 1), &value) && CopyDecoded(value, out, size);
    }
}
