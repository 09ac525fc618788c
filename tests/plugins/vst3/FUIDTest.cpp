/*
 * Checks that a 16-byte interface id survives the trip between its four words, its bytes in memory
 * and its registry text. The bytes follow the order of the written digits on every machine, so
 * text, memory and published ids can be compared directly. A text that cannot be read must leave
 * an id equal to the default one, which counts as invalid.
 */
#include "plugins/vst3/FUID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zentor::test
{
namespace
{

using vst3::FUID;

TEST(FUID, RegistryTextWritesTheBytesInOrderAndReadsBack)
{
    const FUID id(0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978);
    EXPECT_TRUE(id.isValid());
    EXPECT_EQ(id.toRegistryString(), "{12345678-9ABC-DEF0-0F1E-2D3C4B5A6978}");
    // The first word, 0x12345678, must lie in memory as 12 34 56 78, although a little-endian
    // processor would store the integer the other way round.
    const unsigned char travelled[16] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                                         0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};
    EXPECT_EQ(std::memcmp(id.toTUID(), travelled, 16), 0);

    FUID read;
    EXPECT_TRUE(read.fromRegistryString("{12345678-9ABC-DEF0-0F1E-2D3C4B5A6978}"));
    EXPECT_EQ(read, id);
    // Lower-case digits are read too, while writing gives upper case.
    EXPECT_TRUE(read.fromRegistryString("{12345678-9abc-def0-0f1e-2d3c4b5a6978}"));
    EXPECT_EQ(read, id);
    EXPECT_EQ(FUID::fromTUID(id.toTUID()), id);
}

TEST(FUID, TextThatIsNotExactlyAnIdLeavesItZeroAndInvalid)
{
    // The fourth entry has the right length of 38 but its braces misplaced, so a length check
    // alone is not enough.
    const char* const refused[] = {
        "{12345678-9ABC-DEF0-0F1E-2D3C4B5A697}",   // 37 characters
        "{12345678-9ABC-DEF0-0F1E-2D3C4B5A69780}", // 39 characters
        "{12345678-9ABC-DEF0-0F1E-2D3C4B5A6978}x",
        "12345678-9ABC-DEF0-0F1E-2D3C4B5A6978}{",
        "{12345678+9ABC-DEF0-0F1E-2D3C4B5A6978}",
        "{1234567G-9ABC-DEF0-0F1E-2D3C4B5A6978}",
        "",
        nullptr,
    };
    for (const char* text : refused)
    {
        SCOPED_TRACE(text ? text : "(null)");
        // Starts as a valid id, so a refused text must actively clear it, not merely leave it
        // alone.
        FUID id(0x12345678, 1, 2, 3);
        EXPECT_FALSE(id.fromRegistryString(text));
        EXPECT_FALSE(id.isValid());
        EXPECT_EQ(id, FUID());
    }
    EXPECT_FALSE(FUID().isValid());
}

TEST(FUID, PublishedInterfaceIdsTravelAsTheirWords)
{
    struct Case
    {
        const char* name;
        vst3::InterfaceId id;
        const char* text;
    };
    const Case cases[] = {
        {"FUnknown", vst3::FUnknown::iid, "{00000000-0000-0000-C000-000000000046}"},
        {"IHostApplication", vst3::IHostApplication::iid, "{58E595CC-DB2D-4969-8B6A-AF8C36A664E5}"},
        {"IMessage", vst3::IMessage::iid, "{936F033B-C6C0-47DB-BB08-82F813C1E613}"},
        {"IAttributeList", vst3::IAttributeList::iid, "{1E5F0AEB-CC7F-4533-A254-401138AD5EE4}"},
        {"IComponent", vst3::IComponent::iid, "{E831FF31-F2D5-4301-928E-BBEE25697802}"},
        {"IPluginFactory", vst3::IPluginFactory::iid, "{7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FUID(c.id).toRegistryString(), c.text);
        // The same text must come straight from the raw bytes, without an FUID in between.
        EXPECT_EQ(vst3::registryText(c.id.bytes), c.text);
    }
}

} // namespace
} // namespace zentor::test
