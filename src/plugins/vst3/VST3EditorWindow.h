#pragma once
// The seam between the VST 3 module and the window around its plug-in's
// editor. The window code makes the window and gives it to the module
// (TrunelVST3::attachEditor); from then on the module drives it through
// these operations, and the window tells the module with
// TrunelVST3::editorClosed while it is destroyed. Tests attach a recording
// double. GUI thread.

#include "model/module/Geometry.h"

#include <cstdint>
#include <string>

namespace zentor
{

class TrunelGUI;

class VST3EditorWindow
{
public:
    virtual ~VST3EditorWindow() = default;
    // A built-in module parameter (negative id) changed: refresh its control.
    virtual void markParameter(int32_t parameterId) = 0;
    // Shows or hides the window.
    virtual void show(bool shown) = 0;
    // Whether the window is shown; its outer rectangle in screen pixels then.
    virtual bool shownRect(Geometry& rect) = 0;
    // Closes the window by force (asking nobody) and destroys it.
    virtual void closeAndDestroy() = 0;
    virtual void retitle(const std::string& title) = 0;
    // The preset list: the presets button, a new entry (name, entry number,
    // whether it is the current one), the menu made again from the list.
    virtual void enablePresets() = 0;
    virtual void addPreset(const std::string& name, int32_t entry, bool current) = 0;
    virtual void rebuildPresetMenu() = 0;
    // The window as the patch writer sees module windows; null when it is none.
    virtual TrunelGUI* asTrunelGUI() { return nullptr; }
};

} // namespace zentor
