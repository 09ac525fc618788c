/*
 * Checks how an OSC address finds its handlers in a tree of containers and methods, and how edits
 * to the tree change what is found. The fixture builds a small tree in which methods carry a text
 * tag as handler context. A test sends an address as a complete packet, and the recording handler
 * notes the tags of the handlers called, in call order. Comparing that list shows both which
 * methods matched and in what order they ran. Edits are checked the same way, by sending again
 * after a rename or removal.
 */
#include "osc/OSCAddressSpace.h"
#include "OSCTestSupport.h"
#include "osc/OSCPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace zentor;
using namespace zentor::test;

// Handlers take their context as a plain void pointer, which a string literal does not convert to,
// so the tags are writable arrays. At file scope they also outlive every tree that points to them.
char playTag[] = "play";
char openTag[] = "open";
char firstTag[] = "first";
char secondTag[] = "second";
char osc1Frequency[] = "osc1/Frequency";
char osc2Frequency[] = "osc2/Frequency";
char deepFrequency[] = "group/osc3/Frequency";
char unmatchedTag[] = "unmatched";
char laterTag[] = "later";

// Ignores the context it is given and records the call under its own tag, so an address that
// reaches no method shows up in the same list as ordinary calls.
void unmatchedHandler(const char* address, void*, int32_t length, const char* arguments, uint64_t timeTag,
                      const OSCReturnAddress* sender)
{
    recordingHandler(address, unmatchedTag, length, arguments, timeTag, sender);
}

// root: play, open; osc1/Frequency; osc2/Frequency, Gain; noise/Level;
// group/osc3/Frequency.
class OSCAddressSpaceTest : public ::testing::Test
{
protected:
    // The googletest framework makes a new fixture for each test, so edits to the tree do not leak
    // into the next one. The tags of Gain and Level do not spell their addresses: a call to Gain
    // is recorded as "second".
    void SetUp() override
    {
        clearOSCCalls();
        newMethod("play", &root, recordingHandler, playTag);
        newMethod("open", &root, recordingHandler, openTag);
        newMethod("Frequency", newContainer("osc1", &root), recordingHandler, osc1Frequency);
        OSCContainer* osc2 = newContainer("osc2", &root);
        newMethod("Frequency", osc2, recordingHandler, osc2Frequency);
        newMethod("Gain", osc2, recordingHandler, secondTag);
        newMethod("Level", newContainer("noise", &root), recordingHandler, firstTag);
        newMethod("Frequency", newContainer("osc3", newContainer("group", &root)), recordingHandler,
                  deepFrequency);
    }

    // Clears the earlier calls first, so the result belongs to this address alone. The lone comma
    // is an empty type tag string, which makes the packet a message without arguments.
    std::vector<std::string> send(const std::string& address)
    {
        clearOSCCalls();
        std::string packet = oscString(address) + oscString(",");
        acceptOSCPacket(root, packet.data(), packet.size(), nullptr, unmatchedHandler);
        return oscCallTags();
    }

    OSCContainer root;
};

using Tags = std::vector<std::string>;

// A wildcard stays within one level of the address, and a container by itself is not a target:
// "/osc1" and "/osc1/" both end at the unmatched handler. An address without the leading slash
// also fails, even when a method has that name.
TEST_F(OSCAddressSpaceTest, PatternsReachTheMethodsTheyMatchInOrder)
{
    EXPECT_EQ(send("/play"), Tags{"play"});
    EXPECT_EQ(send("/p?ay"), Tags{"play"});
    EXPECT_EQ(send("/pl[a-z]y"), Tags{"play"});
    EXPECT_EQ(send("play"), Tags{"unmatched"});
    // The reverse of the names' text order.
    EXPECT_EQ(send("/{play,open}"), (Tags{"play", "open"}));
    // Every top container's Frequency, the last found first; none below them.
    EXPECT_EQ(send("/*/Frequency"), (Tags{"osc2/Frequency", "osc1/Frequency"}));
    EXPECT_EQ(send("/group/*/Frequency"), Tags{"group/osc3/Frequency"});
    EXPECT_EQ(send("/osc1/"), Tags{"unmatched"});
    EXPECT_EQ(send("/osc1"), Tags{"unmatched"});
    EXPECT_EQ(send("/"), Tags{"unmatched"});
}

TEST_F(OSCAddressSpaceTest, HandlersOfOneMethodRunLastAddedFirstAndGoWithTheirLastRemoval)
{
    // Adding a handler keeps the one already there, unlike calling newMethod again with the same
    // name, which replaces it.
    addMethodHandler(&root, "play", recordingHandler, secondTag);
    EXPECT_EQ(send("/play"), (Tags{"second", "play"}));
    // Both handlers share one function, so the context pointer is what tells them apart when one
    // is removed.
    removeMethodHandler(&root, "play", recordingHandler, playTag);
    EXPECT_EQ(send("/play"), Tags{"second"});
    removeMethodHandler(&root, "play", recordingHandler, secondTag);
    EXPECT_FALSE(hasMethod(&root, "play"));
    EXPECT_EQ(send("/play"), Tags{"unmatched"});
}

