/*
 * Stretches each trigger into a gate whose length is read from the second input on every sample.
 * The open flag and the elapsed count carry a gate across block boundaries.
 */
#include "modules/triggers/TriggerToGate.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TriggerSample.h"
#include "modules/triggers/SampleCounts.h"

namespace zentor
{

TriggerToGate::TriggerToGate()
{
    setTypeName("Trigger To Gate");
    setName("Trigger To Gate");
    addAudioInputs(2);
    addAudioOutputs(1);
    setEditorKind(EditorKindNone);
}

void TriggerToGate::nameChannels()
{
    nameInput(InputTrigger, "Trigger Input");
    nameInput(InputLength, "Gate Time In Samples");
    nameOutput(0, "Gate Output");
}

void TriggerToGate::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* trigger = getSampleIn(InputTrigger);
    const float* length = getSampleIn(InputLength);
    float* out = getSampleOut(0);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const int32_t n = signedCount(length[i]);
        if (open)
        {
            // Counts past the largest length close the gate as well.
            if (elapsed < INT32_MAX)
                ++elapsed;
            // A trigger on the sample the gate ends starts the next gate.
            if (n < elapsed && !(isTriggerExactlyOne(trigger[i]) && n > 0))
            {
                elapsed = 0;
                open = false;
                out[i] = 0.0f;
            }
            else
            {
                // A trigger inside an open gate restarts the count without a gap: with length 3
                // and triggers at samples 0 and 2, the output is high from 0 to 4.
                if (isTriggerExactlyOne(trigger[i]))
                    elapsed = 1;
                out[i] = 1.0f;
            }
        }
        else if (isTriggerExactlyOne(trigger[i]) && n > 0)
        {
            open = true;
            elapsed = 1;
            out[i] = 1.0f;
        }
        else
        {
            elapsed = 0;
            out[i] = 0.0f;
        }
    }
}

} // namespace zentor
