#pragma once
// The absolute parameter modulator's panel: "Min" and "Max" fields for the
// user range of "Modulation". A bound is taken when it is a number that
// keeps the minimum below the maximum and lies in the parameter's absolute
// range; otherwise the field shows the real bound again. A range changed
// elsewhere shows when "Modulation" is reported changed. GUI thread only.

#include "gui/framework/ContainedGUI.h"

#include <wx/panel.h>

class TextBox;

namespace zentor
{

class Parameter;
class Trunel;

class ParameterModulatorGUI : public wxPanel, public ContainedGUI
{
public:
    ParameterModulatorGUI(Trunel& module, wxWindow* window);
    ~ParameterModulatorGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    TextBox* minimumField() const { return minimum; }
    TextBox* maximumField() const { return maximum; }

private:
    void onEntry(wxCommandEvent& event);
    void commit(bool isMinimum);

    Trunel& module;
    Parameter* modulation = nullptr;
    int minimumId = 0;
    int maximumId = 0;
    TextBox* minimum = nullptr;
    TextBox* maximum = nullptr;
    double shownMinimum = 0.0;
    double shownMaximum = 0.0;
};

} // namespace zentor
