// The audio device module on the GUI thread: construction, the stream
// parameters, taking and giving back the device, opening, starting,
// stopping and closing the stream, the latency report and the messages of
// these steps. The block processing is in AudioDeviceBlock.cpp.

#include "devices/AudioDevice.h"

#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "platform/portaudio/JackConnections.h"
#include "platform/portaudio/PortAudioStreams.h"
#include "platform/threads/WordWait.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>

namespace zentor
{

namespace
{

DeviceManager& deviceManager()
{
    return Singleton<DeviceManager>::instance();
}

// Negative counts become 0 before the cast. Without this, -1 would turn into 4294967295 channels
// and the matrices would be sized from that.
uint32_t nonNegative(int32_t count)
{
    return count > 0 ? uint32_t(count) : 0;
}

// Opens only the listed channels of one direction; false when the list is
// empty and the direction keeps all its channels.
bool useSelectors(std::vector<int>& list, std::unique_ptr<platform::AsioStreamInfo>& selectors,
                  PaStreamParameters& parameters)
{
    // An empty list leaves the record as setIOParams filled it, with the whole channel count and
    // no selectors.
    if (list.empty())
        return false;
    selectors = std::make_unique<platform::AsioStreamInfo>();
    selectors->flags = platform::kAsioUseChannelSelectors;
    // The selectors hold a bare pointer into the list's storage. The list must not grow, move or
    // be cleared while the parameters are in use, which is why freeSelectors drops them together.
    selectors->channelSelectors = list.data();
    parameters.hostApiSpecificStreamInfo = selectors.get();
    // The count must equal the number of selectors: a list of {0, 3} opens two channels, and the
    // stream's second channel is then device channel 3.
    parameters.channelCount = int(list.size());
    return true;
}

// Sleeps until the count moves past seen or the time-out ends.
bool waitForChange(const std::atomic<uint32_t>& count, uint32_t seen, uint32_t timeoutMs)
{
    // The end time is fixed once, so early wake-ups and repeated sleeps do not lengthen the total
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A wake-up proves nothing by itself, so the count is read again after each sleep. The test is
    // for a difference, not for a greater value, so the count may wrap round.
    while (count.load(std::memory_order_acquire) == seen)
    {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // One sleep lasts at most 100000 microseconds, and the added 1 makes up for the fraction
        // the cast cut off. With 250000 left the loop sleeps 100000, checks the count and the
        // time, and goes on with the rest.
        platform::waitWhileWordEquals(count, seen, uint32_t(std::min<int64_t>(left.count() + 1, 100000)));
    }
    return true;
}

} // namespace

// The two counts cross over: what the device records leaves the module through outputs, and what
// it plays enters through inputs. A device with 2 inputs and 8 outputs therefore becomes a module
// with 2 outputs and 8 inputs.
AudioDevice::AudioDevice(const std::string& name, uint32_t deviceNumber, int32_t deviceInputCount,
                         int32_t deviceOutputCount, int32_t deviceKind)
    : deviceNumber(deviceNumber), deviceKind(deviceKind), deviceInputCount(nonNegative(deviceInputCount)),
      deviceOutputCount(nonNegative(deviceOutputCount))
{
    setTypeId(name);
    setOwnFetch(true);
    // The constructor's arguments hide the fields of the same name, so this-> is needed to get the
    // clamped counts. The built counts stay fixed from here on, while openAndStart may lower the
    // device counts.
    builtInputCount = this->deviceInputCount;
    builtOutputCount = this->deviceOutputCount;
    setChannelCount(ChannelDirectionOutput, ChannelKindAudio, int32_t(builtInputCount));
    setChannelCount(ChannelDirectionInput, ChannelKindAudio, int32_t(builtOutputCount));

    DeviceManager& manager = deviceManager();
    // Without a record both device indexes stay 0, the device name stays empty, and the module
    // counts as neither ASIO nor JACK.
    if (const AudioDeviceInfo* record = manager.getAudioDeviceInfo(int(deviceNumber)))
    {
        inputDevice = record->inputDevice;
        outputDevice = record->outputDevice;
        deviceName = record->displayName;
        asio = record->apiName == "ASIO";
        jack = record->apiName == "JACK Audio Connection Kit";
    }
    logName = name + "(" + deviceName + ")";
    logInfoLine() << logName << " id:" << deviceNumber << " ins:" << deviceInputCount
                  << " outs:" << deviceOutputCount << " allocated!";

    // No context yet: the name is given at once.
    setName(deviceName);
    setCustomData("DeviceName", deviceName);

    parameters[kLatencyDetails] = new Parameter(this, kLatencyDetails, translate("Current Latency Details"),
                                                std::string("no info yet, processing not started"),
                                                GuiType::Textarea, true, std::string(), DisplayCurve::Linear);
    // The panel parameter exists for ASIO devices alone; parameterUpdate tests the same flag
    // before it acts on that id.
    if (asio)
    {
        auto* panel =
            new Parameter(this, kAsioControlPanel, translate("ASIO Control Panel"), 0.0, GuiType::Button,
                          true, std::string(), 0, 0.0, 1.0, 1.0, DisplayCurve::Linear, std::string());
        panel->addChoices({translate("Display"), translate("Close")});
        parameters[kAsioControlPanel] = panel;
        setParameterState(panel, true);
    }

    // The callback thread works with these lists and must not allocate, so their room is set aside
    // here on the GUI thread.
    streamLoads.reserve(32);
    deferredLinks.reserve(16);
    cpuWarningLevel = manager.getCPUWarningLevel();
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::Offline);
    logInfoLine() << logName << " ctor out";
}

