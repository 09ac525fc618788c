// The section readers of a patch: parameter links, sync links (patch and
// paste rules), MIDI feedback, OSC targets and worker assignments, each read
// from one element against modules built in code, with the ids of "this
// load" set by hand.

#include "SelectionFixture.h"

#include "foundation/Prefs.h"
#include "model/module/UnknownTrunel.h"
#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentor::test
{
namespace
{

// Logged once for each parameter link whose module is missing from this load, whether no such
// module exists or it is live but was not built by the load. The tests count it.
const std::string kMissingEnd = "Cannot find either the producer or the listener of this paramlink";

// Counts the links of the one shared pool, not those of a single patch, so a test compares it with
// an earlier count instead of a fixed number.
size_t linkCount()
{
    return ParameterPool::instance().getLinks().size();
}

// Builds one element from plain ids, which are inserted without escaping. The call ("UID_401", 1,
// "UID_403", 5) links parameter 1 of UID_401 to parameter 5 of UID_403.
std::string parameterLink(const std::string& producer, int producerParameter, const std::string& listener,
                          int listenerParameter)
{
    return "<ParameterLink producerId=\"" + producer + "\" producerParamId=\"" +
           std::to_string(producerParameter) + "\" listenerId=\"" + listener + "\" listenerParamId=\"" +
           std::to_string(listenerParameter) + "\"/>";
}

// Sync links and MIDI feedback both name their ends source and destination, so one helper writes
// either element; the ids are not escaped here either.
std::string pairElement(const char* name, const std::string& source, const std::string& destination)
{
    return std::string("<") + name + " source=\"" + source + "\" destination=\"" + destination + "\"/>";
}

// Holds one root group for the modules and one reader whose loaded ids and id changes add up over
// a test. A test that needs several independent id maps makes its own readers.
class SectionReaders : public SelectionTest
{
protected:
    SectionReaders() { root = makeGroup("UID_400", "Root"); }

    // Makes a module that may be the destination of a sync link: without the FollowsSync flag an
    // ordinary module is refused as "NOT a Slave". The id doubles as the name, and a null group
    // means the root.
    PatchModule* follower(const std::string& uid, TrunelGroup* group = nullptr)
    {
        auto* module = add<PatchModule>(group != nullptr ? *group : *root, uid, uid);
        module->setFlags(TrunelFlags::Default | TrunelFlags::FollowsSync);
        return module;
    }

    TrunelGroup* root = nullptr;
    ReaderHarness reader;
};

TEST_F(SectionReaders, ParameterLinks)
{
    auto* producer = add<PatchModule>(*root, "UID_401", "Producer");
    auto* listener = add<PatchModule>(*root, "UID_402", "Listener");
    auto* placeholder = add<UnknownTrunel>(*root, "UID_403", "Vanished_0", "com.zentor.Vanished");
    auto* renamed = add<PatchModule>(*root, "UID_404", "Copy");
    // A live module of another patch that this load did not build.
    auto* stranger = add<PatchModule>(*root, "UID_9", "Stranger");
    reader.markLoaded({"UID_401", "UID_402", "UID_403", "UID_404"});
    // The first id is the one in the document, the second the one the module has now: a link that
    // names UID_1 has to reach UID_404.
    reader.mapId("UID_1", "UID_404");

    LogCapture log;
    reader.read(parameterLink("UID_401", 0, "UID_402", 0), &XMLSerializer::buildParameterLink);
    EXPECT_TRUE(linked(producer->parameter(0), listener->parameter(0)));

    // A placeholder makes the parameter it lacks; a real module does not.
    reader.read(parameterLink("UID_401", 1, "UID_403", 5), &XMLSerializer::buildParameterLink);
    ASSERT_NE(placeholder->getParameter(5), nullptr);
    EXPECT_TRUE(linked(producer->parameter(1), placeholder->getParameter(5)));
    // Taken after the first two links. From here on just one element makes a link, the one with
    // the changed id, so the later counts expect before + 1.
    const size_t before = linkCount();
    reader.read(parameterLink("UID_401", 2, "UID_402", 9), &XMLSerializer::buildParameterLink);
    EXPECT_EQ(linkCount(), before);
    // The listener is a real module, so parameter 9 must still be missing after the refused link.
    EXPECT_EQ(listener->getParameter(9), nullptr);

    // A document id that changed in this load leads to the module's new id.
    reader.read(parameterLink("UID_1", 3, "UID_402", 3), &XMLSerializer::buildParameterLink);
    EXPECT_TRUE(linked(renamed->parameter(3), listener->parameter(3)));

    // Linked already: refused quietly.
    reader.read(parameterLink("UID_401", 0, "UID_402", 0), &XMLSerializer::buildParameterLink);
    EXPECT_EQ(linkCount(), before + 1);
    EXPECT_EQ(log.text().find("Already linked"), std::string::npos);
    // Neither the missing parameter 9 nor the repeated link is reported as a missing end; that
    // message is for modules.
    EXPECT_EQ(log.count(kMissingEnd), 0u);

    // Neither a vanished module nor a live one outside this load is linked.
    reader.read(parameterLink("UID_401", 0, "UID_77", 0), &XMLSerializer::buildParameterLink);
    reader.read(parameterLink("UID_401", 0, "UID_9", 0), &XMLSerializer::buildParameterLink);
    // One message for UID_77, which does not exist, and one for UID_9, which lives but was not
    // marked as loaded.
    EXPECT_EQ(log.count(kMissingEnd), 2u);
    EXPECT_FALSE(linked(producer->parameter(0), stranger->parameter(0)));
    EXPECT_EQ(linkCount(), before + 1);
}

// Each refused row breaks one rule and keeps the others, so the message it expects tells which
// check stopped the link.
TEST_F(SectionReaders, SyncLinkChecksInOrder)
{
    auto* clock = add<SyncSourceModule>(*root, "UID_410", "Clock");
    auto* plain = add<PatchModule>(*root, "UID_411", "Plain");
    auto* outside = follower("UID_412");
    TrunelGroup* group = makeGroup("UID_413", "Group", root);
    auto* inside = follower("UID_414", group);
    auto* stopped = follower("UID_415");
    // An inactive module is reported as malfunctioning. This one has the follower flag, so its
    // inactivity is all that can refuse it.
    stopped->setActive(false);
    auto* vst = add<PatchModule>(*root, "UID_416", "Plug-in");
    TrunelGroup* target = makeGroup("UID_417", "Target", root);
    auto* dead = add<SyncSourceModule>(*root, "UID_418", "Dead clock");
    // A true sync source otherwise, so the row with it fails on its state and not on its type.
    dead->setActive(false);
    // A live module that this load did not build.
    follower("UID_419");
    reader.markLoaded(
        {"UID_410", "UID_411", "UID_412", "UID_413", "UID_414", "UID_415", "UID_416", "UID_417", "UID_418"});
    // The test function is static and outlives this reader, so it is taken back after the loop. It
    // makes UID_416 count as a VST module although its class is a plain PatchModule.
    PresetSerializer::setTrunelVSTTest([](const Trunel& module) { return module.getUID() == "UID_416"; });

    struct Case
    {
        const char* source;
        const char* destination;
        const char* error; // null: linked
    };
    // The order of the rows matters. UID_412 is the destination of the first three, which expect
    // it to have no source, and is linked only in the last; moved to the front, that row would
    // make the three fail.
    const Case cases[] = {
        {"UID_418", "UID_412", "buildSyncLink, source is malfunctioning!"},
        {"UID_411", "UID_412", "buildSyncLink, source is NOT a Master!"},
        {"UID_413", "UID_412", "buildSyncLink, source is NOT in a state to be master!"},
        {"UID_410", "UID_415", "buildSyncLink, destination is malfunctioning!"},
        {"UID_410", "UID_411", "buildSyncLink, destination is NOT a Slave!"},
        {"UID_410", "UID_419", "buildSyncLink, cannot find UID_419"},
        {"UID_413", "UID_414", nullptr}, // a group to a module inside it
        {"UID_410", "UID_416", nullptr}, // a VST 2 module without the follower flag
        {"UID_410", "UID_417", nullptr}, // a group
        {"UID_410", "UID_412", nullptr},
    };
    for (const Case& row : cases)
    {
        // A new capture for each row, so that a message from an earlier row cannot satisfy this
        // one.
        LogCapture log;
        Trunel* source = Trunel::findTrunelById(row.source);
        // Looks among all live modules, so it finds UID_419 too, which the reader must refuse.
        // That gives the row a module whose source can be seen to stay null.
        Trunel* destination = Trunel::findTrunelById(row.destination);
        reader.read(pairElement("SyncLink", row.source, row.destination), &XMLSerializer::buildSyncLink);
        if (row.error != nullptr)
        {
            EXPECT_TRUE(log.contains(row.error)) << row.source << " -> " << row.destination;
            EXPECT_EQ(destination->getSource(), nullptr) << row.destination;
        }
        else
        {
            // The source may be a clock or, in the row from UID_413 to UID_414, a group; both have
            // to be sync sources for the cast to succeed.
            auto* master = dynamic_cast<SyncSource*>(source);
            EXPECT_EQ(destination->getSource(), master) << row.source << " -> " << row.destination;
            // A link has two sides: the destination knows its source, and the source lists the
            // destination. Both must be set.
            const auto& listeners = master->getListeners();
            EXPECT_NE(std::find(listeners.begin(), listeners.end(), destination), listeners.end());
        }
    }
    // Taken back so that later tests do not run with it. The loop uses EXPECT and not ASSERT, so a
    // failed row still leads here.
    PresetSerializer::setTrunelVSTTest(nullptr);
    (void)clock;
    (void)plain;
    (void)outside;
    (void)inside;
    (void)vst;
    (void)target;
}

// The modules keep their links from step to step while each step has a new reader, so the id maps
// start empty but the sources do not.
TEST_F(SectionReaders, PastedSyncLinksFollowTheCopies)
{
    auto* clock = add<SyncSourceModule>(*root, "UID_420", "Clock");
    auto* clockCopy = add<SyncSourceModule>(*root, "UID_421", "Clock");
    auto* listener = follower("UID_422");
    auto* listenerCopy = follower("UID_423");
    auto* idle = follower("UID_424");
    // The link between the originals is made by hand, so both of its sides have to be set.
    listener->setSource(clock);
    clock->addListener(listener);
    // The element names the originals in every step; what differs is which of the two ids the
    // reader maps to a copy.
    const std::string element = pairElement("SyncLink", "UID_420", "UID_422");

    // Source and listener copied: the copy follows the copy.
    ReaderHarness both;
    both.setPasting(true);
    both.mapId("UID_420", "UID_421");
    both.mapId("UID_422", "UID_423");
    both.read(element, &XMLSerializer::buildSelectionSyncLink);
    // UID_420 leads to UID_421 and UID_422 to UID_423, so the copies are linked and the original
    // pair stays as it was.
    EXPECT_EQ(listenerCopy->getSource(), clockCopy);
    EXPECT_EQ(listener->getSource(), clock);

    // A copied source alone leaves an outside listener with the source it
    // follows, and takes one that follows none.
    ReaderHarness sourceOnly;
    sourceOnly.setPasting(true);
    sourceOnly.mapId("UID_420", "UID_421");
    sourceOnly.read(element, &XMLSerializer::buildSelectionSyncLink);
    EXPECT_EQ(listener->getSource(), clock);
    // UID_424 is not mapped and has no source yet, so it takes the copy UID_421, where UID_422
    // kept its clock.
    sourceOnly.read(pairElement("SyncLink", "UID_420", "UID_424"), &XMLSerializer::buildSelectionSyncLink);
    EXPECT_EQ(idle->getSource(), clockCopy);

    // A source outside the selection: the pasted listener follows it.
    ReaderHarness listenerOnly;
    listenerOnly.setPasting(true);
    listenerOnly.mapId("UID_422", "UID_423");
    listenerOnly.read(element, &XMLSerializer::buildSelectionSyncLink);
    // The first step left UID_423 on the copied clock UID_421. A pasted listener therefore changes
    // its source even when it has one, unlike the listener outside the selection.
    EXPECT_EQ(listenerCopy->getSource(), clock);
    const auto& listeners = clock->getListeners();
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), listenerCopy), listeners.end());
}

