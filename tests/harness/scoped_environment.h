// An environment variable of this test program set for the life of the object, and put back as it
// was afterwards, whatever the test's result (a failed ASSERT returns early): the programs the test
// starts later must not inherit it.
#pragma once
#include <windows.h>

#include <string>

class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name)
    {
        wchar_t old[4096];
        DWORD length = GetEnvironmentVariableW(name, old, 4096);
        had_ = length > 0 && length < 4096;
        if (had_) old_ = old;
        SetEnvironmentVariableW(name, value.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : NULL); }

private:
    std::wstring name_;
    std::wstring old_;
    bool had_ = false;
};
