#pragma once
// "Parameters properties": for one parameter of a module at a time, the
// range Randomize draws from and Mutate keeps to, the mutation factor and
// the lock; "Apply" and "Reset" change the parameter at once, their "All
// Presets" forms also write the settings into every preset of the module.
//
// Instance events (an OSC delete among them) run inside the modal loop, so
// the module is kept by its unique id and each row by its parameter id: a
// module gone at a button ends the dialog as Cancel and writes nothing.
// GUI thread only.

#include "gui/widgets/ModalDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class CheckBox;
class StaticText;
class TextBox;
class wxListCtrl;
class wxListEvent;

namespace zentor
{
class Parameter;
class Trunel;

class ParameterPropertiesDialog : public ModalDialog
{
public:
    enum Ids
    {
        listId = 1001,
        applyId = 1002,
        resetId = 1003,
        applyAllId = 1004,
        resetAllId = 1005,
        minimumId = 1006,
        maximumId = 1007,
        mutationId = 1008,
        lockedId = 1009,
    };

    ParameterPropertiesDialog(wxWindow* parent, Trunel& module);

    // The parameter id of each row, in row order.
    const std::vector<int32_t>& rowIds() const { return rows; }
    int selectedRow() const { return selected; }

private:
    Trunel* module() const;
    // The parameter of the selected row; null with none or when it is gone.
    Parameter* selectedParameter() const;
    void show(int row);
    void clear();
    void apply(bool allPresets);
    void reset(bool allPresets);
    // Sets the value back into the range when it lies outside, through the
    // module, and fires its update once.
    void settle(Trunel& owner, Parameter& parameter);
    void showBounds(const Parameter& parameter);
    void enableControls(bool enable);
    void finish(int code);

    void onButton(wxCommandEvent& event);
    void onSelected(wxListEvent& event);
    void onDeselected(wxListEvent& event);

    std::string moduleId;
    std::vector<int32_t> rows;
    int selected = -1;

    wxListCtrl* list = nullptr;
    TextBox* minimum = nullptr;
    TextBox* maximum = nullptr;
    TextBox* mutation = nullptr;
    StaticText* lowerLimit = nullptr;
    StaticText* upperLimit = nullptr;
    StaticText* increment = nullptr;
    CheckBox* locked = nullptr;
    wxWindow* applyButton = nullptr;
    wxWindow* resetButton = nullptr;
    wxWindow* applyAllButton = nullptr;
    wxWindow* resetAllButton = nullptr;
};

} // namespace zentor
