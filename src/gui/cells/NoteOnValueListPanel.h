#pragma once
// The panel of the note-on value list: the range of "Modulation" as a Min
// and a Max field, and "Values", the list itself, as a multi-line field that
// reaches the module at each keystroke. A bound is taken on Enter or when
// its field loses the focus, when the whole text is a number that keeps Min
// below Max and the parameter takes it; otherwise the field shows the
// parameter's real bound again. A refresh of the list keeps the caret.
// GUI thread only.

#include "gui/framework/ContainedGUI.h"

#include <wx/panel.h>
#include <wx/textctrl.h>

class TextBox;

namespace zentor
{

class Trunel;

class MIDINoteOnToValueListGUI : public wxPanel, public ContainedGUI
{
public:
    MIDINoteOnToValueListGUI(Trunel& module, wxWindow* window);
    ~MIDINoteOnToValueListGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    TextBox* minimumField() const { return minimum; }
    TextBox* maximumField() const { return maximum; }
    TextBox* listField() const { return values; }

private:
    void onBound(wxCommandEvent& event);
    void onList(wxCommandEvent& event);
    // The list field holds the parameter's text with the default style.
    void showList();

    Trunel& module;
    TextBox* minimum = nullptr;
    TextBox* maximum = nullptr;
    TextBox* values = nullptr;
    double shownMinimum = 0.0;
    double shownMaximum = 0.0;
    wxTextAttr listStyle;
};

} // namespace zentor
