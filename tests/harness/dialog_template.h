// Extended dialog templates (DLGTEMPLATEEX) read field by field, as the dialog manager reads them:
// from a module's resources or from a compiled resource file.
#pragma once
#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

namespace ui {

// Reads resource data (a template, or the header of an entry of a .res file) field by field, in
// order; reading past the end gives zeros and marks it failed.
class TemplateReader {
public:
    TemplateReader(const void* bytes, size_t size) : start_((const BYTE*)bytes), size_(size) {}
    bool Ok() const { return ok_; }

    WORD Word()
    {
        WORD value = 0;
        Take(&value, sizeof(value));
        return value;
    }
    DWORD Dword()
    {
        DWORD value = 0;
        Take(&value, sizeof(value));
        return value;
    }
    short Short() { return (short)Word(); }
    BYTE Byte()
    {
        BYTE value = 0;
        Take(&value, sizeof(value));
        return value;
    }
    std::wstring NameOrOrdinal()
    {
        std::wstring text;
        WORD first = Word();
        if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
        for (WORD c = first; ok_ && c; c = Word()) text.push_back((wchar_t)c);
        return text;
    }
    std::wstring ClassName()
    {
        static const wchar_t* const PREDEFINED[] = {L"Button",  L"Edit",      L"Static",
                                                    L"ListBox", L"ScrollBar", L"ComboBox"};
        std::wstring name = NameOrOrdinal();
        for (int atom = 0x80; atom <= 0x85; ++atom)
            if (name == L"#" + std::to_wstring(atom)) return PREDEFINED[atom - 0x80];
        return name;
    }
    void AlignToDword() { at_ = (at_ + 3) & ~(size_t)3; }
    void Skip(size_t count) { Take(NULL, count); }

private:
    void Take(void* out, size_t count)
    {
        if (at_ + count > size_) {
            ok_ = false;
            return;
        }
        if (out) memcpy(out, start_ + at_, count);
        at_ += count;
    }
    const BYTE* start_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

// A name or an ordinal reads as its text, an ordinal as "#" and its number. A control's class given
// as the ordinal of a predefined class reads as the class's name ("Button", "Edit", ...).
struct DialogTemplateControl {
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::wstring windowClass, text;
    WORD extraBytes = 0;  // creation data, skipped
};

struct DialogTemplate {
    DWORD helpId = 0, exStyle = 0, style = 0;
    WORD items = 0;  // the count the header gives
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring menu, windowClass, caption;
    // Only with DS_SETFONT (which DS_SHELLFONT includes).
    WORD points = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::wstring font;
    std::vector<DialogTemplateControl> controls;
};

// False when the bytes are not an extended template or end before it does.
bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate* dialog);

}  // namespace ui
