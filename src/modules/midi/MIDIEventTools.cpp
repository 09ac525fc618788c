/*
 * Sorts event lists by frame with an insertion sort and reserves room on a module's MIDI outputs.
 */
#include "modules/midi/MIDIEventTools.h"

#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

namespace zentor::midievents
{

void sortByFrame(MIDIEventBuffer& events)
{
    for (size_t i = 1; i < events.size(); ++i)
    {
        // A list already in order costs one pass and moves nothing. Equal frames are not
        // exchanged: frames 5, 3, 5 become 3, 5, 5 with the two fives in their old order.
        if (events[i - 1].frame <= events[i].frame)
            continue;
        const MIDIEvent moving = events[i];
        size_t j = i;
        while (j > 0 && events[j - 1].frame > moving.frame)
        {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = moving;
    }
}

void keepInputRoomOnOutputs(Trunel& module, size_t eventsPerInput, size_t extra)
{
    const int32_t outputs = module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI);
    for (int32_t k = 0; k < outputs; ++k)
        module.getMIDIOut(k).reserve(eventsPerInput * Trunel::kMIDIInputRoom + extra);
}

} // namespace zentor::midievents
