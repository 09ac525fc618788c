#pragma once
// The panel of the MIDI filters: one labelled check box per value the
// filter passes or blocks, in a list that scrolls vertically, and "Select
// all", "Unselect all", "Inverse selection" and "Set Range" on the editor
// window's tool bar. The bulk commands change only the switches that must
// change, each with its box and its update; "Set Range" keeps on exactly the
// entries between the two chosen in the range dialog. A switch changed
// elsewhere ticks or clears its box on the next refresh. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>

#include <string>
#include <vector>

class CheckBox;
class wxScrolledWindow;

namespace zentor
{

class Trunel;

class MIDIFilterGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    MIDIFilterGUI(wxWindow* window, Trunel& module, int count);
    ~MIDIFilterGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    Parameter* getControlParameter(int controlId) override;

    CheckBox* getBox(int index) const { return boxes[size_t(index)]; }
    int getCount() const { return count; }
    wxScrolledWindow* getList() const { return list; }
    // The tool-bar buttons' ids: select all, unselect all, inverse, range.
    int buttonId(int which) const { return buttonIds[which]; }

private:
    void onCommand(wxCommandEvent& event);
    // Sets switch i (box and update) when it differs from `on`.
    void setSwitch(int i, bool on);

    Trunel& module;
    wxWindow* window;
    wxWindow* bar = nullptr;
    const int count;
    std::vector<std::string> labels;
    int buttonIds[4] = {-1, -1, -1, -1};
    int firstId = 0;
    int lastId = -1;
    std::vector<CheckBox*> boxes;
    wxScrolledWindow* list = nullptr;
};

} // namespace zentor
