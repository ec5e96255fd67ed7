// What Calendar.exe carries besides its code: icon groups, version record, manifest and dialog templates.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include <commctrl.h>

#include "harness/dialog_template.h"
#include "harness/ui.h"
#include "res/resource_ids.h"

#pragma pack(push, 2)
// One image in an icon group, as the resource stores it. The two-byte packing matters: 4 + 2 + 2 +
// 4 + 2 makes 14 bytes, where default alignment would pad the struct to 16 and read each later
// entry further off its place.
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
// Starts an icon group resource. With the two-byte packing the entries begin right after the three
// words, at offset 6; default alignment would move them to 8.
struct GroupIconHeader {
    WORD reserved, type, count;
    // Declared with one element, but the resource holds as many entries as count says, one after
    // another. Check count before indexing.
    GroupIconEntry entries[1];
};
#pragma pack(pop)

// Opens the built program as a file of resources for each test and closes it afterwards. Pointers
// from Resource() lead into that mapping, so they must not be used after TearDown.
class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loading as a data file maps the program without running its code or resolving its
        // imports; the handle serves for reading resources.
        module_ = LoadLibraryExW(ui::ProgramPath().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(module_);
    }
    void TearDown() override { FreeLibrary(module_); }

    // Takes the type before the name, the reverse of FindResourceW. Returns NULL and leaves *size
    // alone when there is no such resource, which is why callers start with a size of 0. The
    // memory belongs to the module, so there is nothing to free.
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
    const struct {
        int group;
        int images[7][3];
        // Needed because shorter groups leave the rest of images filled with zeros, which must not
        // be compared.
        int count;
    } groups[] = {
        {IDI_APP, {{32, 32, 4}, {16, 16, 4}, {20, 20, 4}, {24, 24, 4}, {40, 40, 4}, {48, 48, 4}, {64, 64, 4}}, 7},
        {IDI_SPARE, {{32, 32, 4}, {16, 16, 8}, {16, 16, 4}}, 3},
        {IDI_METHOD, {{16, 16, 24}, {20, 20, 24}, {24, 24, 24}, {32, 32, 24}}, 4},
    };
    for (const auto& g : groups) {
        DWORD size = 0;
        // Resource type 14 is RT_GROUP_ICON, the directory of a group, not the pixels of its
        // images.
        const GroupIconHeader* header =
            (const GroupIconHeader*)Resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(g.group), &size);
        ASSERT_TRUE(header) << "group " << g.group;
        // Fatal on purpose: the loop below indexes the entries by the expected count, so a shorter
        // group must stop the test here.
        ASSERT_EQ(g.count, header->count) << "group " << g.group;
        // Images are compared by position, so their order in the group counts too. In IDI_SPARE
        // the second and third are both 16 x 16 and differ just in depth, 8 against 4 bits.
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
    // Built with an explicit size, since the record is binary and holds zero bytes that would end
    // a plain string copy early. The pointers VerQueryValueW hands out below lead into this copy,
    // so it has to outlive them.
    std::string copy((const char*)record, size);
    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } values[] = {
        {L"\\StringFileInfo\\040904b0\\FileVersion", L"2, 0, 2, 0"},
        {L"\\StringFileInfo\\040904b0\\ProductVersion", L"2, 0, 2, 0"},
        {L"\\StringFileInfo\\040904b0\\OriginalFilename", L"Orvanta"},
    };
    for (const auto& v : values) {
        wchar_t* text = NULL;
        UINT length = 0;
        // Fatal because text stays NULL when the key is absent. The 040904b0 in each key is the
        // language and code page in hexadecimal.
        ASSERT_TRUE(VerQueryValueW(&copy[0], v.key, (void**)&text, &length)) << v.key;
        EXPECT_STREQ(v.value, text) << v.key;
    }
    // A pair of words, language then code page, that must agree with the string table's name:
    // 0x0409 is the 0409 part, and 1200 is 0x04B0, the 04b0 part.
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
    // Offset just past the element in the string that was searched, from where a search for the
    // next one can go on. It doubles as the found flag: npos, the default, means no element.
    size_t end = std::string::npos;
    bool found() const { return end != std::string::npos; }
    std::string Attribute(const char* name) const
    {
        // The leading space keeps a name from matching the tail of a longer one. The value must be
        // in double quotes and the attribute must follow a space, not a line break.
        std::string key = std::string(" ") + name + "=\"";
        size_t at = tag.find(key);
        // A marker instead of an empty string, so that a failed comparison shows the attribute was
        // absent and not merely empty.
        if (at == std::string::npos) return "<missing>";
        at += key.size();
        return tag.substr(at, tag.find('"', at) - at);
    }
};

