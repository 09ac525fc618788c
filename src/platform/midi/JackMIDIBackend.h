#pragma once
// JACK MIDI as the machine's ports: other clients' MIDI output ports are
// our inputs, their MIDI input ports our outputs, ordered by full port name
// ("seqtest:out"). Opening registers a port of our client ("Zentor Trunel MIDI")
// and connects it. The process callback hands what the open inputs received
// to their callbacks and writes into each open output what its ring holds;
// the worker fills the ring (send), so neither side waits. An output block's
// messages leave at their frames in the period after the one in which the
// block was made; an input message's time is when it arrived, from its frame
// in the period. Port and client
// registration callbacks raise the ports-changed flag.

#include "platform/midi/MIDIBackend.h"

#include <jack/jack.h>

#include <array>
#include <vector>

namespace zentor::platform
{

class JackMIDIBackend : public MIDIBackend
{
public:
    static constexpr int kMaxPorts = 64;
    static constexpr uint32_t kRingSize = 1024;
    // Beside the audio client, "Zentor Trunel".
    static constexpr char kClientName[] = "Zentor Trunel MIDI";

    JackMIDIBackend();
    ~JackMIDIBackend() override;
    JackMIDIBackend(const JackMIDIBackend&) = delete;
    JackMIDIBackend& operator=(const JackMIDIBackend&) = delete;

    std::string interfaceName() const override { return "JACK"; }
    bool isAvailable() const override { return client != nullptr; }
    void rescan() override;
    int inputCount() const override { return int(inputs.size()); }
    int outputCount() const override { return int(outputs.size()); }
    bool inputName(int index, std::string& name) const override;
    bool outputName(int index, std::string& name) const override;
    std::unique_ptr<MIDIBackendPort> openInput(int index, MIDIInputCallback callback, void* user) override;
    std::unique_ptr<MIDIBackendPort> openOutput(int index) override;

    // One open port as the process callback sees it.
    struct Slot
    {
        jack_port_t* port = nullptr;
        bool isInput = true;
        MIDIInputCallback callback = nullptr;
        void* user = nullptr;
        std::atomic<bool> running{false};
        std::atomic<bool> resetRequested{false};
        // Outputs: a ring of one writer (send) and one reader (process),
        // each message with the server's frame it is due at (its frame in
        // the block until the block is handed over).
        uint32_t ring[kRingSize] = {};
        jack_nframes_t due[kRingSize] = {};
        std::atomic<uint32_t> writeIndex{0};
        // The writer's end of a block not yet handed to process.
        uint32_t blockWrite = 0;
        bool inBlock = false;
        std::atomic<uint32_t> readIndex{0};
    };

private:
    friend class JackPort;

    static int process(jack_nframes_t frames, void* self);
    // The server's first frame of the current period and the period's
    // length, 0 once the server is gone. Any thread, no lock.
    jack_nframes_t periodStart() const;
    jack_nframes_t periodFrames() const;
    static int rateChanged(jack_nframes_t rate, void* self);
    static void portRegistered(jack_port_id_t, int, void* self);
    static void clientRegistered(const char*, int, void* self);
    static void shutdown(void* self);
    std::unique_ptr<MIDIBackendPort> open(const std::string& theirs, bool isInput, MIDIInputCallback callback,
                                          void* user);
    // Takes the slot off the process callback's table and returns once the
    // callback no longer uses it; then unregisters its port.
    void detach(Slot& slot);

    jack_client_t* client = nullptr;
    std::atomic<bool> alive{false};
    std::atomic<jack_nframes_t> sampleRate{0};
    std::string ownPrefix;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::array<std::atomic<Slot*>, kMaxPorts> slots{};
    std::atomic<int> processing{0};
    unsigned portNumber = 0;
};

} // namespace zentor::platform