AudioDevice::~AudioDevice()
{
    // The stream has to end before the matrices go: the callback gets this module as its user data
    // and works on those buffers.
    if (playing)
        onStop();
    freeMatrices();
    freeSelectors();
    // The record's pointer is cleared further down only if it still names this module, so an entry
    // that another module has taken over for the same device number survives.
    DeviceManager& manager = deviceManager();
    if (acquireCount > 0)
        manager.audioDeviceReleased(instance, int(deviceNumber));
    // The record must not keep the address of a module that is gone.
    if (AudioDeviceInfo* record = manager.getAudioDeviceInfo(int(deviceNumber)))
        if (record->dev == static_cast<AudioDeviceModule*>(this))
            record->dev = nullptr;
    logInfoLine() << logName << " is released";
}

// --- Life in the patch ---

void AudioDevice::initialize()
{
    // The cast gives null when the context is not a TrunelInstance. In that case acquire does not
    // start the stream and channelConnectionChange does nothing.
    instance = dynamic_cast<TrunelInstance*>(getContext());
    logInfoLine() << logName << "::initialize in";
    makeMatrices();
    setIOParams();
    logInfoLine() << logName << "::initialize out";
}

// A new block size changes the row length, so the matrices are made anew and the suggested
// latencies worked out again. The old rows are freed first, so no callback may be using them when
// this runs.
void AudioDevice::postDSPInfoChanged()
{
    freeMatrices();
    makeMatrices();
    setIOParams();
}

void AudioDevice::acquire()
{
    DeviceManager& manager = deviceManager();
    manager.audioDeviceAcquired(instance, int(deviceNumber));
    // The count records how often the device was taken, so that release and the destructor hand it
    // back to the manager only after an acquire.
    ++acquireCount;
    logInfoLine() << logName << " is acquired";
    // A module that joins an instance already playing missed the general start, so it starts its
    // own stream here. The result of onPlay is not needed, since playing holds the outcome.
    if (instance && !instance->isOffline() && manager.isPlaying(instance, false))
        onPlay();
    else
        playing = false;
}

void AudioDevice::release()
{
    // A release without a matching acquire tells the manager nothing and cannot push the count
    // below zero. The stream is still stopped below if it runs.
    if (acquireCount > 0)
    {
        deviceManager().audioDeviceReleased(instance, int(deviceNumber));
        --acquireCount;
    }
    logInfoLine() << logName << " is released";
    if (playing)
        onStop();
}

void AudioDevice::channelConnectionChange(int32_t, int32_t, bool)
{
    // connectedOnly is set by onPlay for ASIO devices. In the other cases the stream has its
    // channels open whatever is connected, and a new connection needs no restart.
    if (!connectedOnly || !instance)
        return;
    DeviceManager& manager = deviceManager();
    if (!manager.isPlaying(instance, true))
        return;
    logInfo("channelConnectionChange audio toggle");
    // The set of open channels is fixed when the stream is opened, so a change takes a stop
    // followed by a start, in that order. Both go through the manager for the instance rather than
    // straight to onStop and onPlay.
    manager.requestPlayStop(instance, false);
    manager.requestPlayStop(instance, true);
}

void AudioDevice::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != kAsioControlPanel || !asio)
        return;
    // The panel is refused while the stream runs; the user has to stop processing first.
    if (playing)
    {
        postError(translate("ASIO Control Panel is unavailable, please stop processing"));
        return;
    }
    void* window = nullptr;
    if (instance && instance->getMainWindow())
        window = instance->getMainWindow()->getWindow();
    const int error = platform::portAudioStreams().asioShowControlPanel(int(deviceNumber), window);
    if (error != paNoError)
        reportPaError("PaAsio_ShowControlPanel", error);
}