// A plain text search, not an XML parser: it knows nothing of comments, and an element ends at the
// first closing tag of its name, so one nested in another of the same name would cut it short. For
// "<a>hi</a>" the tag is "<a>", the content "hi" and end is 9.
static XmlElement FindElement(const std::string& xml, const char* name, size_t from = 0)
{
    XmlElement element;
    std::string open = std::string("<") + name;
    for (size_t at = xml.find(open, from); at != std::string::npos; at = xml.find(open, at + 1)) {
        char after = xml[at + open.size()];
        // The name must end here, or a search for dpiAware would stop at dpiAwareness: the
        // character after the match is then "n", and the search moves on.
        if (after != ' ' && after != '>' && after != '/' && after != '\n') continue;
        size_t close = xml.find('>', at);
        element.tag = xml.substr(at, close + 1 - at);
        // A self-closing element, such as <supportedOS Id="..."/>, has no closing tag to look for;
        // its content stays empty.
        if (xml[close - 1] == '/') {
            element.end = close + 1;
            return element;
        }
        std::string closing = std::string("</") + name + ">";
        size_t finish = xml.find(closing, close);
        // A fresh element, because the tag is already filled in: an element that is never closed
        // counts as not found.
        if (finish == std::string::npos) return XmlElement();
        element.content = xml.substr(close + 1, finish - close - 1);
        element.end = finish + closing.size();
        return element;
    }
    return element;
}

// Adds the manifest's text to the fixture, so that its tests can search it with FindElement.
class Manifest : public Resources {
protected:
    void SetUp() override
    {
        // Must come first: it opens the module that Resource() reads from.
        Resources::SetUp();
        DWORD size = 0;
        const char* manifest = (const char*)Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), &size);
        ASSERT_TRUE(manifest);
        // Copied by size, as the resource need not end with a zero.
        text_.assign(manifest, size);
    }
    std::string text_;
};

