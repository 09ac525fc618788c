#include "platform/portaudio/PortAudioStreams.h"

#include "platform/portaudio/JackConnections.h"
#include "platform/portaudio/JackOwnStream.h"

#include <pa_jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zentor::platform
{

namespace
{

std::atomic<bool> jackLost{false};

class SystemPortAudioStreams : public PortAudioStreams
{
public:
    std::string errorText(int error) override
    {
        const char* text = Pa_GetErrorText(static_cast<PaError>(error));
        return text ? text : "";
    }
    const PaDeviceInfo* deviceInfo(int index) override
    {
        return Pa_GetDeviceInfo(static_cast<PaDeviceIndex>(index));
    }
    int isFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                          double sampleRate) override
    {
        if (ownJack(input, output))
            return JackOwnStream::check(sampleRate, 0);
        return Pa_IsFormatSupported(input, output, sampleRate);
    }
    int openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                   double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                   PaStreamCallback* callback, void* userData) override
    {
        if (ownJack(input, output))
        {
            std::unique_ptr<JackOwnStream> made;
            const int error = JackOwnStream::open(made, ownClientName(), input ? input->channelCount : 0,
                                                  output ? output->channelCount : 0, sampleRate,
                                                  framesPerBuffer, callback, userData);
            if (error != paNoError)
                return error;
            for (std::atomic<JackOwnStream*>& slot : ownSlots)
                if (!slot.load(std::memory_order_relaxed))
                {
                    slot.store(made.get(), std::memory_order_release);
                    *stream = reinterpret_cast<PaStream*>(made.get());
                    ownStreams.push_back(std::move(made));
                    return paNoError;
                }
            return paInsufficientMemory;
        }
        const int error =
            Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
        if (error == paNoError && isJack(output ? output : input))
        {
            jackStreams.push_back(*stream);
            // Asked while the client lives: a dead one cannot tell it.
            if (knownClientName.empty())
                knownClientName = jackClientName();
        }
        else if (error == paNoError)
            kept.clear();
        return error;
    }
    int startStream(PaStream* stream) override
    {
        if (JackOwnStream* own = ownStream(stream))
            return own->start();
        const int error = Pa_StartStream(stream);
        // The ports of the stream exist once it runs: they take the names
        // the first stream's had, and the connections the last stream had
        // are made again.
        if (error == paNoError && isJackStream(stream))
        {
            if (jackStreams.size() == 1)
                settleJackPortNames(jackClientName());
            if (!kept.empty())
                restoreJackConnections(jackClientName(), kept);
            kept.clear();
        }
        return error;
    }
    int closeStream(PaStream* stream) override
    {
        if (JackOwnStream* own = ownStream(stream))
        {
            // No callback after this; then it is forgotten and freed.
            own->stop();
            for (std::atomic<JackOwnStream*>& slot : ownSlots)
                if (slot.load(std::memory_order_relaxed) == own)
                    slot.store(nullptr, std::memory_order_release);
            ownStreams.erase(std::find_if(ownStreams.begin(), ownStreams.end(),
                                          [&](const std::unique_ptr<JackOwnStream>& kept)
                                          { return kept.get() == own; }));
            return paNoError;
        }
        if (isJackStream(stream))
        {
            // The client's ports are this stream's only when it is the one open.
            kept = jackStreams.size() == 1 ? takeJackConnections(jackClientName())
                                           : std::vector<JackConnection>();
            jackStreams.erase(std::remove(jackStreams.begin(), jackStreams.end(), stream), jackStreams.end());
        }
        return Pa_CloseStream(stream);
    }
    int isStreamActive(PaStream* stream) override
    {
        if (JackOwnStream* own = ownStream(stream))
            return own->active() ? 1 : 0;
        return Pa_IsStreamActive(stream);
    }
    const PaStreamInfo* streamInfo(PaStream* stream) override
    {
        if (JackOwnStream* own = ownStream(stream))
            return own->info();
        return Pa_GetStreamInfo(stream);
    }
    double streamCpuLoad(PaStream* stream) override
    {
        if (JackOwnStream* own = ownStream(stream))
            return own->cpuLoad();
        return Pa_GetStreamCpuLoad(stream);
    }

    // A stream of the program's own client left for good: its client was a
    // dead server's, whose calls could block or fault, so it is never
    // stopped, closed or freed (not even when the process ends).
    void forgetOwn(PaStream* stream)
    {
        JackOwnStream* own = ownStream(stream);
        if (!own)
            return;
        for (std::atomic<JackOwnStream*>& slot : ownSlots)
            if (slot.load(std::memory_order_relaxed) == own)
                slot.store(nullptr, std::memory_order_release);
        for (std::unique_ptr<JackOwnStream>& kept : ownStreams)
            if (kept.get() == own)
                (void)kept.release();
        ownStreams.erase(std::remove(ownStreams.begin(), ownStreams.end(), nullptr), ownStreams.end());
    }

    int asioAvailableBufferSizes(int, long*, long*, long*, long*) override { return paHostApiNotFound; }
    int asioShowControlPanel(int, void*) override { return paHostApiNotFound; }
    bool asioInputChannelName(int, int, std::string&) override { return false; }
    bool asioOutputChannelName(int, int, std::string&) override { return false; }

private:
    static bool isJack(const PaStreamParameters* parameters)
    {
        if (!parameters)
            return false;
        const PaDeviceInfo* device = Pa_GetDeviceInfo(parameters->device);
        const PaHostApiInfo* api = device ? Pa_GetHostApiInfo(device->hostApi) : nullptr;
        return api && api->type == paJACK;
    }
    static std::string jackClientName()
    {
        const char* client = nullptr;
        return PaJack_GetClientName(&client) == paNoError && client ? client : "";
    }
    // A JACK device once PortAudio's JACK client went away.
    static bool ownJack(const PaStreamParameters* input, const PaStreamParameters* output)
    {
        return jackLost.load(std::memory_order_acquire) && (isJack(output) || isJack(input));
    }
    // PortAudio's client name, which the dead client no longer holds.
    std::string ownClientName() const
    {
        return knownClientName.empty() ? std::string("PortAudio") : knownClientName;
    }
    // The callback thread asks too (the load), so the open ones are
    // looked up in slots; a stream leaves its slot once its callbacks ended.
    JackOwnStream* ownStream(PaStream* stream) const
    {
        for (const std::atomic<JackOwnStream*>& slot : ownSlots)
            if (JackOwnStream* own = slot.load(std::memory_order_acquire);
                own && reinterpret_cast<PaStream*>(own) == stream)
                return own;
        return nullptr;
    }
    bool isJackStream(PaStream* stream) const
    {
        return std::find(jackStreams.begin(), jackStreams.end(), stream) != jackStreams.end();
    }

    // Open streams of the JACK host, and the connections the last one had.
    // Streams open, start and close under the device manager's play/stop lock.
    std::vector<PaStream*> jackStreams;
    std::vector<JackConnection> kept;
    std::string knownClientName;
    std::vector<std::unique_ptr<JackOwnStream>> ownStreams;
    std::atomic<JackOwnStream*> ownSlots[8] = {};
};

