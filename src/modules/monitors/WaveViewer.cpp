/*
 * Records audio into one ring per channel for a waveform panel while passing the input on.
 * process() writes the rings under a lock it merely tries for, and the provider hands the panel
 * the same memory under the same lock. Resizing, clearing and telling the panel about new data are
 * left to the idle calls, which learn of them through atomic flags. A notification that cannot get
 * the lock sets its flag again, so a later idle call repeats it.
 */
#include "modules/monitors/WaveViewer.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Time.h"
#include "foundation/TriggerSample.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{
constexpr double minimumSize = 0.00001;
constexpr double maximumSize = 360000.0;
constexpr double defaultSize = 1000.0;
} // namespace

// --- The data provider ---

uint32_t WaveViewer::innerAudioDataProvider::getNumFrames() const
{
    // The length in use, which can be smaller than the allocated capacity after the size was
    // reduced.
    return uint32_t(viewer.getLength());
}

uint32_t WaveViewer::innerAudioDataProvider::getNumChannels() const
{
    return viewer.channelCount;
}

const float* WaveViewer::innerAudioDataProvider::getChannelData(uint32_t channel) const
{
    if (!viewer.buffers || channel >= viewer.channelCount)
        return nullptr;
    // A resize can free this memory, so the pointer holds only while the caller has the samples
    // locked.
    return viewer.buffers[channel];
}

bool WaveViewer::innerAudioDataProvider::tryLockSamples() const
{
    return viewer.lock.tryLock();
}

void WaveViewer::innerAudioDataProvider::unlockSamples() const
{
    viewer.lock.unlock();
}

// --- The viewer ---

WaveViewer::WaveViewer(unsigned int channels, bool gatedForm)
    : channelCount(channels), gated(gatedForm), lock("WVM")
{
    char identifier[64];
    std::snprintf(identifier, sizeof identifier,
                  gated ? "com.zentor.BasicWaveViewer_%u" : "com.zentor.WaveViewer_%u", channels);
    setTypeId(identifier);
    setTypeName("WaveViewer");
    setName("WaveViewer");
    // The control inputs follow the audio: with two channels the gate is input 2 and the clear
    // trigger input 3. They have no outputs.
    addAudioInputs(int32_t(channels) + (gated ? 2 : 0));
    addAudioOutputs(int32_t(channels));
    addNumber(ParameterSizeInMs, "Size in ms")
        .range(minimumSize, maximumSize)
        .step(0.01)
        .decimals(6)
        .defaultValue(defaultSize)
        .control(GuiType::Textbox);
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
}

WaveViewer::~WaveViewer()
{
    // Both idle calls use the rings and the provider, so they are left before either goes away.
    nonGuiIdle.leave();
    guiIdle.leave();
    freeRings();
    provider.reset();
}

void WaveViewer::initialize()
{
    if (!provider)
        provider = std::make_unique<innerAudioDataProvider>(*this);
    nonGuiIdle.join(*this);
    guiIdle.join(*this);
}

void WaveViewer::nameChannels()
{
    if (!gated)
        return;
    nameInput(int32_t(channelCount), "Capture Gate");
    nameInput(int32_t(channelCount) + 1, "Clear Contents Trigger");
}

void WaveViewer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // A changed size is merely flagged, because resizing may sleep and allocate; onIdle does the
    // work.
    if (id == BuiltinParameter::ChannelsCreated)
        resizeCapture();
    else if (id == ParameterSizeInMs)
        sizeChanged.store(true, std::memory_order_release);
}

void WaveViewer::postDSPInfoChanged()
{
    lockByRetrying();
    freeRings();
    allocatedSize = 0.0f;
    // resizeCapture() takes the lock itself. A block processed in between finds no rings and just
    // passes its audio on.
    lock.unlock();
    resizeCapture();
    if (!notifyUnderLock())
        newData.store(true, std::memory_order_release);
}

ContainedGUI* WaveViewer::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("WaveViewContained", *this, window) : nullptr;
}

void WaveViewer::lockByRetrying()
{
    // This can sleep for as long as another holder keeps the lock, so process() must not use it.
    while (!lock.tryLock())
        sleepMs(10);
}

void WaveViewer::freeRings()
{
    // Clearing the pointers and the position matters as much as the freeing: capture tests
    // `buffers` to learn whether it may write.
    alignedFree(block);
    alignedFree(buffers);
    block = nullptr;
    buffers = nullptr;
    capacity = 0;
    length = 0;
    writePosition = 0;
}

bool WaveViewer::allocateRings(int32_t samples)
{
    // One block serves all channels, one after another: with 3 channels of 48000 samples they
    // start at 0, 48000 and 96000. The product is formed in size_t because it can exceed 32 bits.
    const size_t total = size_t(channelCount) * size_t(samples);
    buffers = static_cast<float**>(alignedAlloc(sizeof(float*) * channelCount));
    block = static_cast<float*>(alignedAlloc(sizeof(float) * total));
    if (!buffers || !block)
    {
        freeRings();
        return false;
    }
    for (unsigned int c = 0; c < channelCount; ++c)
        buffers[c] = block + size_t(c) * size_t(samples);
    std::memset(block, 0, sizeof(float) * total);
    capacity = samples;
    return true;
}

void WaveViewer::zeroRings()
{
    if (!buffers)
        return;
    for (unsigned int c = 0; c < channelCount; ++c)
        std::fill_n(buffers[c], length, 0.0f);
}

int32_t WaveViewer::samplesFor(double milliseconds) const
{
    const DSPInfo* dsp = getDSPInfo();
    const double samples = dsp ? std::floor(milliseconds * dsp->samplesPerMs) : 1.0;
    // At 48 samples per ms, 1000 ms gives 48000, while 0.00001 ms rounds down to 0 and is raised
    // to 1. The ring length is therefore at least 1, and the upper limit keeps the cast in range.
    return int32_t(std::max(1.0, std::min(samples, 2147483647.0)));
}

