// The MIDI device module over the loopback backend, driven tick by tick as
// the clock would: events per block, frame offsets with and without jitter
// reduction, controller output, a muted input, feedback and the saved name.

#include "devices/MIDIDevice.h"
#include "devices/DeviceModules.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceFixture.h"
#include "engine_records/DSPInfo.h"
#include "factory/MIDIDeviceFactory.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "model/parameters/Parameter.h"
#include "support/LogCapture.h"
#include "support/LoopbackMIDIBackend.h"
#include "support/RealtimeGuard.h"
#include "support/RecordingContext.h"
#include "support/TestModules.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The modules take their clock as a plain function pointer, which can't capture a fixture, so the
// time lives at namespace scope. It stands still until a test stores a new value, and it keeps
// that value into the next test.
std::atomic<uint32_t> fakeMilliseconds{0};
uint32_t fakeClock()
{
    return fakeMilliseconds.load();
}

// A module with one parameter, "Level", standing for a fader.
class Fader : public Trunel
{
public:
    Fader()
    {
        setTypeId("com.zentor.test.Fader");
        addNumber(0, "Level").range(0.0, 1.0).step(0.01);
        // Gives the feedback test a second target, driven by a relative controller while Level is
        // driven by an absolute one.
        addNumber(1, "Pan").range(0.0, 1.0).step(0.01);
    }
    void process() override {}
};

// Packs the status into the lowest byte and the data bytes above it: message(0xB1, 7, 0x7F) is
// 0x7F07B1.
uint32_t message(uint8_t status, uint8_t data1, uint8_t data2)
{
    return uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}

class MIDIDeviceTest : public InstanceTest
{
protected:
    // Builds the chain from the bottom up: instance, loopback backend, driver, ports, device
    // records, then the factory. The driver owns the backend; the fixture keeps only a raw pointer
    // for plugging, injecting and reading back.
    MIDIDeviceTest()
    {
        make(44100, 512);
        auto backend = std::make_unique<LoopbackMIDIBackend>();
        loop = backend.get();
        MIDIDriver::setBackend(std::move(backend));
        installMIDIDriver();
        // The plug order matters: Synth becomes device 0 and Keys device 1, the ids that
        // makeOutput and makeInput pass on.
        loop->plugOutput("Synth");
        loop->plugInput("Keys");
        std::vector<int> ids;
        MIDIDriver::listDeviceIds(ids);
        // Announces the ports by hand, so a test starts with both records present and needs no
        // idle pass first.
        for (int id : ids)
            devices().midiDeviceAdded(id);
        factory = std::make_unique<MIDIDeviceFactory>();
    }
    ~MIDIDeviceTest() override
    {
        // Modules go first, while the driver and the device records they use still exist; the
        // backend goes last, after which the loop pointer is dangling.
        modules.clear();
        std::vector<MIDIDeviceRecord*> records;
        devices().listMIDIDevices(records);
        // Ids are copied out before the first removal, since removing a device changes the records
        // that the pointers lead to.
        std::vector<int> ids;
        for (MIDIDeviceRecord* record : records)
            ids.push_back(record->deviceIndex);
        for (int id : ids)
            devices().midiDeviceRemoved(id);
        factory.reset();
        // Undoes installDeviceModules for the next test; harmless where no maker was installed.
        setDeviceModuleMaker(nullptr);
        instance.reset();
        devices().setMIDIDriver(nullptr);
        MIDIDriver::setBackend(nullptr);
    }

    // The hot-plug listener, then the instance's events (GUI idle).
    void idle()
    {
        // The driver comes first, so that port changes it finds are already known when the
        // instance handles its events in the same pass.
        MIDIDriver::idle();
        instance->OnIdle(100.0);
    }

    // Gives -1 when no input has that name, which is also how a test sees that a port's record is
    // gone.
    int inputId(const std::string& name)
    {
        std::vector<MIDIDeviceRecord*> records;
        devices().listMIDIDevices(records);
        for (MIDIDeviceRecord* record : records)
            if (record->uniqueName == name && record->isInput)
                return record->deviceIndex;
        return -1;
    }

