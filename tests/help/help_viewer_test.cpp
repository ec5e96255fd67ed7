// Tests of the HTML Help loader (help_viewer.cpp).
//
// Each test runs in a process of its own: the loader's state is program-wide
// and starts empty only once per process. The tests change the registration
// of the HTML Help control in the machine classes (HKLM\Software\Classes,
// seen through HKEY_CLASSES_ROOT) and restore it before they end.
//
// The loader's calls to the registry, LoadLibraryW and GetProcAddress are
// counted by patching this executable's import table (ImportHook), which the
// loader, linked in statically, calls through.
//
// Files expected next to the test executable: no_htmlhelp.dll,
// stub_htmlhelp.dll (tests/help) and Calendar.chm (target calendar_chm).

#include "help_viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <tlhelp32.h>

#include "harness/calendar_app.h"
#include "harness/import_table.h"
#include "harness/texts.h"
#include "res/resource_ids.h"

namespace {

wchar_t const SERVER_KEY_PARENT[] = L"Software\\Classes\\CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}";
wchar_t const SERVER_SUBKEY[] = L"InprocServer32";
wchar_t const LIBRARY_NAME[] = L"hhctrl.ocx";
wchar_t const NO_HTMLHELP_DLL[] = L"no_htmlhelp.dll";
wchar_t const STUB_HTMLHELP_DLL[] = L"stub_htmlhelp.dll";
wchar_t const MISSING_DLL[] = L"no_such_help_library.ocx";
char const HELP_FILE[] = "Calendar.chm";
wchar_t const HELP_WINDOW_CLASS[] = L"HH Parent";
UINT const HH_CLOSE_ALL = 0x0012;

// The fallback: the library of that name in the system folder, by its full path, never by a search
// that would look beside the program first.
std::wstring SystemLibraryPath()
{
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + LIBRARY_NAME;
}

char const CHILD_TEST[] = "HelpViewerChild.DISABLED_NeitherLoadable";
DWORD const CHILD_PASSED = 73;  // exit code of a child whose test passed

// ---------------------------------------------------------------------------
// Counting the loader's platform calls.

struct ApiCalls {
    int registryOpens = 0;
    int registryOpensSucceeded = 0;
    int registryQueries = 0;
    int registryCloses = 0;
    int exportLookups = 0;
    std::vector<std::wstring> loads;  // LoadLibraryW arguments, in order
};

ApiCalls calls;
bool counting = false;

decltype(&RegOpenKeyExW) realRegOpenKeyExW;
decltype(&RegQueryValueExW) realRegQueryValueExW;
decltype(&RegCloseKey) realRegCloseKey;
decltype(&LoadLibraryW) realLoadLibraryW;
decltype(&GetProcAddress) realGetProcAddress;

LSTATUS WINAPI CountRegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY key)
{
    LSTATUS status = realRegOpenKeyExW(root, subKey, options, access, key);
    if (counting) {
        calls.registryOpens += 1;
        calls.registryOpensSucceeded += status == ERROR_SUCCESS ? 1 : 0;
    }
    return status;
}

LSTATUS WINAPI CountRegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (counting) {
        calls.registryQueries += 1;
    }
    return realRegQueryValueExW(key, name, reserved, type, data, size);
}

LSTATUS WINAPI CountRegCloseKey(HKEY key)
{
    if (counting) {
        calls.registryCloses += 1;
    }
    return realRegCloseKey(key);
}

HMODULE WINAPI CountLoadLibraryW(LPCWSTR name)
{
    if (counting) {
        calls.loads.push_back(name ? name : L"(null)");
    }
    return realLoadLibraryW(name);
}

FARPROC WINAPI CountGetProcAddress(HMODULE module, LPCSTR name)
{
    if (counting) {
        calls.exportLookups += 1;
    }
    return realGetProcAddress(module, name);
}

// The hooks stay for the whole process: each test runs in a process of its own.
std::vector<std::unique_ptr<ImportHook>> hooks;

