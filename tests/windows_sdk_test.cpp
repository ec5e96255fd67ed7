// The Windows SDK's own build tools on what this build makes: mt.exe validates the manifest embedded
// in Calendar.exe, and rc.exe, the MSVC build's resource compiler, gives the dialog templates that
// windres put into Calendar.exe. The test command fetches the tools from NuGet (tools/env.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "harness/calendar_app.h"
#include "harness/dialog_template.h"
#include "harness/ui.h"

static std::wstring Widen(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

static std::wstring WindowsPath(const char* path)
{
    std::wstring wide = Widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

static std::wstring SdkTool(const wchar_t* name)
{
    std::wstring folder = WindowsPath(CALENDAR_SDK_TOOLS);
    return folder.empty() ? name : folder + L"\\" + name;
}

static std::wstring SourceFile(const wchar_t* name)
{
    return WindowsPath(CALENDAR_SOURCE_DIR) + L"\\" + name;
}

static std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

struct ToolRun {
    int exitCode;
    std::string output;  // standard output and standard error
};

// Runs a console tool in folder and waits for it; its output goes through a file of its own.
static ToolRun RunTool(const std::wstring& commandLine, const std::wstring& folder)
{
    static int runs = 0;
    ui::RunOptions options;
    options.currentFolder = folder;
    options.outputFile = folder + L"output-" + std::to_wstring(++runs) + L".txt";
    options.timeoutMs = 120000;
    ui::ProgramRun run = ui::RunProgram(commandLine, options);
    return ToolRun{run.ended ? run.exitCode : -1000, run.output};
}

class WindowsSdk : public ::testing::Test {
protected:
    void SetUp() override { folder_ = ui::MakeTempFolder(L"windows sdk"); }
    void TearDown() override { ui::RemoveTree(folder_.substr(0, folder_.size() - 1)); }
    std::wstring folder_;
};

// mt.exe refuses malformed XML and attribute values its schema does not allow (exit code 31); the
// same manifest with one bad value shows that the check can fail.
TEST_F(WindowsSdk, MtValidatesTheEmbeddedManifest)
{
    const std::wstring mt = Quoted(SdkTool(L"mt.exe")) + L" -nologo ";
    const std::wstring extracted = folder_ + L"calendar.manifest";
    ToolRun extract = RunTool(
        mt + Quoted(L"-inputresource:" + ui::ProgramPath() + L";#1") + L" " + Quoted(L"-out:" + extracted), folder_);
    ASSERT_EQ(0, extract.exitCode) << extract.output;
    std::string manifest = ReadTextFile(extracted);
    ASSERT_NE(std::string::npos, manifest.find("<assembly")) << manifest;

    ToolRun valid = RunTool(mt + L"-manifest " + Quoted(extracted) + L" -validate_manifest", folder_);
    EXPECT_EQ(0, valid.exitCode) << valid.output;

    const std::string good = "uiAccess=\"false\"";
    size_t at = manifest.find(good);
    ASSERT_NE(std::string::npos, at);
    manifest.replace(at, good.size(), "uiAccess=\"maybe\"");  // mt.exe takes yes and no for true and false
    const std::wstring spoilt = folder_ + L"spoilt.manifest";
    WriteTextFile(spoilt, manifest.c_str());
    ToolRun refused = RunTool(mt + L"-manifest " + Quoted(spoilt) + L" -validate_manifest", folder_);
    EXPECT_EQ(31, refused.exitCode) << refused.output;
}

static std::wstring Hex(DWORD value)
{
    wchar_t text[16];
    wsprintfW(text, L"0x%08X", value);
    return text;
}

static std::wstring Place(short x, short y, short cx, short cy)
{
    return L" at " + std::to_wstring(x) + L"," + std::to_wstring(y) + L" size " + std::to_wstring(cx) + L"x" +
           std::to_wstring(cy);
}

// Class names ignore case: rc.exe writes atoms and keeps the case of names, windres writes names in
// capitals.
static std::wstring Lower(std::wstring name)
{
    for (wchar_t& c : name) c = (wchar_t)towlower(c);
    return name;
}

// A dialog template read whole, as text that two templates can be compared by: one line for the
// dialog and one for each control; an empty text when it is not an extended template or ends early.
static std::wstring DescribeDialog(const void* data, size_t size)
{
    ui::DialogTemplate d;
    if (!ui::ReadDialogTemplate(data, size, &d)) return L"";
    std::wstring text = L"dialog help " + Hex(d.helpId);
    text += L" exstyle " + Hex(d.exStyle);
    text += L" style " + Hex(d.style);
    text += L" controls " + std::to_wstring(d.items) + Place(d.x, d.y, d.cx, d.cy);
    text += L" menu '" + d.menu + L"'";
    text += L" class '" + Lower(d.windowClass) + L"'";
    text += L" caption '" + d.caption + L"'";
    if (d.style & DS_SETFONT)
        text += L" font " + std::to_wstring(d.points) + L" " + std::to_wstring(d.weight) + L" " +
                std::to_wstring(d.italic) + L" " + std::to_wstring(d.charset) + L" '" + d.font + L"'";
    text += L"\n";
    for (const ui::DialogTemplateControl& c : d.controls) {
        text += L"control help " + Hex(c.helpId);
        text += L" exstyle " + Hex(c.exStyle);
        text += L" style " + Hex(c.style);
        text += Place(c.x, c.y, c.cx, c.cy);
        text += L" id " + std::to_wstring(c.id);
        text += L" class '" + Lower(c.windowClass) + L"'";
        text += L" text '" + c.text + L"'";
        text += L" extra " + std::to_wstring(c.extraBytes) + L"\n";
    }
    return text;
}

typedef std::map<std::wstring, std::wstring> Dialogs;  // "name/language" -> description

static std::wstring DialogKey(const std::wstring& name, WORD language)
{
    return name + L"/" + std::to_wstring(language);
}

static std::wstring ResourceName(LPCWSTR name)
{
    return IS_INTRESOURCE(name) ? L"#" + std::to_wstring((WORD)(ULONG_PTR)name) : std::wstring(name);
}

// The RT_DIALOG resources of a compiled resource file (.res): a list of entries, each a header (sizes,
// type, name, flags, language) and its data, both padded to four bytes.
static Dialogs DialogsOfResFile(const std::string& bytes)
{
    Dialogs dialogs;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        DWORD dataSize = *(const DWORD*)(bytes.data() + at);
        DWORD headerSize = *(const DWORD*)(bytes.data() + at + 4);
        if (headerSize < 8 || at + headerSize + dataSize > bytes.size()) return Dialogs();
        ui::TemplateReader r(bytes.data() + at + 8, headerSize - 8);
        std::wstring type = r.NameOrOrdinal();
        std::wstring name = r.NameOrOrdinal();
        r.AlignToDword();
        r.Dword();  // data version
        r.Word();   // memory flags
        WORD language = r.Word();
        if (!r.Ok()) return Dialogs();
        if (type == L"#5")
            dialogs[DialogKey(name, language)] = DescribeDialog(bytes.data() + at + headerSize, dataSize);
        at = (at + headerSize + dataSize + 3) & ~(size_t)3;
    }
    return dialogs;
}

static BOOL CALLBACK AddDialogLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR dialogs)
{
    HRSRC found = FindResourceExW(module, type, name, language);
    const void* data = LockResource(LoadResource(module, found));
    (*(Dialogs*)dialogs)[DialogKey(ResourceName(name), language)] = DescribeDialog(data, SizeofResource(module, found));
    return TRUE;
}

