// The MIDI driver over the loopback backend: the port list and its refresh
// (ids, log lines, events 18 and 19 reaching the device manager), the input
// ring, the output path through the pool's main worker, and the failures.

#include "devices/MIDIDriver.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceFixture.h"
#include "support/LogCapture.h"
#include "support/LoopbackMIDIBackend.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Each test starts with an empty loopback port list, scripts ports through `loop`, and reads the
// outcome from the device manager, the log or the driver itself. The backend and the driver front
// are process-wide, so the destructor undoes what the constructor set up before the next test
// runs.
class MIDIDriverTest : public InstanceTest
{
protected:
    MIDIDriverTest()
    {
        // The driver front takes ownership of the backend. The raw pointer kept in `loop` is what
        // the tests script it with, so it may be used until the destructor sets the backend to
        // null.
        auto backend = std::make_unique<LoopbackMIDIBackend>();
        loop = backend.get();
        MIDIDriver::setBackend(std::move(backend));
        installMIDIDriver();
        make();
    }
    ~MIDIDriverTest() override
    {
        // managerIds returns a copy of the ids, so removing records inside the loop does not
        // disturb the iteration. The backend goes last, after the instance and the driver front
        // that may still reach it.
        for (int id : managerIds())
            devices().midiDeviceRemoved(id);
        instance.reset();
        devices().setMIDIDriver(nullptr);
        MIDIDriver::setBackend(nullptr);
    }

    // The machine's ports at start-up, entered in the device manager as
    // its enumeration does.
    void plug(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs)
    {
        for (const std::string& name : outputs)
            loop->plugOutput(name);
        for (const std::string& name : inputs)
            loop->plugInput(name);
        // The result is ignored: these ports are entered by hand below, not through the hot-plug
        // listener that idle() runs.
        loop->takePortsChanged();
        std::vector<int> ids;
        MIDIDriver::listDeviceIds(ids);
        for (int id : ids)
            devices().midiDeviceAdded(id);
    }

    // Runs the hot-plug listener, then applies what it posted (GUI idle).
    void idle()
    {
        // The listener must run first, as OnIdle applies what it posted; the other way round a new
        // port would reach the manager one idle late. A new listener is made on each call, so
        // nothing the tests see across idles can depend on the listener object.
        MIDIDriverIdle listener;
        listener.onGuiIdle(100.0);
        instance->OnIdle(100.0);
    }

    std::vector<int> managerIds()
    {
        // Copies the indices out of the records, so the result stays valid after the records are
        // removed, which the destructor relies on.
        std::vector<MIDIDeviceRecord*> records;
        devices().listMIDIDevices(records);
        std::vector<int> ids;
        for (MIDIDeviceRecord* record : records)
            ids.push_back(record->deviceIndex);
        return ids;
    }

    std::string nameOf(int id)
    {
        // An id without a port gives a null pointer, shown as "none"; the suffix tells an input
        // from an output of the same name.
        const MIDIPortInfo* port = MIDIDriver::findDevice(id);
        return port ? port->portName + (port->inputs ? " in" : " out") : "none";
    }

    LoopbackMIDIBackend* loop = nullptr;
};