template <class F> void Hook(char const* dll, char const* name, F hook, F* real)
{
    if (*real) {
        return;
    }
    hooks.emplace_back(new ImportHook(dll, name, reinterpret_cast<void*>(hook)));
    ASSERT_TRUE(hooks.back()->Installed()) << "the executable does not import " << name;
    *real = reinterpret_cast<F>(hooks.back()->Original());
}

void InstallCounters()
{
    Hook("advapi32.dll", "RegOpenKeyExW", &CountRegOpenKeyExW, &realRegOpenKeyExW);
    Hook("advapi32.dll", "RegQueryValueExW", &CountRegQueryValueExW, &realRegQueryValueExW);
    Hook("advapi32.dll", "RegCloseKey", &CountRegCloseKey, &realRegCloseKey);
    Hook("kernel32.dll", "LoadLibraryW", &CountLoadLibraryW, &realLoadLibraryW);
    Hook("kernel32.dll", "GetProcAddress", &CountGetProcAddress, &realGetProcAddress);
}

// Counts the loader's platform calls while it lives.
class CountedCalls {
public:
    CountedCalls()
    {
        calls = ApiCalls();
        counting = true;
    }
    ~CountedCalls() { counting = false; }
    CountedCalls(CountedCalls const&) = delete;
    CountedCalls& operator=(CountedCalls const&) = delete;
};

// ---------------------------------------------------------------------------
// Paths and the stand-in libraries.

std::wstring ExeFolderFile(wchar_t const* name)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t* slash = std::wcsrchr(path, L'\\');
    std::wstring folder(path, slash ? slash + 1 : path);
    return folder + name;
}

std::string Narrow(std::wstring const& text)
{
    char buffer[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

std::string Printable(std::vector<std::wstring> const& texts)
{
    std::string out = "{";
    for (std::wstring const& text : texts) {
        out += (out.size() > 1 ? ", " : "") + Narrow(text);
    }
    return out + "}";
}

struct StubHtmlHelpRecord {
    LONG calls;
    HWND caller;
    LPCWSTR file;
    UINT command;
    DWORD_PTR data;
    HWND result;
};

// The stand-in's record of its last call; the stand-in must be loaded.
StubHtmlHelpRecord const* StubRecord()
{
    HMODULE stub = GetModuleHandleW(ExeFolderFile(STUB_HTMLHELP_DLL).c_str());
    if (!stub) {
        return nullptr;
    }
    using LastCall = StubHtmlHelpRecord*(WINAPI*)();
    auto lastCall = reinterpret_cast<LastCall>(reinterpret_cast<void*>(GetProcAddress(stub, "StubHtmlHelpLastCall")));
    return lastCall ? lastCall() : nullptr;
}

bool IsLoaded(std::wstring const& path)
{
    return GetModuleHandleW(path.c_str()) != nullptr;
}

bool RunningUnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// ---------------------------------------------------------------------------
// The HTML Help control's registration, changed by a test and restored after.

struct RegistryValue {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

HKEY OpenParentKey()
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, SERVER_KEY_PARENT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

class ServerRegistration {
public:
    ServerRegistration()
    {
        HKEY key = nullptr;
        std::wstring path = std::wstring(SERVER_KEY_PARENT) + L"\\" + SERVER_SUBKEY;
        existed_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (!existed_) {
            return;
        }
        for (DWORD index = 0;; ++index) {
            wchar_t name[256] = {};
            DWORD nameLength = 256;
            BYTE data[4096] = {};
            DWORD size = sizeof(data);
            RegistryValue value;
            if (RegEnumValueW(key, index, name, &nameLength, nullptr, &value.type, data, &size) != ERROR_SUCCESS) {
                break;
            }
            value.name = name;
            value.data.assign(data, data + size);
            saved_.push_back(value);
        }
        RegCloseKey(key);
    }

    ~ServerRegistration() { Restore(); }

    // Puts back the registration as it was found; later calls do nothing.
    void Restore()
    {
        if (restored_) {
            return;
        }
        restored_ = true;
        RemoveKey();
        if (!existed_) {
            return;
        }
        HKEY key = CreateKey();
        for (RegistryValue const& value : saved_) {
            RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                           static_cast<DWORD>(value.data.size()));
        }
        RegCloseKey(key);
    }

    ServerRegistration(ServerRegistration const&) = delete;
    ServerRegistration& operator=(ServerRegistration const&) = delete;

    void RemoveKey()
    {
        HKEY parent = OpenParentKey();
        RegDeleteTreeW(parent, SERVER_SUBKEY);
        RegCloseKey(parent);
    }

    void RemoveDefaultValue()
    {
        HKEY key = CreateKey();
        RegDeleteValueW(key, nullptr);
        RegCloseKey(key);
    }

    // Writes the default value: `bytes` bytes of `text`, as `type`.
    void SetDefaultValue(wchar_t const* text, DWORD bytes, DWORD type)
    {
        HKEY key = CreateKey();
        RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<BYTE const*>(text), bytes);
        RegCloseKey(key);
    }

    void SetPath(std::wstring const& path)
    {
        SetDefaultValue(path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)), REG_SZ);
    }