// --- Channel matrices ---

AudioDevice::ChannelMatrix AudioDevice::makeMatrix(uint32_t channels, uint32_t frames)
{
    // No channels gives null rows, the same result as a failed allocation. The caller tells the
    // two apart by the channel count, as makeMatrices does.
    ChannelMatrix matrix;
    if (channels == 0)
        return matrix;
    auto* rows = static_cast<float**>(alignedAlloc(channels * sizeof(float*)));
    // All channels share one block, and the rows are pointers into it: with 2 channels of 256
    // frames, row 0 starts at sample 0 and row 1 at sample 256. The cast to size_t widens the
    // product before it can overflow 32 bits.
    auto* block = static_cast<float*>(alignedAlloc(size_t(channels) * frames * sizeof(float)));
    // If either allocation fails both are given back, so the caller gets a whole matrix or an
    // empty one.
    if (!rows || !block)
    {
        alignedFree(rows);
        alignedFree(block);
        return matrix;
    }
    std::memset(block, 0, size_t(channels) * frames * sizeof(float));
    for (uint32_t k = 0; k < channels; ++k)
        rows[k] = block + size_t(k) * frames;
    matrix.rows = rows;
    matrix.block = block;
    return matrix;
}

void AudioDevice::freeMatrix(ChannelMatrix& matrix)
{
    alignedFree(matrix.rows);
    alignedFree(matrix.block);
    // Clearing the pointers lets the matrix be freed again later, or replaced, without the old
    // addresses being released twice.
    matrix = ChannelMatrix();
}

void AudioDevice::makeMatrices()
{
    const DSPInfo* dsp = getDSPInfo();
    matrixFrames = dsp ? dsp->blockSize : 0;
    // The built counts are used, not the device counts: the module keeps its channels even after a
    // retry in openAndStart has lowered what the stream addresses.
    inputMatrix = makeMatrix(builtInputCount, matrixFrames);
    outputMatrix = makeMatrix(builtOutputCount, matrixFrames);
    if ((builtInputCount > 0 && !inputMatrix.rows) || (builtOutputCount > 0 && !outputMatrix.rows))
        logErrorLine() << logName << " channel buffers could not be allocated";
}

void AudioDevice::freeMatrices()
{
    freeMatrix(inputMatrix);
    freeMatrix(outputMatrix);
}

// --- Stream parameters ---

void AudioDevice::setIOParams()
{
    platform::PortAudioStreams& streams = platform::portAudioStreams();
    const DSPInfo* dsp = getDSPInfo();
    int32_t matchBlock =
        Prefs::readIntOr(SettingsKeys::DSP_bypassControlPanel, SettingsDefaults::DSP_bypassControlPanel);
    // Blocks above 512 samples override the preference, so a block of 1024 asks for a matching
    // latency in any case. The value has an effect on ASIO devices alone.
    if (dsp && dsp->blockSize > 512)
        matchBlock = 1;

    // Bundles what differs between the two directions so that one loop can fill both. The
    // reference makes the loop write straight into the module's own parameter records.
    struct Direction
    {
        PaStreamParameters& parameters;
        int device;
        uint32_t count;
        const char* idLine;
        const char* missingLine;
        const char* matchLine;
        const char* defaultLine;
        bool input;
    };
    const Direction directions[] = {
        {inputParameters, inputDevice, deviceInputCount, "AudioDevice inputDevId: ",
         "::setIOParams() NO inDevInfo???", "::setIOParams, input, trying to match Trunel's buffer size",
         "::setIOParams, input, using device's default latency settings", true},
        {outputParameters, outputDevice, deviceOutputCount, "AudioDevice outputDevId: ",
         "::setIOParams() NO outDevInfo???", "::setIOParams, output, trying to match Trunel's buffer size",
         "::setIOParams, output, using device's default latency settings", false},
    };
    for (const Direction& direction : directions)
    {
        // The record of a direction without channels is left as it was.
        if (direction.count == 0)
            continue;
        PaStreamParameters& parameters = direction.parameters;
        parameters.device = direction.device;
        logInfoLine() << direction.idLine << direction.device;
        parameters.channelCount = int(direction.count);
        // Non-interleaved samples reach the callback as one pointer per channel, which is the form
        // processBlock takes.
        parameters.sampleFormat = paFloat32 | paNonInterleaved;
        const PaDeviceInfo* info = streams.deviceInfo(direction.device);
        // With no device information the suggested latency keeps its earlier value; the rest of
        // the record is still filled.
        if (!info)
        {
            logErrorLine() << logName << direction.missingLine;
        }
        else if (asio && matchBlock != 0)
        {
            logInfoLine() << logName << direction.matchLine;
            // The latency asked for is the length of one block, so that the driver's buffer can
            // have the same size as the block.
            parameters.suggestedLatency = dsp ? dsp->blockSeconds : 0.0;
        }
        else
        {
            logInfoLine() << logName << direction.defaultLine;
            const double latency =
                direction.input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
            // Keeps the device's default latency the same in samples when the rate differs. A
            // default of 0.01 s at 44100 Hz is 441 samples; at 88200 Hz the result is 0.005 s,
            // again 441 samples.
            parameters.suggestedLatency = dsp ? latency * info->defaultSampleRate / dsp->sampleRate : latency;
        }
        // This drops any selectors from the last start and the count above is the whole one again,
        // so onPlay must apply its channel selection after this method, not before.
        parameters.hostApiSpecificStreamInfo = nullptr;
        if (!asio)
            continue;
        // Input i of the device is output channel i of the module, and the
        // other way round; a channel without a name keeps its own.
        for (uint32_t i = 0; i < direction.count; ++i)
        {
            std::string channelName;
            const bool named = direction.input
                                   ? streams.asioInputChannelName(direction.device, int(i), channelName)
                                   : streams.asioOutputChannelName(direction.device, int(i), channelName);
            if (named)
                setChannelName(direction.input ? ChannelDirectionOutput : ChannelDirectionInput, int32_t(i),
                               channelName);
        }
    }
}

