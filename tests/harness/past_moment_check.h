// The one-shot alert whose moment has passed, refused at "Confirmed": the check both the
// scheduling-flow and registration tests make of the calendar's real dialogs.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "harness/calendar_app.h"
#include "harness/texts.h"
#include "harness/ui.h"
#include "res/resource_ids.h"

// After "Confirmed" in the confirm dialog: the warning over the dialog, which stays open with what
// was typed; then "Cancel" says "Canceled!" and leaves "Schedule ->" enabled.
inline void ExpectRefusedAsPastThenCancel(CalendarApp& app, HWND confirm, const std::wstring& typed)
{
    ui::MessageBoxInfo box;
    ASSERT_TRUE(app.TakeMessageBox(&box));
    EXPECT_EQ(L"The alert time has already passed!\nPick a later date or time.", box.text);
    EXPECT_EQ(texts::CREATE_ALERT_CAPTION, box.caption);
    EXPECT_EQ(confirm, box.owner);
    EXPECT_EQ(32515, box.icon);  // IDI_WARNING
    ui::CloseMessageBox(box);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::FindMessageBox(app.ProcessId()) == NULL; }));
    ASSERT_TRUE(IsWindow(confirm)) << "the confirm dialog closed";
    EXPECT_EQ(typed, ui::ItemText(confirm, IDC_MESSAGE));
    ui::ClickItem(confirm, IDCANCEL);
    ASSERT_TRUE(app.TakeMessageBox(&box));
    EXPECT_EQ(L"Canceled!", box.text);
    ui::CloseMessageBox(box);
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::FindMessageBox(app.ProcessId()) == NULL; }));
    EXPECT_TRUE(ui::ItemEnabled(app.Window(), IDC_SCHEDULE));
}
