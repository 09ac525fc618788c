#pragma once
// The wave-view windows that the generic panel's "WaveView" command buttons
// open, behind a seam: the program's opener makes a WaveViewFrame
// (gui/timeline/WaveView.h) in the program's tool-frame style; tests install
// a recording double. Without an opener a "WaveView" command opens nothing.
//
// A panel keeps its open windows in PanelWaveViews: one window per
// parameter, raised when asked again, forgotten when the user closes it and
// closed with the panel, so no window reports to a panel that is gone.
// GUI thread only.

#include "gui/timeline/WaveViewParent.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class wxWindow;

namespace zentor
{

class AudioDataProvider;
class Parameter;

// An open wave-view window; the toolkit's window tree owns it. Its view
// tells the WaveViewParent it was opened for when it goes (the user closed
// it, or its parent is being destroyed).
class WaveViewWindow
{
public:
    // The view that names the window to its WaveViewParent.
    virtual WaveViewBase* view() = 0;
    virtual void raise() = 0;
    // Closes and destroys the window at once; it tells its parent nothing
    // from then on.
    virtual void close() = 0;

protected:
    virtual ~WaveViewWindow() = default;
};

class WaveViewOpener
{
public:
    virtual ~WaveViewOpener() = default;
    // Opens, shows and raises a window of the provider's samples: a child
    // of parent at (200, 200), 500 by 250 pixels, untitled, with selection;
    // told parent follows it. Null when no window can be opened.
    virtual WaveViewWindow* open(wxWindow* parent, AudioDataProvider& provider, WaveViewParent& told) = 0;
};

// Installs the opener (not owned), or removes it with null.
void setWaveViewOpener(WaveViewOpener* opener);
WaveViewOpener* getWaveViewOpener();

class PanelWaveViews : public WaveViewParent
{
public:
    static constexpr const char* kCommand = "WaveView";

    // parent: the editor window, the parent of the windows; not owned.
    explicit PanelWaveViews(wxWindow* parent) : parent(parent) {}
    // Closes every window still open.
    ~PanelWaveViews() override;
    PanelWaveViews(const PanelWaveViews&) = delete;
    PanelWaveViews& operator=(const PanelWaveViews&) = delete;

    // The parameter's attribute "commandType" is "WaveView".
    static bool opensWaveView(const Parameter& parameter);
    // Raises the parameter's window, or opens one of its object attribute
    // "AudioDataProvider"; nothing without a provider or an opener.
    void openOrRaise(const Parameter& parameter);
    bool isOpen(int32_t parameterId) const;
    size_t openCount() const { return windows.size(); }

    void waveViewSelectionChanged(WaveViewBase*, int32_t, int32_t) override {}
    void waveViewClosing(WaveViewBase* view) override;

private:
    wxWindow* parent;
    std::map<std::pair<int32_t, std::string>, WaveViewWindow*> windows;
};

} // namespace zentor
