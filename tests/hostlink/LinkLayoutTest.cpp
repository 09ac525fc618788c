/*
 * Pins the byte offsets of the data block and the names under which a client in another process
 * finds the link, since both ends must agree on them exactly.
 */
#include "platform/hostlink/LinkLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace zentor::hostlink;

TEST(LinkLayout, ChannelAddressesStayInsideTheAudioArea)
{
    auto block = std::make_unique<LinkDataBlock>();
    auto* base = reinterpret_cast<unsigned char*>(block.get());
    // 96 channels of 512 frames end exactly where the unused tail starts.
    float* last = linkAudioChannel(*block, kLinkMaxChannels - 1, kLinkMaxFrames);
    ASSERT_NE(last, nullptr);
    // The audio starts at 0x8000 and takes 96 x 512 x 4 = 0x30000 bytes, which gives 0x38000.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(last + kLinkMaxFrames) - base, 0x38000);
    // Channels are packed by the block's own frame count: at 256 frames channel 1 starts 1024
    // bytes in, not 2048.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(linkAudioChannel(*block, 1, 256)) - base, 0x8000 + 256 * 4);

    struct Case
    {
        int32_t channel;
        int32_t frames;
    };
    // Channel 96 and frame count 513 are the first values past their limits.
    for (const Case& outside : {Case{96, 256}, Case{-1, 256}, Case{0, 513}, Case{0, 0}, Case{0, -4}})
        EXPECT_EQ(linkAudioChannel(*block, outside.channel, outside.frames), nullptr)
            << outside.channel << " " << outside.frames;
}

TEST(LinkLayout, EventAreasEndAtTheHalves)
{
    EXPECT_EQ(offsetof(LinkDataBlock, midiStreamIn) + kLinkMaxEvents * sizeof(LinkMIDIEvent), 0x4000u);
    EXPECT_EQ(offsetof(LinkDataBlock, midiStreamOut) + kLinkMaxEvents * sizeof(LinkMIDIEvent), 0x8000u);
}

TEST(LinkLayout, NamesCarryTheUserAndTheTag)
{
    const std::string uid = std::to_string(geteuid());
    const char* programTag = std::getenv("TRUNEL_LINK_TAG");
    // Copied, because the pointer from getenv may not survive the changes below.
    const std::string savedTag = programTag != nullptr ? programTag : "";
    unsetenv("TRUNEL_LINK_TAG");
    EXPECT_EQ(linkDataBlockName(), "/TrunelReWireDasta-" + uid);
    EXPECT_EQ(linkControlBlockName(), "/TrunelReWireKeys-" + uid);
    EXPECT_EQ(linkSocketPath("/run/user/7"), "/run/user/7/truneltestpipe");
    // The tag is read at each call, so the names change at once.
    setenv("TRUNEL_LINK_TAG", "t1", 1);
    EXPECT_EQ(linkDataBlockName(), "/TrunelReWireDasta-" + uid + "-t1");
    EXPECT_EQ(linkSocketName(), "truneltestpipe-t1");
    if (programTag != nullptr)
        setenv("TRUNEL_LINK_TAG", savedTag.c_str(), 1);
    else
        unsetenv("TRUNEL_LINK_TAG");
}
