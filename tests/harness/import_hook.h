// Swaps one function that this test program imports for a replacement, for the life of the
// object: the product code linked into the tests then calls the replacement.
#pragma once
#include <windows.h>

class ImportHook {
public:
    ImportHook(const char* dllName, const char* functionName, void* replacement);
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ~ImportHook();
    bool Installed() const { return slot_ != NULL; }
    void* Original() const { return original_; }

private:
    void** slot_ = NULL;
    void* original_ = NULL;
};
