/*
 * Processes frequency and magnitude frames block by block in four modules: one exchanges loud and
 * soft bins, one sustains magnitudes, and two reduce a block to its loudest partial, as signals or
 * as a note. Parameter values reach process through atomics, mirrored directly or, for the
 * inverter's pair count, computed in parameterUpdate. The inverter and the sustain size their
 * working memory in initialize and postDSPInfoChanged, ahead of process.
 */
#include "modules/spectral/SpectralReducers.h"

#include "engine_records/DSPInfo.h"
#include "foundation/LookupTables.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/GateScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zentor
{

namespace
{

double readNumber(const Trunel& module, int32_t id)
{
    double value = 0.0;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

} // namespace

// --- Inverter ---

SpectralInverter::SpectralInverter()
{
    setTypeName("Spectral Inverter");
    setName("Inverter");
    setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    addNumber(ParameterRatio, "Invert ratio").range(0.0, 1.0).step(0.01).decimals(3).defaultValue(0.5);
    addNumber(ParameterMinimum, "Min mag value")
        .range(0.0, 0.05)
        .step(0.01)
        .decimals(6)
        .defaultValue(0.001)
        .mirror(minimumRatio);
}

// The pair count is in bins, so it is worked out when the channels are created as well as when the
// ratio changes: 512 bins at a ratio of 0.5 give 256. Without DSP info it is 0 and no bins trade
// places.
void SpectralInverter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterRatio)
    {
        const DSPInfo* dsp = getDSPInfo();
        const double bins = dsp ? double(dsp->bins) : 0.0;
        invertCount.store(truncatedInt(bins * readNumber(*this, ParameterRatio)), std::memory_order_relaxed);
    }
}

// Any one list may receive all bins of a frame, so each reserves the full count; process limits
// its loop to that capacity and can push without reallocating.
void SpectralInverter::reserveLists()
{
    const DSPInfo* dsp = getDSPInfo();
    const size_t bins = dsp ? dsp->bins : 0;
    ascending.reserve(bins);
    descending.reserve(bins);
    quiet.reserve(bins);
}

void SpectralInverter::initialize()
{
    reserveLists();
}

void SpectralInverter::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    reserveLists();
}

void SpectralInverter::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t bins = std::min<uint32_t>(dsp.bins, uint32_t(quiet.capacity()));
    // The threshold follows the largest magnitude met before this block: a peak of 0.8 and a ratio
    // of 0.001 give 0.0008. A higher peak found below takes effect from the next block.
    const float threshold = float(minimumRatio.load(std::memory_order_relaxed) * peak);
    const int32_t count = invertCount.load(std::memory_order_relaxed);
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* in = getMagnitudeIn(0)[f];
        float* out = getMagnitudeOut(0, int32_t(f));
        ascending.clear();
        descending.clear();
        quiet.clear();
        for (uint32_t b = 0; b < bins; ++b)
        {
            const float x = in[b];
            // A NaN fails this test and lands in quiet, which keeps it out of the sorts, whose
            // ordering it would break.
            if (x > threshold)
            {
                ascending.push_back({x, b});
                descending.push_back({x, b});
                peak = std::max(peak, double(x));
            }
            else
                quiet.push_back({x, b});
        }
        // Equal magnitudes keep ascending bin order in both lists.
        std::sort(ascending.begin(), ascending.end(),
                  [](const Entry& a, const Entry& b)
                  { return a.magnitude < b.magnitude || (a.magnitude == b.magnitude && a.bin < b.bin); });
        std::sort(descending.begin(), descending.end(),
                  [](const Entry& a, const Entry& b)
                  { return a.magnitude > b.magnitude || (a.magnitude == b.magnitude && a.bin < b.bin); });
        const int32_t loud = int32_t(ascending.size());
        const int32_t pairs = std::clamp(count, 0, loud);
        // Rank i from the top trades with rank i from the bottom. With magnitudes 5, 4, 3, 2, 1
        // and two pairs, 5 trades with 1 and 4 with 2, and the 3 is left to the next loop. Both
        // writes take their values from the input frame, not from earlier swaps.
        for (int32_t i = 0; i < pairs; ++i)
        {
            out[descending[size_t(i)].bin] = in[ascending[size_t(i)].bin];
            out[ascending[size_t(i)].bin] = in[descending[size_t(i)].bin];
        }
        // The bins no pair reached keep their magnitudes: the middle of the
        // ranking, or, when the pairs overlap, the quietest loud - pairs.
        const int32_t untouchedEnd = 2 * pairs > loud ? loud : loud - pairs;
        for (int32_t i = pairs; i < untouchedEnd; ++i)
            out[descending[size_t(i)].bin] = in[descending[size_t(i)].bin];
        for (const Entry& entry : quiet)
            out[entry.bin] = entry.magnitude;
        std::copy_n(getFrequencyIn(0)[f], dsp.bins, getFrequencyOut(0, int32_t(f)));
    }
}

