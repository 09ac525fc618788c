// The OSC client behind the patch writer and reader: targets and their
// modules come back from a saved patch, and a target on another machine
// read from a document sends only when "OSC.allowRemoteTargets" is 1.

#include "OSCClientFixture.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PatchOSCClientAdapter.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

int32_t targetNamed(OSCClient& client, const std::string& wanted)
{
    std::vector<int32_t> ids;
    client.getTargetIds(ids);
    for (const int32_t id : ids)
    {
        std::string name, host;
        uint32_t port = 0;
        if (client.getTarget(id, name, host, port) && name == wanted)
            return id;
    }
    return -1;
}

void roundTrip(int allowRemote)
{
    TestNetwork network;
    network.hosts["synth.example"] = "192.0.2.7";
    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    RecordingContext context(&dsp);
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    Prefs::writeInt(SettingsKeys::OSC_client, 1);
    Prefs::writeInt(SettingsKeys::OSC_allowRemoteTargets, allowRemote);
    Factory::instance();
    auto* top = new TrunelGroup();
    top->applyName("Root");
    ASSERT_TRUE(top->init(&context, &dsp));
    GroupHandle root(top);
    std::unique_ptr<GroupHandle> loaded;
    Receiver receiver;
    OSCClient client;
    PatchOSCClientFor<OSCClient> adapter(client);
    PatchServices services = getPatchServices();
    services.oscClient = &adapter;
    setPatchServices(services);

    Trunel* delay = Factory::instance().createTrunel(&context, "com.zentor.DelayLine");
    ASSERT_NE(delay, nullptr);
    ASSERT_TRUE(delay->init(&context, &dsp));
    ASSERT_TRUE(top->addTrunel(delay));
    int32_t desk = 0, far = 0;
    ASSERT_TRUE(client.addTarget("Desk", "127.0.0.1", int64_t(receiver.port()), desk, nullptr));
    ASSERT_TRUE(client.addTarget("Far", "synth.example", int64_t(9000), far, nullptr));
    ASSERT_TRUE(client.addModuleTarget(delay->getUID(), desk));
    ASSERT_TRUE(client.addModuleTarget(delay->getUID(), far));
    const std::string path = folder.path() + "/saved.trunel";
    {
        XMLSerializer writer;
        writer.setWholeDocument(true);
        ASSERT_TRUE(writer.save(root, path, &context, false));
    }
    // Targets the reader has to add again from the document.
    ASSERT_TRUE(client.removeTarget(desk, nullptr));
    ASSERT_TRUE(client.removeTarget(far, nullptr));
    XMLSerializer reader;
    reader.setWholeDocument(true);
    loaded = reader.load(path, &context, nullptr);
    ASSERT_TRUE(loaded) << folder.read("saved.trunel");
    ASSERT_EQ(loaded->get()->getChildren().size(), 1u);
    Trunel* copy = loaded->get()->getChildren().begin()->second;
    for (const char* name : {"Desk", "Far"})
    {
        SCOPED_TRACE(name);
        const int32_t id = targetNamed(client, name);
        ASSERT_GE(id, 0) << folder.read("saved.trunel");
        std::vector<std::string> modules;
        client.getModulesOfTarget(modules, id);
        EXPECT_EQ(modules, std::vector<std::string>{copy->getUID()});
    }

    Parameter* mode = copy->getParameter(-2);
    ASSERT_NE(mode, nullptr);
    client.sendParameter(mode);
    EXPECT_EQ(receiver.receiveAll().size(), 2u);
    client.stopThread();
    int toFar = 0;
    for (const SentDatagram& datagram : network.sent())
        toFar += datagram.host == "192.0.2.7" && datagram.port == 9000;
    EXPECT_EQ(toFar, allowRemote ? 2 : 0);
    setPatchServices(PatchServices());
}

TEST(OSCClientPatch, TargetsAndTheirModulesComeBackAndARemoteOneSendsOnlyWhenAllowed)
{
    for (const int allowRemote : {0, 1})
    {
        SCOPED_TRACE(allowRemote);
        roundTrip(allowRemote);
        Factory::destroy();
    }
}

} // namespace
} // namespace zentor::test
