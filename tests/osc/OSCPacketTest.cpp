/*
 * Passes hand-built OSC packets to acceptOSCPacket and checks which handlers ran, in what order,
 * and how many messages were counted or dropped. The fixture registers methods that record their
 * own name, and accept() clears the record before each packet, so a test sees the calls of its
 * last packet alone. Messages without a method go to a separate handler that writes to the same
 * record.
 */
#include "osc/OSCPacket.h"
#include "OSCTestSupport.h"

#include <gtest/gtest.h>

#include <lo/lo.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace zentor;
using namespace zentor::test;

char packetUnmatchedTag[] = "unmatched";

// Ignores the user data it is given and records under a fixed tag, so unmatched messages can be
// told from method calls in one list.
void unmatchedPacketHandler(const char* address, void*, int32_t length, const char* arguments,
                            uint64_t timeTag, const OSCReturnAddress* sender)
{
    recordingHandler(address, packetUnmatchedTag, length, arguments, timeTag, sender);
}

// A lone comma is an empty type tag string, so the message has no arguments. "/m1" and its zero
// byte take 4 bytes and the padded comma 4 more, 8 in all.
std::string message(const std::string& address)
{
    return oscString(address) + oscString(",");
}

// Methods m1 .. m4 and n000 .. n250 at the root, each tagged with its name.
class OSCPacketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearOSCCalls();
        names.reserve(260);
        for (const char* name : {"m1", "m2", "m3", "m4"})
            names.push_back(name);
        for (int i = 0; i < 251; ++i)
        {
            char name[8];
            std::snprintf(name, sizeof name, "n%03d", i);
            names.push_back(name);
        }
        // Registered only after the list is complete: each method keeps a pointer to its name's
        // characters, which could move if the vector grew.
        for (std::string& name : names)
            newMethod(name, &root, recordingHandler, name.data());
    }

    OSCPacketResult accept(const std::string& packet)
    {
        clearOSCCalls();
        return acceptOSCPacket(root, packet.data(), packet.size(), nullptr, unmatchedPacketHandler);
    }

    // Declared before root and so destroyed after it, because the methods in root point into these
    // strings.
    std::vector<std::string> names;
    OSCContainer root;
};

using Tags = std::vector<std::string>;

TEST_F(OSCPacketTest, MalformedPacketsAreDroppedAndTheNextOneIsHandled)
{
    const std::string m1 = message("/m1");
    std::string bundleOfM1 = oscBundle({m1});
    std::string badSize = bundleOfM1;
    // Byte 19 is the low byte of the first element's big-endian size, after the 8-byte header, the
    // 8-byte time tag and three size bytes. An 8-byte message gives 10 here, not a multiple of
    // four, and 12 below, past the end.
    badSize[19] = char(m1.size() + 2);
    std::string pastEnd = bundleOfM1;
    pastEnd[19] = char(m1.size() + 4);
    struct
    {
        const char* what;
        std::string packet;
    } cases[] = {
        {"13 bytes", std::string(13, 'a')},
        {"a bundle under 16 bytes", std::string("#bundle\0\0\0\0\0", 12)},
        {"an element size not a multiple of four", badSize},
        {"an element past the end", pastEnd},
        {"an address without its zero byte", std::string("/m1a")},
        {"an address padded with other bytes", std::string("/m1a\0b\0\0", 8)},
        {"an empty element", oscBundle({""})},
    };
    for (const auto& c : cases)
    {
        OSCPacketResult result = accept(c.packet);
        EXPECT_TRUE(oscCalls().empty()) << c.what;
        EXPECT_EQ(result.messages, 0u) << c.what;
        EXPECT_GE(result.dropped, 1u) << c.what;
        // A valid packet follows each bad one to show that no state is left behind.
        accept(m1);
        EXPECT_EQ(oscCallTags(), Tags{"m1"}) << c.what;
    }
    // A bad element drops the rest of its bundle, not what came before.
    std::string mixed = oscBundle({m1, message("/m2")});
    // This is the low size byte of the second element, at 16 + 4 + 8 + 3 = 31. The first element
    // has already been accepted when the bad size is met.
    mixed[16 + 4 + m1.size() + 3] = 3;
    accept(mixed);
    EXPECT_EQ(oscCallTags(), Tags{"m1"});
}

TEST_F(OSCPacketTest, NestedBundlesDispatchAfterTheElementsAroundThem)
{
    // The inner bundle is put off until the outer elements are done, so m4 runs before m2 and m3.
    accept(oscBundle({message("/m1"), oscBundle({message("/m2"), message("/m3")}), message("/m4")}));
    EXPECT_EQ(oscCallTags(), (Tags{"m1", "m4", "m2", "m3"}));

    // 400 bundles deep, walked without recursion.
    std::string nested = message("/m3");
    // Each wrap adds 20 bytes, so the 8-byte message grows to 8008 bytes and still fits the
    // receive buffer.
    for (int i = 0; i < 400; ++i)
        nested = oscBundle({nested});
    ASSERT_LE(nested.size(), kOSCReceiveBufferSize);
    accept(nested);
    EXPECT_EQ(oscCallTags(), Tags{"m3"});
}

TEST_F(OSCPacketTest, ABundleDueInTheFutureIsDispatchedAtOnceWithTheImmediateTimeTag)
{
    // liblo's bundle, stamped an hour ahead.
    lo_timetag later;
    lo_timetag_now(&later);
    later.sec += 3600;
    lo_bundle bundle = lo_bundle_new(later);
    lo_message m = lo_message_new();
    lo_message_add_int32(m, 5);
    lo_bundle_add_message(bundle, "/m2", m);
    size_t size = 0;
    void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
    std::string packet(static_cast<const char*>(bytes), size);
    // liblo allocated this buffer because no target was passed, so it is freed here once the bytes
    // are copied.
    std::free(bytes);
    lo_bundle_free_recursive(bundle);

    // The call is on record as soon as accept() returns, so the message is not held back for its
    // hour.
    accept(packet);
    std::vector<OSCCall> calls = oscCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tag, "m2");
    ASSERT_EQ(calls[0].arguments.size(), 1u);
    EXPECT_EQ(calls[0].arguments[0].intValue, 5);
}

TEST_F(OSCPacketTest, ABundleOfMoreThanTwoHundredElementsGivesTwoHundred)
{
    std::vector<std::string> elements;
    // Index 4 skips m1 to m4, so the elements run from n000 to n200. The first 200 are dispatched
    // and n200 is the one counted as dropped.
    for (int i = 0; i < 201; ++i)
        elements.push_back(message("/" + names[4 + size_t(i)]));
    OSCPacketResult result = accept(oscBundle(elements));
    Tags called = oscCallTags();
    ASSERT_EQ(called.size(), 200u);
    EXPECT_EQ(called.front(), "n000");
    EXPECT_EQ(called.back(), "n199");
    EXPECT_EQ(result.messages, 200u);
    EXPECT_EQ(result.dropped, 1u);
}

TEST_F(OSCPacketTest, UnmatchedMessagesGoToTheUnmatchedHandlerWithTheirArguments)
{
    OSCPacketResult result = accept(lioMessage("/nosuch", "ifs", {"7", "0.5", "abc"}));
    std::vector<OSCCall> calls = oscCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tag, "unmatched");
    EXPECT_EQ(calls[0].address, "/nosuch");
    EXPECT_EQ(calls[0].arguments.size(), 3u);
    EXPECT_EQ(result.unmatched, 1u);
}

} // namespace
