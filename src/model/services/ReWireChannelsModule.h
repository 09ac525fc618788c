#pragma once
// A module that hosts a ReWire device application: the patch reader sets
// its channel counts from the document before the module is initialised.
// The ReWire device class implements this beside Trunel; the serializer
// finds it with dynamic_cast. GUI thread.

#include <cstdint>

namespace zentor
{

class ReWireChannelsModule
{
public:
    virtual ~ReWireChannelsModule() = default;

    virtual void setChannelCounts(uint32_t audioOutputs, uint32_t midiInputs) = 0;
};

} // namespace zentor
