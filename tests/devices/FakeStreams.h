/*
 * Constructing a FakeStreams installs it behind platform::setPortAudioStreams, and destroying it
 * clears that setting. openStream notes each request and, when it succeeds, keeps the callback,
 * its user pointer and one zeroed buffer per channel. startStream and runBlock then call that
 * callback with those buffers, so a successful open has to come before any block. Tests choose
 * failures beforehand through the result queues and result fields, and afterwards read the
 * recorded lists and counters. The class starts no thread and takes no lock: a callback runs on
 * whichever thread asked for it.
 */
#pragma once
// A recording stand-in for the PortAudio stream calls: it keeps what the
// audio device module opened, runs the first callback inside startStream
// (as a driver's thread would soon after) and lets the test run further
// callbacks by hand with buffers of its own.

#include "platform/portaudio/PortAudioStreams.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace zentor::test
{

class FakeStreams : public platform::PortAudioStreams
{
public:
    FakeStreams() { platform::setPortAudioStreams(this); }
    // Clears the setting instead of bringing back an earlier one, so only one fake should be alive
    // at a time.
    ~FakeStreams() override { platform::setPortAudioStreams(nullptr); }

    // A device of the fake's table; every latency 10 ms at 44100 Hz.
    void addDevice(int index, int inputs, int outputs)
    {
        PaDeviceInfo info{};
        info.name = "fake";
        info.maxInputChannels = inputs;
        info.maxOutputChannels = outputs;
        info.defaultLowInputLatency = 0.010;
        info.defaultLowOutputLatency = 0.020;
        info.defaultSampleRate = 44100.0;
        devices[index] = info;
    }

    std::string errorText(int error) override { return "fake error " + std::to_string(error); }
    // The pointer leads into the map's own node, so it stays valid while further devices are
    // added. An index not in the table gives null.
    const PaDeviceInfo* deviceInfo(int index) override
    {
        auto it = devices.find(index);
        return it == devices.end() ? nullptr : &it->second;
    }
    int isFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                          double sampleRate) override
    {
        formatChecks.push_back({input != nullptr, input ? input->channelCount : 0,
                                output ? output->channelCount : 0, sampleRate});
        // Results are used up front first, and an empty queue means success. With one error
        // queued, the first check fails and every later one passes.
        if (formatResults.empty())
            return paNoError;
        const int result = formatResults.front();
        formatResults.pop_front();
        return result;
    }
    int openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                   double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                   PaStreamCallback* streamCallback, void* userData) override
    {
        Open open;
        open.hasInput = input != nullptr;
        if (input)
        {
            open.input = *input;
            // Copied now because the selector array belongs to the caller and may be gone once the
            // call returns. The pointer inside the saved parameters is still the caller's, so
            // tests should read the selectors from this copy.
            open.inputSelectors = selectorsOf(*input);
        }
        if (output)
        {
            open.output = *output;
            open.outputSelectors = selectorsOf(*output);
        }
        open.sampleRate = sampleRate;
        open.frames = framesPerBuffer;
        open.flags = flags;
        // Recorded before the result is looked at, so refused opens are listed too.
        opens.push_back(open);
        if (!openResults.empty())
        {
            const int result = openResults.front();
            openResults.pop_front();
            // A refused open leaves the callback, the buffers and the caller's stream handle as
            // they were. A queued paNoError falls through and opens normally, which lets a test
            // fail only the second attempt.
            if (result != paNoError)
                return result;
        }
        callback = streamCallback;
        user = userData;
        frames = framesPerBuffer;
        rate = sampleRate;
        // A direction that was not asked for gets no channels, and runBlock turns that into a null
        // buffer pointer.
        inputs.assign(size_t(open.hasInput ? open.input.channelCount : 0), std::vector<float>(frames, 0.0f));
        outputs.assign(size_t(output ? output->channelCount : 0), std::vector<float>(frames, 0.0f));
        *stream = reinterpret_cast<PaStream*>(this);
        open_ = true;
        return paNoError;
    }
    int startStream(PaStream*) override
    {
        ++starts;
        if (startResult != paNoError)
            return startResult;
        // The callback runs before startStream returns, on the caller's thread, so whatever it
        // needs must be ready before the start. A failed start counts in starts but runs no block.
        if (callOnStart)
            lastResult = runBlock();
        return paNoError;
    }
    int closeStream(PaStream*) override
    {
        ++closes;
        // Marked closed even when closeResult is an error. The callback and the buffers are kept.
        open_ = false;
        return closeResult;
    }
    const PaStreamInfo* streamInfo(PaStream*) override { return &info; }
    double streamCpuLoad(PaStream*) override { return 0.25; }

    int asioAvailableBufferSizes(int, long* minimum, long* maximum, long* preferred,
                                 long* granularity) override
    {
        *minimum = 64;
        *maximum = 2048;
        *preferred = 256;
        *granularity = -1;
        return paNoError;
    }
    int asioShowControlPanel(int device, void*) override
    {
        controlPanels.push_back(device);
        return paNoError;
    }
    bool asioInputChannelName(int, int channel, std::string& name) override
    {
        // The same number hides the name of an input and of an output, and the default of -1
        // matches no channel. Names count from 1, so channel 0 is "In 1".
        if (channel == unnamedChannel)
            return false;
        name = "In " + std::to_string(channel + 1);
        return true;
    }
    bool asioOutputChannelName(int, int channel, std::string& name) override
    {
        if (channel == unnamedChannel)
            return false;
        name = "Out " + std::to_string(channel + 1);
        return true;
    }

    // One callback with the fake's buffers; the output time advances by
    // secondsPerBlock (one block's duration unless the test sets it).
    int runBlock()
    {
        std::vector<const float*> in;
        for (auto& channel : inputs)
            in.push_back(channel.data());
        std::vector<float*> out;
        for (auto& channel : outputs)
            out.push_back(channel.data());
        PaStreamCallbackTimeInfo time{};
        // The callback sees the time before the advance. The first block gets 1.0, and with 256
        // frames at 44100 Hz the second gets about 1.0058.
        time.outputBufferDacTime = outputTime;
        outputTime += secondsPerBlock > 0.0 ? secondsPerBlock : double(frames) / rate;
        // The result is stored and returned but not acted on: after a stop request the next
        // runBlock still calls the callback.
        lastResult = callback(in.empty() ? nullptr : in.data(), out.empty() ? nullptr : out.data(), frames,
                              &time, 0, user);
        return lastResult;
    }
    // The value stays for every later block until it is filled again. A channel that was not
    // opened throws from at().
    void fillInput(size_t channel, float value) { inputs.at(channel).assign(frames, value); }
    // Filling the outputs with a marker before runBlock shows which samples the callback really
    // wrote.
    void fillOutputs(float value)
    {
        for (auto& channel : outputs)
            channel.assign(frames, value);
    }

    struct FormatCheck
    {
        bool hasInput;
        int inputChannels;
        int outputChannels;
        double sampleRate;
    };
    struct Open
    {
        bool hasInput = false;
        PaStreamParameters input{};
        PaStreamParameters output{};
        std::vector<int> inputSelectors;
        std::vector<int> outputSelectors;
        double sampleRate = 0.0;
        unsigned long frames = 0;
        PaStreamFlags flags = 0;
    };

    std::map<int, PaDeviceInfo> devices;
    std::deque<int> formatResults;
    std::deque<int> openResults;
    int startResult = paNoError;
    int closeResult = paNoError;
    bool callOnStart = true;
    int unnamedChannel = -1;
    PaStreamInfo info{};
    std::vector<FormatCheck> formatChecks;
    std::vector<Open> opens;
    std::vector<int> controlPanels;
    int starts = 0;
    int closes = 0;
    bool open_ = false;
    int lastResult = paContinue;
    double outputTime = 1.0;
    double secondsPerBlock = 0.0;
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;

private:
    // Gives an empty list when no ASIO data is attached or its selector flag is not set. Otherwise
    // it reads channelCount entries, so the array must hold at least that many: selectors 4 and 5
    // with two channels give {4, 5}.
    static std::vector<int> selectorsOf(const PaStreamParameters& parameters)
    {
        const auto* asio = static_cast<const platform::AsioStreamInfo*>(parameters.hostApiSpecificStreamInfo);
        if (!asio || !(asio->flags & platform::kAsioUseChannelSelectors))
            return {};
        return std::vector<int>(asio->channelSelectors, asio->channelSelectors + parameters.channelCount);
    }

    // Null until an open succeeds, and runBlock calls it without a check.
    PaStreamCallback* callback = nullptr;
    void* user = nullptr;
    unsigned long frames = 0;
    double rate = 44100.0;
};

} // namespace zentor::test
