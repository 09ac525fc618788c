#pragma once
// A MIDI device module as the patch serializer sees it: the modules its
// MIDI feedback goes to or comes from. The MIDI device class implements this
// beside Trunel; the serializer finds it with dynamic_cast. GUI thread.

#include <vector>

namespace zentor
{

class Trunel;

class MIDIFeedbackModule
{
public:
    virtual ~MIDIFeedbackModule() = default;

    // True for a MIDI input device, false for an output device.
    virtual bool isInputDevice() const = 0;
    // The modules this device feeds back to.
    virtual void getFeedbackDestinations(std::vector<Trunel*>& out) = 0;
    // The modules that feed back to this device.
    virtual void getFeedbackSources(std::vector<Trunel*>& out) = 0;
    // Record one more end of a feedback pair (not owned); a module already
    // recorded is not added again.
    virtual void addFeedbackDestination(Trunel* destination) = 0;
    virtual void addFeedbackSource(Trunel* source) = 0;
    // Forget one end of a pair; a module not recorded is ignored.
    virtual void removeFeedbackDestination(Trunel* destination) = 0;
    virtual void removeFeedbackSource(Trunel* source) = 0;
};

} // namespace zentor