    // The levels of the menu path are separated by tabs. An empty result means that the factory
    // doesn't list the port.
    std::string identifierOf(const std::string& menuPath)
    {
        std::vector<TrunelDescription> listed;
        factory->getDescriptions(listed);
        for (const TrunelDescription& entry : listed)
            if (entry.menuPath == menuPath)
                return entry.identifier;
        return "";
    }

    MIDIDevice& makeInput(DSPInfo& dsp)
    {
        return add(std::make_unique<MIDIDevice>("MidiInput_0", 1, 1, 0, 0), dsp);
    }
    MIDIDevice& makeOutput(DSPInfo& dsp)
    {
        return add(std::make_unique<MIDIDevice>("MidiOutput_0", 0, 0, 1, 1), dsp);
    }
    MIDIDevice& add(std::unique_ptr<MIDIDevice> module, DSPInfo& dsp)
    {
        // A fatal assertion can't be used in a function that returns a value, so a failed init is
        // recorded and the helper goes on.
        EXPECT_TRUE(module->init(&context, &dsp));
        // Swapped in before start, so that starting and every later tick see the fake time.
        module->setMillisecondClock(&fakeClock);
        module->start();
        modules.push_back(std::move(module));
        // Stays valid when more modules are added: the vector moves its pointers, not the modules.
        return *modules.back();
    }

    std::vector<int32_t> framesOf(MIDIDevice& input)
    {
        std::vector<int32_t> frames;
        for (const MIDIEvent& event : input.getMIDIOut(0))
            frames.push_back(event.frame);
        return frames;
    }

    // One block of the output module, and what its worker would send.
    std::vector<uint32_t> sendBlock(MIDIDevice& output)
    {
        // The tick only queues messages; running the driver here, on the test's thread, sends
        // them, so the result can be read without waiting.
        output.tick(0, false);
        output.getDriver()->run();
        std::vector<uint32_t> sent = loop->sent("Synth");
        // The loopback keeps everything ever sent, so only the part past the count of the last
        // call is returned. With one message already seen, the result starts at index 1.
        std::vector<uint32_t> fresh(sent.begin() + long(seen), sent.end());
        seen = sent.size();
        return fresh;
    }

    void setController(MIDIDevice& output, int32_t id, double value)
    {
        Parameter* parameter = output.getParameter(id);
        // Ends only this helper, not the calling test, when the parameter doesn't exist.
        ASSERT_NE(parameter, nullptr);
        output.setParameterDouble(parameter, value);
        output.fireParameterUpdate(parameter, true);
    }

    double valueOf(ParameterSource& source, int32_t id)
    {
        // Stays -1, outside the range of these parameters, if nothing is written to it.
        double value = -1.0;
        source.getParameter(id)->getValue(value);
        return value;
    }

    LoopbackMIDIBackend* loop = nullptr;
    std::unique_ptr<MIDIDeviceFactory> factory;
    RecordingContext context;
    std::vector<std::unique_ptr<MIDIDevice>> modules;
    size_t seen = 0;
};

TEST_F(MIDIDeviceTest, EventsPerBlockAndJitterReductionFollowTheBlock)
{
    struct Case
    {
        int rate;
        int frames;
        uint32_t events;
        bool jitter;
    };
    // The blocks of 11.6 and 23.2 ms both get 64 events, while 4096 frames at 8000 Hz last 0.512 s
    // and get 534. Jitter reduction starts off at 512 frames and on for the two longer blocks.
    for (const Case& c :
         {Case{44100, 512, 64, false}, Case{8000, 4096, 534, true}, Case{44100, 1024, 64, true}})
    {
        DSPInfo dsp(c.rate, c.frames, 512, 2, 0, false);
        MIDIDevice& input = makeInput(dsp);
        EXPECT_EQ(input.getEventsPerBlock(), c.events) << c.rate << "/" << c.frames;
        EXPECT_EQ(input.isReducingJitter(), c.jitter) << c.rate << "/" << c.frames;
        // This setting leaves the choice made from the block length alone, whichever way it went;
        // "1" is the one that forces reduction on.
        input.configChanged("MIDI.reduceJitter", "2");
        EXPECT_EQ(input.isReducingJitter(), c.jitter);
    }
}

