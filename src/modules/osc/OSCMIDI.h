#pragma once
// MIDI over OSC, both ways: every event of the MIDI input goes out as one
// message "MIDI" under the module's address (status, data 1 and data 2 as
// integers, with "Send detune parameter" the detune as a float), and every
// message "MIDI" with three or four arguments that reaches the module while
// processing runs becomes an event at frame 0 of the next block's output.
//
// Threads: the receiving thread appends events to the queue under the lock
// "TOSCM", which holds at most kQueueBound events (newer ones are dropped
// and counted). The processing thread only tries the lock; while it is busy
// the events wait for the next block. A module whose output has no cable
// runs itself from the post-block list of its clock.

#include "engine_records/ClockListener.h"
#include "foundation/Mutex.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "model/services/OSCModuleServices.h"
#include "modules/common/ClockRegistration.h"
#include "modules/osc/DropCounter.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zentor
{

class OSCMIDI : public Trunel, public ClockListener
{
public:
    static constexpr size_t kQueueBound = 4096;
    static constexpr size_t kQueueReserve = 32;

    enum Parameters
    {
        ParameterSendDetune = 0
    };

    OSCMIDI();
    ~OSCMIDI() override;

    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    void start() override;
    void stop() override;
    void preDSPInfoChanged() override;
    void initialize() override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // Receiving thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // Processing thread, from the post-block list.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    Mutex& getQueueLock() { return queueLock; }
    size_t queuedEvents();
    uint64_t droppedEvents() const { return dropped.count(); }
    const ClockRegistration& clockRegistration() const { return clock; }

private:
    // Guarded by queueLock.
    Mutex queueLock{"TOSCM"};
    std::vector<MIDIEvent> queue;
    DropCounter dropped{"OSC MIDI"};

    // Processing thread.
    CycleStamp lastSent = 2147483647;
    OSCModuleArgument arguments[4];

    std::atomic<bool> sendDetune{true};
    std::atomic<bool> running{false};
    ClockRegistration clock;
};

} // namespace zentor
