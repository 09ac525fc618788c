#pragma once
// A module that runs a wrapped group at DSP settings of its own (the DSP
// adapter). The adapter class implements this beside Trunel; the patch
// serializer finds it with dynamic_cast. GUI thread.

namespace zentor
{

class DSPInfo;
class TrunelGroup;

class DSPAdapterModule
{
public:
    virtual ~DSPAdapterModule() = default;

    // The group the adapter runs; owned by the adapter.
    virtual TrunelGroup* getWrappedGroup() = 0;
    // The settings the wrapped group runs with.
    virtual const DSPInfo& getInnerDSPInfo() = 0;
    // Whether the group runs at a factor of the outer sample rate, and that factor.
    virtual bool usesSampleRateFactor() const = 0;
    virtual double getSampleRateFactor() const = 0;
};

} // namespace zentor
