#pragma once
// Cuts and joins the mixer's blocks, of any size up to its maximum, into
// the host program's fixed block size. Audio, MIDI and transport are
// collected in rings; every whole host block is handed to the listener,
// and its output returns to the mixer one host block late (or at once with
// zero latency, which holds only while the mixer's blocks are whole
// multiples of the host block: another size falls back to one block of
// latency). Each host block gets a transport record made from the playing
// mixer blocks it overlaps.
//
// Rings and event storage are sized when the adapter is made (for host
// blocks up to 512 frames and mixer blocks up to the mixer's maximum) and
// never reallocated. Construction and destruction on the mixer's main
// thread; everything else on its audio thread.

#include "rewire_device/DeviceTime.h"
#include "rewire_device/EventList.h"

#include <memory>
#include <vector>

namespace zentor::rewire
{

class SlaveAdapterListener
{
public:
    virtual ~SlaveAdapterListener() = default;
    // One host-sized block.
    virtual void slaveCallback(float** inputs, float** outputs, int frames, const EventList& midiIn,
                               EventList& midiOut, DeviceTime& transport) = 0;
};

class SlaveAdapter
{
public:
    static constexpr int kLargestHostBlock = 512;
    static constexpr size_t kEventCapacity = 8192;

    SlaveAdapter(int inputCount, int outputCount, int hostBlockSize, int mixerBlockSize, bool zeroLatency,
                 SlaveAdapterListener* listener);
    ~SlaveAdapter();
    SlaveAdapter(const SlaveAdapter&) = delete;
    SlaveAdapter& operator=(const SlaveAdapter&) = delete;

    // A new host block size (up to 512): the next call starts over with an
    // empty input ring and a new latency. The same size changes nothing.
    void resetServerSize(int hostBlockSize);
    // Zero latency from the next first block on.
    void setZeroLatency() { zeroLatency = true; }

    // One mixer block of `frames`; requested (or null for all) says which
    // output buffers to fill.
    void driveAudio(float** inputs, float** outputs, int frames, const EventList& midiIn, EventList& midiOut,
                    const DeviceTime& mixerTransport, const bool* requested);

    int hostBlockSize() const { return hostSize; }
    int latency() const { return chosenLatency; }
    int inputFill() const { return inFill; }
    int outputFill() const { return outFill; }
    int ringCapacity() const { return capacity; }

private:
    struct QueuedTransport
    {
        DeviceTime image;
        int32_t offset;
        int32_t uncovered;
    };
    void makeBlockTransport(int ringOffset, const DeviceTime& mixerTransport);
    void advanceTransport();

    int inputs;
    int outputs;
    int hostSize;
    int mixerSize;
    int capacity;
    std::unique_ptr<float[]> inputRing;
    std::unique_ptr<float[]> outputRing;
    std::vector<float*> inputBlock;
    std::vector<float*> outputBlock;
    EventList pendingIn{kEventCapacity};
    EventList pendingOut{kEventCapacity};
    EventList blockIn{kEventCapacity};
    EventList blockOut{kEventCapacity};
    std::vector<QueuedTransport> queue;
    size_t queued = 0;
    DeviceTime transport;
    bool firstBlock = true;
    int inFill = 0;
    int outFill = 0;
    bool zeroLatency;
    SlaveAdapterListener* listener;
    int chosenLatency = 0;
};

} // namespace zentor::rewire
