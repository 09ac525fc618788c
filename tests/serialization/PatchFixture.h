#pragma once
// Patches built in code for the patch writer: doubles of the outside
// services (media pool, OSC client, DSP worker pool, running instance) and
// of the module roles that later subsystems fill (DSP adapter, polyphonic
// module, MIDI device, placeholder), a module with a parameter of each
// kind, and a fixture that makes modules and groups with fixed unique ids.

#include "engine_records/DSPInfo.h"
#include "model/GroupFixture.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/module/PlaceholderModule.h"
#include "model/parameters/Parameter.h"
#include "model/polyphony/DSPAdapterModule.h"
#include "model/polyphony/PolyphonicModule.h"
#include "model/sync/SyncSource.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PatchServices.h"
#include "serialization/XMLSerializer.h"
#include "support/FakeEditorHost.h"
#include "support/LogCapture.h"
#include "support/ScriptedPrompt.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

class FakeMediaPool : public PatchMediaPool
{
public:
    void getAllPaths(std::vector<std::string>& out) override
    {
        out.insert(out.end(), paths.begin(), paths.end());
    }
    // Answers from `results` by path (3, no such file, for any other path),
    // recording every path asked and adding loaded ones to `paths`.
    int32_t load(const std::string& path) override;

    std::vector<std::string> paths;
    std::map<std::string, int32_t> results;
    std::vector<std::string> loadRequests;
};

class FakeOSCClient : public PatchOSCClient
{
public:
    struct Target
    {
        std::string name;
        std::string host;
        uint32_t port = 0;
        std::vector<std::string> modules;
    };

    void getTargetIds(std::vector<int32_t>& out) override;
    void getModulesOfTarget(std::vector<std::string>& out, int32_t target) override;
    bool getTarget(int32_t target, std::string& name, std::string& host, uint32_t& port) override;
    // Fails for the hosts in unresolvable; numbers from 1 up. As the
    // program's client does, a target sends only when asked to and its host
    // is this machine ("localhost" or an IPv4 address in 127/8, in any form
    // the C library reads).
    bool addTarget(const std::string& name, const std::string& host, uint32_t port, bool sending,
                   int32_t& number) override;
    bool addModuleTarget(const std::string& id, int32_t target) override;

    std::map<int32_t, Target> targets;
    // By number: whether the reader asked for a sending target, and whether
    // the target sends.
    std::map<int32_t, bool> requested;
    std::map<int32_t, bool> sending;
    std::vector<std::string> unresolvable;
    // Listed with these modules, but gone when asked for.
    std::map<int32_t, std::vector<std::string>> vanished;
};

class FakeWorkerPool : public PatchWorkerPool
{
public:
    void getAssignments(std::map<std::string, int32_t>& out) override { out = assignments; }
    void assignWorker(Trunel* module, int32_t worker) override;
    std::map<std::string, int32_t> assignments;
};

class FakeInstance : public PatchInstance
{
public:
    bool isOffline(TrunelContext& context) override
    {
        askedWith = &context;
        return offline;
    }
    bool offline = false;
    TrunelContext* askedWith = nullptr;
};

// A gain module with one parameter of each kind after the built-in ones:
//   0 "Level" number 0..10, 1 "Label" text, 2 "On" switch, 3 "Steps" integer 0..100.
class PatchModule : public GainModule
{
public:
    explicit PatchModule(const std::string& typeId = "com.zentor.test.Patch");
    Parameter* parameter(int32_t id) const { return getParameter(id); }
    void setEditor(int32_t kind) { setEditorKind(kind); }
    void setFlags(uint32_t flags) { setCapabilityFlags(flags); }

private:
    void add(Parameter* added) { parameters[added->getId()] = added; }
};

// Fails while its custom data is written.
class ThrowingModule : public PatchModule
{
public:
    std::vector<std::string> getCustomDataKeys() const override;
};

// Follows no one and is followed: a module that is a sync source.
class SyncSourceModule : public GainModule, public SyncSource
{
public:
    SyncSourceModule() { setCapabilityFlags(TrunelFlags::Default | TrunelFlags::SyncSource); }
    const std::string& getUID() const override { return Trunel::getUID(); }
};

class FakeDSPAdapter : public TestModule, public DSPAdapterModule
{
public:
    // Takes the group; the inner settings run at the given rate and sizes.
    FakeDSPAdapter(TrunelGroup* group, int sampleRate, int blockSize, int fftSize, unsigned overlap);
    ~FakeDSPAdapter() override;

    TrunelGroup* getWrappedGroup() override { return wrapped; }
    const DSPInfo& getInnerDSPInfo() override { return inner; }
    bool usesSampleRateFactor() const override { return factorOn; }
    double getSampleRateFactor() const override { return factor; }

