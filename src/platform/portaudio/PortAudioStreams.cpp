#include "platform/portaudio/PortAudioStreams.h"

#include "platform/portaudio/JackConnections.h"

#include <pa_jack.h>

#include <algorithm>
#include <vector>

namespace zentor::platform
{

namespace
{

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
        return Pa_IsFormatSupported(input, output, sampleRate);
    }
    int openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                   double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                   PaStreamCallback* callback, void* userData) override
    {
        const int error =
            Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
        if (error == paNoError && isJack(output ? output : input))
            jackStreams.push_back(*stream);
        else if (error == paNoError)
            kept.clear();
        return error;
    }
    int startStream(PaStream* stream) override
    {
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
        if (isJackStream(stream))
        {
            // The client's ports are this stream's only when it is the one open.
            kept = jackStreams.size() == 1 ? takeJackConnections(jackClientName())
                                           : std::vector<JackConnection>();
            jackStreams.erase(std::remove(jackStreams.begin(), jackStreams.end(), stream), jackStreams.end());
        }
        return Pa_CloseStream(stream);
    }
    const PaStreamInfo* streamInfo(PaStream* stream) override { return Pa_GetStreamInfo(stream); }
    double streamCpuLoad(PaStream* stream) override { return Pa_GetStreamCpuLoad(stream); }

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
    bool isJackStream(PaStream* stream) const
    {
        return std::find(jackStreams.begin(), jackStreams.end(), stream) != jackStreams.end();
    }

    // Open streams of the JACK host, and the connections the last one had.
    // Streams open, start and close under the device manager's play/stop lock.
    std::vector<PaStream*> jackStreams;
    std::vector<JackConnection> kept;
};

PortAudioStreams* installedStreams = nullptr;

} // namespace

PortAudioStreams& portAudioStreams()
{
    static SystemPortAudioStreams system;
    return installedStreams ? *installedStreams : system;
}

void setPortAudioStreams(PortAudioStreams* streams)
{
    installedStreams = streams;
}

} // namespace zentor::platform
