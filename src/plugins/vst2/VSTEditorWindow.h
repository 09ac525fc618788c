#pragma once
// The seam between the VST 2 module and the window around a plug-in's own
// editor. The module asks the installed VSTEditorWindows to open a window
// and from then on drives it through VSTEditorWindow; the default opens
// none. Tests install a recording double. GUI thread.

#include "model/module/Geometry.h"

#include <cstdint>
#include <string>

namespace zentor
{

class TrunelGUI;
class TrunelVST;
class VSTGUIBase;

class VSTEditorWindow
{
public:
    // The height of the window's own strip above the plug-in's view.
    static constexpr int32_t kToolStripHeight = 57;

    virtual ~VSTEditorWindow() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    // Closes the window (forced: without asking anybody). The module deletes
    // the window afterwards.
    virtual void close(bool forced) = 0;
    virtual Geometry getRect() const = 0;
    virtual void retitle(const std::string& title) = 0;
    // The client area of the window and of the panel holding the plug-in's view.
    virtual void resize(int32_t clientWidth, int32_t clientHeight, int32_t panelWidth,
                        int32_t panelHeight) = 0;
    // The plug-in changed the parameter of this index.
    virtual void markParameter(int32_t index) = 0;
    // The window as the patch writer sees module windows; null when it is none.
    virtual TrunelGUI* asTrunelGUI() { return nullptr; }
    // The window's program list and change marks; null when it has none.
    virtual VSTGUIBase* asGUIBase() { return nullptr; }
};

class VSTEditorWindows
{
public:
    virtual ~VSTEditorWindows() = default;
    // A window around the module's plug-in editor, shown; owned by the
    // module. Opening the plug-in's editor in it (effEditOpen) is the
    // window's work; it tells the module with TrunelVST::editorOpened. Null
    // when no window can be made.
    virtual VSTEditorWindow* open(TrunelVST& module) = 0;
};

// The installed maker of editor windows; the default opens none.
VSTEditorWindows& getVSTEditorWindows();
// Not owned; null restores the default.
void setVSTEditorWindows(VSTEditorWindows* windows);

} // namespace zentor
