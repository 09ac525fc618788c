#pragma once
// One open MIDI port of the machine, and the process-wide list of ports.
//
// The list gives every port of the backend (platform/midi) an id that never
// changes while the program runs: on a fresh start the outputs take ids 0,
// 1, ... and the inputs the ids after them; a port that appears later takes
// the next unused id. refreshDevices compares the backend's ports with the
// list by name (the k-th port of a name matches the k-th record of that
// name, in id order), corrects the indices of ports that moved, drops ports
// that are gone and enters new ones, and reports each through the device
// manager (events 19 and 18). GUI thread; no lock.
//
// A driver is one open port. Input: the backend's thread stores each short
// message with its arrival time in a ring of 4096 entries (one producer,
// one consumer, no lock); with 4095 waiting the newest is dropped and
// counted, and the count is logged on GUI idle. The processing thread takes
// the messages (popInput). Output: the processing thread appends one
// block's messages to a preallocated ring (lockOutput, queueShortMessage,
// flushOutput) and lists the driver once with the pool's main worker,
// which sends them (run). Nothing is allocated or waited for on the
// processing thread. System-exclusive data passes neither way.

#include "engine/MIDIDriverPorts.h"
#include "engine/WorkUnit.h"
#include "foundation/IdleListeners.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

namespace platform
{
class MIDIBackend;
class MIDIBackendPort;
} // namespace platform

class MIDIDriver : public WorkUnit
{
public:
    static constexpr uint32_t kInputRingSize = 4096;
    static constexpr uint32_t kOutputRingSize = 4096;

    // One received message as popInput hands it out.
    struct Message
    {
        uint8_t status = 0;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
        // Arrival time in nanoseconds of the millisecond clock.
        uint64_t time = 0;
    };

    // --- The port list (GUI thread) ---

    // Installs the backend and makes the list stale, ids counting from 0
    // again; null drops it. Without an installed backend the first query
    // makes the one "MIDI.backend" names ("jack", "alsa"; by default the ALSA
    // sequencer where there is one, else JACK MIDI) and logs which.
    static void setBackend(std::unique_ptr<platform::MIDIBackend> backend);
    static platform::MIDIBackend* getBackend();
    // Fills the list from the backend.
    static void enumerateDevices();
    // Enumerates when stale, then appends every id in order.
    static void listDeviceIds(std::vector<int>& ids);
    // Enumerates when stale; null for an id not in the list.
    static const MIDIPortInfo* findDevice(int id);
    // The device-change pass; nothing is logged when nothing changed.
    static void refreshDevices();
    // Deletes every record and makes the list stale.
    static void clearDevices();
    // The list as the device manager reads it.
    static MIDIDriverPorts& ports();
    // GUI idle: refreshes after the backend's notice of a change, and logs
    // the input messages dropped since the last call.
    static void idle();

    // --- One port ---

    // Opens the port of that id; throws std::runtime_error with "Cannot
    // open MIDI input" or "Cannot open MIDI output". GUI thread.
    explicit MIDIDriver(int portId);
    // Stops the port, takes it off the worker (waiting for a run in
    // progress) and closes it. GUI thread.
    ~MIDIDriver() override;
    MIDIDriver(const MIDIDriver&) = delete;
    MIDIDriver& operator=(const MIDIDriver&) = delete;

    // GUI thread. Input is stored and output sent only while running.
    void start();
    void stop();
    bool isRunning() const { return running.load(std::memory_order_acquire); }
    bool isInput() const { return input; }
    int getPortId() const { return portId; }
    const std::string& getName() const { return name; }

    // Processing thread: the oldest waiting message; false when none.
    bool popInput(Message& message);
    // Processing thread: drops every waiting message.
    void clearInput();
    // Input messages dropped because the ring was full, since opening.
    uint64_t getDroppedInput() const { return droppedInput.load(std::memory_order_relaxed); }

    // Processing thread: one block's output. Messages beyond the ring's room
    // are dropped and counted.
    void lockOutput();
    // frame: the message's frame in the block, where the backend can place it.
    void queueShortMessage(uint8_t status, uint8_t data1, uint8_t data2, uint32_t frame = 0);
    void flushOutput();
    uint64_t getDroppedOutput() const { return droppedOutput.load(std::memory_order_relaxed); }

    // The main worker: sends what was queued, while running.
    void run() override;

    // The backend's thread: stores one message.
    static void inputCallback(void* user, uint32_t message, uint32_t milliseconds);

private:
    struct Entry
    {
        uint32_t message = 0;
        // Input: the arrival time; output: the frame in the block.
        uint64_t time = 0;
    };

    int portId = -1;
    bool input = false;
    std::string name;
    std::unique_ptr<platform::MIDIBackendPort> port;
    std::atomic<bool> running{false};

    std::unique_ptr<Entry[]> inputRing;
    std::atomic<uint32_t> inputWrite{0};
    std::atomic<uint32_t> inputRead{0};
    std::atomic<uint64_t> droppedInput{0};
    uint64_t reportedDrops = 0;

    std::unique_ptr<Entry[]> outputRing;
    std::atomic<uint32_t> outputWrite{0};
    std::atomic<uint32_t> outputRead{0};
    std::atomic<uint64_t> droppedOutput{0};
    uint32_t blockStart = 0;
    // Set while the driver waits in the worker's queue.
    std::atomic<bool> queued{false};
};

// The GUI-idle listener that runs MIDIDriver::idle.
class MIDIDriverIdle : public GuiIdleListener
{
public:
    void onGuiIdle(double) override { MIDIDriver::idle(); }
};

// Hands the port list to the device manager (start-up, GUI thread).
void installMIDIDriver();

} // namespace zentor
