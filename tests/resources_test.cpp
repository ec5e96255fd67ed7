// What Calendar.exe carries besides its code: icon groups, version record and manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "harness/ui.h"
#include "res/resource_ids.h"

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
    GroupIconEntry entries[1];
};
#pragma pack(pop)

class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryExW(ui::ProgramPath().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(module_);
    }
    void TearDown() override { FreeLibrary(module_); }

    const void* Resource(LPCWSTR type, LPCWSTR name, DWORD* size)
    {
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) return NULL;
        *size = SizeofResource(module_, found);
        return LockResource(LoadResource(module_, found));
    }

    HMODULE module_ = NULL;
};

TEST_F(Resources, IconGroupsHaveTheirSizesAndDepths)
{
    // width, height, bits per pixel of each image in the group; the program's icon and the
    // method button's have an image for the small and large icon sizes at 100, 125, 150 and 200 %
    const struct { int group; int images[7][3]; int count; } groups[] = {
        {IDI_APP, {{32, 32, 4}, {16, 16, 4}, {20, 20, 4}, {24, 24, 4}, {40, 40, 4}, {48, 48, 4}, {64, 64, 4}}, 7},
        {IDI_SPARE, {{32, 32, 4}, {16, 16, 8}, {16, 16, 4}}, 3},
        {IDI_METHOD, {{16, 16, 24}, {20, 20, 24}, {24, 24, 24}, {32, 32, 24}}, 4},
    };
    for (const auto& g : groups) {
        DWORD size = 0;
        const GroupIconHeader* header = (const GroupIconHeader*)Resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(g.group), &size);
        ASSERT_TRUE(header) << "group " << g.group;
        ASSERT_EQ(g.count, header->count) << "group " << g.group;
        for (int i = 0; i < g.count; ++i) {
            EXPECT_EQ(g.images[i][0], header->entries[i].width) << "group " << g.group << " image " << i;
            EXPECT_EQ(g.images[i][1], header->entries[i].height) << "group " << g.group << " image " << i;
            EXPECT_EQ(g.images[i][2], header->entries[i].bitCount) << "group " << g.group << " image " << i;
        }
    }
}

TEST_F(Resources, VersionRecord)
{
    DWORD size = 0;
    const void* record = Resource(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), &size);
    ASSERT_TRUE(record);
    std::string copy((const char*)record, size);
    const struct { const wchar_t* key; const wchar_t* value; } values[] = {
        {L"\\StringFileInfo\\040904b0\\FileVersion", L"2, 0, 2, 0"},
        {L"\\StringFileInfo\\040904b0\\ProductVersion", L"2, 0, 2, 0"},
        {L"\\StringFileInfo\\040904b0\\OriginalFilename", L"Orvanta"},
    };
    for (const auto& v : values) {
        wchar_t* text = NULL;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(&copy[0], v.key, (void**)&text, &length)) << v.key;
        EXPECT_STREQ(v.value, text) << v.key;
    }
    WORD* translation = NULL;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(&copy[0], L"\\VarFileInfo\\Translation", (void**)&translation, &length));
    EXPECT_EQ(0x0409, translation[0]);
    EXPECT_EQ(1200, translation[1]);
}

// One element of the manifest: its opening tag (with the attributes) and what stands between it
// and its closing tag. Elements are found by name in document order, from a position on.
struct XmlElement {
    std::string tag, content;
    size_t end = std::string::npos;
    bool found() const { return end != std::string::npos; }
    std::string Attribute(const char* name) const
    {
        std::string key = std::string(" ") + name + "=\"";
        size_t at = tag.find(key);
        if (at == std::string::npos) return "<missing>";
        at += key.size();
        return tag.substr(at, tag.find('"', at) - at);
    }
};

