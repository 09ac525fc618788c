/*
 * Checks that a VirtualParameter in one source stands in for a target Parameter in another: writes
 * made through the export land on the target, and reads come back from it. The fixture's three
 * fake sources and the OSC sink append to one shared EventLog, so a test can compare the exact
 * order of sets, updates and OSC sends across owners, or count a single event. Tests that do their
 * setup through logging calls clear the log before the step whose silence they check.
 */
#include "model/ModelFakes.h"

#include "foundation/Constants.h"
#include "model/parameters/VirtualParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zentor
{
namespace
{

using test::EventLog;
using test::FakeSource;
using test::RecordingOsc;

// Matches whole entries, so "update T" does not count "update Two". The cast turns the signed
// result of std::count into the unsigned type the 1u and 0u expectations compare with.
size_t countOf(const EventLog& log, const std::string& event)
{
    return static_cast<size_t>(std::count(log.begin(), log.end(), event));
}

// A module holding the target T, the group exporting it as E, and two
// outside sources for parameters linked to T and to E.
class VirtualParameterTest : public ::testing::Test
{
protected:
    // The sink is set outside the fixture, so it has to be cleared again in TearDown, which runs
    // while osc still exists; the members are destroyed only afterwards.
    void SetUp() override { setOscParameterSink(&osc); }
    void TearDown() override { setOscParameterSink(nullptr); }

    // Puts the export into the group under its id, which is how getParameter(100) finds it later.
    // Tests that only call the export directly build it on the stack instead and skip the insert.
    VirtualParameter* exportIntoGroup(int32_t id, Parameter* target)
    {
        auto* exported = new VirtualParameter(&group, id, target, "E", GuiType::Slider);
        group.insert(exported);
        return exported;
    }

    // Declared first because osc and the sources are built with a reference or pointer to it;
    // members are destroyed in reverse order, so the log outlives them all.
    EventLog log;
    RecordingOsc osc{log};
    FakeSource module{"UID_1", "module", &log};
    FakeSource outside{"UID_3", "outside", &log};
    FakeSource group{"UID_2", "group", &log};
};

TEST_F(VirtualParameterTest, SettingItSetsTheTargetOnceAndNotifiesBothOwnersOnce)
{
    Parameter* target = module.number(0, "T", 0.0, 0.0, 1.0);
    VirtualParameter* exported = exportIntoGroup(100, target);
    Parameter* linkedToExport = outside.number(0, "Y", 0.0, 0.0, 10.0);
    Parameter* linkedToTarget = outside.number(1, "X", 0.0, 0.0, 2.0);
    group.addParameterLink(100, linkedToExport);
    module.addParameterLink(0, linkedToTarget);

    exported->setValue(0.5);
    // All four values are set before the first update goes out, so a receiver of any update finds
    // the linked parameters already moved. The export's own link (Y) comes before the target's
    // (X), and T and E are announced once each.
    EXPECT_EQ(log, (EventLog{"setDouble T", "set E", "set Y", "set X", "update T", "osc T", "update E",
                             "osc E", "update Y", "osc Y", "update X", "osc X"}));
    double value = 0.0;
    target->getValue(value);
    EXPECT_EQ(value, 0.5);
    // Links carry the position in the range, not the raw value: 0.5 on T's 0..1 is halfway, which
    // gives 5 on Y's 0..10 and 1 on X's 0..2.
    linkedToExport->getValue(value);
    EXPECT_EQ(value, 5.0);
    linkedToTarget->getValue(value);
    EXPECT_EQ(value, 1.0);
}

TEST_F(VirtualParameterTest, ALinkIntoItMovesTheTargetThroughItsModule)
{
    Parameter* target = module.number(0, "T", 0.0, 0.0, 10.0);
    exportIntoGroup(100, target);
    Parameter* producer = outside.number(0, "A", 25.0, 0.0, 100.0);
    outside.addParameterLink(0, group.getParameter(100));

    // A stands at 25 of 0..100, a position of 0.25, which on T's 0..10 is 2.5. The link ends at
    // the export, yet the value is set on T.
    outside.fireParameterUpdate(producer, true);
    double value = 0.0;
    target->getValue(value);
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_EQ(countOf(log, "setDouble T"), 1u);
    EXPECT_EQ(countOf(log, "update T"), 1u);

    // The same position again sets nothing.
    log.clear();
    outside.fireParameterUpdate(producer, true);
    EXPECT_EQ(countOf(log, "setDouble T"), 0u);
}

TEST_F(VirtualParameterTest, RegistrationFollowsTheDynamicChoiceAttribute)
{
    Parameter* dynamic = module.number(0, "D", 0.0);
    // Set before the export is built, so the attribute is already there when DE registers with the
    // module.
    dynamic->setAttribute(ParameterAttributes::isDynamicChoice, "1");
    Parameter* fixed = module.number(1, "F", 0.0);
    {
        // The inner scope matters: its end destroys both exports, and the checks after it rely on
        // that having unregistered them.
        VirtualParameter dynamicExport(&group, 100, dynamic, "DE", GuiType::Knob);
        VirtualParameter fixedExport(&group, 101, fixed, "FE", GuiType::Knob);
        module.resetChoices(dynamic);
        module.resetChoices(fixed);
        module.setParameterState(fixed, false);
        // DE hears the reset of its target's choices, while FE, whose target lacks the attribute,
        // hears only the state change.
        EXPECT_EQ(log, (EventLog{"resetChoices D", "resetChoices DE", "resetChoices F", "state F off",
                                 "state FE off"}));
        EXPECT_FALSE(fixed->isEnabled());
        ParameterLinkList links;
        module.getParameterLinks(links);
        EXPECT_EQ(links.size(), 2u);
    }
    // With the exports gone, the same calls log only the targets themselves, and the module has no
    // links left.
    log.clear();
    module.resetChoices(dynamic);
    module.setParameterState(dynamic, true);
    module.setParameterState(fixed, true);
    EXPECT_EQ(log, (EventLog{"resetChoices D", "state D on", "state F on"}));
    ParameterLinkList links;
    module.getParameterLinks(links);
    EXPECT_TRUE(links.empty());
}

TEST_F(VirtualParameterTest, NamesControlKindAndForwarding)
{
    struct Listener : NameChangeListener
    {
        EventLog renames;
        void nameChanged(NamedObject*, const std::string& oldName, const std::string& newName) override
        {
            renames.push_back(oldName + ">" + newName);
        }
    } listener;
    NameChangeBroadcaster::instance().addListener(&listener);

    Parameter* target = module.number(0, "Cutoff", 0.2, 0.0, 1.0);
    // Without a name and control kind, the export takes both from its target. That counts as a
    // rename from the empty name, hence the single ">Cutoff"; an export given its own name
    // announces nothing.
    VirtualParameter named(&group, 100, target);
    VirtualParameter own(&group, 101, target, "Exported", GuiType::Knob);
    // Removed before the checks, as the listener is a local that must not stay registered past
    // this test.
    NameChangeBroadcaster::instance().removeListener(&listener);
    EXPECT_EQ(listener.renames, EventLog{">Cutoff"});
    EXPECT_EQ(named.getName(), "Cutoff");
    EXPECT_EQ(own.getName(), "Exported");
    EXPECT_EQ(named.getGuiType(), GuiType::Slider);
    EXPECT_EQ(own.getGuiType(), GuiType::Knob);
    own.setGuiType(GuiType::Label);
    EXPECT_EQ(own.getGuiType(), GuiType::Label);
    EXPECT_EQ(own.getId(), 101);
    EXPECT_EQ(own.getSource(), &group);
    EXPECT_EQ(own.getTarget(), target);

    EXPECT_TRUE(target->isSaved());
    EXPECT_FALSE(own.isSaved());
    // The request is ignored: an export reports itself as not saved even though its target is.
    own.setSaved(true);
    EXPECT_FALSE(own.isSaved());

    EXPECT_EQ(own.getKind(), ParameterKind::Number);
    EXPECT_TRUE(own.setUserMax(0.5));
    EXPECT_EQ(target->getUserMax(), 0.5);
    EXPECT_EQ(own.getUserMax(), 0.5);
    // Unlike setUserMax and setAttribute, this write does not reach the target, so the flag read
    // back is still true.
    own.setVisible(false);
    EXPECT_TRUE(own.isVisible()) << "reads the target";
    own.setAttribute("fileType", "audio");
    EXPECT_TRUE(target->hasAttribute("fileType"));
    double value = 0.0;
    own.getValue(value);
    EXPECT_EQ(value, 0.2);
    // One step of 0.1 takes 0.2 to 0.3, below the user maximum of 0.5 set above. The sum can
    // differ from 0.3 in its last bits, hence the DOUBLE_EQ.
    EXPECT_TRUE(own.stepUp(1));
    target->getValue(value);
    EXPECT_DOUBLE_EQ(value, 0.3);
    EXPECT_FALSE(own.equals(*target)) << "own id and empty storage";

    Parameter* flag = module.add(5, "B", true, GuiType::Checkbox, true, DisplayCurve::Linear);
    VirtualParameter flagExport(&group, 102, flag);
    EXPECT_EQ(flagExport.getKind(), ParameterKind::Bool);
    EXPECT_EQ(flagExport.getGuiType(), GuiType::Checkbox);
}

TEST_F(VirtualParameterTest, CopyValueByKind)
{
    Parameter* flag = module.add(1, "B", false, GuiType::Checkbox, true, DisplayCurve::Linear);
    Parameter* text =
        module.add(2, "S", std::string("old"), GuiType::Textbox, true, std::string(), DisplayCurve::Linear);
    Parameter* integer = module.add(3, "I", int32_t(0), GuiType::Slider, true, std::string(), int32_t(0),
                                    int32_t(10), DisplayCurve::Linear);
    Parameter* choice =
        module.add(4, "C", std::string("A"), GuiType::Choice, true, std::string(), DisplayCurve::Linear);
    choice->addChoices({"A", "B", "C"});
    VirtualParameter flagExport(&group, 101, flag, "eB", GuiType::Checkbox);
    VirtualParameter textExport(&group, 102, text, "eS", GuiType::Textbox);
    VirtualParameter intExport(&group, 103, integer, "eI", GuiType::Slider);
    VirtualParameter choiceExport(&group, 104, choice, "eC", GuiType::Choice);

    Parameter* on = outside.add(10, "on", true, GuiType::Checkbox, true, DisplayCurve::Linear);
    Parameter* words = outside.add(11, "w", std::string("hello"), GuiType::Textbox, true, std::string(),
                                   DisplayCurve::Linear);
    Parameter* position = outside.number(12, "pos", 0.55, 0.0, 1.0);
    Parameter* top = outside.number(13, "top", 1.0, 0.0, 1.0);

    flagExport.copyValueFrom(*on);
    bool flagValue = false;
    flag->getValue(flagValue);
    EXPECT_TRUE(flagValue);
    textExport.copyValueFrom(*words);
    EXPECT_EQ(text->getTextValue(), "hello");
    // Position 0.55 on 0..10 is 5.5, and the integer target gets 5: the fraction is cut off, not
    // rounded up.
    intExport.copyValueFrom(*position);
    int intValue = -1;
    integer->getValue(intValue);
    EXPECT_EQ(intValue, 5);
    // A number picks a choice by position, so the top of the range selects the last of the three,
    // "C".
    choiceExport.copyValueFrom(*top);
    EXPECT_EQ(choice->getTextValue(), "C");
    EXPECT_EQ(countOf(log, "update B") + countOf(log, "update S") + countOf(log, "update I") +
                  countOf(log, "update C"),
              4u);

    // Nothing differs: nothing is set or fired.
    log.clear();
    // The comparison has to be made after conversion: 0.55 still maps to 5.5, but as an integer
    // that equals the 5 already held. Copying an export from itself is silent too.
    flagExport.copyValueFrom(*on);
    textExport.copyValueFrom(*words);
    intExport.copyValueFrom(*position);
    choiceExport.copyValueFrom(*top);
    flagExport.copyValueFrom(flagExport);
    EXPECT_TRUE(log.empty());
}

TEST_F(VirtualParameterTest, NumberToleranceIsFinerForGain)
{
    Parameter* gain = module.number(0, "G", 0.5, 0.0, 1.0, 0.1, DisplayCurve::Gain);
    Parameter* linear = module.number(1, "L", 0.5, 0.0, 1.0);
    VirtualParameter gainExport(&group, 100, gain);
    VirtualParameter linearExport(&group, 101, linear);

    // A source whose position maps 5e-7 above the targets' values.
    Parameter* cubeSource = outside.number(0, "cs", std::cbrt(0.5 + 5e-7), 0.0, 1.0);
    // Both sources aim 5e-7 above 0.5; the gain one starts from a cube root because the gain curve
    // cubes the position. That difference is enough to set G but falls within the tolerance for L.
    Parameter* plainSource = outside.number(1, "ps", 0.5 + 5e-7, 0.0, 1.0);
    gainExport.copyValueFrom(*cubeSource);
    linearExport.copyValueFrom(*plainSource);
    EXPECT_EQ(countOf(log, "setDouble G"), 1u);
    EXPECT_EQ(countOf(log, "setDouble L"), 0u);
}

TEST_F(VirtualParameterTest, SteppingSetsTheTargetAndStepsItsLinks)
{
    Parameter* target = module.number(0, "T", 0.0, 0.0, 1.0);
    VirtualParameter* exported = exportIntoGroup(100, target);
    Parameter* follower = outside.number(0, "Y", 2.0, 0.0, 10.0, 0.5);
    group.addParameterLink(100, follower);

    // T takes the given value, while the linked Y moves by its own step: 2.0 plus two steps of 0.5
    // is 3.0.
    exported->setValueStepUp(0.3, 2);
    double value = 0.0;
    target->getValue(value);
    EXPECT_EQ(value, 0.3);
    follower->getValue(value);
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(countOf(log, "update T"), 1u);
    EXPECT_EQ(countOf(log, "update Y"), 1u);

    // This call tells stepping from mapping: one step down takes Y from 3.0 to 2.5, whereas
    // mapping T's 0.1 onto 0..10 would give 1.0.
    exported->setValueStepDown(0.1, 1);
    target->getValue(value);
    EXPECT_EQ(value, 0.1);
    follower->getValue(value);
    EXPECT_EQ(value, 2.5);
}

} // namespace
} // namespace zentor
