#pragma once
// The presets dialogs of the editor window's presets menu: "Presets"
// reorders the module's presets by dragging their rows and marks them
// read-only; "Delete Presets" picks presets and deletes them. Both edit
// their list only and change the module at OK; a module gone by then ends
// the dialog as Cancel. GUI thread only.

#include "gui/widgets/ModalDialog.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class wxListCtrl;
class wxListEvent;

namespace zentor
{
class Trunel;

class PresetsDialog : public ModalDialog
{
public:
    enum Ids
    {
        listId = 10000,
        toggleId = 10001,
    };

    PresetsDialog(wxWindow* parent, Trunel& module);

    // Text dropped on the list at that point of it: parts ended by "-",
    // each the row's position and its preset index joined by ",". The named
    // presets move to the row after the one under the point (before the
    // first row in that row's upper half); anything else is ignored.
    void dropPresets(int x, int y, const std::string& text);
    // Deselects the selected rows and gives the text that dragging them
    // carries.
    std::string dragText();
    void toggleReadOnly();

    const std::map<int32_t, bool>& readOnlyMap() const { return readOnly; }

private:
    void insertRow(long position, int32_t index, const std::string& name);
    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onBeginDrag(wxListEvent& event);

    std::string moduleId;
    // The id alone may be the next patch's module.
    uint64_t moduleSerial = 0;
    std::map<int32_t, bool> readOnly;
    wxListCtrl* list = nullptr;
};

class DeletePresetsDialog : public ModalDialog
{
public:
    enum Ids
    {
        listId = 10000,
        deleteId = 10001,
    };

    DeletePresetsDialog(wxWindow* parent, Trunel& module);

    // The selected rows out of the list, their presets marked for deletion.
    void deleteSelected();

private:
    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);

    std::string moduleId;
    // The id alone may be the next patch's module.
    uint64_t moduleSerial = 0;
    std::set<int32_t> marked;
    wxListCtrl* list = nullptr;
};

} // namespace zentor
