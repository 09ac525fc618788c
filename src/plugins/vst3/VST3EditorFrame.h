#pragma once
// The window the VST 3 module opens around its plug-in's view: the editor
// window with what the module needs of it while it embeds the view, and the
// installed maker of such windows (the default makes none). The window
// tells the module with TrunelVST3::editorClosed while somebody else than
// the module destroys it; closeAndDestroy lets go of the module at once.
// Tests install a recording double. GUI thread.

#include "plugins/vst3/VST3EditorWindow.h"

#include <cstdint>
#include <string>

namespace zentor
{

class TrunelVST3;

class VST3EditorFrame : public VST3EditorWindow
{
public:
    // The height the window's tool bars take above the view.
    static constexpr int32_t kBarsHeight = 50;

    virtual ~VST3EditorFrame() = default;
    // The X window the view is embedded in; 0 when the toolkit runs on
    // another backend.
    virtual unsigned long nativeWindow() = 0;
    // The view's panel takes the size, the client area that size plus the bars.
    virtual void setViewSize(int32_t width, int32_t height) = 0;
    // Placed at the module's stored position (centred when it has none) and shown.
    virtual void placeAndShow() = 0;
};

class VST3EditorFrames
{
public:
    virtual ~VST3EditorFrames() = default;
    // A window titled after the module, at (x, y), whose view panel has the
    // size; null when none can be made.
    virtual VST3EditorFrame* open(TrunelVST3& module, const std::string& title, int32_t x, int32_t y,
                                  int32_t width, int32_t height) = 0;
    // The module's plug-in offers no view: the user is told (by default
    // nobody is).
    virtual void tellNoView(const std::string& title) { (void)title; }
};

// Not owned; null restores the default, which makes none.
void setVST3EditorFrames(VST3EditorFrames* frames);
VST3EditorFrames* getVST3EditorFrames();

} // namespace zentor
