// The OSC client behind the patch writer and reader: targets and their
// modules come back from a saved patch, and a target on another machine
// read from a document sends only when "OSC.allowRemoteTargets" is 1 or the
// user chose to send to it, on every later start and reopening too.

#include "OSCClientFixture.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PatchOSCClientAdapter.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Saves a patch with OSC targets, loads it again and checks both what the client lists and which
// datagrams leave it. The serializers reach the client through an adapter placed in the global
// patch services, so a test installs the adapter before saving or loading and takes it out before
// the adapter dies. Targets are looked up by name, as ids may differ after a load or a restart.
// Whether a remote target sends is judged by the network's record, the receiver's datagrams or the
// client's own answer.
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

// A failed ASSERT returns from this helper and not from the test, so the caller still destroys the
// factory afterwards.
void roundTrip(int allowRemote)
{
    // Declared before the client and so destroyed after it, since the client closes its sockets
    // through the network.
    TestNetwork network;
    network.hosts["synth.example"] = "192.0.2.7";
    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    RecordingContext context(&dsp);
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    Prefs::writeInt(SettingsKeys::OSC_client, 1);
    // Written before the client below is made.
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
    // The services are copied and only the OSC entry is replaced, which leaves the other services
    // as they were.
    PatchServices services = getPatchServices();
    services.oscClient = &adapter;
    setPatchServices(services);

    Trunel* delay = Factory::instance().createTrunel(&context, "com.zentor.DelayLine");
    ASSERT_NE(delay, nullptr);
    ASSERT_TRUE(delay->init(&context, &dsp));
    ASSERT_TRUE(top->addTrunel(delay));
    int32_t desk = 0, far = 0;
    ASSERT_TRUE(client.addTarget("Desk", "127.0.0.1", int64_t(receiver.port()), desk, nullptr));
    // This form of addTarget is the user's own: the target is accepted for sending whatever the
    // setting says. The setting matters when the reader adds it from the document.
    ASSERT_TRUE(client.addTarget("Far", "synth.example", int64_t(9000), far, nullptr));
    ASSERT_TRUE(client.addModuleTarget(delay->getUID(), desk));
    ASSERT_TRUE(client.addModuleTarget(delay->getUID(), far));
    const std::string path = folder.path() + "/saved.trunel";
    {
        XMLSerializer writer;
        writer.setWholeDocument(true);
        // Saved while both targets exist and are tied to the module, so the document holds the
        // pair to be restored.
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
        // The entry has to name the loaded module, since that is the one whose parameter is sent
        // below.
        EXPECT_EQ(modules, std::vector<std::string>{copy->getUID()});
    }

    // This parameter goes out as two datagrams per target, which is where the 2 for the desk and
    // the 2 for the far target come from.
    Parameter* mode = copy->getParameter(-2);
    ASSERT_NE(mode, nullptr);
    client.sendParameter(mode);
    EXPECT_EQ(receiver.receiveAll().size(), 2u);
    // Stopping drops what is still queued, so it comes after receiveAll has waited for quiet. With
    // the thread stopped, the record can no longer grow while it is counted.
    client.stopThread();
    int toFar = 0;
    for (const SentDatagram& datagram : network.sent())
        toFar += datagram.host == "192.0.2.7" && datagram.port == 9000;
    // The network records datagrams for other machines without delivering them, so the far target
    // is counted here and not at a receiver.
    EXPECT_EQ(toFar, allowRemote ? 2 : 0);
    // The services still point at the local adapter, which ends with this function.
    setPatchServices(PatchServices());
}

TEST(OSCClientPatch, TargetsAndTheirModulesComeBackAndARemoteOneSendsOnlyWhenAllowed)
{
    for (const int allowRemote : {0, 1})
    {
        SCOPED_TRACE(allowRemote);
        roundTrip(allowRemote);
        // Each round begins with a factory of its own, made again by the first instance() call in
        // roundTrip.
        Factory::destroy();
    }
}

