// What Calendar.exe carries besides its code: icon groups, version record and manifest.
#include <gtest/gtest.h>
#include <windows.h>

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
    // width, height, bits per pixel of each image in the group
    const struct { int group; int images[3][3]; int count; } groups[] = {
        {IDI_APP, {{32, 32, 4}}, 1},
        {IDI_SPARE, {{32, 32, 4}, {16, 16, 8}, {16, 16, 4}}, 3},
        {IDI_METHOD, {{16, 16, 24}}, 1},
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

TEST_F(Resources, ManifestAsksForAsInvokerAndCommonControls6)
{
    DWORD size = 0;
    const char* manifest = (const char*)Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), &size);
    ASSERT_TRUE(manifest);
    std::string text(manifest, size);
    EXPECT_NE(std::string::npos, text.find("level=\"asInvoker\" uiAccess=\"false\""));
    EXPECT_NE(std::string::npos, text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    EXPECT_NE(std::string::npos, text.find("publicKeyToken=\"6595b64144ccf1df\""));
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
