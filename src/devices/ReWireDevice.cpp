/*
 * Runs one ReWire device as a module: it opens the device, hands it a block of MIDI and transport
 * at a time, and brings its audio, MIDI and transport changes back. The centre is driveAudio,
 * reached from process when an audio output is connected, from connectListeners when none is, and
 * from managerIdle while the module is not running. The transport record carries position, tempo
 * and loop from one block to the next; a followed sync source takes precedence in what the device
 * is told. Errors, overruns and changed bus information met while driving are left in atomics,
 * which managerIdle collects to log or act on. init must come before any driving, because it sizes
 * the buffers, channel indices and event arrays.
 */
#include "devices/ReWireDevice.h"

#include "devices/ReWireManager.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/Time.h"
#include "model/sync/SyncSourceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{

constexpr uint32_t kTicksPerQuarter = 15360;

// Reads the key "ReWireDevices.<device>.<item>". The value is preloaded with the fallback and the
// read's outcome is not checked, so callers range-check what they get.
int32_t readDeviceSetting(const std::string& device, const char* item, int32_t fallback)
{
    int32_t value = fallback;
    Prefs::readInt("ReWireDevices." + device + "." + item, &value);
    return value;
}

// Halves go up for negative positions too: 2.5 gives 3 and -2.5 gives -2, so the rounding does not
// change direction at zero as a plain cast would.
int32_t roundHalfUp(double position)
{
    return int32_t(std::floor(position + 0.5));
}

// Accepts exactly 0x80, 0x90 and so on up to 0xE0. System messages (0xF0) and values with channel
// bits set, such as 0x95, are refused, because receiveMIDIEvent ORs the channel into the low four
// bits.
bool isChannelKind(uint32_t kind)
{
    return kind >= 0x80 && kind <= 0xE0 && (kind & 0x0F) == 0;
}

} // namespace

// A nonzero keptHandle is a device that is already open; openDevice then skips the open call and
// uses it. Without info the limits keep their initial values and nameChannels does nothing.
ReWireDevice::ReWireDevice(const std::string& name, uint32_t index, const ReWireDeviceInfo* deviceInfo,
                           ReWireDeviceHandle keptHandle)
    : deviceName(name), deviceIndex(index), info(deviceInfo), handle(keptHandle)
{
    if (info)
    {
        deviceChannels = std::min<uint32_t>(info->channelCount, kReWireMaxChannels);
        eventsPerBlock = std::min<uint32_t>(info->eventsPerBlock, ReWireManager::kMaxEventsPerBlock);
    }
    setTypeId(name);
    setTypeName(name);
    setName(name);
    // A setting outside 1 to deviceChannels falls back to everything the device has: with 16
    // channels, both 0 and 40 give 16. The test for less than 1 comes first so that a negative
    // number never reaches the unsigned comparison.
    int32_t channels = readDeviceSetting(name, "AudioChannels", int32_t(deviceChannels));
    if (channels < 1 || uint32_t(channels) > deviceChannels)
        channels = int32_t(deviceChannels);
    // Unlike the audio count, a port count out of range is not clamped but becomes 0, which leaves
    // the module without MIDI channels.
    int32_t ports = readDeviceSetting(name, "MIDIChannels", 2);
    if (ports < 0 || ports > 256)
        ports = 0;
    autoLaunch = readDeviceSetting(name, "AutoLaunch", 1) == 1;
    audioOutputs = channels;
    midiPorts = ports;
    setChannelCount(ChannelDirectionOutput, ChannelKindAudio, audioOutputs);
    setChannelCount(ChannelDirectionInput, ChannelKindMIDI, midiPorts);
    setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, midiPorts);
    addText(kMIDIInfoParameter, "MIDI Info").defaultValue("No ReWire info from device yet!");
    setCapabilityFlags(TrunelFlags::SyncSource | TrunelFlags::FollowsSync);
    inputEvents.reset(new ReWireEvent[kInputEvents]);
}

ReWireDevice::~ReWireDevice()
{
    if (TrunelContext* context = getContext())
        if (SyncSourceManager* sources = context->getSyncSourceManager())
            sources->removeSource(this);
    if (ReWireManager::exists())
    {
        ReWireManager& manager = ReWireManager::instance();
        // The slot is released only while it still names this module, so a slot that has passed to
        // another instance is left alone.
        if (manager.getDevice(deviceIndex) && manager.getDevice(deviceIndex)->module == this)
            manager.releaseDevice(deviceIndex, handle);
    }
    if (opened)
    {
        closePanel();
        opened = false;
    }
    // Comes after closePanel, whose stop drives the device once more with pointers into these
    // buffers.
    freeBuffers();
}