static BOOL CALLBACK AddDialog(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR dialogs)
{
    return EnumResourceLanguagesW(module, type, name, AddDialogLanguage, dialogs);
}

static Dialogs DialogsOfProgram(const std::wstring& path)
{
    Dialogs dialogs;
    HMODULE module = LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return dialogs;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(5), AddDialog, (LONG_PTR)&dialogs);
    FreeLibrary(module);
    return dialogs;
}

// The resource script compiled by rc.exe as the MSVC build compiles it, with the build's definitions;
// the cross build names mingw-w64's headers, whose vadefs.h rc.exe cannot read without _VA_LIST_DEFINED.
static ToolRun CompileWithRc(const std::wstring& script, const std::wstring& res, const std::wstring& folder)
{
    std::wstring command = Quoted(SdkTool(L"rc.exe")) +
                           L" /nologo /d _WIN32_WINNT=0x0601 /d WINVER=0x0601 /d NOMINMAX /i " +
                           Quoted(SourceFile(L"res"));
    std::wstring headers = WindowsPath(CALENDAR_RC_HEADERS);
    if (!headers.empty()) command += L" /d _VA_LIST_DEFINED /i " + Quoted(headers);
    return RunTool(command + L" /fo " + Quoted(res) + L" " + Quoted(script), folder);
}

// Lines of rc.exe's output that speak of the script itself (not of the system headers it includes).
static std::vector<std::string> RemarksOnScript(const std::string& output, const char* scriptName)
{
    std::vector<std::string> remarks;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        if (line.find(scriptName) != std::string::npos) remarks.push_back(line);
        at = end + 1;
    }
    return remarks;
}

TEST_F(WindowsSdk, RcGivesTheDialogsThatWindresGives)
{
    const Dialogs fromWindres = DialogsOfProgram(ui::ProgramPath());
    ASSERT_EQ(8u, fromWindres.size());  // the five of the first version, Pending Alerts, New Alert, Edit Alert
    for (const auto& dialog : fromWindres) ASSERT_FALSE(dialog.second.empty()) << "unreadable dialog " << dialog.first;

    const std::wstring res = folder_ + L"calendar.res";
    ToolRun compiled = CompileWithRc(SourceFile(L"res\\calendar.rc"), res, folder_);
    ASSERT_EQ(0, compiled.exitCode) << compiled.output;
    // rc.exe warns of a control id used twice in one dialog (RC2182): the days dialog's label shares
    // its button's id, and nothing else in the script may draw a remark.
    std::vector<std::string> remarks = RemarksOnScript(compiled.output, "calendar.rc(");
    ASSERT_EQ(1u, remarks.size()) << "[" << compiled.output << "]";
    EXPECT_NE(std::string::npos, remarks[0].find("RC2182")) << remarks[0];
    const Dialogs fromRc = DialogsOfResFile(ReadTextFile(res));
    ASSERT_EQ(fromWindres.size(), fromRc.size());
    for (const auto& dialog : fromWindres) {
        auto other = fromRc.find(dialog.first);
        ASSERT_TRUE(other != fromRc.end()) << "rc.exe gives no dialog " << dialog.first;
        EXPECT_EQ(dialog.second, other->second) << "dialog " << dialog.first;
    }
}
