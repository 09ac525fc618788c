/*
 * Captures stereo input block by block into a ring in memory, plays the ring back, and streams
 * recordings to a file. parameterUpdate publishes the settings through atomics that process loads
 * at the start of a block. A file writer travels one way: onIdle has openCapture put it in opened,
 * process takes it into capture, endCapture moves it to an ended slot, and a later onIdle closes
 * it through finishCapture. Opening and closing files thus stay out of process, and whoever
 * exchanges a pointer out of a slot is the one that handles it next.
 */
#include "modules/audiofile/AudioBuffer.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "media/AudioFile.h"
#include "media/StreamedAudioFileWrite.h"
#include "media/Streamer.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/BufferStorage.h"
#include "modules/common/GainParameter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace zentor
{

namespace
{

// The generic panel's file selector and toggle button.
constexpr int32_t kFileSelector = 7;
constexpr int32_t kToggleButton = 9;
constexpr size_t kLongestPoolPath = 511;

// The container for a file name's extension; -1 for none the writer knows.
int32_t containerOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "/takes.v2/loop" gives -1, while
    // "/takes.v2/loop.WAV" goes on with "wav".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return -1;
    std::string extension = path.substr(dot + 1);
    // std::tolower is undefined for negative values other than EOF, so each byte goes through
    // unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return containerOfExtension(extension);
}

} // namespace

AudioBuffer::AudioBuffer()
{
    setTypeName("Audio Buffer");
    addAudioInputs(2);
    addAudioOutputs(2);
    addChoice(ParameterMode, "Buffer Mode", {"Bypass", "Capture", "Playback"});
    // The 5 s ceiling belongs with the ring length in allocateBlocks and the 0.2 in
    // readBlocksInUse; change the three together.
    addNumber(ParameterSize, "Buffer Size")
        .range(0.0, 5.0)
        .step(0.01)
        .decimals(3)
        .unit("s")
        .defaultValue(5.0);
    addChoice(ParameterBitDepth, "Bit depth", {"16 bits", "24 bits", "32 bits float"});
    Parameter& file = addText(ParameterFile, "File").control(kFileSelector).parameter();
    file.setAttribute("fileOperation", "save");
    file.setAttribute("fileType", "audio");
    file.setAttribute("isDisabled", "1");
    Parameter& recording = addToggle(ParameterRecording, "Recording").control(kToggleButton).parameter();
    recording.setSaved(false);
    recording.setStrictBool(true);
    recording.setEnabled(false);
    gainParameter(addNumber(ParameterAmplitude, "Playback Amplitude"), 0.01).defaultValue(1.0);
}

AudioBuffer::~AudioBuffer()
{
    // Idle is left before the slots are emptied, since onIdle takes writers out of the same slots.
    idle.leave();
    // Processing has stopped: every capture still held is finished here.
    finishCapture(capture);
    capture = nullptr;
    finishCapture(opened.exchange(nullptr));
    for (auto& slot : ended)
        finishCapture(slot.exchange(nullptr));
    freeBlocks();
}

void AudioBuffer::initialize()
{
    allocateBlocks();
    idle.join(*this);
}

void AudioBuffer::freeBlocks()
{
    for (float*& channel : ring)
    {
        alignedFree(channel);
        channel = nullptr;
    }
}

void AudioBuffer::allocateBlocks()
{
    freeBlocks();
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp || dsp->blockSize == 0)
        return;
    blockFrames = int32_t(dsp->blockSize);
    // Five seconds, rounded down to whole blocks: 48000 Hz with 512 frames gives 240000 / 512 =
    // 468.75, so 468 blocks.
    totalBlocks = int32_t(float(int32_t(dsp->sampleRate * 5.0)) / float(blockFrames));
    const size_t bytes = size_t(totalBlocks) * size_t(blockFrames) * sizeof(float);
    for (float*& channel : ring)
    {
        channel = static_cast<float*>(BufferStorage::allocator(bytes));
        if (channel)
            std::memset(channel, 0, bytes);
    }
    // Playback and capture need both channels, so if one allocation fails the other is released
    // too, and totalBlocks 0 makes readBlocksInUse arrive at 0.
    if (!ring[0] || !ring[1])
    {
        freeBlocks();
        logErrorLine() << getTypeName() << ": can't allocate a ring of " << totalBlocks << " blocks";
        totalBlocks = 0;
    }
}

