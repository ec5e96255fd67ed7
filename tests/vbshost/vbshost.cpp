// Test-only script host: runs a .vbs file with the system's VBScript engine, as the Windows Script
// Host does, and reports script errors through its exit code. Wine's own wscript reads script files
// in the ANSI code page only and ignores script errors, so the tests run scripts through this.
//
//   vbshost.exe <file.vbs>    exit 0: ran without error; 1: script error (described on stderr);
//                             2: the file or the engine could not be had.
// Each run is also appended to %TASKSTUB_DIR%\vbshost-runs.txt when that is set: the script, a tab,
// the exit code, a tab and the first script error, for a test to show when it fails.
// VBSHOST_DELAY_MS makes it start reading the file that much later, as a slow first start does.
#include <windows.h>
#include <activscp.h>
#include <stdio.h>
#include <stdlib.h>

// IActiveScriptParse on 64-bit Windows; not in MinGW's uuid library.
static const IID IID_ScriptParse64 = {0xC7EF7658, 0xE1EE, 0x480E, {0x97, 0xEA, 0xD5, 0x2C, 0xB4, 0xD7, 0x6D, 0x17}};
static const CLSID CLSID_VBScriptEngine = {
    0xB54F3741, 0x5B07, 0x11CF, {0xA4, 0xB0, 0x00, 0xAA, 0x00, 0x4A, 0x55, 0xE8}};

class Site : public IActiveScriptSite {
public:
    bool failed = false;
    wchar_t firstError[512] = {};
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IActiveScriptSite) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR, DWORD, IUnknown**, ITypeInfo**) override
    {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override
    {
        failed = true;
        EXCEPINFO info = {};
        DWORD context = 0;
        ULONG line = 0;
        LONG column = 0;
        error->GetExceptionInfo(&info);
        error->GetSourcePosition(&context, &line, &column);
        fwprintf(stderr, L"script error 0x%08lx at line %lu: %ls\n", (unsigned long)info.scode, line + 1,
                 info.bstrDescription ? info.bstrDescription : L"");
        if (!firstError[0])
            _snwprintf(firstError, 511, L"script error 0x%08lx at line %lu: %ls", (unsigned long)info.scode, line + 1,
                       info.bstrDescription ? info.bstrDescription : L"");
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }
};

// The file's text: UTF-16LE after a byte-order mark, else the ANSI code page.
static wchar_t* ReadScript(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD size = GetFileSize(file, nullptr), read = 0;
    BYTE* bytes = new BYTE[size + 2];
    ReadFile(file, bytes, size, &read, nullptr);
    CloseHandle(file);
    wchar_t* text;
    if (read >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        DWORD count = (read - 2) / 2;
        text = new wchar_t[count + 1];
        memcpy(text, bytes + 2, count * 2);
        text[count] = 0;
    } else {
        int count = MultiByteToWideChar(CP_ACP, 0, (char*)bytes, (int)read, nullptr, 0);
        text = new wchar_t[count + 1];
        MultiByteToWideChar(CP_ACP, 0, (char*)bytes, (int)read, text, count);
        text[count] = 0;
    }
    delete[] bytes;
    return text;
}

static void RecordRun(const wchar_t* script, int exitCode, const wchar_t* detail)
{
    wchar_t path[MAX_PATH + 32] = {};
    DWORD length = GetEnvironmentVariableW(L"TASKSTUB_DIR", path, MAX_PATH);
    if (!length || length >= MAX_PATH) return;
    wcscat(path, L"\\vbshost-runs.txt");
    wchar_t line[2048];
    int count = _snwprintf(line, 2047, L"%ls\t%d\t%ls\r\n", script, exitCode, detail);
    if (count < 0) count = 2047;
    HANDLE file =
        CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, (DWORD)count * sizeof(wchar_t), &written, nullptr);
    CloseHandle(file);
}

static int Finish(const wchar_t* script, int exitCode, const wchar_t* detail)
{
    RecordRun(script, exitCode, detail);
    return exitCode;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) return 2;
    wchar_t delay[16] = {};
    if (GetEnvironmentVariableW(L"VBSHOST_DELAY_MS", delay, 16) && delay[0]) Sleep((DWORD)_wtoi(delay));
    wchar_t* code = ReadScript(argv[1]);
    if (!code) {
        wchar_t detail[64];
        _snwprintf(detail, 63, L"the file could not be read (error %lu)", GetLastError());
        detail[63] = 0;
        return Finish(argv[1], 2, detail);
    }
    CoInitialize(nullptr);
    Site site;
    IActiveScript* script = nullptr;
    IActiveScriptParse* parse = nullptr;
    int result = 2;
    HRESULT created = CoCreateInstance(CLSID_VBScriptEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                       (void**)&script);
    wchar_t detail[600] = {};
    _snwprintf(detail, 599, L"the engine could not be had (0x%08lx)", (unsigned long)created);
    if (SUCCEEDED(created) && SUCCEEDED(script->QueryInterface(IID_ScriptParse64, (void**)&parse))) {
        parse->InitNew();
        script->SetScriptSite(&site);
        script->SetScriptState(SCRIPTSTATE_STARTED);
        EXCEPINFO info = {};
        HRESULT hr =
            parse->ParseScriptText(code, nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE, nullptr, &info);
        result = site.failed || FAILED(hr) ? 1 : 0;
        if (site.failed)
            wcscpy(detail, site.firstError);
        else
            _snwprintf(detail, 599, L"parsed and run: 0x%08lx", (unsigned long)hr);
        script->Close();
    }
    if (parse) parse->Release();
    if (script) script->Release();
    CoUninitialize();
    delete[] code;
    return Finish(argv[1], result, detail);
}
