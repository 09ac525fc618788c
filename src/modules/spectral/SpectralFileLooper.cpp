/*
 * Plays a phase-vocoder file by passing it from the choice to the player through one atomic
 * pointer. Selecting takes a pool reference and leaves the file pending; process, or the idle call
 * once processing has stopped, swaps it out, releases the old file and caches the frame tables.
 * tick starts a run when a block begins on a multiple of the FFT size, and process copies one file
 * frame per hop to the outputs. tick, process and onIdle each try the busy flag before touching
 * the player and never wait for it.
 */
#include "modules/spectral/SpectralFileLooper.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Constants.h"
#include "foundation/Translation.h"
#include "media/PVOCFile.h"
#include "model/parameters/Parameter.h"
#include "modules/MediaPoolShortcut.h"
#include "modules/spectral/SpectralSupport.h"

#include <algorithm>
#include <vector>

namespace zentor
{

const char* const SpectralFileLooper::kNoFile = "        None";

// The address of a private byte serves as a value no real file can have. It must be compared
// before any release, because release calls getPath on whatever non-null pointer it gets.
PVOCFile* SpectralFileLooper::noFile()
{
    static char marker;
    return reinterpret_cast<PVOCFile*>(&marker);
}

SpectralFileLooper::SpectralFileLooper() : clock(*this, ClockRegistration::List::PreBlock)
{
    setTypeName("Spectral File Looper");
    setName("File Looper");
    setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    fileChoice = &declarePVOCFileChoice(addText(ParameterPVOCFile, "PVOC File"), kNoFile);
    Parameter& shortcut =
        mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName)).hidden().parameter();
    shortcut.setVisible(true);
    shortcut.setSaved(false);
    Singleton<MediaPool>::instance().addUser(this, MediaPool::kPVOC);
}

SpectralFileLooper::~SpectralFileLooper()
{
    // The callbacks are left first, so that neither idle nor tick finds the player while its
    // references are being dropped.
    idle.leave();
    clock.leave(*this);
    release(current);
    current = nullptr;
    PVOCFile* waiting = pending.exchange(nullptr, std::memory_order_acq_rel);
    if (waiting != noFile())
        release(waiting);
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeUser(this, MediaPool::kPVOC);
}

void SpectralFileLooper::release(PVOCFile* file)
{
    if (!file)
        return;
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeRef(file->getPath());
}

void SpectralFileLooper::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterPVOCFile)
        selectFile();
}

void SpectralFileLooper::selectFile()
{
    std::string name;
    if (fileChoice)
        fileChoice->getValue(name);
    MediaPool& pool = Singleton<MediaPool>::instance();
    const std::string path = pool.getPathFromName(name);
    PVOCFile* file = path.empty() ? nullptr : pool.getPVOCFile(path);
    // The reference is taken before the exchange below, since the player may take the file, and
    // later release it, as soon as it is published.
    if (file)
        pool.addRef(path);
    // A file that comes back was never taken by the player, so its reference is dropped here.
    // Choosing A and then B before a block runs returns A and leaves B pending.
    PVOCFile* replaced = pending.exchange(file ? file : noFile(), std::memory_order_acq_rel);
    if (replaced != noFile())
        release(replaced);
}

void SpectralFileLooper::applyPending(PVOCFile* taken)
{
    // Choosing the same file again is fine: selectFile has already added the new reference before
    // this one goes.
    release(current);
    current = taken == noFile() ? nullptr : taken;
    filePosition = 0;
    sampleCounter = 0;
    // A run in progress stops and waits for the next alignment. If tick has just aligned this
    // block, the new file starts at once from its first frame.
    if (running && !aligned)
        running = false;
    const DSPInfo* dsp = getDSPInfo();
    frameCount = 0;
    amplitudes = nullptr;
    frequencies = nullptr;
    binsCopied = 0;
    // A file without frames (or without bins) plays as none.
    if (current && dsp && current->getNumFrames() > 0 && current->getFFTSize() >= 2)
    {
        frameCount = current->getNumFrames();
        amplitudes = current->getAmplitudes();
        frequencies = current->getFrequencies();
        // The smaller count bounds both the read and the write: a file FFT size of 2048 gives
        // 1024, and with 512 bins in the settings 512 are copied.
        binsCopied = std::min(current->getFFTSize() / 2, int32_t(dsp->bins));
    }
}

void SpectralFileLooper::initialize()
{
    clock.join(*this);
    idle.join(*this);
}

void SpectralFileLooper::preDSPInfoChanged()
{
    Trunel::preDSPInfoChanged();
    clock.beforeSettingsChange();
}

void SpectralFileLooper::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    // Selecting again makes the player recompute its bin count from the new settings when it takes
    // the file.
    selectFile();
    clock.afterSettingsChange(*this);
    lastCycleStamp.store(0, std::memory_order_relaxed);
}

