// The 16 entry points a mixer calls, and the library's process-wide state
// behind them. The drive entry point runs on the mixer's audio thread, the
// others on its main thread. The one device object is made and deleted on
// the main thread; a drive holds it through a count the main thread waits
// on before it deletes or replaces the object, so a drive never sees it
// go. State read on both threads is atomic; what only the drive keeps
// (the frame count, the requested channels) the main thread resets through
// a flag the next drive takes.

#include "rewire_device/DeviceLog.h"
#include "rewire_device/DeviceRecords.h"
#include "rewire_device/DeviceSettings.h"
#include "rewire_device/TrunelDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace zentor::rewire
{

namespace
{

constexpr size_t kMixerEventCapacity = 8192;
constexpr int kDefaultChannels = 16;

struct LibraryState
{
    // Null while there is no device. A replacement goes through retireDevice and then makeDevice,
    // so a drive in between finds null and renders nothing.
    std::atomic<TrunelDevice*> device{nullptr};
    std::atomic<int> drivesInside{0};
    std::atomic<int> sampleRate{0};
    int maxBlockSize = 0;
    // The pair RWDEFSetAudioInfo last acted on, kept apart from the current values so that a
    // repeat of the same pair leaves the device alone.
    int lastSampleRate = 0;
    int lastBlockSize = 0;
    std::atomic<int> channelCount{TrunelDevice::kMaxChannels};
    // -1 means no setting has been taken yet; 0 is a real answer and offers the mixer no buses.
    int midiPorts = -1;
    bool requested[TrunelDevice::kMaxChannels] = {};
    std::atomic<bool> anyRequested{false};
    bool lastAnyRequested = false;
    // Gates rendering apart from the pointer: makeDevice sets it after publishing the device,
    // RWDEFIdle clears it before retiring one.
    std::atomic<bool> running{false};
    // Drive only; the main thread asks for a reset with resetDrive.
    int64_t framesDriven = 0;
    std::atomic<bool> resetDrive{false};
    int lastPlayMode = 0;
    std::atomic<bool> targetsWithdrawn{false};
    std::atomic<bool> targetsNoticePending{true};
    // -1 until the mixer asks for event info, then 1 if it last asked while targets were on offer,
    // 0 if they were withdrawn.
    std::atomic<int> eventInfoState{-1};
    std::atomic<bool> workaround{false};
    EventList midiIn{kMixerEventCapacity};
    EventList midiOut{kMixerEventCapacity};
    DeviceTime transport;
    bool transportReset = false;
    std::atomic<uint64_t> eventsDropped{0};
    uint64_t eventsDroppedLogged = 0;
};

LibraryState& state()
{
    static LibraryState library;
    return library;
}

// Main thread: takes the device away and waits until no drive holds it.
void retireDevice()
{
    LibraryState& library = state();
    // The pointer goes null before the count is read, while a drive raises the count before it
    // reads the pointer. In the single sequentially consistent order either the drive sees null or
    // this loop sees its count, so the delete can't run under a drive. Weaker ordering on either
    // side would break that.
    TrunelDevice* old = library.device.exchange(nullptr, std::memory_order_seq_cst);
    while (library.drivesInside.load(std::memory_order_seq_cst) != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    delete old;
}

// Expects no current device: the store would overwrite an old pointer without deleting the object,
// so callers check for null or call retireDevice first. init runs before the store, so a drive
// can't meet a half-built device.
void makeDevice(int sampleRate, int blockSize)
{
    LibraryState& library = state();
    auto* device = new TrunelDevice(sampleRate, blockSize, library.channelCount.load());
    device->init();
    library.device.store(device, std::memory_order_seq_cst);
    library.running.store(true);
}

void copyName(char* destination, const char* text)
{
    // strncpy writes no terminator when the text fills the room, so the next line sets the last
    // byte. The destination must hold kNameLength bytes.
    std::strncpy(destination, text, kNameLength - 1);
    destination[kNameLength - 1] = '\0';
}

LinkMIDIEvent reWireToLinkMIDIEvent(const ReWireEvent& event, int frames)
{
    LinkMIDIEvent link{};
    // Capped to fit the one-byte port: bus 300 becomes 254, where a bare cast would give 44.
    link.port = static_cast<uint8_t>(std::min<int>(event.target.bus, 254));
    const uint16_t kind = event.kind;
    // Channel messages carry kind and channel in one byte: kind 0x90 on channel 3 becomes 0x93.
    // Other kinds keep their low byte and lose the channel.
    link.status = kind >= 0x80 && kind <= 0xE0
                      ? static_cast<uint8_t>((kind & 0xF0) | (event.target.channel & 0x0F))
                      : static_cast<uint8_t>(kind & 0xFF);
    link.data1 = static_cast<uint8_t>(event.data1 & 0xFF);
    link.data2 = static_cast<uint8_t>(event.data2 & 0xFF);
    // Keeps the offset inside the block: with 64 frames, 70 becomes 63 and -2 becomes 0. The inner
    // max holds the upper bound at 0 for an empty block, since clamp needs bounds in order.
    link.frameOffset = std::clamp(event.frameOffset, 0, std::max(frames - 1, 0));
    link.aux = 0;
    return link;
}

// Undoes reWireToLinkMIDIEvent for channel messages: 0x93 gives kind 0x90 on channel 3. A system
// message such as 0xF8 goes out as kind 0. The caller sets event.type.
void linkToReWireMIDIEvent(const LinkMIDIEvent& link, ReWireEvent& event)
{
    event.target.bus = link.port < 128 ? link.port : 254;
    event.target.channel = link.status & 0x0F;
    const uint16_t kind = link.status & 0xF0;
    event.kind = kind >= 0x80 && kind <= 0xE0 ? kind : 0;
    event.data1 = link.data1;
    event.data2 = link.data2;
    event.frameOffset = link.frameOffset < 0 ? 0 : link.frameOffset;
}

void readDriveTransport(const DriveAudioInput& input, DeviceTime& transport, int frames)
{
    LibraryState& library = state();
    // Positions arrive in 1/15360 of a quarter note and tempo in thousandths: 46080 becomes 3.0, a
    // tempo of 120000 becomes 120.0.
    transport.ppqPos = input.songPosition / 15360.0;
    transport.cycleStartPos = input.loopStart / 15360.0;
    transport.cycleEndPos = input.loopEnd / 15360.0;
    transport.tempo = input.tempo * 0.001;
    transport.timeSigNumerator = input.timeSigNumerator;
    transport.timeSigDenominator = input.timeSigDenominator;
    transport.looping = input.loopOn;
    transport.changed = 0;
    // Mode 2 reports a change even when the previous block was in mode 2 as well. A mode other
    // than 0, 1 or 2 leaves playing as it was.
    if (input.playMode == 0)
        transport.playing = 0;
    else if (input.playMode == 1)
        transport.playing = 1;
    else if (input.playMode == 2)
    {
        transport.playing = 1;
        transport.changed = 1;
    }
    if (input.playMode != library.lastPlayMode)
        transport.changed = 1;
    library.lastPlayMode = input.playMode;
    const int sampleRate = library.sampleRate.load(std::memory_order_relaxed);
    transport.sampleRate = sampleRate;
    // The count at the start of this block, since the drive adds the block's frames after this
    // call. It runs on steadily and doesn't follow the song position when the mixer jumps or
    // loops.
    transport.samplePos = static_cast<double>(library.framesDriven);
    transport.nanoSeconds = 0;
    transport.samplesToNextClock = 0;
    // Bar length in quarter notes: 6/8 gives 4.0 * 6 / 8 = 3.0, so position 7.5 lies in the bar
    // starting at 6.0 and position -1.0 in the one at -3.0. A zero denominator falls back to 4.0.
    const double bar =
        input.timeSigDenominator > 0 ? 4.0 * input.timeSigNumerator / input.timeSigDenominator : 4.0;
    // At or before the position, also when it is negative.
    transport.barStartPos = bar > 0 ? std::floor(transport.ppqPos / bar) * bar : 0.0;
    if (!transport.update(frames, sampleRate))
        deviceLog().postf('E', "Trunel ReWire Device: inconsistent transport at %f, reset",
                          input.songPosition / 15360.0);
}

} // namespace

} // namespace zentor::rewire

using namespace zentor::rewire;

// Prepares the state but makes no device; that waits for a launch or the first audio request. A
// null record leaves rate and block size at 0 until RWDEFSetAudioInfo brings them. Returns 1 even
// when the log can't be opened.
int32_t RWDEFOpenDevice(const OpenRecord* record)
{
    LibraryState& library = state();
    library.sampleRate.store(record != nullptr ? record->sampleRate : 0);
    library.maxBlockSize = record != nullptr ? record->maxBlockSize : 0;
    library.resetDrive.store(true, std::memory_order_release);
    deviceLog().open(deviceLogFolder() + "Zentor Trunel Device.log");
    deviceLog().writef('I', "OpenDevice(sr:%d, bs:%d)", library.sampleRate.load(), library.maxBlockSize);
    // Kept for later opens once taken. -1 counts as unset: the prefixed name is tried first, then
    // the bare one, then the default of 1. A setting of 100 is cut to 64.
    if (library.midiPorts == -1)
    {
        int32_t ports = readSettingInt("ReWireDevice.ReWireMIDIPorts");
        if (ports == -1)
            ports = readSettingInt("ReWireMIDIPorts");
        if (ports == -1)
            ports = 1;
        if (ports >= 0)
            library.midiPorts = std::min(ports, 64);
        deviceLog().writef('I', "OpenDevice, will use %d MIDI ports", std::max(library.midiPorts, 0));
    }
    // Both sides of the comparison in RWDEFIdle are cleared together, or a leftover difference
    // would pass for a new start or stop request.
    library.anyRequested.store(false);
    library.lastAnyRequested = false;
    library.targetsNoticePending.store(true);
    library.targetsWithdrawn.store(false);
    library.eventInfoState.store(-1);
    library.running.store(false);
    library.workaround.store(readSettingInt("ReWireDevice.PTFix") == 1);
    if (library.workaround.load())
        deviceLog().write('I', "PT Workaround enabled");
    return 1;
}

void RWDEFCloseDevice()
{
    if (state().device.load() != nullptr)
    {
        deviceLog().write('I', "Closing Device");
        // Comes before the log closes, so that messages posted by the drives it waits for can
        // still be written out by DeviceLog::close.
        retireDevice();
    }
    deviceLog().close();
}

void RWDEFGetDeviceNameAndVersion(int32_t* version, char* name)
{
    if (version != nullptr)
        *version = 1000000;
    if (name != nullptr)
        copyName(name, "Zentor Trunel Device");
}

void RWDEFGetDeviceInfo(DeviceInfoRecord* record)
{
    if (record == nullptr)
        return;
    LibraryState& library = state();
    record->version = 1000000;
    copyName(record->name, "Zentor Trunel Device");
    int32_t channels = readSettingInt("ReWireDevice.ReWireChannels");
    // An unset value gives 16 and others are forced into range, so 0 becomes 1. The result is
    // stored because makeDevice hands it to the device and the drive loops over it.
    channels = channels == -1 ? kDefaultChannels : std::clamp(channels, 1, TrunelDevice::kMaxChannels);
    library.channelCount.store(channels);
    record->channelCount = channels;
    for (int j = 0; j < channels; ++j)
    {
        std::snprintf(record->channelNames[j], kNameLength, "Trunel %2d", j + 1);
        setBitInField(record->channelAvailable, j);
    }
    int32_t stereo = readSettingInt("ReWireDevice.ReWireStereoChannels");
    if (stereo == -1)
        stereo = readSettingInt("ReWireStereoChannels");
    // Pairing is on when unset. The integer division leaves an odd last channel out: 5 channels
    // give 2 pairs.
    if (stereo == -1 || stereo == 1)
        setBitRangeInField(record->stereoPairs, 0, channels / 2);
    record->maxBlockSize = 512;
}

void RWDEFGetEventInfo(EventInfoRecord* record)
{
    LibraryState& library = state();
    const bool withdrawn = library.targetsWithdrawn.load();
    // Stored before the null check, so a call without a record also counts as the mixer having
    // asked.
    library.eventInfoState.store(withdrawn ? 0 : 1);
    if (record == nullptr || withdrawn || library.midiPorts < 1)
        return;
    setBitRangeInField(record->usedBuses, 0, library.midiPorts);
}

void RWDEFGetEventBusInfo(uint16_t bus, BusInfoRecord* record)
{
    LibraryState& library = state();
    // Buses count from 0: with 4 ports, 0 to 3 are answered and named Bus 1 to Bus 4. Otherwise
    // the record stays untouched.
    if (record == nullptr || library.targetsWithdrawn.load() || library.midiPorts < 1 ||
        bus >= library.midiPorts)
        return;
    record->usedChannels |= 0xFFFFu;
    std::snprintf(record->name, kNameLength, "Bus %d", bus + 1);
}

void RWDEFGetEventChannelInfo(const EventTarget* target, ChannelInfoRecord* record)
{
    if (target == nullptr || record == nullptr)
        return;
    setBitRangeInField(record->controllers, 0, 128);
    std::snprintf(record->name, kNameLength, "Bus:%d Chn:%d", target->bus + 1, target->channel + 1);
}

void RWDEFGetEventControllerInfo(const EventTarget*, uint16_t, void*) {}

void RWDEFGetEventNoteInfo(const EventTarget*, uint16_t, NoteInfoRecord* record)
{
    if (record != nullptr)
        record->flag = 1;
}

void RWDEFSetAudioInfo(const AudioInfoRecord* record)
{
    if (record == nullptr)
        return;
    LibraryState& library = state();
    const int sampleRate = record->sampleRate;
    // Stored before the comparison below, so a device made later by a launch or by RWDEFIdle gets
    // the newest values.
    library.sampleRate.store(sampleRate);
    library.maxBlockSize = record->maxBlockSize;
    deviceLog().writef('I', "Set Audio Info(sr:%d, bs:%d)", sampleRate, library.maxBlockSize);
    if (sampleRate == library.lastSampleRate && library.maxBlockSize == library.lastBlockSize)
        return;
    deviceLog().write('I', "detected samplerate or buffersize change");
    // The device receives rate and block size when it is constructed, so a change means a new
    // object. Without a device the values simply wait.
    if (library.device.load() != nullptr)
    {
        deviceLog().write('I', "Set Audio Info and device was started!!");
        retireDevice();
        makeDevice(sampleRate, library.maxBlockSize);
    }
    library.lastSampleRate = sampleRate;
    library.lastBlockSize = library.maxBlockSize;
}

int32_t RWDEFLaunchPanelApp()
{
    LibraryState& library = state();
    deviceLog().write('I', "Launch App");
    // A launch can come before any audio request, so the device may have to be made here.
    // RWDEFIdle then finds it and makes no second one.
    if (library.device.load() == nullptr)
        makeDevice(library.sampleRate.load(), library.maxBlockSize);
    return library.device.load()->launchHost() ? 1 : 200;
}

int32_t RWDEFIsPanelAppLaunched()
{
    TrunelDevice* device = state().device.load();
    return device != nullptr && device->isLaunched() ? 1 : 0;
}

int32_t RWDEFQuitPanelApp()
{
    LibraryState& library = state();
    if (TrunelDevice* device = library.device.load())
    {
        // The device is asked to quit but not deleted here, so it stays available to drives.
        device->quitRequested();
        if (library.workaround.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 1;
}

int32_t RWDEFIsCloseOK()
{
    return 1;
}

void RWDEFIdle()
{
    LibraryState& library = state();
    deviceLog().writePosted();
    const uint64_t dropped = library.eventsDropped.load(std::memory_order_relaxed);
    // Logs the increase since the last report: a total going from 5 to 12 is written as 7.
    if (dropped != library.eventsDroppedLogged)
    {
        deviceLog().writef('E', "events to the mixer dropped, its event array was full: %llu",
                           static_cast<unsigned long long>(dropped - library.eventsDroppedLogged));
        library.eventsDroppedLogged = dropped;
    }
    const bool any = library.anyRequested.load();
    // Acts on a change of the request, not on its value, so a device made by a launch isn't
    // retired here until requests have come and gone.
    if (any != library.lastAnyRequested)
    {
        if (any)
        {
            deviceLog().write('I', "Idle() just detected new start req");
            if (library.device.load() == nullptr)
                makeDevice(library.sampleRate.load(), library.maxBlockSize);
        }
        else
        {
            // Cleared first, so a drive that still gets hold of the device skips rendering while
            // retireDevice waits.
            library.running.store(false);
            deviceLog().write('I', "Idle() just detected new stop req");
            retireDevice();
        }
        library.lastAnyRequested = any;
    }
    if (TrunelDevice* device = library.device.load())
        device->idle();
}

// Handles one block: transport and events in, audio if possible, then events and notices out. When
// channels are first requested without a device, the drive just raises anyRequested; no channel is
// marked as served until RWDEFIdle has made the device.
void RWDEFDriveAudio(const DriveAudioInput* input, DriveAudioOutput* output)
{
    if (input == nullptr || output == nullptr)
        return;
    LibraryState& library = state();
    if (library.resetDrive.exchange(false, std::memory_order_acquire))
    {
        library.framesDriven = 0;
        for (bool& flag : library.requested)
            flag = false;
    }
    if (!library.transportReset)
    {
        library.transport.reset();
        library.transportReset = true;
    }
    // Emptied for each block, or events of the previous one would be played or returned twice.
    library.midiIn.clear();
    library.midiOut.clear();
    const int frames = input->framesToRender;
    readDriveTransport(*input, library.transport, frames);
    for (int i = 0; i < input->eventCount && input->events != nullptr; ++i)
        if (input->events[i].type == kEventTypeMIDI)
            library.midiIn.push(reWireToLinkMIDIEvent(input->events[i], frames));
    library.framesDriven += frames;

    const int channels = library.channelCount.load(std::memory_order_relaxed);
    bool any = false;
    for (int i = 0; i < channels; ++i)
    {
        library.requested[i] = isBitInFieldSet(input->requestedChannels, i);
        any = any || library.requested[i];
    }
    library.anyRequested.store(any, std::memory_order_release);

    // Must come before the load below; the other way round, retireDevice could read 0 and delete
    // the object between the two steps.
    library.drivesInside.fetch_add(1, std::memory_order_seq_cst);
    TrunelDevice* device = library.device.load(std::memory_order_seq_cst);
    if (any && library.running.load() && device != nullptr)
    {
        device->driveAudio(nullptr, const_cast<float**>(input->buffers), frames, library.midiIn,
                           library.midiOut, library.transport, library.requested);
        for (int i = 0; i < channels; ++i)
            if (library.requested[i])
                setBitInField(output->servedChannels, i);
    }

    // A missing array or a negative capacity counts as 0, so append counts events as dropped
    // instead of writing them.
    const int capacity = output->events != nullptr ? std::max(output->eventCapacity, 0) : 0;
    auto append = [&](ReWireEvent event)
    {
        if (output->eventCount >= capacity)
        {
            library.eventsDropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        output->events[output->eventCount++] = event;
    };
    for (size_t i = 0; i < library.midiOut.size(); ++i)
    {
        ReWireEvent event{};
        event.type = kEventTypeMIDI;
        linkToReWireMIDIEvent(library.midiOut[i], event);
        append(event);
    }
    ReWireEvent notice{};
    notice.type = kEventTypeTargetsChanged;
    // Announces the targets once, when audio is requested and the host is there, unless the mixer
    // has already asked. The withdrawn flag is cleared before the notice goes out, so that the
    // query it prompts finds the buses.
    if (library.targetsNoticePending.load() && any && library.eventInfoState.load() != 1 &&
        device != nullptr && !device->isHostAbsent())
    {
        library.targetsWithdrawn.store(false);
        deviceLog().postf('I', "first audio call, notify host of available targets");
        append(notice);
        library.targetsNoticePending.store(false);
    }
    // With the workaround on, a vanished host withdraws the targets once. Setting the pending flag
    // again rearms the block above: when the mixer then asks, eventInfoState becomes 0, and the
    // host's return brings a new announcement.
    if (library.workaround.load() && device != nullptr && device->isHostAbsent() &&
        library.eventInfoState.load() != 0 && !library.targetsWithdrawn.load())
    {
        deviceLog().postf('I', "first audio call2, notify host of no more targets");
        append(notice);
        library.targetsWithdrawn.store(true);
        library.targetsNoticePending.store(true);
    }
    // Lowered last, because the notices above still call isHostAbsent on the device.
    library.drivesInside.fetch_sub(1, std::memory_order_seq_cst);
}