// audioOutputIndex gets its size from audioOutputs in init, and driveAudio and process index it up
// to audioOutputs, so a larger count has to be set before init. MIDI inputs and outputs share one
// count because each port is used in both directions.
void ReWireDevice::setChannelCounts(uint32_t outputs, uint32_t ports)
{
    audioOutputs = int32_t(std::min<uint32_t>(outputs, kReWireMaxChannels));
    setChannelCount(ChannelDirectionOutput, ChannelKindAudio, audioOutputs);
    if (int32_t(ports) != getChannelCount(ChannelDirectionInput, ChannelKindMIDI))
    {
        midiPorts = int32_t(std::min<uint32_t>(ports, 256));
        setChannelCount(ChannelDirectionInput, ChannelKindMIDI, midiPorts);
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, midiPorts);
    }
}

void ReWireDevice::nameChannels()
{
    if (!info)
        return;
    for (int32_t i = 0; i < audioOutputs && uint32_t(i) < deviceChannels; ++i)
    {
        // Audio and MIDI outputs share one channel list, so the i-th audio output has to be looked
        // up to get its place there. A channel whose name cannot be read keeps the name it had.
        const int32_t at = findChannelOfKind(ChannelKindAudio, i, false, 0);
        std::string name;
        if (at >= 0 && readReWireName(info->channelNames[i], kReWireNameLength, name))
            setChannelName(ChannelDirectionOutput, at, name);
    }
}

// Makes one zeroed block for all outputs and points deviceBuffers into it: with 2 outputs and 512
// frames, output 1 starts at float 512. With no outputs, no block size or no memory, deviceBuffers
// stays empty and the loops over it do nothing. The pointers in driveInput are not set here;
// openDevice, driveAudio and postDSPInfoChanged copy them.
void ReWireDevice::allocateBuffers()
{
    freeBuffers();
    const DSPInfo* settings = getDSPInfo();
    const uint32_t frames = settings ? settings->blockSize : 0;
    if (audioOutputs <= 0 || frames == 0)
        return;
    sampleBlock.reset(new (std::nothrow) float[size_t(audioOutputs) * frames]());
    if (!sampleBlock)
        return;
    deviceBuffers.resize(size_t(audioOutputs));
    for (int32_t i = 0; i < audioOutputs; ++i)
        deviceBuffers[size_t(i)] = sampleBlock.get() + size_t(i) * frames;
}

// The pointers in driveInput are cleared along with the memory, so a later drive cannot hand the
// device a buffer that is gone.
void ReWireDevice::freeBuffers()
{
    deviceBuffers.clear();
    sampleBlock.reset();
    for (float*& buffer : driveInput.buffers)
        buffer = nullptr;
}

bool ReWireDevice::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    storeDSPInfo(settings);
    if (context)
        if (SyncSourceManager* sources = context->getSyncSourceManager())
            sources->addSource(this);
    allocateBuffers();
    if (!createChannels())
        return false;
    // Maps the n-th audio output to its index among all outputs, so the per-block connection tests
    // need no search.
    audioOutputIndex.assign(size_t(audioOutputs), -1);
    for (int32_t i = 0; i < audioOutputs; ++i)
        audioOutputIndex[size_t(i)] = findChannelOfKind(ChannelKindAudio, i, false, 0);
    // One block can bring up to eventsPerBlock events, and all of them may belong to the same
    // port, so each port gets room for the full number.
    for (int32_t port = 0; port < midiPorts; ++port)
        getMIDIOut(port).setFixedRoom(std::max<uint32_t>(eventsPerBlock, 64));
    // Stays null for a device that announces no events; driveAudio then passes a capacity of 0 and
    // reads nothing back.
    outputEvents.reset(eventsPerBlock > 0 ? new ReWireEvent[eventsPerBlock] : nullptr);
    if (handle != 0)
        opened = true;
    openDevice();
    setOwner(this);
    return true;
}

void ReWireDevice::postErrorText(const std::string& text)
{
    InstanceEvent event(InstanceEventShowError);
    event.setText(text);
    postEvent(InstanceEventShowError, event);
}