// --- Sustain ---

SpectralSustain::SpectralSustain()
{
    setTypeName("Spectral Sustain");
    setName("Sustain");
    addAudioInputs(2);
    setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    addNumber(ParameterMagnitudeMultiplier, "Magnitude multiplier")
        .range(0.0, 1.0)
        .step(0.01)
        .decimals(3)
        .unit("x")
        .defaultValue(0.965)
        .mirror(magnitudeMultiplier);
    addNumber(ParameterFrequencyMultiplier, "Frequency multiplier")
        .range(0.0, 2.0)
        .step(0.01)
        .decimals(3)
        .unit("x")
        .defaultValue(1.0)
        .mirror(frequencyMultiplier);
}

void SpectralSustain::nameChannels()
{
    nameInput(0, "Sustain Gate Input");
    nameInput(1, "Reset Trigger Input");
}

// The sizes are set only once the allocation has succeeded. After a failure they stay 0, and
// process passes its input.
void SpectralSustain::initialize()
{
    memory.reset();
    memoryFrames = 0;
    memoryBins = 0;
    const DSPInfo* dsp = getDSPInfo();
    if (dsp && memory.allocate(size_t(dsp->framesPerBlock) * dsp->bins))
    {
        memoryFrames = dsp->framesPerBlock;
        memoryBins = dsp->bins;
    }
}

void SpectralSustain::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    initialize();
}

// The sustained magnitudes live in the output buffers themselves: each frame reads what the same
// frame of the previous block left there, so the buffers must keep their contents between blocks.
// Only the frequencies have memory of their own. A frame decays once per block, so a multiplier of
// 0.965 takes 1.0 to 0.965 and then to about 0.931.
void SpectralSustain::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t bins = dsp.bins;
    const float* gateIn = getSampleIn(0);
    const float* triggerIn = getSampleIn(1);
    bool gate = true;
    bool reset = false;
    scanGateAndTrigger(gateIn, triggerIn, dsp.blockSize, gate, reset);
    // Without its memory the module passes its input.
    gate &= memory.data() && memoryFrames == dsp.framesPerBlock && memoryBins == bins;
    const float m = float(magnitudeMultiplier.load(std::memory_order_relaxed));
    const float g = float(frequencyMultiplier.load(std::memory_order_relaxed));
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* magnitudeIn = getMagnitudeIn(0)[f];
        const float* frequencyIn = getFrequencyIn(0)[f];
        float* magnitudeOut = getMagnitudeOut(0, int32_t(f));
        float* frequencyOut = getFrequencyOut(0, int32_t(f));
        // With the outputs at zero, any input above 0 wins the comparison below and the sustain
        // starts afresh. With the gate closed the copy overwrites the zeros.
        if (reset)
        {
            std::fill_n(magnitudeOut, bins, 0.0f);
            std::fill_n(frequencyOut, bins, 0.0f);
        }
        if (!gate)
        {
            std::copy_n(magnitudeIn, bins, magnitudeOut);
            std::copy_n(frequencyIn, bins, frequencyOut);
            continue;
        }
        float* held = memory.data() + size_t(f) * bins;
        for (uint32_t b = 0; b < bins; ++b)
        {
            // A bin that is not exceeded decays even if that takes it below the input: 0.5 against
            // an input of 0.49 becomes 0.4825, and the same input would win in the next block.
            if (magnitudeIn[b] > magnitudeOut[b])
            {
                magnitudeOut[b] = magnitudeIn[b];
                held[b] = frequencyIn[b];
            }
            else
                magnitudeOut[b] *= m;
            // The stored frequency stays unscaled, so the multiplier does not compound from block
            // to block.
            frequencyOut[b] = g * held[b];
        }
    }
}

// --- Loudest partial as signals ---

SpectralToFreqAmp::SpectralToFreqAmp()
{
    setTypeName("Spectral To Loudest Freq/Amp");
    setName("Spectral To Loudest Freq/Amp");
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    addAudioOutputs(2);
}

void SpectralToFreqAmp::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    char name[96];
    std::snprintf(name, sizeof name, "Frequency Output (Hz) [0, %f]", dsp ? dsp->sampleRate / 2.0 : 0.0);
    setChannelName(ChannelDirectionOutput, 0, name);
    nameOutput(1, "Amplitude Output [0, 1]");
}