static XmlElement FindElement(const std::string& xml, const char* name, size_t from = 0)
{
    XmlElement element;
    std::string open = std::string("<") + name;
    for (size_t at = xml.find(open, from); at != std::string::npos; at = xml.find(open, at + 1)) {
        char after = xml[at + open.size()];
        if (after != ' ' && after != '>' && after != '/' && after != '\n') continue;
        size_t close = xml.find('>', at);
        element.tag = xml.substr(at, close + 1 - at);
        if (xml[close - 1] == '/') {
            element.end = close + 1;
            return element;
        }
        std::string closing = std::string("</") + name + ">";
        size_t finish = xml.find(closing, close);
        if (finish == std::string::npos) return XmlElement();
        element.content = xml.substr(close + 1, finish - close - 1);
        element.end = finish + closing.size();
        return element;
    }
    return element;
}

class Manifest : public Resources {
protected:
    void SetUp() override
    {
        Resources::SetUp();
        DWORD size = 0;
        const char* manifest = (const char*)Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), &size);
        ASSERT_TRUE(manifest);
        text_.assign(manifest, size);
    }
    std::string text_;
};

TEST_F(Manifest, AsksForAsInvokerAndCommonControls6)
{
    XmlElement level = FindElement(FindElement(text_, "trustInfo").content, "requestedExecutionLevel");
    ASSERT_TRUE(level.found());
    EXPECT_EQ("asInvoker", level.Attribute("level"));
    EXPECT_EQ("false", level.Attribute("uiAccess"));

    XmlElement assembly = FindElement(FindElement(text_, "dependentAssembly").content, "assemblyIdentity");
    ASSERT_TRUE(assembly.found());
    const struct { const char* name; const char* value; } attributes[] = {
        {"type", "win32"}, {"name", "Microsoft.Windows.Common-Controls"}, {"version", "6.0.0.0"},
        {"processorArchitecture", "*"}, {"publicKeyToken", "6595b64144ccf1df"}, {"language", "*"},
    };
    for (const auto& a : attributes) EXPECT_EQ(a.value, assembly.Attribute(a.name)) << a.name;
}

// Per-monitor v2 where Windows knows it (10 1703 and later), system-aware before that: the
// older dpiAware value must be plain "true", since "true/pm" would make Windows 8.1 per-monitor
// v1, where a dialog keeps its size in pixels on a monitor of another scale.
TEST_F(Manifest, DeclaresDpiAwareness)
{
    // The compatibility section has an application element of its own, without a namespace.
    XmlElement application = FindElement(text_, "application");
    while (application.found() && application.Attribute("xmlns") != "urn:schemas-microsoft-com:asm.v3")
        application = FindElement(text_, "application", application.end);
    XmlElement settings = FindElement(application.content, "windowsSettings");
    ASSERT_TRUE(settings.found());
    const struct { const char* element; const char* xmlns; const char* value; } expected[] = {
        {"dpiAware", "http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true"},
        {"dpiAwareness", "http://schemas.microsoft.com/SMI/2016/WindowsSettings", "PerMonitorV2"},
    };
    for (const auto& e : expected) {
        XmlElement element = FindElement(settings.content, e.element);
        ASSERT_TRUE(element.found()) << e.element;
        EXPECT_EQ(e.xmlns, element.Attribute("xmlns")) << e.element;
        EXPECT_EQ(e.value, element.content) << e.element;
    }
}

TEST_F(Manifest, NamesWindows7To11AsSupported)
{
    XmlElement compatibility = FindElement(text_, "compatibility");
    ASSERT_TRUE(compatibility.found());
    EXPECT_EQ("urn:schemas-microsoft-com:compatibility.v1", compatibility.Attribute("xmlns"));
    std::set<std::string> ids;
    std::string list = FindElement(compatibility.content, "application").content;
    for (XmlElement os = FindElement(list, "supportedOS"); os.found(); os = FindElement(list, "supportedOS", os.end))
        ids.insert(os.Attribute("Id"));
    const std::set<std::string> expected = {
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
    };
    EXPECT_EQ(expected, ids);
}

