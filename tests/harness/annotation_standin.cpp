#include "annotation_standin.h"

#include "task_records.h"
#include "ui.h"

namespace {

const wchar_t SERVER_KEY[] = L"Software\\Classes\\CLSID\\{B5F8350B-0548-48B1-A6EE-88BD00B4A5E7}\\InprocServer32";
// Where the replaced registration waits while the stand-in is in its place.
const wchar_t SAVED_KEY[] = L"Software\\Orvanta Tests\\AccPropServices";

// One registry value as raw bytes with its type, so that it can be written back unchanged whatever
// its type is.
struct Value {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// A missing key and a key without values both give an empty list; *exists tells them apart.
std::vector<Value> ReadValues(const wchar_t* path, bool* exists)
{
    std::vector<Value> values;
    HKEY key = NULL;
    *exists = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (!*exists) return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        // RegEnumValueW overwrites both lengths with the sizes it found, so they are set to the
        // full buffers again for each value.
        DWORD nameLength = 256;
        BYTE data[2048] = {};
        DWORD size = sizeof(data);
        Value value;
        if (RegEnumValueW(key, index, name, &nameLength, NULL, &value.type, data, &size) != ERROR_SUCCESS) break;
        value.name = name;
        value.data.assign(data, data + size);
        values.push_back(value);
    }
    RegCloseKey(key);
    return values;
}

// Replaces the whole key, so values that are not in the list do not survive. After a failed write
// it still tries the others, then returns false.
bool WriteValues(const wchar_t* path, const std::vector<Value>& values)
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, path);
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const Value& v : values)
        ok = RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), (DWORD)v.data.size()) == ERROR_SUCCESS && ok;
    RegCloseKey(key);
    return ok;
}

Value Text(const wchar_t* name, const std::wstring& text)
{
    Value v;
    v.name = name;
    v.type = REG_SZ;
    const BYTE* bytes = (const BYTE*)text.c_str();
    // The stored size includes the terminating null: "Both" takes (4 + 1) * 2 = 10 bytes.
    v.data.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
    return v;
}

}  // namespace

void RestoreAnnotationService()
{
    bool saved = false;
    std::vector<Value> values = ReadValues(SAVED_KEY, &saved);
    if (!saved) return;
    // The saved key holds the replaced values and one marker: whether there was a key at all.
    bool hadKey = false;
    // The marker is left out here, or it would end up in the real registration.
    std::vector<Value> server;
    for (const Value& v : values) {
        if (v.name == L"(orvanta: key existed)")
            hadKey = true;
        else
            server.push_back(v);
    }
    if (hadKey)
        WriteValues(SERVER_KEY, server);
    else
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, SERVER_KEY);
    // Deleted last: if the program dies during the restore, the saved values are still there for
    // the next attempt.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, SAVED_KEY);
}

// Every test program puts the service back as it starts, so that a test killed with the stand-in in
// place leaves no other test with it.
[[maybe_unused]] static const bool serviceRestored = (RestoreAnnotationService(), true);

AnnotationStandIn::AnnotationStandIn()
{
    RestoreAnnotationService();
    bool exists = false;
    std::vector<Value> saved = ReadValues(SERVER_KEY, &exists);
    if (exists) saved.push_back(Text(L"(orvanta: key existed)", L""));
    if (!WriteValues(SAVED_KEY, saved)) return;
    record_ = ui::MakeTempFolder(L"annotations") + L"calls.txt";
    SetEnvironmentVariableW(L"ACCPROP_STANDIN_RECORD", record_.c_str());
    ok_ = WriteValues(SERVER_KEY,
                      {Text(L"", ui::TestFolder() + L"accprop_standin.dll"), Text(L"ThreadingModel", L"Both")});
}

AnnotationStandIn::~AnnotationStandIn()
{
    RestoreAnnotationService();
    SetEnvironmentVariableW(L"ACCPROP_STANDIN_RECORD", NULL);
    // The record path is empty when the constructor stopped early; otherwise everything before its
    // last backslash is the temporary folder.
    if (!record_.empty()) ui::RemoveTree(record_.substr(0, record_.rfind(L'\\')));
}

std::vector<std::wstring> AnnotationStandIn::Calls() const
{
    return ReadCalls(record_);
}

// Fills the buffer from its end, lowest digit first, without leading zeros: 0x1A2 gives 2, A, 1
// and reads "1A2". The loop runs at least once, so a null handle gives "0".
std::wstring AnnotationStandIn::Handle(HWND window)
{
    ULONG_PTR value = (ULONG_PTR)window;
    wchar_t text[20];
    int at = 19;
    text[at] = L'\0';
    do {
        text[--at] = L"0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value);
    return text + at;
}