TEST_F(MIDIDeviceTest, WithoutJitterReductionMessagesTakeSuccessiveFrames)
{
    // In a block of two frames the third message shares the last frame: it is neither dropped nor
    // moved past the end of the block.
    for (const auto& [frames, expected] :
         {std::pair<int, std::vector<int32_t>>{512, {0, 1, 2}}, {2, {0, 1, 1}}})
    {
        DSPInfo dsp(44100, frames, 512, 2, 0, false);
        MIDIDevice& input = makeInput(dsp);
        for (uint8_t note = 60; note < 63; ++note)
            loop->inject("Keys", message(0x90, note, 100));
        input.tick(0, true);
        EXPECT_EQ(framesOf(input), expected) << frames;
        ASSERT_EQ(input.getMIDIOut(0).size(), 3u);
        EXPECT_EQ(input.getMIDIOut(0)[2].data1, 62);
        input.stop();
    }
}

TEST_F(MIDIDeviceTest, WithJitterReductionAMessageLandsWhereItArrivedInTheLastBlock)
{
    DSPInfo dsp(44100, 512, 512, 2, 0, false);
    MIDIDevice& input = makeInput(dsp);
    LogCapture log;
    // Needed because a 512-frame block starts without jitter reduction.
    input.configChanged("MIDI.reduceJitter", "1");
    ASSERT_TRUE(input.isReducingJitter());
    EXPECT_TRUE(log.contains("Reduce Jitter turned on through config for: Keys"));
    // Right after a start every message lands on the last frame.
    fakeMilliseconds = 1000000;
    loop->inject("Keys", message(0x90, 60, 1), 999995);
    input.tick(0, true);
    EXPECT_EQ(framesOf(input), (std::vector<int32_t>{511}));

    // The previous tick was at 1000000 and the next is at 1000010, so this message arrived
    // halfway: 5 / 10 * 512 = 256. The measured 10 ms count, not the 11.6 ms the block nominally
    // lasts.
    loop->inject("Keys", message(0x90, 61, 1), 1000005);
    fakeMilliseconds = 1000010;
    input.tick(512, true);
    EXPECT_EQ(framesOf(input), (std::vector<int32_t>{256}));
}

TEST_F(MIDIDeviceTest, ControllerChangesAreSentAtTheNextBlock)
{
    DSPInfo dsp(44100, 512, 512, 2, 0, false);
    MIDIDevice& output = makeOutput(dsp);
    // Parameter ids run through 128 controllers per channel: 135 = 1 * 128 + 7 is controller 7 on
    // the second channel, sent with status 0xB1.
    EXPECT_EQ(output.getParameter(135)->getName(), "CC_007 Channel Volume Channel  2");

    setController(output, 135, 1.0);
    EXPECT_EQ(sendBlock(output), (std::vector<uint32_t>{message(0xB1, 7, 0x7F)}));
    // Two moves before one block collapse into the last: 0.25 is never sent, and 0.5 of 127 is
    // 63.5, sent as 0x40.
    setController(output, 135, 0.25);
    setController(output, 135, 0.5);
    EXPECT_EQ(sendBlock(output), (std::vector<uint32_t>{message(0xB1, 7, 0x40)}));

    // 14-bit pairs only for controllers 0 to 31; a higher one stays 7-bit.
    output.setCCType(1, CCTypeAbsolute14);
    output.setCCType(70, CCTypeAbsolute14);
    setController(output, 1, 1.0);
    setController(output, 70, 1.0);
    // Controller 1 goes out as a pair, the high part on 1 and the low part on 1 + 32 = 0x21.
    // Controller 70 has no such partner and sends one message.
    EXPECT_EQ(sendBlock(output), (std::vector<uint32_t>{message(0xB0, 1, 0x7F), message(0xB0, 0x21, 0x7F),
                                                        message(0xB0, 70, 0x7F)}));
    EXPECT_EQ(sendBlock(output), std::vector<uint32_t>{});
}

