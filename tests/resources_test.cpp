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