private:
    HKEY CreateKey()
    {
        HKEY parent = OpenParentKey();
        HKEY key = nullptr;
        RegCreateKeyExW(parent, SERVER_SUBKEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegCloseKey(parent);
        return key;
    }

    bool existed_ = false;
    bool restored_ = false;
    std::vector<RegistryValue> saved_;
};

// A fixture whose tests may change the registration and count calls.
class HelpViewer : public testing::Test {
protected:
    void SetUp() override
    {
        InstallCounters();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(helpLibrary, nullptr);
        ASSERT_EQ(htmlHelpWProc, nullptr);
        ASSERT_FALSE(helpLoadFailed);
        ASSERT_FALSE(IsLoaded(ExeFolderFile(STUB_HTMLHELP_DLL)));
        ASSERT_FALSE(IsLoaded(ExeFolderFile(NO_HTMLHELP_DLL)));
        ASSERT_FALSE(IsLoaded(LIBRARY_NAME)) << "the test executable must not load hhctrl.ocx itself";
    }

    ServerRegistration registration;
};

// ---------------------------------------------------------------------------
// LoadHtmlHelp: which library each registration leads to.

enum class Setup { Path, PathWithoutTerminator, PathThenText, ExpandablePath, TooLong, NoDefaultValue, NoKey };
enum class Load { Registered, ByName };

struct LoadCase {
    char const* what;
    Setup setup;
    wchar_t const* file;      // in the executable's folder; nullptr: none
    std::vector<Load> loads;  // LoadLibraryW calls, in order
    bool keyOpened;
    int queries;
};

std::vector<LoadCase> const LOAD_CASES = {
    {"registered stand-in", Setup::Path, STUB_HTMLHELP_DLL, {Load::Registered}, true, 1},
    {"registered without terminating zero",
     Setup::PathWithoutTerminator,
     STUB_HTMLHELP_DLL,
     {Load::Registered},
     true,
     1},
    {"registered, text after the first zero", Setup::PathThenText, STUB_HTMLHELP_DLL, {Load::Registered}, true, 1},
    {"registered library without HtmlHelpW", Setup::Path, NO_HTMLHELP_DLL, {Load::Registered}, true, 1},
    {"registered file missing", Setup::Path, MISSING_DLL, {Load::Registered, Load::ByName}, true, 1},
    {"environment reference not expanded", Setup::ExpandablePath, nullptr, {Load::Registered, Load::ByName}, true, 1},
    {"value longer than 520 bytes", Setup::TooLong, nullptr, {Load::ByName}, true, 1},
    {"default value absent", Setup::NoDefaultValue, nullptr, {Load::ByName}, true, 1},
    {"key absent", Setup::NoKey, nullptr, {Load::ByName}, false, 0},
};

