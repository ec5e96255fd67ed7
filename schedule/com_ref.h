// Small owners for COM resources: the release of each is tied to the scope that obtained it.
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
    void Reset() { if (p_) { p_->Release(); p_ = nullptr; } }
    T** Put() { Reset(); return &p_; }  // always empty before an out-parameter
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
private:
    T* p_ = nullptr;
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
