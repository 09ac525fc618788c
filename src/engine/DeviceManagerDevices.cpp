// The device lists of the device manager: PortAudio's audio devices with the
// paired and user-defined duplex devices, the slave device, the MIDI ports
// and their hot-plug, and the remembered port names of absent MIDI devices.

#include "engine/DeviceManager.h"

#include "engine/DeviceModuleInterfaces.h"
#include "engine/MIDIDriverPorts.h"
#include "engine/MIDIPortFactory.h"
#include "engine/TrunelInstance.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/module/Trunel.h"
#include "platform/clock/PlatformClock.h"
#include "platform/portaudio/PortAudioLibrary.h"
#include "platform/threads/PlatformThread.h"

#include <cstdio>
#include <iostream>

namespace zentor
{

namespace
{

// Builds the lists of audio, slave and MIDI devices and follows MIDI ports that come and go.
// Outside slave mode init reads PortAudio's devices and adds duplex records made from an output
// and an input; in slave mode it makes one ReWire device instead, and the MIDI ports are read in
// both modes. Audio records are found by their position in the list, MIDI records by the driver's
// device number. Names are made unique within a set for each direction, and they also lead a
// returning MIDI port back to the module that remembers it. The records hold raw module pointers,
// which close and the port removal look at.
const std::string kDashes(79, '-');

void logDashes()
{
    logInfo(kDashes);
}

// PortAudio's messages as information lines, without a line end of our own.
void portAudioDebugPrint(const char* message)
{
    std::string line =
        formatLogPrefix('I', getCpuTag(), platform::currentThreadId(), platform::tickCountMs());
    // A null message must not be appended to a string; it leaves just the prefix in the log.
    if (message)
        line += message;
    logRaw(line);
    std::cout.flush();
}

// The system name, or the first of name_1, name_2 ... that the set lacks;
// the result joins the set.
std::string makeUniqueName(const std::string& systemName, std::set<std::string>& names)
{
    // With "Synth" and "Synth_1" in the set, n = 1 gives "Synth_1", which is taken, and n = 2
    // gives the result "Synth_2".
    std::string candidate = systemName;
    for (int n = 1; names.count(candidate) != 0; ++n)
    {
        char buffer[256];
        std::snprintf(buffer, sizeof(buffer), "%s_%d", systemName.c_str(), n);
        candidate = buffer;
    }
    // Because the result joins the set, the next device with the same system name gets a number. A
    // name has to be erased again before it can be given out a second time.
    names.insert(candidate);
    return candidate;
}

// A real input-only record: the other half of a duplex device.
bool isInputHalf(const AudioDeviceInfo& record)
{
    // The kind keeps out devices that have both directions on their own. Whether the record is
    // listed does not matter, since plain inputs are not.
    return record.kind == DeviceKindInput && record.valid && record.maxInputs > 0;
}

// Channel counts, device numbers and latencies come from the half that has the direction. Both
// halves stay in the list unchanged, and the caller owns the new record.
std::unique_ptr<AudioDeviceInfo> makeDuplex(const AudioDeviceInfo& output, const AudioDeviceInfo& input,
                                            const std::string& apiName, const std::string& baseName)
{
    auto record = std::make_unique<AudioDeviceInfo>();
    record->apiName = apiName;
    record->baseName = baseName;
    record->displayName = baseName + "(duplex)";
    record->kind = DeviceKindDuplex;
    record->valid = true;
    // Listed, unlike the input half, so this record is how that input becomes selectable.
    record->listed = true;
    record->available = true;
    record->maxInputs = input.maxInputs;
    record->inputDevice = input.inputDevice;
    record->maxOutputs = output.maxOutputs;
    record->outputDevice = output.outputDevice;
    record->defaultLowInputLatency = input.defaultLowInputLatency;
    record->defaultHighInputLatency = input.defaultHighInputLatency;
    record->defaultLowOutputLatency = output.defaultLowOutputLatency;
    record->defaultHighOutputLatency = output.defaultHighOutputLatency;
    // A record has a single default rate, and the output's is taken; the input's is not compared
    // with it.
    record->defaultSampleRate = output.defaultSampleRate;
    return record;
}

// "a;b;;c;" -> a, b, "", c: an empty last piece is dropped.
std::vector<std::string> splitPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // For "a;" the start is 2 after the first piece, which is the size, so no empty last piece is
    // added. An empty text gives no pieces at all.
    while (start < text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
        {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// An output port is of kind 1, an input port of kind 0; a port that is
// neither keeps its kind.
void setMIDIKind(MIDIDeviceRecord& record)
{
    // Output is tested first: a port with both directions becomes kind 1.
    if (record.isOutput)
        record.kind = 1;
    else if (record.isInput)
        record.kind = 0;
}

// Hands the device number to the context's events, when there is a context.
void postDeviceNumber(TrunelContext* context, int32_t kind, int number)
{
    if (!context)
        return;
    InstanceEvent event(kind);
    event.setInt(0, number);
    context->pushEvent(kind, &event);
}

} // namespace

// --- init and close ---

int DeviceManager::init()
{
    if (slaveMode)
    {
        // No PortAudio call is made in slave mode, and portAudio may stay null; close tests
        // slaveMode before it uses the pointer.
        numAudioDevices = 0;
    }
    else
    {
        // A library that was set beforehand is kept, otherwise the system's is taken. The stored
        // pointer makes enumeration and close work with the library that was initialised.
        platform::PortAudioLibrary& library = portAudio ? *portAudio : platform::systemPortAudio();
        portAudio = &library;
        logInfoLine() << "Using " << library.versionText();
        // Set before initialize(), so that messages from the initialisation itself reach the log.
        library.setDebugPrint(&portAudioDebugPrint);
        logInfo("Initialising Devices...");
        logDashes();
        bool initialised = false;
        try
        {
            const int error = library.initialize();
            if (error != 0)
                logErrorLine() << "Pa_Initialize Error number: " << error
                               << " Error message: " << library.errorText(error);
            else
                initialised = true;
        }
        catch (...)
        {
            logInfo("Unknown exception while calling Pa_Initialize()!");
        }
        // Logged after a failure too; the outcome is in the flag, not in this line.
        logInfo("Passed Pa_Initialize()");
        // Kept for close, because PortAudio wants a terminate only for an initialise that
        // succeeded.
        portAudioInitialised = initialised;
        numAudioDevices = initialised ? enumerateAudioDevices() : 0;
    }
    enumerateMIDIDevices();
    numSlaveDevices = enumerateSlaveDevices();
    // Counts slave devices only: 1 in slave mode and 0 otherwise. A PortAudio failure shows in the
    // log and in numAudioDevices, not here.
    return numSlaveDevices;
}

// Undoes init: PortAudio first, then the records. The library pointer and the remembered MIDI
// names are kept.
void DeviceManager::close()
{
    logInfo("DeviceManager::close() in");
    if (!slaveMode && portAudioInitialised)
    {
        std::string reason;
        // The library can refuse and give its reason; terminate() is then left out and the lists
        // are emptied all the same.
        if (!portAudio->mayTerminate(reason))
        {
            logErrorLine() << "DeviceManager::close() Pa_Terminate left out: " << reason;
        }
        else
        {
            try
            {
                portAudio->terminate();
            }
            catch (...)
            {
                logInfo("ERROR: DeviceManager::close() Unknown exception in Pa_Terminate()");
            }
            logInfo("Passed Pa_Terminate()");
        }
        portAudioInitialised = false;
    }
    // The list owns the records but not the modules behind dev, which clear() would not free. Only
    // the module of a valid record that is no longer available is deleted; other dev pointers are
    // left alone.
    for (auto& record : audioDevices)
        if (!record->available && record->valid && record->dev)
            delete record->dev;
    audioDevices.clear();
    numAudioDevices = 0;
    slaveDevices.reset();
    numSlaveDevices = 0;
    midiDevices.clear();
    midiInputNames.clear();
    midiOutputNames.clear();
    // The instances should be gone by now. Remaining ones are only logged, not removed.
    if (!instances.empty())
        logError("DeviceManager ASSERT failed 632");
    if (midiDriver)
        midiDriver->clearDevices();
    logInfo("DeviceManager::close() out");
}

// --- Audio devices ---

int DeviceManager::enumerateAudioDevices()
{
    logInfo("Now enumerating Audio Devices...");
    // A set for each direction lets an output and an input share one name, which addPairedDuplexes
    // needs to match them. Two outputs and two inputs called "USB" become "USB" and "USB_1" on
    // both sides.
    std::set<std::string> inputNames;
    std::set<std::string> outputNames;
    std::set<std::string> duplexNames;

    int count = 0;
    try
    {
        count = portAudio->deviceCount();
    }
    catch (...)
    {
        logError("Unknown exception while calling Pa_CountDevices()!");
    }
    logInfo("Passed Pa_CountDevices()");
    // PortAudio reports an error as a negative count, and no duplexes are added then. After an
    // exception above the count is still 0 and the method runs on with nothing to read.
    if (count < 0)
    {
        logErrorLine() << "ERROR: Pa_CountDevices returned " << count;
        logError("An error occurred while using the portaudio stream");
        logErrorLine() << "Error number: " << count << " Error message: " << portAudio->errorText(count);
        return 0;
    }
    logInfoLine() << "Found " << count << ": ";

    for (int i = 0; i < count; ++i)
    {
        // Added before it is filled and kept even if reading fails, so that the position in the
        // list equals PortAudio's device number i. Removing a bad record would shift the ones
        // after it.
        audioDevices.push_back(std::make_unique<AudioDeviceInfo>());
        AudioDeviceInfo& record = *audioDevices.back();
        logDashes();
        try
        {
            platform::PortAudioDeviceInfo info;
            if (!portAudio->deviceInfo(i, info))
            {
                record.valid = false;
                record.listed = false;
                logErrorLine() << "Dev: " << i << " pointer is 0! skipping device";
                continue;
            }
            record.valid = true;
            record.listed = true;
            record.available = true;
            record.maxInputs = info.maxInputChannels;
            record.maxOutputs = info.maxOutputChannels;
            record.defaultLowInputLatency = info.defaultLowInputLatency;
            record.defaultLowOutputLatency = info.defaultLowOutputLatency;
            record.defaultHighInputLatency = info.defaultHighInputLatency;
            record.defaultHighOutputLatency = info.defaultHighOutputLatency;
            record.defaultSampleRate = info.defaultSampleRate;
            logInfoLine() << "Dev:" << i;
            record.apiName = portAudio->hostApiName(info.hostApi);

            const bool inputs = record.maxInputs > 0;
            const bool outputs = record.maxOutputs > 0;
            if (!inputs && !outputs)
            {
                logError("This device is way screwed up!");
                // A device without channels gets its plain name and joins no set, so it does not
                // cause another device to be numbered.
                record.baseName = info.name;
                record.displayName = info.name + "(BAD)";
                record.listed = false;
            }
            else if (!inputs)
            {
                record.baseName = makeUniqueName(info.name, outputNames);
                record.displayName = record.baseName + "(out)";
                record.kind = DeviceKindOutput;
                record.outputDevice = i;
            }
            else if (!outputs)
            {
                record.baseName = makeUniqueName(info.name, inputNames);
                record.displayName = record.baseName + "(in)";
                record.kind = DeviceKindInput;
                // A plain input is not offered by itself, but isInputHalf still accepts it as half
                // of a duplex.
                record.listed = false;
                record.inputDevice = i;
            }
            else
            {
                record.baseName = makeUniqueName(info.name, duplexNames);
                record.displayName = record.baseName + "(duplex)";
                record.kind = DeviceKindDuplex;
                // Here both directions are the same PortAudio device, while a record from
                // makeDuplex combines two device numbers.
                record.inputDevice = i;
                record.outputDevice = i;
            }

            logInfoLine() << "API = " << record.apiName;
            logInfoLine() << "Name = " << record.displayName << " Max Inputs = " << record.maxInputs
                          << ", Max Outputs = " << record.maxOutputs;
            logInfoLine() << "System name = " << record.baseName;
            logInfoLine() << "Default LowInputLatency:" << record.defaultLowInputLatency;
            logInfoLine() << "Default LowOutputLatency:" << record.defaultLowOutputLatency;
            logInfoLine() << "Default HighInputLatency:" << record.defaultHighInputLatency;
            logInfoLine() << "Default HighOutputLatency:" << record.defaultHighOutputLatency;
            logInfoLine() << "Default SampleRate:" << record.defaultSampleRate;
            logDashes();
        }
        catch (...)
        {
            logError(" has caused an unknown exception while trunel fetched info from it");
            // The exception may have come after these were set to true, so they are taken back.
            // The record keeps its place and the loop goes on.
            record.valid = false;
            record.listed = false;
        }
    }

    // Runs after the loop because an input may come before or after its output. The new records go
    // to the end and leave the positions of PortAudio's devices as they are.
    addPairedDuplexes();
    addUserDuplexes();
    logDashes();
    // Includes invalid and unlisted records as well as the added duplexes, so it is the limit for
    // an index, not the number of usable devices.
    return static_cast<int>(audioDevices.size());
}

void DeviceManager::addPairedDuplexes()
{
    // Taken before the loops, which append to the same list: the new duplexes must not be walked
    // through as well.
    const size_t count = audioDevices.size();
    for (size_t a = 0; a < count; ++a)
    {
        // Refers to the record itself, not to the list's slot, so it stays good when push_back
        // moves the list's storage.
        const AudioDeviceInfo& output = *audioDevices[a];
        if (output.kind != DeviceKindOutput)
            continue;
        for (size_t b = 0; b < count; ++b)
        {
            const AudioDeviceInfo& input = *audioDevices[b];
            // An equal name is not enough: PortAudio opens the two directions of a stream only
            // within one host API.
            if (isInputHalf(input) && input.baseName == output.baseName && input.apiName == output.apiName)
                audioDevices.push_back(makeDuplex(output, input, output.apiName, output.baseName));
        }
    }
}

void DeviceManager::addUserDuplexes()
{
    std::string setting;
    Prefs::readString(SettingsKeys::AudioDevices_userDuplexes, &setting);
    if (setting.empty())
        return;
    const std::vector<std::string> pieces = splitPieces(setting);
    // Four pieces make a group: API, input name, output name and the name of the new device. Of
    // six pieces only the first four are used, since 4 + 4 is more than 6.
    for (size_t g = 0; g + 4 <= pieces.size(); g += 4)
    {
        const std::string& api = pieces[g];
        const std::string& inputName = pieces[g + 1];
        const std::string& outputName = pieces[g + 2];
        const std::string& name = pieces[g + 3];
        logInfoLine() << "Attempting to create the following user duplex: " << api << " - " << inputName
                      << " - " << outputName;
        const AudioDeviceInfo* input = nullptr;
        const AudioDeviceInfo* output = nullptr;
        // The search runs to the end, so the last match wins. Names are compared with the base
        // name, including a number such as "_1" but without "(in)" or "(out)".
        for (const auto& record : audioDevices)
        {
            if (record->apiName != api)
                continue;
            if (isInputHalf(*record) && record->baseName == inputName)
                input = record.get();
            else if (record->kind == DeviceKindOutput && record->baseName == outputName)
                output = record.get();
        }
        // A group whose input or output is absent is passed over and the setting is not changed,
        // so it can work again at a later init.
        if (input && output)
            audioDevices.push_back(makeDuplex(*output, *input, api, name));
    }
}

AudioDeviceInfo* DeviceManager::getAudioDeviceInfo(int index)
{
    // Indices come from callers and may be out of date; one outside the list gives null, which
    // setAudioDeviceModule takes as nothing to do.
    if (index < 0 || size_t(index) >= audioDevices.size())
        return nullptr;
    return audioDevices[size_t(index)].get();
}

void DeviceManager::setAudioDeviceModule(int index, AudioDeviceModule* module)
{
    if (AudioDeviceInfo* record = getAudioDeviceInfo(index))
        record->dev = module;
}

// --- Slave devices ---

int DeviceManager::enumerateSlaveDevices()
{
    logInfo("Now enumerating Slave Devices...");
    const int count = slaveMode ? 1 : 0;
    // Outside slave mode the pointer is null, and the count of 0 keeps getSlaveDeviceInfo from
    // indexing it.
    slaveDevices.reset(count > 0 ? new SlaveDeviceInfo[count] : nullptr);
    if (slaveMode)
    {
        SlaveDeviceInfo& record = slaveDevices[0];
        record.name = "Trunel ReWire";
        record.apiName = "ReWire";
        record.maxInputs = 0;
        record.maxOutputs = 96;
        record.available = true;
        record.valid = true;
        record.kind = DeviceKindDuplex;
    }
    for (int i = 0; i < count; ++i)
        logInfoLine() << "Slave_" << i << " " << slaveDevices[i].name;
    logDashes();
    return count;
}

SlaveDeviceInfo* DeviceManager::getSlaveDeviceInfo(int index)
{
    if (index < 0 || index >= numSlaveDevices)
        return nullptr;
    return &slaveDevices[index];
}

void DeviceManager::setSlaveDeviceModule(int index, SlaveDeviceModule* module)
{
    if (SlaveDeviceInfo* record = getSlaveDeviceInfo(index))
        record->dev = module;
}

// --- MIDI ports ---

MIDIDeviceRecord* DeviceManager::makeMIDIRecord(int number)
{
    // Without a driver, or for a number it does not know, the result is null and no slot is
    // created.
    const MIDIPortInfo* port = midiDriver ? midiDriver->findDevice(number) : nullptr;
    if (!port)
        return nullptr;
    // A number that is already in the map gets a new record, and pointers to its former one must
    // not be used after this.
    auto& slot = midiDevices[number];
    slot = std::make_unique<MIDIDeviceRecord>();
    MIDIDeviceRecord& record = *slot;
    try
    {
        record.interfaceName = port->interfaceName;
        std::string name = port->portName;
        // Input goes first, so a port with both directions takes its name from the input set only.
        // A port with neither keeps its plain name and joins no set.
        if (port->inputs > 0)
            name = makeUniqueName(name, midiInputNames);
        else if (port->outputs > 0)
            name = makeUniqueName(name, midiOutputNames);
        record.uniqueName = name;
        // The text under which the name went into its set; midiDeviceRemoved needs it to erase
        // that entry.
        record.nameInSet = name;
        if (port->inputs > 0)
        {
            record.displayName = name + "(in)";
            record.isInput = 1;
        }
        // Not an else: a port with both directions gets both flags and ends up with the "(out)"
        // name, because this part runs second.
        if (port->outputs > 0)
        {
            record.displayName = name + "(out)";
            record.isOutput = 1;
        }
        record.available = true;
        record.valid = port->valid;
        record.deviceIndex = number;
    }
    catch (...)
    {
        record.valid = false;
    }
    // Also returned after a failure, so a caller that gets a record still has to look at valid.
    return &record;
}

void DeviceManager::enumerateMIDIDevices()
{
    logInfo("Now enumerating MIDI Devices...");
    std::vector<int> numbers;
    if (midiDriver)
        midiDriver->listDeviceNumbers(numbers);
    for (int number : numbers)
    {
        try
        {
            makeMIDIRecord(number);
        }
        catch (...)
        {
            auto it = midiDevices.find(number);
            if (it != midiDevices.end() && it->second)
                it->second->valid = false;
        }
    }
    // A running number for the log lines only; it can differ from the device number that is the
    // map's key.
    int c = 0;
    for (auto& [number, record] : midiDevices)
    {
        char line[1024];
        // makeMIDIRecord leaves the kind alone, so it is set here and, for a port plugged in
        // later, in midiDeviceAdded.
        setMIDIKind(*record);
        if (record->isOutput || record->isInput)
            std::snprintf(line, sizeof(line), "MIDI_%d interf:*%s* %s %s", c, record->interfaceName.c_str(),
                          record->uniqueName.c_str(), record->isOutput ? "output" : "input");
        else
            std::snprintf(line, sizeof(line), "MIDI_%d interf:*%s* %s device is VERY strange", c,
                          record->interfaceName.c_str(), record->uniqueName.c_str());
        logInfo(line);
        ++c;
    }
    logDashes();
}

// Appends borrowed pointers. The map owns the records, and a pointer is good only until its port
// is removed or its record replaced.
void DeviceManager::listMIDIDevices(std::vector<MIDIDeviceRecord*>& list)
{
    for (auto& entry : midiDevices)
        list.push_back(entry.second.get());
}

MIDIDeviceRecord* DeviceManager::getMIDIDeviceRecord(int number)
{
    auto it = midiDevices.find(number);
    return it == midiDevices.end() ? nullptr : it->second.get();
}

void DeviceManager::setMIDIDeviceModule(int number, Trunel* module)
{
    if (MIDIDeviceRecord* record = getMIDIDeviceRecord(number))
        record->dev = module;
}

// The key is the module's id, so a second call for the same module replaces the port it remembers.
// midiDeviceAdded searches the entries by port name.
void DeviceManager::registerMIDIInputName(const std::string& uniqueId, const std::string& portName)
{
    rememberedMIDIInputNames[uniqueId] = portName;
}

void DeviceManager::registerMIDIOutputName(const std::string& uniqueId, const std::string& portName)
{
    rememberedMIDIOutputNames[uniqueId] = portName;
}

void DeviceManager::unregisterMIDIInputName(const std::string& uniqueId)
{
    rememberedMIDIInputNames.erase(uniqueId);
}

void DeviceManager::unregisterMIDIOutputName(const std::string& uniqueId)
{
    rememberedMIDIOutputNames.erase(uniqueId);
}

// --- MIDI hot-plug ---

TrunelContext* DeviceManager::firstInstanceContext()
{
    // Of several instances only the first in the map gets the event. Without an instance the
    // result is null, and postDeviceNumber then does nothing.
    return instances.empty() ? nullptr : static_cast<TrunelContext*>(instances.begin()->first);
}

void DeviceManager::postMIDIDeviceAdded(int number)
{
    postDeviceNumber(firstInstanceContext(), InstanceEventMidiDeviceAdded, number);
}

void DeviceManager::postMIDIDeviceRemoved(int number)
{
    postDeviceNumber(firstInstanceContext(), InstanceEventMidiDeviceRemoved, number);
}

// Makes the record, lets the factory add the port, and then asks the module that remembers this
// port name to be replaced by one for the new port. The identifier from the factory names the
// replacement.
void DeviceManager::midiDeviceAdded(int number)
{
    MIDIDeviceRecord* record = makeMIDIRecord(number);
    if (!record)
        return;
    setMIDIKind(*record);
    std::string identifier;
    if (midiFactory)
        midiFactory->addPort(number, identifier);

    auto& remembered = record->isOutput ? rememberedMIDIOutputNames : rememberedMIDIInputNames;
    auto found = remembered.end();
    // The map is keyed by module id, so finding a port name takes a walk over the entries, and the
    // last match wins. The unique name has to agree in full: a port that returns as "Synth_1" is
    // not found under "Synth".
    for (auto it = remembered.begin(); it != remembered.end(); ++it)
        if (it->second == record->uniqueName)
            found = it;
    if (found == remembered.end())
        return;
    Trunel* module = Trunel::findTrunelById(found->first);
    // Without the module, or without an identifier from the factory, nothing can be replaced. The
    // entry stays, so a later return of the port can still use it.
    if (!module || identifier.empty())
        return;
    // The entry is the module's until here. On the GUI thread the replace
    // runs inside pushEvent and deletes the module, whose destructor drops
    // the entry of its id: so it is taken out first, and only copies are
    // used after the push.
    const std::string moduleId = found->first;
    const std::string portName = found->second;
    const bool output = record->isOutput != 0;
    remembered.erase(found);
    if (TrunelContext* context = module->getContext())
    {
        InstanceEvent event(InstanceEventReplaceTrunel);
        event.setTrunelId(moduleId);
        event.setText(identifier);
        context->pushEvent(InstanceEventReplaceTrunel, &event);
    }
    // A replace that failed (the port would not open) leaves the module in
    // place: it keeps its claim, so the port's next return tries again.
    if (Trunel* kept = Trunel::findTrunelById(moduleId); kept && !kept->isActive())
        (output ? rememberedMIDIOutputNames : rememberedMIDIInputNames)[moduleId] = portName;
}

// Switches the module off, lets the factory drop the port, and removes the record last, since the
// earlier steps still read it.
void DeviceManager::midiDeviceRemoved(int number)
{
    auto it = midiDevices.find(number);
    MIDIDeviceRecord* record = it == midiDevices.end() ? nullptr : it->second.get();
    if (record && record->dev && !record->available && record->valid)
    {
        Trunel* module = record->dev;
        // The module is switched off, not deleted, so it can be replaced when its port returns.
        // The redraw event names it by its id.
        module->setActive(false);
        if (TrunelContext* context = module->getContext())
        {
            InstanceEvent redraw(InstanceEventRedrawCanvas);
            redraw.setTrunelId(module->getUID());
            context->pushEvent(InstanceEventRedrawCanvas, &redraw);
        }
    }
    // Called even when there is no record for the number; the return for that case comes after it.
    if (midiFactory)
        midiFactory->removePort(number);
    if (!record)
        return;
    // Tests input first, like makeMIDIRecord, so the name leaves the set it joined. If it stayed
    // there, "Synth" would come back as "Synth_1" and its remembered module would not be found.
    if (record->isInput)
        midiInputNames.erase(record->nameInSet);
    else
        midiOutputNames.erase(record->nameInSet);
    // Frees the record, so it has to come after the last use of record and its name.
    midiDevices.erase(it);
}

} // namespace zentor
