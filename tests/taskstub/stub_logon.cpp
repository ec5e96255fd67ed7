// The stand-in's logon trigger. The Task Scheduler type library registered here has no
// ILogonTrigger, so the object answers IDispatch by its own table of the documented properties,
// for scripts that set them by name (VBScript's "logonTrigger.UserId = ...").
#include "stub_common.h"

namespace {

// Offers one logon trigger both through its interface methods and by property name through
// IDispatch, with both ways working on the same fields. A name goes to GetIDsOfNames, which finds
// its id in kProperties; the caller passes that id to Invoke, which hands it to Put or Get.
// TextField maps the ids of text properties to their strings for both directions, so a new text
// property needs an id, a table entry and a case there. NewLogonTrigger returns the object with
// one reference, which the caller owns.
enum LogonProperty {
    PROP_TYPE = 1,
    PROP_ID,
    PROP_REPETITION,
    PROP_EXECUTION_TIME_LIMIT,
    PROP_START_BOUNDARY,
    PROP_END_BOUNDARY,
    PROP_ENABLED,
    PROP_DELAY = 20,
    PROP_USER_ID,
};

// Searched from the top by name, so the order of entries carries no meaning; the ids are what
// Invoke receives later.
const struct {
    const wchar_t* name;
    DISPID id;
} kProperties[] = {
    {L"Type", PROP_TYPE},
    {L"Id", PROP_ID},
    {L"Repetition", PROP_REPETITION},
    {L"ExecutionTimeLimit", PROP_EXECUTION_TIME_LIMIT},
    {L"StartBoundary", PROP_START_BOUNDARY},
    {L"EndBoundary", PROP_END_BOUNDARY},
    {L"Enabled", PROP_ENABLED},
    {L"Delay", PROP_DELAY},
    {L"UserId", PROP_USER_ID},
};

class LogonTriggerObject : public LogonTriggerStubItf {
public:
    LogonTriggerObject() { ObjectCreated(); }
    LogonTriggerObject(const LogonTriggerObject&) = delete;
    LogonTriggerObject& operator=(const LogonTriggerObject&) = delete;
    virtual ~LogonTriggerObject() { ObjectDestroyed(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // One pointer serves these four interfaces, which holds only as long as
        // LogonTriggerStubItf derives from ITrigger in a single line.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(ITrigger) && iid != IID_LOGON_TRIGGER_STUB)
            return E_NOINTERFACE;
        *out = static_cast<LogonTriggerStubItf*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG refs = InterlockedDecrement(&refs_);
        if (refs == 0) delete this;
        return refs;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        // A count of 0 tells callers there is no type information, which leaves them GetIDsOfNames
        // to find the properties.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override
    {
        if (out) *out = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        HRESULT hr = S_OK;
        // The first name is the member and the rest are argument names. {"UserId", "x"} yields the
        // ids 21 and DISPID_UNKNOWN and returns DISP_E_UNKNOWNNAME.
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i > 0) {
                hr = DISP_E_UNKNOWNNAME;  // no property takes named arguments
                continue;
            }
            // Case is ignored because VBScript names are not case-sensitive.
            for (const auto& property : kProperties)
                if (names[i] && lstrcmpiW(names[i], property.name) == 0) ids[i] = property.id;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT* argError) override
    {
        // Assignments are recognised first; the new value is their single argument, at index 0 of
        // rgvarg, which is also the index reported on a type mismatch.
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            HRESULT hr = Put(id, params->rgvarg[0]);
            if (hr == DISP_E_TYPEMISMATCH && argError) *argError = 0;
            return hr;
        }
        // DISPATCH_METHOD is accepted for reading because a script engine cannot tell a property
        // from a method without arguments and asks for both at once.
        if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
        if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        // A caller that wants no result gets S_OK without the id being looked at.
        if (!result) return S_OK;
        VariantInit(result);
        return Get(id, result);
    }

    HRESULT STDMETHODCALLTYPE get_Type(TASK_TRIGGER_TYPE2* out) override { return GetValue(TASK_TRIGGER_LOGON, out); }
    STUB_TEXT_PROPERTY(Id, id_)
    STUB_NOTIMPL(get_Repetition, IRepetitionPattern**)
    STUB_NOTIMPL(put_Repetition, IRepetitionPattern*)
    STUB_TEXT_PROPERTY(ExecutionTimeLimit, executionTimeLimit_)
    STUB_TEXT_PROPERTY(StartBoundary, startBoundary_)
    STUB_TEXT_PROPERTY(EndBoundary, endBoundary_)
    STUB_VALUE_PROPERTY(Enabled, VARIANT_BOOL, enabled_)
    STUB_TEXT_PROPERTY(Delay, delay_)
    STUB_TEXT_PROPERTY(UserId, userId_)

private:
    // Returns null for an id that is not a text property; Put and Get then go on to the other
    // kinds.
    std::wstring* TextField(DISPID id)
    {
        switch (id) {
        case PROP_ID:
            return &id_;
        case PROP_EXECUTION_TIME_LIMIT:
            return &executionTimeLimit_;
        case PROP_START_BOUNDARY:
            return &startBoundary_;
        case PROP_END_BOUNDARY:
            return &endBoundary_;
        case PROP_DELAY:
            return &delay_;
        case PROP_USER_ID:
            return &userId_;
        default:
            return nullptr;
        }
    }

    HRESULT Put(DISPID id, VARIANT& value)
    {
        VARIANT converted;
        VariantInit(&converted);
        std::wstring* text = TextField(id);
        if (text) {
            // Converts into a separate VARIANT, so the caller's value stays as it was and a number
            // assigned to a text property is kept as its text.
            if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
            PutText(text, V_BSTR(&converted));
        } else if (id == PROP_ENABLED) {
            // The conversion makes a nonzero number VARIANT_TRUE, so a 1 from a script is stored
            // as -1.
            if (FAILED(VariantChangeType(&converted, &value, 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
            enabled_ = V_BOOL(&converted);
        } else {
            return DISP_E_MEMBERNOTFOUND;  // Type is read-only; Repetition is not kept by the stand-in
        }
        // Frees the converted BSTR; the property holds its own copy in a std::wstring.
        VariantClear(&converted);
        return S_OK;
    }

    HRESULT Get(DISPID id, VARIANT* result)
    {
        std::wstring* text = TextField(id);
        if (text) {
            V_VT(result) = VT_BSTR;
            return GetText(*text, &V_BSTR(result));
        }
        if (id == PROP_ENABLED) {
            V_VT(result) = VT_BOOL;
            V_BOOL(result) = enabled_;
            return S_OK;
        }
        if (id == PROP_TYPE) {
            // Automation carries enumeration values as plain integers, hence VT_I4.
            V_VT(result) = VT_I4;
            V_I4(result) = TASK_TRIGGER_LOGON;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    // The creator's reference, which NewLogonTrigger passes on.
    LONG refs_ = 1;
    std::wstring id_, executionTimeLimit_, startBoundary_, endBoundary_, delay_, userId_;
    VARIANT_BOOL enabled_ = VARIANT_TRUE;
};

}  // namespace

ITrigger* NewLogonTrigger()
{
    return new LogonTriggerObject;
}
