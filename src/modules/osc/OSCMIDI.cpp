/*
 * Carries MIDI over OSC in both directions. process sends the input events as messages first and
 * then moves the events queued by oscCallback to the MIDI output, so a busy queue lock delays only
 * the second half. start and stop switch the receiving side through one atomic flag, and tick
 * calls process itself when output 0 has no cable.
 */
#include "modules/osc/OSCMIDI.h"

#include "foundation/ScopedLock.h"
#include "model/parameters/Parameter.h"
#include "platform/clock/PlatformClock.h"

#include <algorithm>

namespace zentor
{
namespace
{

constexpr char kMIDIMethod[] = "MIDI";

uint8_t lowByte(const OSCArgument& argument)
{
    // Only the low 8 bits count: 400 gives 144 and -1 gives 255. An argument of another kind gives
    // 0 instead of refusing the message.
    return argument.kind == OSCArgument::Int32 ? uint8_t(uint32_t(argument.intValue) & 0xFFu) : 0;
}

} // namespace

OSCMIDI::OSCMIDI() : clock(*this, ClockRegistration::List::PostBlock)
{
    setTypeId("com.zentor.OSCMIDI");
    setTypeName("OSC MIDI");
    setName("OSC MIDI");
    addMIDIInputs(1);
    addMIDIOutputs(1);
    addToggle(ParameterSendDetune, "Send detune parameter").defaultValue(true).mirror(sendDetune);
    queue.reserve(kQueueReserve);
}

OSCMIDI::~OSCMIDI()
{
    clock.leave(*this);
}

void OSCMIDI::initialize()
{
    Trunel::initialize();
    clock.join(*this);
}

void OSCMIDI::preDSPInfoChanged()
{
    Trunel::preDSPInfoChanged();
    clock.beforeSettingsChange();
}

void OSCMIDI::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    clock.afterSettingsChange(*this);
}

void OSCMIDI::start()
{
    running.store(true);
}

void OSCMIDI::stop()
{
    running.store(false);
}

void OSCMIDI::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kMIDIMethod);
}

bool OSCMIDI::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kMIDIMethod)
        return false;
    help = "Send MIDI data as the 3 data bytes of MIDI.\nOptionally sending the detune parameter as a fourth "
           "parameter :\n[int, int, int, float]";
    return true;
}

void OSCMIDI::oscCallback(const std::string& address, const OSCArgumentList& list)
{
    // While stopped, even a "MIDI" message goes to the base class and nothing is queued.
    if (oscMethodName(address) != kMIDIMethod || !running.load())
    {
        Trunel::oscCallback(address, list);
        return;
    }
    if (list.size() != 3 && list.size() != 4)
        return;
    MIDIEvent event = makeMIDIEvent(lowByte(list[0]), lowByte(list[1]), lowByte(list[2]), 0);
    // The cast comes before the product, which is therefore computed in 64 bits: 5000 ms becomes
    // 5000000000, more than 32 bits hold.
    event.timeStamp = uint64_t(platform::tickCountMs()) * 1000000ull;
    // A fourth argument of another kind is ignored, but the three bytes are still queued.
    if (list.size() == 4 && list[3].kind == OSCArgument::Float)
        event.detune = list[3].floatValue;
    ScopedLock hold(queueLock);
    if (queue.size() >= kQueueBound)
    {
        dropped.drop(kQueueBound);
        return;
    }
    queue.push_back(event);
}

size_t OSCMIDI::queuedEvents()
{
    ScopedLock hold(queueLock);
    return queue.size();
}

void OSCMIDI::process()
{
    const CycleStamp stamp = getLastStamp();
    // A repeated call with an unchanged stamp sends no input event twice, yet still goes on to the
    // queue below.
    if (stamp != lastSent)
    {
        if (OSCModuleServices* services = getOSCModuleServices())
        {
            const bool detune = sendDetune.load(std::memory_order_relaxed);
            for (const MIDIEvent& event : getMIDIIn(0))
            {
                arguments[0] = OSCModuleArgument();
                arguments[0].kind = OSCModuleArgument::Integer;
                arguments[0].integerValue = event.status;
                // Takes over the Integer kind, so that only the value has to be replaced.
                arguments[1] = arguments[0];
                arguments[1].integerValue = event.data1;
                arguments[2] = arguments[0];
                arguments[2].integerValue = event.data2;
                arguments[3] = OSCModuleArgument();
                arguments[3].floatValue = event.detune;
                services->sendModuleMessage(*this, kMIDIMethod, arguments, detune ? 4 : 3);
            }
        }
        lastSent = stamp;
    }
    if (!queueLock.tryLock())
        return;
    if (!queue.empty())
    {
        // Only what fits the output's room: the rest waits for the next block.
        MIDIEventBuffer& out = getMIDIOut(0);
        const size_t room = out.capacity() - out.size();
        // Staying within the capacity keeps insert from growing the buffer. With room for 10 and
        // 14 queued, the oldest 10 move and 4 stay, in order.
        const size_t moved = std::min(room, queue.size());
        out.insert(out.end(), queue.begin(), queue.begin() + std::ptrdiff_t(moved));
        queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(moved));
    }
    queueLock.unlock();
}

void OSCMIDI::tick(uint64_t samplePosition, bool)
{
    if (getProcessingMode() != ProcessingModeProcess || !isActive() ||
        isChannelConnected(ChannelDirectionOutput, 0))
        return;
    // process only appends to the output, so without this the room would run out and the queue
    // would stop draining.
    getMIDIOut(0).clear();
    gatherInputs(CycleStamp(samplePosition), true);
    process();
}

} // namespace zentor