const float* AudioBuffer::ringBlock(int32_t channel, int32_t block) const
{
    if (!ring[channel] || block < 0 || block >= totalBlocks)
        return nullptr;
    return ring[channel] + size_t(block) * size_t(blockFrames);
}

void AudioBuffer::readBlocksInUse()
{
    const double size = getParameterNumber(ParameterSize);
    // The size acts as a share of the 5 s ring, cut to whole blocks: 2.5 s of 468 blocks is 468 *
    // 0.5 = 234.
    const double used = double(totalBlocks) * (size * 0.2);
    blocksInUse.store(used > 0.0 ? int32_t(used) : 0, std::memory_order_release);
}

void AudioBuffer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterMode)
        mode.store(int32_t(getParameterNumber(ParameterMode)), std::memory_order_release);
    if (all || id == ParameterSize)
        readBlocksInUse();
    if (all || id == ParameterBitDepth)
    {
        // A choice outside 0 to 2 keeps the earlier depth. A change reaches the next file only,
        // because openCapture reads the depth once.
        const int32_t choice = int32_t(getParameterNumber(ParameterBitDepth));
        if (choice >= 0 && choice <= 2)
            bitDepth.store(choice == 0 ? 16 : choice == 1 ? 24 : 32, std::memory_order_release);
    }
    if (all || id == ParameterFile)
        if (Parameter* file = getParameter(ParameterFile))
            setParameterState(getParameter(ParameterRecording), !file->getTextValue().empty());
    // Left out of the ChannelsCreated refresh, so creating the parameters neither requests a
    // capture nor counts a stop. The counter is needed because onIdle clears recordRequest when it
    // opens a file; process compares the count with seenStops and so notices an off even when
    // Recording is on again before the next block.
    if (id == ParameterRecording)
    {
        bool on = false;
        if (Parameter* recording = getParameter(ParameterRecording))
            recording->getValue(on);
        recordRequest.store(on, std::memory_order_release);
        if (!on)
            stops.fetch_add(1, std::memory_order_acq_rel);
    }
    if (all || id == ParameterAmplitude)
        amplitude.store(getParameterNumber(ParameterAmplitude, 1.0), std::memory_order_release);
    if (all)
        gain = 0.0;
}

void AudioBuffer::postDSPInfoChanged()
{
    // The ring comes first: readBlocksInUse scales the totalBlocks that allocateBlocks has just
    // set.
    allocateBlocks();
    readBlocksInUse();
    blockIndex = 0;
}

void AudioBuffer::openCapture()
{
    std::string path;
    if (Parameter* file = getParameter(ParameterFile))
        path = file->getTextValue();
    const DSPInfo* dsp = getDSPInfo();
    if (path.empty() || !dsp || getBlocksInUse() < 1)
        return;
    StreamedAudioFileWrite* writer = nullptr;
    const int32_t container = containerOf(path);
    if (container >= 0)
    {
        try
        {
            writer = openStreamedWrite(path, container, 0, int32_t(dsp->sampleRateInt),
                                       bitDepth.load(std::memory_order_acquire), 1, false);
        }
        catch (const AudioFileException&)
        {
            // A file that cannot be opened ends in the same error line as an unknown extension.
            // onIdle has already used up the request, so another attempt needs Recording switched
            // on again.
            writer = nullptr;
        }
    }
    if (!writer)
    {
        logErrorLine() << getTypeName() << " can't create audio file " << path;
        return;
    }
    opened.store(writer, std::memory_order_release);
}

void AudioBuffer::finishCapture(StreamedAudioFileWrite* writer)
{
    if (!writer)
        return;
    // Copied first, so the writer is not touched once closeFile has been given it.
    const std::string path = writer->getPath();
    Streamer::instance().closeFile(writer, true);
    if (path.size() > kLongestPoolPath)
    {
        logErrorLine() << "AudioBuffer::endRecording, filename is too long!!";
        return;
    }
    InstanceEvent event(InstanceEventLoadMediaFile);
    event.setText(path);
    postEvent(InstanceEventLoadMediaFile, event);
}

void AudioBuffer::onIdle()
{
    for (auto& slot : ended)
        finishCapture(slot.exchange(nullptr, std::memory_order_acq_rel));
    // Switched off before the processing side took it.
    if (!recordRequest.load(std::memory_order_acquire))
        finishCapture(opened.exchange(nullptr, std::memory_order_acq_rel));
    // A new capture opens only when no other is open, handed over or ending.
    bool waiting =
        opened.load(std::memory_order_acquire) != nullptr || capturing.load(std::memory_order_acquire);
    for (auto& slot : ended)
        waiting = waiting || slot.load(std::memory_order_acquire) != nullptr;
    // While an earlier capture is unfinished, the && leaves the request set, and a later idle call
    // picks it up.
    if (!waiting && recordRequest.exchange(false, std::memory_order_acq_rel))
        openCapture();
}