void AudioDevice::freeSelectors()
{
    // The selector records go before the lists they point into, and the parameter pointers are
    // cleared as well, so that no later PortAudio call is given the address of a freed record.
    inputSelectors.reset();
    outputSelectors.reset();
    inputSelectorList.clear();
    outputSelectorList.clear();
    inputParameters.hostApiSpecificStreamInfo = nullptr;
    outputParameters.hostApiSpecificStreamInfo = nullptr;
}

// --- Play and stop ---

bool AudioDevice::onPlay()
{
    // A second play command leaves the running stream alone and reports success.
    if (playing)
    {
        logErrorLine() << logName << " is already playing?!";
        return true;
    }
    logInfoLine() << logName << ", has received Play command...";
    // Run again at each start, so that changed preferences and DSP settings take effect, and so
    // that the channel counts are whole before a selection narrows them.
    setIOParams();

    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
    {
        logErrorLine() << logName << ", has refused to start Playing";
        return false;
    }
    platform::PortAudioStreams& streams = platform::portAudioStreams();
    const double sampleRate = dsp->sampleRate;

    if (asio)
    {
        // Read afresh at each start. Devices that are not ASIO do not come here, so for them the
        // flag keeps its initial false.
        connectedOnly = Prefs::readIntOr(SettingsKeys::DSP_enableConnectedIOOnly,
                                         SettingsDefaults::DSP_enableConnectedIOOnly) == 1;
        // The last start's selection is dropped first; otherwise the lists would be appended to
        // and name channels twice.
        freeSelectors();
        inputSelectionActive = false;
        outputSelectionActive = false;
        if (connectedOnly)
        {
            logInfo("AudioDevice ASIO enableConnectedIOOnly is on");
            // Device input i is the module's output channel i, device output
            // i its input channel i.
            inputEnables.assign(builtInputCount, 0);
            // The enable lists have one entry per built channel. The loops run to the device
            // counts, which are never larger, so the indexes stay in range.
            outputEnables.assign(builtOutputCount, 0);
            // With module outputs 0 and 3 of 4 connected, inputEnables becomes {1, 0, 0, 1} and
            // the selector list {0, 3}. The first is indexed by device channel, the second by the
            // channel's position in the stream.
            for (uint32_t i = 0; i < deviceInputCount; ++i)
                if (isChannelConnected(ChannelDirectionOutput, int32_t(i)))
                {
                    inputEnables[i] = 1;
                    inputSelectorList.push_back(int(i));
                    logInfoLine() << "Enabling input: " << i;
                }
            for (uint32_t i = 0; i < deviceOutputCount; ++i)
                if (isChannelConnected(ChannelDirectionInput, int32_t(i)))
                {
                    outputEnables[i] = 1;
                    outputSelectorList.push_back(int(i));
                    logInfoLine() << "Enabling output: " << i;
                }
            // Done after the loops because growing a list may move the storage the selectors point
            // to. If nothing is connected in a direction, the flag is false and that direction
            // opens with its whole channel count, although its enable entries are 0.
            inputSelectionActive = useSelectors(inputSelectorList, inputSelectors, inputParameters);
            outputSelectionActive = useSelectors(outputSelectorList, outputSelectors, outputParameters);
        }
    }
    else
    {
        logInfo("about to call Pa_IsFormatSupported");
        const int error = streams.isFormatSupported(
            deviceKind == DeviceKindDuplex ? &inputParameters : nullptr, &outputParameters, sampleRate);
        logInfo("back from Pa_IsFormatSupported");
        // A refused rate is handled apart from other errors, because followDeviceRate may ask the
        // instance to run at the device's own rate. This start is given up either way.
        if (error == paInvalidSampleRate)
        {
            followDeviceRate(streams, sampleRate, dsp->blockSize);
            return false;
        }
        if (error != paNoError)
        {
            reportPaError("Pa_IsFormatSupported", error);
            return false;
        }
    }

    // The workers' spectral scratch for these settings and its log line, here
    // rather than in the first callback, which must not allocate or log; the
    // first callback only hands them the block timing.
    if (Singleton<DSPWorkerThreadPool>::exists())
        Singleton<DSPWorkerThreadPool>::instance().prepareTiming(dsp->sampleRate, dsp->blockSize,
                                                                 dsp->framesPerBlock);

    cycleState = Singleton<DeviceManager>::instance().getCycleState(instance);
    firstCallback = true;
    // Cleared before the new stream starts, because deviceLost ignores a module whose crash flag
    // is set.
    crashed.store(false, std::memory_order_release);
    reportRefresh = true;
    // Before the start: the callback reads it.
    blockRate = 1.0 / (double(dsp->blockSize) * dsp->samplePeriod);
    // The C library's generator takes a lock, so it is seeded here rather than
    // in the first callback, which seeds the program's own.
    double now = 0.0;
    getTimeSeconds(&now);
    std::srand(unsigned(now));

    try
    {
        if (!openAndStart(streams, sampleRate, dsp->blockSize))
            return false;
    }
    catch (...)
    {
        postError("Unknown Exception calling Pa_OpenStream: " + getName());
        return false;
    }

    // The result of openAndStart is not enough here: it also returns true after a time-out, with
    // playing still false. Such a start ends in the refusal line below.
    if (playing)
    {
        logInfoLine() << logName << ", has started Playing";
        // The report of this start, once the first callback has come.
        if (reportRefresh)
        {
            refreshDevDetails();
            reportRefresh = false;
        }
    }
    else
    {
        logErrorLine() << logName << ", has refused to start Playing";
    }
    return playing;
}