TEST_F(MIDIDriverTest, OutputsTakeTheFirstIdsAndAnAddedInputTheNextOne)
{
    // Ids run through the outputs and then the inputs: Synth A and B take 0 and 1, Keys, Pads and
    // Faders take 2, 3 and 4.
    plug({"Synth A", "Synth B"}, {"Keys", "Pads", "Faders"});
    EXPECT_EQ(managerIds(), (std::vector<int>{0, 1, 2, 3, 4}));
    const std::vector<std::string> names = {"Synth A out", "Synth B out", "Keys in", "Pads in", "Faders in"};
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(nameOf(id), names[size_t(id)]);
    EXPECT_EQ(MIDIDriver::findDevice(0)->interfaceName, "Loopback");

    LogCapture log;
    loop->plugInput("Drums");
    idle();
    EXPECT_TRUE(log.contains("Added MIDI Input(s)"));
    // The number in the log line is the position among the inputs, not the id: Drums follows Keys
    // 0, Pads 1 and Faders 2, so it is logged as 3 while its id is 5.
    EXPECT_TRUE(log.contains("3 - Drums added"));
    EXPECT_EQ(managerIds(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(nameOf(5), "Drums in");
}

TEST_F(MIDIDriverTest, UnpluggingOneOfTwoInputsMovesTheOtherAndRemovesOnlyTheGoneOne)
{
    // Without outputs the ids equal the input positions at first: Keys 0, Pads 1. After Keys goes,
    // Pads moves to position 0 but must keep id 1, since the manager knows it by that id.
    plug({}, {"Keys", "Pads"});
    LogCapture log;
    loop->unplugInput("Keys");
    idle();
    EXPECT_TRUE(log.contains("Removed MIDI Input(s)"));
    EXPECT_TRUE(log.contains("device index changed from 1 to 0 for Pads"));
    EXPECT_TRUE(log.contains("0 - Keys removed"));
    EXPECT_EQ(managerIds(), (std::vector<int>{1}));
    EXPECT_EQ(nameOf(1), "Pads in");

    // Replugged, it comes back under a new id.
    loop->plugInput("Keys");
    idle();
    // Id 0 is not handed out again even though it is free; the next unused id is 2.
    EXPECT_EQ(managerIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(nameOf(2), "Keys in");
}

TEST_F(MIDIDriverTest, ARefreshWithTheSamePortsLogsNothing)
{
    plug({"Synth"}, {"Keys"});
    LogCapture log;
    MIDIDriver::refreshDevices();
    idle();
    EXPECT_EQ(log.messages(), std::vector<std::string>{});
    EXPECT_EQ(managerIds(), (std::vector<int>{0, 1}));
}

// Ports of one name: the k-th port of the name is the k-th record of it.
TEST_F(MIDIDriverTest, PortsOfOneNameAreMatchedInOrderAndASwapIsSeen)
{
    plug({}, {"USB MIDI", "USB MIDI"});
    loop->plugInput("USB MIDI");
    idle();
    EXPECT_EQ(managerIds(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(nameOf(2), "USB MIDI in");

    // One unplugged, another of a new name plugged: the counts stay.
    LogCapture log;
    // The inputs go from three of one name to Pads, USB MIDI, USB MIDI. Matching in order, record
    // 0 moves to position 1, record 1 to position 2, and record 2 finds no partner and is removed.
    // The total is three before and after, so a comparison of counts would miss the change.
    loop->unplugInput("USB MIDI");
    loop->plugInput("Pads", 0);
    idle();
    EXPECT_TRUE(log.contains("2 - USB MIDI removed"));
    EXPECT_TRUE(log.contains("0 - Pads added"));
    EXPECT_TRUE(log.contains("device index changed from 0 to 1 for USB MIDI"));
    // Pads is a new name and takes the next id, 3, although it sits at position 0.
    EXPECT_EQ(managerIds(), (std::vector<int>{0, 1, 3}));
}

TEST_F(MIDIDriverTest, TheRingKeeps4095MessagesInOrderAndCountsTheDropLoggedOnIdle)
{
    plug({}, {"Keys"});
    MIDIDriver driver(0);
    driver.start();
    // The word holds the status in its low byte, then data1, then data2. The remainder keeps data1
    // within seven bits: i = 200 gives 72, so the word is 0x00404890. The last injection also
    // returns true, although its message is dropped.
    for (uint32_t i = 0; i < 4096; ++i)
        ASSERT_TRUE(loop->inject("Keys", 0x90 | (i % 128) << 8 | 0x40 << 16, i));
    EXPECT_EQ(driver.getDroppedInput(), 1u);
    LogCapture log;
    idle();
    EXPECT_TRUE(log.contains("MIDI input Keys: 1 message(s) dropped, the input ring was full"));

    MIDIDriver::Message message;
    // The newest message is the one lost: the pops give messages 0 to 4094 in order, and number
    // 4095 never appears. The time given to inject comes back multiplied by a million, so i = 3
    // reads as 3000000.
    for (uint32_t i = 0; i < 4095; ++i)
    {
        ASSERT_TRUE(driver.popInput(message));
        ASSERT_EQ(message.data1, i % 128);
        ASSERT_EQ(message.time, uint64_t(i) * 1000000u);
    }
    EXPECT_FALSE(driver.popInput(message));
    log.clear();
    // A drop is reported once; an idle without new drops does not log the line again.
    idle();
    EXPECT_FALSE(log.contains("MIDI input Keys: 1 message(s) dropped, the input ring was full"));
}

TEST_F(MIDIDriverTest, NothingIsStoredWhileStoppedAndNoSystemExclusiveEitherWay)
{
    plug({"Synth"}, {"Keys"});
    MIDIDriver input(1);
    MIDIDriver::Message message;
    loop->inject("Keys", 0x007F3C90u);
    EXPECT_FALSE(input.popInput(message));

    input.start();
    // 0xF0 and 0xF7 open and close a system exclusive message. Neither is stored, so the first pop
    // already yields the note-off that came after them.
    loop->inject("Keys", 0x000000F0u);
    loop->inject("Keys", 0x000000F7u);
    loop->inject("Keys", 0x00403C80u);
    ASSERT_TRUE(input.popInput(message));
    EXPECT_EQ(message.status, 0x80);
    EXPECT_FALSE(input.popInput(message));

    MIDIDriver output(0);
    output.start();
    // A block is queued between lockOutput and flushOutput, and run sends it. The test calls run
    // itself here, so the result can be checked without waiting for the pool.
    output.lockOutput();
    output.queueShortMessage(0xF0, 0x7E, 0x00);
    output.queueShortMessage(0x90, 0x3C, 0x7F);
    output.flushOutput();
    output.run();
    EXPECT_EQ(loop->sent("Synth"), (std::vector<uint32_t>{0x007F3C90u}));

    // Taken after a stop: dropped.
    output.lockOutput();
    output.queueShortMessage(0x90, 0x3D, 0x7F);
    output.flushOutput();
    // The stop comes after the flush and before run, so the block is already queued when the
    // driver stops. The count staying at 1 shows that run discards it.
    output.stop();
    output.run();
    EXPECT_EQ(loop->sent("Synth").size(), 1u);
}

TEST_F(MIDIDriverTest, APortThatCannotBeOpenedThrowsWithTheDirection)
{
    plug({"Synth"}, {"Keys"});
    // Set after plug, so both ports are listed and have ids; what fails is the opening.
    loop->refusedNames = {"Synth", "Keys"};
    LogCapture log;
    for (const auto& [id, text] :
         {std::pair<int, std::string>{1, "Cannot open MIDI input"}, {0, "Cannot open MIDI output"}})
    {
        try
        {
            MIDIDriver driver(id);
            ADD_FAILURE() << "opened " << id;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), text);
        }
    }
    // The number is the device id. As the sole input, Keys would be at position 0.
    EXPECT_TRUE(log.contains("MIDIDriver: Cannot open MIDI input interface 1 with result:-1"));
    EXPECT_THROW(MIDIDriver(9), std::runtime_error);
}

// The main worker sends a block's messages; blocks queued before a run list
// the driver once, and a driver being destroyed is not run.
TEST_F(MIDIDriverTest, TheMainWorkerSendsQueuedBlocksAndListsADriverOnce)
{
    plug({"Synth"}, {});
    Singleton<DSPWorkerThreadPool>::instance().setNumWorkers(0);
    {
        auto driver = std::make_unique<MIDIDriver>(0);
        driver->start();
        for (uint8_t note = 0; note < 3; ++note)
        {
            driver->lockOutput();
            driver->queueShortMessage(0x90, note, 0x7F);
            driver->flushOutput();
        }
        Singleton<DSPWorkerThreadPool>::instance().runMainWorker(0);
        // The count is polled, so the test does not depend on the sending being done when
        // runMainWorker returns. One run must send all three blocks.
        ASSERT_TRUE(waitUntil([&] { return loop->sent("Synth").size() == 3; }));
        EXPECT_EQ(Singleton<DSPWorkerThreadPool>::instance().getMainWorker()->getDroppedWorkUnits(), 0u);

        // Two blocks queue the driver once: nothing of it is left to run
        // once it is gone.
        for (uint8_t note = 9; note < 11; ++note)
        {
            driver->lockOutput();
            driver->queueShortMessage(0x90, note, 0x7F);
            driver->flushOutput();
        }
        driver.reset();
        Singleton<DSPWorkerThreadPool>::instance().runMainWorker(0);
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
        // stray run time to show itself. The pool is destroyed before the last count, which must
        // still be 3 and not 5.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Singleton<DSPWorkerThreadPool>::destroy();
    EXPECT_EQ(loop->sent("Synth").size(), 3u);
}

} // namespace
} // namespace zentor::test
