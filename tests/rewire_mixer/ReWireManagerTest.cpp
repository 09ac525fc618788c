/*
 * Runs the manager against variants of the fake library: none installed, a good one, ones with
 * hostile device records and one that refuses to close. What is offered is read through a
 * directory and a factory over the manager. The last test follows one device handle from module to
 * manager to the next module and then through the shut-down, and reads the order of events from
 * the journal.
 */
#include "FakeLink.h"

#include "devices/DeviceModules.h"
#include "devices/ReWireDevice.h"
#include "devices/ReWireManagerDirectory.h"
#include "factory/ReWireDeviceFactory.h"
#include "support/LogCapture.h"
#include "support/NullContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentor::test
{
namespace
{

using ReWireManagerTest = FakeLinkTest;

// Asks the factory, which asks the directory, which asks the manager. A device that is listed but
// not offered leaves no path here.
std::vector<std::string> offeredMenuPaths(ReWireManager& manager)
{
    ReWireManagerDirectory directory(manager);
    ReWireDeviceFactory factory(&directory);
    std::vector<TrunelDescription> list;
    factory.getDescriptions(list);
    std::vector<std::string> paths;
    for (const TrunelDescription& description : list)
        paths.push_back(description.menuPath);
    return paths;
}

TEST_F(ReWireManagerTest, WithoutTheLibraryThereAreNoDevicesAndNothingToWaitFor)
{
    // Stands before startManager() because the line is logged while the manager starts.
    LogCapture log;
    ReWireManager& manager = startManager("missing");
    EXPECT_TRUE(log.contains("ReWire not installed"));
    EXPECT_FALSE(manager.isOpen());
    EXPECT_EQ(manager.getNumDevices(), 0u);
    EXPECT_TRUE(offeredMenuPaths(manager).empty());
    EXPECT_EQ(manager.getDevice(0), nullptr);
    manager.guiIdle(100.0);
    EXPECT_TRUE(manager.isCloseOK());
    manager.close();
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ReWireManagerTest, TheProgramsOwnDeviceIsListedButNotOffered)
{
    ReWireManager& manager = startManager("good");
    ASSERT_TRUE(manager.isOpen());
    ASSERT_EQ(manager.getNumDevices(), 2u);
    EXPECT_EQ(manager.getDevice(1)->name, "Zentor Trunel Device");
    EXPECT_FALSE(manager.isDeviceOffered(1));
    EXPECT_EQ(offeredMenuPaths(manager), std::vector<std::string>{"ReWire Devices\tSynth A"});
    ReWireManagerDirectory directory(manager);
    EXPECT_EQ(directory.getDeviceChannelCount(0), 4);
    EXPECT_EQ(manager.getIdleEventCapacity(), 64u);
    // Indices past the list answer nothing rather than reading past it.
    EXPECT_EQ(manager.getDeviceInfo(2), nullptr);
    EXPECT_FALSE(manager.isDeviceFree(7));
    EXPECT_EQ(directory.getDeviceName(1000), "");
    EXPECT_EQ(directory.getDeviceChannelCount(1000), 0);
}

TEST_F(ReWireManagerTest, HostileDeviceRecordsAreRefusedWithALogLine)
{
    struct Case
    {
        const char* variant;
        const char* line;
        uint32_t devices;
    };
    const Case cases[] = {
        {"hostile-count", "ReWire device count 1000000 refused (at most 256)", 0},
        {"hostile-channels", "ReWire device 0 refused: channel count above 256", 2},
        {"hostile-name", "ReWire device 0 refused: name without its end", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant);
        LogCapture log;
        ReWireManager& manager = startManager(c.variant);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        // A refused count empties the whole list. A single refused record keeps its place, so the
        // count is still 2, but the device is not offered.
        EXPECT_EQ(manager.getNumDevices(), c.devices);
        EXPECT_TRUE(offeredMenuPaths(manager).empty());
        if (c.devices == 0)
        {
            EXPECT_TRUE(log.contains("mixerStartup error! closing"));
            EXPECT_TRUE(log.contains("ReWireManager MixerStartup failed!"));
            EXPECT_FALSE(isReWireMixerOpen());
        }
        // The next variant needs the manager and the library gone. The framework calls this once
        // more after the test, so it must bear being run twice.
        TearDown();
    }
}

// The module goes, the handle stays with the manager and the device gets
// empty blocks on GUI idle; the next module takes the handle over. At
// shut-down the library refuses three times: the loop tells the user at once,
// waits (the program's wait keeps the GUI running) and closes every device
// before the mixer role.
TEST_F(ReWireManagerTest, AKeptDeviceIsIdledTakenOverAndClosedBeforeTheMixerRole)
{
    ReWireManager& manager = startManager("refuse3");
    ASSERT_TRUE(manager.isOpen());
    installDeviceModules();
    ReWireManagerDirectory directory(manager);
    ReWireDeviceFactory factory(&directory);
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    NullContext context(&dsp);

    std::unique_ptr<Trunel> first(factory.createTrunel(&context, "Synth A"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->init(&context, &dsp));
    EXPECT_EQ(factory.createTrunel(&context, "Synth A"), nullptr) << "a device has one module";
    // init() has opened the device, so the handle is no longer 0.
    const ReWireDeviceHandle handle = static_cast<ReWireDevice&>(*first).getHandle();
    ASSERT_NE(handle, 0u);
    first.reset();
    EXPECT_TRUE(manager.isDeviceFree(0));
    EXPECT_EQ(manager.getDeviceContext(0), handle);

    clearFakeJournal();
    manager.guiIdle(100.0);
    EXPECT_EQ(journalLines(
                  "Drive 0 frames=256 play=0 pos=0 tempo=120000 sig=4/4 loop=0..0:0 requested=0x0 events=0")
                  .size(),
              1u);

    std::unique_ptr<Trunel> second(factory.createTrunel(&context, "Synth A"));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->init(&context, &dsp));
    EXPECT_EQ(static_cast<ReWireDevice&>(*second).getHandle(), handle);
    EXPECT_TRUE(journalLines("OpenDevice").empty()) << "the kept handle is taken over";
    // With this module gone too, the manager alone holds the handle and has to close it below.
    second.reset();

    clearFakeJournal();
    // Held here, the library outlives the close, so its journal can be read.
    void* kept = dlopen(getLoadedReWireLibraryPath().c_str(), RTLD_NOW);
    ASSERT_NE(kept, nullptr);
    manager.close();
    EXPECT_FALSE(isReWireMixerOpen());
    // fakeJournal() finds the library by its loaded path, which is empty after the close; the held
    // handle still reaches it. The text is copied, since dlclose() below may unload the library it
    // lies in.
    const std::string journal = reinterpret_cast<const char* (*)()>(dlsym(kept, "FakeJournal"))();
    auto lines = [&journal](const std::string& prefix)
    {
        size_t count = 0;
        // Counts matches at the start of a line, so the same words in the middle of another line
        // do not count.
        for (size_t at = journal.find(prefix); at != std::string::npos; at = journal.find(prefix, at + 1))
            count += at == 0 || journal[at - 1] == '\n';
        return count;
    };
    dlclose(kept);
    EXPECT_EQ(shown, std::vector<std::string>{ReWireManager::kCannotShutDown});
    // Three refusals of 20 waits make 60; the message is shown at the first one and not again.
    EXPECT_EQ(waits, 60);
    const size_t closedDevice = journal.find("CloseDevice 0");
    // The line break keeps this from matching "CloseDevice 0".
    const size_t closedMixer = journal.find("Close\n");
    ASSERT_NE(closedDevice, std::string::npos);
    ASSERT_NE(closedMixer, std::string::npos);
    EXPECT_LT(closedDevice, closedMixer);
    EXPECT_EQ(lines("IsCloseOK no"), 3u);
    EXPECT_EQ(lines("IsCloseOK yes"), 1u);
}

} // namespace
} // namespace zentor::test