// Applies a case's registration; returns the text LoadLibraryW should get
// for the registered path.
std::wstring Apply(ServerRegistration& registration, LoadCase const& c)
{
    std::wstring path = c.file ? ExeFolderFile(c.file) : L"";
    switch (c.setup) {
    case Setup::Path:
        registration.SetPath(path);
        return path;
    case Setup::PathWithoutTerminator:
        registration.SetDefaultValue(path.c_str(), static_cast<DWORD>(path.size() * sizeof(wchar_t)), REG_SZ);
        return path;
    case Setup::PathThenText: {
        std::wstring text = path + L'\0' + L"junk";
        registration.SetDefaultValue(text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), REG_SZ);
        return path;
    }
    case Setup::ExpandablePath: {
        std::wstring text = L"%SystemRoot%\\system32\\hhctrl.ocx";
        registration.SetDefaultValue(text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)),
                                     REG_EXPAND_SZ);
        return text;
    }
    case Setup::TooLong: {
        std::wstring text = L"C:\\windows\\system32\\" + std::wstring(240, L'x') + L"\\hhctrl.ocx";
        registration.SetPath(text);
        return text;
    }
    case Setup::NoDefaultValue:
        registration.RemoveDefaultValue();
        return L"";
    case Setup::NoKey:
        registration.RemoveKey();
        return L"";
    }
    return L"";
}

TEST_F(HelpViewer, LoadHtmlHelpChoosesTheLibraryByRegistration)
{
    for (LoadCase const& c : LOAD_CASES) {
        SCOPED_TRACE(c.what);
        std::wstring registered = Apply(registration, c);
        std::vector<std::wstring> expectedLoads;
        for (Load load : c.loads) {
            expectedLoads.push_back(load == Load::Registered ? registered : SystemLibraryPath());
        }
        HMODULE library = nullptr;
        {
            CountedCalls counted;
            library = LoadHtmlHelp();
        }
        HMODULE expected =
            c.loads.back() == Load::ByName ? GetModuleHandleW(LIBRARY_NAME) : GetModuleHandleW(registered.c_str());
        EXPECT_NE(library, nullptr);
        EXPECT_EQ(library, expected);
        EXPECT_EQ(Printable(calls.loads), Printable(expectedLoads));
        EXPECT_EQ(calls.registryOpens, 1);
        EXPECT_EQ(calls.registryOpensSucceeded, c.keyOpened ? 1 : 0);
        EXPECT_EQ(calls.registryCloses, calls.registryOpensSucceeded) << "the key must be closed on every path";
        EXPECT_EQ(calls.registryQueries, c.queries);
        EXPECT_EQ(calls.exportLookups, 0);
    }
    EXPECT_EQ(helpLibrary, nullptr) << "LoadHtmlHelp must not touch the loader state";
    EXPECT_EQ(htmlHelpWProc, nullptr);
    EXPECT_FALSE(helpLoadFailed);
}

// ---------------------------------------------------------------------------
// CallHtmlHelpW: the loader's states across presses of "?".

struct Press {
    HWND caller;
    wchar_t const* file;
    UINT command;
    DWORD_PTR data;
};

// Presses for the stand-in, which only records them.
std::vector<Press> const PRESSES = {
    {reinterpret_cast<HWND>(0x10010), L"C:\\Tools\\\x0394\x03B9\x03B1 \x65E5\x672C \U0001F4C5\\Calendar.chm",
     HH_DISPLAY_TOPIC, 0},
    {nullptr, L"D:\\a folder with blanks\\Calendar.chm", HH_DISPLAY_TOPIC, 0},
    {reinterpret_cast<HWND>(0x20020), nullptr, HH_CLOSE_ALL, 0},
    {reinterpret_cast<HWND>(0x30030), L"x.chm", 0x0001, static_cast<DWORD_PTR>(0x7FFFFFFFFFFF)},
};

