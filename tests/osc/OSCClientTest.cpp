// The OSC client: what each kind of parameter sends and under which address,
// the packet bytes, the targets in the settings and their refusals, the send
// entries, the monitor line, the sending thread and its batches.

#include "OSCClientFixture.h"
#include "OSCTestSupport.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "osc/OSCClientThread.h"
#include "osc/OSCMonitor.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using Lines = std::vector<std::string>;

// Sends parameters and messages through the client and compares what a loopback receiver gets, as
// text or byte for byte, with what is expected. The settings are read when a client is made, so
// tests write them first and then destroy the old client; the next client() call makes a new one.
// Closing the network's gate holds the sending thread inside a send, which lets a test fill the
// queue, stop the client or change a target at a known moment. The client's counts then tell sent,
// dropped and queued datagrams apart.
std::vector<std::string> described(const std::vector<std::string>& datagrams)
{
    std::vector<std::string> lines;
    for (const std::string& datagram : datagrams)
        lines.push_back(describeBundle(datagram));
    return lines;
}

std::unique_ptr<Parameter> textParameter(Trunel& owner, int32_t id, const std::string& name,
                                         const std::string& text)
{
    return std::make_unique<Parameter>(&owner, id, name, text, GuiType::Textbox, true, std::string(),
                                       DisplayCurve::Linear);
}

std::unique_ptr<Parameter> intParameter(Trunel& owner, int32_t id, const std::string& name, int32_t value,
                                        int32_t minimum, int32_t maximum)
{
    // The value is set again after construction, so the parameter holds the test's value whatever
    // the constructor does with its argument.
    auto parameter = std::make_unique<Parameter>(&owner, id, name, value, GuiType::Slider, true,
                                                 std::string(), minimum, maximum, DisplayCurve::Linear);
    parameter->setValue(int(value));
    return parameter;
}

std::unique_ptr<Parameter> boolParameter(Trunel& owner, int32_t id, const std::string& name, bool on)
{
    auto parameter =
        std::make_unique<Parameter>(&owner, id, name, on, GuiType::Checkbox, true, DisplayCurve::Linear);
    parameter->setValue(on);
    return parameter;
}

