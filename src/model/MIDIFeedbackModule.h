#pragma once
// A MIDI device module as the patch serializer sees it: the modules its
// MIDI feedback goes to. The MIDI device class implements this beside
// Trunel; the serializer finds it with dynamic_cast. GUI thread.

#include <vector>

namespace zentor
{

class Trunel;

class MIDIFeedbackModule
{
public:
    virtual ~MIDIFeedbackModule() = default;

    // The modules this device feeds back to.
    virtual void getFeedbackDestinations(std::vector<Trunel*>& out) = 0;
};

} // namespace zentor
