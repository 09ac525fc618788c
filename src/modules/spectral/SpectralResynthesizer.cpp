/*
 * Renders magnitude and frequency frames as sound through a bank of wavetable oscillators and an
 * overlap-add ring. Control starts in tick, which runs ahead of the block and turns the sample
 * position into pending flags; process consumes these, has synthesiseFrame add a windowed grain to
 * the accumulator, lets writeHop move the finished hop into the ring and reads the output from
 * there with readInto. The two sides share the ring positions, the started flag and lastStamp,
 * through which tick notices that process missed a block. Buffers belong to one FFT size, so
 * allocate has to run again after a settings change before anything but silence comes out.
 */
#include "modules/spectral/SpectralResynthesizer.h"

#include "engine_records/DSPInfo.h"
#include "foundation/LookupTables.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstring>

namespace zentor
{

SpectralResynthesizer::SpectralResynthesizer() : clock(*this, ClockRegistration::List::PreBlock)
{
    setTypeName("Spectral Resynthesizer");
    setName("Resynthesizer");
    setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    addAudioOutputs(1);
    // A link may set any value: both stay inside their tables.
    addChoice(ParameterWaveType, "Wave Type", {"Sine", "Triangular", "Saw", "Square", "Noise", "Ramp"})
        .decimals(0)
        .mirrorInRange(waveType);
    addChoice(ParameterWindowType, "Window Type",
              {"Rectangular", "Bartlett", "Hamming", "Hanning", "Blackman"})
        .defaultValue(DSPWindowHann)
        .decimals(0)
        .mirrorInRange(windowType);
}

SpectralResynthesizer::~SpectralResynthesizer()
{
    clock.leave(*this);
}

bool SpectralResynthesizer::allocate()
{
    // Stays 0 until all buffers exist, so after a failed allocation process sees a size mismatch
    // and writes silence instead of touching the arrays.
    allocatedSize = 0;
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return false;
    const size_t n = dsp->fftSize;
    const size_t bins = dsp->bins;
    phases.assign(bins, 0);
    increments.assign(bins, 0);
    // The accumulator is twice the FFT length because writeHop shifts n samples down from offset
    // hop. The upper half stays zero, so the shift also brings in a silent tail for the next
    // grain.
    const bool made = accumulator.allocate(2 * n) && frequencies.allocate(n) && amplitudes.allocate(n) &&
                      ring.allocate(n) && grain.allocate(n);
    if (made)
        allocatedSize = uint32_t(n);
    reset();
    return made;
}

void SpectralResynthesizer::reset()
{
    std::fill(phases.begin(), phases.end(), uint16_t(0));
    accumulator.clear();
    ring.clear();
    grain.clear();
    readPosition = 0;
    writeCount = 0;
    framesSinceSync = 0;
    started = false;
    syncPending = false;
    hopPending = false;
}

void SpectralResynthesizer::initialize()
{
    clock.join(*this);
    allocate();
}

void SpectralResynthesizer::preDSPInfoChanged()
{
    Trunel::preDSPInfoChanged();
    clock.beforeSettingsChange();
}

void SpectralResynthesizer::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    allocate();
    clock.afterSettingsChange(*this);
    // With the stamp at 0, a tick further than one block into the stream counts as a gap, so
    // scheduling waits until process has stamped a block again.
    lastStamp = 0;
}

void SpectralResynthesizer::start()
{
    Trunel::start();
    reset();
}

void SpectralResynthesizer::channelConnectionChange(int32_t direction, int32_t index, bool disconnected)
{
    Trunel::channelConnectionChange(direction, index, disconnected);
    if (!disconnected)
        return;
    if (direction == ChannelDirectionOutput && index == 0)
        reset();
    // Frequency and magnitude are inputs 0 and 1.
    else if (direction == ChannelDirectionInput && (index == 0 || index == 1) &&
             !isChannelConnected(ChannelDirectionInput, 1 - index))
        reset();
}

void SpectralResynthesizer::tick(uint64_t position, bool)
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    // The early return also skips the scheduling below, so after a gap synthesis resumes at a
    // later multiple of the FFT size, not at the next hop.
    if (position > lastStamp + dsp->blockSize)
    {
        // The module did not run in the previous block.
        if (started)
            reset();
        return;
    }
    const uint64_t hop = dsp->fftSize / dsp->overlap;
    // This resynchronises at each multiple of the FFT size it sees, not just at the start. A read
    // position of 0 tells process to place the reader one hop behind the writer.
    if (position % dsp->fftSize == 0)
    {
        started = true;
        syncPending = true;
        hopPending = true;
        writeCount = 0;
        framesSinceSync = 0;
        readPosition = 0;
    }
    else if (position % hop == 0 && started)
        hopPending = true;
}