// Opens the device unless a kept handle is present, then resets the transport, starts the panel if
// wanted and reads the bus names. On failure the handle is 0, which driveAudio, stop and
// closePanel test before calling the device.
void ReWireDevice::openDevice()
{
    int32_t result = kReWireOK;
    if (!isReWireMixerOpen())
        result = kReWireNotInstalled;
    else if (handle == 0)
        result = RWM2OpenDevice(deviceIndex, &handle);
    // Both records are prepared before the result is looked at, because stop writes to them even
    // when the device did not open.
    prepareDriveInput(&driveInput, kInputEvents, inputEvents.get());
    prepareDriveOutput(&driveOutput, eventsPerBlock, outputEvents.get());
    if (result != kReWireOK || handle == 0)
    {
        // A successful result with a null handle still counts as a failure and is shown as error
        // 0.
        if (result == kReWireOK)
            result = 0;
        handle = 0;
        char text[64];
        std::snprintf(text, sizeof(text), "Failed to start %s error:%d", deviceName.c_str(), result);
        postErrorText(text);
        return;
    }
    for (size_t i = 0; i < deviceBuffers.size(); ++i)
        driveInput.buffers[i] = deviceBuffers[i];
    transport = Transport();
    // 983040 ticks are 64 quarters of 15360 ticks, or sixteen bars of 4/4.
    transport.loopEnd = 983040;
    // The panel is launched only when the query succeeds and says it is not up yet. A failed
    // launch is logged, and the device stays open and usable.
    if (autoLaunch)
    {
        uint8_t launched = 0;
        if (RWM2IsPanelAppLaunched(handle, &launched) == kReWireOK && launched == 0)
        {
            if (RWM2LaunchPanelApp(handle) == kReWireOK)
                logInfo(deviceName + " panel OK1");
            else
                logError(deviceName + " panel BAD1");
        }
    }
    readMIDIInfo();
    opened = true;
}

// Rebuilds the tables between module ports and device buses, and the text shown to the user. The
// entries are atomic because driveAudio looks them up while managerIdle may be refilling them.
// Whatever is not refilled stays 0, so an unlisted bus maps to port 0 and an unlisted port to bus
// 0.
void ReWireDevice::readMIDIInfo()
{
    for (auto& entry : portToBus)
        entry.store(0, std::memory_order_relaxed);
    for (auto& entry : busToPort)
        entry.store(0, std::memory_order_relaxed);
    std::string text;
    ReWireEventInfo eventInfo;
    prepareEventInfo(&eventInfo);
    if (handle != 0 && RWM2GetEventInfo(handle, &eventInfo) == kReWireOK)
    {
        // Ports are numbered without gaps over the buses in use: with buses 0, 3 and 7, bus 3
        // becomes port 1 and is listed as "MIDI In:2". A bus whose information cannot be read uses
        // up no port number.
        uint32_t port = 0;
        for (uint16_t bus = 0; bus < 255; ++bus)
        {
            if (!testBit(eventInfo.usedBuses, bus))
                continue;
            ReWireBusInfo busInfo;
            prepareBusInfo(&busInfo);
            if (RWM2GetEventBusInfo(handle, bus, &busInfo) != kReWireOK)
                continue;
            busToPort[bus].store(uint16_t(port), std::memory_order_relaxed);
            if (port < portToBus.size())
                portToBus[port].store(bus, std::memory_order_relaxed);
            ++port;
            std::string busName;
            if (!readReWireName(busInfo.name, sizeof(busInfo.name), busName))
                busName.clear();
            text += "----MIDI In:" + std::to_string(port) + " (ReWire Bus " + std::to_string(bus);
            if (!busName.empty())
                text += " " + busName;
            text += ")----\n";
            for (uint16_t channel = 0; channel < 16; ++channel)
            {
                ReWireEventTarget target;
                prepareEventTarget(&target, bus, channel);
                ReWireChannelInfo channelInfo;
                prepareChannelInfo(&channelInfo);
                if (RWM2GetEventChannelInfo(handle, &target, &channelInfo) != kReWireOK)
                    continue;
                std::string channelName;
                if (!readReWireName(channelInfo.name, sizeof(channelInfo.name), channelName))
                    channelName.clear();
                char number[8];
                std::snprintf(number, sizeof(number), "%2d", channel + 1);
                text += std::string("chn:") + number + " " + channelName + "\n";
            }
        }
    }
    if (Parameter* parameter = getParameter(kMIDIInfoParameter))
        if (setParameterText(parameter, text))
            fireParameterUpdate(parameter, true);
}