bool AudioDevice::openAndStart(platform::PortAudioStreams& streams, double sampleRate, uint32_t blockSize)
{
    // PortAudio dithers by default, so the preference set to 1 passes no flag and other values
    // switch dithering off.
    const PaStreamFlags flags =
        Prefs::readIntOr(SettingsKeys::DSP_ditherAudioOutput, SettingsDefaults::DSP_ditherAudioOutput) == 1
            ? PaStreamFlags(0)
            : PaStreamFlags(paDitherOff);
    const bool duplex = deviceKind == DeviceKindDuplex;
    // Taken before the stream exists. The first callback may come before startStream returns; a
    // count read after that would already include it, and the wait would run into its time-out.
    const uint32_t startsBefore = startCount.load(std::memory_order_acquire);

    int retries = 0;
    for (;;)
    {
        if (duplex)
            logInfo("About to call Pa_OpenStream");
        PaStream* opened = nullptr;
        int error = streams.openStream(&opened, duplex ? &inputParameters : nullptr, &outputParameters,
                                       sampleRate, blockSize, flags, &AudioDevice::streamCallback, this);
        if (duplex)
            logInfo("Back from Pa_OpenStream");
        if (error == paNoError)
        {
            stream = opened;
            break;
        }
        // A retry is made for one case, an ASIO driver refusing the channel count, and
        // kChannelCountRetries limits it to one. Other errors, and a second refusal, are reported
        // and end the start.
        if (!asio || error != paInvalidChannelCount || retries >= kChannelCountRetries)
        {
            reportPaError("Pa_OpenStream", error);
            return false;
        }
        ++retries;
        logInfo("paInvalidChannelCount from Pa_OpenStream, refresh our info to see if it will work");
        logInfoLine() << "old i / o: " << deviceInputCount << " / " << deviceOutputCount;
        // The module's channels and buffers keep the counts they were made
        // with: the stream never addresses more than they have.
        if (const PaDeviceInfo* info = streams.deviceInfo(inputDevice))
        {
            // The counts may shrink but not grow past the built ones: with 8 built inputs, a
            // device now reporting 10 stays at 8, and one reporting 4 goes down to 4.
            deviceInputCount = std::min(nonNegative(info->maxInputChannels), builtInputCount);
            deviceOutputCount = std::min(nonNegative(info->maxOutputChannels), builtOutputCount);
        }
        // Whole counts replace any channel selection.
        freeSelectors();
        inputSelectionActive = false;
        outputSelectionActive = false;
        // The counts have to be written again, since useSelectors may have set them to the length
        // of a list that is now gone.
        inputParameters.channelCount = int(deviceInputCount);
        outputParameters.channelCount = int(deviceOutputCount);
        logInfoLine() << "new i / o: " << deviceInputCount << " / " << deviceOutputCount;
        error = streams.isFormatSupported(duplex ? &inputParameters : nullptr, &outputParameters, sampleRate);
        // The new counts are checked before the loop opens the stream again; a refusal here ends
        // the start.
        if (error != paNoError)
        {
            reportPaError("Pa_IsFormatSupported AGAIN!?!?!?", error);
            return false;
        }
    }

    logInfo("About to call Pa_StartStream");
    const int error = streams.startStream(stream);
    logInfo("back from Pa_StartStream");
    if (error != paNoError)
    {
        reportPaError("Pa_StartStream", error);
        // The stream was opened but did not start, so it is closed here to give the device back.
        // The field is cleared first and no longer names a stream that is being closed.
        PaStream* failed = stream;
        stream = nullptr;
        streams.closeStream(failed);
        return false;
    }

    logInfoLine() << logName << "::onPlay() Pa_StartStream then waiting on stream start";
    // A successful startStream does not prove that the driver calls back. The GUI thread sleeps
    // here until the first callback has raised the count, and only then does the module count as
    // playing.
    if (waitForChange(startCount, startsBefore, kStartTimeoutMs))
    {
        logInfoLine() << logName << " in its first callback";
        logInfoLine() << logName << "::onPlay() stream started!";
        playing = true;
        lost = false;
        // Starts the watch in deviceLost from now. With the values of an earlier play, the first
        // check could take the pause between the two plays for a silent device.
        lastSeenSamples = samplesProcessed.load(std::memory_order_relaxed);
        getTimeSeconds(&lastProgressSeconds);
    }
    else
    {
        logError("playReq TIMEOUT!!");
        postError(translate("Driver timed out on play!"));
        // The driver accepted the stream but did not call back in time. The stream is closed and
        // playing stays false, which is how onPlay learns of the failure.
        PaStream* late = stream;
        stream = nullptr;
        streams.closeStream(late);
    }
    // True means that no PortAudio call failed; whether the stream runs is told by playing.
    return true;
}

