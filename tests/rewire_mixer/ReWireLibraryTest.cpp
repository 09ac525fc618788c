/*
 * Checks the bit-field helpers and the opening of the mixer role through the loader. The role test
 * points the loader at folders holding variants of the fake library, opens, compares the code and
 * the loaded file, and closes again, so that a case starts with the role closed.
 */
#include "FakeLink.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

using ReWireLibraryTest = FakeLinkTest;

TEST_F(ReWireLibraryTest, BitFieldsClearOnlyTheirWordsAndSetTheRightBit)
{
    // 256 bits fill 8 words and 1 bit still takes a whole one; the words beyond must keep their
    // ones, which would show a write past the field.
    uint32_t field[10];
    for (int bits : {256, 1})
    {
        std::fill(std::begin(field), std::end(field), 0xFFFFFFFFu);
        clearBitField(field, uint16_t(bits));
        const int words = (bits + 31) / 32;
        for (int w = 0; w < 10; ++w)
            EXPECT_EQ(field[w], w < words ? 0u : 0xFFFFFFFFu) << bits << " bits, word " << w;
    }
    uint32_t two[2] = {0, 0};
    // Bit 33 is bit 1 of word 1, whose value is 2.
    setBit(two, 33);
    EXPECT_EQ(two[0], 0u);
    EXPECT_EQ(two[1], 2u);
    EXPECT_TRUE(testBit(two, 33));
    clearBit(two, 33);
    EXPECT_EQ(two[1], 0u);
}

// The folders are searched in order, each for the three names in order; the
// library's own version export decides, and all twenty entry points must be there.
TEST_F(ReWireLibraryTest, OpeningTheMixerRoleGivesTheLoadersCodes)
{
    struct Case
    {
        std::vector<std::string> folders;
        int32_t code;
        const char* loadedName;
    };
    // A folder without a library is passed over, but a library that is found and turned down ends
    // the search: "v17" before "good" gives kReWireUpdateRequired, not the good one.
    const Case cases[] = {
        {{fakeLinkFolder("missing")}, kReWireNotInstalled, nullptr},
        {{}, kReWireNotInstalled, nullptr},
        {{fakeLinkFolder("good")}, kReWireOK, "/good/ReWire.so"},
        {{fakeLinkFolder("v112")}, kReWireOK, "/v112/ReWire.so"},
        {{fakeLinkFolder("v17")}, kReWireUpdateRequired, nullptr},
        {{fakeLinkFolder("v20")}, kReWireUpdateRequired, nullptr},
        {{fakeLinkFolder("noversion")}, kReWireUpdateRequired, nullptr},
        {{fakeLinkFolder("noidle")}, kReWireUpdateRequired, nullptr},
        {{fakeLinkFolder("order")}, kReWireOK, "/order/ReWireDebug.so"},
        {{fakeLinkFolder("missing"), fakeLinkFolder("good")}, kReWireOK, "/good/ReWire.so"},
        {{fakeLinkFolder("v17"), fakeLinkFolder("good")}, kReWireUpdateRequired, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folders.empty() ? std::string("no folder") : c.folders.back());
        // An empty list would fall back to the program's own folders.
        setReWireLibraryFolders(c.folders.empty() ? std::vector<std::string>{""} : c.folders);
        ReWireOpenInfo info;
        prepareOpenInfo(&info, 44100, 256);
        EXPECT_EQ(RWM2Open(&info), c.code);
        EXPECT_EQ(isReWireMixerOpen(), c.code == kReWireOK);
        if (c.code != kReWireOK)
        {
            // A failed open leaves no library path behind.
            EXPECT_EQ(getLoadedReWireLibraryPath(), "");
            continue;
        }
        const std::string path = getLoadedReWireLibraryPath();
        // Just the end is compared, as the folder in front depends on the build.
        EXPECT_EQ(path.substr(path.size() - std::string(c.loadedName).size()), c.loadedName);
        EXPECT_FALSE(journalLines("Open version=3000000 size=16 rate=44100 block=256").empty());
        // A second open changes nothing.
        EXPECT_EQ(RWM2Open(&info), kReWireAlreadyOpen);
        EXPECT_EQ(getLoadedReWireLibraryPath(), path);
        EXPECT_EQ(RWM2Close(), kReWireOK);
        EXPECT_FALSE(isReWireMixerOpen());
        EXPECT_EQ(getLoadedReWireLibraryPath(), "");
    }
}

} // namespace
} // namespace zentor::test