TEST_F(MIDIDeviceTest, AMutedInputDrainsItsPortAndFollowsControllersButPassesNothing)
{
    DSPInfo dsp(44100, 512, 512, 2, 0, false);
    MIDIDevice& input = makeInput(dsp);
    input.setMode(ProcessingModeMute, false);
    loop->inject("Keys", message(0x90, 60, 100));
    loop->inject("Keys", message(0xB0, 7, 127));
    input.tick(0, true);
    EXPECT_TRUE(input.getMIDIOut(0).empty());
    // The controller's own parameter still follows while muted, 127 becoming 1.0, so it isn't
    // stale after unmuting.
    EXPECT_DOUBLE_EQ(valueOf(input, 7), 1.0);
    MIDIDriver::Message left;
    // Nothing may be left in the port, or the backlog would burst out when the input is unmuted.
    EXPECT_FALSE(input.getDriver()->popInput(left));
}

// [Keys CC 7] --link--> [Fader Level] ...mirrored... [Synth CC 7]
TEST_F(MIDIDeviceTest, FeedbackMirrorsAnAbsoluteControllerLinkOntoTheOutput)
{
    DSPInfo dsp(44100, 512, 512, 2, 0, false);
    MIDIDevice& input = makeInput(dsp);
    MIDIDevice& output = makeOutput(dsp);
    Fader fader;
    // Set before the feedback is connected, to show that connecting alone brings the output to the
    // current value: 0.5 goes out as 0x40.
    fader.setParameterDouble(fader.getParameter(0), 0.5);
    input.addParameterLink(7, fader.getParameter(0));
    input.setCCType(8, CCTypeRelativeTwosComplement);
    input.addParameterLink(8, fader.getParameter(1));

    // Both ends keep a record of the connection, so it is made on both here and taken off both
    // below.
    input.addFeedbackDestination(&output);
    output.addFeedbackSource(&input);
    EXPECT_TRUE(input.hasFeedbackDestination(&output));
    EXPECT_DOUBLE_EQ(valueOf(output, 7), 0.5);
    EXPECT_EQ(sendBlock(output), (std::vector<uint32_t>{message(0xB0, 7, 0x40)}));
    ParameterLinkList relative;
    // Lists the links leading out of Pan. The link coming in from controller 8 exists but isn't
    // mirrored, because that controller is relative.
    fader.getParameterLinksOf(1, relative);
    EXPECT_TRUE(relative.empty());

    fader.setParameterDouble(fader.getParameter(0), 1.0);
    fader.fireParameterUpdate(fader.getParameter(0), true);
    EXPECT_EQ(sendBlock(output), (std::vector<uint32_t>{message(0xB0, 7, 0x7F)}));

    // The controller's own move is not echoed back to it.
    loop->inject("Keys", message(0xB0, 7, 0));
    input.tick(0, true);
    // The move did reach the fader, so the silence checked next comes from suppressing the echo
    // and not from a lost message.
    EXPECT_DOUBLE_EQ(valueOf(fader, 0), 0.0);
    EXPECT_EQ(sendBlock(output), std::vector<uint32_t>{});

    input.removeFeedbackDestination(&output);
    output.removeFeedbackSource(&input);
    fader.setParameterDouble(fader.getParameter(0), 0.5);
    fader.fireParameterUpdate(fader.getParameter(0), true);
    EXPECT_EQ(sendBlock(output), std::vector<uint32_t>{});
}

TEST_F(MIDIDeviceTest, ARenamedModuleKeepsItsNameThroughSaveAndLoad)
{
    DSPInfo dsp(44100, 512, 512, 2, 0, false);
    MIDIDevice& output = makeOutput(dsp);
    EXPECT_EQ(output.getName(), "Synth");
    output.preSave();
    // A name that is still the port's own isn't saved; only a rename writes the entry.
    EXPECT_FALSE(output.hasCustomData("displayName"));
    output.applyName("Lead synth");
    output.preSave();
    ASSERT_TRUE(output.hasCustomData("displayName"));

    MIDIDevice& loaded = makeOutput(dsp);
    // Has to be there before postLoad, which is what applies it; without it the module would be
    // called after its port, Synth.
    loaded.setCustomData("displayName", output.getCustomData("displayName"));
    loaded.postLoad();
    EXPECT_EQ(loaded.getName(), "Lead synth");
}

