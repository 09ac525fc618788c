#pragma once
// The program's VST 2 editor windows: the frame around a plug-in's own view
// (embedded through its X window) and the generic window of a row per
// parameter for a plug-in without a view. Both are PluginEditorFrames; the
// module owns them through a VSTEditorWindow handle. GUI thread.

#include "gui/framework/GUIContainer.h"
#include "plugins/vst2/VSTEditorWindow.h"

namespace zentor
{

class VSTProgramEditorWindows : public VSTEditorWindows
{
public:
    explicit VSTProgramEditorWindows(EditorWindowServices services) : services(std::move(services)) {}
    VSTEditorWindow* open(TrunelVST& module) override;

private:
    EditorWindowServices services;
};

} // namespace zentor
