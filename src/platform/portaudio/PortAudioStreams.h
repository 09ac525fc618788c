#pragma once
// The PortAudio calls of the audio device module: the format check, the
// callback stream (open, start, close, its latencies and load) and the
// calls of the ASIO host API. Behind an interface so that tests can stand
// in for a driver, the ASIO one in particular, which this platform lacks.
//
// The system's streams answer the ASIO calls with paHostApiNotFound.

#include <portaudio.h>

#include <string>

namespace zentor::platform
{

// PortAudio's ASIO stream information (PaAsioStreamInfo), laid out as the
// ASIO host API reads it: size, host API type, version, flags, selectors.
struct AsioStreamInfo
{
    unsigned long size = sizeof(AsioStreamInfo);
    PaHostApiTypeId hostApiType = paASIO;
    unsigned long version = 1;
    unsigned long flags = 0;
    int* channelSelectors = nullptr;
};

// paAsioUseChannelSelectors.
constexpr unsigned long kAsioUseChannelSelectors = 0x01;

class PortAudioStreams
{
public:
    virtual ~PortAudioStreams() = default;

    // PortAudio error numbers: 0 (paNoError) success, negative on failure.
    virtual std::string errorText(int error) = 0;
    // Null when the library has no information for the index.
    virtual const PaDeviceInfo* deviceInfo(int index) = 0;
    virtual int isFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                                  double sampleRate) = 0;
    virtual int openStream(PaStream** stream, const PaStreamParameters* input,
                           const PaStreamParameters* output, double sampleRate, unsigned long framesPerBuffer,
                           PaStreamFlags flags, PaStreamCallback* callback, void* userData) = 0;
    virtual int startStream(PaStream* stream) = 0;
    // Stops a running stream first.
    virtual int closeStream(PaStream* stream) = 0;
    // 1 while the stream's callbacks come, 0 once it stopped on its own (its
    // server or driver went away), negative on an error. Any thread.
    virtual int isStreamActive(PaStream* stream)
    {
        (void)stream;
        return 1;
    }
    // Null when the stream gives none.
    virtual const PaStreamInfo* streamInfo(PaStream* stream) = 0;
    // Callback thread: no lock, no allocation.
    virtual double streamCpuLoad(PaStream* stream) = 0;

    virtual int asioAvailableBufferSizes(int device, long* minimum, long* maximum, long* preferred,
                                         long* granularity) = 0;
    virtual int asioShowControlPanel(int device, void* window) = 0;
    // False when the driver gives no name.
    virtual bool asioInputChannelName(int device, int channel, std::string& name) = 0;
    virtual bool asioOutputChannelName(int device, int channel, std::string& name) = 0;
};

// Closes the stream on a thread of its own and waits at most the time: true
// and the result when the close returned within it. A close that did not
// (a callback that never returns, a server that died under the stream) is
// left to itself: the stream is abandoned, counted, and PortAudio is no
// longer terminated at exit. GUI thread.
bool closeStreamWithin(PortAudioStreams& streams, PaStream* stream, int milliseconds, int& result);
// Counts a stream left open for good (its device went away): PortAudio is
// no longer terminated at exit, which would close it; a stream of the
// program's own JACK client is never touched again.
void abandonStream(PaStream* stream);
// How many streams were abandoned in this process. Any thread.
int abandonedStreams();
// PortAudio's JACK client went away with its server: from now on the
// system's streams serve JACK devices on a client of the program's own
// (JackOwnStream.h), which a server started again takes. GUI thread.
void markJackHostLost();
bool jackHostLost();

// The installed streams, or the system's PortAudio. GUI thread.
PortAudioStreams& portAudioStreams();
// Not owned; null goes back to the system's.
void setPortAudioStreams(PortAudioStreams* streams);

} // namespace zentor::platform