// Presses where no HtmlHelpW should be reached: should a faulty loader reach
// the real one, HH_CLOSE_ALL without a file is harmless.
std::vector<Press> const HARMLESS_PRESSES = {
    {nullptr, nullptr, HH_CLOSE_ALL, 0},
    {nullptr, nullptr, HH_CLOSE_ALL, 0},
    {nullptr, nullptr, HH_CLOSE_ALL, 0},
};

TEST_F(HelpViewer, RegisteredLibraryIsLoadedOnceAndServesEveryPress)
{
    std::wstring stubPath = ExeFolderFile(STUB_HTMLHELP_DLL);
    registration.SetPath(stubPath);
    int press = 0;
    for (Press const& p : PRESSES) {
        SCOPED_TRACE(testing::Message() << "press " << press + 1);
        HWND result = nullptr;
        {
            CountedCalls counted;
            result = CallHtmlHelpW(p.caller, p.file, p.command, p.data);
        }
        StubHtmlHelpRecord const* stub = StubRecord();
        ASSERT_NE(stub, nullptr) << "the registered stand-in was not loaded";
        EXPECT_EQ(stub->calls, press + 1);
        EXPECT_EQ(stub->caller, p.caller);
        EXPECT_EQ(stub->file, p.file);
        EXPECT_EQ(stub->command, p.command);
        EXPECT_EQ(stub->data, p.data);
        EXPECT_EQ(result, stub->result);
        EXPECT_EQ(helpLibrary, GetModuleHandleW(stubPath.c_str()));
        EXPECT_FALSE(helpLoadFailed);
        int const expectedWork = press == 0 ? 1 : 0;
        EXPECT_EQ(calls.registryOpens, expectedWork);
        EXPECT_EQ(calls.registryQueries, expectedWork);
        EXPECT_EQ(calls.registryCloses, expectedWork);
        EXPECT_EQ(static_cast<int>(calls.loads.size()), expectedWork);
        EXPECT_EQ(calls.exportLookups, expectedWork);
        // Later presses must not read the registry: point it elsewhere.
        registration.SetPath(ExeFolderFile(NO_HTMLHELP_DLL));
        ++press;
    }
    EXPECT_FALSE(IsLoaded(ExeFolderFile(NO_HTMLHELP_DLL)));
    EXPECT_FALSE(IsLoaded(LIBRARY_NAME));
}

// The registrations after which "hhctrl.ocx" is loaded from the system folder (the fallback).
struct ByNameCase {
    char const* name;
    Setup setup;
    int loads;
};

class HelpViewerByName : public HelpViewer, public testing::WithParamInterface<ByNameCase> {};

TEST_P(HelpViewerByName, LoadsTheLibraryByNameOnce)
{
    ByNameCase const& c = GetParam();
    if (c.setup == Setup::NoKey) {
        registration.RemoveKey();
    } else if (c.setup == Setup::NoDefaultValue) {
        registration.RemoveDefaultValue();
    } else {
        registration.SetPath(ExeFolderFile(MISSING_DLL));
    }
    {
        CountedCalls counted;
        CallHtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
    }
    HMODULE byName = GetModuleHandleW(LIBRARY_NAME);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(helpLibrary, byName);
    EXPECT_EQ(reinterpret_cast<void*>(htmlHelpWProc), reinterpret_cast<void*>(GetProcAddress(byName, "HtmlHelpW")));
    EXPECT_FALSE(helpLoadFailed);
    EXPECT_EQ(static_cast<int>(calls.loads.size()), c.loads) << Printable(calls.loads);
    EXPECT_EQ(calls.loads.back(), SystemLibraryPath());
    EXPECT_EQ(calls.registryCloses, calls.registryOpensSucceeded);

    registration.SetPath(ExeFolderFile(STUB_HTMLHELP_DLL));
    {
        CountedCalls counted;
        CallHtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
    }
    EXPECT_EQ(helpLibrary, byName);
    EXPECT_EQ(calls.registryOpens, 0);
    EXPECT_EQ(calls.loads.size(), 0u);
    EXPECT_EQ(calls.exportLookups, 0);
    EXPECT_FALSE(IsLoaded(ExeFolderFile(STUB_HTMLHELP_DLL)));
}