TEST_F(MIDIDeviceTest, APortThatCannotBeOpenedLeavesAModuleThatDoesNothing)
{
    // Set before init, which is where the port is opened. The module is built directly because add
    // expects init to succeed.
    loop->refusedNames = {"Keys"};
    DSPInfo dsp(44100, 512, 512, 2, 0, false);
    MIDIDevice input("MidiInput_0", 1, 1, 0, 0);
    EXPECT_FALSE(input.init(&context, &dsp));
    EXPECT_EQ(input.getDriver(), nullptr);
    // The output channel exists even without a port, so links in a patch still have something to
    // attach to.
    EXPECT_EQ(input.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), 1);
    input.start();
    input.tick(0, true);
    EXPECT_TRUE(input.getMIDIOut(0).empty());
}

//   [Keys input] --> [Through] (pulled)      [Source] --> [Synth output]
TEST_F(MIDIDeviceTest, AnInputFeedsThePatchAndAnOutputSendsWhatReachesIt)
{
    DSPInfo dsp(44100, 512, 512, 2, 0, false);
    MIDIDevice& input = makeInput(dsp);
    ThroughModule through(0, 1);
    ASSERT_TRUE(through.init(&context, &dsp));
    linkModules(input, 0, through, 0);
    loop->inject("Keys", message(0x90, 60, 100));
    input.tick(1, true);
    const MIDIEventBuffer pulled = pullMIDI(through, 0, 1);
    ASSERT_EQ(pulled.size(), 1u);
    EXPECT_EQ(pulled[0].status, 0x90);
    EXPECT_EQ(pulled[0].data1, 60);
    // The partner is local to this test while the input lives until the fixture is torn down, so
    // the link must go first. The same holds for the source below.
    unlinkModules(input, 0, through, 0);

    MIDIDevice& output = makeOutput(dsp);
    MIDISourceModule source({makeMIDIEvent(0x80, 60, 0, 3), makeMIDIEvent(0xE0, 0, 64, 7)});
    ASSERT_TRUE(source.init(&context, &dsp));
    linkModules(source, 0, output, 0);
    output.tick(2, false);
    output.getDriver()->run();
    // The messages keep their order, but what reaches the port carries no frame: the offsets 3 and
    // 7 are gone.
    EXPECT_EQ(loop->sent("Synth"), (std::vector<uint32_t>{message(0x80, 60, 0), message(0xE0, 0, 64)}));
    unlinkModules(source, 0, output, 0);
}

// One block of each module on the processing thread, with a controller
// driving a linked parameter and controller values queued for the worker:
// no heap operation and no blocking lock.
TEST_F(MIDIDeviceTest, TheBlockPathsNeitherAllocateNorWait)
{
    // With no workers in the pool, the test has to run the queued sending itself, which it does
    // through runMainWorker after the measured section.
    Singleton<DSPWorkerThreadPool>::instance().setNumWorkers(0);
    {
        DSPInfo dsp(44100, 512, 512, 2, 0, false);
        MIDIDevice& input = makeInput(dsp);
        MIDIDevice& output = makeOutput(dsp);
        Fader fader;
        input.addParameterLink(7, fader.getParameter(0));
        // More than the room a port keeps by default, up to a block's worth.
        for (uint8_t note = 0; note < 60; ++note)
            loop->inject("Keys", message(0x90, note, 100));
        // Makes 61 messages with the 60 notes, still within the 64 events that a block of this
        // size allows.
        loop->inject("Keys", message(0xB0, 7, 127));
        setController(output, 135, 1.0);
        setController(output, 1, 0.5);

        RealtimeGuard guard;
        {
            // Only the ticks are inside the section; making modules, linking and injecting may
            // allocate and are done before it.
            RealtimeSection section;
            input.tick(0, true);
            output.tick(0, true);
            input.tick(0, false);
            output.tick(0, false);
        }
        EXPECT_TRUE(guard.takeCounts().clean()) << guard.describe();
        // Read after both rounds: the second tick at the same position neither doubled the events
        // nor cleared them.
        EXPECT_EQ(input.getMIDIOut(0).size(), 61u);
        EXPECT_DOUBLE_EQ(valueOf(fader, 0), 1.0);
        Singleton<DSPWorkerThreadPool>::instance().runMainWorker(0);
        EXPECT_TRUE(waitUntil([&] { return loop->sent("Synth").size() == 2; }));
        // Cleared here rather than by the fixture, so that the modules are gone before the local
        // fader and before the pool is destroyed.
        modules.clear();
    }
    Singleton<DSPWorkerThreadPool>::destroy();
}

