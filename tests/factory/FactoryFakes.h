/*
 * Lets tests drive factories without real devices, by setting public tables and lists and reading
 * back what was recorded. ListedFactory and JournalListener can write to one journal, which shows
 * the order of events across them. For a device, a factory reads a record from a directory table,
 * claims it where the kind calls for that, and has RecordingDeviceModuleMaker build a FakeModule
 * whose arguments show what was passed. Claims last as long as the directory object, and the
 * directories, the journal users and the maker do not own the modules or journals they point to.
 */
#pragma once
// Doubles for the tests of the factory front and the device factories: a
// module that keeps the identifier it was made for, a sub-factory whose list
// the test sets, a listener that writes what it hears into a shared journal,
// a device directory over plain tables and a device module maker that
// records what it was asked to make.

#include "factory/DeviceDirectory.h"
#include "factory/FactoryListener.h"
#include "factory/InstantiationException.h"
#include "factory/TrunelFactory.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "factory_binder/ReWireDirectory.h"
#include "model/module/Trunel.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zentor::test
{

// What the factory lists, in its order.
inline std::vector<TrunelDescription> listOf(TrunelFactory& factory)
{
    // Starts from an empty vector because getDescriptions appends to what it is given.
    std::vector<TrunelDescription> list;
    factory.getDescriptions(list);
    return list;
}

class FakeModule : public Trunel
{
public:
    FakeModule(const std::string& identifier, const std::string& typeName, bool offline = true)
    {
        setTypeId(identifier);
        setTypeName(typeName);
        // Clears just the Offline bit and leaves the other default capabilities as they are.
        if (!offline)
            setCapabilityFlags(TrunelFlags::Default & ~TrunelFlags::Offline);
        // Raised here and lowered in the destructor, so a test can tell whether a module was freed
        // or leaked.
        ++alive;
    }
    ~FakeModule() override { --alive; }
    void process() override {}

    // Arguments a device module maker passed, for the device tests.
    std::vector<std::string> arguments;
    // Shared by the whole process and never reset here, so a value left by an earlier test carries
    // over.
    static int alive;
};

// Inline, so that several test sources can include this header without defining the counter twice.
inline int FakeModule::alive = 0;

// Events of the fakes below, in the order they happened.
using Journal = std::vector<std::string>;

// The form used in journal entries: identifier Sine under the menu path Osc gives "Sine@Osc".
inline std::string describe(const TrunelDescription& description)
{
    return description.identifier + "@" + description.menuPath;
}

// A sub-factory whose list the test sets. rescan, refresh and reload take
// `next` as the new list when it is set.
class ListedFactory : public TrunelFactory
{
public:
    // In the initialisers the bare names mean the parameters, not the members. The journal may be
    // null; then nothing is noted.
    ListedFactory(std::string name, Journal* journal) : name(std::move(name)), journal(journal) {}

    void add(const std::string& identifier, const std::string& menuPath, const std::string& displayName = "")
    {
        // An empty displayName falls back to the identifier.
        list.emplace_back(identifier, displayName.empty() ? identifier : displayName, menuPath, "", 0);
    }
    // The list that rescan, refresh and reload take.
    void willList(std::vector<TrunelDescription> descriptions)
    {
        next = std::move(descriptions);
        // A separate flag, so that an empty list can be the next one too.
        hasNext = true;
    }

    void getDescriptions(std::vector<TrunelDescription>& out) override
    {
        note("list");
        out.insert(out.end(), list.begin(), list.end());
    }
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override
    {
        // Noted before the checks below, so requests that end in an exception or null are counted
        // as well. An exception takes precedence over nullFor.
        created.push_back(identifier);
        if (!throwMessage.empty())
            throw InstantiationException(throwMessage);
        if (nullFor.count(identifier))
            return nullptr;
        // The type name joins factory and identifier, which shows which sub-factory made the
        // module. The caller owns it.
        auto* module = new FakeModule(identifier, name + " " + identifier, notOffline.count(identifier) == 0);
        module->setContext(context);
        return module;
    }
    Trunel* createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                               const std::string& identifier) override
    {
        // Noted as "name|identifier" even when the request is then declined.
        deviceRequests.push_back(deviceName + "|" + identifier);
        if (!answersDevices)
            return nullptr;
        // The device name does not influence the choice, and the request also ends up in created.
        return createTrunel(context, identifier);
    }
    void rescan() override
    {
        note("rescan");
        takeNext();
    }
    bool refresh() override
    {
        note("refresh");
        takeNext();
        // The answer is false even when the list was just replaced.
        return false;
    }
    void reload() override
    {
        note("reload");
        takeNext();
    }
    // Only notes the call; the list stays, so later listings still show its entries.
    void clear() override { note("clear"); }

    std::string name;
    // Not owned, and must outlive this factory when set.
    Journal* journal;
    std::vector<TrunelDescription> list;
    std::vector<TrunelDescription> next;
    bool hasNext = false;
    std::vector<std::string> created;
    std::vector<std::string> deviceRequests;
    // Identifiers whose modules cannot run offline.
    std::set<std::string> notOffline;
    std::set<std::string> nullFor;
    bool answersDevices = false;
    // While this is not empty, each createTrunel throws with this text.
    std::string throwMessage;

private:
    void note(const std::string& what)
    {
        if (journal)
            journal->push_back(name + " " + what);
    }
    void takeNext()
    {
        // Copies rather than moves, so a second rescan sets the same list again and discards what
        // add() put in between.
        if (hasNext)
            list = next;
    }
};