bool AudioDevice::onStop()
{
    if (!playing)
    {
        logErrorLine() << logName << "::onStop() Logic error";
        return false;
    }
    if (!stream)
    {
        logErrorLine() << logName << "::onStop() no _stream??";
    }
    else if (lost)
    {
        // Closing a stream whose server or driver went away blocks for good
        // (or ends the process): it is left as it is.
        logErrorLine() << logName << ": its device went away, the stream is left open";
        platform::abandonStream(stream);
        stream = nullptr;
    }
    else
    {
        // Closed before it is forgotten: the callback reads it until then. A
        // callback that never returns would hold the close for good.
        int error = paNoError;
        // Two results come back: closed says whether the close ended in time, and error holds
        // PortAudio's answer, which is looked at only if it did.
        const bool closed =
            platform::closeStreamWithin(platform::portAudioStreams(), stream, kCloseTimeoutMs, error);
        stream = nullptr;
        if (!closed)
            logErrorLine() << logName << ": closing the stream did not end within " << kCloseTimeoutMs
                           << " ms; the stream is left open";
        else if (error != paNoError)
            reportPaError("Pa_CloseStream", error);
        logInfoLine() << logName << " has Stopped!";
        const uint64_t samples = samplesProcessed.load(std::memory_order_relaxed);
        const double seconds = secondsProcessed.load(std::memory_order_relaxed);
        // Whole seconds for the h, m, s form: 3725 seconds gives 3725 / 3600 = 1h, 125 / 60 = 2m
        // and 3725 % 60 = 5s.
        const uint64_t whole = seconds > 0.0 ? uint64_t(seconds) : 0;
        logInfoLine() << logName << samples << " Samples, " << seconds << " sec. (" << whole / 3600 << "h"
                      << (whole % 3600) / 60 << "m" << whole % 60 << "s)";
        // The rate the device really ran at: 480000 samples in 10 seconds log as 48000Hz. The test
        // avoids a division by zero when no time was counted.
        logInfoLine() << logName << (seconds > 0.0 ? double(samples) / seconds : 0.0) << "Hz";
        samplesProcessed.store(0, std::memory_order_relaxed);
        secondsProcessed.store(0.0, std::memory_order_relaxed);
        previousOutputTime = 0.0;
    }
    // lost is deliberately not cleared with it: deviceReturned needs a module that is stopped and
    // still marked as lost. The next successful start clears it.
    playing = false;
    return true;
}