uint32_t ReWireDevice::getBusOfPort(uint32_t port) const
{
    return port < portToBus.size() ? portToBus[port].load(std::memory_order_relaxed) : 0;
}

uint32_t ReWireDevice::getPortOfBus(uint32_t bus) const
{
    return bus < busToPort.size() ? busToPort[bus].load(std::memory_order_relaxed) : 0;
}

// Fills the transport half of driveInput, from the followed sync source when there is one with a
// position, otherwise from the module's own transport. Positions are in ticks (2.5 quarters are
// 38400) and tempo is in thousandths of a beat per minute (120.0 is 120000).
void ReWireDevice::fillTransport(uint32_t frames)
{
    driveInput.frames = frames;
    slavedNow = getSource() != nullptr;
    bool jump = false;
    // Gaining or losing the source breaks the continuity of the position, so it is treated as a
    // jump. The change is stored as 1 for slaved and 2 for free running, for managerIdle to log.
    if (slavedNow != slavedBefore)
    {
        slavingChange.store(slavedBefore ? 2 : 1, std::memory_order_relaxed);
        jump = true;
    }
    const TimePosition* followed = slavedNow ? getPosition() : nullptr;
    if (followed)
    {
        driveInput.songPosition = int32_t(followed->ppqPos * kTicksPerQuarter);
        driveInput.tempo = followed->tempo == 0.0 ? 120000u : uint32_t(followed->tempo * 1000.0);
        const bool signature = followed->timeSigNumerator != 0 && followed->timeSigDenominator != 0;
        driveInput.numerator = signature ? uint32_t(followed->timeSigNumerator) : 4;
        driveInput.denominator = signature ? uint32_t(followed->timeSigDenominator) : 4;
        driveInput.loopStart = int32_t(followed->cycleStartPos * kTicksPerQuarter);
        driveInput.loopEnd = int32_t(followed->cycleEndPos * kTicksPerQuarter);
        driveInput.loopOn = followed->looping ? 1 : 0;
        // 0 is stopped, 1 is playing on from the last block, 2 is playing after a jump.
        driveInput.playMode = !followed->playing ? 0 : (followed->changed || jump) ? 2 : 1;
    }
    else
    {
        driveInput.songPosition = roundHalfUp(transport.position);
        driveInput.tempo = transport.tempo;
        driveInput.numerator = transport.numerator;
        driveInput.denominator = transport.denominator;
        driveInput.loopStart = transport.loopStart;
        driveInput.loopEnd = transport.loopEnd;
        driveInput.loopOn = transport.loopOn ? 1 : 0;
        driveInput.playMode = !transport.playing ? 0 : (transport.jumped || jump) ? 2 : 1;
    }
    slavedBefore = slavedNow;
}

