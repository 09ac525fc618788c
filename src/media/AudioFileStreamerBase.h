#pragma once
// What the streaming player's editor panel reads of the module, below the
// module layer so that the GUI can hold it.

#include "media/StreamedAudioFileRead.h"
#include "model/editors/PanelRequests.h"
#include "model/module/Trunel.h"

#include <cstdint>
#include <string>

namespace zentor
{

// What the player's panel reads of the module.
class AudioFileStreamerBase : public Trunel
{
public:
    virtual bool openFile(const std::string& path) = 0;
    virtual void seek(uint64_t frame) = 0;
    virtual StreamedAudioFileRead* getReader() = 0;
    virtual uint64_t getPosition() = 0;
    virtual bool isPlaying() = 0;

    // What the module asks of its open panel, from any thread: the enable
    // state of the transport (1 a file is open, 0 none) and a refresh after
    // the file ended. The panel takes them on its idle call.
    PendingState& panelEnableRequest() { return enableRequest; }
    PendingFlag& panelRefreshRequest() { return refreshRequest; }

private:
    PendingState enableRequest;
    PendingFlag refreshRequest;
};

} // namespace zentor
