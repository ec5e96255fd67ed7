// Small owners for COM resources and the apartment: the release of each is tied to the scope
// that obtained it.
#pragma once
#include <windows.h>
#include <oleauto.h>

// One COM interface pointer, released when the holder is reset or goes out of scope.
template <class T> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }
    void Reset()
    {
        if (p_) {
            p_->Release();
            p_ = NULL;
        }
    }
    T** Put()
    {
        Reset();
        return &p_;
    }  // always empty before an out-parameter
    void** PutVoid() { return (void**)Put(); }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != NULL; }

private:
    T* p_ = NULL;
};

// One BSTR made from a text for the duration of a call; NULL when the allocation failed.
class BstrRef {
public:
    explicit BstrRef(const wchar_t* text) : b_(SysAllocString(text)) {}
    BstrRef(const BstrRef&) = delete;
    BstrRef& operator=(const BstrRef&) = delete;
    ~BstrRef() { SysFreeString(b_); }
    BSTR Get() const { return b_; }

private:
    BSTR b_;
};

// A text property read through its getter into a BSTR that the caller's holder frees.
class BstrOut {
public:
    BstrOut() = default;
    BstrOut(const BstrOut&) = delete;
    BstrOut& operator=(const BstrOut&) = delete;
    ~BstrOut() { SysFreeString(b_); }
    BSTR* Put()
    {
        SysFreeString(b_);
        b_ = NULL;
        return &b_;
    }
    BSTR Get() const { return b_; }

private:
    BSTR b_ = NULL;
};

// This thread's place in a COM apartment for one scope. Join enters the multithreaded apartment,
// or keeps the single-threaded one the thread is already in (OLE for the help viewer, say): that
// initialisation is its owner's to undo, not ours. Only a join of our own is left again, by Leave
// or at the end of the scope.
class ComApartment {
public:
    ComApartment() = default;
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { Leave(); }
    HRESULT Join()
    {
        HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
        joined_ = SUCCEEDED(hr);
        return hr == RPC_E_CHANGED_MODE ? S_OK : hr;
    }
    void Leave()
    {
        if (joined_) CoUninitialize();
        joined_ = false;
    }

private:
    bool joined_ = false;
};