// Needs a journal: unlike ListedFactory it writes without checking for null.
class JournalListener : public FactoryListener
{
public:
    JournalListener(std::string name, Journal* journal) : name(std::move(name)), journal(journal) {}

    void trunelsAdded(const std::vector<TrunelDescription>& descriptions) override
    {
        journal->push_back(name + " added " + join(descriptions));
    }
    void trunelsRemoved(const std::vector<TrunelDescription>& descriptions) override
    {
        journal->push_back(name + " removed " + join(descriptions));
    }
    void trunelCreated(const std::string& identifier) override
    {
        journal->push_back(name + " created " + identifier);
    }

private:
    static std::string join(const std::vector<TrunelDescription>& descriptions)
    {
        std::string text;
        // Entries are parted by commas without a space, as in "a@x,b@y". An empty batch gives an
        // empty text, so the entry then ends in "added " or "removed ".
        for (const TrunelDescription& description : descriptions)
            text += (text.empty() ? "" : ",") + describe(description);
        return text;
    }

    std::string name;
    Journal* journal;
};

// The device manager's lists as plain tables. A claim follows the manager's
// rule: an instance holds one audio or slave device, and a device without an
// output channel (audio) or input channel (slave) cannot be claimed.
class TableDeviceDirectory : public DeviceDirectory
{
public:
    uint32_t getNumAudioDevices() override { return static_cast<uint32_t>(audio.size()); }
    // Returns a copy, so a record already fetched does not follow later changes to the table. An
    // index past the end throws.
    AudioDeviceEntry getAudioDeviceInfo(uint32_t index) override { return audio.at(index); }
    bool claimAudioDevice(TrunelContext* context, uint32_t index) override
    {
        // The holder set is shared with the slave claims, so a context that holds a slave device
        // is refused an audio device too.
        if (holders.count(context) || audio.at(index).maxOutputs == 0)
            return false;
        holders.insert(context);
        return true;
    }
    void setAudioDeviceModule(uint32_t index, Trunel* module) override { audioModules[index] = module; }

    std::vector<MIDIDeviceEntry> listMIDIDevices() override
    {
        std::vector<MIDIDeviceEntry> list;
        // Comes out in order of port index, as the map is sorted, and includes ports that are not
        // present; leaving those out is up to the factory.
        for (const auto& entry : midi)
            list.push_back(entry.second);
        return list;
    }
    bool getMIDIDeviceRecord(uint32_t index, MIDIDeviceEntry& record) override
    {
        auto found = midi.find(index);
        // The caller's record stays untouched when the port is unknown.
        if (found == midi.end())
            return false;
        record = found->second;
        return true;
    }
    void setMIDIDeviceModule(uint32_t index, Trunel* module) override { midiModules[index] = module; }
    // There is room for one follower; a newer factory replaces the one before it.
    void followMIDIPorts(MIDIPortFactory* factory) override { follower = factory; }
    void stopFollowingMIDIPorts(MIDIPortFactory* factory) override
    {
        // The comparison keeps an older factory that goes away from cutting off the newer one that
        // took its place.
        if (factory == follower)
            follower = nullptr;
    }

    uint32_t getNumSlaveDevices() override { return static_cast<uint32_t>(slaves.size()); }
    SlaveDeviceEntry getSlaveDeviceInfo(uint32_t index) override { return slaves.at(index); }
    bool claimSlaveDevice(TrunelContext* context, uint32_t index) override
    {
        // The mirror of the audio rule: here the inputs must not be zero.
        if (holders.count(context) || slaves.at(index).inputChannels == 0)
            return false;
        holders.insert(context);
        return true;
    }
    void setSlaveDeviceModule(uint32_t index, Trunel* module) override { slaveModules[index] = module; }

    // A port record of the manager's kind.
    void addMIDIPort(uint32_t index, int32_t direction, const std::string& name, bool isVirtual = false)
    {
        MIDIDeviceEntry record;
        record.direction = direction;
        record.name = name;
        // With direction 0, "Keys" gets the key "Keys(in)"; any other value gives "Keys(out)".
        record.key = name + (direction == 0 ? "(in)" : "(out)");
        record.isInput = direction == 0;
        record.isOutput = direction == 1;
        record.deviceIndex = index;
        record.free = true;
        record.present = true;
        record.interfaceText = isVirtual ? "virtual" : "ALSA";
        // Replaces a record already held under this index. Tests change single fields afterwards
        // through midi[index].
        midi[index] = record;
    }

