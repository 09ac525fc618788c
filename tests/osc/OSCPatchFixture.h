#pragma once
// A running OSC server over a small patch: a top-level group under an engine
// context, the parameter sink installed as the program installs it, and a
// knob module with one parameter of each kind the messages treat apart.
// The per-user data folder is a temporary one.

#include "OSCTestSupport.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/GraphLockOwner.h"
#include "foundation/Mutex.h"
#include "foundation/NamedObject.h"
#include "foundation/ScopedLock.h"
#include "foundation/StartupOptions.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"
#include "osc/OSCAddressListener.h"
#include "osc/OSCArguments.h"
#include "osc/OSCCommands.h"
#include "osc/OSCPacket.h"
#include "osc/OSCParameterSink.h"
#include "osc/OSCServer.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

class LockedContext : public RecordingContext, public GraphLockOwner
{
public:
    explicit LockedContext(DSPInfo* dsp) : RecordingContext(dsp), graph("Graph") {}
    bool GraphLock() override { return graph.lock(); }
    void GraphUnlock() override { graph.unlock(); }

private:
    Mutex graph;
};

// Parameters by id: 0 "Level" 0..1, 1 "Cutoff [Hz]" 0..20000, 2 "Gain" (a
// linear gain shown in dB), 3 "Shape" (choices Sine, Square, Saw), 4 "File"
// (a file to save), 5 "Sample" (a file name), 6 "Steps" integer 0..16.
class KnobModule : public TestModule
{
public:
    enum
    {
        Level,
        Cutoff,
        Gain,
        Shape,
        File,
        Sample,
        Steps
    };

    KnobModule() : TestModule("Knob")
    {
        number(Level, "Level", 0.0, 1.0, DisplayCurve::Linear);
        number(Cutoff, "Cutoff [Hz]", 0.0, 20000.0, DisplayCurve::Linear);
        number(Gain, "Gain", 0.0, 4.0, DisplayCurve::Gain).setValue(1.0);
        Parameter& shape = number(Shape, "Shape", 0.0, 0.0, DisplayCurve::Linear);
        shape.addChoices({"Sine", "Square", "Saw"});
        adoptParameter(std::make_unique<Parameter>(this, File, "File", std::string(), GuiType::Textbox, true,
                                                   std::string(), DisplayCurve::Linear))
            .setAttribute("fileOperation", "save");
        adoptParameter(std::make_unique<Parameter>(this, Sample, "Sample", std::string(), GuiType::Textbox,
                                                   true, std::string(), DisplayCurve::Linear))
            .setAttribute("isFilename", "1");
        adoptParameter(std::make_unique<Parameter>(this, Steps, "Steps", int32_t(0), GuiType::Slider, true,
                                                   std::string(), 0, 16, DisplayCurve::Linear));
    }

    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        Trunel::parameterUpdate(id, parameter);
        if (id != -1)
            updates.push_back(id);
    }
    // Ids told to parameterUpdate, in order (receiving thread, then read
    // after a barrier message).
    std::vector<int32_t> updates;

protected:
    void render() override {}

private:
    Parameter& number(int32_t id, const char* name, double min, double max, DisplayCurve curve)
    {
        return adoptParameter(std::make_unique<Parameter>(this, id, name, min, GuiType::Slider, true,
                                                          std::string(), 3, min, max, 0.0, curve,
                                                          std::string()));
    }
};

class OSCPatchTest : public ::testing::Test
{
protected:
    OSCPatchTest() : dataHome("XDG_DATA_HOME", home.path()), dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
    }

    void SetUp() override
    {
        clearStartupOptions();
        ASSERT_TRUE(loadStartupOptionsFile(home.write("options.ini", "OSCServerPort = 0\n")));
        OSCServer::setCommandRegistration(registerBuiltinCommands);
        setOscParameterSink(&sink);
        NameChangeBroadcaster::instance().addListener(&sink);
        top = std::make_unique<TrunelGroup>();
        top->applyName("Top");
        ASSERT_TRUE(top->init(&context, &dsp));
        server().start();
        ASSERT_TRUE(waitUntil([&] { return server().getBoundPort() != 0; }, std::chrono::seconds(10)));
    }

    void TearDown() override
    {
        top.reset();
        OSCServer::destroy();
        OSCServer::setCommandRegistration(nullptr);
        NameChangeBroadcaster::instance().removeListener(&sink);
        setOscParameterSink(nullptr);
        ParameterPool::destroy();
        Singleton<OSCMonitor>::destroy();
        clearStartupOptions();
    }

    static OSCServer& server() { return OSCServer::instance(); }

    // A module made, named, initialised, added to the group and registered
    // with the pool, as an edit does.
    template <class Module = KnobModule> Module* add(TrunelGroup& group, const std::string& name)
    {
        auto* module = new Module();
        module->applyName(name);
        EXPECT_TRUE(module->init(&context, &dsp));
        EXPECT_TRUE(group.addTrunel(module));
        ParameterPool::instance().addTrunelParameters(module);
        return module;
    }

    // Removed as an undone addition does: out of the pool, then deleted.
    void remove(TrunelGroup& group, Trunel* module)
    {
        Trunel* taken = group.removeTrunel(module->getUID(), true, true);
        ASSERT_EQ(taken, module);
        ParameterPool::instance().removeLinksOf(taken);
        delete taken;
    }

    // The handlers an address reaches, read as the receiving thread reads.
    size_t handlersAt(const std::string& address)
    {
        ScopedLock hold(server().getLock());
        OSCHandlerList found;
        if (server().getRoot())
            dispatchAddress(*server().getRoot(), address, found);
        return found.size();
    }

    // Dispatches one message as a received packet.
    void deliver(const std::string& packet)
    {
        ScopedLock hold(server().getLock());
        acceptOSCPacket(*server().getRoot(), packet.data(), packet.size(), nullptr, oscUnmatchedMessage);
    }

    TempSettings settings;
    TempFolder home;
    ScopedEnv dataHome;
    DSPInfo dsp;
    LockedContext context;
    OSCParameterSink sink;
    std::unique_ptr<TrunelGroup> top;
};

} // namespace zentor::test
