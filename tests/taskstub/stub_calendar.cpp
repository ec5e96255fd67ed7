// The stand-in's calendar triggers: daily, weekly and monthly. The Task Scheduler type library
// registered here does not describe the weekly and monthly ones, so each object answers IDispatch
// by its own table of the documented properties, for scripts that set them by name.
#include "stub_common.h"

namespace {

// Ids 25 to 27 are shared by the three kinds, so one number means a different property on each
// kind of object. The consecutive values also serve as indexes: an id minus PROP_FIRST_OWN is the
// slot in CalendarFields::own, so PROP_SECOND_OWN (26) lands in own[1].
enum CalendarProperty {
    PROP_TYPE = 1,
    PROP_ID,
    PROP_REPETITION,
    PROP_EXECUTION_TIME_LIMIT,
    PROP_START_BOUNDARY,
    PROP_END_BOUNDARY,
    PROP_ENABLED,
    PROP_RANDOM_DELAY = 20,
    PROP_FIRST_OWN = 25,  // DaysInterval; DaysOfWeek; DaysOfMonth
    PROP_SECOND_OWN,      // WeeksInterval; MonthsOfYear
    PROP_THIRD_OWN,       // RunOnLastDayOfMonth
};

// One row of a dispatch table. The type is what Invoke converts an incoming value to and the tag
// that Load puts on the value it returns.
struct PropertyName {
    const wchar_t* name;
    DISPID id;
    VARTYPE type;
};

// Properties that every kind answers. Repetition has a row so that its name resolves to an id, but
// Invoke refuses that id.
const PropertyName kBase[] = {
    {L"Type", PROP_TYPE, VT_I4},
    {L"Id", PROP_ID, VT_BSTR},
    {L"Repetition", PROP_REPETITION, VT_DISPATCH},
    {L"ExecutionTimeLimit", PROP_EXECUTION_TIME_LIMIT, VT_BSTR},
    {L"StartBoundary", PROP_START_BOUNDARY, VT_BSTR},
    {L"EndBoundary", PROP_END_BOUNDARY, VT_BSTR},
    {L"Enabled", PROP_ENABLED, VT_BOOL},
    {L"RandomDelay", PROP_RANDOM_DELAY, VT_BSTR},
};
const PropertyName kDaily[] = {{L"DaysInterval", PROP_FIRST_OWN, VT_I2}};
const PropertyName kWeekly[] = {{L"DaysOfWeek", PROP_FIRST_OWN, VT_I2}, {L"WeeksInterval", PROP_SECOND_OWN, VT_I2}};
// DaysOfMonth needs VT_I4 because its mask goes up to LAST_DAY_OF_MONTH_BIT, the top bit of a
// LONG, which a 16-bit value cannot hold.
const PropertyName kMonthly[] = {{L"DaysOfMonth", PROP_FIRST_OWN, VT_I4},
                                 {L"MonthsOfYear", PROP_SECOND_OWN, VT_I2},
                                 {L"RunOnLastDayOfMonth", PROP_THIRD_OWN, VT_BOOL}};

// What every kind keeps; each kind reads and writes only its own part of it.
struct CalendarFields {
    std::wstring id, executionTimeLimit, startBoundary, endBoundary, randomDelay;
    VARIANT_BOOL enabled = VARIANT_TRUE;
    // Three slots fit the longest table, the monthly one; a longer table needs a larger array.
    // Shorts and VARIANT_BOOLs are widened to LONG here and narrowed again when read.
    LONG own[3] = {};  // the kind's own properties, in the order of its table
};

// IUnknown and the dispatch table for one kind; Itf is the kind's interface, which the derived
// class implements on fields_.
template <class Itf> class CalendarTriggerBase : public Itf {
public:
    // The table is kept by pointer, so it must outlive the object, and ownCount must match its
    // length because both Find loops rely on it. The interface id is passed in because the weekly
    // and monthly stub interfaces carry no uuid for __uuidof to read.
    CalendarTriggerBase(TASK_TRIGGER_TYPE2 type, REFIID iid, const PropertyName* own, size_t ownCount)
        : type_(type), iid_(iid), own_(own), ownCount_(ownCount)
    {
        ObjectCreated();
    }
    CalendarTriggerBase(const CalendarTriggerBase&) = delete;
    CalendarTriggerBase& operator=(const CalendarTriggerBase&) = delete;
    virtual ~CalendarTriggerBase() { ObjectDestroyed(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The accepted interfaces form a single inheritance chain, so one pointer serves them all.
        // For any other id the caller gets E_NOINTERFACE and a null pointer.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(ITrigger) && iid != iid_)
            return E_NOINTERFACE;
        *out = static_cast<Itf*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ no longer exists once the object has deleted
        // itself.
        LONG refs = InterlockedDecrement(&refs_);
        if (refs == 0) delete this;
        return refs;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        // Zero tells callers that there is no type information to ask for, which leaves them
        // GetIDsOfNames and Invoke. GetTypeInfo accordingly refuses every index.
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
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            // Only names[0] is a member name; later entries name arguments. With {"DaysInterval",
            // "x"} the first id becomes 25, the second stays DISPID_UNKNOWN, and the call as a
            // whole returns DISP_E_UNKNOWNNAME.
            const PropertyName* found = i == 0 && names[i] ? Find(names[i]) : nullptr;
            if (found) ids[i] = found->id;
            if (!found) hr = DISP_E_UNKNOWNNAME;  // no property takes named arguments
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT* argError) override
    {
        // The lookup covers only the base table and this kind's own one, so id 26 is unknown to a
        // daily trigger though the other two kinds have it.
        const PropertyName* property = Find(id);
        if (!property || property->id == PROP_REPETITION) return DISP_E_MEMBERNOTFOUND;  // not kept
        // Assignment by value and by reference are handled alike, and both need exactly one
        // argument.
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            if (property->id == PROP_TYPE) return DISP_E_MEMBERNOTFOUND;  // read-only
            // The conversion goes into a local copy, so the caller's argument stays unchanged. A
            // VT_I4 of 3 given to DaysInterval becomes a VT_I2 of 3, while 70000 does not fit and
            // is reported as a type mismatch on argument 0.
            VARIANT converted;
            VariantInit(&converted);
            if (FAILED(VariantChangeType(&converted, &params->rgvarg[0], 0, property->type))) {
                if (argError) *argError = 0;
                return DISP_E_TYPEMISMATCH;
            }
            Store(property, converted);
            // This must follow Store: it frees the converted BSTR, which Store has by then copied
            // into a std::wstring.
            VariantClear(&converted);
            return S_OK;
        }
        // Script engines may send the method flag along with the get flag, because a plain read
        // looks like a call without arguments, so either one is enough.
        if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
        if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        if (!result) return S_OK;
        // The caller's VARIANT may be uninitialised, so it is set to empty without freeing
        // anything it seems to hold.
        VariantInit(result);
        return Load(property, result);
    }

    // These are the vtable entries for callers that do not go through Invoke. The RandomDelay pair
    // below is marked override, so it compiles only if Itf declares both of its methods.
    HRESULT STDMETHODCALLTYPE get_Type(TASK_TRIGGER_TYPE2* out) override { return GetValue(type_, out); }
    STUB_TEXT_PROPERTY(Id, fields_.id)
    STUB_NOTIMPL(get_Repetition, IRepetitionPattern**)
    STUB_NOTIMPL(put_Repetition, IRepetitionPattern*)
    STUB_TEXT_PROPERTY(ExecutionTimeLimit, fields_.executionTimeLimit)
    STUB_TEXT_PROPERTY(StartBoundary, fields_.startBoundary)
    STUB_TEXT_PROPERTY(EndBoundary, fields_.endBoundary)
    STUB_VALUE_PROPERTY(Enabled, VARIANT_BOOL, fields_.enabled)
    STUB_TEXT_PROPERTY(RandomDelay, fields_.randomDelay)

protected:
    // Both the vtable methods and Invoke work on this one copy, so a value set by one route is
    // read back by the other.
    CalendarFields fields_;

private:
    const PropertyName* Find(const wchar_t* name) const
    {
        // The comparison ignores case, as scripts expect of member names: "daysinterval" finds
        // DaysInterval.
        for (const PropertyName& p : kBase)
            if (lstrcmpiW(name, p.name) == 0) return &p;
        for (size_t i = 0; i < ownCount_; ++i)
            if (lstrcmpiW(name, own_[i].name) == 0) return &own_[i];
        return nullptr;
    }
    const PropertyName* Find(DISPID id) const
    {
        for (const PropertyName& p : kBase)
            if (p.id == id) return &p;
        for (size_t i = 0; i < ownCount_; ++i)
            if (own_[i].id == id) return &own_[i];
        return nullptr;
    }
    // A null result means that the property is not text; Store and Load use that to choose their
    // branch.
    std::wstring* TextField(DISPID id)
    {
        switch (id) {
        case PROP_ID:
            return &fields_.id;
        case PROP_EXECUTION_TIME_LIMIT:
            return &fields_.executionTimeLimit;
        case PROP_START_BOUNDARY:
            return &fields_.startBoundary;
        case PROP_END_BOUNDARY:
            return &fields_.endBoundary;
        case PROP_RANDOM_DELAY:
            return &fields_.randomDelay;
        default:
            return nullptr;
        }
    }
    // The value must already have the property's table type, because the V_ macros read the union
    // without checking its tag. A null BSTR is stored as empty text.
    void Store(const PropertyName* property, VARIANT& value)
    {
        if (std::wstring* text = TextField(property->id)) {
            PutText(text, V_BSTR(&value));
        } else if (property->id == PROP_ENABLED) {
            fields_.enabled = V_BOOL(&value);
        } else {
            // The index is valid only for a kind's own ids. Invoke has already turned away Type
            // and Repetition, whose ids would give a negative index.
            LONG* own = &fields_.own[property->id - PROP_FIRST_OWN];
            *own = property->type == VT_I2 ? V_I2(&value) : property->type == VT_BOOL ? V_BOOL(&value) : V_I4(&value);
        }
    }
    HRESULT Load(const PropertyName* property, VARIANT* result)
    {
        if (std::wstring* text = TextField(property->id)) {
            // The returned BSTR is a fresh copy that the caller frees. If the allocation fails,
            // the result holds a null BSTR and the call returns E_OUTOFMEMORY.
            V_VT(result) = VT_BSTR;
            return GetText(*text, &V_BSTR(result));
        }
        // The tag has to agree with the union member filled in below, so a new table type needs
        // its own branch here and in Store.
        V_VT(result) = property->type;
        if (property->id == PROP_TYPE)
            V_I4(result) = type_;
        else if (property->id == PROP_ENABLED)
            V_BOOL(result) = fields_.enabled;
        else if (property->type == VT_I2)
            V_I2(result) = static_cast<SHORT>(fields_.own[property->id - PROP_FIRST_OWN]);
        else if (property->type == VT_BOOL)
            V_BOOL(result) = static_cast<VARIANT_BOOL>(fields_.own[property->id - PROP_FIRST_OWN]);
        else
            V_I4(result) = fields_.own[property->id - PROP_FIRST_OWN];
        return S_OK;
    }

    // The first reference belongs to whoever creates the object, so NewCalendarTrigger adds none.
    LONG refs_ = 1;
    TASK_TRIGGER_TYPE2 type_;
    IID iid_;
    const PropertyName* own_;
    size_t ownCount_;
};

// A new daily trigger runs every day; the other kinds name no day until one is set.
class DailyTriggerObject : public CalendarTriggerBase<IDailyTrigger> {
public:
    DailyTriggerObject() : CalendarTriggerBase(TASK_TRIGGER_DAILY, __uuidof(IDailyTrigger), kDaily, 1)
    {
        fields_.own[0] = 1;
    }
    HRESULT STDMETHODCALLTYPE get_DaysInterval(short* out) override { return GetValue(fields_.own[0], out); }
    HRESULT STDMETHODCALLTYPE put_DaysInterval(short in) override
    {
        fields_.own[0] = in;
        return S_OK;
    }
};

class WeeklyTriggerObject : public CalendarTriggerBase<WeeklyTriggerStubItf> {
public:
    WeeklyTriggerObject() : CalendarTriggerBase(TASK_TRIGGER_WEEKLY, IID_WEEKLY_TRIGGER_STUB, kWeekly, 2)
    {
        // WeeksInterval starts at 1, while DaysOfWeek in own[0] keeps its zero.
        fields_.own[1] = 1;
    }
    HRESULT STDMETHODCALLTYPE get_DaysOfWeek(short* out) override { return GetValue(fields_.own[0], out); }
    HRESULT STDMETHODCALLTYPE put_DaysOfWeek(short in) override
    {
        fields_.own[0] = in;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WeeksInterval(short* out) override { return GetValue(fields_.own[1], out); }
    HRESULT STDMETHODCALLTYPE put_WeeksInterval(short in) override
    {
        fields_.own[1] = in;
        return S_OK;
    }
};

class MonthlyTriggerObject : public CalendarTriggerBase<MonthlyTriggerStubItf> {
public:
    MonthlyTriggerObject() : CalendarTriggerBase(TASK_TRIGGER_MONTHLY, IID_MONTHLY_TRIGGER_STUB, kMonthly, 3) {}
    HRESULT STDMETHODCALLTYPE get_DaysOfMonth(LONG* out) override { return GetValue(fields_.own[0], out); }
    HRESULT STDMETHODCALLTYPE put_DaysOfMonth(LONG in) override
    {
        // The mask is kept as given. With LAST_DAY_OF_MONTH_BIT set the LONG is negative, and it
        // reads back unchanged.
        fields_.own[0] = in;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_MonthsOfYear(short* out) override { return GetValue(fields_.own[1], out); }
    HRESULT STDMETHODCALLTYPE put_MonthsOfYear(short in) override
    {
        fields_.own[1] = in;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_RunOnLastDayOfMonth(VARIANT_BOOL* out) override
    {
        return GetValue(fields_.own[2], out);
    }
    HRESULT STDMETHODCALLTYPE put_RunOnLastDayOfMonth(VARIANT_BOOL in) override
    {
        // VARIANT_TRUE is -1 and survives the trip through LONG. This flag is separate from the
        // highest bit of DaysOfMonth: setting one does not change the other.
        fields_.own[2] = in;
        return S_OK;
    }
};

}  // namespace

// The caller owns the one reference on the returned object and must release it. Any type other
// than these three gives null.
ITrigger* NewCalendarTrigger(TASK_TRIGGER_TYPE2 type)
{
    switch (type) {
    case TASK_TRIGGER_DAILY:
        return new DailyTriggerObject;
    case TASK_TRIGGER_WEEKLY:
        return new WeeklyTriggerObject;
    case TASK_TRIGGER_MONTHLY:
        return new MonthlyTriggerObject;
    default:
        return nullptr;
    }
}
