#pragma once
// The panel of the sample and MIDI map modules: "Load Map" and "Save Map"
// at the end of the editor window's tool bar, each choosing a file (every
// file offered; a save asks before it replaces one) and handing its path to
// the module's map. The panel itself shows nothing. GUI thread only.

#include "gui/framework/ContainedGUI.h"

#include <wx/panel.h>

namespace zentor
{

class BaseMap;
class ZButton;

class MapGUI : public wxPanel, public ContainedGUI
{
public:
    MapGUI(wxWindow* window, BaseMap& map);
    ~MapGUI() override;

    ZButton* loadButton() const { return load; }
    ZButton* saveButton() const { return save; }

private:
    void onButton(wxCommandEvent& event);

    BaseMap& map;
    wxWindow* bar = nullptr;
    ZButton* load = nullptr;
    ZButton* save = nullptr;
};

} // namespace zentor
