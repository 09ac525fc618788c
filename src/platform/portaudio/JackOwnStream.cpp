/*
 * Drives a PortAudio callback from a JACK client. open checks the server, registers the ports and
 * sizes the buffers; start activates the client, and process then cuts each server period into
 * blocks for the callback. The threads share the atomic running flag: start sets it, while stop, a
 * callback that is finished or a server shutdown clears it, and process writes silence when it
 * finds it clear. start needs a stream that open has made.
 */
#include "platform/portaudio/JackOwnStream.h"

#include <jack/jack.h>

#include <cstring>

namespace zentor::platform
{

namespace
{

// A client of the server the environment names, never starting one.
jack_client_t* openClient(const std::string& name)
{
    jack_status_t status{};
    return jack_client_open(name.c_str(), JackNoStartServer, &status);
}

int checkServer(jack_client_t* client, double sampleRate, unsigned long framesPerBuffer)
{
    // Adding 0.5 before the cut rounds to the nearest whole rate, so 44099.6 matches a server at
    // 44100.
    if (long(jack_get_sample_rate(client)) != long(sampleRate + 0.5))
        return paInvalidSampleRate;
    const unsigned long period = jack_get_buffer_size(client);
    // With a period of 1024, blocks of 256 fit four times and pass; 384 leaves a remainder of 256
    // and is refused.
    if (framesPerBuffer != 0 && (framesPerBuffer > period || period % framesPerBuffer != 0))
        return paBufferTooBig;
    return paNoError;
}

} // namespace

int JackOwnStream::check(double sampleRate, unsigned long framesPerBuffer)
{
    jack_client_t* client = openClient("trunel-check");
    if (!client)
        return paDeviceUnavailable;
    const int result = checkServer(client, sampleRate, framesPerBuffer);
    jack_client_close(client);
    return result;
}

int JackOwnStream::open(std::unique_ptr<JackOwnStream>& made, const std::string& clientName, int inputs,
                        int outputs, double sampleRate, unsigned long framesPerBuffer,
                        PaStreamCallback* callback, void* userData)
{
    // Each early return below destroys this object, and its destructor closes the client along
    // with the ports registered so far.
    std::unique_ptr<JackOwnStream> stream(new JackOwnStream());
    stream->client = openClient(clientName);
    if (!stream->client)
        return paDeviceUnavailable;
    const int checked = checkServer(stream->client, sampleRate, framesPerBuffer);
    // checkServer lets 0 through, but process divides by blockFrames, so a stream needs a real
    // block size.
    if (checked == paNoError && framesPerBuffer == 0)
        return paBufferTooBig;
    if (checked != paNoError)
        return checked;
    for (int k = 0; k < inputs; ++k)
    {
        const std::string name = "in_" + std::to_string(k);
        jack_port_t* port =
            jack_port_register(stream->client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!port)
            return paInsufficientMemory;
        stream->inputPorts.push_back(port);
    }
    for (int k = 0; k < outputs; ++k)
    {
        const std::string name = "out_" + std::to_string(k);
        jack_port_t* port =
            jack_port_register(stream->client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!port)
            return paInsufficientMemory;
        stream->outputPorts.push_back(port);
    }
    // Sized once here so that process need not allocate.
    stream->inputBase.resize(size_t(inputs));
    stream->outputBase.resize(size_t(outputs));
    stream->inputRows.resize(size_t(inputs));
    stream->outputRows.resize(size_t(outputs));
    stream->callback = callback;
    stream->userData = userData;
    stream->blockFrames = framesPerBuffer;
    stream->rate = sampleRate;
    stream->streamInfo.structVersion = 1;
    stream->streamInfo.sampleRate = sampleRate;
    // One server period in seconds: 1024 frames at 48000 give about 0.021.
    const double latency = double(jack_get_buffer_size(stream->client)) / sampleRate;
    stream->streamInfo.inputLatency = inputs > 0 ? latency : 0.0;
    stream->streamInfo.outputLatency = latency;
    // JACK takes its callbacks only before activation. The raw pointer stays valid after the move
    // into made, since the object itself does not move.
    if (jack_set_process_callback(stream->client, &JackOwnStream::process, stream.get()) != 0)
        return paInternalError;
    jack_on_shutdown(stream->client, &JackOwnStream::serverGone, stream.get());
    made = std::move(stream);
    return paNoError;
}

JackOwnStream::~JackOwnStream()
{
    stop();
    if (client)
        jack_client_close(client);
}

void JackOwnStream::stop()
{
    running.store(false, std::memory_order_release);
    // The activated flag makes a second stop harmless, as when the destructor follows an explicit
    // stop.
    if (client && activated)
        jack_deactivate(client);
    activated = false;
}

int JackOwnStream::start()
{
    // Set before activation because process may run before jack_activate returns. Setting it
    // afterwards could also overwrite the false stored by a callback that finished at once.
    running.store(true, std::memory_order_release);
    if (jack_activate(client) != 0)
    {
        running.store(false, std::memory_order_release);
        return paDeviceUnavailable;
    }
    activated = true;
    return paNoError;
}

double JackOwnStream::cpuLoad() const
{
    // JACK reports percent and the caller gets a fraction: 50 becomes 0.5.
    return client ? double(jack_cpu_load(client)) / 100.0 : 0.0;
}

int JackOwnStream::process(unsigned frames, void* self)
{
    auto* stream = static_cast<JackOwnStream*>(self);
    // The server's period can change while the stream runs. With blocks of 256, a period of 128
    // leaves a remainder and gets silence; the output buffers must be written either way, as JACK
    // does not clear them.
    if (!stream->running.load(std::memory_order_acquire) || frames % stream->blockFrames != 0)
    {
        for (jack_port_t* port : stream->outputPorts)
            std::memset(jack_port_get_buffer(port, frames), 0, frames * sizeof(float));
        return 0;
    }
    const size_t inputs = stream->inputPorts.size();
    const size_t outputs = stream->outputPorts.size();
    // JACK may hand out other buffers each period, so the pointers are fetched anew and not kept.
    for (size_t k = 0; k < inputs; ++k)
        stream->inputBase[k] = static_cast<float*>(jack_port_get_buffer(stream->inputPorts[k], frames));
    for (size_t k = 0; k < outputs; ++k)
        stream->outputBase[k] = static_cast<float*>(jack_port_get_buffer(stream->outputPorts[k], frames));
    // A period of 1024 with blocks of 256 calls back at offsets 0, 256, 512 and 768, each time
    // with the row pointers moved along.
    for (unsigned offset = 0; offset < frames; offset += unsigned(stream->blockFrames))
    {
        for (size_t k = 0; k < inputs; ++k)
            stream->inputRows[k] = stream->inputBase[k] + offset;
        for (size_t k = 0; k < outputs; ++k)
            stream->outputRows[k] = stream->outputBase[k] + offset;
        PaStreamCallbackTimeInfo time{};
        // Stream time counts only frames handed to the callback, so silent periods do not advance
        // it: 48000 frames at 48000 Hz read as 1.0.
        time.outputBufferDacTime = double(stream->framesDone) / stream->rate;
        time.currentTime = time.outputBufferDacTime;
        time.inputBufferAdcTime = time.outputBufferDacTime;
        stream->framesDone += stream->blockFrames;
        const int wanted = stream->callback(inputs > 0 ? stream->inputRows.data() : nullptr,
                                            outputs > 0 ? stream->outputRows.data() : nullptr,
                                            stream->blockFrames, &time, 0, stream->userData);
        // The client stays activated until stop, but later periods are silent and active() turns
        // false.
        if (wanted != paContinue)
        {
            stream->running.store(false, std::memory_order_release);
            break;
        }
    }
    return 0;
}

void JackOwnStream::serverGone(void* self)
{
    // Only the flag changes here; closing the client is left to the destructor.
    static_cast<JackOwnStream*>(self)->running.store(false, std::memory_order_release);
}

} // namespace zentor::platform
