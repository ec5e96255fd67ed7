// Listing and deleting in the stand-in: the folder's task collection and its enumerator, the facts
// a registered task reports from its stored XML, and the refusals a test can ask for.
#include "stub_common.h"
#include "calendar_rule.h"
#include "taskstub_client.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {

// Turns the XML records of one folder into task listings and reads single facts out of a record's
// text. ListStoredTasks takes the names from the folder, drops hidden tasks unless the flag asks
// for them, and gives the collection its own copy of the list; each enumerator copies it again, so
// later changes in the folder do not alter a listing already made. Task objects are created
// through NewListedTask as items are asked for. The Stored... functions work on XML text the
// caller already holds, and the fault lookups read their environment variable anew on each call.
HRESULT const kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Names compare as the service compares them: without regard to case.
bool NameLess(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
}

bool EndsWith(const std::wstring& text, const wchar_t* tail)
{
    size_t length = wcslen(tail);
    // The length test comes first because a shorter text would make the pointer start before the
    // string.
    return text.size() >= length && _wcsicmp(text.c_str() + text.size() - length, tail) == 0;
}

// The name of every "<name>.xml" record in the folder, ordered; the call records and live.txt are
// not tasks. Only the folder is read, as the service enumerates names without the definitions.
void ReadStoredNames(const wchar_t* dir, std::vector<std::wstring>* names)
{
    names->clear();
    // With an empty folder name the pattern would become "\*.xml" and search the root of the
    // current drive.
    if (!dir[0]) return;
    std::wstring pattern = std::wstring(dir) + L"\\*.xml";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring file = found.cFileName;
        // "Backup.call.xml" matches the search pattern too, so call records are dropped here.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || EndsWith(file, L".call.xml")) continue;
        // Cuts the four characters of ".xml": "Backup.xml" becomes "Backup".
        names->push_back(file.substr(0, file.size() - 4));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The file system promises no order; sorting makes the collection's numeric positions
    // repeatable.
    std::sort(names->begin(), names->end(), NameLess);
}

// Whether the task's stored settings hide it. Only a listing without TASK_ENUM_HIDDEN asks, and it
// reads the record for that; a record that cannot be read (gone since the folder was read) is left
// out as one that is no longer there.
bool StoredHidden(const wchar_t* dir, const std::wstring& name, bool* hidden)
{
    std::wstring xml;
    // On this path *hidden is left untouched, so a caller must test the result before it looks at
    // the flag.
    if (FAILED(ReadStoredRecord(dir, name, &xml))) return false;
    *hidden = StoredFlag(xml, L"Settings/Hidden", false);
    return true;
}

// ---- The enumerator (_NewEnum) ----------------------------------------------------------------

