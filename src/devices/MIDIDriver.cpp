/*
 * Keeps one process-wide list of the MIDI ports a platform backend reports and moves short
 * messages between one opened port and the audio engine. Ports are known by ids that stay with
 * them while the backend's own indices shift; the list fills on first use and a refresh matches it
 * against the backend by port name. An opened driver passes messages through single-producer,
 * single-consumer rings: the backend's callback fills the input ring and popInput empties it,
 * while queueShortMessage fills the output ring and run() sends from it. For output, a block goes
 * lockOutput, queueShortMessage, flushOutput, and the flush hands the driver to the worker pool.
 */
#include "devices/MIDIDriver.h"

#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "platform/midi/MIDIBackend.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace zentor
{
namespace
{

// What is known of one port. Its id is the key in PortList::records and outlives a change of
// index, which a refresh may rewrite.
struct PortRecord
{
    MIDIPortInfo info;
    bool isInput = false;
    int index = 0; // the backend's index
};

struct PortList : public MIDIDriverPorts
{
    std::unique_ptr<platform::MIDIBackend> backend;
    std::map<int, PortRecord> records;
    // The next id to give out. Refreshing and clearing leave it running, so an id is not given to
    // another port until setBackend starts again at 0.
    int nextId = 0;
    // True while the records have yet to be read from the backend; ensureEnumerated tests it.
    bool stale = true;
    std::set<MIDIDriver*> openDrivers;

    void listDeviceNumbers(std::vector<int>& numbers) override { MIDIDriver::listDeviceIds(numbers); }
    const MIDIPortInfo* findDevice(int number) override { return MIDIDriver::findDevice(number); }
    void clearDevices() override { MIDIDriver::clearDevices(); }
};

// A function-local static, so the list is built at the first call, whatever the order in which
// other globals are initialised.
PortList& portList()
{
    static PortList list;
    return list;
}

// Makes the backend at first need from the preference, with "auto" as the value passed in for the
// read. A backend installed by setBackend is used as it is and the preference is not consulted. An
// unavailable backend is kept too, so the error is logged once rather than at each call.
platform::MIDIBackend& backend()
{
    PortList& list = portList();
    if (!list.backend)
    {
        std::string which = "auto";
        Prefs::readString(SettingsKeys::MIDI_backend, &which);
        list.backend = platform::makeMIDIBackend(which);
        const std::string chosen = list.backend->interfaceName();
        if (!list.backend->isAvailable())
            logError(which == "jack"   ? "No JACK server: no MIDI ports"
                     : which == "alsa" ? "No ALSA sequencer: no MIDI ports"
                                       : "No ALSA sequencer and no JACK server: no MIDI ports");
        else
            logInfoLine() << "MIDI: " << (chosen == "JACK" ? "JACK MIDI" : "the ALSA sequencer")
                          << (which == "jack" || which == "alsa" ? " (MIDI.backend=" + which + ")" : "");
    }
    return *list.backend;
}

void enterRecord(const std::string& name, bool isInput, int index)
{
    PortList& list = portList();
    PortRecord record;
    record.info.interfaceName = backend().interfaceName();
    record.info.portName = name;
    record.info.inputs = isInput ? 1 : 0;
    record.info.outputs = isInput ? 0 : 1;
    record.info.deviceNumber = list.nextId;
    record.info.valid = true;
    record.isInput = isInput;
    record.index = index;
    list.records[list.nextId++] = record;
}

void ensureEnumerated()
{
    if (portList().stale)
        MIDIDriver::enumerateDevices();
}

std::vector<std::string> backendNames(bool inputs)
{
    platform::MIDIBackend& midi = backend();
    std::vector<std::string> names;
    const int count = inputs ? midi.inputCount() : midi.outputCount();
    for (int i = 0; i < count; ++i)
    {
        std::string name;
        if (inputs ? midi.inputName(i, name) : midi.outputName(i, name))
            names.push_back(name);
    }
    return names;
}

// One direction of a refresh: the records matched to the backend's ports
// (the k-th port of a name to the k-th record of it), the records left
// over and the ports left over.
struct Matching
{
    std::vector<std::pair<int, int>> moved; // id, new index
    std::vector<int> removed;
    std::vector<int> added; // backend indices
};

// Matches by name and, among equal names, by position, since a name alone need not be unique. Take
// records 0 "A" at index 0 and 1 "B" at index 1, with the backend now listing B, C: B moves record
// 1 to index 0, C is added from index 1, and record 0 is removed. With two records of one name and
// one such port left, the record with the lower id survives.
Matching match(bool inputs, const std::vector<std::string>& names)
{
    Matching result;
    std::map<std::string, std::vector<int>> recordsOfName;
    // The records are walked in id order, so each name's list of ids is ascending and the k-th
    // entry is the k-th oldest.
    for (const auto& [id, record] : portList().records)
        if (record.isInput == inputs)
            recordsOfName[record.info.portName].push_back(id);
    std::map<std::string, size_t> seen;
    for (int index = 0; index < int(names.size()); ++index)
    {
        const std::string& name = names[size_t(index)];
        const size_t k = seen[name]++;
        auto ids = recordsOfName.find(name);
        if (ids == recordsOfName.end() || k >= ids->second.size())
        {
            result.added.push_back(index);
            continue;
        }
        const int id = ids->second[k];
        if (portList().records[id].index != index)
            result.moved.emplace_back(id, index);
    }
    for (const auto& [name, ids] : recordsOfName)
    {
        // How many ports of this name were found; the records beyond that count have no port left.
        // It may exceed the number of records, and then the loop does not run.
        const size_t matched = seen.count(name) ? seen[name] : 0;
        for (size_t k = matched; k < ids.size(); ++k)
            result.removed.push_back(ids[k]);
    }
    // The ids were gathered name by name; sorting makes the removals go out in id order.
    std::sort(result.removed.begin(), result.removed.end());
    return result;
}

void applyMoves(const Matching& matching)
{
    for (const auto& [id, index] : matching.moved)
    {
        PortRecord& record = portList().records[id];
        logInfoLine() << "device index changed from " << record.index << " to " << index << " for "
                      << record.info.portName;
        record.index = index;
    }
}

void applyRemovals(bool inputs, const Matching& matching)
{
    if (matching.removed.empty())
        return;
    logInfo(inputs ? "Removed MIDI Input(s)" : "Removed MIDI Output(s)");
    // The moves of one direction are applied once per refresh: here when something was removed,
    // otherwise in applyAdditions.
    applyMoves(matching);
    for (int id : matching.removed)
    {
        logInfoLine() << id << " - " << portList().records[id].info.portName << " removed";
        // Posted before the erase, so the id can still be looked up while the call is made.
        Singleton<DeviceManager>::instance().postMIDIDeviceRemoved(id);
        portList().records.erase(id);
    }
}

void applyAdditions(bool inputs, const Matching& matching, const std::vector<std::string>& names)
{
    if (matching.added.empty())
    {
        if (matching.removed.empty())
            applyMoves(matching);
        return;
    }
    logInfo(inputs ? "Added MIDI Input(s)" : "Added MIDI Output(s)");
    if (matching.removed.empty())
        applyMoves(matching);
    for (int index : matching.added)
    {
        const std::string& name = names[size_t(index)];
        logInfoLine() << index << " - " << name << " added";
        // enterRecord takes this same value and then advances nextId, so it has to be read
        // beforehand to name the new port in the notice.
        const int id = portList().nextId;
        enterRecord(name, inputs, index);
        Singleton<DeviceManager>::instance().postMIDIDeviceAdded(id);
    }
}

DSPWorkerThreadPool* pool()
{
    return Singleton<DSPWorkerThreadPool>::exists() ? &Singleton<DSPWorkerThreadPool>::instance() : nullptr;
}

} // namespace

// --- Port list ---

void MIDIDriver::setBackend(std::unique_ptr<platform::MIDIBackend> midi)
{
    PortList& list = portList();
    list.backend = std::move(midi);
    list.records.clear();
    list.nextId = 0;
    list.stale = true;
}

platform::MIDIBackend* MIDIDriver::getBackend()
{
    return portList().backend.get();
}

// Outputs are entered first and so get the lower ids: from a new list, two outputs and one input
// become 0, 1 and 2. After clearDevices the numbering goes on, and the same ports would become 3,
// 4 and 5.
void MIDIDriver::enumerateDevices()
{
    PortList& list = portList();
    platform::MIDIBackend& midi = backend();
    list.stale = false;
    midi.rescan();
    const std::vector<std::string> outputs = backendNames(false);
    const std::vector<std::string> inputs = backendNames(true);
    for (size_t i = 0; i < outputs.size(); ++i)
        enterRecord(outputs[i], false, int(i));
    for (size_t i = 0; i < inputs.size(); ++i)
        enterRecord(inputs[i], true, int(i));
}

void MIDIDriver::listDeviceIds(std::vector<int>& ids)
{
    ensureEnumerated();
    for (const auto& entry : portList().records)
        ids.push_back(entry.first);
}

// The pointer leads into the record itself. Map nodes do not move, so it survives additions and
// index changes, but not the removal of that port, clearDevices or setBackend.
const MIDIPortInfo* MIDIDriver::findDevice(int id)
{
    ensureEnumerated();
    auto it = portList().records.find(id);
    return it == portList().records.end() ? nullptr : &it->second.info;
}

void MIDIDriver::refreshDevices()
{
    ensureEnumerated();
    backend().rescan();
    const std::vector<std::string> inputNames = backendNames(true);
    const std::vector<std::string> outputNames = backendNames(false);
    // Both directions are compared before either is changed, and removals are announced before
    // additions.
    const Matching inputs = match(true, inputNames);
    const Matching outputs = match(false, outputNames);
    applyRemovals(true, inputs);
    applyRemovals(false, outputs);
    applyAdditions(true, inputs, inputNames);
    applyAdditions(false, outputs, outputNames);
}

void MIDIDriver::clearDevices()
{
    portList().records.clear();
    portList().stale = true;
}

MIDIDriverPorts& MIDIDriver::ports()
{
    return portList();
}

// Does the work that the callback leaves undone: it refreshes the list when the backend reports a
// change, and logs lost input. The count is cumulative, so the difference is what gets logged: 8
// dropped with 5 reported gives 3.
void MIDIDriver::idle()
{
    PortList& list = portList();
    if (list.backend && list.backend->takePortsChanged())
        refreshDevices();
    for (MIDIDriver* driver : list.openDrivers)
    {
        const uint64_t dropped = driver->getDroppedInput();
        if (dropped == driver->reportedDrops)
            continue;
        logErrorLine() << "MIDI input " << driver->name << ": " << (dropped - driver->reportedDrops)
                       << " message(s) dropped, the input ring was full";
        driver->reportedDrops = dropped;
    }
}

void installMIDIDriver()
{
    Singleton<DeviceManager>::instance().setMIDIDriver(&MIDIDriver::ports());
}

// --- One port ---

MIDIDriver::MIDIDriver(int id) : portId(id)
{
    ensureEnumerated();
    auto it = portList().records.find(id);
    input = it != portList().records.end() && it->second.isInput;
    const char* direction = input ? "input" : "output";
    if (it != portList().records.end())
    {
        name = it->second.info.portName;
        if (input)
            port = backend().openInput(it->second.index, &MIDIDriver::inputCallback, this);
        else
            port = backend().openOutput(it->second.index);
    }
    if (!port)
    {
        logErrorLine() << "MIDIDriver: Cannot open MIDI " << direction << " interface " << id
                       << " with result:" << -1;
        throw std::runtime_error(std::string("Cannot open MIDI ") + direction);
    }
    inputRing.reset(new Entry[kInputRingSize]);
    outputRing.reset(new Entry[kOutputRingSize]);
    portList().openDrivers.insert(this);
}

MIDIDriver::~MIDIDriver()
{
    // Cleared first, so that a callback arriving from here on returns before it touches the ring.
    const bool wasRunning = running.exchange(false, std::memory_order_acq_rel);
    if (!input)
        if (DSPWorkerThreadPool* workers = pool())
            workers->removeMIDIDriver(this);
    if (wasRunning && port)
        port->reset();
    port.reset();
    portList().openDrivers.erase(this);
}

void MIDIDriver::start()
{
    if (running.load(std::memory_order_acquire))
        return;
    if (input)
    {
        const uint32_t t0 = platform::midiMilliseconds();
        const bool started = port->start();
        const uint32_t t1 = platform::midiMilliseconds();
        // The last figure is the midpoint of the call: 100 and 104 give 102. Halving the
        // difference rather than the sum avoids overflow.
        logInfoLine() << "MIDI In start " << t0 << ":" << t1 << " m:" << uint32_t(t0 + (t1 - t0) / 2);
        if (!started)
            logErrorLine() << "ERROR MidiInStart:" << -1;
    }
    else
    {
        port->start();
    }
    // Set after the port has started; input that arrives before this point is discarded by the
    // callback.
    running.store(true, std::memory_order_release);
}

void MIDIDriver::stop()
{
    // The exchange lets one caller through, so stopping twice, or before start, does nothing.
    if (!running.exchange(false, std::memory_order_acq_rel))
        return;
    port->stop();
    port->reset();
}

// Runs for each message the backend delivers and is the sole writer of inputWrite. It neither
// waits nor logs; a full ring costs the new message and raises a counter that idle() reports.
void MIDIDriver::inputCallback(void* user, uint32_t message, uint32_t milliseconds)
{
    auto* self = static_cast<MIDIDriver*>(user);
    if (!self->running.load(std::memory_order_acquire))
        return;
    if (platform::shortMessageLength(uint8_t(message)) == 0)
        return;
    const uint32_t write = self->inputWrite.load(std::memory_order_relaxed);
    // One slot stays empty, since equal indices mean an empty ring; the ring therefore holds
    // kInputRingSize - 1 messages.
    const uint32_t next = (write + 1) % kInputRingSize;
    if (next == self->inputRead.load(std::memory_order_acquire))
    {
        self->droppedInput.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Milliseconds become nanoseconds, 5 giving 5000000. Widening comes first because 32 bits
    // would overflow after about 4294 ms.
    self->inputRing[write] = Entry{message, uint64_t(milliseconds) * 1000000u};
    // The release store publishes the entry written above to the acquire load in popInput.
    self->inputWrite.store(next, std::memory_order_release);
}

// Unpacks the low three bytes: 0x643C90 gives status 0x90, data1 60 and data2 100. The slot is
// freed after the fields are copied, as the callback may then overwrite it.
bool MIDIDriver::popInput(Message& message)
{
    const uint32_t read = inputRead.load(std::memory_order_relaxed);
    if (read == inputWrite.load(std::memory_order_acquire))
        return false;
    const Entry& entry = inputRing[read];
    message.status = uint8_t(entry.message);
    message.data1 = uint8_t(entry.message >> 8) & 0x7F;
    message.data2 = uint8_t(entry.message >> 16) & 0x7F;
    message.time = entry.time;
    inputRead.store((read + 1) % kInputRingSize, std::memory_order_release);
    return true;
}

void MIDIDriver::clearInput()
{
    // The consumer only moves its own index, so the producer never sees a
    // ring emptied under it.
    inputRead.store(inputWrite.load(std::memory_order_acquire), std::memory_order_release);
}

// Takes no lock; it notes where the block's messages begin, so flushOutput can tell whether any
// were added.
void MIDIDriver::lockOutput()
{
    blockStart = outputWrite.load(std::memory_order_relaxed);
}

void MIDIDriver::queueShortMessage(uint8_t status, uint8_t data1, uint8_t data2, uint32_t frame)
{
    const uint32_t write = outputWrite.load(std::memory_order_relaxed);
    const uint32_t next = (write + 1) % kOutputRingSize;
    if (next == outputRead.load(std::memory_order_acquire))
    {
        droppedOutput.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    outputRing[write].message = uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16;
    // Here the time is a frame, unlike the input ring's nanoseconds.
    outputRing[write].time = frame;
    outputWrite.store(next, std::memory_order_release);
}

void MIDIDriver::flushOutput()
{
    if (outputWrite.load(std::memory_order_relaxed) == blockStart)
        return;
    // A pass already waiting in the pool will find these messages in the ring, so the driver is
    // not added twice.
    if (queued.exchange(true, std::memory_order_acq_rel))
        return;
    if (DSPWorkerThreadPool* workers = pool())
        workers->addMIDIDriver(this);
    else
        queued.store(false, std::memory_order_release);
}

void MIDIDriver::run()
{
    // Lowered before the write index is read, so that a flush during this pass can queue another;
    // lowering it at the end could leave newer messages waiting.
    queued.store(false, std::memory_order_release);
    uint32_t read = outputRead.load(std::memory_order_relaxed);
    const uint32_t write = outputWrite.load(std::memory_order_acquire);
    while (read != write)
    {
        const Entry& entry = outputRing[read];
        read = (read + 1) % kOutputRingSize;
        // While the driver is stopped, messages are consumed without being sent, so old ones do
        // not go out after a restart.
        if (running.load(std::memory_order_acquire) &&
            platform::shortMessageLength(uint8_t(entry.message)) != 0)
            port->sendAtFrame(entry.message, uint32_t(entry.time));
    }
    port->endBlock();
    // The slots are given back together once the batch is through; until then they count as
    // occupied for queueShortMessage.
    outputRead.store(read, std::memory_order_release);
}

} // namespace zentor
