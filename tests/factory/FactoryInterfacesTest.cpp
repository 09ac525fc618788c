#include "factory/FactoryListener.h"
#include "factory/InstantiationException.h"
#include "factory/TrunelFactory.h"
#include "model/module/TrunelDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace zentor
{
namespace
{

static_assert(std::is_abstract_v<TrunelFactory> && std::is_abstract_v<FactoryListener>);

// A factory that implements only what it must.
class MinimalFactory : public TrunelFactory
{
public:
    void getDescriptions(std::vector<TrunelDescription>& list) override
    {
        list.emplace_back("com.zentor.Only", "Only", "Test\tOnly", "", 0);
    }
    Trunel* createTrunel(TrunelContext*, const std::string&) override { return nullptr; }
    void clear() override {}
};

TEST(TrunelFactory, DefaultsCreateNoDeviceModulesAndRefreshAnswersTrue)
{
    MinimalFactory factory;
    TrunelFactory& base = factory;
    EXPECT_EQ(base.createDeviceTrunel(nullptr, "Device", "AudioDuplex_0"), nullptr);
    EXPECT_EQ(base.createDeviceTrunel(nullptr, "Device", "MidiInput_0", 1), nullptr);
    base.rescan();
    base.reload();
    EXPECT_TRUE(base.refresh());

    std::vector<TrunelDescription> list;
    base.getDescriptions(list);
    EXPECT_EQ(list.size(), 1u) << "rescan and reload left the list alone";
}

TEST(InstantiationException, CarriesItsMessageThroughCopiesAndTheStandardBase)
{
    std::string text = "This trunel cannot be used in offline mode";
    InstantiationException original(text);
    text.clear();
    EXPECT_STREQ(original.what(), "This trunel cannot be used in offline mode");

    try
    {
        throw original;
    }
    catch (const std::exception& caught)
    {
        EXPECT_STREQ(caught.what(), "This trunel cannot be used in offline mode");
    }

    InstantiationException empty("");
    ASSERT_NE(empty.what(), nullptr);
    EXPECT_EQ(std::strlen(empty.what()), 0u);
}

// Identifier followed directly by menu path, compared as unsigned bytes, a
// prefix first; display name, the fourth text and kind take no part.
TEST(TrunelDescriptionOrder, OrdersByIdentifierAndMenuPathJoined)
{
    struct Case
    {
        const char* name;
        TrunelDescription a;
        TrunelDescription b;
        int expected; // -1 a first, 0 one key, 1 b first
    };
    const Case cases[] = {
        {"identifiers decide first",
         {"com.zentor.Add", "Add", "Math\tAdd", "", 0},
         {"com.zentor.Sub", "Sub", "Math\tAdd", "", 0},
         -1},
        {"equal identifiers: menu paths decide",
         {"MidiInput_1", "A", "MIDI\tA", "", 0},
         {"MidiInput_1", "B", "MIDI\tB", "", 0},
         -1},
        {"a prefix of the joined text first",
         {"com.zentor.Add", "", "", "", 0},
         {"com.zentor.AddX", "", "", "", 0},
         -1},
        {"capitals before small letters",
         {"com.zentor.ADSREnvelope", "", "", "", 0},
         {"com.zentor.iFFT", "", "", "", 0},
         -1},
        {"bytes compare unsigned", {"com.zentor.z", "", "", "", 0}, {"com.zentor.\xE9", "", "", "", 0}, -1},
        {"the tab of a menu path is a byte like any other",
         {"X", "", "A\tB", "", 0},
         {"X", "", "A B", "", 0},
         -1},
        {"the joined text, not the identifier alone", {"AZ", "", "", "", 0}, {"A", "", "B", "", 0}, 1},
        {"identifier ending in A with path B is identifier AB with empty path",
         {"com.zentor.A", "x", "B", "", 0},
         {"com.zentor.AB", "y", "", "", 0},
         0},
        {"display name, fourth text and kind ignored",
         {"com.zentor.Gate", "Gate", "BB\tGate", "", 0},
         {"com.zentor.Gate", "Other", "BB\tGate", "key", 1},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a < c.b, c.expected < 0);
        EXPECT_EQ(c.b<c.a, c.expected> 0);
    }
}

TEST(TrunelDescriptionOrder, OneKeyKeepsTheFirstEntryInAMap)
{
    std::map<TrunelDescription, int> entries;
    entries.emplace(TrunelDescription("com.zentor.A", "first", "B", "", 0), 1);
    entries.emplace(TrunelDescription("com.zentor.AB", "second", "", "", 0), 2);
    entries.emplace(TrunelDescription("com.zentor.A", "group", "B", "", 1), 3);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first.displayName, "first");
    EXPECT_EQ(entries.begin()->second, 1);

    TrunelDescription blank;
    EXPECT_TRUE(blank.identifier.empty() && blank.displayName.empty() && blank.menuPath.empty() &&
                blank.reference.empty());
    EXPECT_EQ(blank.kind, 0);
}

} // namespace
} // namespace zentor