TEST_F(OSCClientTest, EachKindOfParameterSendsItsValueUnderItsAddress)
{
    // A module "a/b" in the group "g h" below the top group.
    auto* spaced = new TrunelGroup();
    spaced->applyName("g h");
    spaced->init(&context, &dsp);
    root->addTrunel(spaced);
    ParameterModule* slashed = addModule(*spaced, "a/b");

    Receiver receiver;
    const int32_t target = targetFor(receiver, "Synth", *filter);
    // targetFor ties just the filter to the target; the second module needs an entry of its own or
    // its row would receive nothing.
    ASSERT_TRUE(client().addModuleTarget(slashed->getUID(), target));

    struct Case
    {
        const char* what;
        bool normalize;
        // Called when the row's turn comes, so a parameter is made and sent under that row's
        // setting.
        std::function<Parameter&()> make;
        Lines expected;
    };
    // Starts well above the fixture's own counter, which begins at 1 and numbers the parameters
    // made by number().
    int32_t id = 100;
    // Gains are sent in decibels: 1 gives 0, 0.5 gives 20 * log10(0.5) = -6.0206, and 0, which has
    // no logarithm, goes out as -9999. A parameter with choices sends a second message whose
    // address ends in _str and which carries the choice's text.
    const std::vector<Case> cases = {
        {"number",
         false,
         [&]() -> Parameter& { return number(*filter, "Cut off", 440.0); },
         {"/Voice/Filter_1/Cut_off f 440.000000"}},
        {"gain 0",
         false,
         [&]() -> Parameter& { return number(*filter, "Gain", 0.0, DisplayCurve::Gain); },
         {"/Voice/Filter_1/Gain f -9999.000000"}},
        {"gain 1",
         false,
         [&]() -> Parameter& { return number(*filter, "Gain", 1.0, DisplayCurve::Gain); },
         {"/Voice/Filter_1/Gain f 0.000000"}},
        {"gain 0.5",
         false,
         [&]() -> Parameter& { return number(*filter, "Gain", 0.5, DisplayCurve::Gain); },
         {"/Voice/Filter_1/Gain f -6.020600"}},
        {"choice",
         false,
         [&]() -> Parameter&
         {
             Parameter& wave = filter->add(textParameter(*filter, id++, "Wave", "Saw"));
             wave.addChoices({"Sine", "Saw"});
             wave.setValue(std::string("Saw"));
             return wave;
         },
         {"/Voice/Filter_1/Wave s Saw", "/Voice/Filter_1/Wave_str s Saw"}},
        {"integer with choices",
         false,
         [&]() -> Parameter&
         {
             Parameter& mode = filter->add(intParameter(*filter, id++, "Mode", 0, 0, 2));
             mode.addChoices({"Zero", "One", "Two"});
             // The value is the zero-based place in the list, so 2 sends the text "Two".
             mode.setValue(2);
             return mode;
         },
         {"/Voice/Filter_1/Mode i 2", "/Voice/Filter_1/Mode_str s Two"}},
        {"boolean",
         false,
         [&]() -> Parameter& { return filter->add(boolParameter(*filter, id++, "On", true)); },
         {"/Voice/Filter_1/On i 1"}},
        {"integer",
         false,
         [&]() -> Parameter& { return filter->add(intParameter(*filter, id++, "Steps", 5, 0, 10)); },
         {"/Voice/Filter_1/Steps i 5"}},
        {"normalized boolean on",
         true,
         [&]() -> Parameter& { return filter->add(boolParameter(*filter, id++, "On", true)); },
         {"/Voice/Filter_1/On f 1.000000"}},
        {"normalized boolean off",
         true,
         [&]() -> Parameter& { return filter->add(boolParameter(*filter, id++, "On", false)); },
         {"/Voice/Filter_1/On f 0.000000"}},
        {"normalized integer",
         true,
         [&]() -> Parameter& { return filter->add(intParameter(*filter, id++, "Steps", 5, 0, 10)); },
         {"/Voice/Filter_1/Steps f 0.500000"}},
        {"normalized text",
         true,
         [&]() -> Parameter& { return filter->add(textParameter(*filter, id++, "Label", "hello")); },
         {"/Voice/Filter_1/Label s hello"}},
        {"sanitized names",
         false,
         [&]() -> Parameter& { return slashed->add(boolParameter(*slashed, id++, "x,y", true)); },
         {"/g_h/a_b/x_y i 1"}},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.what);
        // Set for each row, so a normalized row does not affect a plain one. Normalizing maps the
        // range to 0..1, so 5 in 0..10 becomes 0.5 and booleans become floats, while text stays as
        // it is.
        client().setNormalizeParameterValues(each.normalize);
        client().sendParameter(&each.make());
        // receiveAll waits until nothing more comes, so a surplus message fails the comparison as
        // surely as a missing one.
        EXPECT_EQ(described(receiver.receiveAll()), each.expected);
    }
    // The address needs just a module and a name, here one no parameter has. It starts below the
    // top group, and space, slash and comma become underscores.
    EXPECT_EQ(OSCClient::buildAddress(*slashed, "Level"), "/g_h/a_b/Level");
}

TEST_F(OSCClientTest, TheDatagramIsABundleOfOneMessageWithTheChosenTimeTag)
{
    for (const int alternate : {0, 1, 2, 3})
    {
        // 2 and 3: time tags 0 and 1 through the system's batch send.
        SCOPED_TRACE(alternate);
        network.batches = alternate >= 2;
        Prefs::writeInt(SettingsKeys::OSC_alternateTimestamps, alternate % 2);
        destroyClient();
        Receiver receiver;
        targetFor(receiver, "Synth", *filter);
        Parameter& cutOff = number(*filter, "Cut off", 440.0);
        client().sendParameter(&cutOff);
        // OSC strings end in a zero and are padded to four bytes: the 23 characters of the address
        // take 24, ",f" takes 4 and the float 4, so the message is 32 bytes.
        const std::string message =
            oscString("/Voice/Filter_1/Cut_off") + oscString(",f") + oscFloatWord(440.0f);
        // The length 8 is given because a plain C string would end before the zero that belongs to
        // the header. Tag (8 bytes) and size word (4) follow, so the whole bundle is 8 + 8 + 4 +
        // 32 = 52 bytes.
        const std::string expected = std::string("#bundle\0", 8) + oscWord(0) +
                                     oscWord(uint32_t(alternate % 2)) + oscWord(uint32_t(message.size())) +
                                     message;
        // Compared as hex, so a difference can be read in the failure message.
        EXPECT_EQ(toHex(receiver.receive()), toHex(expected));
    }
}