    std::vector<AudioDeviceEntry> audio;
    // Keyed by port index, so the numbers may have gaps, as with ports 10, 11 and 20.
    std::map<uint32_t, MIDIDeviceEntry> midi;
    std::vector<SlaveDeviceEntry> slaves;
    // Filled by both kinds of claim and never emptied by this class.
    std::set<TrunelContext*> holders;
    std::map<uint32_t, Trunel*> audioModules;
    std::map<uint32_t, Trunel*> midiModules;
    std::map<uint32_t, Trunel*> slaveModules;
    MIDIPortFactory* follower = nullptr;
};

inline AudioDeviceEntry audioDevice(int32_t kind, const std::string& name, const std::string& api,
                                    int32_t inputs, int32_t outputs)
{
    AudioDeviceEntry record;
    record.kind = kind;
    record.name = name;
    record.hostApiName = api;
    record.maxInputs = inputs;
    record.maxOutputs = outputs;
    record.found = true;
    record.valid = true;
    // Inputs, kind 0, are not offered unless a test sets the flag itself.
    record.offered = kind != 0;
    return record;
}

inline SlaveDeviceEntry slaveDuplex()
{
    SlaveDeviceEntry record;
    record.kind = 2;
    record.name = "ReWire";
    record.outputChannels = 0;
    // More than zero inputs, so the record can be claimed.
    record.inputChannels = 96;
    record.usable = true;
    // Differs from name, so a test can tell which of the two was passed on.
    record.longName = "Trunel ReWire";
    return record;
}

class TableReWireDirectory : public ReWireDirectory
{
public:
    struct Device
    {
        std::string name;
        bool offered = true;
        bool free = true;
    };

    uint32_t getNumDevices() override { return static_cast<uint32_t>(devices.size()); }
    bool isDeviceOffered(uint32_t index) override { return devices.at(index).offered; }
    std::string getDeviceName(uint32_t index) override { return devices.at(index).name; }
    bool isDeviceFree(uint32_t index) override { return devices.at(index).free; }
    // Points into the vector, so it holds only until devices is resized.
    const void* getDeviceInfo(uint32_t index) override { return &devices.at(index); }
    // Created at the first request; a map keeps the address stable while other entries are added.
    void* getDeviceContext(uint32_t index) override { return &contexts[index]; }
    void setDeviceModule(uint32_t index, Trunel* module) override { modules[index] = module; }
    // Nothing here sets the device free again; a test has to do it through devices.
    void claimDevice(uint32_t index) override { devices.at(index).free = false; }

    std::vector<Device> devices;
    std::map<uint32_t, int> contexts;
    std::map<uint32_t, Trunel*> modules;
};

// Makes FakeModules named after their type and records the arguments.
class RecordingDeviceModuleMaker : public DeviceModuleMaker
{
public:
    Trunel* makeAudioDevice(const std::string& identifier, uint32_t deviceIndex, int32_t maxInputs,
                            int32_t maxOutputs, int32_t kind) override
    {
        return make(identifier, {"audio", std::to_string(deviceIndex), std::to_string(maxInputs),
                                 std::to_string(maxOutputs), std::to_string(kind)});
    }
    Trunel* makeMIDIDevice(const std::string& identifier, uint32_t deviceIndex, bool isInput, bool isOutput,
                           int32_t direction) override
    {
        // std::to_string turns the flags into "1" and "0", so an input reads 1, 0.
        return make(identifier, {"midi", std::to_string(deviceIndex), std::to_string(isInput),
                                 std::to_string(isOutput), std::to_string(direction)});
    }
    Trunel* makeReWireDevice(const std::string& identifier, uint32_t deviceIndex, const void* info,
                             void* deviceContext) override
    {
        // Kept as bare pointers beside the text arguments, for comparison by address.
        lastReWireInfo = info;
        lastReWireContext = deviceContext;
        return make(identifier, {"rewire", std::to_string(deviceIndex)});
    }
    Trunel* makeSlaveDevice(const std::string& identifier, uint32_t deviceIndex, int32_t outputChannels,
                            int32_t inputChannels, int32_t kind, const std::string& longName,
                            bool given) override
    {
        return make(identifier,
                    {"slave", std::to_string(deviceIndex), std::to_string(outputChannels),
                     std::to_string(inputChannels), std::to_string(kind), longName, std::to_string(given)});
    }

    // Counts modules of every kind, so 0 means that no factory got as far as the maker.
    int made = 0;
    const void* lastReWireInfo = nullptr;
    void* lastReWireContext = nullptr;

private:
    Trunel* make(const std::string& identifier, std::vector<std::string> arguments)
    {
        ++made;
        // Handed out as a raw pointer with no context set; owning it and setting its context are
        // left to the caller.
        auto* module = new FakeModule(identifier, "Device " + identifier);
        module->arguments = std::move(arguments);
        return module;
    }
};

} // namespace zentor::test
