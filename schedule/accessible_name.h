// Names of controls for screen readers, given by dynamic annotation: the name is set on the
// control's own accessible object (IAccPropServices::SetHwndPropStr) and lives with the window.
#pragma once
#include <windows.h>
#include <oleacc.h>

#include "com_ref.h"

// The annotation service, in an apartment joined for as long as the holder lives. Get() is NULL
// where the service is missing.
class AnnotationService {
public:
    AnnotationService();
    AnnotationService(const AnnotationService&) = delete;
    AnnotationService& operator=(const AnnotationService&) = delete;
    ~AnnotationService() { service_.Reset(); }  // before the apartment is left
    IAccPropServices* Get() const { return service_.Get(); }

private:
    ComApartment apartment_;
    ComRef<IAccPropServices> service_;
};

// Sets the control's accessible name through the service; false where the service is missing or
// refuses (Wine's answers E_NOTIMPL).
bool AnnotateName(const AnnotationService& service, HWND control, const wchar_t* name);
// Clears the annotated name, as the service asks of whoever annotated a window before it goes.
void ClearAnnotatedName(HWND control);