void AudioBuffer::endCapture()
{
    for (auto& slot : ended)
    {
        // A failed exchange overwrites the expected value with the slot's pointer, so it starts as
        // null again for each slot.
        StreamedAudioFileWrite* empty = nullptr;
        if (slot.compare_exchange_strong(empty, capture, std::memory_order_acq_rel))
        {
            capture = nullptr;
            endPending = false;
            // Cleared only after the slot is filled: onIdle reads capturing before the slots, so
            // when it sees false it also sees the writer waiting there.
            capturing.store(false, std::memory_order_release);
            return;
        }
    }
    // Every slot is taken: the capture stops writing and is handed over later.
    endPending = true;
}

void AudioBuffer::process()
{
    const DSPInfo* dsp = getDSPInfo();
    const uint32_t frames = dsp->blockSize;
    const double target = amplitude.load(std::memory_order_acquire);
    // Spreads the gain change over the block: from 0 to 1 in 4 frames, the samples get 0, 0.25,
    // 0.5 and 0.75, and the next block starts at 1.
    const double step = double(float((target - gain) * (1.0 / double(frames))));
    const int32_t current = mode.load(std::memory_order_acquire);
    const int32_t inUse = blocksInUse.load(std::memory_order_acquire);
    // The ring was laid out for blockFrames; with another block size the offsets below would not
    // fit it, so it goes unused.
    const bool ringReady = ring[0] && ring[1] && blockFrames == int32_t(frames);

    // Tries again to hand over a capture that found every slot taken in an earlier block.
    if (endPending)
        endCapture();
    const uint32_t stopCount = stops.load(std::memory_order_acquire);
    if (stopCount != seenStops)
    {
        seenStops = stopCount;
        if (capture)
            endCapture();
    }
    // A mode change or the end of the blocks in use returns to block 0 and ends a running capture,
    // so a recording does not continue past the wrap. With 234 blocks in use, index 233 is the
    // last before it.
    if (!(current == previousMode && blockIndex < inUse && blockIndex < totalBlocks))
    {
        if (capture)
            endCapture();
        blockIndex = 0;
    }
    if (!capture && !endPending)
        if (StreamedAudioFileWrite* writer = opened.exchange(nullptr, std::memory_order_acq_rel))
        {
            capture = writer;
            capturing.store(true, std::memory_order_release);
        }
    const bool blockThere = ringReady && blockIndex < totalBlocks;
    if (capture && !endPending && blockThere)
        capture->write(ring[0] + size_t(blockIndex) * frames, int32_t(frames),
                       dsp->offline.load(std::memory_order_relaxed) != 0);

    const float* in[2] = {getSampleIn(0), getSampleIn(1)};
    float* out[2] = {getSampleOut(0), getSampleOut(1)};
    auto ramp = [&](const float* const* source)
    {
        double g = gain;
        for (uint32_t i = 0; i < frames; ++i)
        {
            out[0][i] = float(double(source[0][i]) * g);
            out[1][i] = float(double(source[1][i]) * g);
            g += step;
        }
        gain = g;
    };
    switch (current)
    {
    case Bypass:
        ramp(in);
        break;
    case Capture:
        if (blockThere)
        {
            float* block[2] = {ring[0] + size_t(blockIndex) * frames, ring[1] + size_t(blockIndex) * frames};
            std::memcpy(block[0], in[0], frames * sizeof(float));
            std::memcpy(block[1], in[1], frames * sizeof(float));
            ++blockIndex;
        }
        ramp(in);
        break;
    case Playback:
        if (blockThere)
        {
            const float* block[2] = {ring[0] + size_t(blockIndex) * frames,
                                     ring[1] + size_t(blockIndex) * frames};
            ++blockIndex;
            ramp(block);
        }
        else
        {
            // Without a usable ring, playback is silent and gain stays where it was, so the ramp
            // resumes from there.
            std::fill(out[0], out[0] + frames, 0.0f);
            std::fill(out[1], out[1] + frames, 0.0f);
        }
        break;
    default:
        break;
    }
    previousMode = current;
}

} // namespace zentor