// The header of an extended dialog template, as the dialog manager reads it.
struct DialogHeader {
    DWORD exStyle, style;
    WORD items;
    short x, y, cx, cy;
    std::wstring windowClass, caption, font;
    WORD points;
};

static const WORD* SkipNameOrOrdinal(const WORD* p, std::wstring* text)
{
    if (*p == 0xFFFF) return p + 2;
    for (; *p; ++p) text->push_back((wchar_t)*p);
    return p + 1;
}

static bool ReadDialogHeader(const void* resource, DialogHeader* header)
{
    const WORD* p = (const WORD*)resource;
    if (p[0] != 1 || p[1] != 0xFFFF) return false;
    const DWORD* d = (const DWORD*)(p + 2);
    header->exStyle = d[1];
    header->style = d[2];
    p = (const WORD*)(d + 3);
    header->items = p[0];
    header->x = (short)p[1];
    header->y = (short)p[2];
    header->cx = (short)p[3];
    header->cy = (short)p[4];
    std::wstring menu;
    p = SkipNameOrOrdinal(p + 5, &menu);
    p = SkipNameOrOrdinal(p, &header->windowClass);
    p = SkipNameOrOrdinal(p, &header->caption);
    header->points = p[0];
    SkipNameOrOrdinal(p + 3, &header->font);
    return true;
}

TEST_F(Resources, DialogTemplates)
{
    const struct {
        int id; DWORD style, exStyle; WORD items; short x, y, cx, cy;
        const wchar_t* windowClass; const wchar_t* caption; const wchar_t* font; WORD points;
    } dialogs[] = {
        {IDD_CALENDAR, 0x10CA20C8, WS_EX_CONTEXTHELP, 11, 6, 18, 458, 230, L"calendarClass", L"calendar Program", L"MS Shell Dlg", 8},
        {IDD_CONFIRM, 0x90C820CC, 0, 5, 6, 18, 210, 86, L"", L"Confirm Alert creation", L"Tahoma", 8},
        {IDD_DAYS, 0x90C820CC, 0, 4, 6, 18, 210, 46, L"", L"Start Date to End Date", L"Tahoma", 8},
        {IDD_METHOD, 0x90C808C4, WS_EX_TOPMOST, 7, 6, 18, 118, 118, L"", L"Choose Method", L"Tahoma", 12},
        // Windows makes a DS_SYSMODAL dialog topmost; WS_EX_TOPMOST says so for every platform.
        {IDD_ALERT, 0x10C800CE, WS_EX_TOPMOST, 4, 6, 18, 134, 58, L"AlertClass", L"orvanta Notification Alert", L"MS Shell Dlg", 11},
    };
    for (const auto& expected : dialogs) {
        DWORD size = 0;
        const void* resource = Resource(MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(expected.id), &size);
        DialogHeader header;
        ASSERT_TRUE(resource && ReadDialogHeader(resource, &header)) << "dialog " << expected.id;
        EXPECT_EQ(expected.style, header.style) << "dialog " << expected.id;
        EXPECT_EQ(expected.exStyle, header.exStyle) << "dialog " << expected.id;
        EXPECT_EQ(expected.items, header.items) << "dialog " << expected.id;
        EXPECT_EQ(expected.x, header.x);
        EXPECT_EQ(expected.y, header.y);
        EXPECT_EQ(expected.cx, header.cx) << "dialog " << expected.id;
        EXPECT_EQ(expected.cy, header.cy) << "dialog " << expected.id;
        // windres writes the class name in capitals; class names ignore case, and the class the
        // program registers keeps its own spelling (see the start-up tests).
        EXPECT_EQ(0, lstrcmpiW(expected.windowClass, header.windowClass.c_str())) << "dialog " << expected.id;
        EXPECT_EQ(expected.caption, header.caption);
        EXPECT_EQ(expected.font, header.font) << "dialog " << expected.id;
        EXPECT_EQ(expected.points, header.points) << "dialog " << expected.id;
    }
}