// Never destroyed: a close left behind by closeStreamWithin may still end in
// it while the process exits.
SystemPortAudioStreams& systemStreams()
{
    static SystemPortAudioStreams* system = new SystemPortAudioStreams();
    return *system;
}

PortAudioStreams* installedStreams = nullptr;
std::atomic<int> abandoned{0};

// What the closing thread and the waiter share; the last of the two frees it.
struct PendingClose
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    int result = 0;
};

} // namespace

bool closeStreamWithin(PortAudioStreams& streams, PaStream* stream, int milliseconds, int& result)
{
    auto pending = std::make_shared<PendingClose>();
    std::thread closer(
        [pending, &streams, stream]
        {
            const int closed = streams.closeStream(stream);
            std::lock_guard<std::mutex> hold(pending->lock);
            pending->result = closed;
            pending->done = true;
            pending->changed.notify_all();
        });
    std::unique_lock<std::mutex> hold(pending->lock);
    const bool done = pending->changed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                                [&] { return pending->done; });
    hold.unlock();
    if (!done)
    {
        closer.detach();
        // Counted only: the close under way still owns the stream.
        abandoned.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    closer.join();
    result = pending->result;
    return true;
}

void abandonStream(PaStream* stream)
{
    systemStreams().forgetOwn(stream);
    abandoned.fetch_add(1, std::memory_order_relaxed);
}

int abandonedStreams()
{
    return abandoned.load(std::memory_order_relaxed);
}

void markJackHostLost()
{
    jackLost.store(true, std::memory_order_release);
}

bool jackHostLost()
{
    return jackLost.load(std::memory_order_acquire);
}

PortAudioStreams& portAudioStreams()
{
    return installedStreams ? *installedStreams : systemStreams();
}

void setPortAudioStreams(PortAudioStreams* streams)
{
    installedStreams = streams;
}

} // namespace zentor::platform
