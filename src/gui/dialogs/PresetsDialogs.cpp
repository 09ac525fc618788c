/*
 * Builds two list dialogs over a module's presets and turns the edited list into calls on the
 * module when OK is pressed. A row carries its preset's index at opening as item data, so row
 * order, read-only flags and deletion marks stay tied to that index however the rows move.
 * Dragging writes the selected rows as text, and the drop target hands dropped text back to the
 * dialog. The module is kept as id and serial and looked up again before its presets are used.
 */
#include "gui/dialogs/PresetsDialogs.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/ZButton.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelSerial.h"
#include "model/parameters/Preset.h"

#include <wx/dnd.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <cstdlib>
#include <vector>

namespace zentor
{

namespace
{

wxString presetsTr(const std::string& text)
{
    return wxString::FromUTF8(translate(text));
}

// A whole decimal number within 32 bits, as text from another program may
// hold anything.
bool readIndex(const std::string& text, int32_t& out)
{
    // Eleven characters are enough for "-2147483648", and the cap keeps the 64-bit sum below from
    // overflowing before the range test.
    if (text.empty() || text.size() > 11)
        return false;
    size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A lone sign has no digits and is refused.
    if (at == text.size())
        return false;
    int64_t value = 0;
    for (; at < text.size(); ++at)
    {
        if (text[at] < '0' || text[at] > '9')
            return false;
        value = value * 10 + (text[at] - '0');
    }
    if (text[0] == '-')
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = int32_t(value);
    return true;
}

// A separator at the end yields a last empty part: "0,4-2,1-" split at "-" gives "0,4", "2,1" and
// "". An empty text gives one empty part, so the result is never empty.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t found = text.find(separator); found != std::string::npos; found = text.find(separator, start))
    {
        parts.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

class PresetsDialogDropTarget : public wxTextDropTarget
{
public:
    explicit PresetsDialogDropTarget(PresetsDialog* dialog) : dialog(dialog) {}

    bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override
    {
        dialog->dropPresets(x, y, text.utf8_string());
        return true;
    }

private:
    PresetsDialog* dialog;
};

// The list beside its button, a line, then OK and Cancel; the panel filled.
void layOut(wxDialog& dialog, wxPanel& panel, wxListCtrl& list, wxWindow& button)
{
    auto* grid = new wxFlexGridSizer(1, 5, 5);
    grid->AddGrowableRow(0);
    grid->AddGrowableCol(0);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(&list, 1, wxEXPAND | wxALL, 5);
    top->Add(&button, 0, wxALL, 5);
    grid->Add(top, 1, wxEXPAND);
    grid->Add(new wxStaticLine(&panel), 0, wxEXPAND);
    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->Add(new ZButton(&panel, wxID_OK, presetsTr("OK"), false), 0, wxALL, 5);
    closing->Add(new ZButton(&panel, wxID_CANCEL, presetsTr("Cancel"), false), 0, wxALL, 5);
    grid->Add(closing, 0, wxALIGN_CENTER);
    panel.SetSizer(grid);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(&panel, 1, wxEXPAND);
    // Fitting comes before centring, which needs the final size.
    dialog.SetSizerAndFit(whole);
    centreWindow(&dialog);
}

// EndModal is valid only while the modal loop runs, so a dialog shown without one is hidden and
// keeps the code for GetReturnCode. The dialog is not destroyed here.
void finish(wxDialog& dialog, int code)
{
    dialog.SetReturnCode(code);
    if (dialog.IsModal())
        dialog.EndModal(code);
    else
        dialog.Hide();
}

constexpr long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

} // namespace

PresetsDialog::PresetsDialog(wxWindow* parent, Trunel& module)
    : ModalDialog(parent, wxID_ANY, presetsTr("Presets"), wxDefaultPosition, wxDefaultSize, kDialogStyle),
      moduleId(module.getUID()), moduleSerial(serialOf(module))
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    applySkinBackground(panel);
    // Without wxLC_SINGLE_SEL several rows can be selected at once, which toggling and dragging
    // allow for.
    list = new wxListCtrl(panel, listId, wxDefaultPosition, wxSize(250, 200), wxLC_REPORT);
    list->InsertColumn(0, presetsTr("Preset Name"), wxLIST_FORMAT_LEFT, 120);
    list->InsertColumn(1, presetsTr("Read Only"), wxLIST_FORMAT_LEFT, 120);
    auto* toggle = new ZButton(panel, toggleId, presetsTr("Toggle Read-Only"), false);
    layOut(*this, *panel, *list, *toggle);