// Whether a target read from a document sends, by the address its host
// resolves to and the setting.
TEST(OSCClientPatch, ADocumentsTargetSendsOnlyWhenItsResolvedAddressIsThisMachineOrRemoteOnesAreAllowed)
{
    TestNetwork network;
    // The names are chosen to mislead: one begins like a loopback address but resolves elsewhere,
    // and studio.local looks like another machine but resolves to loopback. Only the resolved
    // address gives the expected results.
    network.hosts = {{"localhost", "127.0.0.1"},       {"127.1", "127.0.0.1"},
                     {"127.12.0.3", "127.12.0.3"},     {"studio.local", "127.0.1.1"},
                     {"192.168.1.20", "192.168.1.20"}, {"127.0.0.1.example.com", "192.0.2.9"}};
    TempSettings settings;
    struct Case
    {
        const char* host;
        int allowSetting; // -1: unset
        bool documentSending;
        bool sending;
    };
    // The order matters: a setting once written stays for the later rows, so the unset rows come
    // first. The two rows with documentSending false show that neither a local address nor the
    // setting turns on a target the document keeps silent.
    const Case cases[] = {
        {"localhost", -1, true, true},     {"127.1", -1, true, true},
        {"127.12.0.3", -1, true, true},    {"studio.local", -1, true, true},
        {"192.168.1.20", -1, true, false}, {"127.0.0.1.example.com", -1, true, false},
        {"127.1", -1, false, false},       {"192.168.1.20", 0, true, false},
        {"192.168.1.20", 1, true, true},   {"192.168.1.20", 1, false, false},
    };
    // One client serves all rows, so a changed setting has to take effect when a target is added
    // and not just when a client is made.
    OSCClient client;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(std::string(row.host) + " " + std::to_string(row.allowSetting) + " " +
                     std::to_string(row.documentSending));
        if (row.allowSetting >= 0)
            Prefs::writeInt(SettingsKeys::OSC_allowRemoteTargets, row.allowSetting);
        // A new capture for each row, so a message from an earlier row cannot satisfy this one.
        LogCapture log;
        int32_t id = 0;
        ASSERT_TRUE(client.addTarget("T", row.host, uint32_t(9000), row.documentSending, id));
        EXPECT_EQ(client.isSending(id), row.sending);
        const std::string held = std::string("OSC target T (") + row.host +
                                 ":9000) kept without sending: another machine needs the setting "
                                 "OSC.allowRemoteTargets";
        // The message belongs to a target the document wanted to send to and the client held back;
        // a target the document itself keeps silent is not reported.
        EXPECT_EQ(log.contains(held), row.documentSending && !row.sending);
        ASSERT_TRUE(client.removeTarget(id, nullptr));
    }
}

