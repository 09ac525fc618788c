/*
 * Opens the link library's mixer, lists its devices and looks after every device that no module
 * holds. Each device has a record with the same index as its entry in the library's list; a device
 * handle belongs either to that record or to the module that claimed it. The idle call lets the
 * library work, then passes on to each module or drives the unclaimed open devices itself. On
 * close, the handles still kept in records are closed first, then the mixer, which may have to
 * wait for the library's consent while idling goes on. The hooks supply error display, waiting and
 * the slave-mode answer.
 */
#include "devices/ReWireManager.h"

#include "devices/ReWireDevice.h"
#include "foundation/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

namespace zentor
{

namespace
{

// Carries a failure inside enumerateDevices to its own catch block, which closes the mixer and
// passes the exception on to init.
struct MixerFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A record the library filled is used only when its name ends inside its
// field and its counts fit the arrays they size.
const char* refusalOf(const ReWireDeviceInfo& info)
{
    // Returns null for a usable record, otherwise the reason for the log. The limits themselves
    // are allowed: 256 channels pass, 257 don't.
    std::string name;
    if (!readReWireName(info.name, sizeof(info.name), name))
        return "name without its end";
    if (info.channelCount > uint32_t(kReWireMaxChannels))
        return "channel count above 256";
    if (info.eventsPerBlock > ReWireManager::kMaxEventsPerBlock)
        return "events per block above 4096";
    return nullptr;
}

} // namespace

ReWireManager::ReWireManager() = default;

ReWireManager::~ReWireManager()
{
    // Does nothing if close has already run. Otherwise it may call the hooks, so whatever they
    // refer to must still exist here.
    close();
    records.clear();
}

void ReWireManager::setHooks(Hooks newHooks)
{
    hooks = std::move(newHooks);
}

void ReWireManager::showError(const std::string& text, bool quiet)
{
    // Without a hook a quiet message is dropped here, so callers that want a trace of it must log
    // it themselves, as openMixer does.
    if (hooks.showError)
        hooks.showError(text, quiet);
    else if (!quiet)
        logError("E:0x " + text);
}

void ReWireManager::wait(uint32_t ms)
{
    if (hooks.wait)
        hooks.wait(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ReWireManager::inSlaveMode()
{
    return hooks.slaveMode && hooks.slaveMode();
}

void ReWireManager::init(uint32_t rate, uint32_t block)
{
    sampleRate = rate;
    blockSize = block;
    logInfo("ReWireManager::init() in");
    deviceCount = 0;
    records.clear();
    deviceInfo.reset();
    idleOutputEvents.reset();
    idleEventCapacity = 0;
    // Lets the next close do its work again after an earlier one.
    closed = false;
    logInfo("ReWireManager Starting ReWire!");
    try
    {
        // A failure ends here: enumerateDevices has closed the mixer before it throws, so the
        // program carries on with no devices.
        enumerateDevices();
    }
    catch (const std::exception&)
    {
        logError("ReWireManager MixerStartup failed!");
    }
    logInfo("ReWireManager::init() out");
}

// Returning false is an ordinary outcome, not an exception: enumerateDevices then simply leaves
// the device list empty. Only the default case shows a non-quiet error; a library that is not
// installed or too old is just logged.
bool ReWireManager::openMixer()
{
    ReWireOpenInfo info;
    prepareOpenInfo(&info, sampleRate, blockSize);
    const int32_t result = RWM2Open(&info);
    if (result == kReWireOK)
    {
        open = true;
        return true;
    }
    char text[128];
    switch (result)
    {
    case kReWireOtherMixer:
        // In slave mode another running mixer is not reported at all.
        if (!inSlaveMode())
        {
            logInfo("Another ReWire Mixer application is already running");
            showError("Another ReWire Mixer application is already running", true);
        }
        break;
    case kReWireNotInstalled:
        logError("ReWire not installed");
        break;
    case kReWireUpdateRequired:
        logError("ReWire shared component update required");
        break;
    case kReWireOpenRefused:
        std::snprintf(text, sizeof(text), "Unable to open ReWire subsystem, error: %d", result);
        logError(text);
        break;
    default:
        std::snprintf(text, sizeof(text), "Unable to open ReWire subsystem, error: %d", result);
        logError(text);
        showError(text, false);
        break;
    }
    return false;
}

void ReWireManager::enumerateDevices()
{
    if (!openMixer())
        return;
    try
    {
        uint32_t count = 0;
        const int32_t result = RWM2GetDeviceCount(&count);
        if (result != kReWireOK)
            throw MixerFailure("device count");
        logInfo("Enumeration ReWire Devices:");
        // Checked before the count sizes an allocation; each ReWireDeviceInfo takes 8288 bytes.
        if (count > kMaxDevices)
        {
            logErrorLine() << "ReWire device count " << count << " refused (at most " << kMaxDevices << ")";
            throw MixerFailure("device count");
        }
        // The mixer stays open with no devices, so guiIdle still calls the library and close still
        // has a mixer to shut.
        if (count == 0)
            return;
        deviceInfo.reset(new ReWireDeviceInfo[count]);
        for (uint32_t index = 0; index < count; ++index)
        {
            prepareDeviceInfo(&deviceInfo[index]);
            if (RWM2GetDeviceInfo(index, &deviceInfo[index]) != kReWireOK)
            {
                logError("Failed to get information about ReWire device!");
                throw MixerFailure("device information");
            }
        }
        uint32_t largest = 0;
        for (uint32_t index = 0; index < count; ++index)
        {
            ReWireDeviceInfo& info = deviceInfo[index];
            logInfo(std::string(79, '-'));
            auto record = std::make_unique<ReWireDeviceRecord>();
            if (const char* refusal = refusalOf(info))
            {
                logErrorLine() << "ReWire device " << index << " refused: " << refusal;
                // A refused device keeps a record under a made-up name, because skipping it would
                // shift the index of every device after it. Being neither offered nor free, it is
                // still visible by index.
                record->name = "ReWire device " + std::to_string(index);
                record->offered = false;
                record->free = false;
                // Nothing reads past the arrays the record sizes.
                info.name[sizeof(info.name) - 1] = 0;
                info.channelCount = 0;
                info.eventsPerBlock = 0;
                records.push_back(std::move(record));
                continue;
            }
            readReWireName(info.name, sizeof(info.name), record->name);
            // Forces an end into every channel name, all 256 and not just those in use. A name
            // that fills its 32 bytes loses its last character; shorter ones are unchanged.
            for (char(&channel)[kReWireNameLength] : info.channelNames)
                channel[kReWireNameLength - 1] = 0;
            logInfo("Name:" + record->name);
            logInfo("Channels:" + std::to_string(info.channelCount));
            if (info.eventsPerBlock > largest)
                largest = info.eventsPerBlock;
            // The program's own device stays in the list so that the indexes hold, but
            // isDeviceOffered answers false for it.
            if (record->name == kOwnDeviceName)
                record->offered = false;
            records.push_back(std::move(record));
        }
        // Set only when every record is complete. Until then the lookups find nothing and guiIdle
        // visits no device, even if closeMixer has to wait after a failure half way.
        deviceCount = count;
        // One buffer serves all idle drives in turn, so it has the size of the largest request:
        // devices asking for 100, 500 and 20 events share 500.
        if (largest > 0)
        {
            idleOutputEvents.reset(new ReWireEvent[largest]);
            idleEventCapacity = largest;
        }
    }
    catch (const std::exception&)
    {
        logError("mixerStartup error! closing");
        closeMixer();
        throw;
    }
}

// The pointer leads into the manager's own array and becomes invalid when closeMixer or a new init
// frees it.
const ReWireDeviceInfo* ReWireManager::getDeviceInfo(uint32_t index) const
{
    return index < deviceCount && deviceInfo ? &deviceInfo[index] : nullptr;
}

const ReWireDeviceRecord* ReWireManager::getDevice(uint32_t index) const
{
    return index < records.size() && index < deviceCount ? records[index].get() : nullptr;
}

bool ReWireManager::isDeviceFree(uint32_t index) const
{
    const ReWireDeviceRecord* record = getDevice(index);
    return record && record->free;
}

bool ReWireManager::isDeviceOffered(uint32_t index) const
{
    const ReWireDeviceRecord* record = getDevice(index);
    return record && record->offered;
}

// 0 stands for an unknown index as well as for a device whose handle the manager doesn't hold.
ReWireDeviceHandle ReWireManager::getDeviceContext(uint32_t index) const
{
    const ReWireDeviceRecord* record = getDevice(index);
    return record ? record->handle : 0;
}

int ReWireManager::getDeviceChannelCount(uint32_t index) const
{
    const ReWireDeviceInfo* info = getDeviceInfo(index);
    return info ? int(info->channelCount) : 0;
}

// The record doesn't own the module, and guiIdle calls through this pointer, so it must be
// cleared, here with null or by releaseDevice, before the module is destroyed.
void ReWireManager::setDeviceModule(uint32_t index, ReWireDevice* module)
{
    if (index < deviceCount && index < records.size())
        records[index]->module = module;
}

// With the handle at 0, guiIdle no longer drives the device itself and close no longer closes it;
// both are now the module's task.
void ReWireManager::claimDevice(uint32_t index)
{
    if (index < deviceCount && index < records.size())
    {
        records[index]->free = false;
        // The module owns the handle now.
        records[index]->handle = 0;
    }
}

// The counterpart of claimDevice. A non-zero handle gives a still open device back to the manager,
// which drives it when idle and closes it in close; 0 says that no open device is left.
void ReWireManager::releaseDevice(uint32_t index, ReWireDeviceHandle handle)
{
    if (index >= deviceCount || index >= records.size())
        return;
    ReWireDeviceRecord& record = *records[index];
    record.module = nullptr;
    record.free = true;
    record.handle = handle;
}

void ReWireManager::guiIdle(double)
{
    if (!open)
        return;
    // When the library's own idle call fails, no device is driven in this round.
    const int32_t result = RWM2Idle();
    if (result != kReWireOK)
    {
        logErrorLine() << "RWMIdle:" << result;
        return;
    }
    for (uint32_t index = 0; index < deviceCount && index < records.size(); ++index)
    {
        ReWireDeviceRecord& record = *records[index];
        if (record.module)
            record.module->managerIdle();
        else if (record.handle != 0)
        {
            // Prepared afresh for each device, which empties the event list and requests no audio
            // channel. The device gets a stopped transport with fixed tempo and signature.
            prepareDriveInput(&idleInput, 2, idleInputEvents);
            idleInput.frames = blockSize;
            idleInput.playMode = 0;
            idleInput.tempo = 120000;
            idleInput.numerator = 4;
            idleInput.denominator = 4;
            // Never more than the shared buffer holds. If no device asked for events, the buffer
            // is null and the capacity 0.
            const uint32_t capacity = std::min(deviceInfo[index].eventsPerBlock, idleEventCapacity);
            prepareDriveOutput(&idleOutput, capacity, idleOutputEvents.get());
            const int32_t drive = RWM2DriveAudio(record.handle, &idleInput, &idleOutput);
            if (drive != kReWireOK)
                logErrorLine() << record.name << " managerIdle ReWire Error:" << drive;
        }
    }
}

bool ReWireManager::isCloseOK()
{
    // A mixer that isn't open has nothing to object to. A failed query counts as a refusal but is
    // not reported, unlike a plain no, which is logged and shown.
    if (!open)
        return true;
    uint8_t answer = 0;
    if (RWM2IsCloseOK(&answer) != kReWireOK)
        return false;
    if (answer != 0)
        return true;
    logError(kCannotShutDown);
    showError(kCannotShutDown, false);
    return false;
}

// Asks the same question as isCloseOK but stays silent on a refusal, so closeMixer can repeat it
// without a message each time.
bool ReWireManager::closeAllowedNow(const char* doneLine)
{
    uint8_t answer = 0;
    if (RWM2IsCloseOK(&answer) == kReWireOK && answer != 0)
    {
        logInfo(doneLine);
        return true;
    }
    return false;
}

void ReWireManager::closeMixer()
{
    if (!open)
        return;
    bool told = false;
    // Blocks the caller until the library consents or reports that it isn't open. Each pass idles
    // for two rounds of 30 steps of 100 ms, 3 s per round, and asks after each round; after 6 s
    // isCloseOK asks once more and repeats the message if the answer is still no.
    for (;;)
    {
        uint8_t answer = 0;
        const int32_t result = RWM2IsCloseOK(&answer);
        if (result == kReWireOK && answer != 0)
        {
            logInfo("ReWire MixerClosing done1");
            break;
        }
        if (result == kReWireImplErrorReWireNotOpen)
        {
            logError("kReWireImplError_ReWireNotOpen)");
            break;
        }
        // The user learns at once why the program waits, not after the first 6 s.
        if (!told)
        {
            logError(kCannotShutDown);
            showError(kCannotShutDown, false);
            told = true;
        }
        bool done = false;
        for (int round = 0; round < 2 && !done; ++round)
        {
            for (int i = 0; i < 30; ++i)
            {
                // Idling has to go on during the wait: it gives the library and the open devices
                // their calls, so that the answer can change.
                guiIdle(100.0);
                wait(100);
            }
            done = closeAllowedNow("ReWire MixerClosing done2");
        }
        if (done || isCloseOK())
            break;
    }
    const int32_t result = RWM2Close();
    if (result != kReWireOK)
        logErrorLine() << "Rewire close error:" << result;
    // The manager's state is reset whatever RWM2Close returned. From here on every index is
    // unknown and earlier getDeviceInfo pointers are invalid.
    idleOutputEvents.reset();
    idleEventCapacity = 0;
    deviceInfo.reset();
    deviceCount = 0;
    open = false;
    records.clear();
}

void ReWireManager::close()
{
    if (closed)
        return;
    // Set before the work starts, so a second call, even one made from a hook during the wait,
    // returns at once.
    closed = true;
    logInfo("ReWireManager::close() in");
    for (uint32_t index = 0; index < deviceCount && index < records.size(); ++index)
    {
        ReWireDeviceRecord& record = *records[index];
        // Skips devices that were never opened and those claimed by a module, whose handle is not
        // kept here.
        if (record.handle == 0)
            continue;
        uint8_t answer = 0;
        const int32_t result = RWM2IsCloseDeviceOK(record.handle, &answer);
        if (result == kReWireOK && answer != 0)
        {
            const int32_t closing = RWM2CloseDevice(record.handle);
            if (closing == kReWireOK)
                record.handle = 0;
            else
                logErrorLine() << record.name << " close error:" << closing;
            continue;
        }
        // The handle stays in the record, so the idle calls in closeMixer's wait go on driving
        // this device.
        logError(record.name + " close error !closeOk");
        if (result != kReWireOK)
        {
            char text[128];
            std::snprintf(text, sizeof(text), "%s Failed to stop, error:%d", record.name.c_str(), result);
            showError(text, false);
        }
    }
    closeMixer();
    logInfo("ReWireManager::close() out");
}

void ReWireManager::setAudioInfo(uint32_t rate, uint32_t block)
{
    // Without an open mixer the new values are not even stored. Otherwise blockSize also sets the
    // frame count of later idle drives.
    if (!open)
        return;
    sampleRate = rate;
    blockSize = block;
    ReWireAudioInfo info;
    prepareAudioInfo(&info, rate, block);
    RWM2SetAudioInfo(&info);
}

} // namespace zentor
