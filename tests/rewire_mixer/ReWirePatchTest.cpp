/*
 * Saves a patch with a linked device, drops it, and loads it again to see that the device is found
 * and its open handle reused. Modules come from the one Factory, which reaches the devices through
 * the directory set at the start; the reader also needs the parser library and the schema folder
 * setting.
 */
#include "FakeLink.h"

#include "devices/DeviceModules.h"
#include "devices/ReWireDevice.h"
#include "devices/ReWireManagerDirectory.h"
#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "factory_binder/ReWireDirectory.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentor::test
{
namespace
{

using ReWirePatchTest = FakeLinkTest;

// Saved with its module and opened again after the module went: the reader
// finds the device through the factory and the new module takes the kept
// handle over, with the channel counts the patch holds.
TEST_F(ReWirePatchTest, ASavedPatchFindsItsDeviceAgainAndTakesTheHandleOver)
{
    ReWireManager& manager = startManager("good");
    installDeviceModules();
    ReWireManagerDirectory directory(manager);
    // The directory is a local of this test, so the factory must be destroyed and this pointer
    // cleared before it ends.
    setReWireDirectory(&directory);
    ParserLibrary library;
    TempSettings settings;
    // The schema the reader checks patches against.
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    TempFolder folder;
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    RecordingContext context(&dsp);
    Factory::instance();
    const std::string path = folder.path() + "/linked.trunel";
    ReWireDeviceHandle handle = 0;
    {
        auto* group = new TrunelGroup();
        group->applyName("Root");
        ASSERT_TRUE(group->init(&context, &dsp));
        GroupHandle root(group);
        Trunel* module = Factory::instance().createTrunel(&context, "Synth A");
        ASSERT_NE(module, nullptr);
        // Unlike the 4 outputs and 2 MIDI inputs the device shows by itself, so 3 and 1 after the
        // load can come from the patch alone.
        static_cast<ReWireDevice*>(module)->setChannelCounts(3, 1);
        ASSERT_TRUE(module->init(&context, &dsp));
        handle = static_cast<ReWireDevice*>(module)->getHandle();
        ASSERT_TRUE(group->addTrunel(module));
        XMLSerializer writer;
        writer.setWholeDocument(true);
        ASSERT_TRUE(writer.save(root, path, &context, false));
    }
    // The group and its module went with the scope above; the device is free while the manager
    // keeps its handle.
    EXPECT_TRUE(manager.isDeviceFree(0));
    clearFakeJournal();

    XMLSerializer reader;
    reader.setWholeDocument(true);
    std::unique_ptr<GroupHandle> loaded = reader.load(path, &context, nullptr);
    ASSERT_NE(loaded, nullptr) << folder.read("linked.trunel");
    ReWireDevice* device = nullptr;
    // Keeps the first child that is a linked device; the cast gives null for others.
    for (const auto& child : loaded->get()->getChildren())
        device = device ? device : dynamic_cast<ReWireDevice*>(child.second);
    ASSERT_NE(device, nullptr) << folder.read("linked.trunel");
    EXPECT_EQ(device->getHandle(), handle);
    EXPECT_TRUE(journalLines("OpenDevice").empty());
    EXPECT_EQ(device->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 3);
    EXPECT_EQ(device->getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 1);
    EXPECT_FALSE(manager.isDeviceFree(0));
    // The module gives up its device before the factory and directory go.
    loaded.reset();
    Factory::destroy();
    setReWireDirectory(nullptr);
}

} // namespace
} // namespace zentor::test
