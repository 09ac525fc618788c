#pragma once
// The program's VST 3 editor windows: a VST3GUI around the plug-in's view,
// made for the module by the installed VST3EditorFrames, and the GUI loop
// that runs the views' timers and file handlers (GLib's main context of
// the GUI thread). GUI thread.

#include "gui/framework/GUIContainer.h"
#include "plugins/vst3/VST3EditorFrame.h"
#include "plugins/vst3/VST3RunLoop.h"

#include <map>

namespace zentor
{

class VST3ProgramEditorFrames : public VST3EditorFrames
{
public:
    explicit VST3ProgramEditorFrames(EditorWindowServices services) : services(std::move(services)) {}
    VST3EditorFrame* open(TrunelVST3& module, const std::string& title, int32_t x, int32_t y, int32_t width,
                          int32_t height) override;
    void tellNoView(const std::string& title) override;

private:
    EditorWindowServices services;
};

// Timers and file handlers as sources of the GUI thread's GLib main context.
class GLibRunLoopDriver : public VST3RunLoopDriver
{
public:
    ~GLibRunLoopDriver() override;
    uint64_t addTimer(uint32_t milliseconds, Callback callback, void* context) override;
    uint64_t addFileHandler(int fd, Callback callback, void* context) override;
    void remove(uint64_t id) override;

private:
    std::map<uint64_t, unsigned> sources;
    uint64_t next = 1;
};

} // namespace zentor