// The factory makes the module of a free port, named after the port.
TEST_F(MIDIDeviceTest, TheFactoryMakesTheModuleOfAFreePortOnly)
{
    // Gives the factory the maker it builds device modules with; the fixture's destructor takes it
    // away again.
    installDeviceModules();
    const std::string identifier = identifierOf("MIDI Devices\tInput\tKeys");
    ASSERT_FALSE(identifier.empty());
    std::unique_ptr<Trunel> module(factory->createTrunel(instance.get(), identifier));
    auto* input = dynamic_cast<MIDIDevice*>(module.get());
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->isInputDevice());
    EXPECT_EQ(input->getName(), "Keys");
    ASSERT_TRUE(input->init(instance.get(), instance->getDSPInfo()));
    // Marks the port as taken. From here on the factory refuses the same identifier and returns
    // null.
    input->acquire();

    LogCapture log;
    EXPECT_EQ(factory->createTrunel(instance.get(), identifier), nullptr);
    EXPECT_TRUE(log.contains("device not available, already there?"));
    // Destroying the module frees its port, which is why the same identifier works again below.
    module.reset();
    std::unique_ptr<Trunel> again(factory->createTrunel(instance.get(), identifier));
    EXPECT_NE(again, nullptr);
}

// A port that goes deactivates its module; when a port of the module's name
// comes back the module is replaced, unless the user renamed it.
TEST_F(MIDIDeviceTest, AnUnpluggedInputIsDeactivatedAndReplacedByNameUnlessRenamed)
{
    DSPInfo dsp(44100, 512, 512, 2, 0, false);
    for (bool renamed : {false, true})
    {
        // Looked up on each pass instead of relying on the fixed id of makeInput, since the port
        // was replugged in the pass before.
        const int id = inputId("Keys");
        ASSERT_GE(id, 0);
        MIDIDevice& input = add(std::make_unique<MIDIDevice>("MidiInput_0", uint32_t(id), 1, 0, 0), dsp);
        // Ties the module to the port's record, which is how the device manager knows whom to
        // deactivate when the port goes.
        devices().setMIDIDeviceModule(id, &input);
        devices().acquireMIDIDevice(instance.get(), id);
        if (renamed)
            input.applyName("My keys");

        loop->unplugInput("Keys");
        idle();
        EXPECT_FALSE(input.isActive());
        EXPECT_EQ(inputId("Keys"), -1);
        // Throws away the events of the unplugging, so that only those caused by the port's return
        // are examined.
        context.takeEvents();

        loop->plugInput("Keys");
        idle();
        const std::string identifier = identifierOf("MIDI Devices\tInput\tKeys");
        bool replaced = false;
        for (const InstanceEvent& event : context.takeEvents())
            if (event.kind == InstanceEventReplaceTrunel && event.getTrunelId() == input.getUID())
            {
                replaced = true;
                EXPECT_EQ(event.getText(), identifier);
            }
        EXPECT_EQ(replaced, !renamed) << (renamed ? "renamed" : "kept its name");
    }
}

} // namespace
} // namespace zentor::test
