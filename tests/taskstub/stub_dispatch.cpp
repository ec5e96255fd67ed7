// IDispatch support through the system's Task Scheduler type library.
#include "stub_common.h"

namespace {

// Size of the argument array that InvokeThroughTypeInfo keeps on the stack; calls that would need
// more are passed on without padding.
UINT const kMaxArguments = 16;

// A caller may set both flags, and then either kind matches. Property puts never match.
bool MatchesInvokeKind(INVOKEKIND kind, WORD flags)
{
    return ((flags & DISPATCH_METHOD) && kind == INVOKE_FUNC) ||
           ((flags & DISPATCH_PROPERTYGET) && kind == INVOKE_PROPERTYGET);
}

UINT CountInParameters(const FUNCDESC* function)
{
    UINT count = 0;
    for (SHORT i = 0; i < function->cParams; ++i) {
        // The return value is left out because DispInvoke delivers it through the result VARIANT,
        // not as an argument.
        if (!(function->lprgelemdescParam[i].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) ++count;
    }
    return count;
}

bool FindOwnParameterCount(ITypeInfo* info, const TYPEATTR* attr, DISPID id, WORD flags, UINT* count)
{
    bool found = false;
    // The loop stops through its condition rather than a break, so each description obtained is
    // also released. When nothing matches, count is left untouched.
    for (WORD i = 0; i < attr->cFuncs && !found; ++i) {
        FUNCDESC* function = nullptr;
        if (FAILED(info->GetFuncDesc(i, &function))) continue;
        if (function->memid == id && MatchesInvokeKind(function->invkind, flags)) {
            *count = CountInParameters(function);
            found = true;
        }
        info->ReleaseFuncDesc(function);
    }
    return found;
}

// Looks in the interface and then in the interfaces it derives from.
bool FindParameterCount(ITypeInfo* info, DISPID id, WORD flags, UINT* count)
{
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return false;
    bool found = FindOwnParameterCount(info, attr, id, flags, count);
    // Copied out first because attr is invalid after its release.
    WORD baseCount = attr->cImplTypes;
    info->ReleaseTypeAttr(attr);
    if (found || baseCount == 0) return found;
    HREFTYPE baseRef = 0;
    ComRef<ITypeInfo> base;
    if (FAILED(info->GetRefTypeOfImplType(0, &baseRef)) || FAILED(info->GetRefTypeInfo(baseRef, base.Put())))
        return false;
    // The recursion ends at an interface without a base, or as soon as one lookup fails.
    return FindParameterCount(base.Get(), id, flags, count);
}

bool IsDispatchView(ITypeInfo* info)
{
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return false;
    bool dispatch = attr->typekind == TKIND_DISPATCH;
    info->ReleaseTypeAttr(attr);
    return dispatch;
}

}  // namespace

HRESULT LoadInterfaceTypeInfo(REFIID iid, ITypeInfo** out)
{
    *out = nullptr;
    ComRef<ITypeLib> library;
    HRESULT hr = LoadRegTypeLib(LIBID_TaskStubScheduler, 1, 0, LOCALE_NEUTRAL, library.Put());
    if (FAILED(hr)) return hr;
    ComRef<ITypeInfo> info;
    hr = library->GetTypeInfoOfGuid(iid, info.Put());
    if (FAILED(hr)) return hr;
    // A dual interface may come back as its dispatch view; DispInvoke calls through the vtable view.
    if (IsDispatchView(info.Get())) {
        HREFTYPE vtableRef = 0;
        ComRef<ITypeInfo> vtable;
        // Index -1 asks a dual interface's dispatch view for its vtable counterpart. If there is
        // none, the view already found is returned instead.
        if (SUCCEEDED(info->GetRefTypeOfImplType(-1, &vtableRef)) &&
            SUCCEEDED(info->GetRefTypeInfo(vtableRef, vtable.Put())))
            return vtable.CopyTo(out);
    }
    return info.CopyTo(out);
}

HRESULT InvokeThroughTypeInfo(void* object, ITypeInfo* info, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excep, UINT* argError)
{
    UINT expected = 0;
    // Calls with named arguments are left alone, because padding would shift the positions that
    // the names refer to.
    bool pad = params && params->cNamedArgs == 0 && !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) &&
               FindParameterCount(info, id, flags, &expected) && expected > params->cArgs && expected <= kMaxArguments;
    if (!pad) return DispInvoke(object, info, id, flags, params, result, excep, argError);

    // rgvarg holds the arguments last first, so the omitted trailing ones go in front.
    UINT missing = expected - params->cArgs;
    // The copies are shallow and are not cleared afterwards; strings and objects in them still
    // belong to the caller.
    VARIANT arguments[kMaxArguments];
    for (UINT i = 0; i < missing; ++i) {
        VariantInit(&arguments[i]);
        // An error VARIANT with this code is the Automation convention for an omitted optional
        // argument.
        V_VT(&arguments[i]) = VT_ERROR;
        V_ERROR(&arguments[i]) = DISP_E_PARAMNOTFOUND;
    }
    // With four parameters and the call f(A, B), rgvarg is {B, A} and missing is 2, so the padded
    // array is {omitted, omitted, B, A}.
    for (UINT i = 0; i < params->cArgs; ++i) arguments[missing + i] = params->rgvarg[i];
    DISPPARAMS padded = {arguments, nullptr, expected, 0};
    HRESULT hr = DispInvoke(object, info, id, flags, &padded, result, excep, argError);
    // Translates the index back to the caller's array: in that example a mismatch at 3 is reported
    // as 1, which is A.
    if (hr == DISP_E_TYPEMISMATCH && argError && *argError >= missing) *argError -= missing;
    return hr;
}
