#pragma once
// The ALSA sequencer as the machine's MIDI ports. Inputs are other clients'
// ports that can be read and subscribed to, outputs those that can be
// written and subscribed to; the system client and the program's own
// clients ("Zentor Trunel") are left out. Names are "<client>:<port>",
// ordered by client and port number.
//
// Opening an input makes a port of ours subscribed from the other one; a
// reader thread polls the sequencer, hands short messages to the open
// inputs and raises the ports-changed flag on the announce events of ports
// and clients. Outputs are ports of a second client of ours, so sending
// (on the worker) never meets the reader; a lock keeps a port being opened
// on the GUI thread apart from a send.

#include "platform/midi/MIDIBackend.h"

#include <alsa/asoundlib.h>

#include <array>
#include <mutex>
#include <thread>
#include <vector>

namespace zentor::platform
{

class AlsaMIDIBackend : public MIDIBackend
{
public:
    AlsaMIDIBackend();
    ~AlsaMIDIBackend() override;
    AlsaMIDIBackend(const AlsaMIDIBackend&) = delete;
    AlsaMIDIBackend& operator=(const AlsaMIDIBackend&) = delete;

    std::string interfaceName() const override { return "ALSA"; }
    bool isAvailable() const override { return inSeq != nullptr && outSeq != nullptr; }
    void rescan() override;
    int inputCount() const override { return int(inputs.size()); }
    int outputCount() const override { return int(outputs.size()); }
    bool inputName(int index, std::string& name) const override;
    bool outputName(int index, std::string& name) const override;
    std::unique_ptr<MIDIBackendPort> openInput(int index, MIDIInputCallback callback, void* user) override;
    std::unique_ptr<MIDIBackendPort> openOutput(int index) override;

    // One open input, as the reader thread sees it.
    struct Input
    {
        MIDIInputCallback callback = nullptr;
        void* user = nullptr;
        std::atomic<bool> running{false};
    };
    static constexpr int kMaxPorts = 256;

private:
    struct Address
    {
        int client = 0;
        int port = 0;
        std::string name;
    };
    friend class AlsaInputPort;
    friend class AlsaOutputPort;

    void readLoop();
    void dispatch(const snd_seq_event_t& event);
    // Takes the input off the reader's table and returns once the reader
    // no longer runs its callback.
    void detach(int ourPort);

    snd_seq_t* inSeq = nullptr;
    snd_seq_t* outSeq = nullptr;
    int inClient = -1;
    int outClient = -1;
    snd_midi_event_t* decoder = nullptr;
    std::vector<Address> inputs;
    std::vector<Address> outputs;
    std::array<std::atomic<Input*>, kMaxPorts> table{};
    std::atomic<int> dispatching{0};
    std::mutex outLock;
    int stopFd = -1;
    std::thread reader;
};

} // namespace zentor::platform