TEST_F(OSCClientTest, SavedTargetsLoadUpToAFaultyRecordAndLeaveOutTheUnusable)
{
    network.hosts["nowhere.example"] = "";
    struct Case
    {
        const char* saved;
        std::vector<int32_t> loaded;
        int32_t nextId;
        const char* savedAfterAdd;
    };
    // A record is id;name;host;port; and there are two kinds of bad ones. An empty name or a port
    // of -1 ends the reading, so the good record after it is lost too. A host that does not
    // resolve or a port of 70000 costs that one record.
    const std::vector<Case> cases = {
        {"3;A;localhost;9000;5;B;127.0.0.1;9001;",
         {3, 5},
         6,
         "3;A;localhost;9000;5;B;127.0.0.1;9001;6;C;127.0.0.1;9002;"},
        {"1;;host;9000;2;B;127.0.0.1;9001;", {}, 1, "1;C;127.0.0.1;9002;"},
        {"1;A;nowhere.example;9000;2;B;127.0.0.1;9001;", {2}, 3, "2;B;127.0.0.1;9001;3;C;127.0.0.1;9002;"},
        {"1;A;127.0.0.1;70000;2;B;127.0.0.1;9001;", {2}, 3, "2;B;127.0.0.1;9001;3;C;127.0.0.1;9002;"},
        {"1;A;127.0.0.1;-1;2;B;127.0.0.1;9001;", {}, 1, "1;C;127.0.0.1;9002;"},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.saved);
        destroyClient();
        Prefs::writeString(SettingsKeys::OSC_servers, each.saved);
        std::vector<int32_t> ids;
        client().getTargetIds(ids);
        EXPECT_EQ(ids, each.loaded);
        int32_t id = 0;
        ASSERT_TRUE(client().addTarget("C", "127.0.0.1", int64_t(9002), id, nullptr));
        // The new id is one above the highest loaded: 3 and 5 give 6, 2 alone gives 3, and with
        // nothing loaded it is 1.
        EXPECT_EQ(id, each.nextId);
        std::string saved;
        Prefs::readString(SettingsKeys::OSC_servers, &saved);
        // Adding writes the whole list again from the targets held, so records left out on loading
        // vanish from the settings here.
        EXPECT_EQ(saved, each.savedAfterAdd);
    }
}

// Which saved targets send: those the saved list names; without the list
// (older settings) those on this machine, or all when remote targets are
// allowed. Every change writes the list again.
TEST_F(OSCClientTest, SavedTargetsSendAsTheSavedListSaysAndOlderSettingsHoldRemoteOnes)
{
    network.hosts["synth.example"] = "192.0.2.7";
    struct Case
    {
        const char* sendingList; // null: absent
        int allowSetting;
        std::vector<bool> sending; // of ids 1 and 2
        const char* listAfterAdd;
    };
    // Far has id 1, Near 2, and the one added later 3. Without a list and with the setting at 0,
    // Far is held and the list becomes "2;3;". In the third row the saved list names 1, so Far
    // sends although the setting is 0 and Near, though local, does not.
    const std::vector<Case> cases = {
        {nullptr, 0, {false, true}, "2;3;"},
        {nullptr, 1, {true, true}, "1;2;3;"},
        {"1;", 0, {true, false}, "1;3;"},
        {"", 1, {false, false}, "3;"},
    };
    std::optional<TempSettings> fresh;
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.sendingList ? each.sendingList : "(none)");
        destroyClient();
        // Each row needs settings in which the list was not yet written, since adding a target in
        // the row before has saved one.
        fresh.emplace();
        Prefs::writeInt(SettingsKeys::OSC_client, 1);
        Prefs::writeInt(SettingsKeys::OSC_allowRemoteTargets, each.allowSetting);
        Prefs::writeString(SettingsKeys::OSC_servers, "1;Far;synth.example;9000;2;Near;127.0.0.1;9001;");
        if (each.sendingList)
            Prefs::writeString(SettingsKeys::OSC_sendingServers, each.sendingList);
        EXPECT_EQ(client().isSending(1), each.sending[0]);
        EXPECT_EQ(client().isSending(2), each.sending[1]);
        int32_t id = 0;
        ASSERT_TRUE(client().addTarget("C", "127.0.0.1", int64_t(9002), id, nullptr));
        std::string saved;
        Prefs::readString(SettingsKeys::OSC_sendingServers, &saved);
        EXPECT_EQ(saved, each.listAfterAdd);
        // The settings above are local to this test, so the client that uses them must not outlive
        // them.
        destroyClient();
    }
}

