/*
 * Parses an extended dialog template from memory into a DialogTemplate and its list of controls. A
 * single TemplateReader passes through all the helpers and carries the position, so the order of
 * the reads is the format itself and must not change. ReadDialogTemplate checks the first two
 * words, then reads the header and the controls.
 */
#include "dialog_template.h"

#include <string.h>

namespace ui {

namespace {

void ReadPlace(TemplateReader& r, short* x, short* y, short* cx, short* cy)
{
    *x = r.Short();
    *y = r.Short();
    *cx = r.Short();
    *cy = r.Short();
}

void ReadHeader(TemplateReader& r, DialogTemplate* dialog)
{
    dialog->helpId = r.Dword();
    dialog->exStyle = r.Dword();
    dialog->style = r.Dword();
    dialog->items = r.Word();
    ReadPlace(r, &dialog->x, &dialog->y, &dialog->cx, &dialog->cy);
    dialog->menu = r.NameOrOrdinal();
    dialog->windowClass = r.ClassName();
    dialog->caption = r.NameOrOrdinal();
    // The font fields exist only with this style; reading them without it would consume the first
    // control's bytes.
    if (dialog->style & DS_SETFONT) {
        dialog->points = r.Word();
        dialog->weight = r.Word();
        dialog->italic = r.Byte();
        dialog->charset = r.Byte();
        dialog->font = r.NameOrOrdinal();
    }
}

DialogTemplateControl ReadControl(TemplateReader& r)
{
    DialogTemplateControl control;
    // Each control starts on a four-byte boundary, which the variable-length text before it may
    // have missed.
    r.AlignToDword();
    control.helpId = r.Dword();
    control.exStyle = r.Dword();
    control.style = r.Dword();
    ReadPlace(r, &control.x, &control.y, &control.cx, &control.cy);
    control.id = r.Dword();
    control.windowClass = r.ClassName();
    control.text = r.NameOrOrdinal();
    control.extraBytes = r.Word();
    // Steps over the control's creation data so that the next one is found.
    r.Skip(control.extraBytes);
    return control;
}

}  // namespace

bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate* dialog)
{
    *dialog = DialogTemplate();
    if (!data) return false;
    TemplateReader r(data, size);
    if (r.Word() != 1 || r.Word() != 0xFFFF) return false;
    ReadHeader(r, dialog);
    // Stops early when the data runs out before the stated count; the result is then false, though
    // *dialog keeps what was read.
    for (WORD i = 0; i < dialog->items && r.Ok(); ++i) dialog->controls.push_back(ReadControl(r));
    return r.Ok();
}

}  // namespace ui
