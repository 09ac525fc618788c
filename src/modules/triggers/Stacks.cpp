/*
 * Stores audio values or MIDI events in a fixed ring on push triggers and hands them back on pop
 * triggers. Pops take the front item in both stack types; the type only decides which end a push
 * goes to. The ring gets its room in initialize, before which a push is dropped and a pop finds
 * nothing. Items stay in the ring from one block to the next.
 */
#include "modules/triggers/Stacks.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/triggers/SampleCounts.h"

namespace zentor
{

StackBase::StackBase()
{
    addChoice(ParameterStackType, "Stack Type", {"FIFO", "LIFO"}).mirror(type);
}

// --- SampleStack ---

SampleStack::SampleStack()
{
    setTypeName("Stack");
    setName("Stack");
    addAudioInputs(3);
    addAudioOutputs(2);
}

void SampleStack::initialize()
{
    items.reserve(kCapacity);
}

void SampleStack::nameChannels()
{
    nameInput(InputValue, "Value Input");
    nameInput(InputPop, "Pop Trigger Input");
    nameInput(InputPush, "Push Trigger Input");
    nameOutput(OutputValue, "Value Output");
    nameOutput(OutputEmpty, "Empty Stack Trigger Output");
}

void SampleStack::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* value = getSampleIn(InputValue);
    const float* pop = getSampleIn(InputPop);
    const float* push = getSampleIn(InputPush);
    float* out = getSampleOut(OutputValue);
    float* empty = getSampleOut(OutputEmpty);
    // Read once, so a type change takes effect at a block start and leaves stored items in their
    // order. Pushes of 1, 2, 3 pop as 1, 2, 3 in FIFO and as 3, 2, 1 in LIFO.
    const bool front = lastInFirstOut();
    for (uint32_t i = 0; i < frames; ++i)
    {
        out[i] = 0.0f;
        empty[i] = 0.0f;
        // The empty check guards popFront, which has none of its own. With a pop and a push on one
        // sample, an empty stack outputs 0.0 and keeps the new value; a stack of one gives its
        // item and the empty pulse, then is refilled.
        if (isTriggerExactlyOne(pop[i]) && !items.empty())
        {
            out[i] = items.popFront();
            if (items.empty())
                empty[i] = 1.0f;
        }
        if (isTriggerExactlyOne(push[i]))
            front ? items.pushFront(value[i]) : items.pushBack(value[i]);
    }
}

// --- MIDIStack ---

MIDIStack::MIDIStack()
{
    setTypeName("MIDI Stack");
    setName("MIDI Stack");
    addAudioInputs(2);
    addMIDIInputs(1);
    addAudioOutputs(1);
    addMIDIOutputs(1);
}

void MIDIStack::initialize()
{
    items.reserve(kCapacity);
    reserveOutput();
}

void MIDIStack::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    // The room needed in the output follows the block size, so it is reserved again after each
    // settings change.
    reserveOutput();
}

void MIDIStack::reserveOutput()
{
    // One pop a sample at most: a block's events fit without growing.
    if (getDSPInfo() && getChannelCount(ChannelDirectionOutput, ChannelKindMIDI) > 0)
        getMIDIOut(0).reserve(getDSPInfo()->blockSize);
}

void MIDIStack::nameChannels()
{
    nameInput(InputPop, "Pop Trigger Input");
    nameInput(InputPush, "Push Trigger Input");
    nameInput(findChannelOfKind(ChannelKindMIDI, 0, true, 0), "Event Input");
    nameOutput(0, "Empty Stack Trigger Output");
    nameOutput(findChannelOfKind(ChannelKindMIDI, 0, false, 0), "Event Output");
}

void MIDIStack::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* pop = getSampleIn(InputPop);
    const float* push = getSampleIn(InputPush);
    float* empty = getSampleOut(0);
    const MIDIEventBuffer& in = getMIDIIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    const bool front = lastInFirstOut();
    size_t next = 0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        empty[i] = 0.0f;
        if (isTriggerExactlyOne(pop[i]) && !items.empty())
        {
            MIDIEvent event = items.popFront();
            // The stored offset belongs to the block the event arrived in; the event now leaves at
            // the pop's sample.
            event.frame = int32_t(i);
            out.push_back(event);
            if (items.empty())
                empty[i] = 1.0f;
        }
        if (!isTriggerExactlyOne(push[i]))
            continue;
        // The cursor only moves forward and so relies on input ordered by frame. With events at 3,
        // 5 and 5 and a push at 5, the first is skipped and the other two are stored.
        while (next < in.size() && in[next].frame < int32_t(i))
            ++next;
        for (; next < in.size() && in[next].frame == int32_t(i); ++next)
            front ? items.pushFront(in[next]) : items.pushBack(in[next]);
    }
}

} // namespace zentor
