// One block of the whole patch, run by the audio device's PortAudio
// callback: the recorded samples come in, the DSP workers are woken, every
// device output is pulled from the modules linked to it (those the callback
// thread runs itself first, those of the workers last, so that waiting comes
// last), the result goes to the device and the block's load is measured.
//
// Callback thread throughout: no allocation (the load and deferred-link
// lists have room reserved), no blocking lock (the graph lock is only
// tried), and the lines of a skipped or crashed block are posted for the
// GUI thread to write.

#include "devices/AudioDevice.h"
#include "devices/LinkedOutput.h"

#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/AddBlock.h"
#include "foundation/Log.h"
#include "foundation/PeakMeterState.h"
#include "foundation/Random.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"
#include "platform/portaudio/PortAudioStreams.h"
#include "platform/threads/WordWait.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace zentor
{

namespace
{

// Both paths leave the same zeros. The loop of four needs a whole number of fours, so 64 frames
// take 16 rounds while 66 go to memset with any flag.
void clearRow(float* row, uint32_t frames, bool vector)
{
    if (vector && frames % 4 == 0)
    {
        for (uint32_t i = 0; i < frames; i += 4)
        {
            row[i] = 0.0f;
            row[i + 1] = 0.0f;
            row[i + 2] = 0.0f;
            row[i + 3] = 0.0f;
        }
        return;
    }
    std::memset(row, 0, frames * sizeof(float));
}

} // namespace

int AudioDevice::streamCallback(const void* input, void* output, unsigned long frameCount,
                                const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags,
                                void* userData)
{
    auto* device = static_cast<AudioDevice*>(userData);
    // The flag brackets the whole block. It is relaxed, so a thread that reads false learns that
    // no block is running but gets no ordering for the data the block wrote.
    device->inCallback.store(true, std::memory_order_relaxed);
    // The casts read both buffers as arrays of channel pointers, so the stream must be opened
    // non-interleaved, with this device as its user data.
    const int result = device->processBlock(static_cast<const float* const*>(input),
                                            static_cast<float* const*>(output), frameCount, timeInfo);
    device->inCallback.store(false, std::memory_order_relaxed);
    return result;
}

int AudioDevice::processBlock(const float* const* inputs, float* const* outputs, unsigned long frameCount,
                              const PaStreamCallbackTimeInfo* timeInfo)
{
    RealtimeSection section;
    const double outputTime = timeInfo ? timeInfo->outputBufferDacTime : 0.0;
    const DSPInfo* dsp = getDSPInfo();
    // Rows hold matrixFrames samples, so a larger request is cut to fit them: 512 frames asked
    // with rows of 256 gives 256.
    uint32_t frames = uint32_t(std::min<unsigned long>(frameCount, matrixFrames));
    // The buffers PortAudio handed over: as many as the stream was opened with.
    const int openedInputs = deviceKind == DeviceKindDuplex ? inputParameters.channelCount : 0;
    const int openedOutputs = outputParameters.channelCount;

    // Set-up that has to happen on the callback thread itself, such as handing its priority to the
    // pool. This block only sets the base for the time count and adds nothing to the totals.
    if (firstCallback)
    {
        double now = 0.0;
        getTimeSeconds(&now);
        seedRandom(uint32_t(now));
        if (Singleton<DSPWorkerThreadPool>::exists())
        {
            DSPWorkerThreadPool& pool = Singleton<DSPWorkerThreadPool>::instance();
            pool.matchCallerPriority();
            if (dsp)
                pool.setTiming(dsp->sampleRate, dsp->blockSize, dsp->framesPerBlock);
        }
        firstCallback = false;
        previousOutputTime = outputTime;
        // The count is raised before the wake, so a woken waiter finds the new value. The release
        // makes the set-up above visible to a waiter that reads it with acquire.
        startCount.fetch_add(1, std::memory_order_release);
        platform::wakeWordWaiters(startCount);
    }
    else
    {
        // A load followed by a store is not an atomic add, so these totals are right only while
        // this thread alone writes them. They stand before the crash and lock tests, so skipped
        // blocks are counted too.
        samplesProcessed.store(samplesProcessed.load(std::memory_order_relaxed) + frameCount,
                               std::memory_order_relaxed);
        // Device time is summed from the steps between output times: 10.00 followed by 10.01 adds
        // 0.01. Without time information both are 0.0 and nothing is added.
        secondsProcessed.store(secondsProcessed.load(std::memory_order_relaxed) +
                                   (outputTime - previousOutputTime),
                               std::memory_order_relaxed);
        previousOutputTime = outputTime;
    }

    // Once a block has thrown, later callbacks end the stream here before they touch the graph.
    if (crashed.load(std::memory_order_acquire))
        return paAbort;

    // A skipped block plays silence, not whatever the buffers held.
    auto silenceOutputs = [&]
    {
        if (!outputs)
            return;
        // Clears frameCount samples rather than the clamped number, so the device's whole buffer
        // is silent even when it is longer than a matrix row.
        for (int j = 0; j < openedOutputs; ++j)
            if (outputs[j])
                std::memset(outputs[j], 0, frameCount * sizeof(float));
    };
    // The lock is tried last, so it is never held when one of the other tests fails and this path
    // has nothing to unlock. Returning paContinue lets the next callback try again.
    if (!instance || !dsp || !cycleState || !instance->GraphTryLock())
    {
        postLogLine('E', {logName, " GraphTryLock() FAILED!! BIG graph operation taking place"});
        silenceOutputs();
        return paContinue;
    }

    // Read again under the lock: a reset of the settings holds it while it
    // replaces them and the channel rows, and frees the old ones after.
    dsp = getDSPInfo();
    // The row length may have changed along with the settings, so the earlier clamp cannot be
    // kept.
    frames = uint32_t(std::min<unsigned long>(frameCount, matrixFrames));
    instance->setInTimerCycle(true);
    double start = 0.0;
    getTimeSeconds(&start);
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    const bool vector = dsp->vectorFlags[1];
    const bool monitoring = isMonitoring();
    // True from just before the workers are signalled until just before runCycle(). It tells
    // abandon() whether there are workers to wait for.
    bool workersSignalled = false;

    // The way out after an exception. Workers still use the graph, so they are waited for before
    // the lock is let go.
    auto abandon = [&]
    {
        if (workersSignalled)
            devices.waitForWorkers();
        instance->GraphUnlock();
        instance->setInTimerCycle(false);
        silenceOutputs();
    };
    try
    {
        devices.beginCycle(*cycleState);
        devices.setCycleTime(*cycleState, outputTime);

        if (inputMatrix.rows)
        {
            // With a selection the stream carries just the enabled channels, packed together, and
            // next counts the buffers used. Enables of 1, 0, 1 put buffer 0 in row 0 and buffer 1
            // in row 2; row 1 is not written.
            int next = 0;
            for (uint32_t i = 0; i < deviceInputCount; ++i)
            {
                const float* source = nullptr;
                if (inputSelectionActive)
                {
                    if (i < inputEnables.size() && inputEnables[i] != 0 && next < openedInputs)
                        source = inputs ? inputs[next++] : nullptr;
                }
                else if (int(i) < openedInputs && inputs)
                {
                    source = inputs[i];
                }
                if (!source)
                    continue;
                float* row = inputMatrix.rows[i];
                std::memcpy(row, source, frames * sizeof(float));
                // fetchOutput() hands out these sample buffers, so they must be filled before the
                // workers are signalled and start pulling from the device.
                std::memcpy(getSampleOut(int32_t(i)), row, frames * sizeof(float));
            }
            if (monitoring)
                for (uint32_t i = 0; i < deviceInputCount; ++i)
                    if (PeakMeterState* meter = getAudioMeter(ChannelDirectionOutput, int32_t(i)))
                        meter->update(inputMatrix.rows[i], int(dsp->blockSize), dsp->sampleRate,
                                      dsp->blockSeconds);
        }

        const CycleStamp stamp = CycleStamp(devices.getSamplePosition(*cycleState));
        // Set before the call, so that an exception thrown when some workers are already awake
        // still makes abandon() wait for them.
        workersSignalled = true;
        devices.signalWorkers(stamp);

        if (outputMatrix.rows)
        {
            for (uint32_t i = 0; i < deviceOutputCount; ++i)
            {
                // pullDeviceOutput() adds to the row, so without this the previous block would
                // sound again under the new one.
                clearRow(outputMatrix.rows[i], frames, vector);
                pullDeviceOutput(i, stamp, outputMatrix.rows[i]);
            }
            if (monitoring)
                for (uint32_t i = 0; i < deviceOutputCount; ++i)
                    if (PeakMeterState* meter = getAudioMeter(ChannelDirectionInput, int32_t(i)))
                        meter->update(outputMatrix.rows[i], int(dsp->blockSize), dsp->sampleRate,
                                      dsp->blockSeconds);
            if (outputs)
            {
                // The reverse of the input mapping: enables of 0, 1, 1 send row 1 to buffer 0 and
                // row 2 to buffer 1. A row without an opened channel is mixed and metered but not
                // copied out.
                int next = 0;
                for (uint32_t i = 0; i < deviceOutputCount; ++i)
                {
                    float* target = nullptr;
                    if (outputSelectionActive)
                    {
                        if (i < outputEnables.size() && outputEnables[i] != 0 && next < openedOutputs)
                            target = outputs[next++];
                    }
                    else if (int(i) < openedOutputs)
                    {
                        target = outputs[i];
                    }
                    if (target)
                        std::memcpy(target, outputMatrix.rows[i], frames * sizeof(float));
                }
            }
        }

        workersSignalled = false;
        devices.runCycle(*cycleState);

        double end = 0.0;
        getTimeSeconds(&end);
        // Elapsed seconds times blocks per second give the share of the block's time used: 4 ms at
        // 100 blocks a second is 0.4.
        if ((end - start) * blockRate >= cpuWarningLevel)
            devices.raiseOverloadFlag(*cycleState);
        measureLoads();
    }
    catch (const std::exception& error)
    {
        abandon();
        // The exchange returns the old value, so the event and this line are issued only by the
        // block that sets the flag.
        if (!crashed.exchange(true, std::memory_order_acq_rel))
        {
            instance->pushEvent(InstanceEventProcessingCrashed, nullptr);
            postLogLine(
                'E', {logName, " std::exception(", error.what(), ") in audio thread setting crashed flag"});
        }
        return paAbort;
    }
    catch (...)
    {
        abandon();
        if (!crashed.exchange(true, std::memory_order_acq_rel))
        {
            instance->pushEvent(InstanceEventProcessingCrashed, nullptr);
            postLogLine('E', {logName, " std::exception in audio thread setting crashed flag"});
        }
        postLogLine('E', {logName, " Unknown exception in audio thread!!!"});
        return paAbort;
    }

    instance->GraphUnlock();
    instance->setInTimerCycle(false);
    return paContinue;
}

// Mixes the links that end at this channel into the buffer in two passes: sources computed on this
// thread at once, sources that depend on workers afterwards. This gives the workers time to finish
// while the first pass runs.
void AudioDevice::pullDeviceOutput(uint32_t channel, CycleStamp stamp, float* buffer)
{
    // Clearing keeps the capacity, which the push below relies on to avoid an allocation.
    deferredLinks.clear();
    setWorkerInputs(false);
    const uint32_t frames = matrixFrames;
    const DSPInfo* dsp = getDSPInfo();
    const bool vector = dsp && dsp->vectorFlags[1];

    auto pull = [&](const InputLink& link)
    {
        // Stays null when the source delivers nothing, and the link then adds nothing to the mix.
        float* samples = nullptr;
        fetchLinkedOutput(link, stamp, &samples, nullptr);
        if (samples)
            addBlock(buffer, samples, frames, vector);
    };

    for (const auto& link : getInputLinks())
    {
        Trunel* source = link->source;
        if (!source)
            continue;
        // Tested before the channel is compared, so the device's own worker flag comes out the
        // same whichever channel is pulled. A source that is merely fed by workers counts too,
        // which passes the dependence on down the chain.
        if (source->isParallelProcessing() || source->hasWorkerInputs())
        {
            setWorkerInputs(true);
            // Beyond the reserved room a worker's output is waited for at
            // once rather than growing the list on this thread.
            if (deferredLinks.size() < deferredLinks.capacity())
                deferredLinks.push_back(link.get());
            else if (link->inputPosition == int32_t(channel))
                pull(*link);
            continue;
        }
        if (link->inputPosition == int32_t(channel))
            pull(*link);
    }
    // The list also holds links of other channels, so the position has to be compared again.
    for (const InputLink* link : deferredLinks)
        if (link->inputPosition == int32_t(channel))
            pull(*link);
}

void AudioDevice::measureLoads()
{
    // The stream's own load goes in first, 0 when there is no stream, and the pool is then given
    // the same list for its workers. An overloaded worker raises the same flag as a block that
    // took too long.
    streamLoads.clear();
    streamLoads.push_back(stream ? float(platform::portAudioStreams().streamCpuLoad(stream)) : 0.0f);
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    if (Singleton<DSPWorkerThreadPool>::exists())
    {
        DSPWorkerThreadPool& pool = Singleton<DSPWorkerThreadPool>::instance();
        pool.getWorkerLoads(streamLoads);
        if (pool.isAnyWorkerOverloaded())
            devices.raiseOverloadFlag(*cycleState);
    }
    devices.setCPULoads(*cycleState, streamLoads.data(), streamLoads.size());
}

// Hands out a pointer into the device's own sample buffers without copying. When the channel does
// not exist the pointer is left as it was, so callers must set it to null first, as
// pullDeviceOutput() does.
void AudioDevice::fetchOutput(const ChannelEntry& out, CycleStamp, float** audio, MIDIEventBuffer*, float**,
                              float**)
{
    if (!audio)
        return;
    const int32_t outputs = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
    if (!isActive())
    {
        // An inactive device answers with its first buffer whatever channel was asked for.
        if (outputs > 0)
            *audio = getSampleOut(0);
        return;
    }
    if (out.kind == ChannelKindAudio && out.index >= 0 && out.index < outputs)
        *audio = getSampleOut(out.index);
}

} // namespace zentor
