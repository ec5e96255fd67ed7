#include "accessible_name.h"

// The accessibility annotation service and the one property given here. Written out: the
// identifiers that import libraries carry are not always these (mingw-w64's IID_IAccessible is not).
static const CLSID ACC_PROP_SERVICES_CLASS = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
static const IID ACC_PROP_SERVICES_INTERFACE = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
static const MSAAPROPID ACC_NAME_PROPERTY = {
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

AnnotationService::AnnotationService()
{
    if (SUCCEEDED(apartment_.Join()))
        CoCreateInstance(ACC_PROP_SERVICES_CLASS, NULL, CLSCTX_INPROC_SERVER, ACC_PROP_SERVICES_INTERFACE,
                         service_.PutVoid());
}

bool AnnotateName(const AnnotationService& service, HWND control, const wchar_t* name)
{
    return service.Get() && SUCCEEDED(service.Get()->SetHwndPropStr(control, (DWORD)OBJID_CLIENT, CHILDID_SELF,
                                                                    ACC_NAME_PROPERTY, name));
}

void ClearAnnotatedName(HWND control)
{
    AnnotationService service;
    if (!service.Get()) return;
    MSAAPROPID properties[] = {ACC_NAME_PROPERTY};
    service.Get()->ClearHwndProps(control, (DWORD)OBJID_CLIENT, CHILDID_SELF, properties, ARRAYSIZE(properties));
}