void SpectralFileLooper::clearPosition()
{
    aligned = false;
    running = false;
    filePosition = 0;
    sampleCounter = 0;
    frameCounter = 0;
}

void SpectralFileLooper::start()
{
    Trunel::start();
    clearPosition();
}

void SpectralFileLooper::channelConnectionChange(int32_t direction, int32_t index, bool disconnected)
{
    Trunel::channelConnectionChange(direction, index, disconnected);
    // Frequency and magnitude are outputs 0 and 1.
    if (disconnected && direction == ChannelDirectionOutput && (index == 0 || index == 1) &&
        !isChannelConnected(ChannelDirectionOutput, 1 - index))
        clearPosition();
}

void SpectralFileLooper::tick(uint64_t position, bool)
{
    const DSPInfo* dsp = getDSPInfo();
    // While the idle call holds the player, it is the one that changes it.
    if (!dsp || playerBusy.exchange(true, std::memory_order_acquire))
        return;
    // With a stamp of 128 and blocks of 64, position 192 still counts as continuous and 256 does
    // not. Alignment is tried only in the continuous case, so a module that was skipped must run
    // once before it can start.
    if (position > lastCycleStamp.load(std::memory_order_relaxed) + dsp->blockSize)
    {
        // The module did not run in the previous cycle.
        if (running)
            clearPosition();
    }
    else if (!aligned && position % dsp->fftSize == 0)
    {
        aligned = true;
        running = true;
        sampleCounter = 0;
        frameCounter = 0;
        filePosition = 0;
    }
    playerBusy.store(false, std::memory_order_release);
}

void SpectralFileLooper::onIdle()
{
    const DSPInfo* dsp = getDSPInfo();
    TrunelContext* context = getContext();
    if (!dsp || !context || pending.load(std::memory_order_acquire) == nullptr)
        return;
    if (context->getSamplePosition() - lastCycleStamp.load(std::memory_order_relaxed) <= dsp->blockSize)
        return;
    if (playerBusy.exchange(true, std::memory_order_acquire))
        return;
    // process may have taken the file since the check above, so the result is tested for null
    // again.
    if (PVOCFile* taken = pending.exchange(nullptr, std::memory_order_acq_rel))
        applyPending(taken);
    playerBusy.store(false, std::memory_order_release);
}

void SpectralFileLooper::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.framesPerBlock;
    const uint32_t bins = dsp.bins;
    const auto silence = [&]
    {
        for (uint32_t f = 0; f < frames; ++f)
        {
            std::fill_n(getMagnitudeOut(0, int32_t(f)), bins, 0.0f);
            std::fill_n(getFrequencyOut(0, int32_t(f)), bins, 0.0f);
        }
    };
    if (playerBusy.exchange(true, std::memory_order_acquire))
    {
        silence();
        return;
    }
    if (PVOCFile* taken = pending.exchange(nullptr, std::memory_order_acq_rel))
        applyPending(taken);
    lastCycleStamp.store(getCurrentStamp(), std::memory_order_relaxed);
    if (frameCount <= 0 || (!aligned && !running))
    {
        // A file chosen after this block starts at the next alignment.
        silence();
        aligned = false;
        playerBusy.store(false, std::memory_order_release);
        return;
    }
    const int64_t n = int64_t(dsp.fftSize);
    const int64_t hop = n / int64_t(dsp.overlap);
    // The first frame is due one hop after the start. With N = 512 and an overlap of 4 the hop is
    // 128, so the counter starts at 384 and reaches 512 at sample index 127.
    if (sampleCounter == 0)
        sampleCounter = n - hop;
    uint32_t frame = 0;
    for (uint32_t i = 0; i < dsp.blockSize; ++i)
    {
        if (++sampleCounter < n)
            continue;
        sampleCounter = n - hop;
        // Frames beyond the block's output slots are not written, but the file position still
        // advances.
        if (frame < frames)
        {
            std::copy_n(amplitudes[filePosition], binsCopied, getMagnitudeOut(0, int32_t(frame)));
            std::copy_n(frequencies[filePosition], binsCopied, getFrequencyOut(0, int32_t(frame)));
        }
        ++frame;
        if (++filePosition >= frameCount)
            filePosition = 0;
        // A run lasts for overlap frames, which is N samples; it goes on only if a later tick
        // aligns again.
        if (++frameCounter == int64_t(dsp.overlap))
            running = false;
    }
    aligned = false;
    playerBusy.store(false, std::memory_order_release);
}

void SpectralFileLooper::mediaFileLoaded(const std::string&, const std::string& name)
{
    if (fileChoice)
        fileChoice->addChoice(name);
}

void SpectralFileLooper::mediaFileUnloaded(const std::string&, const std::string& name)
{
    // A file being played stays in use; only the choice goes.
    if (fileChoice)
        fileChoice->removeChoice(name);
}

} // namespace zentor