TEST_F(OSCAddressSpaceTest, OneMessageCallsAtMostAHundredHandlers)
{
    // The tags serve as names and as handler contexts. Being static, they are still valid when the
    // fixture's tree is destroyed after the test body has returned.
    static char tags[101][8];
    OSCContainer* many = newContainer("many", &root);
    for (int i = 0; i < 101; ++i)
    {
        // Padding to three digits makes text order equal number order. The hundred methods found
        // first are therefore m000 to m099, and m100 is the one left out.
        std::snprintf(tags[i], sizeof tags[i], "m%03d", i);
        newMethod(tags[i], many, recordingHandler, tags[i]);
    }
    Tags called = send("/many/*");
    ASSERT_EQ(called.size(), 100u);
    // The first hundred found (text order), called from the last found.
    EXPECT_EQ(called.front(), "m099");
    EXPECT_EQ(called.back(), "m000");
}

TEST_F(OSCAddressSpaceTest, NamesWithASlashAreRefusedAndTheTreeKeepsItsShape)
{
    EXPECT_EQ(newContainer("a/b", &root), nullptr);
    EXPECT_EQ(newMethod("a/b", &root, recordingHandler, playTag), nullptr);
    // The refused names must leave no trace: the root still has osc1, osc2, noise and group as
    // children, and its two methods.
    EXPECT_EQ(root.children.size(), 4u);
    EXPECT_EQ(root.methodNames, (std::vector<std::string>{"play", "open"}));

    std::string address;
    OSCContainer* group = findChild(&root, "group");
    getContainerAddress(findChild(group, "osc3"), address);
    EXPECT_EQ(address, "/group/osc3/");
    // The rename is made on group, yet the full address of osc3 below it changes too. The pointer
    // to group stays usable afterwards.
    setChildName(&root, group, "renamed");
    getContainerAddress(findChild(group, "osc3"), address);
    EXPECT_EQ(address, "/renamed/osc3/");
    // The recorded tag still reads group/osc3/Frequency because it is the handler's context, which
    // a rename of the container does not touch.
    EXPECT_EQ(send("/renamed/osc3/Frequency"), Tags{"group/osc3/Frequency"});

    renameMethod(findChild(&root, "osc2"), "Gain", "Volume");
    EXPECT_EQ(send("/osc2/Volume"), Tags{"second"});
    EXPECT_EQ(findChild(&root, "osc2")->methodNames, (std::vector<std::string>{"Frequency", "Volume"}));

    // Removing a container takes everything beneath it out of reach as well.
    removeChild(&root, group);
    EXPECT_FALSE(hasChild(&root, "renamed"));
    EXPECT_EQ(send("/renamed/osc3/Frequency"), Tags{"unmatched"});
}

TEST_F(OSCAddressSpaceTest, NamesKeepTheOrderAddedThroughReplacementsRenamesAndRemovals)
{
    // A replaced method, and one renamed onto another's name, keep the place
    // of the name they take.
    newMethod("stop", &root, recordingHandler, firstTag);
    // The second "play" replaces the first: the name stays in front of "open", and a send reaches
    // the new handler alone.
    newMethod("play", &root, recordingHandler, secondTag);
    EXPECT_EQ(root.methodNames, (Tags{"play", "open", "stop"}));
    EXPECT_EQ(send("/play"), Tags{"second"});
    // The moved method brings its handler along and displaces the one "stop" had, so the send
    // below gives "second" and not "first". The name "play" disappears from the list.
    renameMethod(&root, "play", "stop");
    EXPECT_EQ(root.methodNames, (Tags{"open", "stop"}));
    EXPECT_EQ(send("/stop"), Tags{"second"});
    removeMethod(&root, "open");
    EXPECT_EQ(root.methodNames, Tags{"stop"});

    // Containers of one name: the first added is the one found, and a literal
    // address reaches them in the order added, a renamed one among them.
    OSCContainer* first = findChild(&root, "osc1");
    OSCContainer* osc2 = findChild(&root, "osc2");
    newMethod("Frequency", newContainer("osc1", &root), recordingHandler, laterTag);
    // Three containers are now called osc1. The renamed one keeps the place it had when added,
    // ahead of the newer osc1, so the search finds first, osc2 and then the new one. Calls run
    // from the last found, which gives "later" first.
    setChildName(&root, osc2, "osc1");
    EXPECT_EQ(findChild(&root, "osc1"), first);
    EXPECT_FALSE(hasChild(&root, "osc2"));
    EXPECT_EQ(send("/osc1/Frequency"), (Tags{"later", "osc2/Frequency", "osc1/Frequency"}));
    EXPECT_EQ(send("/osc?/Frequency"), (Tags{"later", "osc2/Frequency", "osc1/Frequency"}));
    std::string address;
    getContainerAddress(osc2, address);
    EXPECT_EQ(address, "/osc1/");

    // With the oldest gone, the name resolves to the next in order of adding, which is the renamed
    // container.
    removeChild(&root, first);
    EXPECT_EQ(findChild(&root, "osc1"), osc2);
    EXPECT_EQ(send("/osc1/Frequency"), (Tags{"later", "osc2/Frequency"}));
    // A container that is not a child of root is left alone.
    removeChild(&root, findChild(findChild(&root, "group"), "osc3"));
    // Naming a grandchild through root must do nothing: the send below still reaches it under its
    // old address.
    setChildName(&root, findChild(findChild(&root, "group"), "osc3"), "moved");
    EXPECT_EQ(send("/group/osc3/Frequency"), Tags{"group/osc3/Frequency"});
}

} // namespace
