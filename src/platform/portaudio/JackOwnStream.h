#pragma once
// A callback stream on a JACK client of the program's own, for when
// PortAudio's JACK host cannot serve any more: its client died with its
// server, and PortAudio can neither close that stream nor terminate over it.
// A server started again takes this client, and the device plays again
// without a new start of the program.
//
// The client bears PortAudio's client name and its port names ("in_<k>",
// "out_<k>"), so that the patching of other clients finds it as before. The
// callback gets PortAudio's arguments: one non-interleaved float buffer a
// channel, blocks of the frames asked for (a server period that holds
// several blocks is handed over block by block), the output time counted in
// frames. A server that goes away ends the stream (active() turns false).
//
// open, start, close: GUI thread, under the device manager's play/stop
// lock. The process callback runs on the client's thread: no lock, no
// allocation.

#include <portaudio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace zentor::platform
{

class JackOwnStream
{
public:
    // paNoError with the stream made; paDeviceUnavailable when no server
    // takes a client, paInvalidSampleRate when the server runs at another
    // rate, paBufferTooBig when a block is not a whole part of the server's
    // period.
    static int open(std::unique_ptr<JackOwnStream>& made, const std::string& clientName, int inputs,
                    int outputs, double sampleRate, unsigned long framesPerBuffer, PaStreamCallback* callback,
                    void* userData);
    // The same checks as open, with a client that goes again at once; 0
    // frames leaves the period unchecked.
    static int check(double sampleRate, unsigned long framesPerBuffer);
    ~JackOwnStream();
    JackOwnStream(const JackOwnStream&) = delete;
    JackOwnStream& operator=(const JackOwnStream&) = delete;

    int start();
    // Ends the callbacks (the one under way first); the destructor stops too.
    void stop();
    // True while the server runs the client and the callback wants more.
    bool active() const { return running.load(std::memory_order_acquire); }
    const PaStreamInfo* info() const { return &streamInfo; }
    double cpuLoad() const;

private:
    JackOwnStream() = default;
    static int process(unsigned frames, void* self);
    static void serverGone(void* self);

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputPorts;
    std::vector<jack_port_t*> outputPorts;
    // The ports' buffers of a period, and the block's rows in them.
    std::vector<float*> inputBase;
    std::vector<float*> outputBase;
    std::vector<const float*> inputRows;
    std::vector<float*> outputRows;
    PaStreamCallback* callback = nullptr;
    void* userData = nullptr;
    unsigned long blockFrames = 0;
    double rate = 0.0;
    uint64_t framesDone = 0;
    PaStreamInfo streamInfo{};
    std::atomic<bool> running{false};
    bool activated = false;
};

} // namespace zentor::platform
