// The buffer operations of the modes and fades: clearing, passing through,
// fading (TrunelPull.cpp).

#include "model/pull/TrunelPullSteps.h"

namespace zentor
{

using namespace pullpath;

namespace
{

// Masks the velocity to seven bits and truncates the product: 100 at a gain of 0.5 gives 50, and 1
// at 0.5 gives 0. The gain has to lie in 0 to 1 for the result to stay a valid data byte.
uint8_t scaledVelocity(uint8_t velocity, double gain)
{
    return static_cast<uint8_t>(static_cast<double>(velocity & 0x7F) * gain);
}

// Frames of the current fade inside this block.
uint32_t fadeFrames(uint32_t position, uint32_t blockSize, uint32_t fadeLength)
{
    if (position >= fadeLength)
        return 0;
    // position is below fadeLength here, so the subtraction cannot wrap, and the sum is taken in
    // 64 bits so that it cannot either. With a fadeLength of 1000, position 900 and blocks of 256
    // the result is 99: the curve is read at 900 to 998, and the frames after that count as past
    // the fade.
    if (uint64_t(position) + blockSize >= fadeLength)
        return fadeLength - position - 1;
    return blockSize;
}

// The block gain of MIDI and spectral fades.
double blockGain(const DSPInfo& dsp, uint32_t position, bool fadeOut)
{
    // Events and spectra get one gain for the whole block, the curve's value at the block's start;
    // a position past the curve counts as fully risen.
    const double rising = position < dsp.fadeLength ? dsp.fadeCurve[position] : 1.0;
    // Both directions use the same rising curve: 0.25 gives 0.25 on the way in and 0.75 on the way
    // out.
    return fadeOut ? 1.0 - rising : rising;
}

} // namespace

// --- Buffer operations ---

void Trunel::clearBuffers(int32_t direction, int32_t kind)
{
    const bool output = direction == ChannelDirectionOutput;
    auto clearKind = [&](int32_t k)
    {
        switch (k)
        {
        case ChannelKindAudio:
        {
            const int32_t count = output ? builtCounts[k].outputs : builtCounts[k].inputs;
            float* block = output ? pull.sampleOut : sampleInBuffers.get();
            if (block)
                clearFloats(block, size_t(count) * pull.audioStride);
            break;
        }
        case ChannelKindMIDI:
            clearMIDI(output ? midiOut : midiIn);
            break;
        case ChannelKindMagnitude:
        case ChannelKindFrequency:
        {
            const int32_t count = output ? builtCounts[k].outputs : builtCounts[k].inputs;
            float* block = k == ChannelKindMagnitude
                               ? (output ? magnitudeOutFrames.get() : magnitudeInFrames.get())
                               : (output ? frequencyOutFrames.get() : frequencyInFrames.get());
            // One clear spans the channels and their frames: 2 outputs, 4 frames and a binStride
            // of 520 make 4160 floats.
            if (block)
                clearFloats(block, size_t(count) * frames * binStride);
            break;
        }
        default:
            break;
        }
    };
    if (kind == ChannelKindAll)
    {
        clearKind(ChannelKindAudio);
        clearKind(ChannelKindMIDI);
        clearKind(ChannelKindFrequency);
        clearKind(ChannelKindMagnitude);
    }
    else
    {
        clearKind(kind);
    }
}

void Trunel::passThrough(int32_t kind)
{
    if (kind == ChannelKindAll)
    {
        for (int32_t k : {ChannelKindAudio, ChannelKindMIDI, ChannelKindMagnitude, ChannelKindFrequency})
            passThrough(k);
        return;
    }
    // Outputs beyond the paired ones would otherwise keep old contents, and the MIDI case appends
    // to lists that have to be empty first.
    clearBuffers(ChannelDirectionOutput, kind);
    const int32_t pairs = getPassThroughPairs(kind);
    switch (kind)
    {
    case ChannelKindAudio:
        for (int32_t i = 0; i < pairs; ++i)
            std::memcpy(getSampleOut(i), pull.sampleInPointers[i], pull.dspInfo->blockSize * sizeof(float));
        break;
    case ChannelKindMIDI:
        for (int32_t i = 0; i < pairs; ++i)
            appendEvents(midiOut[i], readMIDIIn(i));
        break;
    case ChannelKindMagnitude:
    case ChannelKindFrequency:
    {
        const bool magnitude = kind == ChannelKindMagnitude;
        for (int32_t i = 0; i < pairs; ++i)
            for (size_t f = 0; f < frames; ++f)
            {
                const float* in = (magnitude ? getMagnitudeIn(i) : getFrequencyIn(i))[f];
                float* out = magnitude ? getMagnitudeOut(i, int32_t(f)) : getFrequencyOut(i, int32_t(f));
                // Copies bins values, not binStride; what lies between the two stays zero from the
                // clear above.
                std::memcpy(out, in, pull.dspInfo->bins * sizeof(float));
            }
        break;
    }
    default:
        break;
    }
}

void Trunel::fadeOutputs(int32_t kind, bool fadeOut)
{
    if (kind == ChannelKindAll)
    {
        for (int32_t k : {ChannelKindAudio, ChannelKindMIDI, ChannelKindMagnitude, ChannelKindFrequency})
            fadeOutputs(k, fadeOut);
        return;
    }
    const DSPInfo& dsp = *pull.dspInfo;
    // Read here but not moved on: runBlockForMode advances it after the block's last buffer
    // operation, so that a following addFadedPassThrough starts at the same point of the curve.
    const uint32_t position = pull.fadePosition.load(std::memory_order_relaxed);
    switch (kind)
    {
    case ChannelKindAudio:
    {
        const uint32_t n = fadeFrames(position, dsp.blockSize, dsp.fadeLength);
        for (int32_t i = 0; i < builtCounts[ChannelKindAudio].outputs; ++i)
        {
            float* samples = getSampleOut(i);
            for (uint32_t j = 0; j < n; ++j)
            {
                const double rising = dsp.fadeCurve[position + j];
                samples[j] = static_cast<float>(samples[j] * (fadeOut ? 1.0 - rising : rising));
            }
            // Past the fade's end a rising output is already at full gain and stays as it is,
            // while a falling one has to be silent.
            if (fadeOut)
                for (uint32_t j = n; j < dsp.blockSize; ++j)
                    samples[j] = 0.0f;
        }
        break;
    }
    case ChannelKindMIDI:
    {
        const double gain = blockGain(dsp, position, fadeOut);
        // Events without a note-on status stay as they are, so a note-off still reaches the output
        // during a fade.
        for (MIDIEventBuffer& list : midiOut)
            for (MIDIEvent& event : list)
                if (hasNoteOnStatus(event))
                    event.data2 = scaledVelocity(event.data2, gain);
        break;
    }
    case ChannelKindMagnitude:
    case ChannelKindFrequency:
    {
        const float gain = static_cast<float>(blockGain(dsp, position, fadeOut));
        float* block = kind == ChannelKindMagnitude ? magnitudeOutFrames.get() : frequencyOutFrames.get();
        const size_t count = size_t(builtCounts[kind].outputs) * frames * binStride;
        for (size_t b = 0; block && b < count; ++b)
            block[b] *= gain;
        break;
    }
    default:
        break;
    }
}

void Trunel::addFadedPassThrough(int32_t kind, bool fadeOut)
{
    if (kind == ChannelKindAll)
    {
        for (int32_t k : {ChannelKindAudio, ChannelKindMIDI, ChannelKindMagnitude, ChannelKindFrequency})
            addFadedPassThrough(k, fadeOut);
        return;
    }
    const DSPInfo& dsp = *pull.dspInfo;
    const uint32_t position = pull.fadePosition.load(std::memory_order_relaxed);
    const int32_t pairs = getPassThroughPairs(kind);
    switch (kind)
    {
    case ChannelKindAudio:
    {
        const uint32_t n = fadeFrames(position, dsp.blockSize, dsp.fadeLength);
        for (int32_t i = 0; i < pairs; ++i)
        {
            const float* in = pull.sampleInPointers[i];
            float* out = getSampleOut(i);
            for (uint32_t j = 0; j < n; ++j)
            {
                const double rising = dsp.fadeCurve[position + j];
                out[j] += static_cast<float>((fadeOut ? 1.0 - rising : rising) * in[j]);
            }
            // When the input is the rising side, the frames after the curve take it at full gain;
            // when it is the falling side, they get nothing more.
            if (!fadeOut)
                for (uint32_t j = n; j < dsp.blockSize; ++j)
                    out[j] += in[j];
        }
        break;
    }
    case ChannelKindMIDI:
    {
        const double gain = blockGain(dsp, position, fadeOut);
        // The loop works on a copy of the event, so the input list keeps its velocities.
        for (int32_t i = 0; i < pairs; ++i)
            for (MIDIEvent event : readMIDIIn(i))
            {
                if (hasNoteOnStatus(event))
                    event.data2 = scaledVelocity(event.data2, gain);
                midiOut[i].push_back(event);
            }
        break;
    }
    case ChannelKindMagnitude:
    case ChannelKindFrequency:
    {
        const bool magnitude = kind == ChannelKindMagnitude;
        const float gain = static_cast<float>(blockGain(dsp, position, fadeOut));
        for (int32_t i = 0; i < pairs; ++i)
            for (size_t f = 0; f < frames; ++f)
            {
                const float* in = (magnitude ? getMagnitudeIn(i) : getFrequencyIn(i))[f];
                float* out = magnitude ? getMagnitudeOut(i, int32_t(f)) : getFrequencyOut(i, int32_t(f));
                for (uint32_t b = 0; b < dsp.bins; ++b)
                    out[b] += gain * in[b];
            }
        break;
    }
    default:
        break;
    }
}

} // namespace zentor