// One maximum is taken over all frames, and both outputs hold it for the whole block. A bin
// without a positive frequency cannot win, equal magnitudes keep the first one found, and a silent
// block gives 0 on both outputs.
void SpectralToFreqAmp::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    float bestMagnitude = 0.0f;
    float bestFrequency = 0.0f;
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* magnitudes = getMagnitudeIn(0)[f];
        const float* frequencies = getFrequencyIn(0)[f];
        for (uint32_t b = 0; b < dsp.bins; ++b)
            if (magnitudes[b] > bestMagnitude && frequencies[b] > 0.0f)
            {
                bestMagnitude = magnitudes[b];
                bestFrequency = frequencies[b];
            }
    }
    std::fill_n(getSampleOut(0), dsp.blockSize, bestFrequency);
    std::fill_n(getSampleOut(1), dsp.blockSize, bestMagnitude);
}

// --- Loudest partial as a note ---

SpectralToMIDI::SpectralToMIDI()
{
    setTypeName("Spectral To MIDI");
    setName("Spectral To MIDI");
    setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    addMIDIOutputs(1);
    addNumber(ParameterThreshold, "Detection Threshold")
        .range(0.0, 1.0)
        .step(0.01)
        .decimals(3)
        .defaultValue(0.5)
        .mirror(threshold);
    addToggle(ParameterMicrotonal, "Add Microtonal info to notes").mirror(microtonal);
}

// Counts semitones from 6.875 Hz, which is note -3, and rounds to the nearest. For 440 Hz the
// ratio is 64, six octaves or 72 semitones, and floor(72 + 0.5 - 3) is 69. A frequency that is NaN
// or not positive, or a note outside 0 to 127, gives -1.
int32_t SpectralToMIDI::noteOf(float frequency)
{
    if (!(frequency > 0.0f))
        return -1;
    const double note = std::floor(
        std::log(double(frequency) * 0.14545454545454545) * (1.0 / std::log(1.0594630943592953)) + 0.5 - 3.0);
    if (!(note >= 0.0 && note <= 127.0))
        return -1;
    return int32_t(note);
}

// The result is in cents, the factor being 1200 / log10(2): 445 Hz against a note of 440 Hz gives
// about 19.6.
float SpectralToMIDI::detuneOf(float frequency, int32_t note)
{
    const float ratio = frequency / noteFrequency(note);
    return float(3986.313713864835 * double(std::log10(ratio)));
}

void SpectralToMIDI::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    float level = float(threshold.load(std::memory_order_relaxed));
    const bool withDetune = microtonal.load(std::memory_order_relaxed);
    int32_t candidate = -1;
    float candidateDetune = 0.0f;
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        const float* magnitudes = getMagnitudeIn(0)[f];
        const float* frequencies = getFrequencyIn(0)[f];
        for (uint32_t b = 0; b < dsp.bins; ++b)
        {
            if (!(magnitudes[b] > level))
                continue;
            const int32_t note = noteOf(frequencies[b]);
            // A bin without a MIDI note is skipped before level is raised, so it cannot hide a
            // softer one: with 0.6 at 440 Hz, 0.9 at 20000 Hz and 0.7 at 220 Hz, the last wins as
            // note 57.
            if (note < 0)
                continue;
            candidate = note;
            level = magnitudes[b];
            candidateDetune = withDetune ? detuneOf(frequencies[b], note) : 0.0f;
        }
    }
    // While the note stays the same nothing is sent, even if its detune has changed.
    if (candidate == sounding)
        return;
    MIDIEventBuffer& out = getMIDIOut(0);
    const bool ending = sounding >= 0;
    if (ending)
    {
        // The note is ended by a NoteOn with data2 left at its default, since MIDI reads a note-on
        // of velocity 0 as a note-off. It carries the detune the note started with.
        MIDIEvent off;
        off.status = MIDIStatus::NoteOn;
        off.data1 = uint8_t(sounding);
        off.detune = soundingDetune;
        out.push_back(off);
    }
    sounding = candidate;
    if (candidate < 0)
        return;
    soundingDetune = candidateDetune;
    MIDIEvent on;
    on.status = MIDIStatus::NoteOn;
    on.data1 = uint8_t(candidate);
    on.data2 = 100;
    // After an ending note the new one is placed at frame 1, or at 0 when the block has a single
    // frame.
    on.frame = ending ? std::min<int32_t>(1, int32_t(dsp.blockSize) - 1) : 0;
    on.detune = candidateDetune;
    out.push_back(on);
}

} // namespace zentor
