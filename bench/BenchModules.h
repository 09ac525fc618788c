#pragma once
// Small modules and helpers the engine benchmarks build their patches from.

#include "engine/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/Parameter.h"
#include "model/Trunel.h"
#include "model/TrunelLink.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor::bench
{

// Output 0 a frequency, output 1 an amplitude, the same every block.
class ControlSource : public Trunel
{
public:
    ControlSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2); }
    void process() override
    {
        std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, 440.0f);
        std::fill_n(getSampleOut(1), getDSPInfo()->blockSize, 0.001f);
    }
};

// One audio input (the pull sums its cables) copied to one audio output.
class CopyModule : public Trunel
{
public:
    CopyModule()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }
    void process() override { std::copy_n(getSampleIn(0), getDSPInfo()->blockSize, getSampleOut(0)); }
};

// A cable from an output to an input, as the patch reader makes it.
inline void link(Trunel& source, int32_t output, Trunel& destination, int32_t input)
{
    source.channelConnectionOperation(ChannelDirectionOutput, output, 0);
    destination.channelConnectionOperation(ChannelDirectionInput, input, 0);
    destination.addInputLink(
        &source, TrunelLink{source.getUID(), uint32_t(output), destination.getUID(), uint32_t(input)});
}

// A sine oscillator from the factory, its frequency and amplitude fed by
// controls; "Wave Type" 0 is the sine, set as an editor would.
inline std::unique_ptr<Trunel> makeSine(BasicTrunelsFactory& factory, TrunelContext* context, DSPInfo* dsp,
                                        Trunel& controls)
{
    std::unique_ptr<Trunel> osc(factory.createTrunel(context, "com.zentor.Oscillator"));
    osc->init(context, dsp);
    Parameter* wave = osc->getParameter(0);
    osc->setParameterDouble(wave, 0.0);
    osc->fireParameterUpdate(wave, true);
    link(controls, 0, *osc, 0);
    link(controls, 1, *osc, 1);
    return osc;
}

} // namespace zentor::bench
