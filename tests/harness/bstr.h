// A BSTR that lives for one call: what the tests, the stand-ins and the PowerShell launcher pass to
// the Task Scheduler's interfaces.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

class Bstr {
public:
    // A NULL text gives a NULL BSTR, which the interfaces read as the empty text.
    explicit Bstr(const wchar_t* text) : b_(text ? SysAllocString(text) : nullptr) {}
    // Keeps the whole text, embedded NULs included.
    explicit Bstr(const std::wstring& text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(b_); }
    operator BSTR() const { return b_; }

private:
    BSTR b_;
};
