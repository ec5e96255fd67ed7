// Calendar.exe must run on a bare Windows: it may import only DLLs that every Windows has.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "harness/import_table.h"
#include "harness/ui.h"

TEST(Imports, OnlySystemDlls)
{
    std::vector<std::string> imports = ImportedDlls(ui::ProgramPath());
    ASSERT_FALSE(imports.empty()) << "no import table read from Calendar.exe";
    bool hasKernel = false;
    for (const std::string& name : imports) {
        EXPECT_TRUE(IsSystemDll(name)) << "imports " << name;
        hasKernel = hasKernel || name == "kernel32.dll";
    }
    EXPECT_TRUE(hasKernel);
}
