// The keyboard family: its registry rows and what each type declares.

#include "model/parameters/Parameter.h"
#include "modules/keys/KeySender.h"
#include "modules/keys/KeyStroke.h"
#include "modules/keys/Keys.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the rows through the binding function itself: it must yield two types, the sender and the
// stroke, and the program must contain them.
TEST(Keys, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindKeys), 2u);
    expectBuiltIntoTheProgram(bindKeys);
}

// Pins names, order and flags exactly. The choice lists matter most, because a parameter stores
// the index into them, so moving an entry would change which key an existing value stands for.
TEST(Keys, DeclareTheirChannelsParametersAndFlags)
{
    ModuleBench bench(48000, 64);
    Trunel& sender = bench.create("com.zentor.KeySender");
    EXPECT_EQ(sender.getName(), "Key Sender");
    EXPECT_EQ(channelNames(sender, ChannelDirectionInput),
              (std::vector<std::string>{"Key Down Trigger", "Key Up Trigger"}));
    EXPECT_TRUE(channelNames(sender, ChannelDirectionOutput).empty());
    EXPECT_TRUE(sender.hasFlags(TrunelFlags::Default));

    Parameter* modifier = sender.getParameter(KeySender::ParameterModifier);
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->getName(), "Modifier");
    EXPECT_EQ(modifier->getGuiType(), GuiType::Choice);
    EXPECT_EQ(modifier->getChoices(), (std::vector<std::string>{"None", "ALT", "CTRL", "SHIFT", "COMMAND"}));
    Parameter* key = sender.getParameter(KeySender::ParameterKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->getName(), "Key");
    // The maximum is the last index, so 80 goes with 81 choices, counting "None" at 0.
    EXPECT_EQ(key->getMax(), 80.0);
    const std::vector<std::string> keys = key->getChoices();
    ASSERT_EQ(keys.size(), 81u);
    // Spot checks at the edges of each group of keys. An entry added or lost in between shifts the
    // groups after it and shows up here.
    const std::pair<size_t, const char*> named[] = {
        {0, "None"},      {1, "a"},      {26, "z"},         {27, "0"},   {36, "9"},     {37, "ARROW-LEFT"},
        {40, "ARROW-UP"}, {44, "ENTER"}, {50, "RETURN"},    {52, "TAB"}, {53, "NUM-0"}, {62, "NUM-9"},
        {63, "NUM-/"},    {65, "NUM--"}, {67, "NUM-ENTER"}, {68, "F1"},  {80, "F13"}};
    for (const auto& [index, text] : named)
        EXPECT_EQ(keys[index], text) << index;

    ModuleBench strokes(48000, 64);
    Trunel& stroke = strokes.create("com.zentor.KeyStroke");
    EXPECT_EQ(stroke.getName(), "Key Stroke");
    EXPECT_TRUE(channelNames(stroke, ChannelDirectionInput).empty());
    EXPECT_EQ(channelNames(stroke, ChannelDirectionOutput),
              (std::vector<std::string>{"Key Number", "Key Down Trigger", "Key Up Trigger"}));
    EXPECT_FALSE(stroke.hasFlags(TrunelFlags::RandomizeMutate));
    EXPECT_FALSE(stroke.hasFlags(TrunelFlags::Presets));
    EXPECT_TRUE(stroke.hasFlags(TrunelFlags::ProcessingMode));
    // The stroke has no parameters, so even the first id gives null.
    EXPECT_EQ(stroke.getParameter(0), nullptr);
}

// The virtual-key code of every "Key" index, written out from the key table.
TEST(Keys, EveryKeyIndexSendsItsVirtualKeyCode)
{
    // Built group by group in index order: nothing at 0, letters at 1 to 26, digits at 27 to 36,
    // sixteen arrow and editing keys at 37 to 52, number pad keys at 53 to 67 and function keys at
    // 68 to 80.
    std::vector<int> expected{0};
    for (int code = 65; code <= 90; ++code)
        expected.push_back(code);
    for (int code = 48; code <= 57; ++code)
        expected.push_back(code);
    // These codes follow the order of the choices, not their own. Index 40, "ARROW-UP", is the
    // fourth entry here and gives 38. Code 13 appears twice, for "ENTER" at 44 and "RETURN" at 50.
    for (int code : {37, 39, 40, 38, 8, 46, 35, 13, 27, 36, 45, 34, 33, 13, 32, 9})
        expected.push_back(code);
    for (int code = 96; code <= 105; ++code)
        expected.push_back(code);
    for (int code : {111, 106, 109, 107, 13})
        expected.push_back(code);
    for (int code = 112; code <= 124; ++code)
        expected.push_back(code);
    ASSERT_EQ(expected.size(), 81u);
    for (int index = 0; index <= 80; ++index)
        EXPECT_EQ(KeySender::virtualKeyOfKey(index), expected[size_t(index)]) << "key index " << index;
    // An index just outside either end gives 0, the same as "None", instead of reading past the
    // table.
    EXPECT_EQ(KeySender::virtualKeyOfKey(81), 0);
    EXPECT_EQ(KeySender::virtualKeyOfKey(-1), 0);

    // CTRL at index 2 and COMMAND at index 4 share code 17, so the code alone does not tell which
    // of them was chosen.
    const int modifiers[] = {0, 18, 17, 16, 17};
    for (int index = 0; index <= 4; ++index)
        EXPECT_EQ(KeySender::virtualKeyOfModifier(index), modifiers[index]) << "modifier index " << index;
    EXPECT_EQ(KeySender::virtualKeyOfModifier(5), 0);
}

} // namespace
} // namespace zentor::test
