/*
 * Keeps a ring of past frames for both streams and lets each bin read back from its own distance.
 * initialize sizes the ring from the DSP settings, entryChanged turns a drawn value into whole
 * frames, and process writes the current frame and reads the delayed one. The write row moves
 * downwards, so older frames sit at higher rows. A length of 0 marks a ring that could not be
 * made, and process then puts out silence.
 */
#include "modules/spectral/SpectralBinDelay.h"

#include "engine_records/DSPInfo.h"

#include <cmath>

namespace zentor
{

SpectralBinDelay::SpectralBinDelay(bool powerOfTwoLength)
    : SpectralUsingGraph(1), powerOfTwo(powerOfTwoLength)
{
    setTypeId(powerOfTwo ? "com.zentor.SpectralBinDelay2" : "com.zentor.SpectralBinDelay");
    setTypeName(powerOfTwo ? "Bin Delay" : "Bin Delay (wrong)");
    setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    createBinParameters(kTopValue);
}

void SpectralBinDelay::initialize()
{
    SpectralUsingGraph::initialize();
    nameBinParameters("Delay for ");
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    // Blocks per second times frames per block. At 48000 Hz, 256 samples and one frame per block
    // that is 187.5, so five seconds need 938 rows, which the power-of-two form rounds up to 1024.
    const double framesPerSecond = dsp->sampleRate / double(dsp->blockSize) * double(dsp->framesPerBlock);
    uint32_t frames = uint32_t(std::ceil(framesPerSecond * 5.0));
    if (powerOfTwo)
    {
        uint32_t rounded = 1;
        while (rounded < frames)
            rounded <<= 1;
        frames = rounded;
    }
    if (frames == 0)
        frames = 1;
    const size_t bins = dsp->bins;
    if (!frequencyHistory.allocate(size_t(frames) * bins) ||
        !magnitudeHistory.allocate(size_t(frames) * bins))
    {
        // Either both histories exist or neither does, because process tests only the length
        // before it uses them.
        frequencyHistory.reset();
        magnitudeHistory.reset();
        length = 0;
        return;
    }
    delays.reset(new std::atomic<int32_t>[bins]);
    // The array's atomics are given a defined value before process can load them.
    for (size_t k = 0; k < bins; ++k)
        delays[k].store(0, std::memory_order_relaxed);
    length = frames;
    mask = frames - 1;
    writePosition = int64_t(mask);
}

// The ring depends on the sample rate, block size and bin count, so it is dropped and built again.
// length is cleared first, since initialize may return early. initialize sets every delay to 0,
// and postLoad runs after it.
void SpectralBinDelay::postDSPInfoChanged()
{
    SpectralUsingGraph::postDSPInfoChanged();
    resetBinParameters();
    frequencyHistory.reset();
    magnitudeHistory.reset();
    delays.reset();
    length = 0;
    initialize();
    postLoad();
}

// Moves the write row back to the last one without clearing the histories or the delays here.
void SpectralBinDelay::start()
{
    SpectralUsingGraph::start();
    mask = length > 0 ? length - 1 : 0;
    writePosition = int64_t(mask);
}

void SpectralBinDelay::entryChanged(int32_t r, int32_t bin)
{
    const float* values = row(r);
    if (r != 0 || !values || !delays || bin < 0 || bin >= getBinCount())
        return;
    // Linked and loaded values are kept to the drawn range; the top value
    // is the longest delay the history holds.
    float value = loadEntry(values + bin);
    if (!(value > 0.0f))
        value = 0.0f;
    if (value > kTopValue)
        value = kTopValue;
    // Scales the value to rows and truncates: 2500 of 5000 in a ring of 1024 is 512. The top value
    // would give 1024, which wraps onto the current frame, so it is held to 1023.
    const float frames = value * float(length) / kTopValue;
    const int32_t longest = int32_t(length) - 1;
    const int32_t whole = int32_t(frames);
    delays[size_t(bin)].store(whole > longest ? longest : whole, std::memory_order_relaxed);
}

int32_t SpectralBinDelay::getDelayFrames(int32_t bin) const
{
    if (!delays || bin < 0 || bin >= getBinCount())
        return 0;
    return delays[size_t(bin)].load(std::memory_order_relaxed);
}

void SpectralBinDelay::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t bins = dsp.bins;
    float* const* frequencyIn = getFrequencyIn(0);
    float* const* magnitudeIn = getMagnitudeIn(0);
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        float* frequencyOut = getFrequencyOut(0, int32_t(f));
        float* magnitudeOut = getMagnitudeOut(0, int32_t(f));
        if (length == 0 || !delays)
        {
            std::fill_n(frequencyOut, bins, 0.0f);
            std::fill_n(magnitudeOut, bins, 0.0f);
            continue;
        }
        float* frequencies = frequencyHistory.data();
        float* magnitudes = magnitudeHistory.data();
        const size_t written = size_t(writePosition) * bins;
        for (uint32_t k = 0; k < bins; ++k)
        {
            // The current frame is stored before the read, so a delay of 0 passes it straight
            // through. With 1024 rows, write row 1020 and a delay of 10, the read row is 1030 &
            // 1023 = 6, written ten frames earlier.
            const int64_t d = delays[k].load(std::memory_order_relaxed);
            frequencies[written + k] = frequencyIn[f][k];
            magnitudes[written + k] = magnitudeIn[f][k];
            const size_t read = size_t((writePosition + d) & int64_t(mask)) * bins;
            frequencyOut[k] = frequencies[read + k];
            magnitudeOut[k] = magnitudes[read + k];
        }
        // Stepping below row 0 gives -1, and the mask turns that into the last row.
        writePosition = (writePosition - 1) & int64_t(mask);
    }
}

} // namespace zentor