// A pair of devices is connected on both sides; a pair with a placeholder at one end is kept as
// text in the placeholder.
TEST_F(SectionReaders, MIDIFeedbackPairs)
{
    auto* keyboard = add<FakeMIDIDevice>(*root, "UID_440", "Keyboard", true);
    auto* lights = add<FakeMIDIDevice>(*root, "UID_441", "Lights", false);
    auto* absent = add<UnknownTrunel>(*root, "UID_442", "Absent", "com.zentor.vanished.LightsOut");
    auto* plain = add<PatchModule>(*root, "UID_443", "Plain");
    auto* other = add<UnknownTrunel>(*root, "UID_444", "Other", "com.zentor.Vanished");
    reader.markLoaded({"UID_440", "UID_441", "UID_442", "UID_443", "UID_444"});

    reader.read(pairElement("MIDIFeedback", "UID_440", "UID_441"), &XMLSerializer::buildMIDIFeedback);
    EXPECT_EQ(keyboard->destinations, std::vector<Trunel*>{lights});
    EXPECT_EQ(lights->sources, std::vector<Trunel*>{keyboard});

    std::string stored;
    reader.read(pairElement("MIDIFeedback", "UID_440", "UID_442"), &XMLSerializer::buildMIDIFeedback);
    // The pair is stored under the element's name as source and destination, separated by a comma.
    ASSERT_TRUE(absent->getStoredValue("MIDIFeedback", stored));
    EXPECT_EQ(stored, "UID_440,UID_442");
    reader.read(pairElement("MIDIFeedback", "UID_442", "UID_440"), &XMLSerializer::buildMIDIFeedback);
    ASSERT_TRUE(absent->getStoredValue("MIDIFeedback", stored));
    // The second pair is appended to the first. The four ids are read two by two: UID_440 to
    // UID_442, then UID_442 to UID_440, so the order within a pair keeps its direction.
    EXPECT_EQ(stored, "UID_440,UID_442,UID_442,UID_440");

    // Neither end a device or a placeholder, a missing end: nothing.
    reader.read(pairElement("MIDIFeedback", "UID_443", "UID_444"), &XMLSerializer::buildMIDIFeedback);
    // With the plain module UID_443 as the source, the placeholder UID_444 stores nothing.
    EXPECT_TRUE(other->getStoredValues().empty());
    reader.read(pairElement("MIDIFeedback", "UID_440", "UID_99"), &XMLSerializer::buildMIDIFeedback);
    // Still the lights alone: neither the placeholder nor the missing UID_99 became a destination.
    EXPECT_EQ(keyboard->destinations.size(), 1u);
    (void)plain;
}

