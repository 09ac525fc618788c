#pragma once
// The panel of a module whose parameters 0 and 1 bound each other (a lower
// and an upper bound): two labelled text fields, each committed on Enter
// and when it loses the focus. An entry is taken only when it is a number of
// the panel's kind within the parameter's range that keeps the lower bound
// strictly below the upper one; otherwise the field shows the bound again in
// the panel's own format. A refresh shows the parameter's value text.
// ClipGUI and CounterGUI are its two kinds. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/panels/OwnPanelText.h"

#include <wx/panel.h>

class TextBox;

namespace zentor
{

class Parameter;
class Trunel;

class BoundsPanel : public wxPanel, public ContainedGUI
{
public:
    enum class Kind
    {
        Number,
        Integer,
    };

    ~BoundsPanel() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    TextBox* lowerField() const { return fields[0]; }
    TextBox* upperField() const { return fields[1]; }

protected:
    BoundsPanel(Trunel& module, wxWindow* window, Kind kind);

private:
    void onEntry(wxCommandEvent& event);
    void commit(BoundField field);
    // The edited bound in the restore format.
    std::string restoreText(const Parameter& bound) const;

    Trunel& module;
    const Kind kind;
    TextBox* fields[2] = {};
};

} // namespace zentor
