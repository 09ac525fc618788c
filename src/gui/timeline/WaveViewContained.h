#pragma once
// The editor panel of the wave viewer and of the audio buffer: a waveform
// layer with its scroll bar, "+" and "-" zoom buttons in the editor
// window's tool bar (and the '+' and '-' keys anywhere in that window but
// in a text field), and above the panel one or two rows of controls bound
// to the module's parameters: 0 (a number, a text field) of the value
// module; 1 (a drop-down), 4 (a file), 5 (a trigger), 6 and 7 (check boxes)
// of the buffer module, whose presence also enables the selection, which
// edits its parameters 2 and 3 (in and out point frames). Changes of those
// parameters from elsewhere move the selection without a report.
// GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/timeline/LayerView.h"
#include "gui/timeline/TLLayerWave.h"
#include "gui/timeline/WaveViewParent.h"

#include <wx/panel.h>
#include <wx/weakref.h>

class CheckBox;
class Choice;
class TextBox;

namespace zentor
{

class AudioContextProvider;
class AudioDataProvider;
class FileSelectorPanel;
class GUIContainer;
class PanelIds;
class ParameterSource;
class ZButton;
class ZToolBar;

class WaveViewContained : public wxPanel, public ContainedGUI, public WaveViewBase, public TLLayerWaveParent
{
public:
    static constexpr int32_t kValue = 0;
    static constexpr int32_t kInterpolation = 1;
    static constexpr int32_t kInPoint = 2;
    static constexpr int32_t kOutPoint = 3;
    static constexpr int32_t kFile = 4;
    static constexpr int32_t kSave = 5;
    static constexpr int32_t kFirstFlag = 6;
    static constexpr int32_t kSecondFlag = 7;

    // frame: the module's editor window. Everything else may be null.
    WaveViewContained(wxWindow* frame, WaveViewParent* told, AudioDataProvider* data,
                      ParameterSource* valueModule, ParameterSource* bufferModule,
                      AudioContextProvider* context);
    ~WaveViewContained() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    void setAudioDataProvider(AudioDataProvider* provider) { layer->setAudioDataProvider(provider); }
    void setAudioContextProvider(AudioContextProvider* provider) { layer->setAudioContextProvider(provider); }
    void setLiveSelection(bool live) { layer->setLiveSelection(live); }
    void setSelection(int32_t start, int32_t end) { layer->setSelection(start, end); }
    void forgetParent() { told = nullptr; }

    void extentChanged() override { view.extentChanged(); }
    void captureMouse() override { view.captureMouse(); }
    void releaseMouse() override { view.releaseMouse(); }
    void setCursor(const wxCursor& cursor) override { view.setCursor(cursor); }
    void selectionChanged(int32_t start, int32_t end) override;
    void refresh() override { Refresh(false); }

    // For tests: the layer, the rows (null when not built) and controls.
    TLLayerWave& waveLayer() { return *layer; }
    LayerView& layerView() { return view; }
    ZToolBar* firstRow() const { return rows[0]; }
    ZToolBar* secondRow() const { return rows[1]; }
    ZButton* zoomInButton() const { return plus; }
    ZButton* zoomOutButton() const { return minus; }
    TextBox* valueField() const { return text; }
    Choice* interpolationChoice() const { return choice; }
    FileSelectorPanel* fileSelector() const { return file; }
    ZButton* sendButton() const { return send; }
    CheckBox* firstCheckBox() const { return checks[0]; }
    CheckBox* secondCheckBox() const { return checks[1]; }

private:
    void buildRows(wxWindow* frame, GUIContainer* container, PanelIds& ids);
    void bindRow(ZToolBar* row);
    void unbindRow(ZToolBar* row);
    void onZoomButton(wxCommandEvent& event);
    // '+' and '-' typed anywhere in the editor window but a text field.
    void onCharHook(wxKeyEvent& event);
    void onControl(wxCommandEvent& event);
    void commitValueText();
    void showValueText();

    WaveViewParent* told;
    ParameterSource* valueModule;
    ParameterSource* bufferModule;
    LayerView view;
    TLLayerWave* layer = nullptr;
    ZToolBar* toolBar = nullptr;
    wxWeakRef<ZToolBar> toolBarRef;
    ZToolBar* rows[2] = {};
    wxWeakRef<ZToolBar> rowRefs[2];
    wxWeakRef<wxWindow> frameRef;
    ZButton* plus = nullptr;
    ZButton* minus = nullptr;
    TextBox* text = nullptr;
    Choice* choice = nullptr;
    FileSelectorPanel* file = nullptr;
    ZButton* send = nullptr;
    CheckBox* checks[2] = {};
};

} // namespace zentor
