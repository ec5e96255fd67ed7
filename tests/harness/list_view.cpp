/*
 * Reads and changes a list view that lives in another process, posts key presses to windows, and
 * finds a dialog by caption and control. Each list function that needs a structure allocates a
 * block in the list's process, writes the request there, sends the message with the block's
 * address, and reads back any text. Messages that carry only numbers are sent directly.
 */
#include "list_view.h"

#include <commctrl.h>

#include "ui.h"

namespace ui {

namespace {

// A buffer in the list's process: list-view messages carry pointers, which do not cross processes.
class RemoteBlock {
public:
    RemoteBlock(HWND window, size_t bytes)
    {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        // These rights cover allocating, reading and writing memory there; when the process cannot
        // be opened, block_ stays NULL and Ok() is false.
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
        if (process_) block_ = VirtualAllocEx(process_, NULL, bytes, MEM_COMMIT, PAGE_READWRITE);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    ~RemoteBlock()
    {
        // MEM_RELEASE requires a size of 0 and frees the whole allocation. It needs the process
        // handle, so that is closed afterwards.
        if (block_) VirtualFreeEx(process_, block_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    bool Ok() const { return block_ != NULL; }
    // The result is an address in the other process: it may be put into messages and structures
    // but not dereferenced here.
    char* At(size_t offset) const { return static_cast<char*>(block_) + offset; }
    bool Write(size_t offset, const void* data, size_t bytes) const
    {
        return WriteProcessMemory(process_, At(offset), data, bytes, NULL) != FALSE;
    }
    bool Read(size_t offset, void* data, size_t bytes) const
    {
        return ReadProcessMemory(process_, At(offset), data, bytes, NULL) != FALSE;
    }

private:
    HANDLE process_ = NULL;
    void* block_ = NULL;
};

// Counted in characters, while kTextOffset is in bytes: a block for both takes 256 + 1024 * 2 =
// 2304 bytes.
size_t const kTextRoom = 1024;
size_t const kTextOffset = 256;  // the record first, its text after it

std::wstring ItemText(HWND list, const RemoteBlock& remote, int row, int column)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.cchTextMax = static_cast<int>(kTextRoom);
    // The list itself follows this pointer, so it must be valid in the list's process.
    item.pszText = reinterpret_cast<LPWSTR>(remote.At(kTextOffset));
    if (!remote.Write(0, &item, sizeof(item))) return L"<unreadable>";
    LRESULT length = SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote.At(0)));
    std::wstring text(kTextRoom, L'\0');
    if (!remote.Read(kTextOffset, &text[0], kTextRoom * sizeof(wchar_t))) return L"<unreadable>";
    // The message returns the count of characters without the terminator, which trims the
    // 1024-character buffer to the text.
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

std::vector<std::vector<std::wstring>> ListRows(HWND list)
{
    std::vector<std::vector<std::wstring>> rows;
    RemoteBlock remote(list, kTextOffset + kTextRoom * sizeof(wchar_t));
    if (!remote.Ok()) return rows;
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // A list without a header control is read as a single column.
    int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> texts;
        for (int column = 0; column < columns; ++column) texts.push_back(ItemText(list, remote, row, column));
        rows.push_back(texts);
    }
    return rows;
}

std::vector<std::wstring> ListColumns(HWND list)
{
    std::vector<std::wstring> titles;
    RemoteBlock remote(list, kTextOffset + kTextRoom * sizeof(wchar_t));
    if (!remote.Ok()) return titles;
    // The column count is not asked for: the loop ends when the list refuses an index, normally
    // the one after the last column.
    for (int index = 0;; ++index) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT;
        column.cchTextMax = static_cast<int>(kTextRoom);
        column.pszText = reinterpret_cast<LPWSTR>(remote.At(kTextOffset));
        if (!remote.Write(0, &column, sizeof(column))) break;
        if (!SendMessageW(list, LVM_GETCOLUMNW, index, reinterpret_cast<LPARAM>(remote.At(0)))) break;
        std::wstring text(kTextRoom, L'\0');
        if (!remote.Read(kTextOffset, &text[0], kTextRoom * sizeof(wchar_t))) break;
        // Going through c_str() cuts the buffer at the first null, because this message returns
        // only success, not a length.
        titles.push_back(text.c_str());
    }
    return titles;
}

std::vector<int> SelectedRows(HWND list)
{
    std::vector<int> rows;
    // The search begins after the given index, so -1 starts it at the first row; a result of -1
    // means no further selected row.
    for (int row = -1; (row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) != -1;)
        rows.push_back(row);
    return rows;
}

bool SelectRows(HWND list, const std::vector<int>& rows)
{
    RemoteBlock remote(list, sizeof(LVITEMW));
    if (!remote.Ok()) return false;
    LVITEMW item = {};
    // Only the bits in stateMask change, so focus and other item states stay as they are.
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    // Index -1 addresses every item. Clearing all of them first makes the result exactly the given
    // rows, and an empty vector leaves nothing selected.
    bool ok = remote.Write(0, &item, sizeof(item)) &&
              SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(remote.At(0)));
    item.state = LVIS_SELECTED;
    // After the first failure ok stays false and the remaining rows are skipped, so a false result
    // can leave a partial selection.
    for (int row : rows)
        ok = ok && remote.Write(0, &item, sizeof(item)) &&
             SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.At(0)));
    return ok;
}

void PressAltKey(HWND window, WORD virtualKey)
{
    // The low word is a repeat count of 1, and bit 29 says that Alt is down.
    LPARAM const altDown = 1 | (1 << 29);
    PostMessageW(window, WM_SYSKEYDOWN, virtualKey, altDown);
    // The two top bits mark the key as previously down and now being released.
    PostMessageW(window, WM_SYSKEYUP, virtualKey, altDown | 0xC0000000);
}

}  // namespace ui

namespace ui {

void PressFocusedKey(HWND window, WORD virtualKey)
{
    HWND focus = FocusOfWindowThread(window);
    PressKey(focus ? focus : window, virtualKey);
}

}  // namespace ui

namespace ui {

namespace {

// Carries the criteria into the EnumWindows callback and the result out; caption is only borrowed
// for the duration of that call.
struct DialogSearch {
    DWORD processId;
    const wchar_t* caption;
    int controlId;
    HWND found;
};

// Returning TRUE moves on to the next window, and FALSE stops at the first match. The caption is
// fetched only for visible windows of the right process that have the control.
BOOL CALLBACK MatchDialog(HWND window, LPARAM param)
{
    DialogSearch* search = reinterpret_cast<DialogSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window) || !GetDlgItem(window, search->controlId)) return TRUE;
    if (Text(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND FindDialogWithControl(DWORD processId, const wchar_t* caption, int controlId)
{
    DialogSearch search = {processId, caption, controlId, NULL};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace ui
