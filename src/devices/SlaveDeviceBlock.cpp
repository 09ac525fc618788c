// One block of the whole patch, run by the link thread for each request of
// the mixer: the client's format is checked, the mixer's transport goes to
// the sync source and its MIDI to the module's MIDI outputs, the cycle runs,
// what the patch sends to each channel and port towards the mixer is
// gathered straight into the data block (sources the link thread runs
// itself first, those of the DSP workers last), and the load is measured.
//
// Link thread throughout: no allocation (every list has room reserved), no
// blocking lock (the graph lock and the link's lock are only tried), and the
// error lines are posted for the GUI thread to write.

#include "devices/LinkedOutput.h"
#include "devices/SlaveBlockTransfer.h"
#include "devices/SlaveDevice.h"

#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/AddBlock.h"
#include "foundation/MidiActivityFlags.h"
#include "foundation/PeakMeterState.h"
#include "foundation/Random.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"

#include <cstring>
#include <exception>
#include <string>

namespace zentor
{

using namespace hostlink;

namespace
{

// A number as text without allocating, for posted lines.
struct NumberText
{
    // Splits the value into decimal digits, lowest first, and then copies them back in reading
    // order: -120 fills reversed with "021" and text with "-120". The longest result, a sign and
    // 19 digits plus the terminating zero, is 21 characters and fits in text.
    explicit NumberText(long long value)
    {
        char reversed[24];
        int length = 0;
        const bool negative = value < 0;
        // Negating as unsigned keeps the smallest long long valid, whose positive counterpart does
        // not fit in the signed type.
        unsigned long long magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        // The test comes after the first digit so that zero yields "0" and not an empty text.
        do
        {
            reversed[length++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        int at = 0;
        if (negative)
            text[at++] = '-';
        while (length > 0)
            text[at++] = reversed[--length];
        text[at] = '\0';
        size = size_t(at);
    }
    // The view points into this object, so the NumberText has to outlive its use;
    // checkClientFormat keeps its four as named locals for that reason.
    std::string_view view() const { return std::string_view(text, size); }

    char text[26];
    size_t size = 0;
};

} // namespace

// user is the Link record, not the module, because the module may be gone while the link thread
// still runs. The lock is held for the whole block, so whoever takes it on the GUI side waits
// until the block is finished and then knows that none is in progress.
void SlaveDevice::serverCallback(LinkDataBlock* data, void* user)
{
    auto* shared = static_cast<Link*>(user);
    if (!data || !shared->lock.try_lock())
        return;
    if (shared->device)
        shared->device->runBlock(*data);
    shared->lock.unlock();
}

// Sorts out what a request may do: the first one publishes the block's details even if nothing is
// processed, and every one marks the server as running. A module that is not playing, has crashed
// or is stopping leaves the data block's outputs as they are.
void SlaveDevice::runBlock(LinkDataBlock& data)
{
    RealtimeSection section;
    if (firstCallback.load(std::memory_order_acquire))
        firstBlock(data);
    serverRunning.store(true, std::memory_order_release);
    if (!playing.load(std::memory_order_acquire) || crashed.load(std::memory_order_acquire) ||
        stopping.load(std::memory_order_acquire))
        return;
    if (!checkClientFormat(data))
        return;
    processBlock(data);
}

// Runs while firstCallback is set and leaves behind what onPlay logs and what processBlock needs
// later, above all the address of each channel towards the mixer.
void SlaveDevice::firstBlock(LinkDataBlock& data)
{
    double now = 0.0;
    getTimeSeconds(&now);
    seedRandom(uint32_t(now));
    for (double& value : firstRandoms)
        value = randomDouble01();
    const DSPInfo* dsp = getDSPInfo();
    if (Singleton<DSPWorkerThreadPool>::exists())
    {
        DSPWorkerThreadPool& pool = Singleton<DSPWorkerThreadPool>::instance();
        pool.matchCallerPriority();
        if (dsp)
            pool.setTiming(dsp->sampleRate, dsp->blockSize, dsp->framesPerBlock);
    }
    const int32_t frames = dsp ? int32_t(dsp->blockSize) : 0;
    const int32_t audioOutputs = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
    // Outside these limits the channels would not fit the shared block's layout, so neither the
    // pointers nor pointerFrames are touched.
    if (audioOutputs <= kLinkMaxChannels && channelsToMixer <= kLinkMaxChannels && frames >= 1 &&
        frames <= kLinkMaxFrames)
    {
        // The address of a channel is computed from the frame count too, so these pointers hold
        // for this block size alone.
        for (int32_t i = 0; i < channelsToMixer; ++i)
            outputPointers[size_t(i)].store(linkAudioChannel(data, i, frames), std::memory_order_relaxed);
        pointerFrames.store(frames, std::memory_order_relaxed);
    }
    sharedBlock.store(&data, std::memory_order_release);
    // Cleared last and with release order: a thread that reads false with acquire order also sees
    // the random values, the pointers and sharedBlock written above.
    firstCallback.store(false, std::memory_order_release);
}

// Lets a block through only when the client's frames and rate both equal the patch's. A client at
// 256,44100 against a patch at 512,44100 sets crashed, which makes runBlock turn later blocks
// away, and the instance is asked to take over 44100 and 256. The block that found the mismatch is
// not processed either way.
bool SlaveDevice::checkClientFormat(const LinkDataBlock& data)
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return false;
    const int32_t clientFrames = data.buffSizeClient;
    const int32_t clientRate = data.sampleRateClient;
    const int32_t frames = int32_t(dsp->blockSize);
    const int32_t rate = int32_t(dsp->sampleRate);
    if (clientFrames == frames && clientRate == rate)
        return true;
    crashed.store(true, std::memory_order_release);
    const NumberText a(clientFrames), b(clientRate), c(frames), d(rate);
    postLogLine('E',
                {"dsp mismatch!! client: ", a.view(), ",", b.view(), " trunel: ", c.view(), ",", d.view()});
    if (!isUsableClientFormat(clientFrames, clientRate))
    {
        // exchange returns the previous value, so the line is posted once for as long as the flag
        // stays set.
        if (!unusableFormatLogged.exchange(true, std::memory_order_relaxed))
            postLogLine('E', {"SlaveDevice: the client's block size or sample rate cannot be applied"});
        return false;
    }
    if (inst)
    {
        InstanceEvent event(InstanceEventApplyDSPSettings);
        // The event takes the rate first and the frames second, the reverse of the order in the
        // log line.
        event.setInt(0, clientRate);
        event.setInt(1, clientFrames);
        inst->pushEvent(InstanceEventApplyDSPSettings, &event);
    }
    return false;
}

// Holds the graph lock from start to end, so the links and sources walked by the gather methods
// cannot change meanwhile. Every way out after the lock is taken has to clear the timer cycle mark
// and unlock.
void SlaveDevice::processBlock(LinkDataBlock& data)
{
    const DSPInfo* dsp = getDSPInfo();
    if (!inst || !dsp || !cycleState)
        return;
    if (!inst->GraphTryLock())
    {
        postLogLine('E', {"Slave _inst->GraphTryLock() FAILED!! BIG graph operation taking place"});
        return;
    }
    inst->setInTimerCycle(true);
    double start = 0.0;
    getTimeSeconds(&start);
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    const bool monitoring = isMonitoring();
    const uint32_t frames = dsp->blockSize;
    const int32_t audioInputs = getChannelCount(ChannelDirectionInput, ChannelKindAudio);
    bool workersSignalled = false;

    try
    {
        if (!cycleState->playing.load(std::memory_order_acquire))
        {
            postLogLine('E', {"slave innerCallback after stop!!!"});
            // This return skips the common end of the method, so it undoes the mark and the lock
            // itself.
            inst->setInTimerCycle(false);
            inst->GraphUnlock();
            return;
        }
        std::memcpy(&position, data.transport, sizeof position);
        // Only a master begins and runs the device cycle; any other module still exchanges MIDI
        // and audio with the mixer.
        if (master)
            devices.beginCycle(*cycleState);

        // Must come before the workers are signalled and the outputs gathered, since fetchOutput
        // hands out the contents of midiPorts to whatever is connected to this module.
        readLinkEvents(data, midiPorts.data(), int32_t(midiPorts.size()), int32_t(frames));
        if (monitoring)
            for (size_t p = 0; p < midiPorts.size(); ++p)
                if (!midiPorts[p].empty())
                    if (MidiActivityFlags* flags = getMIDIActivity(ChannelDirectionOutput, int32_t(p)))
                        markMidiChannelsUsed(*flags, midiPorts[p]);

        const CycleStamp stamp = CycleStamp(devices.getSamplePosition(*cycleState));
        // Set before the call, so that an exception thrown halfway through signalling also makes
        // the handlers wait for the workers.
        workersSignalled = true;
        devices.signalWorkers(stamp);

        const int32_t pointerBlock = pointerFrames.load(std::memory_order_relaxed);
        // After a change of block size the stored addresses no longer match the layout, and audio
        // is not written through them.
        if (pointerBlock == int32_t(frames))
        {
            for (int32_t i = 0; i < channelsToMixer; ++i)
            {
                float* block = outputPointers[size_t(i)].load(std::memory_order_relaxed);
                if (!block)
                    continue;
                // The sources are added on top of each other, so the channel has to start from
                // zero; one without any link thereby becomes silent.
                std::memset(block, 0, frames * sizeof(float));
                gatherAudioOutput(i, stamp, block);
                if (monitoring)
                    if (PeakMeterState* meter = getAudioMeter(ChannelDirectionInput, i))
                        meter->update(block, int(frames), dsp->sampleRate, dsp->blockSeconds);
            }
        }

        // Reset once, ahead of the port loop, because each port appends its events to those of the
        // ports before it.
        data.midiStreamOutNumEvents = 0;
        for (int32_t p = 0; p < midiPortCount; ++p)
        {
            outgoing.clear();
            // MIDI inputs are numbered after the audio inputs: with 16 audio inputs, port 0 is
            // position 16 and port 2 is position 18.
            gatherMIDIOutput(audioInputs + p, stamp, outgoing);
            if (outgoing.empty())
                continue;
            // Each link appends its own run of events, so frames 10, 200 from one source and 50
            // from the next have to become 10, 50, 200.
            sortByFrame(outgoing.data(), outgoing.size());
            if (monitoring)
                if (MidiActivityFlags* flags = getMIDIActivity(ChannelDirectionInput, p))
                    markMidiChannelsUsed(*flags, outgoing);
            if (const int32_t dropped = appendLinkEvents(data, outgoing.data(), outgoing.size(), p))
                droppedEvents.fetch_add(uint64_t(dropped), std::memory_order_relaxed);
        }

        workersSignalled = false;
        if (master)
            devices.runCycle(*cycleState);
    }
    catch (const std::exception& error)
    {
        // Workers that were signalled may still be processing, and the graph lock is released
        // below, so they have to finish first.
        if (workersSignalled)
            devices.waitForWorkers();
        // Only the change from false to true pushes the event, so the instance hears of a crash
        // once until the flag is cleared.
        if (!crashed.exchange(true, std::memory_order_acq_rel))
        {
            inst->pushEvent(InstanceEventProcessingCrashed, nullptr);
            postLogLine('E', {"std::exception(", error.what(), ") in audio thread setting crashed flag"});
        }
        postLogLine('E', {"std::exception in slave audio thread:", error.what()});
    }
    catch (...)
    {
        if (workersSignalled)
            devices.waitForWorkers();
        if (!crashed.exchange(true, std::memory_order_acq_rel))
        {
            inst->pushEvent(InstanceEventProcessingCrashed, nullptr);
            postLogLine('E', {"unknown exception in audio thread setting crashed flag"});
        }
        postLogLine('E', {"Unknown exception in slave audio thread!!!"});
    }

    // Reached after an exception as well, so a block that failed is also measured and counted.
    measureLoads(start);
    processedBlocks.fetch_add(1, std::memory_order_relaxed);
    inst->setInTimerCycle(false);
    inst->GraphUnlock();
}

// Load is the share of a block's duration spent on it: at 100 blocks per second, 5 ms of work
// gives 0.5. The overload test uses this raw figure, so a single slow block is enough to raise the
// flag, while the displayed load follows slowly.
void SlaveDevice::measureLoads(double start)
{
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    double end = 0.0;
    getTimeSeconds(&end);
    const double load = (end - start) * blocksPerSecond;
    if (load >= warningLevel)
        devices.raiseOverloadFlag(*cycleState);
    // The two weights add up to slightly less than 1, so a constant load of 1.0 settles at about
    // 0.99998.
    const double smoothed = smoothedLoad.load(std::memory_order_relaxed) * 0.95 + load * 0.049999;
    smoothedLoad.store(smoothed, std::memory_order_relaxed);
    loads.clear();
    // The link thread's own load takes the first place; the workers' loads follow it.
    loads.push_back(float(smoothed));
    if (Singleton<DSPWorkerThreadPool>::exists())
    {
        DSPWorkerThreadPool& pool = Singleton<DSPWorkerThreadPool>::instance();
        pool.getWorkerLoads(loads);
        if (pool.isAnyWorkerOverloaded())
            devices.raiseOverloadFlag(*cycleState);
    }
    devices.setCPULoads(*cycleState, loads.data(), loads.size());
}

// With links A and C from workers and B run by this thread, the order of reading is B, A, C. The
// list holds plain pointers into the input links, which is sound only while the graph lock is
// held, and it is refilled on each call.
template <typename Read> void SlaveDevice::readLinksAt(int32_t position, Read&& read)
{
    deferredLinks.clear();
    for (const auto& link : getInputLinks())
    {
        Trunel* source = link->source;
        if (!source || link->inputPosition != position)
            continue;
        if (source->isParallelProcessing() || source->hasWorkerInputs())
        {
            // Beyond the reserved room a worker's output is waited for at once.
            if (deferredLinks.size() < deferredLinks.capacity())
                deferredLinks.push_back(link.get());
            else
                read(*link);
            continue;
        }
        read(*link);
    }
    for (const InputLink* link : deferredLinks)
        read(*link);
}

// The channel number serves directly as the input position, as the audio inputs come first. A link
// that delivers no samples adds nothing, and the buffer must have been cleared by the caller.
void SlaveDevice::gatherAudioOutput(int32_t channel, CycleStamp stamp, float* buffer)
{
    const DSPInfo* dsp = getDSPInfo();
    const uint32_t frames = dsp ? dsp->blockSize : 0;
    const bool vector = dsp && dsp->vectorFlags[1];
    readLinksAt(channel,
                [&](const InputLink& link)
                {
                    float* samples = nullptr;
                    fetchLinkedOutput(link, stamp, &samples, nullptr);
                    if (samples)
                        addBlock(buffer, samples, frames, vector);
                });
}

// Passing no audio pointer asks the link for events alone; they are appended to list in link
// order, which is why processBlock sorts them afterwards.
void SlaveDevice::gatherMIDIOutput(int32_t position, CycleStamp stamp, MIDIEventBuffer& list)
{
    readLinksAt(position, [&](const InputLink& link) { fetchLinkedOutput(link, stamp, nullptr, &list); });
}

// The port's events are copied and stay in place, so several readers in the same block receive the
// same events. An inactive module, a non-MIDI channel or an index outside the ports adds nothing.
void SlaveDevice::fetchOutput(const ChannelEntry& out, CycleStamp, float**, MIDIEventBuffer* midi, float**,
                              float**)
{
    if (!midi || !isActive() || out.kind != ChannelKindMIDI || out.index < 0 ||
        size_t(out.index) >= midiPorts.size())
        return;
    const MIDIEventBuffer& events = midiPorts[size_t(out.index)];
    midi->appendEvents(events.data(), events.data() + events.size());
}

} // namespace zentor