// Drives the device for one block, then moves the transport. Events from the device go into the
// copy called next, while the advance below uses the old transport, so a tempo, loop or play event
// received now takes effect with the following block.
void ReWireDevice::driveAudio(uint32_t frames)
{
    int32_t resultPosition = roundHalfUp(transport.position);
    Transport next = transport;
    bool changed = false;
    if (handle != 0 && isReWireMixerOpen())
    {
        fillTransport(frames);
        clearBitField(driveOutput.served, kReWireMaxChannels);
        clearBitField(driveInput.requested, kReWireMaxChannels);
        // While not running no channel is requested, but the call still exchanges events and
        // transport with the device.
        if (running.load(std::memory_order_acquire))
            for (int32_t i = 0; i < audioOutputs; ++i)
                if (isChannelConnected(ChannelDirectionOutput, audioOutputIndex[size_t(i)]))
                    setBit(driveInput.requested, uint16_t(i));
        for (size_t i = 0; i < deviceBuffers.size(); ++i)
            driveInput.buffers[i] = deviceBuffers[i];
        // The records' array fields are ours: the device may have changed them.
        driveInput.events.events = inputEvents.get();
        driveInput.events.capacity = kInputEvents;
        uint32_t count = 0;
        for (int32_t port = 0; port < midiPorts && count < kInputEvents; ++port)
        {
            // A port beyond the end of the table wraps round to its beginning.
            const uint16_t bus = portToBus[size_t(port) % portToBus.size()].load(std::memory_order_relaxed);
            for (const MIDIEvent& event : readMIDIIn(port))
            {
                uint32_t kind = statusKind(event);
                const uint16_t channel = event.status & 0x0Fu;
                // A note-on with velocity 0 means note-off in MIDI, so the device gets the
                // explicit kind: status 0x93 with velocity 0 goes out as a note-off on channel 3.
                if (kind == MIDIStatus::NoteOn && (event.data2 & 0x7F) == 0)
                    kind = MIDIStatus::NoteOff;
                if (!event.isChannelMessage())
                    continue;
                // With the array full the rest of this port's events are dropped, and the outer
                // loop's condition then skips the remaining ports.
                if (count >= kInputEvents)
                    break;
                ReWireEventTarget target;
                prepareEventTarget(&target, bus, channel);
                ReWireEvent& out = inputEvents[count++];
                prepareMIDIEvent(&out, &target);
                out.frameOffset = event.frame;
                out.statusKind = uint16_t(kind);
                out.data1 = event.data1;
                out.data2 = event.data2;
            }
        }
        driveInput.events.count = count;
        driveOutput.events.events = outputEvents.get();
        driveOutput.events.capacity = outputEvents ? eventsPerBlock : 0;
        driveOutput.events.count = 0;
        // receiveMIDIEvent appends, so last block's events have to go first.
        for (int32_t port = 0; port < midiPorts; ++port)
            getMIDIOut(port).clear();
        const int32_t result = RWM2DriveAudio(handle, &driveInput, &driveOutput);
        // Returning here discards next, so the transport stays where it was. The error code waits
        // for managerIdle.
        if (result != kReWireOK)
        {
            setMode(2, false);
            driveError.store(result, std::memory_order_relaxed);
            postEvent(InstanceEventRedrawCanvas);
            return;
        }
        // The device may report more events than there was room for. The count is cut to the
        // capacity so the loop stays inside outputEvents, and the overrun is counted for
        // managerIdle.
        uint32_t received = driveOutput.events.count;
        const uint32_t capacity = outputEvents ? eventsPerBlock : 0;
        if (received > capacity)
        {
            overruns.fetch_add(1, std::memory_order_relaxed);
            received = capacity;
        }
        for (uint32_t i = 0; i < received; ++i)
        {
            const ReWireEvent& event = outputEvents[i];
            switch (event.kind)
            {
            case kReWireEventMIDI:
                receiveMIDIEvent(event);
                break;
            // The record's fields change meaning with the kind: here frameOffset is a position in
            // ticks, for a tempo event it is the tempo, and for a loop event it is the loop start.
            case kReWireEventReposition:
                resultPosition = event.frameOffset;
                changed = true;
                break;
            case kReWireEventSignature:
            {
                // The two signature numbers are single bytes at offsets 4 and 5 of the record.
                const auto* bytes = reinterpret_cast<const uint8_t*>(&event);
                next.numerator = bytes[4];
                next.denominator = bytes[5];
                break;
            }
            case kReWireEventTempo:
                next.tempo = uint32_t(event.frameOffset);
                break;
            case kReWireEventLoop:
                next.loopStart = event.frameOffset;
                next.loopEnd = event.value8;
                next.loopOn = reinterpret_cast<const uint8_t*>(&event)[12] != 0;
                break;
            case kReWireEventPlay:
                next.playing = true;
                changed = true;
                break;
            case kReWireEventStop:
                next.playing = false;
                changed = true;
                break;
            case kReWireEventInfoChanged:
                infoChanged.store(true, std::memory_order_relaxed);
                break;
            default:
                break;
            }
        }
    }
    if (transport.playing)
    {
        const DSPInfo* settings = getDSPInfo();
        const double rate = settings && settings->sampleRate > 0.0 ? settings->sampleRate : 44100.0;
        // Ticks per block are frames * 15360 * tempo / (rate * 60000). For 512 frames at 48000 Hz
        // and tempo 120000 that is 327.68, and the fraction is kept in the double so that it does
        // not add up to drift.
        const double advanced = transport.position + double(frames) * kTicksPerQuarter *
                                                         double(transport.tempo) / (rate * 60000.0);
        bool wrap = false;
        // An ordinary loop wraps once the end is reached. With the end before the start, only
        // positions from the end up to the start wrap, so playing on beyond the start is allowed;
        // with both equal there is nothing to wrap.
        if (transport.loopOn && transport.loopEnd > transport.loopStart)
            wrap = advanced >= transport.loopEnd;
        else if (transport.loopOn)
            wrap = advanced >= transport.loopEnd && advanced < transport.loopStart;
        if (wrap)
        {
            // The overshoot is carried over: in a loop from 0 to 61440, an advance to 61500.5
            // continues at 60. This replaces a position the device sent in the same block.
            resultPosition = int32_t(advanced - transport.loopEnd + transport.loopStart);
            changed = true;
        }
        else
            next.position = advanced;
    }
    // The jump mark lasts one block unless something changed again in this one.
    next.jumped = false;
    if (changed)
    {
        next.jumped = true;
        next.position = resultPosition;
    }
    transport = next;
}