TEST_F(OSCClientTest, FieldsThatWouldCorruptTheSavedListAreRefused)
{
    int32_t id = 0;
    ASSERT_TRUE(client().addTarget("Synth", "127.0.0.1", int64_t(9000), id, nullptr));
    struct Case
    {
        const char* name;
        const char* host;
        // Wide and signed, so bad ports arrive as they are: cut to 16 bits, 70000 would turn into
        // the valid port 4464.
        int64_t port;
    };
    // A semicolon separates the fields of the saved list, so inside a name or host it would shift
    // all that follow. Ports run from 1 to 65535.
    const std::vector<Case> refused = {
        {"A;B", "127.0.0.1", 9000}, {"A", "127.0.0.1;", 9000}, {"A", "127.0.0.1", 70000},
        {"A", "127.0.0.1", 0},      {"A", "127.0.0.1", -5},    {"A", "nowhere.example", 9000},
        {"", "127.0.0.1", 9000},
    };
    for (const Case& each : refused)
    {
        SCOPED_TRACE(std::string(each.name) + " " + each.host + " " + std::to_string(each.port));
        int32_t added = 0;
        EXPECT_FALSE(client().addTarget(each.name, each.host, each.port, added, nullptr));
        // The same values are tried on the existing target, which has to keep its old fields; the
        // checks after the loop confirm it.
        EXPECT_FALSE(client().updateTarget(id, each.name, each.host, each.port, nullptr));
    }
    std::vector<int32_t> ids;
    client().getTargetIds(ids);
    EXPECT_EQ(ids, std::vector<int32_t>{id});
    std::string name, host, saved;
    uint32_t port = 0;
    ASSERT_TRUE(client().getTarget(id, name, host, port));
    EXPECT_EQ(name + " " + host + " " + std::to_string(port), "Synth 127.0.0.1 9000");
    Prefs::readString(SettingsKeys::OSC_servers, &saved);
    EXPECT_EQ(saved, "1;Synth;127.0.0.1;9000;");
    // The highest port is accepted, and the record keeps its id and is replaced in the saved list.
    EXPECT_TRUE(client().updateTarget(id, "Lights", "localhost", 65535, nullptr));
    Prefs::readString(SettingsKeys::OSC_servers, &saved);
    EXPECT_EQ(saved, "1;Lights;localhost;65535;");
}

// Keeps each notice as a line of text ending in the target's id, so the order and content can be
// compared at once.
class RecordingClientWindow : public OSCClientWindow
{
public:
    void targetAdded(const std::string& name, int32_t id) override { add("added " + name, id); }
    void targetChanged(const std::string& name, int32_t id) override { add("changed " + name, id); }
    void targetRemoved(int32_t id) override { add("removed", id); }
    Lines events;

private:
    void add(const std::string& what, int32_t id) { events.push_back(what + " " + std::to_string(id)); }
};

