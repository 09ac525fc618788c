#pragma once
// The machine's MIDI ports behind one small interface: the ports other
// programs and devices offer, in a stable order, opened one at a time.
//
// An input port calls its callback on the backend's own thread for every
// short message it receives, with the arrival time in milliseconds of the
// monotonic clock (wrapping at 32 bits); system-exclusive data is never
// delivered. An output port sends short messages only. A change of the
// machine's ports only raises a flag that the GUI thread takes.
//
// Listing and opening run on the GUI thread; send on one thread at a time
// (the pool's main worker); the callback on the backend's thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zentor::platform
{

// status | data1 << 8 | data2 << 16, and the arrival time in milliseconds.
using MIDIInputCallback = void (*)(void* user, uint32_t message, uint32_t milliseconds);

// The bytes a short message of that status carries (1 to 3), or 0 for a
// status that is not one of a short message (sysex, a data byte).
int shortMessageLength(uint8_t status);

class MIDIBackendPort
{
public:
    // Closes the port: no callback runs once the destructor returns.
    virtual ~MIDIBackendPort() = default;
    // Inputs: messages are delivered between start and stop.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Outputs: sends "all notes off" where the backend can; inputs: nothing.
    // Safe beside a send on another thread.
    virtual void reset() = 0;
    // Outputs: one short message; a message that is not short is dropped.
    virtual void send(uint32_t message) = 0;
    // Outputs: one short message of a block, at its frame in the block; the
    // block's messages go out together at endBlock, each at its frame where
    // the backend can place it (else at once, as send).
    virtual void sendAtFrame(uint32_t message, uint32_t) { send(message); }
    virtual void endBlock() {}
};

class MIDIBackend
{
public:
    virtual ~MIDIBackend() = default;

    // "ALSA", "JACK", or the double's own name.
    virtual std::string interfaceName() const = 0;
    // False when the backend found no MIDI system (it lists no port).
    virtual bool isAvailable() const = 0;
    // Reads the machine's ports again; the counts and names below answer
    // from this reading.
    virtual void rescan() = 0;
    virtual int inputCount() const = 0;
    virtual int outputCount() const = 0;
    // False for an index out of range.
    virtual bool inputName(int index, std::string& name) const = 0;
    virtual bool outputName(int index, std::string& name) const = 0;
    // Null when the port cannot be opened; the index is one of the last
    // rescan. The callback's user value is given back unchanged.
    virtual std::unique_ptr<MIDIBackendPort> openInput(int index, MIDIInputCallback callback, void* user) = 0;
    virtual std::unique_ptr<MIDIBackendPort> openOutput(int index) = 0;

    // True once after the machine's ports changed.
    bool takePortsChanged() { return portsChanged.exchange(false, std::memory_order_acq_rel); }

protected:
    // Any thread, no lock: the notice of a change.
    void raisePortsChanged() { portsChanged.store(true, std::memory_order_release); }

private:
    std::atomic<bool> portsChanged{false};
};

// The monotonic clock in milliseconds, wrapping at 32 bits.
uint32_t midiMilliseconds();

// "jack" gives the JACK backend and "alsa" the ALSA sequencer; anything else
// (the default, "auto") the ALSA sequencer where the machine has one, else
// JACK MIDI where a JACK server runs, else the ALSA backend, which lists no
// port. Never null.
std::unique_ptr<MIDIBackend> makeMIDIBackend(const std::string& which);

// Whether the machine has an ALSA sequencer (its device opens); tests hide
// it. Null puts back the system's probe.
using SequencerProbe = bool (*)();
void setSequencerProbe(SequencerProbe probe);

} // namespace zentor::platform