// Turns a device event into a MIDI event on the port of its bus: kind 0x90 on channel 2 becomes
// status 0x92. Events for a port the module does not have, or of a kind that is not a channel
// message, are dropped, and a negative frame becomes 0.
void ReWireDevice::receiveMIDIEvent(const ReWireEvent& event)
{
    if (midiPorts <= 0)
        return;
    const uint32_t port = getPortOfBus(event.target.bus);
    if (port >= uint32_t(midiPorts))
        return;
    const uint32_t kind = event.statusKind;
    if (!isChannelKind(kind))
        return;
    MIDIEvent out;
    out.status = uint8_t(kind | (event.target.channel & 0x0F));
    out.data1 = uint8_t(event.data1);
    out.data2 = uint8_t(event.data2);
    out.frame = event.frameOffset < 0 ? 0 : event.frameOffset;
    getMIDIOut(int32_t(port)).push_back(out);
}

bool ReWireDevice::anyAudioConnected() const
{
    for (int32_t i = 0; i < audioOutputs; ++i)
        if (isChannelConnected(ChannelDirectionOutput, audioOutputIndex[size_t(i)]))
            return true;
    return false;
}

void ReWireDevice::process()
{
    const DSPInfo* settings = getDSPInfo();
    const uint32_t frames = settings ? settings->blockSize : 0;
    // Pulled, the module runs even when it joined a playing patch without a
    // start: from now on only this thread drives the device.
    if (!running.load(std::memory_order_relaxed))
        running.store(true, std::memory_order_release);
    // The mark means connectListeners has already driven this block; a second drive would advance
    // the device and the transport twice.
    if (drivenBySync)
        drivenBySync = false;
    else
        driveAudio(frames);
    for (int32_t i = 0; i < audioOutputs; ++i)
    {
        const uint16_t bit = uint16_t(i);
        const bool served = testBit(driveOutput.served, bit);
        const bool connected = isChannelConnected(ChannelDirectionOutput, audioOutputIndex[size_t(i)]);
        if (connected && served && size_t(i) < deviceBuffers.size())
            std::memcpy(getSampleOut(i), deviceBuffers[size_t(i)], size_t(frames) * sizeof(float));
        else if (testBit(hadAudio, bit) && !served)
            std::memset(getSampleOut(i), 0, size_t(frames) * sizeof(float));
        if (served)
            setBit(hadAudio, bit);
        else
            clearBit(hadAudio, bit);
    }
}

// Publishes the transport to the modules that follow this one, before driveAudio moves it, so they
// see the position at the start of the block. It then drives the device itself if no audio output
// is connected.
void ReWireDevice::connectListeners()
{
    if (!opened)
        return;
    const DSPInfo* settings = getDSPInfo();
    const uint32_t frames = settings ? settings->blockSize : 0;
    if (!running.load(std::memory_order_relaxed))
        running.store(true, std::memory_order_release);
    if (isActive())
    {
        position.samplePos = double(getCurrentStamp());
        position.ppqPos = transport.position / kTicksPerQuarter;
        position.tempo = transport.tempo / 1000.0;
        position.timeSigNumerator = transport.numerator;
        position.timeSigDenominator = transport.denominator;
        // Bar length in quarters: 6/8 gives 3, so at quarter 7.5 the bar began at 6. A denominator
        // of 0 counts as 4/4.
        const double bar =
            transport.denominator != 0 ? transport.numerator * 4.0 / transport.denominator : 4.0;
        position.barStartPos = bar > 0.0 ? std::floor(position.ppqPos / bar) * bar : 0.0;
        position.cycleStartPos = double(transport.loopStart) / kTicksPerQuarter;
        position.cycleEndPos = double(transport.loopEnd) / kTicksPerQuarter;
        position.playing = transport.playing ? 1 : 0;
        position.looping = transport.loopOn ? 1 : 0;
        position.changed = transport.jumped ? 1 : 0;
        double seconds = 0.0;
        getTimeSeconds(&seconds);
        position.nanoSeconds = seconds * 1e9;
        position.update(int(frames), settings ? settings->sampleRate : 44100.0, getName());
        SyncSource::connectListeners();
    }
    if (anyAudioConnected())
        return;
    clearBuffers(ChannelDirectionOutput, ChannelKindAudio);
    driveAudio(frames);
    drivenBySync = true;
}