TEST_F(Manifest, AsksForAsInvokerAndCommonControls6)
{
    // If trustInfo is missing its content is empty, so the inner search finds nothing either and
    // the one check below covers both levels.
    XmlElement level = FindElement(FindElement(text_, "trustInfo").content, "requestedExecutionLevel");
    ASSERT_TRUE(level.found());
    EXPECT_EQ("asInvoker", level.Attribute("level"));
    EXPECT_EQ("false", level.Attribute("uiAccess"));

    // Searching inside dependentAssembly keeps an assemblyIdentity elsewhere in the manifest, such
    // as the program's own, from being taken for this one.
    XmlElement assembly = FindElement(FindElement(text_, "dependentAssembly").content, "assemblyIdentity");
    ASSERT_TRUE(assembly.found());
    const struct {
        const char* name;
        const char* value;
    } attributes[] = {
        {"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", "*"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"},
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
    // Steps from one application element to the next by its end offset until the namespace fits.
    // If none does, application ends up not found with empty content, and the check on
    // windowsSettings fails.
    while (application.found() && application.Attribute("xmlns") != "urn:schemas-microsoft-com:asm.v3")
        application = FindElement(text_, "application", application.end);
    XmlElement settings = FindElement(application.content, "windowsSettings");
    ASSERT_TRUE(settings.found());
    const struct {
        const char* element;
        const char* xmlns;
        const char* value;
    } expected[] = {
        {"dpiAware", "http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true"},
        {"dpiAwareness", "http://schemas.microsoft.com/SMI/2016/WindowsSettings", "PerMonitorV2"},
    };
    for (const auto& e : expected) {
        XmlElement element = FindElement(settings.content, e.element);
        ASSERT_TRUE(element.found()) << e.element;
        EXPECT_EQ(e.xmlns, element.Attribute("xmlns")) << e.element;
        // The content is compared exactly, so blanks or line breaks around the value would fail as
        // well.
        EXPECT_EQ(e.value, element.content) << e.element;
    }
}

TEST_F(Manifest, NamesWindows7To11AsSupported)
{
    XmlElement compatibility = FindElement(text_, "compatibility");
    ASSERT_TRUE(compatibility.found());
    EXPECT_EQ("urn:schemas-microsoft-com:compatibility.v1", compatibility.Attribute("xmlns"));
    // A set, so the order of the entries in the manifest does not matter, while a missing or an
    // additional system fails the comparison.
    std::set<std::string> ids;
    std::string list = FindElement(compatibility.content, "application").content;
    // Offsets in os.end refer to list, so each further search must run on that same string.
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

TEST_F(Resources, DialogTemplates)
{
    const struct {
        int id;
        DWORD style, exStyle;
        // Number of controls in the template. IDD_PENDING and IDD_EDIT_ALERT are checked here by
        // number alone; DialogControls lists the controls of the other five.
        WORD items;
        short x, y, cx, cy;
        const wchar_t* windowClass;
        const wchar_t* caption;
        const wchar_t* font;
        WORD points;
    } dialogs[] = {
        {IDD_CALENDAR, 0x10CA20C8, WS_EX_CONTEXTHELP, 11, 6, 18, 458, 230, L"calendarClass", L"calendar Program",
         L"MS Shell Dlg", 8},
        {IDD_CONFIRM, 0x90C820CC, 0, 5, 6, 18, 210, 86, L"", L"Confirm Alert creation", L"Tahoma", 8},
        {IDD_DAYS, 0x90C820CC, 0, 4, 6, 18, 210, 46, L"", L"Start Date to End Date", L"Tahoma", 8},
        {IDD_METHOD, 0x90C808C4, WS_EX_TOPMOST, 7, 6, 18, 118, 118, L"", L"Choose Method", L"Tahoma", 12},
        // Windows makes a DS_SYSMODAL dialog topmost; WS_EX_TOPMOST says so for every platform.
        {IDD_ALERT, 0x10C800CE, WS_EX_TOPMOST, 4, 6, 18, 134, 58, L"AlertClass", L"orvanta Notification Alert",
         L"MS Shell Dlg", 11},
        // The shell font (DS_SHELLFONT): the system's dialog font at every display scale.
        {IDD_PENDING, 0x90C808CC, 0, 6, 6, 18, 320, 174, L"", L"Pending Alerts", L"MS Shell Dlg", 8},
        {IDD_EDIT_ALERT, 0x90C808CC, 0, 10, 6, 18, 230, 104, L"", L"Edit Alert", L"MS Shell Dlg", 8},
    };
    for (const auto& expected : dialogs) {
        DWORD size = 0;
        const void* resource = Resource(MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(expected.id), &size);
        ui::DialogTemplate header;
        // Fatal, so that the comparisons below do not run on a header that was not read.
        ASSERT_TRUE(ui::ReadDialogTemplate(resource, size, &header)) << "dialog " << expected.id;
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

TEST_F(Resources, DialogControls)
{
    const DWORD CHILD = WS_CHILD | WS_VISIBLE;
    const DWORD PUSH = CHILD | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD LABEL = CHILD | WS_GROUP | SS_LEFT;
    const DWORD EDIT = CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    // Added to the buttons that start out disabled: "Days", "Schedule ->" and "+/-" in the
    // calendar.
    const DWORD OFF = WS_DISABLED;
    struct Control {
        DWORD id;
        const wchar_t* windowClass;
        const wchar_t* text;
        short x, y, cx, cy;
        DWORD style;
    };
    struct Dialog {
        int id;
        // In template order, which is also the order in which the Tab key visits the controls.
        std::vector<Control> controls;
    };
    const Dialog dialogs[] = {
        {IDD_CALENDAR,
         {
             {1111, L"Button", L"Close", 352, 212, 45, 15, PUSH},
             {4001, L"SysMonthCal32", L"", 8, 0, 444, 208, CHILD},
             {4003, L"Button", L"Save as Start", 144, 212, 50, 14, PUSH},
             {4005, L"Button", L"Save as End", 228, 212, 50, 14, PUSH},
             {4006, L"Button", L"Days", 288, 212, 50, 14, PUSH | OFF},
             {4002, L"SysDateTimePick32", L"", 68, 212, 60, 14, CHILD | WS_TABSTOP | DTS_TIMEFORMAT},
             {4007, L"Button", L"Schedule ->", 12, 212, 50, 14, PUSH | OFF},
             {5000, L"Static", L" +", 132, 216, 12, 8, LABEL},
             {4012, L"Button", L"?", 436, 212, 16, 16, PUSH},
             {4013, L"Button", L"+/-", 200, 212, 20, 14, PUSH | OFF},
             {4017, L"Button", L"", 416, 212, 16, 16, PUSH | BS_ICON},
         }},
        {IDD_CONFIRM,
         {
             {4009, L"Edit", L"", 8, 40, 196, 20, 0x50810080},
             {4008, L"Button", L"Confirmed", 112, 68, 44, 16, 0x50010000},
             {2, L"Button", L"Cancel", 52, 68, 44, 16, 0x50010000},
             {4010, L"Static", L"Create alert on ", 12, 8, 192, 8, 0x50020000},
             {4011, L"Static", L"Message to display", 12, 28, 76, 8, 0x50020000},
         }},
        {IDD_DAYS,
         {
             {4016, L"Edit", L"", 116, 8, 60, 12, EDIT},
             {4015, L"Button", L"Show End Date", 104, 28, 64, 15, PUSH},
             {2, L"Button", L"Cancel", 32, 28, 45, 15, PUSH},
             {4015, L"Static", L"Enter +/- DAYS from Start Date", 4, 8, 112, 8, LABEL},
         }},
        {IDD_METHOD,
         {
             {11, L"Button", L"OK", 12, 96, 36, 15, PUSH},
             {22, L"Button", L"Cancel", 68, 96, 37, 15, PUSH},
             {4050, L"Button", L"      Schedule Method", 12, 8, 96, 84, CHILD | BS_GROUPBOX},
             {4031, L"Button", L"Use C COM", 24, 24, 48, 10, CHILD | BS_AUTORADIOBUTTON},
             {4032, L"Button", L"Use PowerShell 5", 24, 40, 68, 10, CHILD | BS_AUTORADIOBUTTON},
             {4033, L"Button", L"Use VBS ", 24, 56, 57, 10, CHILD | BS_AUTORADIOBUTTON},
             {4034, L"Button", L"Use PowerShell 7", 24, 72, 72, 10, CHILD | BS_AUTORADIOBUTTON},
         }},
        {IDD_ALERT,
         {
             {11, L"Button", L"Thanks!", 44, 40, 45, 15, PUSH},
             {4021, L"Static", L"Alert Time:", 28, 4, 96, 8, LABEL},
             {4023, L"Static", L"Alert:", 8, 4, 20, 8, LABEL},
             {4024, L"Edit", L"Alert text message", 8, 20, 120, 16, EDIT},
         }},
    };
    for (const Dialog& dialog : dialogs) {
        DWORD size = 0;
        const void* resource = Resource(MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(dialog.id), &size);
        ui::DialogTemplate read;
        ASSERT_TRUE(ui::ReadDialogTemplate(resource, size, &read)) << "dialog " << dialog.id;
        const std::vector<ui::DialogTemplateControl>& controls = read.controls;
        // Fatal, because the loop uses one index for both lists.
        ASSERT_EQ(dialog.controls.size(), controls.size()) << "dialog " << dialog.id;
        for (size_t i = 0; i < controls.size(); ++i) {
            // Matched by position and not by id, since ids can repeat: in IDD_DAYS both the "Show
            // End Date" button and the label are 4015.
            const Control& expected = dialog.controls[i];
            const ui::DialogTemplateControl& actual = controls[i];
            // Names the dialog and the control in each failure below, so the single checks need
            // not repeat them.
            SCOPED_TRACE(testing::Message()
                         << "dialog " << dialog.id << ", control " << i << " (" << expected.id << ")");
            EXPECT_EQ(expected.id, actual.id);
            EXPECT_EQ(0, lstrcmpiW(expected.windowClass, actual.windowClass.c_str())) << actual.windowClass;
            EXPECT_EQ(expected.text, actual.text);
            EXPECT_EQ(expected.x, actual.x);
            EXPECT_EQ(expected.y, actual.y);
            EXPECT_EQ(expected.cx, actual.cx);
            EXPECT_EQ(expected.cy, actual.cy);
            EXPECT_EQ(expected.style, actual.style)
                << std::hex << "expected 0x" << expected.style << ", read 0x" << actual.style;
            // None of the listed controls has an extended style, so the table carries no column
            // for it.
            EXPECT_EQ(0u, actual.exStyle);
        }
    }
}