bool AudioDevice::deviceLost(std::string& message)
{
    // A crashed block makes processBlock return paAbort, which ends the stream as well. That must
    // not be taken for a device that went away.
    if (!playing || !stream || crashed.load(std::memory_order_acquire))
        return false;
    // Once found, the loss stands until a new start; later calls skip the checks and just build
    // the message again.
    if (!lost)
    {
        double now = 0.0;
        getTimeSeconds(&now);
        const uint64_t samples = samplesProcessed.load(std::memory_order_relaxed);
        // New samples or a callback in progress both count as life and set the clock to this
        // call's time. A long gap between two calls is therefore not taken for silence if samples
        // arrived in between.
        if (samples != lastSeenSamples || inCallback.load(std::memory_order_relaxed))
        {
            // A callback that runs long is the processing's own business.
            lastSeenSamples = samples;
            lastProgressSeconds = now;
        }
        // PortAudio answers 1 for an active stream, 0 for one that has ended and a negative number
        // for an error. Comparing with 0 keeps an error from being read as an end.
        const bool ended = platform::portAudioStreams().isStreamActive(stream) == 0;
        // The limit is in milliseconds and the clock in seconds: 1500 / 1000.0 is 1.5 seconds
        // since the last sign of life.
        const bool silent = now - lastProgressSeconds >= kSilentDeviceMs / 1000.0;
        if (!ended && !silent)
            return false;
        lost = true;
        logErrorLine() << logName << (ended ? ": the stream ended on its own" : ": no callback came for ")
                       << (ended ? "" : std::to_string(kSilentDeviceMs) + " ms")
                       << "; its server or driver went away";
        // The next streams of the JACK devices are the program's own client's.
        if (jack)
            platform::markJackHostLost();
    }
    message =
        translate("The audio device went away") + ": " + getName() + "\n" +
        (jack ? translate("Processing is stopped. Save your work: once the JACK server runs again, "
                          "processing goes on through this device by itself.")
              : translate("Processing is stopped. Save your work: playing through this device again may "
                          "need the program to start again."));
    return true;
}

bool AudioDevice::deviceReturned()
{
    // A driver that went away does not come back under the program.
    if (playing || !lost || !jack)
        return false;
    // The probe is made at the first question and kept, so repeated calls go on asking through the
    // same one.
    if (!serverProbe)
        serverProbe = std::make_unique<platform::JackServerProbe>();
    if (!serverProbe->ask())
        return false;
    logInfoLine() << logName << ": its JACK server runs again";
    // This only reports the return. Nothing is started here, and lost stays set until openAndStart
    // succeeds.
    return true;
}

// --- Reports ---

void AudioDevice::postError(const std::string& text)
{
    InstanceEvent event(InstanceEventShowError);
    event.setText(text);
    postEvent(InstanceEventShowError, event);
}

void AudioDevice::reportPaError(const std::string& operation, int error)
{
    const std::string text = platform::portAudioStreams().errorText(error);
    const std::string dashes(79, '-');
    logInfo(dashes);
    logError(logName);
    logErrorLine() << operation << ": Error number: " << error << " message: " << text;
    logInfo(dashes);
    std::string message =
        getName() + "\n" + "Portaudio error (" + operation + " : " + std::to_string(error) + "): " + text;
    // Only the text for the error box is cut; the log lines above already hold the full message.
    if (message.size() > 511)
        message.resize(511);
    postError(message);
}

