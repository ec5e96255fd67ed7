// Test-only stand-in for the accessibility annotation service (CLSID_AccPropServices, an in-process
// COM server), registered in the test prefix's machine classes for the tests that need it (Wine's
// own service answers E_NOTIMPL to every annotation). It takes annotations of windows as the
// service does, with its checks, and records each one, so that a test can read what a program
// annotated: one UTF-16 line per call appended to the file ACCPROP_STANDIN_RECORD names,
//   Set <tab> window (hex) <tab> object id <tab> child id <tab> property <tab> text
//   Clear <tab> window (hex) <tab> object id <tab> child id <tab> property [<tab> property ...]
// The annotations of a window live in a window property of its own, as the service keeps them, and
// a clear of a property never set succeeds, as the service's does. What a program cannot reach
// through a window handle (identity strings, menus, property servers) answers E_NOTIMPL here.
#include <initguid.h>

#include <windows.h>
#include <oleacc.h>

#include <string>

namespace {

LONG liveObjects = 0;

struct PropertyName {
    const GUID* id;
    const wchar_t* name;
    VARTYPE type;  // what a value of the property must be
};

// The properties that take a text, and those that take a number.
const PropertyName PROPERTIES[] = {
    {&PROPID_ACC_NAME, L"Name", VT_BSTR},
    {&PROPID_ACC_VALUE, L"Value", VT_BSTR},
    {&PROPID_ACC_DESCRIPTION, L"Description", VT_BSTR},
    {&PROPID_ACC_HELP, L"Help", VT_BSTR},
    {&PROPID_ACC_KEYBOARDSHORTCUT, L"KeyboardShortcut", VT_BSTR},
    {&PROPID_ACC_DEFAULTACTION, L"DefaultAction", VT_BSTR},
    {&PROPID_ACC_ROLE, L"Role", VT_I4},
    {&PROPID_ACC_STATE, L"State", VT_I4},
    {&PROPID_ACC_FOCUS, L"Focus", VT_I4},
    {&PROPID_ACC_SELECTION, L"Selection", VT_I4},
};

const PropertyName* FindProperty(const GUID& id)
{
    for (const PropertyName& p : PROPERTIES)
        if (IsEqualGUID(*p.id, id)) return &p;
    return NULL;
}

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length && length < 1024 ? value : L"";
}

void Record(const std::wstring& line)
{
    std::wstring path = Environment(L"ACCPROP_STANDIN_RECORD");
    if (path.empty()) return;
    std::wstring whole = line + L"\r\n";
    HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, whole.c_str(), (DWORD)(whole.size() * sizeof(wchar_t)), &written, NULL);
    CloseHandle(file);
}

std::wstring Hex(ULONG_PTR value)
{
    wchar_t text[20];
    int at = 19;
    text[at] = L'\0';
    do {
        text[--at] = L"0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value);
    return text + at;
}

std::wstring Target(HWND window, DWORD object, DWORD child)
{
    return Hex((ULONG_PTR)window) + L"\t" + std::to_wstring((int)object) + L"\t" + std::to_wstring((int)child);
}

// The window property that holds how many annotations the window carries.
const wchar_t COUNT_PROPERTY[] = L"AccPropStandInAnnotations";

class Services : public IAccPropServices {
public:
    Services() { InterlockedIncrement(&liveObjects); }
    virtual ~Services() { InterlockedDecrement(&liveObjects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = NULL;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IAccPropServices)) return E_NOINTERFACE;
        *object = static_cast<IAccPropServices*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return (ULONG)left;
    }

    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND window, DWORD object, DWORD child, MSAAPROPID property,
                                          VARIANT value) override
    {
        const PropertyName* known = FindProperty(property);
        if (!IsWindow(window) || !known || value.vt != known->type) return E_INVALIDARG;
        if (known->type == VT_BSTR && !value.bstrVal) return E_INVALIDARG;
        std::wstring text = known->type == VT_BSTR ? std::wstring(value.bstrVal) : std::to_wstring(value.lVal);
        Record(L"Set\t" + Target(window, object, child) + L"\t" + known->name + L"\t" + text);
        SetPropW(window, COUNT_PROPERTY, (HANDLE)((ULONG_PTR)GetPropW(window, COUNT_PROPERTY) + 1));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND window, DWORD object, DWORD child, MSAAPROPID property,
                                             LPCWSTR text) override
    {
        const PropertyName* known = FindProperty(property);
        if (!text || !known || known->type != VT_BSTR) return E_INVALIDARG;
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text);
        if (!value.bstrVal) return E_OUTOFMEMORY;
        HRESULT hr = SetHwndProp(window, object, child, property, value);
        VariantClear(&value);
        return hr;
    }

    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND window, DWORD object, DWORD child, const MSAAPROPID* properties,
                                             int count) override
    {
        if (!IsWindow(window) || !properties || count <= 0) return E_INVALIDARG;
        std::wstring line = L"Clear\t" + Target(window, object, child);
        for (int i = 0; i < count; ++i) {
            const PropertyName* known = FindProperty(properties[i]);
            if (!known) return E_INVALIDARG;
            line += L"\t" + std::wstring(known->name);
        }
        Record(line);
        RemovePropW(window, COUNT_PROPERTY);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                            AnnoScope) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                AnnoScope) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                 AnnoScope) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override
    {
        return E_NOTIMPL;
    }

private:
    LONG references_ = 1;
};

class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = NULL;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = NULL;
        if (outer) return CLASS_E_NOAGGREGATION;
        Services* services = new Services();
        HRESULT hr = services->QueryInterface(iid, object);
        services->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&liveObjects);
        else
            InterlockedDecrement(&liveObjects);
        return S_OK;
    }
};

Factory factory;

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = NULL;
    if (!IsEqualCLSID(clsid, CLSID_AccPropServices)) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow()
{
    return liveObjects == 0 ? S_OK : S_FALSE;
}
