// What the generic parameter panel decides without a window: the grid, the
// control of each kind, what a typed entry sets, where a refresh moves a
// control, how a drop-down follows its choices, which links may open.

#include "PanelFixtures.h"

#include "gui/panels/GenericPanelPlan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zentor::test
{
namespace
{

using namespace generic;

// Gives null if the parameter has no row. The pointer leads into the plan's own rows, so the plan
// has to outlive it; the callers use it without a check, for ids they know are shown.
const PlannedRow* rowOf(const PanelPlan& plan, int32_t parameterId)
{
    for (const PlannedRow& row : plan.rows)
        if (row.parameterId == parameterId)
            return &row;
    return nullptr;
}

TEST(GenericPanelPlan, KnobsOnlyInFourColumnsMakeEightGridColumnsWithASpacerEach)
{
    PanelModule module;
    for (int i = 0; i < 6; ++i)
        module.number("Knob " + std::to_string(i), GuiType::Knob);
    module.setColumns(4);
    const PanelPlan plan = planPanel(module.all(), 4, 221);
    // The built-in drop-down "Mode" counts: two cells a parameter.
    EXPECT_EQ(plan.cellsPerParameter, 2);
    // Two cells a parameter times four columns. A knob fills one cell of its two, which leaves the
    // one spacer checked below.
    EXPECT_EQ(plan.gridColumns, 8);
    ASSERT_EQ(plan.rows.size(), 6u);
    for (const PlannedRow& row : plan.rows)
        EXPECT_EQ(row.spacers, 1) << row.parameterId;
    // Window ids count up from the number passed in, here 221.
    EXPECT_EQ(plan.rows.front().controlId, 221);
}

TEST(GenericPanelPlan, OneSliderMakesThreeCellRowsAndCheckBoxRowsEndWithASpacer)
{
    PanelModule module;
    module.flag("On", GuiType::Checkbox);
    module.number("Level", GuiType::Slider);
    module.flag("Off", GuiType::Checkbox);
    module.number("Knob", GuiType::Knob);
    const PanelPlan plan = planPanel(module.all(), 1, 0);
    EXPECT_EQ(plan.cellsPerParameter, 3);
    EXPECT_EQ(plan.gridColumns, 3);
    ASSERT_EQ(plan.rows.size(), 4u);
    // A row's spacers are three less the cells its control fills: a check box fills two, a slider
    // with its label and value box all three, a knob one.
    EXPECT_EQ(rowOf(plan, 0)->spacers, 1);
    EXPECT_EQ(rowOf(plan, 1)->spacers, 0);
    EXPECT_EQ(rowOf(plan, 2)->spacers, 1);
    EXPECT_EQ(rowOf(plan, 3)->spacers, 2) << "a one-cell knob fills a three-cell row with two";
    // The slider's value box takes the id after the slider's.
    EXPECT_EQ(rowOf(plan, 1)->controlId, 1);
    EXPECT_EQ(rowOf(plan, 1)->valueBoxId, 2);
    EXPECT_EQ(rowOf(plan, 2)->controlId, 3);
    // Ids 0 for On, 1 and 2 for Level and its value box, 3 for Off and 4 for the knob make five.
    EXPECT_EQ(plan.idsUsed, 5);
}

TEST(GenericPanelPlan, NegativeIdsCountButGetNoRowAndKindsZeroAndTwentyGetNone)
{
    PanelModule module;
    module.number("Hidden", GuiType::NoGui);
    module.number("Beyond", 20);
    module.number("Shown", GuiType::Textbox);
    const PanelPlan plan = planPanel(module.all(), 1, 0);
    ASSERT_EQ(plan.rows.size(), 1u);
    // The parameter's id and its window id are separate counts: Shown is parameter 2, but its
    // window id is 1, as Beyond took 0 and Hidden none.
    EXPECT_EQ(plan.rows[0].parameterId, 2);
    // Kind 20 takes an id, kind 0 does not.
    EXPECT_EQ(plan.rows[0].controlId, 1);
    ASSERT_EQ(plan.ids.size(), 2u);
    EXPECT_EQ(plan.ids[0].parameterId, 1);
    EXPECT_EQ(plan.ids[0].kind, 20);
    for (const PlannedRow& row : plan.rows)
        EXPECT_GE(row.parameterId, 0);
    // Built-in check boxes and the drop-down count towards the cells.
    EXPECT_EQ(plan.cellsPerParameter, 2);
}

TEST(GenericPanelPlan, ParametersBeyondTheLastWindowIdGetARowWithoutAnId)
{
    PanelModule module;
    module.number("One", GuiType::Slider);
    module.number("Two", GuiType::Knob);
    module.number("Three", GuiType::Slider);
    // Ids 0 and 1 for the first slider, 2 for the knob; the last slider
    // would need 3 and 4, and is bound by object alone.
    const PanelPlan plan = planPanel(module.all(), 1, 0, 3);
    ASSERT_EQ(plan.rows.size(), 3u);
    EXPECT_EQ(plan.rows[1].controlId, 2);
    // The last argument is the highest id that may be used. Id 3 alone would still fit, but a
    // slider needs a pair, so it gets neither and idsUsed stays at 3.
    EXPECT_EQ(plan.rows[2].controlId, -1);
    EXPECT_EQ(plan.rows[2].valueBoxId, -1);
    EXPECT_EQ(plan.idsUsed, 3);
    // One entry for the first slider and one for the knob: a value box has no entry of its own.
    ASSERT_EQ(plan.ids.size(), 2u);
    for (const PanelPlan::IdEntry& entry : plan.ids)
        EXPECT_LE(entry.controlId, 3);
}

TEST(GenericPanelPlan, NumColumnsIsOneBelowOneAndAtMostTheParametersShown)
{
    struct Case
    {
        int value;
        int shown;
        int columns;
    };
    // The upper limit is the number shown, but just when something is shown: 3 with none shown
    // stays 3. The lower limit of 1 holds in both cases.
    for (const Case& c : {Case{0, 5, 1}, Case{-3, 5, 1}, Case{1, 5, 1}, Case{4, 5, 4}, Case{5, 5, 5},
                          Case{1000000000, 5, 5}, Case{3, 0, 3}, Case{0, 0, 1}})
        EXPECT_EQ(parameterColumns(c.value, c.shown), c.columns)
            << c.value << " with " << c.shown << " shown";
    PanelModule module;
    module.number("A", GuiType::Knob);
    module.number("B", GuiType::Knob);
    // Two knobs of two cells make four grid columns. The count has to be limited before it is
    // multiplied, since twice 2147483647 doesn't fit an int.
    EXPECT_EQ(planPanel(module.all(), 2147483647, 0).gridColumns, 4);
    EXPECT_EQ(planPanel(module.all(), 0, 0).gridColumns, 2);
}

TEST(GenericPanelPlan, PerKindDecisions)
{
    PanelModule module;
    Parameter& cached = module.integer("Mode list", GuiType::Choice, 1, 0, 2);
    cached.addChoices({"a", "b", "c"});
    cached.setAttribute("useCachedChoice", "1");
    Parameter& named = module.integer("Named", GuiType::Choice, 0, 0, 2);
    named.setAttribute("useCachedChoice", "1");
    named.setAttribute("cachedChoiceName", "shared.list");
    Parameter& words = module.text("Words", GuiType::Choice, "two", {"one", "two", "three"});
    Parameter& plain = module.integer("Plain", GuiType::Choice, 0, 0, 2);
    EXPECT_EQ(choiceControlFor(cached), ChoiceControl::CachedChoice);
    // The default name joins the module's type and the parameter's name, so modules of one type
    // share a list; the attribute replaces the whole name.
    EXPECT_EQ(cacheNameFor(cached, module.getTypeId()), module.getTypeId() + ".Mode list");
    EXPECT_EQ(cacheNameFor(named, module.getTypeId()), "shared.list");
    EXPECT_EQ(choiceControlFor(words), ChoiceControl::TextChoice);
    EXPECT_EQ(choiceControlFor(plain), ChoiceControl::PlainChoice);
    EXPECT_EQ(initialChoiceSelection(words), 1);
    EXPECT_EQ(initialChoiceSelection(cached), 1);
    EXPECT_EQ(initialChoiceSelection(plain), -1) << "an index beyond the list selects nothing";

    Parameter& two = module.text("Two", 9, "Off", {"Off", "On"});
    Parameter& three = module.text("Three", 9, "x", {"x", "y", "z"});
    const ToggleLabels twoLabels = toggleLabelsFor(two);
    EXPECT_EQ(twoLabels.up, "Off");
    EXPECT_EQ(twoLabels.down, "On");
    EXPECT_FALSE(twoLabels.translated);
    // Just a pair of choices can label the two states of a toggle. Three choices fall back to the
    // general words.
    const ToggleLabels threeLabels = toggleLabelsFor(three);
    EXPECT_EQ(threeLabels.up, "Activate");
    EXPECT_EQ(threeLabels.down, "Deactivate");

    Parameter& gain = module.number("Gain", GuiType::Slider, 0.0, 0.0, 1.0, 2, DisplayCurve::Gain);
    // A gain of 0 has no finite level in dB, so a fixed low number stands in for it. A gain of 1
    // is 20 * log10(1) = 0 dB.
    EXPECT_EQ(valueBoxText(gain), "-99999.0");
    gain.setValue(1.0);
    EXPECT_EQ(valueBoxText(gain), "0.0");
    EXPECT_TRUE(labelNeedsMinimumSize("ab"));
    EXPECT_FALSE(labelNeedsMinimumSize("12345678"));
    // Four accented letters take eight bytes in UTF-8. Counted as bytes they would look as long as
    // "12345678" and get no minimum size.
    EXPECT_TRUE(labelNeedsMinimumSize("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")) << "characters, not bytes";
}

TEST(GenericPanelPlan, TypedEntriesAreTakenInRangeAndRefusedOtherwise)
{
    PanelModule module;
    Parameter& gain = module.number("Gain", GuiType::Slider, 1.0, 0.0, 1.0, 2, DisplayCurve::Gain);
    Parameter& wide = module.number("Wide", GuiType::Slider, 1.0, 0.0, 100.0);
    const std::optional<double> minusSix = readValueBoxEntry(gain, "-6");
    ASSERT_TRUE(minusSix.has_value());
    // The entry is in dB and the result is the factor: 10^(-6 / 20) = 0.501187.
    EXPECT_NEAR(*minusSix, 0.501187, 1e-6);
    EXPECT_TRUE(readValueBoxEntry(gain, "-9999").has_value()) << "a minimum of 0 accepts down to -9999 dB";
    EXPECT_FALSE(readValueBoxEntry(gain, "-10000").has_value());
    // 1 dB is a factor of about 1.122, which is more than the maximum of 1.
    EXPECT_FALSE(readValueBoxEntry(gain, "1").has_value()) << "above 0 dB of a maximum of 1";
    EXPECT_FALSE(readValueBoxEntry(wide, "1e3").has_value());
    EXPECT_FALSE(readValueBoxEntry(wide, "ten").has_value());
    // The maximum itself is accepted.
    EXPECT_EQ(readValueBoxEntry(wide, "100"), 100.0);

    Parameter& whole = module.number("Whole", GuiType::Textbox, 1.0, 0.0, 10.0, 0);
    Parameter& fine = module.number("Fine", GuiType::Textbox, 1.0, 0.0, 10.0, 3);
    Parameter& words = module.text("Words", GuiType::Textbox, "x");
    struct Case
    {
        Parameter* parameter;
        const char* typed;
        BoxEntry::Action action;
    };
    // Whole has no decimals and takes integers alone: 2.5 is refused and not rounded, and 2x is
    // refused for what follows the number. Fine has three decimals and takes 2.5 as a double. Text
    // is taken as typed.
    for (const Case& c : {Case{&whole, "2.5", BoxEntry::Refuse}, Case{&whole, "2", BoxEntry::SetInt},
                          Case{&whole, "11", BoxEntry::Refuse}, Case{&whole, "2x", BoxEntry::Refuse},
                          Case{&fine, "2.5", BoxEntry::SetDouble}, Case{&fine, "10.5", BoxEntry::Refuse},
                          Case{&words, "anything", BoxEntry::SetText}})
        EXPECT_EQ(readTextBoxEntry(*c.parameter, c.typed).action, c.action)
            << c.parameter->getName() << " \"" << c.typed << "\"";
    EXPECT_EQ(readTextBoxEntry(whole, "2").integer, 2);

    Parameter& list = module.text("List", GuiType::Choice, "a", {"a", "b"});
    Parameter& index = module.integer("Index", GuiType::Choice, 0, 0, 3);
    // A text parameter stores the chosen words, an integer one the position, whatever the text
    // says.
    applyChoice(list, 1, "b");
    EXPECT_EQ(list.getTextValue(), "b");
    applyChoice(index, 2, "ignored");
    // Starts at a value no choice has, so a read that sets nothing fails the check.
    int value = -1;
    index.getValue(value);
    EXPECT_EQ(value, 2);
}

TEST(GenericPanelPlan, AnIntegerSliderWhosePositionStandsForTheValueStays)
{
    PanelModule module;
    Parameter& steps = module.integer("Steps", GuiType::Slider, 3, 0, 10);
    // 3 / 10 of 255 is 76.5: positions 77 to 101 all stand for 3.
    EXPECT_EQ(sliderRefreshTarget(steps, 80, false), std::nullopt);
    // Position 200 stands for 200 / 255 * 10 = 7.8, cut to 7. That is not 3, so the slider moves;
    // 80 gives 3.1, cut to 3, and stays.
    EXPECT_EQ(sliderRefreshTarget(steps, 200, false), sliderPosition(steps, false));
    Parameter& level = module.number("Level", GuiType::Slider, 0.5);
    EXPECT_EQ(sliderRefreshTarget(level, 127, false), 127) << "numbers always move";
    // Half of 255 is 127.5, cut to 127, in both directions: a vertical slider is turned round
    // before the fraction is cut, otherwise it would give 128.
    EXPECT_EQ(sliderPosition(level, true), 127);
    level.setValue(0.0);
    EXPECT_EQ(sliderPosition(level, true), 255) << "a vertical slider's top is its maximum";
}

TEST(GenericPanelPlan, ADropDownFollowsItsChoices)
{
    PanelModule module;
    Parameter& words = module.text("Words", GuiType::Choice, "d", {"a", "b", "c", "d", "e"});
    const std::vector<std::string> items = {"a", "b", "c", "d", "e"};
    words.removeChoice("b");
    words.removeChoice("e");
    // The value is set again after the removals, so the expected selection doesn't depend on what
    // removing a choice does to it. In a, c, d it is at position 2.
    words.setValue(std::string("d"));
    const ChoiceChanges shorter = reconcileChoices(items, words);
    // The changes are worked out first and then applied to a copy of the items, so they can be
    // checked without a drop-down.
    const std::vector<std::string> after = applyChoiceChanges(items, shorter);
    EXPECT_EQ(after, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(shorter.select, 2);

    words.addChoice("f");
    words.addChoice("g");
    const ChoiceChanges longer = reconcileChoices(after, words);
    EXPECT_EQ(applyChoiceChanges(after, longer), (std::vector<std::string>{"a", "c", "d", "f", "g"}));

    Parameter& index = module.integer("Index", GuiType::Choice, 1, 0, 5);
    index.addChoices({"x", "renamed", "z"});
    index.setValue(1);
    // The lists are equally long and differ at position 1, so that entry's text is replaced in
    // place and stays selected.
    const ChoiceChanges renamed = reconcileChoices({"x", "y", "z"}, index);
    EXPECT_EQ(renamed.replaceAt, 1);
    EXPECT_EQ(renamed.replaceText, "renamed");
    EXPECT_EQ(renamed.select, 1);
}

TEST(GenericPanelPlan, OnlyWebAndMailLinksMayOpen)
{
    // The scheme is compared without regard to case.
    for (const char* link :
         {"http://example.org/a", "https://example.org", "HTTPS://example.org", "mailto:a@b.c"})
        EXPECT_TRUE(isOpenableLink(link)) << link;
    // Refused are other schemes, a prefix with nothing after it, a blank or line break inside the
    // link, and text without a scheme, the empty one included.
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "-x", "http://", "mailto:",
                             "http://a b", "http://a\nb", "/usr/bin/xterm", "ftp://example.org", ""})
        EXPECT_FALSE(isOpenableLink(link)) << link;
}

} // namespace
} // namespace zentor::test