TEST_F(SectionReaders, OSCTargetsAreReusedByNameAndTheirHostsLeftToTheClient)
{
    add<PatchModule>(*root, "UID_450", "A");
    add<PatchModule>(*root, "UID_451", "B");
    add<PatchModule>(*root, "UID_9", "Stranger");
    reader.markLoaded({"UID_450", "UID_451"});
    reader.mapId("UID_1", "UID_451");
    // The fake client cannot resolve this host, so the element "Lost" below must leave no target.
    oscClient.unresolvable.push_back("nowhere.invalid");

    LogCapture log;
    // The port is read from its leading digits: "9000x" gives 9000.
    reader.read("<OSCServer name=\"Desk\" ipAddress=\"127.0.0.1\" portNumber=\"9000x\">"
                "<OSCExport trunelID=\"UID_450\"/><OSCExport trunelID=\"UID_9\"/></OSCServer>",
                &XMLSerializer::buildOSCServer);
    reader.read("<OSCServer name=\"Desk\" ipAddress=\"10.1.1.1\" portNumber=\"7000\">"
                "<OSCExport trunelID=\"UID_1\"/></OSCServer>",
                &XMLSerializer::buildOSCServer);
    reader.read("<OSCServer name=\"Lost\" ipAddress=\"nowhere.invalid\" portNumber=\"1\">"
                "<OSCExport trunelID=\"UID_450\"/></OSCServer>",
                &XMLSerializer::buildOSCServer);

    ASSERT_EQ(oscClient.targets.size(), 1u);
    const FakeOSCClient::Target& desk = oscClient.targets.at(1);
    EXPECT_EQ(desk.name, "Desk");
    EXPECT_EQ(desk.host, "127.0.0.1");
    EXPECT_EQ(desk.port, 9000u);
    // The live module outside this load is not exported.
    EXPECT_EQ(desk.modules, (std::vector<std::string>{"UID_450", "UID_451"}));

    // The reader asks for a sending target whatever the host: whether the
    // host is this machine is the client's decision.
    int index = 0;
    for (const char* host : {"127.0.0.1", "localhost", "127.1", "192.168.1.20", "osc.example.com"})
    {
        // Each host gets a name of its own, because a repeated name would reuse the earlier target
        // and leave its host unchanged.
        const std::string name = "Target " + std::to_string(++index);
        reader.read("<OSCServer name=\"" + name + "\" ipAddress=\"" + host + "\" portNumber=\"1\"/>",
                    &XMLSerializer::buildOSCServer);
        bool found = false;
        // Found by name, since the number is the key under which the client keeps the target.
        for (const auto& [number, target] : oscClient.targets)
            if (target.name == name)
            {
                found = true;
                // The host reaches the client as written: "127.1" stays "127.1" and "localhost" is
                // not turned into an address.
                EXPECT_EQ(target.host, host);
                EXPECT_TRUE(oscClient.requested.at(number)) << host;
            }
        EXPECT_TRUE(found) << host;
    }
}