    const Trunel::PresetList& presets = module.getPresets();
    for (size_t k = 0; k < presets.size(); ++k)
    {
        // At opening, row k shows preset k, so k serves both as row and as index here. Once rows
        // have been dragged, only the item data gives the index.
        insertRow(list->GetItemCount(), int32_t(k), presets[k]->name);
        readOnly[int32_t(k)] = presets[k]->readOnly;
        if (presets[k]->readOnly)
            list->SetItem(long(k), 1, "X");
    }
    // The list owns the drop target from here on and deletes it.
    list->SetDropTarget(new PresetsDialogDropTarget(this));

    Bind(wxEVT_MENU, &PresetsDialog::onOK, this, wxID_OK);
    Bind(wxEVT_MENU, &PresetsDialog::onCancel, this, wxID_CANCEL);
    // wxDialog turns Escape and the close box into a Cancel button event, while the ids of the
    // dialog's own buttons are bound as menu events, so Cancel is bound for both.
    Bind(wxEVT_BUTTON, &PresetsDialog::onCancel, this, wxID_CANCEL);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { toggleReadOnly(); }, toggleId);
    list->Bind(wxEVT_LIST_BEGIN_DRAG, &PresetsDialog::onBeginDrag, this);
}

// Fills the name and the index only. The caller has to write the "X" of a read-only preset into
// the second column.
void PresetsDialog::insertRow(long position, int32_t index, const std::string& name)
{
    const long row = list->InsertItem(position, wxString::FromUTF8(name));
    list->SetItemData(row, index);
}

void PresetsDialog::toggleReadOnly()
{
    // The search can go on from the row just handled because no row is removed. Flags flip one by
    // one: with a marked and an unmarked row selected, the two swap their marks.
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        bool& flag = readOnly[int32_t(list->GetItemData(row))];
        list->SetItem(row, 1, flag ? "" : "X");
        flag = !flag;
    }
}

void PresetsDialog::dropPresets(int x, int y, const std::string& text)
{
    // The row under the point, in the coordinates the drop target and the
    // rows' rectangles share (the generic list's hit test leaves out its
    // header).
    long under = -1;
    // Still holds the rectangle of the row found when the loop ends, as the loop stops at the
    // first hit; the upper-half test below relies on it.
    wxRect rect;
    for (long row = 0; row < list->GetItemCount() && under < 0; ++row)
        if (list->GetItemRect(row, rect) && x >= rect.x && y >= rect.y && y < rect.y + rect.height)
            under = row;
    // A point on no row, such as one below the last, moves nothing.
    if (under < 0)
        return;
    long position = under < list->GetItemCount() - 1 ? under + 1 : under;
    // With the first row at y 20 and 18 high, a drop at y 29 or above goes to the top, and one at
    // y 30 goes by the rule above.
    if (under == 0 && y <= rect.y + rect.height / 2)
        position = 0;

    Trunel* module = findTrunelBySerial(moduleId, moduleSerial);
    if (!module)
        return;
    const Trunel::PresetList& presets = module->getPresets();
    for (const std::string& part : split(text, '-'))
    {
        const std::vector<std::string> fields = split(part, ',');
        int32_t row = 0;
        int32_t index = 0;
        // The row number only has to parse; the move goes by the preset index, which must lie
        // within the module's present list. The empty part after the last "-" has one field and is
        // skipped here too.
        if (fields.size() != 2 || !readIndex(fields[0], row) || !readIndex(fields[1], index) || index < 0 ||
            size_t(index) >= presets.size())
            continue;
        // The wxUIntPtr argument selects the search by item data instead of by label. Removing the
        // old row before inserting the new one keeps a preset from showing twice, even if the text
        // names it twice.
        const long old = list->FindItem(-1, wxUIntPtr(index));
        if (old >= 0)
            list->DeleteItem(old);
        const long at = std::min(position, long(list->GetItemCount()));
        insertRow(at, index, presets[size_t(index)]->name);
        // The new row starts with an empty second column, so the mark is restored from the map,
        // which a move does not touch.
        if (readOnly[index])
            list->SetItem(at, 1, "X");
    }
}

