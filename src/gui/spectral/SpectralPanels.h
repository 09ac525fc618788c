#pragma once
// The editor panels of the spectral curve modules, each a canvas of
// SpectralCanvas.h with its buttons on the editor window's tool bar:
//
// - SpectralGraphGUI (spectral graph, bin delay): "All to min", "All to
//   max", "Inverse"; the spectral graph also a "PVOC File" row (its
//   media-pool drop-down and "Select file(s)").
// - SpectralDisplayGraphGUI (graph analyser): a colour menu button per
//   channel ("Chan <c> colour": "White", "Black", "Grey", "Red", item id
//   256 + 16 c + k) and, with one channel, a "Freeze" toggle. It reads the
//   module's rows every 75 ms of idle while shown and not frozen, then
//   clears them (the module restarts its peak hold).
// - SpectralEditorGraphGUI (graph EQ): the three tools; it reads the input
//   row every 75 ms of idle while shown, then clears it.
//
// The tools change every bin: through the bin's parameter, fired at once,
// or through the module's setValue for a bin without one.
//
// makeSpectralPanel builds them by the names the modules ask for. GUI thread.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

class wxMenu;

namespace zentor
{

class DisplayGraphCanvas;
class EditorGraphCanvas;
class GraphCanvas;
class MediaPoolChoice;
class SpectralCurves;
class Trunel;
class ZButton;
class ZToolBar;

// "SpectralGraphGUI", "SpectralDisplayGraphGUI", "SpectralEditorGraphGUI"
// for a module with spectral curves; null otherwise.
ContainedGUI* makeSpectralPanel(const std::string& panelName, Trunel& module, wxWindow* window);

// The three tool buttons of the curve panels, on the window's tool bar.
enum class CurveTool
{
    AllToMin,
    AllToMax,
    Inverse
};

class SpectralToolPanel : public wxPanel, public ContainedGUI
{
public:
    ~SpectralToolPanel() override;
    ZButton* toolButton(CurveTool tool) const { return tools[size_t(tool)]; }
    // What a click on the tool does.
    virtual void applyTool(CurveTool tool);

protected:
    SpectralToolPanel(Trunel& module, SpectralCurves& curves, wxWindow* window, bool decibels);
    // After the tool set bin b's value.
    virtual void toolChanged(int, float) {}
    int nextId();
    ZToolBar* toolBar() const { return bar.get(); }
    void bindOnBar(int id, void (SpectralToolPanel::*handler)(wxCommandEvent&));
    void addTools();

    Trunel& module;
    SpectralCurves& curves;
    wxWindow* frame;
    const int bins;
    bool decibelTools;

private:
    void onTool(wxCommandEvent& event);

    wxWeakRef<ZToolBar> bar;
    std::vector<int> boundIds;
    std::vector<void (SpectralToolPanel::*)(wxCommandEvent&)> boundHandlers;
    ZButton* tools[3] = {};
    int localId = 221;
};

class SpectralGraphGUI : public SpectralToolPanel, public ControlListener
{
public:
    SpectralGraphGUI(Trunel& module, SpectralCurves& curves, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    Parameter* getControlParameter(int controlId) override;

    GraphCanvas* canvas() const { return graph; }
    MediaPoolChoice* fileChoice() const { return file; }
    ZButton* selectButton() const { return select; }

private:
    void onSelectFiles(wxCommandEvent& event);

    GraphCanvas* graph = nullptr;
    MediaPoolChoice* file = nullptr;
    ZButton* select = nullptr;
    int fileId = 0;
};

class SpectralDisplayGraphGUI : public SpectralToolPanel
{
public:
    SpectralDisplayGraphGUI(Trunel& module, SpectralCurves& curves, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    void idle(double elapsedMs) override;

    DisplayGraphCanvas* canvas() const { return display; }
    ZButton* freezeButton() const { return freeze; }
    const std::vector<ZButton*>& colourButtons() const { return colours; }
    wxMenu* colourMenu(int channel) const { return menus[size_t(channel)]; }
    bool isFrozen() const { return frozen; }
    bool isPending() const { return pending; }
    // The menu's item command, as a colour menu sends it.
    void onColourMenu(wxCommandEvent& event);
    void onFreeze(wxCommandEvent& event);

private:
    void refresh(double elapsedMs);

    DisplayGraphCanvas* display = nullptr;
    ZButton* freeze = nullptr;
    std::vector<ZButton*> colours;
    std::vector<wxMenu*> menus;
    double accumulated = 0.0;
    bool frozen = false;
    bool pending = false;
};

class SpectralEditorGraphGUI : public SpectralToolPanel
{
public:
    SpectralEditorGraphGUI(Trunel& module, SpectralCurves& curves, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    void idle(double elapsedMs) override;

    EditorGraphCanvas* canvas() const { return editor; }

private:
    void toolChanged(int bin, float value) override;

    EditorGraphCanvas* editor = nullptr;
    double accumulated = 0.0;
};

} // namespace zentor