// A patch naming a target that the client takes for another machine: 0
// datagrams on opening it, after a restart of the client and on reopening;
// the user's one choice sends, and stays chosen after the next restart.
TEST(OSCClientPatch, ARemoteTargetFromADocumentStaysHeldUntilTheUserChoosesToSendToIt)
{
    // The client takes "127.1" for another machine while the test runs.
    struct RemoteName
    {
        // Set before any client exists and removed by the destructor, also when a failed ASSERT
        // leaves the test early.
        RemoteName() { setenv("TRUNEL_OSC_REMOTE_HOSTS", "127.1", 1); }
        ~RemoteName() { unsetenv("TRUNEL_OSC_REMOTE_HOSTS"); }
    } remoteName;
    TestNetwork network;
    // The name counts as remote but leads to loopback, so once the target may send, its datagrams
    // really arrive at the receiver.
    network.hosts["127.1"] = "127.0.0.1";
    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    RecordingContext context(&dsp);
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    Prefs::writeInt(SettingsKeys::OSC_client, 1);
    Factory::instance();
    // The port goes into the saved patch, so this one receiver stays open through all restarts.
    Receiver receiver;
    const std::string path = folder.path() + "/far.trunel";
    {
        auto* top = new TrunelGroup();
        top->applyName("Root");
        ASSERT_TRUE(top->init(&context, &dsp));
        GroupHandle root(top);
        Trunel* delay = Factory::instance().createTrunel(&context, "com.zentor.DelayLine");
        ASSERT_NE(delay, nullptr);
        ASSERT_TRUE(delay->init(&context, &dsp));
        ASSERT_TRUE(top->addTrunel(delay));
        OSCClient writerClient;
        PatchOSCClientFor<OSCClient> adapter(writerClient);
        PatchServices services = getPatchServices();
        services.oscClient = &adapter;
        setPatchServices(services);
        int32_t far = 0;
        ASSERT_TRUE(writerClient.addTarget("Far", "127.1", int64_t(receiver.port()), far, nullptr));
        ASSERT_TRUE(writerClient.addModuleTarget(delay->getUID(), far));
        XMLSerializer writer;
        writer.setWholeDocument(true);
        ASSERT_TRUE(writer.save(root, path, &context, false));
        // Targets are kept in the settings too. Removing this one leaves the document as the only
        // place the first start can get it from.
        ASSERT_TRUE(writerClient.removeTarget(far, nullptr));
        setPatchServices(PatchServices());
    }

    std::unique_ptr<OSCClient> client;
    std::unique_ptr<PatchOSCClientFor<OSCClient>> adapter;
    std::vector<std::unique_ptr<GroupHandle>> loaded;
    // Restarts the client over the same settings. The services point at the adapter and the
    // adapter refers to the client, so they are taken down in that order, and the old client is
    // gone before the new one is made.
    const auto start = [&]
    {
        setPatchServices(PatchServices());
        adapter.reset();
        client.reset();
        client = std::make_unique<OSCClient>();
        adapter = std::make_unique<PatchOSCClientFor<OSCClient>>(*client);
        PatchServices services = getPatchServices();
        services.oscClient = adapter.get();
        setPatchServices(services);
    };
    // Opens the patch and sends a parameter of each module, as opening does
    // with "OSC.updateOnLoad" at 1; the datagrams the listener got.
    const auto openAndSend = [&]
    {
        XMLSerializer reader;
        reader.setWholeDocument(true);
        // The handles are kept, so groups opened earlier stay open when the patch is opened again.
        loaded.push_back(reader.load(path, &context, nullptr));
        // ASSERT needs a function returning void, hence the EXPECT followed by an early return.
        EXPECT_TRUE(loaded.back());
        if (!loaded.back())
            return size_t(0);
        for (const auto& [id, module] : loaded.back()->get()->getChildren())
            if (Parameter* mode = module->getParameter(-2))
                client->sendParameter(mode);
        return receiver.receiveAll().size();
    };
    const auto farId = [&] { return targetNamed(*client, "Far"); };

    start();
    EXPECT_EQ(openAndSend(), 0u) << "first start";
    ASSERT_GE(farId(), 0);
    EXPECT_FALSE(client->isSending(farId()));
    start();
    // The patch has not been opened since this start, so the target and its held state come from
    // the settings alone.
    ASSERT_GE(farId(), 0);
    EXPECT_FALSE(client->isSending(farId()));
    EXPECT_EQ(openAndSend(), 0u) << "second start";
    EXPECT_EQ(openAndSend(), 0u) << "reopened";
    // The user's choice in the client window.
    std::string name, host;
    uint32_t port = 0;
    ASSERT_TRUE(client->getTarget(farId(), name, host, port));
    // Name, host and port are passed back unchanged; the last argument carries the user's choice
    // to send.
    ASSERT_TRUE(client->updateTarget(farId(), name, host, port, nullptr, true));
    // Reads the same document again, which must not undo the choice.
    EXPECT_GT(openAndSend(), 0u) << "chosen";
    start();
    EXPECT_TRUE(client->isSending(farId()));
    EXPECT_GT(openAndSend(), 0u) << "chosen, after a restart";

    // The modules go first, while the client and the factory that made them still exist.
    loaded.clear();
    setPatchServices(PatchServices());
    adapter.reset();
    client.reset();
    Factory::destroy();
}

} // namespace
} // namespace zentor::test
