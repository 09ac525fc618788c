#include "model/module/TrunelDescription.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zentor
{
namespace
{

TrunelDescription describe(const std::string& identifier, const std::string& menuPath,
                           const std::string& displayName = "name")
{
    return TrunelDescription(identifier, displayName, menuPath, "", 0);
}

TEST(TrunelDescription, KindConstructorLeavesTextsEmpty)
{
    TrunelDescription group(TrunelDescription::KindSavedGroup);
    EXPECT_TRUE(group.identifier.empty());
    EXPECT_TRUE(group.displayName.empty());
    EXPECT_TRUE(group.menuPath.empty());
    EXPECT_TRUE(group.reference.empty());
    EXPECT_EQ(group.kind, 1);
}

TEST(TrunelDescription, OrdersByIdentifierFollowedByMenuPathBytewise)
{
    struct Case
    {
        const char* identifierA;
        const char* pathA;
        const char* identifierB;
        const char* pathB;
        bool aFirst;
    };
    const Case cases[] = {
        {"com.zentor.Add", "Math\tAdd", "com.zentor.Sub", "Math\tSub", true},
        {"MidiInput_1", "MIDI Devices\tInput\tA", "MidiInput_1", "MIDI Devices\tInput\tB", true},
        // A prefix sorts first.
        {"com.zentor.Add", "", "com.zentor.AddX", "", true},
        {"X", "", "X", "Y", true},
        // Bytes compare unsigned and case-sensitive: 'B' (0x42) before 'a' (0x61), 'z' before 0xE9.
        {"B", "", "a", "", true},
        {"z", "", "\xE9", "", true},
        // The joined text decides, not the identifier alone: "AZ" + "" after "A" + "B".
        {"AZ", "", "A", "B", false},
    };
    for (const Case& c : cases)
    {
        TrunelDescription a = describe(c.identifierA, c.pathA);
        TrunelDescription b = describe(c.identifierB, c.pathB);
        SCOPED_TRACE(std::string(c.identifierA) + "|" + c.pathA + " vs " + c.identifierB + "|" + c.pathB);
        EXPECT_EQ(a < b, c.aFirst);
        EXPECT_EQ(b < a, !c.aFirst);
    }
}

TEST(TrunelDescription, DisplayNameAndReferenceDoNotTakePartInTheKey)
{
    std::map<TrunelDescription, int> entries;
    entries[describe("com.zentor.Add", "Math\tAdd", "Add")] = 1;
    entries[TrunelDescription("com.zentor.Add", "Addition", "Math\tAdd", "ref", 1)] = 2;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first.displayName, "Add");
    EXPECT_EQ(entries.begin()->second, 2);
}

// Identifier "A" with menu path "BC" and identifier "AB" with menu path "C"
// are one key: both compare as "ABC", so a map keyed by descriptions keeps
// only the first of the two.
TEST(TrunelDescription, IdentifierAndPathThatJoinToTheSameTextCollide)
{
    TrunelDescription first = describe("A", "BC", "first");
    TrunelDescription second = describe("AB", "C", "second");
    EXPECT_FALSE(first < second);
    EXPECT_FALSE(second < first);

    std::map<TrunelDescription, std::string> entries;
    entries.emplace(first, "first");
    entries.emplace(second, "second");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first.identifier, "A");
    EXPECT_EQ(entries.count(second), 1u);
}

} // namespace
} // namespace zentor