void WaveViewer::resizeCapture()
{
    Parameter* size = getParameter(ParameterSizeInMs);
    double milliseconds = 0.0;
    if (!size || !size->getValue(milliseconds))
        return;
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(milliseconds >= minimumSize && milliseconds <= maximumSize))
    {
        // Without rings yet there is no size to go back to: the default.
        setParameterFloat(size, allocatedSize > 0.0f ? allocatedSize : float(defaultSize));
        fireParameterUpdate(size, true);
        return;
    }
    const int32_t samples = samplesFor(milliseconds);
    lockByRetrying();
    // A size within the allocation reuses the rings. After allocating for 1000 ms, going to 250
    // and back changes just the length and keeps the memory; 2000 allocates new, zeroed rings.
    if (buffers && milliseconds <= double(allocatedSize))
    {
        // allocatedSize is a rounded float and may lie slightly above the size allocated for, so
        // the sample count is held to the capacity.
        length = std::min(samples, capacity);
        if (writePosition >= length)
            writePosition = 0;
    }
    else
    {
        // Saved first, because freeRings() sets the position to 0.
        const int32_t kept = writePosition;
        freeRings();
        if (allocateRings(samples))
        {
            length = samples;
            writePosition = kept < length ? kept : 0;
            allocatedSize = float(milliseconds);
        }
        else
            allocatedSize = 0.0f;
    }
    lock.unlock();
}

void WaveViewer::passThrough(uint32_t frames)
{
    for (unsigned int c = 0; c < channelCount; ++c)
        std::copy_n(getSampleIn(int32_t(c)), frames, getSampleOut(int32_t(c)));
}

void WaveViewer::captureGated(const float* gate, const float* clear, uint32_t frames)
{
    bool captured = false;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const bool open = isTriggerExactlyOne(gate[i]);
        // Opening the gate starts the recording at the front again. gateWasOpen outlives the
        // block, so a gate held across blocks goes on where it was.
        if (open && !gateWasOpen)
            writePosition = 0;
        // The zeroing is left to onIdle, which keeps the work of this loop small.
        if (isTriggerExactlyOne(clear[i]))
            clearRequested.store(true, std::memory_order_relaxed);
        if (open && buffers)
        {
            for (unsigned int c = 0; c < channelCount; ++c)
                buffers[c][writePosition] = getSampleIn(int32_t(c))[i];
            if (++writePosition >= length)
                writePosition = 0;
            captured = true;
        }
        gateWasOpen = open;
    }
    if (captured)
        newData.store(true, std::memory_order_release);
}

void WaveViewer::capturePlain(uint32_t frames)
{
    if (!buffers || length <= 0)
        return;
    uint32_t done = 0;
    while (done < frames)
    {
        if (writePosition >= length)
            writePosition = 0;
        // Copies up to the end of the ring, then goes on at its front: at position 47900 of 48000,
        // a block of 256 is split into 100 and 156. A ring shorter than the block is written over
        // several times.
        const uint32_t piece = std::min(frames - done, uint32_t(length - writePosition));
        for (unsigned int c = 0; c < channelCount; ++c)
            std::copy_n(getSampleIn(int32_t(c)) + done, piece, buffers[c] + writePosition);
        writePosition += int32_t(piece);
        done += piece;
    }
    newData.store(true, std::memory_order_release);
}

void WaveViewer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // The audio thread does not wait: if the lock is taken, this block is missing from the picture
    // but still reaches the outputs.
    if (!lock.tryLock())
    {
        passThrough(frames);
        return;
    }
    if (gated)
        captureGated(getSampleIn(int32_t(channelCount)), getSampleIn(int32_t(channelCount) + 1), frames);
    else
        capturePlain(frames);
    passThrough(frames);
    lock.unlock();
}

bool WaveViewer::notifyUnderLock()
{
    // Without a provider there is nobody to tell, and true keeps the caller from trying again.
    if (!provider)
        return true;
    if (!lock.tryLock())
        return false;
    provider->notifyDataChanged();
    lock.unlock();
    return true;
}

void WaveViewer::onIdle()
{
    // Each call does one job, with a new size first, then new data, then a clear. The flag is
    // taken before the resize, so a change that arrives meanwhile is handled on the next call.
    if (sizeChanged.exchange(false, std::memory_order_acq_rel))
    {
        resizeCapture();
        if (!notifyUnderLock())
            newData.store(true, std::memory_order_release);
    }
    else if (newData.exchange(false, std::memory_order_acq_rel))
    {
        if (!notifyUnderLock())
            newData.store(true, std::memory_order_release);
    }
    else if (clearRequested.load(std::memory_order_acquire))
    {
        lockByRetrying();
        zeroRings();
        if (provider)
            provider->notifyDataChanged();
        // Reset while the lock is held: captureGated() raises this flag under the same lock, so no
        // new request can slip in and be lost.
        clearRequested.store(false, std::memory_order_release);
        lock.unlock();
    }
}

void WaveViewer::onGuiIdle(double elapsedMs)
{
    idleTime += elapsedMs;
    // Limits panel updates to one in 50 ms or more: with calls 20 ms apart, every third one gets
    // through. This call and onIdle take the same flag, so whichever comes first reports the data.
    if (idleTime < 50.0)
        return;
    if (newData.exchange(false, std::memory_order_acq_rel) && !notifyUnderLock())
        newData.store(true, std::memory_order_release);
    idleTime = 0.0;
}

} // namespace zentor
