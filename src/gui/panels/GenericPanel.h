#pragma once
// The editor panel of every module without one of its own: a scrolled grid
// with a label and a control per parameter, the control chosen by the
// parameter's control kind (GenericPanelPlan.h decides the grid, the kinds,
// the entries and the refreshes). Each control is bound to its parameter by
// the control itself, so that the rows beyond the toolkit's window ids have
// controls too (those share one id). What the user sets goes to the
// parameter and is reported; what changes elsewhere comes back through
// refreshParameters on the window's idle tick. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"
#include "gui/panels/GenericPanelPlan.h"
#include "gui/panels/WaveViewWindows.h"

#include <wx/panel.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class LED2;
class Slider;
class TextBox;
class wxFrame;
class wxScrolledWindow;
class wxTextUrlEvent;

namespace zentor
{

class Trunel;

class GUIGeneric : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    // window: the module's editor window (a GUIContainer hands out the
    // control ids; another window gets ids from 221 on). Ids go up to
    // lastControlId; the controls after it share unnumberedControlId.
    GUIGeneric(Trunel& module, wxWindow* window, int lastControlId = generic::kLastWindowId);
    ~GUIGeneric() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    void idle(double elapsedMs) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    Parameter* getControlParameter(int controlId) override;
    Parameter* getParameterOfControl(const wxWindow& control) override;

    // The window id of every control beyond the ids the window hands out.
    static constexpr int unnumberedControlId = 0;

    // For tests and the program's checks.
    struct Bound
    {
        // unnumberedControlId beyond the window's ids.
        int controlId = -1;
        int32_t kind = 0;
        wxWindow* window = nullptr;
    };
    // The control of the parameter; window null when it has none.
    Bound controlOf(int32_t parameterId) const;
    // The value box of a kind-1 slider, null when none.
    TextBox* valueBoxOf(int32_t parameterId) const;
    // Controls made (one per parameter with a row).
    size_t controlCount() const { return controlsByParameter.size(); }
    wxScrolledWindow* scrolled() const { return scrolledWindow; }
    int gridColumns() const { return columns; }
    // Refreshes that touched a control since construction.
    size_t refreshedControls() const { return refreshCount; }
    // "WaveView" commands that found audio data to show.
    size_t waveViewsAsked() const { return waveViewRequests; }
    // Blocks of rows still hidden: only the view's and its neighbours' are
    // shown, on the window's idle call, in an editor of many rows.
    size_t hiddenBlockCount() const { return hiddenBlocks.size(); }

    void onControlEvent(wxCommandEvent& event);

protected:
    // Room for every row; the panel's least size is much smaller, as its
    // rows scroll.
    wxSize DoGetBestSize() const override;

private:
    struct IdEntry
    {
        int32_t parameterId;
        int32_t kind;
    };

    void build(int lastControlId);
    void onValueBox(Slider& slider, TextBox& box, wxCommandEvent& event);
    void onTextUrl(wxTextUrlEvent& event);
    void refreshOne(int32_t parameterId, Parameter* parameter, const Bound& bound, Parameter*& status);
    void showStatus(Parameter* parameter);
    void openLink(const std::string& link);
    // Opens or raises the wave view window of a kind-12 "WaveView" command.
    void openWaveView(Parameter& parameter);
    // Shows the hidden blocks of rows that lie in or near the view.
    void revealBlocksInView();

    Trunel& module;
    wxFrame* editorWindow = nullptr;
    // Closed with the panel.
    PanelWaveViews waveViews;
    wxScrolledWindow* scrolledWindow = nullptr;
    // The numbered controls, for getControlParameter.
    std::map<int, IdEntry> controlsById;
    std::map<int32_t, Bound> controlsByParameter;
    std::unordered_map<const wxWindow*, IdEntry> controlsByWindow;
    std::unordered_map<const wxWindow*, TextBox*> valueBoxBySlider;
    std::unordered_map<const wxWindow*, Slider*> sliderByValueBox;
    std::vector<LED2*> indicators;
    // Every block of rows, in order; those not shown yet.
    std::vector<wxWindow*> rowBlocks;
    std::vector<wxWindow*> hiddenBlocks;
    wxSize wantedSize;
    int columns = 0;
    size_t refreshCount = 0;
    size_t waveViewRequests = 0;
};

} // namespace zentor
