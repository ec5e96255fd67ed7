// The accessibility annotation service's stand-in (tests/accprop_standin) registered in the test
// prefix's machine classes in place of the system's service for the life of the object, with its
// record cleared; the registration it replaced comes back afterwards. A registration left behind by
// a test that died is put back by the next one first.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class AnnotationStandIn {
public:
    AnnotationStandIn();
    ~AnnotationStandIn();
    AnnotationStandIn(const AnnotationStandIn&) = delete;
    AnnotationStandIn& operator=(const AnnotationStandIn&) = delete;
    bool Ok() const { return ok_; }
    // The calls recorded so far, one a line: "Set", window (hex), object id, child id, property and
    // text, or "Clear", window, object id, child id and properties, separated by tabs.
    std::vector<std::wstring> Calls() const;
    // A window's handle as the record writes it.
    static std::wstring Handle(HWND window);

private:
    std::wstring record_;
    bool ok_ = false;
};

// Puts back the service's registration that a test which died left replaced (also done by every
// AnnotationStandIn as it starts).
void RestoreAnnotationService();
