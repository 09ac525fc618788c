#pragma once
// Groups under test: an engine context that also holds a graph lock (as the
// running instance does) and a sync-source manager, and a fixture that makes
// groups and children under it. The usual settings: 44100 Hz, blocks of 256
// frames, one spectral frame of 256 bins per block.

#include "engine_records/DSPInfo.h"
#include "engine_records/GraphLockOwner.h"
#include "foundation/Mutex.h"
#include "model/groups/TrunelGroup.h"
#include "model/sync/SyncSourceManager.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

class LockingContext : public RecordingContext, public GraphLockOwner
{
public:
    explicit LockingContext(DSPInfo* dsp) : RecordingContext(dsp), graph("Graph") {}

    bool GraphLock() override
    {
        ++locks;
        if (failLock)
            return false;
        graph.lock();
        ++held;
        return true;
    }
    void GraphUnlock() override
    {
        --held;
        graph.unlock();
    }
    SyncSourceManager* getSyncSourceManager() override { return manager; }

    bool isHeld() const { return held > 0; }

    Mutex graph;
    int locks = 0;
    int held = 0;
    bool failLock = false;
    SyncSourceManager* manager = nullptr;
};

// Writes every group event as "<kind> <module name>".
class RecordingGroupListener : public TrunelGroupListener
{
public:
    void groupChanged(const TrunelGroupEvent& event) override
    {
        events.push_back(std::to_string(event.kind) + " " +
                         (event.module ? event.module->getName() : "null"));
        groups.push_back(event.group);
    }
    std::vector<std::string> events;
    std::vector<TrunelGroup*> groups;
};

// One audio input, no outputs: keeps the first sample of each gathered block.
class SinkModule : public TestModule
{
public:
    SinkModule() : TestModule("Sink") { setChannelCount(ChannelDirectionInput, ChannelKindAudio, 1); }
    std::vector<float> heard;

protected:
    void render() override { heard.push_back(getSampleIn(0)[0]); }
};

class GroupTest : public ::testing::Test
{
protected:
    GroupTest() : dsp(44100, 256, 512, 2, 0, false), context(&dsp) {}

    // A group under the fixture's context with the eight channel counts.
    std::unique_ptr<TrunelGroup> makeGroup(int32_t sampleInputs = 0, int32_t sampleOutputs = 0,
                                           int32_t midiInputs = 0, int32_t midiOutputs = 0,
                                           int32_t frequencyInputs = 0, int32_t frequencyOutputs = 0,
                                           int32_t magnitudeInputs = 0, int32_t magnitudeOutputs = 0)
    {
        auto group = std::make_unique<TrunelGroup>();
        group->init(&context, &dsp);
        group->setChannels(sampleInputs, sampleOutputs, midiInputs, midiOutputs, frequencyInputs,
                           frequencyOutputs, magnitudeInputs, magnitudeOutputs);
        return group;
    }

    // A child made, initialised and added; the group owns it.
    template <class Module, class... Arguments>
    Module* addChild(TrunelGroup& group, const std::string& name, Arguments&&... arguments)
    {
        auto* module = new Module(std::forward<Arguments>(arguments)...);
        module->applyName(name);
        EXPECT_TRUE(module->init(&context, &dsp));
        EXPECT_TRUE(group.addTrunel(module));
        return module;
    }

    static TrunelLink link(const Trunel& source, uint32_t output, const Trunel& destination, uint32_t input)
    {
        return TrunelLink{source.getUID(), output, destination.getUID(), input};
    }

    TempSettings settings;
    DSPInfo dsp;
    LockingContext context;
};

} // namespace zentor::test