TEST_F(OSCClientTest, SendEntriesGoWithTheirTargetAndWithAModuleLeavingItsGroup)
{
    RecordingClientWindow window, caller;
    client().addClientWindow(&window);
    client().addClientWindow(&caller);
    int32_t first = 0, second = 0;
    ASSERT_TRUE(client().addTarget("A", "127.0.0.1", int64_t(9000), first, &caller));
    ASSERT_TRUE(client().addTarget("B", "127.0.0.1", int64_t(9001), second, nullptr));
    ParameterModule* other = addModule(*voice, "Other");

    EXPECT_TRUE(client().addModuleTarget(filter->getUID(), first));
    // A second entry for the same pair is refused, as is one for a target id that does not exist.
    EXPECT_FALSE(client().addModuleTarget(filter->getUID(), first));
    EXPECT_FALSE(client().addModuleTarget(filter->getUID(), 99));
    EXPECT_TRUE(client().addModuleTarget(filter->getUID(), second));
    EXPECT_TRUE(client().addModuleTarget(other->getUID(), first));
    EXPECT_TRUE(client().hasModuleTarget(filter->getUID(), second));

    EXPECT_TRUE(client().removeTarget(second, &caller));
    EXPECT_FALSE(client().hasModuleTarget(filter->getUID(), second));
    // The entry went with its target, so nothing is left to remove.
    EXPECT_FALSE(client().removeModuleTarget(filter->getUID(), second));
    Lines modules;
    client().getModulesOfTarget(modules, first);
    Lines both{filter->getUID(), other->getUID()};
    // The client returns the modules sorted by uid, and the uids are not known beforehand.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(modules, both);

    // removeTrunel hands the module back and the test deletes it. The fixture's pointer is cleared
    // since it would dangle.
    delete voice->removeTrunel(filter->getUID(), false, true);
    filter = nullptr;
    modules.clear();
    client().getModulesOfTarget(modules, first);
    EXPECT_EQ(modules, Lines{other->getUID()});
    EXPECT_TRUE(client().removeModuleTarget(other->getUID(), first));
    EXPECT_FALSE(client().hasModuleTarget(other->getUID(), first));

    // A window passed as the caller is not told of its own change: caller added A and removed B,
    // so it hears just of B being added.
    EXPECT_EQ(window.events, (Lines{"added A 1", "added B 2", "removed 2"}));
    EXPECT_EQ(caller.events, (Lines{"added B 2"}));
}

TEST_F(OSCClientTest, TheMonitorGetsTheOutgoingLineOfEachMessage)
{
    OSCMonitor& monitor = OSCMonitor::instance();
    RecordingMonitorWindow window;
    monitor.addWindow(&window);
    monitor.setEnabled(true, nullptr);
    Receiver receiver;
    targetFor(receiver, "Synth", *filter);
    client().sendParameter(&number(*filter, "Cut off", 440.0));
    Parameter& wave = filter->add(textParameter(*filter, 50, "Wave", "Saw"));
    wave.addChoices({"Saw"});
    client().sendParameter(&wave);
    EXPECT_EQ(receiver.receiveAll().size(), 3u);
    // The lines reach the windows in idle(). All three datagrams have been received by then, so
    // one call delivers them as a single batch.
    monitor.idle();
    ASSERT_EQ(window.batches.size(), 1u);
    EXPECT_EQ(window.batches[0].second,
              (Lines{"Synth : /Voice/Filter_1/Cut_off 440.000000", "Synth : /Voice/Filter_1/Wave Saw",
                     "Synth : /Voice/Filter_1/Wave_str Saw"}));
    // The client goes first, so its sending thread cannot reach the monitor any more. The monitor
    // is then destroyed because it still knows the local window.
    destroyClient();
    Singleton<OSCMonitor>::destroy();
}

TEST_F(OSCClientTest, AMessageOverAPacketIsDroppedCountedAndLoggedOnce)
{
    LogCapture log;
    Receiver receiver;
    targetFor(receiver, "Synth", *filter);
    // A second target: each request is copied to it, or dropped for both.
    int32_t second = 0;
    // Both targets use the same port, so a message that fits arrives twice at the one receiver.
    ASSERT_TRUE(client().addTarget("Lights", "127.0.0.1", int64_t(receiver.port()), second, nullptr));
    ASSERT_TRUE(client().addModuleTarget(filter->getUID(), second));
    Parameter& label = filter->add(textParameter(*filter, 60, "Label", std::string(1100, 'x')));
    // The limit counts the whole packet: address 24, tags 4 and text 992 with its padding make a
    // message of 1020 bytes, and the 20 bytes of bundle header bring it to 1040, over 1024.
    Parameter& near = filter->add(textParameter(*filter, 61, "Near", std::string(990, 'y')));
    Parameter& fits = number(*filter, "Cut off", 440.0);
    client().sendParameter(&label);
    client().sendParameter(&near);
    client().sendParameter(&label);
    client().sendParameter(&fits);
    EXPECT_EQ(described(receiver.receiveAll()),
              (Lines{"/Voice/Filter_1/Cut_off f 440.000000", "/Voice/Filter_1/Cut_off f 440.000000"}));
    const OSCClientCounts counts = client().counts();
    // Four sends to two targets are 8 queued; three of them are too long, which makes 6 dropped
    // and 2 sent.
    EXPECT_EQ(counts.queued, 8u);
    EXPECT_EQ(counts.sent, 2u);
    EXPECT_EQ(counts.droppedOversized, 6u);
    // Stopped before the log is counted, so the sending thread can add no more lines.
    client().stopThread();
    EXPECT_EQ(
        log.count("OSCClient: a message longer than 1024 bytes was dropped; later ones are only counted"),
        1u);
}

