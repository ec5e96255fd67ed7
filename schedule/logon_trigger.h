// The Task Scheduler's logon trigger, ILogonTrigger, as Windows documents it. Some headers of the
// mingw-w64 toolchain lack it; where a header declares it, that declaration is used.
#pragma once
#include <windows.h>
#include <taskschd.h>

// {72DADE38-FAE4-4B3E-BAF4-5D009AF02B1C}
const IID LOGON_TRIGGER_IID = {0x72DADE38, 0xFAE4, 0x4B3E, {0xBA, 0xF4, 0x5D, 0x00, 0x9A, 0xF0, 0x2B, 0x1C}};

#ifndef __ILogonTrigger_INTERFACE_DEFINED__
#define __ILogonTrigger_INTERFACE_DEFINED__
// After the methods of ITrigger: the delay after the logon, and the user whose logon starts the task.
struct ILogonTrigger : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserId(BSTR user) = 0;
};
#endif
