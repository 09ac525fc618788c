/*
 * Provides small modules with predictable output, and helpers that wire them together and pull a
 * block from them by hand. A pull goes through fetchOutput with a cycle stamp, while process
 * counts its calls and hands over to the render of the concrete module. Most modules also have
 * computeValues, which applies the same arithmetic to single values instead of sample blocks.
 */
#include "support/TestModules.h"

#include "engine_records/DSPInfo.h"

#include <algorithm>
#include <cstring>

namespace zentor::test
{

void linkModules(Trunel& source, uint32_t output, Trunel& destination, uint32_t input)
{
    // The last argument is 0 when a channel is connected and 1 when it is released. The link
    // itself is stored at the destination.
    source.channelConnectionOperation(ChannelDirectionOutput, int32_t(output), 0);
    destination.channelConnectionOperation(ChannelDirectionInput, int32_t(input), 0);
    destination.addInputLink(&source, TrunelLink{source.getUID(), output, destination.getUID(), input});
}

void unlinkModules(Trunel& source, uint32_t output, Trunel& destination, uint32_t input)
{
    // Undoes linkModules in reverse order, and needs the same four arguments to name the same
    // link.
    destination.removeInputLink(TrunelLink{source.getUID(), output, destination.getUID(), input});
    destination.channelConnectionOperation(ChannelDirectionInput, int32_t(input), 1);
    source.channelConnectionOperation(ChannelDirectionOutput, int32_t(output), 1);
}

const float* pullAudio(Trunel& module, uint32_t output, CycleStamp stamp)
{
    float* samples = nullptr;
    // The list is asked for by direction, with no kind given, so output is a position in that
    // list. An index beyond it makes at() throw.
    module.fetchOutput(module.getChannelList(ChannelDirectionOutput).at(output), stamp, &samples, nullptr,
                       nullptr, nullptr);
    return samples;
}

MIDIEventBuffer pullMIDI(Trunel& module, uint32_t output, CycleStamp stamp)
{
    MIDIEventBuffer events;
    module.fetchOutput(module.getChannelList(ChannelDirectionOutput).at(output), stamp, nullptr, &events,
                       nullptr, nullptr);
    return events;
}

TestModule::TestModule(const std::string& typeName)
{
    setTypeId("com.zentor.test." + typeName);
    setTypeName(typeName);
}

void TestModule::process()
{
    // Counted before rendering, so a render that throws is counted too.
    processCalls.fetch_add(1);
    render();
}

ConstantModule::ConstantModule(float constant, int outputs) : TestModule("Constant"), value(constant)
{
    addAudioOutputs(outputs);
}

void ConstantModule::render()
{
    // Read once, so that a change from another thread cannot split a block or make the outputs
    // differ.
    const float v = value.load();
    for (int i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
        std::fill_n(getSampleOut(i), getDSPInfo()->blockSize, v);
}

void ConstantModule::computeValues()
{
    for (int i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
        outputValue(i) = value.load();
}

SumModule::SumModule(int inputs) : TestModule("Sum")
{
    addAudioInputs(inputs);
    addAudioOutputs(1);
}

void SumModule::render()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    // Inputs are added onto the buffer, so it must start at zero. Without inputs the result is
    // silence.
    std::fill_n(out, frames, 0.0f);
    for (int i = 0; i < getChannelCount(ChannelDirectionInput, ChannelKindAudio); ++i)
    {
        const float* in = getSampleIn(i);
        for (uint32_t j = 0; j < frames; ++j)
            out[j] += in[j];
    }
}

void SumModule::computeValues()
{
    float sum = 0.0f;
    for (int i = 0; i < getChannelCount(ChannelDirectionInput, ChannelKindAudio); ++i)
        sum += getInputValue(i);
    outputValue(0) = sum;
}

DelayModule::DelayModule() : TestModule("Delay")
{
    addAudioInputs(1);
    addAudioOutputs(1);
}

void DelayModule::initialize()
{
    // The held block must match the block size, as render copies that many samples from and to it.
    // Zeros make the first block silent.
    previous.assign(getDSPInfo()->blockSize, 0.0f);
}

void DelayModule::postDSPInfoChanged()
{
    // A new block size needs a new buffer, and the block held until then is dropped.
    previous.assign(getDSPInfo()->blockSize, 0.0f);
}

void DelayModule::render()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // The old block must go out before the new input overwrites it. Input blocks A, B, C come out
    // as silence, A, B.
    std::memcpy(getSampleOut(0), previous.data(), frames * sizeof(float));
    std::memcpy(previous.data(), getSampleIn(0), frames * sizeof(float));
}

MIDISourceModule::MIDISourceModule(std::vector<MIDIEvent> list)
    : TestModule("MIDISource"), events(std::move(list))
{
    addMIDIOutputs(1);
}

void MIDISourceModule::render()
{
    MIDIEventBuffer& out = getMIDIOut(0);
    // The same events are sent at every render, with their fields unchanged, and are added after
    // whatever the buffer already holds.
    out.insert(out.end(), events.begin(), events.end());
}

ThroughModule::ThroughModule(int audioChannels, int midiChannels) : TestModule("Through")
{
    // Inputs and outputs are made in equal numbers, so render can use one index for both sides.
    addAudioInputs(audioChannels);
    addAudioOutputs(audioChannels);
    addMIDIInputs(midiChannels);
    addMIDIOutputs(midiChannels);
}

void ThroughModule::render()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    for (int i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
        std::memcpy(getSampleOut(i), getSampleIn(i), frames * sizeof(float));
    for (int i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++i)
        getMIDIOut(i).insert(getMIDIOut(i).end(), getMIDIIn(i).begin(), getMIDIIn(i).end());
}

void ThroughModule::computeValues()
{
    for (int i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
        outputValue(i) = getInputValue(i);
}

} // namespace zentor::test

namespace zentor::test
{

GainModule::GainModule(float factor) : TestModule("Gain"), gain(factor)
{
    addAudioInputs(1);
    addAudioOutputs(1);
}

void GainModule::render()
{
    // One read for the whole block keeps the factor constant within it, even if a test changes it
    // meanwhile.
    const float g = gain.load();
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    for (uint32_t j = 0; j < getDSPInfo()->blockSize; ++j)
        out[j] = g * in[j];
}

void GainModule::computeValues()
{
    outputValue(0) = gain.load() * getInputValue(0);
}

} // namespace zentor::test