    bool factorOn = false;
    double factor = 1.0;

protected:
    void render() override {}

private:
    TrunelGroup* wrapped;
    DSPInfo inner;
};

class FakePolyphonic : public TestModule, public PolyphonicModule
{
public:
    // Takes the first voice.
    explicit FakePolyphonic(Trunel* firstVoice);
    ~FakePolyphonic() override;

    bool getRetrigger() const override { return retrigger; }
    int32_t getVoiceAllocationMode() const override { return allocation; }
    int32_t getVoiceStealingMode() const override { return stealing; }
    uint64_t getVoiceCount() const override { return voiceCount; }
    void getVoices(std::vector<Trunel*>& out) override { out.push_back(voice); }
    void setRetrigger(bool on) override { retrigger = on; }
    void setVoiceAllocationMode(int32_t mode) override { allocation = mode; }
    void setVoiceStealingMode(int32_t mode) override { stealing = mode; }

    bool retrigger = false;
    int32_t allocation = 0;
    int32_t stealing = 0;
    uint64_t voiceCount = 1;

protected:
    void render() override {}

private:
    Trunel* voice;
};

class FakeMIDIDevice : public TestModule, public MIDIFeedbackModule
{
public:
    explicit FakeMIDIDevice(bool input = true);
    bool isInputDevice() const override { return input; }
    void getFeedbackDestinations(std::vector<Trunel*>& out) override
    {
        out.insert(out.end(), destinations.begin(), destinations.end());
    }
    void getFeedbackSources(std::vector<Trunel*>& out) override
    {
        out.insert(out.end(), sources.begin(), sources.end());
    }
    void addFeedbackDestination(Trunel* destination) override { addOnce(destinations, destination); }
    void addFeedbackSource(Trunel* source) override { addOnce(sources, source); }
    void removeFeedbackDestination(Trunel* destination) override { drop(destinations, destination); }
    void removeFeedbackSource(Trunel* source) override { drop(sources, source); }

    bool input;
    std::vector<Trunel*> destinations;
    std::vector<Trunel*> sources;

protected:
    void render() override {}

private:
    static void addOnce(std::vector<Trunel*>& list, Trunel* module);
    static void drop(std::vector<Trunel*>& list, Trunel* module)
    {
        list.erase(std::remove(list.begin(), list.end(), module), list.end());
    }
};

class FakePlaceholder : public TestModule, public PlaceholderModule
{
public:
    explicit FakePlaceholder(const std::string& originalType);
    const std::string& getOriginalTypeId() const override { return originalType; }
    bool getStoredValue(const std::string& key, std::string& out) const override;
    std::map<std::string, std::string> stored;

protected:
    void render() override {}

private:
    std::string originalType;
};

class PatchTest : public ::testing::Test
{
protected:
    PatchTest();
    ~PatchTest() override;

    // A group with a fixed id and name, initialised, with the channel counts
    // (sample inputs, sample outputs). Added to the parent when one is given.
    TrunelGroup* makeGroup(const std::string& uid, const std::string& name, TrunelGroup* parent = nullptr,
                           int32_t inputs = 0, int32_t outputs = 0);
    // A module with a fixed id and name, initialised and added to the group.
    template <class Module, class... Arguments>
    Module* add(TrunelGroup& group, const std::string& uid, const std::string& name, Arguments&&... arguments)
    {
        auto* module = new Module(std::forward<Arguments>(arguments)...);
        setIdentity(*module, uid, name);
        EXPECT_TRUE(group.addTrunel(module)) << uid;
        return module;
    }

    // Saves the group as a patch (whole document) or as a group file.
    std::string savePatch(TrunelGroup& root, bool whole = true, bool withMediaPool = true);
    // Saves the group to the path through a serializer of its own, under the
    // context given (none when null); what the save returned.
    bool saveTo(TrunelGroup& root, const std::string& path, TrunelContext* saveContext, bool whole = true,
                bool withMediaPool = true);
    // Validates a file against layouts/Trunel.xsd with xmllint.
    static bool validates(const std::string& path, std::string* output = nullptr);

    void setIdentity(Trunel& module, const std::string& uid, const std::string& name);

    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    DSPInfo dsp;
    LockingContext context;
    ScriptedPrompt prompt;
    FakeEditorHost editors;
    FakeMediaPool mediaPool;
    FakeOSCClient oscClient;
    FakeWorkerPool workerPool;
    FakeInstance instance;
    // Roots made by makeGroup without parent; deleted last.
    std::vector<std::unique_ptr<TrunelGroup>> roots;
};

// The lines of a text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text);
// Whether a line equal to `line` after its leading tabs occurs.
bool hasLine(const std::string& text, const std::string& line);

} // namespace zentor::test