class TaskEnumObject : public IEnumVARIANT {
public:
    TaskEnumObject(const StubConfig& config, const std::vector<std::wstring>& names, size_t position)
        : config_(config), names_(names), position_(position)
    {
        ObjectCreated();
    }
    TaskEnumObject(const TaskEnumObject&) = delete;
    TaskEnumObject& operator=(const TaskEnumObject&) = delete;
    virtual ~TaskEnumObject() { ObjectDestroyed(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IEnumVARIANT) return E_NOINTERFACE;
        *out = static_cast<IEnumVARIANT*>(this);
        // The reference added here belongs to the caller, who gives it back through Release.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        LONG refs = InterlockedDecrement(&refs_);
        if (refs == 0) delete this;
        return refs;
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override
    {
        if (!items) return E_POINTER;
        // COM lets the caller omit the fetched count when it asks for a single item; for more, it
        // could not tell how many slots were filled.
        if (count > 1 && !fetched) return E_INVALIDARG;
        ULONG given = 0;
        while (given < count && position_ < names_.size()) {
            IRegisteredTask* task = nullptr;
            HRESULT hr = NewListedTask(config_, names_[position_], &task);
            if (FAILED(hr)) {
                // A failed call must hand out nothing, so the tasks already placed in the array
                // are released again.
                for (ULONG i = 0; i < given; ++i) VariantClear(&items[i]);
                if (fetched) *fetched = 0;
                return hr;
            }
            VariantInit(&items[given]);
            V_VT(&items[given]) = VT_DISPATCH;
            // The VARIANT takes over the reference NewListedTask handed out, hence no AddRef; the
            // caller's VariantClear releases it.
            V_DISPATCH(&items[given]) = task;
            ++given;
            ++position_;
        }
        if (fetched) *fetched = given;
        // With five names and position_ at 3, Next(4) fills two slots, sets the fetched count to 2
        // and returns S_FALSE, which ends a For Each loop.
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        // position_ never passes the number of names, so this cannot wrap. At position 3 of 5,
        // Skip(4) moves by 2 to the end and returns S_FALSE.
        size_t left = names_.size() - position_;
        position_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    // The copy continues from the current position and then moves independently of this
    // enumerator.
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override
    {
        if (!out) return E_POINTER;
        *out = new TaskEnumObject(config_, names_, position_);
        return S_OK;
    }

private:
    // Starts at 1 for whoever creates the object, so a new enumerator is handed out without
    // AddRef.
    LONG refs_ = 1;
    StubConfig config_;
    std::vector<std::wstring> names_;
    size_t position_;
};

// ---- The collection (GetTasks) ------------------------------------------------------------------

class TaskCollectionObject : public DispObject<IRegisteredTaskCollection> {
public:
    TaskCollectionObject(const StubConfig& config, const std::vector<std::wstring>& names)
        : config_(config), names_(names)
    {
    }

    HRESULT STDMETHODCALLTYPE get_Count(LONG* out) override { return GetValue(names_.size(), out); }

    // A number is a 1-based position, a text the task's name.
    HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IRegisteredTask** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        VARIANT direct;
        VariantInit(&direct);
        // Resolves a VARIANT passed by reference, as a script does with a variable, into a value
        // of its own that must be cleared.
        HRESULT hr = VariantCopyInd(&direct, &index);
        if (FAILED(hr)) return hr;
        // Text is handled before the numeric conversion, so the string "2" looks for a task of
        // that name and not for the second one.
        if (V_VT(&direct) == VT_BSTR) {
            // A null BSTR is a valid empty string. The text is copied before VariantClear frees
            // it.
            std::wstring name(V_BSTR(&direct) ? V_BSTR(&direct) : L"");
            VariantClear(&direct);
            return ItemByName(name, out);
        }
        VARIANT number;
        VariantInit(&number);
        // The type tests run before the conversion because VariantChangeType would turn an empty
        // value into 0 and could ask an object for its default property.
        bool numeric = V_VT(&direct) != VT_EMPTY && V_VT(&direct) != VT_NULL && V_VT(&direct) != VT_ERROR &&
                       V_VT(&direct) != VT_DISPATCH && V_VT(&direct) != VT_UNKNOWN &&
                       SUCCEEDED(VariantChangeType(&number, &direct, 0, VT_I4));
        VariantClear(&direct);
        if (!numeric) return E_INVALIDARG;
        LONG position = V_I4(&number);
        // With three names, 1 to 3 are valid and 3 reads names_[2]; 0 has to be refused or the
        // subtraction below would wrap.
        if (position < 1 || static_cast<size_t>(position) > names_.size()) return E_INVALIDARG;
        return NewListedTask(config_, names_[static_cast<size_t>(position) - 1], out);
    }

    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** out) override
    {
        if (!out) return E_POINTER;
        *out = new TaskEnumObject(config_, names_, 0);
        return S_OK;
    }

private:
    HRESULT ItemByName(const std::wstring& name, IRegisteredTask** out) const
    {
        // An unknown name gives "file not found", whereas a position out of range gives
        // E_INVALIDARG.
        for (const std::wstring& listed : names_)
            if (_wcsicmp(listed.c_str(), name.c_str()) == 0) return NewListedTask(config_, listed, out);
        return kNotFound;
    }

    StubConfig config_;
    std::vector<std::wstring> names_;
};

// The boundary as the local time it names: as written without a zone, the moment's local time with one.
bool ParseBoundary(const std::wstring& text, SYSTEMTIME* time)
{
    *time = SYSTEMTIME{};
    SYSTEMTIME moment = {};
    bool utc = false;
    if (!ParseBoundaryMoment(text, &moment, &utc)) return false;
    if (!utc) {
        *time = moment;
        return true;
    }
    return SystemTimeToTzSpecificLocalTime(nullptr, &moment, time) != FALSE;
}

}  // namespace

HRESULT ListStoredTasks(const StubConfig& config, LONG flags, IRegisteredTaskCollection** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // Refuses a flag value with a bit other than TASK_ENUM_HIDDEN set.
    if (flags & ~static_cast<LONG>(TASK_ENUM_HIDDEN)) return E_INVALIDARG;
    std::vector<std::wstring> stored, listed;
    ReadStoredNames(config.dir, &stored);
    // No record is opened on this path, so a task whose record cannot be read is still listed.
    if (flags & TASK_ENUM_HIDDEN) {
        *out = new TaskCollectionObject(config, stored);
        return S_OK;
    }
    bool hidden = false;
    for (const std::wstring& name : stored)
        if (StoredHidden(config.dir, name, &hidden) && !hidden) listed.push_back(name);
    *out = new TaskCollectionObject(config, listed);
    return S_OK;
}