// Only OSCExport children name exported modules, in document order; one
// without an id is logged and passed over.
TEST_F(SectionReaders, OSCExportsAreTheNamedChildrenWithAnId)
{
    add<PatchModule>(*root, "UID_450", "A");
    add<PatchModule>(*root, "UID_451", "B");
    add<PatchModule>(*root, "UID_452", "C");
    reader.markLoaded({"UID_450", "UID_451", "UID_452"});

    LogCapture log;
    // UID_451 appears twice, once in an element of another name and once under the attribute id,
    // and neither may export it. The line breaks between the children must not disturb the
    // reading.
    reader.read("<OSCServer name=\"Desk\" ipAddress=\"127.0.0.1\" portNumber=\"9000\">\n"
                "  <OSCExport trunelID=\"UID_452\"/>\n  <MediaEntry trunelID=\"UID_451\"/>\n"
                "  <OSCExport id=\"UID_451\"/>\n  <OSCExport trunelID=\"UID_450\"/>\n</OSCServer>",
                &XMLSerializer::buildOSCServer);
    ASSERT_EQ(oscClient.targets.size(), 1u);
    // UID_452 comes first because the document names it first, although it was made last.
    EXPECT_EQ(oscClient.targets.begin()->second.modules, (std::vector<std::string>{"UID_452", "UID_450"}));
    EXPECT_TRUE(log.contains("OSCExport element without the attribute trunelID"));
}

