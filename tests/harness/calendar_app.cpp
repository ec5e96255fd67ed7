#include "calendar_app.h"

#include "res/resource_ids.h"

static const wchar_t CALENDAR_CAPTION[] = L"calendar Program";

SYSTEMTIME Date(WORD year, WORD month, WORD day)
{
    SYSTEMTIME date = {};
    date.wYear = year;
    date.wMonth = month;
    date.wDay = day;
    return date;
}

CalendarApp::~CalendarApp()
{
    if (process_.Running()) process_.WaitExit(100);
    if (!folder_.empty()) ui::RemoveTree(folder_.substr(0, folder_.size() - 1));
}

bool CalendarApp::Start(const wchar_t* folderName, const std::function<void(const std::wstring&)>& prepare)
{
    folder_ = ui::MakeTempFolder(folderName);
    program_ = ui::CopyProgram(folder_);
    if (prepare) prepare(folder_);
    return Restart();
}

bool CalendarApp::Restart()
{
    if (!process_.Start(program_, L"")) return false;
    window_ = ui::WaitForTopWindow(process_.Id(), CALENDAR_CAPTION);
    return window_ != NULL;
}

bool CalendarApp::SelectDate(WORD year, WORD month, WORD day)
{
    return ui::SetCalendarSelection(Item(IDC_MONTHCAL), Date(year, month, day));
}

SYSTEMTIME CalendarApp::SelectedDate()
{
    SYSTEMTIME date = {};
    ui::GetCalendarSelection(Item(IDC_MONTHCAL), &date);
    return date;
}

void CalendarApp::Press(int id)
{
    // Sent, not posted: returns once the click is handled, unless the handler opens a modal box.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(Item(id), BM_CLICK, 0, 0, SMTO_NORMAL, 200, &result);
}

bool CalendarApp::PressForBox(int id, ui::MessageBoxInfo* box)
{
    ui::ClickItem(window_, id);
    return ui::WaitForMessageBox(process_.Id(), box);
}

int CalendarApp::Close()
{
    ui::ClickItem(window_, IDC_CLOSE);
    return process_.WaitExit();
}
