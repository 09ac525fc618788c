#include "platform/portaudio/PortAudioStreams.h"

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
        return Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
    }
    int startStream(PaStream* stream) override { return Pa_StartStream(stream); }
    int closeStream(PaStream* stream) override { return Pa_CloseStream(stream); }
    const PaStreamInfo* streamInfo(PaStream* stream) override { return Pa_GetStreamInfo(stream); }
    double streamCpuLoad(PaStream* stream) override { return Pa_GetStreamCpuLoad(stream); }

    int asioAvailableBufferSizes(int, long*, long*, long*, long*) override { return paHostApiNotFound; }
    int asioShowControlPanel(int, void*) override { return paHostApiNotFound; }
    bool asioInputChannelName(int, int, std::string&) override { return false; }
    bool asioOutputChannelName(int, int, std::string&) override { return false; }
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