std::string PresetsDialog::dragText()
{
    // With rows 0 and 2 selected, holding presets 4 and 1, the text is "0,4-2,1-". No selection
    // gives an empty text.
    std::string text;
    for (long row = 0; row < list->GetItemCount(); ++row)
    {
        if (list->GetItemState(row, wxLIST_STATE_SELECTED) == 0)
            continue;
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        text += std::to_string(row) + "," + std::to_string(list->GetItemData(row)) + "-";
    }
    return text;
}

void PresetsDialog::onBeginDrag(wxListEvent&)
{
    wxTextDataObject data(wxString::FromUTF8(dragText()));
    wxDropSource source(data, list);
    // Blocks until the drag ends, so the data object on the stack lives long enough. The result is
    // not needed: a drop on this list has already moved the rows in dropPresets.
    source.DoDragDrop(wxDrag_AllowMove);
}

void PresetsDialog::onOK(wxCommandEvent&)
{
    Trunel* module = findTrunelBySerial(moduleId, moduleSerial);
    if (!module)
    {
        finish(*this, wxID_CANCEL);
        return;
    }
    if (list->GetItemCount() > 0)
    {
        // Preset indices as they were at opening, in row order: {2, 0, 1} means the third preset
        // was dragged to the top. The read-only map uses the same old indices as keys.
        std::vector<int32_t> order;
        for (long row = 0; row < list->GetItemCount(); ++row)
            order.push_back(int32_t(list->GetItemData(row)));
        module->reorderPresets(order, readOnly);
    }
    finish(*this, wxID_OK);
}

void PresetsDialog::onCancel(wxCommandEvent&)
{
    finish(*this, wxID_CANCEL);
}

DeletePresetsDialog::DeletePresetsDialog(wxWindow* parent, Trunel& module)
    : ModalDialog(parent, wxID_ANY, presetsTr("Delete Presets"), wxDefaultPosition, wxDefaultSize,
                  kDialogStyle),
      moduleId(module.getUID()), moduleSerial(serialOf(module))
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    applySkinBackground(panel);
    list = new wxListCtrl(panel, listId, wxDefaultPosition, wxSize(130, 200), wxLC_REPORT);
    list->InsertColumn(0, presetsTr("Preset Name"), wxLIST_FORMAT_LEFT, 120);
    auto* remove = new ZButton(panel, deleteId, presetsTr("Delete"), false);
    layOut(*this, *panel, *list, *remove);

    const Trunel::PresetList& presets = module.getPresets();
    for (size_t k = 0; k < presets.size(); ++k)
    {
        const long row = list->InsertItem(list->GetItemCount(), wxString::FromUTF8(presets[k]->name));
        // Keeps the preset's index correct for a row that moves up when rows above it are deleted.
        list->SetItemData(row, long(k));
    }

    Bind(wxEVT_MENU, &DeletePresetsDialog::onOK, this, wxID_OK);
    Bind(wxEVT_MENU, &DeletePresetsDialog::onCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &DeletePresetsDialog::onCancel, this, wxID_CANCEL);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { deleteSelected(); }, deleteId);
}

void DeletePresetsDialog::deleteSelected()
{
    // Deleting a row shifts those below it, so the search starts again from the top. It ends
    // because each pass removes the selected row it found.
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        marked.insert(int32_t(list->GetItemData(row)));
        list->DeleteItem(row);
    }
}

void DeletePresetsDialog::onOK(wxCommandEvent&)
{
    Trunel* module = findTrunelBySerial(moduleId, moduleSerial);
    if (!module)
    {
        finish(*this, wxID_CANCEL);
        return;
    }
    // From the largest index down, so that those still to go stay valid.
    for (auto index = marked.rbegin(); index != marked.rend(); ++index)
        module->removePreset(*index);
    // The dialog may only be hidden, not destroyed, so the used indices are dropped lest another
    // OK remove other presets by them.
    marked.clear();
    finish(*this, wxID_OK);
}

void DeletePresetsDialog::onCancel(wxCommandEvent&)
{
    finish(*this, wxID_CANCEL);
}

} // namespace zentor
