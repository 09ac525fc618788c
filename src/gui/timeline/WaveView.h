#pragma once
// A waveform in a window of its own: WaveView, a layer view with one
// waveform layer, and WaveViewFrame, the tool frame that holds it. The
// window that opens a frame learns of selection changes and of the view's
// end through its WaveViewParent; the frame is not shown by itself.
// The view takes the keyboard focus when its frame gets it, so that the
// zoom keys reach the layer. GUI thread only.

#include "gui/timeline/LayerView.h"
#include "gui/timeline/TLLayerWave.h"
#include "gui/timeline/WaveViewParent.h"

#include <wx/frame.h>
#include <wx/window.h>

#include <memory>

namespace zentor
{

class WaveView : public wxWindow, public WaveViewBase, public TLLayerWaveParent
{
public:
    // told: not owned, may be null.
    WaveView(wxWindow* parent, WaveViewParent* told, bool selectionEnabled);
    // Tells its WaveViewParent first, once.
    ~WaveView() override;

    void setAudioDataProvider(AudioDataProvider* provider) { layer->setAudioDataProvider(provider); }
    void setAudioContextProvider(AudioContextProvider* provider) { layer->setAudioContextProvider(provider); }
    void setLiveSelection(bool live) { layer->setLiveSelection(live); }
    void setSelection(int32_t start, int32_t end) { layer->setSelection(start, end); }
    void forgetParent() { told = nullptr; }

    TLLayerWave& waveLayer() { return *layer; }
    LayerView& layerView() { return view; }

    void extentChanged() override { view.extentChanged(); }
    void captureMouse() override { view.captureMouse(); }
    void releaseMouse() override { view.releaseMouse(); }
    void setCursor(const wxCursor& cursor) override { view.setCursor(cursor); }
    void selectionChanged(int32_t start, int32_t end) override;
    void refresh() override { view.refresh(); }

private:
    WaveViewParent* told;
    LayerView view;
    TLLayerWave* layer;
};

class WaveViewFrame : public wxFrame
{
public:
    // style: the program's tool-frame style.
    WaveViewFrame(wxWindow* parent, WaveViewParent* told, const wxPoint& position, const wxSize& size,
                  const wxString& title, bool selectionEnabled, long style = wxDEFAULT_FRAME_STYLE);

    void setAudioDataProvider(AudioDataProvider* provider) { view->setAudioDataProvider(provider); }
    void setAudioContextProvider(AudioContextProvider* provider) { view->setAudioContextProvider(provider); }
    void setLiveSelection(bool live) { view->setLiveSelection(live); }
    void setSelection(int32_t start, int32_t end) { view->setSelection(start, end); }
    void refreshView() { view->Refresh(false); }
    // The focus goes on to the view.
    void SetFocus() override;

    WaveView* getView() const { return view; }

private:
    void onFocus(wxFocusEvent& event);
    void onActivate(wxActivateEvent& event);

    WaveView* view;
};

} // namespace zentor