std::string ByNameCaseName(testing::TestParamInfo<ByNameCase> const& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Registrations, HelpViewerByName,
                         testing::Values(ByNameCase{"KeyAbsent", Setup::NoKey, 1},
                                         ByNameCase{"DefaultValueAbsent", Setup::NoDefaultValue, 1},
                                         ByNameCase{"RegisteredFileMissing", Setup::Path, 2}),
                         ByNameCaseName);

TEST_F(HelpViewer, LibraryWithoutHtmlHelpWIsKeptAndAskedAgainAtEachPress)
{
    std::wstring noExportPath = ExeFolderFile(NO_HTMLHELP_DLL);
    registration.SetPath(noExportPath);
    int press = 0;
    for (Press const& p : HARMLESS_PRESSES) {
        SCOPED_TRACE(testing::Message() << "press " << press + 1);
        HWND result = reinterpret_cast<HWND>(1);
        {
            CountedCalls counted;
            result = CallHtmlHelpW(p.caller, p.file, p.command, p.data);
        }
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(helpLibrary, GetModuleHandleW(noExportPath.c_str()));
        EXPECT_NE(helpLibrary, nullptr);
        EXPECT_EQ(htmlHelpWProc, nullptr);
        EXPECT_FALSE(helpLoadFailed);
        int const expectedLoading = press == 0 ? 1 : 0;
        EXPECT_EQ(calls.registryOpens, expectedLoading);
        EXPECT_EQ(calls.registryCloses, expectedLoading);
        EXPECT_EQ(Printable(calls.loads),
                  Printable(press == 0 ? std::vector<std::wstring>{noExportPath} : std::vector<std::wstring>{}));
        EXPECT_EQ(calls.exportLookups, 1) << "the export is looked up again at every press";
        // Neither the registry nor the name may be tried again.
        registration.SetPath(ExeFolderFile(STUB_HTMLHELP_DLL));
        ++press;
    }
    EXPECT_FALSE(IsLoaded(LIBRARY_NAME)) << "the fallback by name must not replace a loaded library";
    EXPECT_FALSE(IsLoaded(ExeFolderFile(STUB_HTMLHELP_DLL)));
}

// Neither library can be loaded. Loading "hhctrl.ocx" by name can only be
// prevented from outside the process, by Wine's DLL overrides, which a
// process reads as it starts. Measured on Wine 8: WINEDLLOVERRIDES set in
// the environment of a Windows parent is ignored by the child it creates,
// but the per-program override, value "hhctrl.ocx" = "" (disabled) under
// HKCU\Software\Wine\AppDefaults\<exe name>\DllOverrides, is honoured. So the test
// disables the library for this executable, starts it again running only
// the child test below, and removes the override when the child has ended.
class DisabledHhctrl {
public:
    explicit DisabledHhctrl(std::wstring const& exeName) : appKey_(L"Software\\Wine\\AppDefaults\\" + exeName)
    {
        HKEY probe = nullptr;
        appKeyExisted_ = RegOpenKeyExW(HKEY_CURRENT_USER, appKey_.c_str(), 0, KEY_READ, &probe) == ERROR_SUCCESS;
        if (probe) {
            RegCloseKey(probe);
        }
        std::wstring overridesKey = appKey_ + L"\\DllOverrides";
        RegCreateKeyExW(HKEY_CURRENT_USER, overridesKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &overrides_,
                        nullptr);
        wchar_t old[64] = {};
        DWORD size = sizeof(old);
        hadValue_ = RegQueryValueExW(overrides_, LIBRARY_NAME, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) ==
                    ERROR_SUCCESS;
        oldValue_ = old;
        RegSetValueExW(overrides_, LIBRARY_NAME, 0, REG_SZ, reinterpret_cast<BYTE const*>(L""), sizeof(wchar_t));
    }