TEST_F(OSCClientTest, AStoppedThreadSendsNothingUntilStartedAgain)
{
    Receiver receiver;
    targetFor(receiver, "Synth", *filter);
    Parameter& cutOff = number(*filter, "Cut off", 440.0);
    client().stopThread();
    EXPECT_FALSE(client().isRunning());
    client().sendParameter(&cutOff);
    EXPECT_EQ(receiver.receive(300), "");
    // A send to a stopped client is not queued at all, so it does not count as dropped and does
    // not go out after the restart either.
    EXPECT_EQ(client().counts().queued, 0u);
    client().startThread();
    EXPECT_TRUE(client().isRunning());
    client().sendParameter(&cutOff);
    EXPECT_EQ(described(receiver.receiveAll()), Lines{"/Voice/Filter_1/Cut_off f 440.000000"});
}

TEST_F(OSCClientTest, StoppingDropsWhatIsQueuedAfterTheRequestInFlight)
{
    Receiver receiver;
    targetFor(receiver, "Synth", *filter);
    Parameter& cutOff = number(*filter, "Cut off", 440.0);
    network.closeGate();
    for (int i = 0; i < 6; ++i)
        client().sendParameter(&cutOff);
    // Makes sure that one request has left the queue and stands in its send; otherwise the split
    // into 1 and 5 would depend on timing.
    ASSERT_TRUE(network.waitAtGate());
    // stopThread waits for the sending thread, which stands at the gate, so another thread has to
    // open it. The pause lets the stop be asked for first, so the queued requests are dropped and
    // not sent.
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            network.openGate();
        });
    client().stopThread();
    opener.join();
    const OSCClientCounts counts = client().counts();
    EXPECT_EQ(counts.queued, 6u);
    EXPECT_EQ(counts.sent, 1u);
    EXPECT_EQ(counts.droppedUnsent, 5u);
    EXPECT_EQ(receiver.receiveAll().size(), 1u);
}