// The variable holds "name=hex" entries parted by semicolons. For "Backup=80070005;Sync=80004005"
// and the name "sync", the first entry does not match, the second does, and 0x80004005 is
// returned. An entry without "=" is passed over, and no match gives S_OK.
static HRESULT InjectedFault(const wchar_t* variable, const std::wstring& name)
{
    wchar_t setting[512];
    DWORD length = GetEnvironmentVariableW(variable, setting, 512);
    // The length is 0 for an unset variable and at least 512 when the value does not fit; both
    // count as no fault.
    if (length == 0 || length >= 512) return S_OK;
    for (wchar_t* part = setting; *part;) {
        wchar_t* end = wcschr(part, L';');
        if (end) *end = 0;
        wchar_t* equals = wcschr(part, L'=');
        if (equals) {
            *equals = 0;
            // wcstoul is needed because failure codes have the top bit set, and wcstol would cap
            // them at 0x7FFFFFFF.
            if (_wcsicmp(part, name.c_str()) == 0) return static_cast<HRESULT>(wcstoul(equals + 1, nullptr, 16));
        }
        if (!end) break;
        part = end + 1;
    }
    return S_OK;
}

HRESULT ReadStoredRecord(const wchar_t* dir, const std::wstring& name, std::wstring* xml)
{
    std::wstring path = std::wstring(dir) + L"\\" + name + L".xml";
    if (ReadUtf16File(path.c_str(), xml)) return S_OK;
    // A task that is there but cannot be read is no missing task.
    DWORD error = GetLastError();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return kNotFound;
    // If the read left no error code, HRESULT_FROM_WIN32(0) would be S_OK and the failure would
    // look like success.
    return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED);
}

HRESULT InjectedDeleteFault(const std::wstring& name)
{
    return InjectedFault(L"TASKSTUB_DELETE_FAIL", name);
}

HRESULT InjectedReadFault(const std::wstring& name)
{
    return InjectedFault(L"TASKSTUB_READ_FAIL", name);
}

HRESULT InjectedEnableFault(const std::wstring& name)
{
    return InjectedFault(L"TASKSTUB_ENABLE_FAIL", name);
}

std::wstring StoredElement(const std::wstring& xml, const wchar_t* path)
{
    // An element's text cannot be longer than its document, so this size plus the terminator is
    // enough.
    std::vector<wchar_t> text(xml.size() + 1);
    return XmlElementText(xml.c_str(), path, text.data(), text.size()) ? text.data() : L"";
}

// The comparison is exact; a missing element, like other text, gives the fallback.
bool StoredFlag(const std::wstring& xml, const wchar_t* path, bool fallback)
{
    std::wstring value = StoredElement(xml, path);
    if (value == L"true") return true;
    if (value == L"false") return false;
    return fallback;
}

void ReadStoredExecActions(const std::wstring& xml, std::vector<StoredExec>* actions)
{
    actions->clear();
    // The tag is searched without its ">" because it may carry attributes, such as Context.
    size_t begin = xml.find(L"<Actions");
    size_t end = xml.find(L"</Actions>");
    if (begin == std::wstring::npos || end == std::wstring::npos) return;
    size_t at = begin;
    while ((at = xml.find(L"<Exec>", at)) != std::wstring::npos && at < end) {
        size_t close = xml.find(L"</Exec>", at);
        if (close == std::wstring::npos || close > end) break;
        // Each action is cut out as a small document of its own, so the paths below find its
        // values and not those of another action; 7 is the length of "</Exec>".
        std::wstring one = xml.substr(at, close + 7 - at);
        actions->push_back(StoredExec{StoredElement(one, L"Exec/Command"), StoredElement(one, L"Exec/Arguments"),
                                      StoredElement(one, L"Exec/WorkingDirectory")});
        at = close;
    }
}

TASK_STATE StoredTaskState(const std::wstring& xml)
{
    return StoredFlag(xml, L"Settings/Enabled", true) ? TASK_STATE_READY : TASK_STATE_DISABLED;
}

// Gives the earlier of the next calendar run and the time trigger's start, or 0 if the task is
// disabled or has no run ahead. At 10:00, with a calendar run tomorrow at 09:00 and a start today
// at 12:00, the answer is today at 12:00.
DATE StoredNextRunTime(const std::wstring& xml, const SYSTEMTIME& now)
{
    if (!StoredFlag(xml, L"Settings/Enabled", true)) return 0;
    FILETIME nowTime, startTime;
    SystemTimeToFileTime(&now, &nowTime);
    SYSTEMTIME next = {}, start;
    bool found = NextCalendarRunOfTask(xml, now, &next);
    // The order matters: startTime is filled only after the boundary has parsed. A start equal to
    // now no longer counts as ahead.
    if (StoredFlag(xml, L"Triggers/TimeTrigger/Enabled", true) &&
        ParseBoundary(StoredElement(xml, L"Triggers/TimeTrigger/StartBoundary"), &start) &&
        SystemTimeToFileTime(&start, &startTime) && CompareFileTime(&startTime, &nowTime) > 0) {
        FILETIME nextTime;
        // Without a calendar run, next is still all zeros and is not a date to compare with, so
        // the start is taken directly.
        if (!found || (SystemTimeToFileTime(&next, &nextTime) && CompareFileTime(&startTime, &nextTime) < 0))
            next = start;
        found = true;
    }
    DATE date = 0;
    if (found) SystemTimeToVariantTime(&next, &date);
    return date;
}