    ~DisabledHhctrl()
    {
        if (hadValue_) {
            RegSetValueExW(overrides_, LIBRARY_NAME, 0, REG_SZ, reinterpret_cast<BYTE const*>(oldValue_.c_str()),
                           static_cast<DWORD>((oldValue_.size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(overrides_, LIBRARY_NAME);
        }
        RegCloseKey(overrides_);
        if (!appKeyExisted_) {
            RegDeleteTreeW(HKEY_CURRENT_USER, appKey_.c_str());
        }
    }

    DisabledHhctrl(DisabledHhctrl const&) = delete;
    DisabledHhctrl& operator=(DisabledHhctrl const&) = delete;

private:
    std::wstring appKey_;
    bool appKeyExisted_ = false;
    HKEY overrides_ = nullptr;
    bool hadValue_ = false;
    std::wstring oldValue_;
};

// Runs this executable's test `test` in a child process; returns its exit
// code, or STILL_ACTIVE when it did not end.
DWORD RunChildTest(char const* test)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring filter(test, test + std::strlen(test));
    std::wstring commandLine =
        L"\"" + std::wstring(exe) + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
    ui::RunOptions options;
    options.program = exe;
    options.timeoutMs = 120000;  // a safety net against a hung child, not a measurement
    ui::ProgramRun run = ui::RunProgram(commandLine, options);
    if (!run.started) {
        ADD_FAILURE() << "CreateProcessW failed, error " << run.error;
        return 0;
    }
    return run.ended ? (DWORD)run.exitCode : STILL_ACTIVE;
}

TEST_F(HelpViewer, NeitherLibraryLoadableFailsForTheRestOfTheRun)
{
    if (!RunningUnderWine()) {
        GTEST_SKIP() << "needs Wine's DLL overrides to make hhctrl.ocx unloadable";
    }
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    wchar_t const* exeName = std::wcsrchr(exe, L'\\') ? std::wcsrchr(exe, L'\\') + 1 : exe;
    DWORD exitCode = 0;
    {
        DisabledHhctrl disabled(exeName);
        exitCode = RunChildTest(CHILD_TEST);
    }
    EXPECT_EQ(exitCode, CHILD_PASSED) << "the child test " << CHILD_TEST << " failed or did not run";
}

class HelpViewerChild : public HelpViewer {};

// Disabled on purpose: it runs only in a child process, which
// HelpViewer.NeitherLibraryLoadableFailsForTheRestOfTheRun starts with --gtest_also_run_disabled_tests
// after making hhctrl.ocx unloadable for it. A test run lists it as not run; its parent reports it.
TEST_F(HelpViewerChild, DISABLED_NeitherLoadable)
{
    ASSERT_EQ(LoadLibraryW(LIBRARY_NAME), nullptr)
        << "runs only as the child of HelpViewer.NeitherLibraryLoadableFailsForTheRestOfTheRun";
    std::wstring missingPath = ExeFolderFile(MISSING_DLL);
    registration.SetPath(missingPath);
    int press = 0;
    for (Press const& p : HARMLESS_PRESSES) {
        SCOPED_TRACE(testing::Message() << "press " << press + 1);
        HWND result = reinterpret_cast<HWND>(1);
        {
            CountedCalls counted;
            result = CallHtmlHelpW(p.caller, p.file, p.command, p.data);
        }
        EXPECT_EQ(result, nullptr);
        EXPECT_TRUE(helpLoadFailed);
        EXPECT_EQ(helpLibrary, nullptr);
        EXPECT_EQ(htmlHelpWProc, nullptr);
        EXPECT_EQ(calls.registryOpens, press == 0 ? 1 : 0);
        EXPECT_EQ(calls.registryCloses, press == 0 ? 1 : 0);
        EXPECT_EQ(Printable(calls.loads),
                  Printable(press == 0 ? std::vector<std::wstring>{missingPath, SystemLibraryPath()}
                                       : std::vector<std::wstring>{}));
        EXPECT_EQ(calls.exportLookups, 0);
        // A loadable library now registered must not be tried.
        registration.SetPath(ExeFolderFile(STUB_HTMLHELP_DLL));
        ++press;
    }
    EXPECT_FALSE(IsLoaded(ExeFolderFile(STUB_HTMLHELP_DLL)));
    if (!HasFailure()) {
        // The exit code tells the parent that this test ran and passed;
        // ExitProcess skips destructors, so the registration is restored first.
        registration.Restore();
        ExitProcess(CHILD_PASSED);
    }
}

// ---------------------------------------------------------------------------
// The real viewer with the built help file.

TEST(HelpViewerWindow, HelpFileOpensInTheViewerWindow)
{
    std::wstring helpPath = ExeFolderFile(L"Calendar.chm");
    ASSERT_NE(GetFileAttributesW(helpPath.c_str()), INVALID_FILE_ATTRIBUTES)
        << Narrow(helpPath) << " is missing: build the target calendar_chm";

    HWND viewer = CallHtmlHelpW(nullptr, helpPath.c_str(), HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(viewer, nullptr);
    wchar_t className[64] = {};
    wchar_t title[128] = {};
    GetClassNameW(viewer, className, 64);
    GetWindowTextW(viewer, title, 128);
    EXPECT_STREQ(className, HELP_WINDOW_CLASS);
    EXPECT_STREQ(title, texts::HELP_TITLE);
    EXPECT_TRUE(IsWindowVisible(viewer));
    EXPECT_EQ(GetWindowThreadProcessId(viewer, nullptr), GetCurrentThreadId());

    CallHtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
    if (IsWindow(viewer)) {
        DestroyWindow(viewer);
    }
    EXPECT_FALSE(IsWindow(viewer));
}

// Whether a module of this file name (any folder) is loaded in the process.
bool ProcessHasModule(DWORD processId, wchar_t const* fileName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    MODULEENTRY32W module = {};
    module.dwSize = sizeof(module);
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &module); more && !found; more = Module32NextW(snapshot, &module)) {
        found = lstrcmpiW(module.szModule, fileName) == 0;
    }
    CloseHandle(snapshot);
    return found;
}

// A library registered by name alone, and one of that name planted beside the program (where a
// search would look first): the program looks for it in the system folder only, where it is not,
// and falls back to the system's viewer by its full path.
TEST(HelpViewerWindow, LibraryPlantedBesideTheProgramIsNeverLoaded)
{
    wchar_t const planted[] = L"planted_help.dll";
    ServerRegistration registration;
    registration.SetPath(planted);
    CalendarApp app;
    ASSERT_TRUE(app.Start(L"planted library", [&](std::wstring const& folder) {
        CopyFileW(ExeFolderFile(L"Calendar.chm").c_str(), (folder + L"Calendar.chm").c_str(), FALSE);
        CopyFileW(ExeFolderFile(STUB_HTMLHELP_DLL).c_str(), (folder + planted).c_str(), FALSE);
    }));
    ASSERT_TRUE(ProcessHasModule(app.ProcessId(), L"Calendar.exe")) << "the process's modules cannot be read";
    ui::ClickItem(app.Window(), IDC_HELP);
    HWND viewer = ui::WaitForTopWindow(app.ProcessId(), nullptr, HELP_WINDOW_CLASS);
    EXPECT_NE(viewer, nullptr) << "the system's viewer did not open";
    EXPECT_FALSE(ProcessHasModule(app.ProcessId(), planted)) << "loaded the library planted beside the program";
    if (viewer) {
        PostMessageW(viewer, WM_CLOSE, 0, 0);
        EXPECT_TRUE(ui::WaitForNoTopWindow(app.ProcessId(), texts::HELP_TITLE));
    }
    EXPECT_EQ(1, app.Close());
}

}  // namespace