const float* SpectralResynthesizer::synthesiseFrame(uint32_t frame)
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t n = dsp.fftSize;
    const uint32_t bins = dsp.bins;
    const uint32_t hop = n / dsp.overlap;
    const float* magnitudeIn = getMagnitudeIn(0)[frame];
    const float* frequencyIn = getFrequencyIn(0)[frame];
    std::fill_n(amplitudes.data(), n, 0.0f);
    std::fill_n(frequencies.data(), n, 0.0f);
    std::fill_n(grain.data(), n, 0.0f);
    for (uint32_t b = 0; b < bins; ++b)
    {
        float amplitude = magnitudeIn[b];
        // The test also catches NaN. The copied values are already resolved, so a run of empty
        // bins carries the last frequency upward: frequencies 440, 0, 0 in bins 3 to 5 give three
        // oscillators at 440 with bin 3's magnitude. Bin 0 has no lower neighbour and is taken as
        // it is.
        float frequency = frequencyIn[b];
        // A bin without a frequency repeats the one below it.
        if (b > 0 && !(frequency < 0.0f || frequency > 0.0f))
        {
            amplitude = amplitudes[b - 1];
            frequency = frequencies[b - 1];
        }
        amplitudes[b] = amplitude;
        frequencies[b] = frequency;
    }
    const float* table = plainWaveTable(waveType.load(std::memory_order_relaxed));
    const float toIncrement = dsp.phaseStep65536;
    for (uint32_t b = 0; b < bins; ++b)
    {
        const float amplitude = amplitudes[b];
        // Written as a negated comparison so that a NaN amplitude is skipped too. A skipped bin
        // keeps its phase and continues from there when it becomes audible.
        if (!(amplitude > kAudibleAmplitude))
            continue;
        // A cycle is 65536 steps, so 16-bit arithmetic wraps the phase by itself. An increment of
        // 40000 is stored as -25536 and becomes 40000 again when cast back; a negative frequency
        // steps backwards through the table.
        const int16_t increment =
            int16_t(uint16_t(uint32_t(truncatedInt(frequencies[b] * toIncrement)) & 0xFFFFu));
        increments[b] = increment;
        uint16_t phase = phases[b];
        float* out = grain.data();
        for (uint32_t s = 0; s < n; ++s)
        {
            phase = uint16_t(phase + uint16_t(increment));
            out[s] += amplitude * table[phase];
        }
        // The next grain starts a hop later, where this one is a hop in, so
        // overlapping grains of a partial stay in phase.
        phases[b] = uint16_t(phases[b] + uint16_t(uint32_t(uint16_t(increment)) * hop));
    }
    ++framesSinceSync;
    const float* window = dsp.windows[windowType.load(std::memory_order_relaxed)];
    for (uint32_t j = 0; j < n; ++j)
        accumulator[j] += window[j] * grain[j];
    return accumulator.data();
}

void SpectralResynthesizer::writeHop(const float* samples)
{
    const DSPInfo& dsp = *getDSPInfo();
    const int32_t n = int32_t(dsp.fftSize);
    const int32_t hop = n / int32_t(dsp.overlap);
    if (writeCount + hop > n)
        writeCount = 0;
    // The samples point to the start of the accumulator, so they must be copied out before the
    // shift overwrites them.
    std::copy_n(samples, hop, ring.data() + writeCount);
    writeCount += hop;
    std::memmove(accumulator.data(), accumulator.data() + hop, size_t(n) * sizeof(float));
    // After one full turn of overlap frames the writer returns to the ring's start: with N 1024
    // and overlap 4, four hops of 256 fill it.
    if (framesSinceSync == int32_t(dsp.overlap))
    {
        writeCount = 0;
        framesSinceSync = 0;
    }
}

void SpectralResynthesizer::readInto(float* out, uint32_t count)
{
    const int32_t n = int32_t(allocatedSize);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The wrap happens before a read, so a finished turn leaves the position at n, not 0. That
        // keeps 0 as the mark of a fresh reset or sync for process.
        if (readPosition >= n)
            readPosition = 0;
        out[i] = ring[size_t(readPosition++)];
    }
}

void SpectralResynthesizer::process()
{
    // Stamped before the size check, so a block that yields silence still counts as run.
    lastStamp = getCurrentStamp();
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t n = dsp.fftSize;
    const uint32_t hop = n / dsp.overlap;
    float* out = getSampleOut(0);
    if (allocatedSize != n)
    {
        std::fill_n(out, dsp.blockSize, 0.0f);
        return;
    }
    const bool synthesise = (syncPending || started) && hopPending;
    syncPending = false;
    hopPending = false;
    // For N 1024 and hop 256 reading begins at 768 while writing begins at 0, which gives the
    // delay of one hop.
    if (synthesise && readPosition == 0)
        readPosition = int32_t(n - hop);
    if (synthesise && dsp.blockSize > hop)
    {
        // Each frame's hop follows the one read before it, so the ring
        // never gives a hop written in this block before the one it follows.
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
        {
            readInto(out + size_t(f) * hop, hop);
            writeHop(synthesiseFrame(f));
        }
        return;
    }
    // Here the block is at most one hop long, so the reader, a hop behind, does not reach the
    // samples just written.
    if (synthesise)
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
            writeHop(synthesiseFrame(f));
    readInto(out, dsp.blockSize);
}

} // namespace zentor
