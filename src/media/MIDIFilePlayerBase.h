#pragma once
// What the MIDI file player's editor panel reads of the module, below the
// module layer so that the GUI can hold it.

#include "model/editors/PanelRequests.h"
#include "model/module/Trunel.h"

#include <string>

namespace zentor
{

class MIDIFilePlayerBase : public Trunel
{
public:
    // The position over the file's length; 0 without a file.
    virtual double getPlayFraction() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool hasFile() const = 0;
    // Moves to the fraction of the file's length; nothing while following.
    virtual void seekNormalized(double fraction) = 0;
    // GUI thread.
    virtual const std::string& getInfoText() = 0;

    // What the module asks of its open panel, from any thread: the file
    // state after a load (1 a file, 0 none), a rewind at the end of the
    // file, and a position moved by "Home". The panel takes them on idle.
    PendingState& panelFileRequest() { return fileRequest; }
    PendingFlag& panelRewoundRequest() { return rewoundRequest; }
    PendingFlag& panelPositionRequest() { return positionRequest; }

private:
    PendingState fileRequest;
    PendingFlag rewoundRequest;
    PendingFlag positionRequest;
};

} // namespace zentor
