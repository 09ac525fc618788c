/*
 * Drives the parameter commands behind a control, and a panel's report of a changed parameter,
 * against fakes that record what reaches them. Each command starts from a control id, which the
 * bound map turns into a parameter; scripted dialogs then supply the user's answer, and the owning
 * source logs every write and the "fire" that follows it. An empty log therefore means that
 * nothing was changed. The link tests work on the shared ParameterPool, which the fixture destroys
 * after each test so that links don't reach the next one.
 */
#include "gui/framework/ControlListener.h"
#include "gui/framework/ContainedGUI.h"

#include "ParameterFakes.h"

#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zentor
{
namespace
{

using test::CountingCallback;
using test::RecordingSource;
using test::ScriptedDialogs;
using Log = std::vector<std::string>;

class BoundControls : public ControlListener
{
public:
    // Null for an id that was never bound. The commands take that as "not mine" and return false.
    Parameter* getControlParameter(int controlId) override
    {
        auto found = bound.find(controlId);
        return found == bound.end() ? nullptr : found->second;
    }
    // Holds plain pointers and owns nothing. The loops below put a parameter of a source local to
    // one pass under id 300, so each pass binds again before it uses the id.
    std::map<int, Parameter*> bound;
};

// Adds nothing, so what is tested is ContainedGUI's own behaviour.
class Panel : public ContainedGUI
{
};

TEST(ReportParameterChange, TellsTheLearnCallbackOfExposedParametersAndAlwaysFires)
{
    // The callback hears of a change only if the parameter is exposed and a callback is set; the
    // fire must come in all four cases.
    const struct
    {
        bool exposed;
        bool callback;
        int touched;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const auto& c : cases)
    {
        RecordingSource module("M1");
        Parameter* gain = module.number(3, "gain", 0.5, 0.0, 1.0, DisplayCurve::Linear, c.exposed);
        CountingCallback callback;
        Panel panel;
        panel.setParameterUpdateCallback(c.callback ? &callback : nullptr);
        panel.reportParameterChange(&module, gain);
        EXPECT_EQ(c.touched, callback.calls) << c.exposed << c.callback;
        EXPECT_EQ(c.touched ? gain : nullptr, callback.touchedParameter());
        EXPECT_EQ(Log{"fire gain"}, module.log) << c.exposed << c.callback;
    }
    // With no parameter there is nothing to learn, so the callback stays silent while the fire
    // still happens.
    RecordingSource module("M1");
    CountingCallback callback;
    Panel panel;
    panel.setParameterUpdateCallback(&callback);
    panel.reportParameterChange(&module, nullptr);
    EXPECT_EQ(0, callback.calls);
    EXPECT_EQ(Log{"fire null"}, module.log) << "a null parameter still reaches the owner";
}

TEST(ReportParameterChange, SetFromControlSetsTheValueDirectlyThenReports)
{
    RecordingSource module("M1");
    Parameter* level = module.number(1, "level", 0.0, 0.0, 10.0);
    CountingCallback callback;
    Panel panel;
    panel.setParameterUpdateCallback(&callback);
    // The 0.25 is a position within the range, not a value: on 0 to 10 it becomes 2.5.
    panel.setParameterFromControl(&module, level, 0.25, nullptr);
    double value = 0.0;
    level->getValue(value);
    EXPECT_DOUBLE_EQ(2.5, value);
    // A write through the module would have logged a "setDouble" entry before the fire.
    EXPECT_EQ(Log{"fire level"}, module.log) << "the value setter, not the module's";
    EXPECT_EQ(1, callback.calls);
}

class ControlListenerTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the pool goes while the parameters its
    // links point to still exist.
    void TearDown() override { ParameterPool::destroy(); }

    ScriptedDialogs dialogs;
    RecordingSource module{"M1"};
    BoundControls controls;
};

TEST_F(ControlListenerTest, SetValueOnAPlainNumber)
{
    // An empty answer stands for Cancel. Both ends of the range count as inside. NaN needs its own
    // case because every ordered comparison with it is false, so a plain "below or above" test
    // would let it through.
    const struct
    {
        const char* what;
        std::optional<double> answer;
        Log expected;
    } cases[] = {
        {"in range", 7.5, {"setDouble plain 7.500000", "fire plain"}},
        {"the ends are in range", 10.0, {"setDouble plain 10.000000", "fire plain"}},
        {"unchanged fires nothing", 2.0, {}},
        {"above the range", 10.5, {}},
        {"below the range", -0.1, {}},
        {"not a number", std::nan(""), {}},
        {"cancelled", std::nullopt, {}},
    };
    for (const auto& c : cases)
    {
        RecordingSource owner("M2");
        Parameter* plain = owner.number(1, "plain", 2.0, 0.0, 10.0);
        controls.bound[300] = plain;
        dialogs.answers = {c.answer};
        // True in all cases, including refused and cancelled ones: it says that the id had a
        // parameter, not that the value changed.
        EXPECT_TRUE(controls.editParameterValue(300)) << c.what;
        EXPECT_EQ(c.expected, owner.log) << c.what;
    }
    // The dialog records pile up over the loop, so front() is the first case's dialog: parameter
    // name and title, opened with the current value 2.0.
    EXPECT_EQ("plain|Change value", dialogs.opened.front());
    EXPECT_EQ(2.0, dialogs.initials.front());
}

TEST_F(ControlListenerTest, SetValueOnADecibelGainKeepsInfinityAndNaNOut)
{
    // Value, min, max and gain are linear factors; answer and initial are decibels, 20 *
    // log10(factor). An answer of -6 gives 10^(-6/20) = 10^-0.3, about 0.501. A minimum of 0.1 is
    // -20 dB, so -20.5 is refused. A factor of 0 would be minus infinity; -9999 stands in for it
    // in both directions. The gain column is read only when sets is true.
    const struct
    {
        const char* what;
        double value, min, max;
        double answer;
        double initial;
        bool sets;
        double gain;
    } cases[] = {
        {"-6 dB", 1.0, 0.001, 2.0, -6.0, 0.0, true, std::pow(10.0, -0.3)},
        {"minimum 0 accepts -9999", 1.0, 0.0, 1.0, -9999.0, 0.0, true, 0.0},
        {"above 20 log10(max)", 1.0, 0.0, 1.0, 0.5, 0.0, false, 0.0},
        {"below 20 log10(min)", 1.0, 0.1, 1.0, -20.5, 0.0, false, 0.0},
        {"a gain of 0 starts at the floor", 0.0, 0.0, 1.0, -12.0, -9999.0, true, std::pow(10.0, -0.6)},
        {"the floor again is unchanged", 0.0, 0.0, 1.0, -9999.0, -9999.0, false, 0.0},
        {"maximum 0: only the floor", 0.5, 0.0, 0.0, -9999.0, 20.0 * std::log10(0.5), true, 0.0},
        {"maximum 0: nothing above it", 0.5, 0.0, 0.0, -100.0, 20.0 * std::log10(0.5), false, 0.0},
        {"maximum below 0 takes nothing", 0.0, -2.0, -1.0, -9999.0, -9999.0, false, 0.0},
    };
    for (const auto& c : cases)
    {
        RecordingSource owner("M2");
        Parameter* gain = owner.number(1, "gain", c.value, c.min, c.max, DisplayCurve::Gain);
        controls.bound[300] = gain;
        // Emptied for each case so that the size check below counts this case's dialog alone.
        dialogs.initials.clear();
        dialogs.answers = {c.answer};
        EXPECT_TRUE(controls.editParameterValue(300)) << c.what;
        ASSERT_EQ(1u, dialogs.initials.size());
        EXPECT_TRUE(std::isfinite(dialogs.initials[0])) << c.what;
        EXPECT_NEAR(c.initial, dialogs.initials[0], 1e-9) << c.what;
        if (c.sets)
        {
            // The write and then the fire. The assertion also guards the index 1 used below, and
            // the new gain is read back from the parameter because it is rarely a round number.
            ASSERT_EQ(2u, owner.log.size()) << c.what;
            double value = -1.0;
            gain->getValue(value);
            EXPECT_NEAR(c.gain, value, 1e-12) << c.what;
            EXPECT_EQ("fire gain", owner.log[1]) << c.what;
        }
        else
        {
            EXPECT_TRUE(owner.log.empty()) << c.what;
        }
    }
}

TEST_F(ControlListenerTest, ResetToDefault)
{
    // The result tells whether the default text is wholly a number, not whether it was applied:
    // "12" parses, so the command returns true, but it lies outside 0 to 10 and nothing is
    // written. "4.5x" fails on its tail.
    const struct
    {
        const char* what;
        std::string defaultText;
        bool result;
        Log expected;
    } cases[] = {
        {"a number in range", "4.5", true, {"setText value 4.5", "fire value"}},
        {"not a number", "loud", false, {}},
        {"trailing text", "4.5x", false, {}},
        {"out of range", "12", true, {}},
    };
    for (const auto& c : cases)
    {
        RecordingSource owner("M2");
        Parameter* value =
            owner.number(1, "value", 1.0, 0.0, 10.0, DisplayCurve::Linear, true, c.defaultText);
        controls.bound[300] = value;
        EXPECT_EQ(c.result, controls.resetParameterToDefault(300)) << c.what;
        EXPECT_EQ(c.expected, owner.log) << c.what;
    }
}

// Every command must refuse an unknown id before it opens a dialog.
TEST_F(ControlListenerTest, AnUnboundIdDoesNothing)
{
    EXPECT_FALSE(controls.resetParameterToDefault(999));
    EXPECT_FALSE(controls.editParameterValue(999));
    EXPECT_FALSE(controls.manageParameterLinks(999));
    EXPECT_FALSE(controls.removeLinksToParameter(999));
    EXPECT_FALSE(controls.removeLinksFromParameter(999));
    EXPECT_TRUE(dialogs.opened.empty());
}

// source.x -> M1.p -> sink.y, and other.p (same parameter id, another
// module) -> sink.z. The bound control edits a second object standing for
// M1's parameter 5: the ends are matched by unique id and id, not pointer.
class LinkRemoval : public ControlListenerTest
{
protected:
    // A failed assertion here keeps the test body from running, so no test judges a half-built set
    // of links.
    void SetUp() override
    {
        ParameterPool& pool = ParameterPool::instance();
        ASSERT_TRUE(pool.linkParameters(x, p, nullptr, true));
        ASSERT_TRUE(pool.linkParameters(p, y, nullptr, true));
        ASSERT_TRUE(pool.linkParameters(otherP, z, nullptr, true));
        // The twin takes part in no link itself. A comparison by pointer would find nothing to
        // remove.
        controls.bound[300] = samePByIdentity;
    }

    // Lists the links in the pool's order as "producer>listener", which the expectations depend
    // on.
    std::vector<std::string> links()
    {
        std::vector<std::string> result;
        for (const ParameterLinkPair& link : ParameterPool::instance().getLinks())
            result.push_back(link.producer->getName() + ">" + link.listener->getName());
        return result;
    }

    RecordingSource source{"S"};
    RecordingSource sink{"T"};
    RecordingSource other{"O"};
    // Carries the same unique id as the fixture's module, which makes its parameter 5 equal to p
    // by identity.
    RecordingSource twin{"M1"};
    // The parameters are made by the sources declared above them. Members are initialised in order
    // of declaration, so the sources have to stay first.
    Parameter* x = source.number(1, "x", 0, 0, 1);
    Parameter* p = module.number(5, "p", 0, 0, 1);
    Parameter* y = sink.number(1, "y", 0, 0, 1);
    Parameter* z = sink.number(2, "z", 0, 0, 1);
    Parameter* otherP = other.number(5, "otherP", 0, 0, 1);
    Parameter* samePByIdentity = twin.number(5, "p twin", 0, 0, 1);
};

TEST_F(LinkRemoval, ToKeepsTheLinksThatStartAtTheParameter)
{
    EXPECT_TRUE(controls.removeLinksToParameter(300));
    // Only x>p ends at the parameter. The link otherP>z stays, because its id 5 belongs to module
    // "O".
    EXPECT_EQ((std::vector<std::string>{"p>y", "otherP>z"}), links());
}

TEST_F(LinkRemoval, FromKeepsTheLinksThatEndAtTheParameter)
{
    EXPECT_TRUE(controls.removeLinksFromParameter(300));
    EXPECT_EQ((std::vector<std::string>{"x>p", "otherP>z"}), links());
}

TEST_F(LinkRemoval, ManageShowsTheParametersLinksOnlyWhenThereAreAny)
{
    EXPECT_TRUE(controls.manageParameterLinks(300));
    ASSERT_EQ(1u, dialogs.linkDialogs.size());
    // Both directions count: x>p and p>y. The link from the other module is left out.
    EXPECT_EQ(2u, dialogs.linkDialogs[0].size());
    controls.bound[301] = z;
    // Takes away the one link z has, so the next call finds a parameter without links. It still
    // returns true, and the number of dialogs stays at 1.
    ParameterPool::instance().unlinkParameters(otherP, z, nullptr);
    EXPECT_TRUE(controls.manageParameterLinks(301));
    EXPECT_EQ(1u, dialogs.linkDialogs.size()) << "no links, no dialog";
}

} // namespace
} // namespace zentor
