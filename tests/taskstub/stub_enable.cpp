// Enabling and disabling a registered task (IRegisteredTask::put_Enabled), as the service does it:
// the change is saved into the stored task at once, as its Settings/Enabled.
#include "stub_common.h"

static const wchar_t SETTINGS_END[] = L"</Settings>";

// The task's XML with Settings/Enabled set; false when it has no settings to hold it.
static bool WithEnabled(std::wstring* xml, bool enabled)
{
    const std::wstring value = enabled ? L"true" : L"false";
    size_t begin = xml->find(L"<Settings");
    size_t end = xml->find(SETTINGS_END);
    if (begin == std::wstring::npos || end == std::wstring::npos || end < begin) return false;
    size_t open = xml->find(L"<Enabled>", begin);
    size_t close = open == std::wstring::npos ? std::wstring::npos : xml->find(L"</Enabled>", open);
    // Only the settings' own element: a trigger's Enabled lies outside them.
    if (open != std::wstring::npos && close != std::wstring::npos && close < end) {
        open += 9;
        xml->replace(open, close - open, value);
        return true;
    }
    xml->insert(end, L"<Enabled>" + value + L"</Enabled>");
    return true;
}

HRESULT SetStoredTaskEnabled(const wchar_t* dir, const std::wstring& name, bool enabled)
{
    std::wstring xml;
    HRESULT hr = ReadStoredRecord(dir, name, &xml);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = InjectedEnableFault(name))) return hr;
    if (!WithEnabled(&xml, enabled)) return SCHED_E_MISSINGNODE_STUB;
    std::wstring path = std::wstring(dir) + L"\\" + name + L".xml";
    return WriteUtf16File(path.c_str(), xml) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}