TEST_F(OSCClientTest, TheReadyRequestsOfAnEndpointLeaveTogetherInOrderAtMost64Datagrams)
{
    network.batches = true;
    Receiver first;
    Receiver second;
    targetFor(first, "Synth", *filter);
    ParameterModule* amp = addModule(*voice, "Amp");
    targetFor(second, "Lights", *amp);
    Parameter& cutOff = number(*filter, "Cut off", 440.0);
    Parameter& wave = filter->add(textParameter(*filter, 200, "Wave", "Saw"));
    wave.addChoices({"Sine", "Saw"});
    wave.setValue(std::string("Saw"));
    Parameter& level = number(*amp, "Level", 1.0);
    const std::map<Parameter*, Lines> linesOf = {
        {&cutOff, {"/Voice/Filter_1/Cut_off f 440.000000"}},
        {&wave, {"/Voice/Filter_1/Wave s Saw", "/Voice/Filter_1/Wave_str s Saw"}},
        {&level, {"/Voice/Amp/Level f 1.000000"}}};

    struct Case
    {
        const char* what;
        std::vector<Parameter*> sends;
        // After the one call of the request that stood at the gate.
        std::vector<size_t> calls;
    };
    // 63 single datagrams and then a pair make 65. Filling the batch to 64 would split the pair,
    // so the call ends at 63 and the pair goes in the next.
    std::vector<Parameter*> twinLast(63, &cutOff);
    twinLast.push_back(&wave);
    // In the first row cutOff and wave make 3 datagrams, the two levels 2 and the last cutOff 1.
    // That last one does not join the first run although the endpoint is the same, as it would
    // overtake the levels.
    const std::vector<Case> cases = {
        {"runs of one endpoint", {&cutOff, &wave, &level, &level, &cutOff}, {3, 2, 1}},
        {"at most 64 datagrams", std::vector<Parameter*>(70, &cutOff), {64, 6}},
        {"a request's two datagrams in one call", twinLast, {63, 2}},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.what);
        // One request is held at the gate while the others are queued, so all of them are ready
        // when the sending thread looks again and the batch sizes do not depend on timing.
        network.closeGate();
        client().sendParameter(&cutOff);
        ASSERT_TRUE(network.waitAtGate());
        const size_t callsBefore = network.batchSizes().size();
        Lines toFirst = linesOf.at(&cutOff);
        Lines toSecond;
        for (Parameter* parameter : each.sends)
        {
            client().sendParameter(parameter);
            Lines& lines = parameter == &level ? toSecond : toFirst;
            lines.insert(lines.end(), linesOf.at(parameter).begin(), linesOf.at(parameter).end());
        }
        network.openGate();
        EXPECT_EQ(described(first.receiveAll()), toFirst);
        // The first receiver was quiet last: all is sent.
        if (toSecond.empty())
            EXPECT_EQ(second.receive(0), "");
        else
            EXPECT_EQ(described(second.receiveAll()), toSecond);
        std::vector<size_t> calls = network.batchSizes();
        calls.erase(calls.begin(), calls.begin() + std::ptrdiff_t(callsBefore));
        // The held call is not yet in the list when callsBefore is read, so it comes first here
        // with its single datagram.
        std::vector<size_t> expected = {1};
        expected.insert(expected.end(), each.calls.begin(), each.calls.end());
        EXPECT_EQ(calls, expected);
    }
    const OSCClientCounts counts = client().counts();
    EXPECT_EQ(counts.sent, counts.queued);
    EXPECT_EQ(counts.dropped, 0u);
}

TEST(OSCClientNetworkTest, TheSystemBatchSendGoesInOrderAndStepsOverAFailedDatagram)
{
    Receiver receiver;
    OSCClientNetwork& network = posixOSCClientNetwork();
    const int socket = network.makeSocket();
    ASSERT_GE(socket, 0);
    ASSERT_TRUE(network.bindAnyPort(socket));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(receiver.port()));
    // The eleventh is too long for a datagram.
    std::vector<std::string> texts;
    // A UDP datagram over IPv4 carries at most 65507 bytes, so the system refuses the one of
    // 70000.
    for (int i = 0; i < 80; ++i)
        texts.push_back(i == 10 ? std::string(70000, 'x') : "datagram " + std::to_string(i));
    // These hold pointers into texts, which therefore stays unchanged until the last call is done.
    std::vector<OSCOutgoingDatagram> datagrams;
    for (const std::string& text : texts)
        datagrams.push_back({text.data(), text.size()});
    std::vector<size_t> calls;
    // sendBatch returns how many datagrams it is done with, a refused one included, and the loop
    // goes on behind them.
    for (size_t done = 0; done < datagrams.size(); done += calls.back())
        calls.push_back(network.sendBatch(socket, datagrams.data() + done, datagrams.size() - done, to));
    network.closeSocket(socket);
    // The first call stops before the long datagram, the second steps over it, the third takes the
    // full 64 and the last the remaining 5: 10 + 1 + 64 + 5 = 80.
    EXPECT_EQ(calls, (std::vector<size_t>{10, 1, 64, 5}));
    texts.erase(texts.begin() + 10);
    EXPECT_EQ(receiver.receiveAll(), texts);
}