void AudioDevice::followDeviceRate(platform::PortAudioStreams& streams, double refusedRate,
                                   uint32_t blockSize)
{
    // The output device decides when there are outputs, and the input device otherwise. A missing
    // record gives the rate 0.0, which the tests below treat as unknown.
    const PaDeviceInfo* info = streams.deviceInfo(deviceOutputCount > 0 ? outputDevice : inputDevice);
    const double own = info ? info->defaultSampleRate : 0.0;
    const bool duplex = deviceKind == DeviceKindDuplex;
    // Rounds to whole hertz for display, so 44099.7 is shown as 44100 Hz.
    const auto hertz = [](double rate) { return std::to_string(long(rate + 0.5)) + " Hz"; };
    // The device's own rate must be known, differ from the refused one in whole hertz and be
    // accepted by the device. Without the second test the instance would be asked to apply the
    // rate that has just been refused.
    if (own >= 1.0 && long(own + 0.5) != long(refusedRate + 0.5) &&
        streams.isFormatSupported(duplex ? &inputParameters : nullptr, &outputParameters, own) == paNoError)
    {
        const std::string text = deviceName + translate(" runs at ") + hertz(own) + translate(", not ") +
                                 hertz(refusedRate) + translate(": processing follows the device's rate");
        logInfoLine() << logName << " " << text;
        if (instance && instance->getMainWindow())
            instance->getMainWindow()->showStatus(text);
        // The rate is not changed here: the event carries the new rate and the unchanged block
        // size, and onPlay still returns false for the present start.
        InstanceEvent event(InstanceEventApplyDSPSettings);
        event.setInt(0, int32_t(own + 0.5));
        event.setInt(1, int32_t(blockSize));
        event.setInt(2, 1);
        postEvent(InstanceEventApplyDSPSettings, event);
        return;
    }
    // The device's own rate is added only if it differs from the refused one. With 44100 refused
    // and 48000 as its own the text names both; if its own is 44100 too, it names that rate once.
    std::string tried = hertz(refusedRate);
    if (own >= 1.0 && long(own + 0.5) != long(refusedRate + 0.5))
        tried += ", " + hertz(own);
    const std::string text = getName() + "\n" +
                             translate("The device takes none of the sample rates tried: ") + tried + ".\n" +
                             translate("Choose another sample rate in Preferences > DSP.");
    logErrorLine() << logName << " refused the sample rates " << tried;
    postError(text);
}

void AudioDevice::refreshDevDetails()
{
    logInfoLine() << logName << "::refreshDevDetails()";
    platform::PortAudioStreams& streams = platform::portAudioStreams();
    const PaStreamInfo* info = stream ? streams.streamInfo(stream) : nullptr;
    const DSPInfo* dsp = getDSPInfo();
    // Without an open stream or DSP settings there is nothing to compare, and the earlier report
    // text stays.
    if (!info || !dsp)
        return;

    std::ostringstream report;
    report << "Trunel runs with: " << dsp->blockSize << " samples (" << dsp->blockSeconds * 1000.0
           << " ms) sized blocks\n\n";
    report << "this driver runs with: \n";
    bool perfect = true;
    auto latencyLine = [&](const char* label, double latency)
    {
        // Rounds to the nearest sample before comparing with the block: 0.0116 s at 44100 Hz is
        // 511.56 samples, which becomes 512 and matches a block of 512. Plain truncation would
        // give 511 and a false mismatch.
        const int samples = int(latency * dsp->sampleRate + 0.5);
        const bool match = samples == int(dsp->blockSize);
        // One line that does not match is enough to turn the verdict at the end of the report.
        perfect = perfect && match;
        report << label << samples << " samples (" << latency * 1000.0 << " ms)"
               << (match ? " -> match" : " -> compensating") << "\n";
    };
    // Other kinds of device are opened without an input side, so there is no input latency to
    // compare.
    if (deviceKind == DeviceKindDuplex)
        latencyLine("input: ", info->inputLatency);
    latencyLine("output:", info->outputLatency);
    report << "\n" << (perfect ? "PERFECT SETTINGS!" : "Setting might be improvable") << "\n";
    if (asio)
    {
        long minimum = 0;
        long maximum = 0;
        long preferred = 0;
        long granularity = 0;
        streams.asioAvailableBufferSizes(int(deviceNumber), &minimum, &maximum, &preferred, &granularity);
        report << "\nASIO Driver caps:\n"
               << "minLatency:" << minimum << " samples\n"
               << "maxLatency:" << maximum << " samples\n"
               << "preferredLatency:" << preferred << " samples\n"
               << "granularity:" << granularity << "\n";
    }
    Parameter* details = getParameter(kLatencyDetails);
    setParameterText(details, report.str());
    // A report of the running stream, not an edit: the patch keeps its flag.
    const bool wasModified = instance && instance->isModified();
    fireParameterUpdate(details, true);
    // The flag is taken back only if it was clear before the update, so a patch with unsaved edits
    // stays marked as modified.
    if (instance && !wasModified)
        instance->setModified(false);
}

} // namespace zentor