// An assignment needs a module of this load and a worker number; the id is mapped first, as for
// links.
TEST_F(SectionReaders, WorkerAssignments)
{
    add<PatchModule>(*root, "UID_460", "A");
    add<PatchModule>(*root, "UID_461", "B");
    add<PatchModule>(*root, "UID_9", "Stranger");
    reader.markLoaded({"UID_460", "UID_461"});
    reader.mapId("UID_1", "UID_461");

    LogCapture log;
    reader.read("<MPAssign trunelId=\"UID_460\" workerNum=\"2\"/>", &XMLSerializer::buildMPAssign);
    // A negative number is passed on unchanged, and UID_1 leads to UID_461.
    reader.read("<MPAssign trunelId=\"UID_1\" workerNum=\"-1\"/>", &XMLSerializer::buildMPAssign);
    reader.read("<MPAssign trunelId=\"UID_9\" workerNum=\"3\"/>", &XMLSerializer::buildMPAssign);
    // Without a number the element is logged and changes nothing, so UID_460 keeps worker 2.
    reader.read("<MPAssign trunelId=\"UID_460\"/>", &XMLSerializer::buildMPAssign);

    // The whole map is compared, which also shows that the live module UID_9, outside this load,
    // got no worker.
    EXPECT_EQ(workerPool.assignments, (std::map<std::string, int32_t>{{"UID_460", 2}, {"UID_461", -1}}));
    EXPECT_TRUE(log.contains("attempting to assign to 2"));
    EXPECT_TRUE(log.contains("attempting to assign to -1"));
    EXPECT_TRUE(log.contains("MPAssign element without the attribute workerNum"));
}

} // namespace
} // namespace zentor::test
