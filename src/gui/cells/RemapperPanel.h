#pragma once
// The panel of the multi remappers: one row of a label and a drop-down per
// input value, in a list that scrolls vertically, and "Reset all" on the
// editor window's tool bar, which puts back the identity mapping by changing
// (and firing) only the rows that differ from it. A row changed elsewhere
// moves its drop-down on the next refresh. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>

#include <vector>

class CachedChoice;
class wxScrolledWindow;

namespace zentor
{

class Trunel;

class MIDIRemapperGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    MIDIRemapperGUI(wxWindow* window, Trunel& module, int count);
    ~MIDIRemapperGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    Parameter* getControlParameter(int controlId) override;
    void onControl(wxCommandEvent& event);

    CachedChoice* getChoice(int index) const { return choices[size_t(index)]; }
    int getCount() const { return count; }
    int resetId() const { return resetAllId; }
    wxScrolledWindow* getList() const { return list; }

private:
    Trunel& module;
    const int count;
    wxWindow* bar = nullptr;
    int resetAllId = -1;
    int firstId = 0;
    int lastId = -1;
    std::vector<CachedChoice*> choices;
    wxScrolledWindow* list = nullptr;
};

} // namespace zentor
