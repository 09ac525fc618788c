#pragma once
// The two boundary modules of a group.
//
// The input connector has no inputs and one output for each input of the
// group, kind by kind: inner modules link to it and read the group's inputs
// from it. The output connector has one input for each output of the group
// and no outputs: inner modules link into it and the group copies its
// gathered inputs to the group's outputs. The group owns, initialises and
// deletes both; they are never children of the group, and the group's links
// name them through the group's own unique id.
//
// The group hands its inputs over by pointer (feedBlock, feedValues) before
// it runs the inside; the input connector copies them once, when it is
// pulled. Processing thread, except setChannels (GUI thread).

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class TrunelGroup;

class GroupConnector : public Trunel
{
public:
    enum Direction : int32_t
    {
        Outward = 0, // collects what leaves the group
        Inward = 1   // carries the group's inputs into it
    };

    GroupConnector(int32_t direction, TrunelGroup* group);

    // Eight counts: sample inputs, sample outputs, MIDI inputs, MIDI outputs,
    // frequency inputs, frequency outputs, magnitude inputs, magnitude
    // outputs. Builds the channels; a failed build is logged and what was
    // built stays.
    void setChannels(int32_t sampleInputs, int32_t sampleOutputs, int32_t midiInputs, int32_t midiOutputs,
                     int32_t frequencyInputs, int32_t frequencyOutputs, int32_t magnitudeInputs,
                     int32_t magnitudeOutputs);

    // A block run: the group's arrays as Trunel::getSampleInputs and the
    // others give them. No data is copied. `frames` is the length of the
    // fed sample buffers when it differs from the connector's block size (a
    // DSP adapter runs a one-frame group through a whole outer block); 0
    // means the block size.
    void feedBlock(float* const* sampleInputs, MIDIEventBuffer* midiInputs, float* const* magnitudeInputs,
                   float* const* frequencyInputs, uint32_t frames = 0);
    // A value run: one value per sample input.
    void feedValues(const float* inputValues, MIDIEventBuffer* midiInputs);

    int32_t getDirection() const { return direction; }
    TrunelGroup* getGroup() const { return group; }
    bool isFresh() const { return fresh.load(std::memory_order_acquire); }
    bool isValueMode() const { return valueMode; }

    void process() override;
    void preProcess() override;
    void computeValues() override;
    void postProcess() override;
    // Stores the context and the settings; makes no channels.
    bool init(TrunelContext* context, DSPInfo* dspInfo) override;

private:
    friend class TrunelGroup;

    // Copies the group's block inputs to the connector's outputs.
    void copyGroupInputs();

    int32_t direction;
    float* const* groupSampleInputs = nullptr;
    const float* groupInputValues = nullptr;
    MIDIEventBuffer* groupMIDIInputs = nullptr;
    float* const* groupMagnitudeInputs = nullptr;
    float* const* groupFrequencyInputs = nullptr;
    // Set when the group hands its inputs over (after the pointers), cleared
    // once they are copied.
    std::atomic<bool> fresh{false};
    TrunelGroup* group;
    int32_t sampleCounter = 0;
    uint32_t fedFrames = 0;
    bool valueMode = false;
};

} // namespace zentor