// Each exchange empties its slot, so a report is made once; of several errors between two calls
// only the last is logged.
void ReWireDevice::managerIdle()
{
    if (const int32_t error = driveError.exchange(0, std::memory_order_relaxed))
        logErrorLine() << deviceName << " ReWire Error:" << error;
    if (const uint32_t count = overruns.exchange(0, std::memory_order_relaxed))
        logErrorLine() << deviceName << ": " << count
                       << " block(s) with more events than the device announced, the rest dropped";
    if (const int32_t change = slavingChange.exchange(0, std::memory_order_relaxed))
        logInfo("ReWire slaving changed on: " + getName() +
                (change == 2 ? " Now free running" : " Now slaved"));
    // Rereading the buses builds text and updates a parameter, so driveAudio only sets the flag
    // and leaves that work to this call.
    if (infoChanged.exchange(false, std::memory_order_relaxed))
        readMIDIInfo();
    // Keeps an open device driven while the module is not running, so a Play event from it can
    // still arrive. The running flag keeps this call away once process or connectListeners has
    // taken over.
    if (opened && !running.load(std::memory_order_acquire))
        driveAudio(getDSPInfo() ? getDSPInfo()->blockSize : 0);
}

void ReWireDevice::start()
{
    Trunel::start();
    running.store(true, std::memory_order_release);
    transport.playing = true;
}

// Drives the device one last time with play mode 0, no requested channels and no events, so that
// it learns of the stop. If that call fails, running stays set and managerIdle does not start
// driving the device.
void ReWireDevice::stop()
{
    Trunel::stop();
    logInfo("Stopping ReWire device " + deviceName);
    clearBitField(driveOutput.served, kReWireMaxChannels);
    clearBitField(driveInput.requested, kReWireMaxChannels);
    transport.playing = false;
    transport.jumped = true;
    driveInput.events.count = 0;
    driveOutput.events.count = 0;
    // The frame count is still 0 if the device was never driven, so the block size stands in.
    if (driveInput.frames == 0)
        driveInput.frames = getDSPInfo() ? getDSPInfo()->blockSize : 0;
    driveInput.playMode = 0;
    if (handle == 0 || !isReWireMixerOpen())
    {
        running.store(false, std::memory_order_release);
        return;
    }
    const int32_t result = RWM2DriveAudio(handle, &driveInput, &driveOutput);
    if (result == kReWireOK)
        running.store(false, std::memory_order_release);
    else
        logErrorLine() << deviceName << " stop ReWire Error:" << result;
}

void ReWireDevice::preDSPInfoChanged()
{
    freeBuffers();
}

void ReWireDevice::postDSPInfoChanged()
{
    allocateBuffers();
    // stop passes driveInput to the device without refreshing these pointers, so they have to be
    // current between blocks as well.
    for (size_t i = 0; i < deviceBuffers.size(); ++i)
        driveInput.buffers[i] = deviceBuffers[i];
}

// Clearing opened first keeps connectListeners and managerIdle from driving the device again after
// the stop.
void ReWireDevice::closePanel()
{
    opened = false;
    stop();
    // The panel is quit only with auto-launch on, whether or not this module started it. A panel
    // that is not up counts as success.
    if (!autoLaunch || handle == 0 || !isReWireMixerOpen())
        return;
    uint8_t launched = 0;
    int32_t result = RWM2IsPanelAppLaunched(handle, &launched);
    if (result == kReWireOK && launched != 0)
        result = RWM2QuitPanelApp(handle);
    if (result != kReWireOK)
        logErrorLine() << deviceName << " Close Panel on dtor failure:" << result;
    else
        logInfo(deviceName + " Close Panel on dtor success");
}

} // namespace zentor
