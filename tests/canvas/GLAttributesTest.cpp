/*
 * Checks how an attribute list turns into a choice of GL format. A list opening with
 * softwareRendererRequest makes chooseGLAttributes enumerate the formats, log what it finds and
 * pick one, while the other lists tried here come back as they were. The choosing tests feed it
 * hand-made formats through a fake that counts how often it is asked, with a LogCapture made
 * before the call so that no line is missed. The last test alone asks the real display.
 */
#include "canvas/GLAttributes.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace zentor::canvas;
using zentor::test::LogCapture;

namespace
{
class FakeFormats : public GLFormatEnumerator
{
public:
    explicit FakeFormats(std::vector<GLFormat> list) : list(std::move(list)) {}
    std::vector<GLFormat> formats() override
    {
        ++asked;
        return list;
    }
    std::vector<GLFormat> list;
    int asked = 0;
};

// Gives a format that chooseGLAttributes accepts, so a test can spoil one property and know that
// this property caused the rejection.
GLFormat softwareFormat(int number)
{
    GLFormat format;
    format.number = number;
    format.drawToWindow = format.supportsOpenGL = format.doubleBuffer = format.software = format.rgba = true;
    return format;
}

size_t countStarting(const std::vector<std::string>& messages, const std::string& prefix)
{
    // rfind from position 0 can match only at the start of the message, so this counts prefixes,
    // not occurrences further in.
    size_t n = 0;
    for (const std::string& m : messages)
        n += m.rfind(prefix, 0) == 0;
    return n;
}
} // namespace

TEST(GLAttributesTest, ListsWithoutTheRequestTakeTheDefaultPathSilently)
{
    const std::vector<std::vector<int>> lists = {{}, {0}, {1, 24, 0}, {51915, 0}, {4, 51914, 0}};
    for (const auto& list : lists)
    {
        FakeFormats formats({softwareFormat(1)});
        LogCapture log;
        const GLAttributeChoice choice = chooseGLAttributes(list, formats);
        EXPECT_FALSE(choice.softwareRequested);
        EXPECT_EQ(choice.chosenFormat, 0);
        EXPECT_EQ(choice.attributes, list);
        // Without the request the formats must not even be enumerated.
        EXPECT_EQ(formats.asked, 0);
        EXPECT_TRUE(log.messages().empty());
    }
}

TEST(GLAttributesTest, SeveralAcceptableFormatsAreLoggedAndTheLowestChosen)
{
    // Formats 2 to 6 each spoil one property. That leaves 7 and 9, and 7 wins as the lower number
    // even though rejected ones have lower numbers still.
    GLFormat single = softwareFormat(2);
    single.doubleBuffer = false;
    GLFormat hardware = softwareFormat(3);
    hardware.software = false;
    GLFormat overlay = softwareFormat(4);
    overlay.level = 1;
    GLFormat indexed = softwareFormat(5);
    indexed.rgba = false;
    GLFormat pixmapOnly = softwareFormat(6);
    pixmapOnly.drawToWindow = false;
    FakeFormats formats(
        {single, hardware, softwareFormat(7), overlay, indexed, pixmapOnly, softwareFormat(9)});
    LogCapture log;
    const GLAttributeChoice choice = chooseGLAttributes({softwareRendererRequest, 5, 0}, formats);
    EXPECT_TRUE(choice.softwareRequested);
    EXPECT_EQ(choice.chosenFormat, 7);
    // Just the request is taken out; the 5 and the closing 0 stay.
    EXPECT_EQ(choice.attributes, (std::vector<int>{5, 0}));
    const auto messages = log.messages();
    // One line for the request, one each for 7 and 9, and one for the choice; rejected formats log
    // nothing.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "wxGLCanvas requested software renderer");
    EXPECT_EQ(countStarting(messages, "wxGLCanvas pixelFormat: 7 "), 1u);
    EXPECT_EQ(countStarting(messages, "wxGLCanvas pixelFormat: 9 "), 1u);
    EXPECT_EQ(messages[3], "wxGLCanvas found a suitable software renderer : 7 setting it");
    // lines() keeps the level prefix that messages() leaves out.
    EXPECT_EQ(log.lines()[3].rfind("I:", 0), 0u);
}

TEST(GLAttributesTest, NoAcceptableFormatLogsAnErrorAndKeepsTheDefault)
{
    GLFormat hardware = softwareFormat(1);
    hardware.software = false;
    // No formats at all and only unsuitable ones must end the same way.
    for (const std::vector<GLFormat>& list : {std::vector<GLFormat>{}, std::vector<GLFormat>{hardware}})
    {
        FakeFormats formats(list);
        LogCapture log;
        const GLAttributeChoice choice = chooseGLAttributes({softwareRendererRequest, 0}, formats);
        EXPECT_TRUE(choice.softwareRequested);
        EXPECT_EQ(choice.chosenFormat, 0);
        // Once the request is gone only the closing 0 would remain, and the result is then an
        // empty list, not {0}.
        EXPECT_TRUE(choice.attributes.empty());
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(log.messages()[1], "wxGLCanvas did NOT find a valid software renderer!!");
        EXPECT_EQ(lines[1].rfind("E:", 0), 0u);
    }
}

TEST(GLAttributesTest, RequestFollowsTheAcceleratedSetting)
{
    EXPECT_EQ(requestedGLAttributes(0), (std::vector<int>{softwareRendererRequest, 0}));
    EXPECT_TRUE(requestedGLAttributes(1).empty());
}

TEST(GLAttributesTest, DisplayFormatsDescribeTheirVisuals)
{
    // The harness's display offers at least one double-buffered RGBA window format.
    GlxFormatEnumerator display;
    const std::vector<GLFormat> formats = display.formats();
    ASSERT_FALSE(formats.empty());
    bool usable = false;
    for (const GLFormat& format : formats)
        usable = usable || (format.drawToWindow && format.doubleBuffer && format.rgba && format.redBits >= 8);
    EXPECT_TRUE(usable);
    // Numbers start at 1, so a chosenFormat of 0 can mean that none was chosen.
    EXPECT_EQ(formats.front().number, 1);
}