TEST_F(OSCClientTest, RequestsQueuedForARemovedOrChangedTargetGoOutOnItsOldEndpoint)
{
    for (const bool remove : {true, false})
    {
        SCOPED_TRACE(remove ? "removed" : "changed");
        destroyClient();
        Receiver receiver;
        const int32_t target = targetFor(receiver, "Synth", *filter);
        Parameter& cutOff = number(*filter, "Cut off", 440.0);
        // Noted while the target is unchanged, so its last entry is the socket that must close
        // later.
        const std::vector<int> before = network.openSockets();
        network.closeGate();
        for (int i = 0; i < 4; ++i)
            client().sendParameter(&cutOff);
        ASSERT_TRUE(network.waitAtGate());
        if (remove)
            ASSERT_TRUE(client().removeTarget(target, nullptr));
        else
            ASSERT_TRUE(client().updateTarget(target, "Other", "127.0.0.1", 9, nullptr));
        network.openGate();
        // All four must arrive at the old port; had the change redirected the queued ones, just
        // the one at the gate would be received here.
        EXPECT_EQ(receiver.receiveAll().size(), 4u);
        EXPECT_EQ(network.sendsOnClosedSocket.load(), 0);
        // The old socket closes once its last request is sent.
        EXPECT_TRUE(waitUntil(
            [&]
            {
                const std::vector<int> closed = network.closedSockets();
                return std::find(closed.begin(), closed.end(), before.back()) != closed.end();
            },
            std::chrono::seconds(10)));
    }
}

TEST_F(OSCClientTest, ModuleMessagesGoUnderTheirAddressAndOnlyToTheModulesTargets)
{
    Receiver receiver;
    targetFor(receiver, "Synth", *filter);
    ParameterModule* silent = addModule(*voice, "Silent");

    OSCSendArgument arguments[4];
    arguments[0].kind = 0;
    arguments[0].floatValue = 1.5f;
    arguments[1].kind = 1;
    arguments[1].text = "hi there";
    arguments[2].kind = 2;
    arguments[2].integerValue = -7;
    // Kind 3 goes out with the integer tag just as kind 2 does, which gives the tags fsii.
    arguments[3].kind = 3;
    arguments[3].integerValue = 60;
    client().sendMessage(filter->getUID(), "/free/address", arguments, 4);
    // sendMessage uses the address as given, while sendModuleMessage puts the module's path before
    // the name and replaces the space. The pointer offset passes the last argument alone.
    client().sendModuleMessage(*filter, "note on", arguments + 3, 1);
    client().sendMessage(silent->getUID(), "/free/address", arguments, 4);
    client().sendModuleMessage(*silent, "note on", arguments + 3, 1);
    client().sendParameter(&number(*silent, "Level", 1.0));
    EXPECT_EQ(described(receiver.receiveAll()),
              (Lines{"/free/address fsii 1.500000 hi there -7 60", "/Voice/Filter_1/note_on i 60"}));
    // A module without targets queues nothing, so the three sends for the silent one leave no
    // trace in the counts.
    EXPECT_EQ(client().counts().queued, 2u);
}

TEST_F(OSCClientTest, DestroyingTheClientDropsWhatIsQueuedAndClosesEveryEndpoint)
{
    Receiver receiver;
    const int32_t first = targetFor(receiver, "Synth", *filter);
    int32_t second = 0;
    ASSERT_TRUE(client().addTarget("Lights", "127.0.0.1", int64_t(receiver.port()), second, nullptr));
    ASSERT_TRUE(client().addModuleTarget(filter->getUID(), second));
    Parameter& cutOff = number(*filter, "Cut off", 440.0);
    network.closeGate();
    for (int i = 0; i < 8; ++i)
        client().sendParameter(&cutOff);
    ASSERT_TRUE(network.waitAtGate());
    // The removed target still has requests waiting, so its socket cannot close yet and the
    // destructor has to take care of it.
    ASSERT_TRUE(client().removeTarget(first, nullptr));
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            network.openGate();
        });
    // Waits for the sending thread at the gate, so the opener must already be running.
    destroyClient();
    opener.join();
    // Eight sends to two targets queued 16 datagrams; the one standing at the gate goes out and
    // the rest are dropped.
    EXPECT_EQ(receiver.receiveAll().size(), 1u);
    EXPECT_TRUE(network.openSockets().empty());
    // One socket per target, each closed once, that of the removed target included.
    EXPECT_EQ(network.closedSockets().size(), 2u);
}

} // namespace
} // namespace zentor::test
