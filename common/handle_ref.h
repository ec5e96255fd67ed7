// A small owner for a kernel handle: it is closed when the holder is closed or goes out of scope.
#pragma once
#include <windows.h>

class HandleRef {
public:
    explicit HandleRef(HANDLE handle) : h_(handle) {}
    HandleRef(const HandleRef&) = delete;
    HandleRef& operator=(const HandleRef&) = delete;
    ~HandleRef() { Close(); }
    // CreateFile gives INVALID_HANDLE_VALUE when it fails, most other functions NULL.
    bool IsOpen() const { return h_ != NULL && h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }
    // CloseHandle's result; TRUE when there was nothing to close.
    BOOL Close()
    {
        BOOL closed = IsOpen() ? CloseHandle(h_) : TRUE;
        h_ = NULL;
        return closed;
    }

private:
    HANDLE h_;
};
