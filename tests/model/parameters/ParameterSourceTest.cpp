/*
 * Exercises how a source passes a change of one parameter on to its linked listeners, and how it
 * sets, formats and lists its parameters. Firing an update first sets the whole tree of listeners
 * and only then sends notifications, so a log shows the set entries first and the update and osc
 * entries after them. Sources and sink write into one log, which makes the order of calls across
 * objects testable. Links, state mirrors and choice mirrors are kept in the producing source under
 * the id of the producer.
 */
#include "model/ModelFakes.h"

#include "support/CommaLocale.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace zentor
{
namespace
{

using test::EventLog;
using test::FakeSource;
using test::RecordingOsc;

class ParameterSourceTest : public ::testing::Test
{
protected:
    void SetUp() override { setOscParameterSink(&osc); }
    void TearDown() override { setOscParameterSink(nullptr); }

    // Shared by the sink and by the sources that are given its address, so their events interleave
    // in call order.
    EventLog log;
    RecordingOsc osc{log};
};

//      P ──> L1 ──> M
//      └───> L2
TEST_F(ParameterSourceTest, FanOutIsDepthFirstThenNotifiesInReachedOrder)
{
    FakeSource a("UID_1", "a", &log), b("UID_2", "b", &log), c("UID_3", "c", &log), d("UID_4", "d", &log);
    Parameter* p = a.number(0, "P", 0.25, 0.0, 100.0);
    Parameter* l1 = b.number(0, "L1", 0.0, 0.0, 1.0);
    Parameter* l2 = c.number(0, "L2", 0.0, 0.0, 10.0);
    Parameter* m = d.number(0, "M", 0.0, -1.0, 1.0);
    a.addParameterLink(p->getId(), l1);
    a.addParameterLink(p->getId(), l2);
    b.addParameterLink(l1->getId(), m);

    // 25 in 0 to 100 is position 0.25, and the position is what travels: L1 gets 0.25, M gets -1 +
    // 0.25 * 2 = -0.5, and L2 gets 2.5.
    p->setValue(25.0);
    a.fireParameterUpdate(p, true);
    // M is set right after L1, before L2, because it hangs below L1. No notification comes before
    // the last set, so a callback that reads another listener finds its new value.
    EXPECT_EQ(log, (EventLog{"set L1", "set M", "set L2", "update P", "osc P", "update L1", "osc L1",
                             "update M", "osc M", "update L2", "osc L2"}));
    double value = 0.0;
    l1->getValue(value);
    EXPECT_DOUBLE_EQ(value, 0.25);
    m->getValue(value);
    EXPECT_DOUBLE_EQ(value, -0.5);
    l2->getValue(value);
    EXPECT_DOUBLE_EQ(value, 2.5);

    log.clear();
    // With false the origin gets no update of its own; its OSC message and everything sent for the
    // listeners stay.
    a.fireParameterUpdate(p, false);
    EXPECT_EQ(log, (EventLog{"set L1", "set M", "set L2", "osc P", "update L1", "osc L1", "update M", "osc M",
                             "update L2", "osc L2"}));

    log.clear();
    // The reverse case: P is updated but not sent to OSC, while the listeners still are.
    a.fireParameterUpdateNoEcho(p);
    EXPECT_EQ(log, (EventLog{"set L1", "set M", "set L2", "update P", "update L1", "osc L1", "update M",
                             "osc M", "update L2", "osc L2"}));

    log.clear();
    // With no sink the values and updates go on as before and the osc entries drop out.
    setOscParameterSink(nullptr);
    a.fireParameterUpdate(p, true);
    EXPECT_EQ(log, (EventLog{"set L1", "set M", "set L2", "update P", "update L1", "update M", "update L2"}));
}

//      P ──> A ──> C
//      └───> B ──┘
TEST_F(ParameterSourceTest, AListenerReachedAlongTwoPathsIsToldTwice)
{
    FakeSource s("UID_1", "s", &log);
    Parameter* p = s.number(0, "P", 0.5);
    Parameter* a = s.number(1, "A", 0.0);
    Parameter* b = s.number(2, "B", 0.0);
    Parameter* c = s.number(3, "C", 0.0);
    s.addParameterLink(0, a);
    s.addParameterLink(0, b);
    s.addParameterLink(1, c);
    s.addParameterLink(2, c);
    s.fireParameterUpdate(p, true);
    // Reached parameters are not merged. C is set and notified once for A and once for B, while P,
    // where the update began, is told once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "set C"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "update C"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "osc C"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "update P"), 1);
}

TEST_F(ParameterSourceTest, AWideFanOutReachesEveryListenerInOrder)
{
    FakeSource s("UID_1", "s");
    FakeSource listeners("UID_2", "l", &log);
    Parameter* p = s.number(0, "P", 1.0);
    // More than twice what the list of reached parameters holds inline, so it has to grow past
    // that storage without losing an entry or the order.
    const int count = static_cast<int>(ReachedParameters::inlineCapacity) * 2 + 3;
    for (int i = 0; i < count; ++i)
        s.addParameterLink(0, listeners.number(i, "L" + std::to_string(i), 0.0));
    s.fireParameterUpdate(p, true);
    EventLog updates;
    // The log also holds set and osc entries; the prefix keeps the updates.
    for (const std::string& event : log)
        if (event.rfind("update ", 0) == 0)
            updates.push_back(event);
    ASSERT_EQ(updates.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(updates[i], "update L" + std::to_string(i));
    // The last listener lies far beyond the inline part and must have its value too, not just its
    // notification.
    double last = 0.0;
    listeners.getParameter(count - 1)->getValue(last);
    EXPECT_EQ(last, 1.0);
}

TEST_F(ParameterSourceTest, StepLinkedMovesEachListenerByItsOwnSteps)
{
    FakeSource a("UID_1", "a", &log), b("UID_2", "b", &log);
    Parameter* p = a.number(0, "P", 0.0, 0.0, 100.0, 1.0);
    Parameter* l = b.number(0, "L", 9.8, 0.0, 10.0, 0.5);
    Parameter* m = b.number(1, "M", 5.0, 0.0, 10.0, 0.5);
    a.addParameterLink(0, l);
    b.addParameterLink(0, m);

    // Steps are passed on as a count, not as a position. Two steps of 0.5 take L from 9.8 to its
    // limit of 10.0, and M, linked to L, from 5.0 to 6.0. P itself is not moved or notified.
    a.stepLinkedUp(p, 2);
    double value = 0.0;
    l->getValue(value);
    EXPECT_EQ(value, 10.0);
    m->getValue(value);
    EXPECT_EQ(value, 6.0);
    EXPECT_EQ(log, (EventLog{"notifyUp L", "setDouble M", "update L", "osc L", "update M", "osc M"}));

    log.clear();
    // L is already at its limit and logs no notifyUp, but the step still goes on to M, which
    // reaches 7.0, and both are notified again.
    a.stepLinkedUp(p, 2);
    l->getValue(value);
    EXPECT_EQ(value, 10.0);
    EXPECT_EQ(log, (EventLog{"setDouble M", "update L", "osc L", "update M", "osc M"}));

    log.clear();
    // One step down takes L to 9.5 and M from 7.0 to 6.5.
    a.stepLinkedDown(p, 1);
    l->getValue(value);
    EXPECT_EQ(value, 9.5);
    m->getValue(value);
    EXPECT_EQ(value, 6.5);
    EXPECT_EQ(log, (EventLog{"setDouble M", "update L", "osc L", "update M", "osc M"}));
}

TEST_F(ParameterSourceTest, LinkAndListenerEntriesMatchByIdAndOwner)
{
    FakeSource a("UID_1", "a"), b("UID_2", "b");
    Parameter* p = a.number(0, "P", 0.0);
    Parameter* l = b.number(4, "L", 0.0);
    Parameter* other = b.number(5, "O", 0.0);
    a.addParameterLink(0, l);
    // A null listener and a producer id that a does not have are both accepted and stored; the
    // checks below find them in the list.
    a.addParameterLink(0, nullptr);
    a.addParameterLink(0, other);
    a.addParameterLink(1, l);

    // Another object with the same id and owner stands for the listener.
    Parameter twin(&b, 4, "twin", 0.0, GuiType::Slider, true, "", 2, 0.0, 1.0, 0.1, DisplayCurve::Linear, "");
    a.removeParameterLink(0, &twin);
    ParameterLinkList links;
    a.getParameterLinksOf(0, links);
    // Removing the first entry leaves the null one and other in the order they were added.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].producer, p);
    EXPECT_EQ(links[0].listener, nullptr);
    EXPECT_EQ(links[1].listener, other);
    links.clear();
    a.getParameterLinks(links);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[2].producer, nullptr) << "no parameter 1 in a";
    EXPECT_EQ(links[2].listener, l);

    test::LogCapture capture;
    // The null entry is met during the walk and logged once; the update of the remaining listener
    // is not held up by a crash.
    a.fireParameterUpdate(p, true);
    EXPECT_EQ(capture.count("fireParameterUpdateQueued failed!"), 1u);
}

TEST_F(ParameterSourceTest, SettersRefuseNullAndSetByIdFromText)
{
    FakeSource s("UID_1", "s");
    Parameter* p = s.number(3, "P", 0.0, 0.0, 10.0);
    EXPECT_FALSE(s.setParameterBool(nullptr, true));
    EXPECT_FALSE(s.setParameterText(nullptr, "1"));
    EXPECT_FALSE(s.setParameterDouble(nullptr, 1.0));
    EXPECT_FALSE(s.setParameterInt(nullptr, 1));
    EXPECT_FALSE(s.setParameterFloat(nullptr, 1.0f));
    EXPECT_FALSE(s.setParameterFrom(nullptr, p));
    EXPECT_FALSE(s.setParameterDoubleNotify(nullptr, 1.0, 1));
    EXPECT_FALSE(s.setParameterDoubleNotify2(nullptr, 1.0, 1));
    // These calls return nothing, so getting past them with a null is the whole check.
    s.fireParameterUpdate(nullptr, true);
    s.stepLinkedUp(nullptr, 1);
    s.setParameterState(nullptr, false);
    s.resetChoices(nullptr);

    // An id without a parameter fails, while a known id takes its value from text, with a comma
    // read as the decimal point.
    EXPECT_FALSE(s.setParameter(99, "4"));
    EXPECT_TRUE(s.setParameter(3, "4,5"));
    double value = 0.0;
    p->getValue(value);
    EXPECT_EQ(value, 4.5);
    EXPECT_TRUE(s.setParameterInt(p, 7));
    p->getValue(value);
    EXPECT_EQ(value, 7.0);
    EXPECT_TRUE(s.setParameterDoubleNotify2(p, 2.0, 3));
    p->getValue(value);
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(s.getParameter(99), nullptr);
    EXPECT_EQ(s.getParameter(3), p);
}

TEST_F(ParameterSourceTest, StateAndChoiceResetsReachTheirMirrors)
{
    FakeSource module("UID_1", "module", &log), group("UID_2", "group", &log);
    Parameter* p = module.number(0, "P", 0.0);
    Parameter* mirror = group.number(0, "E", 0.0);
    Parameter* unrelated = group.number(1, "U", 0.0);
    module.addStateListener(0, mirror);
    module.addChoiceListener(0, mirror);
    // Registered under id 1, so a change of parameter 0 must pass it by.
    module.addStateListener(1, unrelated);

    module.setParameterState(p, false);
    EXPECT_FALSE(p->isEnabled());
    EXPECT_FALSE(mirror->isEnabled());
    EXPECT_TRUE(unrelated->isEnabled());
    // The parameter changes first, then its mirror.
    EXPECT_EQ(log, (EventLog{"state P off", "state E off"}));

    log.clear();
    module.resetChoices(p);
    EXPECT_EQ(log, (EventLog{"resetChoices P", "resetChoices E"}));

    log.clear();
    module.removeStateListener(0, mirror);
    module.removeChoiceListener(0, mirror);
    module.setParameterState(p, true);
    module.resetChoices(p);
    EXPECT_EQ(log, (EventLog{"state P on", "resetChoices P"}));
    // The mirror was taken off the list while disabled, and nothing switches it back on.
    EXPECT_FALSE(mirror->isEnabled());
}

// Texts are 20 * log10(value) with three decimals: 2.0 gives 6.0206, shown as +6.021. Zero and
// below have no logarithm and show as -oo. 1.0001 gives about 0.00087, rounded to 0.001, and
// carries no plus sign.
const std::pair<double, std::string> kGainTexts[] = {
    {1.0, "0.000 dB"}, {2.0, "+6.021 dB"}, {0.5, "-6.021 dB"},
    {0.0, "-oo dB"},   {-1.0, "-oo dB"},   {1.0001, "0.001 dB"},
};

// Shared by the plain test and the one under a comma locale, so both expect the same texts.
void checkGainTexts(FakeSource& s, Parameter* gain)
{
    for (const auto& [value, expected] : kGainTexts)
    {
        gain->setValue(value);
        // Starts filled, so a text that was appended instead of replaced would show.
        std::string out = "x";
        s.getDisplayValue(gain, out);
        EXPECT_EQ(out, expected) << value;
    }
}

TEST_F(ParameterSourceTest, DisplayValues)
{
    FakeSource s("UID_1", "s");
    Parameter* gain = s.number(0, "G", 1.0, 0.0, 4.0, 0.1, DisplayCurve::Gain);
    checkGainTexts(s, gain);
    Parameter* hz = s.add(1, "F", 440.0, GuiType::Slider, true, "Hz", uint16_t(0), 0.0, 20000.0, 1.0,
                          DisplayCurve::Linear, std::string());
    Parameter* bare = s.add(2, "N", 440.0, GuiType::Slider, true, "", uint16_t(0), 0.0, 20000.0, 1.0,
                            DisplayCurve::Linear, std::string());
    std::string out;
    s.getDisplayValue(hz, out);
    EXPECT_EQ(out, "440 Hz");
    s.getDisplayValue(bare, out);
    // The space before the unit stays even when the unit is empty.
    EXPECT_EQ(out, "440 ");
    out = "kept";
    // With a null parameter the output keeps what it had.
    s.getDisplayValue(nullptr, out);
    EXPECT_EQ(out, "kept");
}

// The editors show the same texts whatever the locale.
TEST_F(ParameterSourceTest, GainTextsKeepAPointUnderACommaLocale)
{
    test::CommaLocale locale;
    if (!locale.available())
        GTEST_SKIP() << "no locale with a decimal comma";
    FakeSource s("UID_1", "s");
    checkGainTexts(s, s.number(0, "G", 1.0, 0.0, 4.0, 0.1, DisplayCurve::Gain));
}

TEST_F(ParameterSourceTest, CollectionsGoByAscendingId)
{
    FakeSource s("UID_1", "s");
    // Added out of order and with a negative id, so the lists must sort by number and not by
    // insertion. Exposed and visible are separate flags: b is visible but not exposed, and so is
    // c.
    Parameter* c = s.add(5, "c", false, GuiType::Checkbox, true, DisplayCurve::Linear);
    Parameter* a = s.add(-3, "a", false, GuiType::Checkbox, true, DisplayCurve::Linear);
    Parameter* b = s.add(0, "b", false, GuiType::Checkbox, false, DisplayCurve::Linear);
    b->setVisible(true);
    c->setExposed(false);
    ParameterList all, exposed, visible;
    s.collectParameters(all);
    s.collectExposedParameters(exposed);
    s.collectVisibleParameters(visible);
    EXPECT_EQ(all, (ParameterList{a, b, c}));
    EXPECT_EQ(exposed, (ParameterList{a}));
    EXPECT_EQ(visible, (ParameterList{a, b, c}));
}

// Each kind read in each form, and an id without a parameter, give what the
// parameter's own conversions give, or the fallback.
TEST_F(ParameterSourceTest, GettersReadEachKindOrGiveTheFallback)
{
    FakeSource source("UID_1", "Source");
    source.add(0, "Gain", 2.75, GuiType::Slider, true, "", 2, -10.0, 10.0, 0.01, DisplayCurve::Linear, "");
    source.add(1, "On", true, GuiType::Checkbox, true, DisplayCurve::Linear);
    source.add(2, "Steps", int32_t(-3), GuiType::Slider, true, "", -8, 8, DisplayCurve::Linear);
    source.add(3, "Label", std::string("7.5"), GuiType::Textbox, true, "", DisplayCurve::Linear);
    source.add(4, "Word", std::string("none"), GuiType::Textbox, true, "", DisplayCurve::Linear);
    struct Case
    {
        int32_t id;
        double number;
        bool on;
        int32_t whole;
        std::string text;
    };
    // The columns are the id, then the value as number, switch, integer and text. The word none
    // cannot be read as a number and gives the fallback -1.0, but reads as true and as integer 0.
    // Id 99 has no parameter, so it gives the fallback in each form.
    const Case cases[] = {
        {0, 2.75, true, 2, "2.75"}, {1, 1.0, true, 1, "1"},     {2, -3.0, true, -3, "-3"},
        {3, 7.5, true, 7, "7.5"},   {4, -1.0, true, 0, "none"}, {99, -1.0, true, -9, "fallback"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(source.getParameterNumber(c.id, -1.0), c.number);
        EXPECT_EQ(source.getParameterSwitch(c.id, true), c.on);
        EXPECT_EQ(source.getParameterInteger(c.id, -9), c.whole);
        // For an existing parameter the text is compared with its own conversion, so the two
        // cannot drift apart.
        if (Parameter* parameter = source.getParameter(c.id))
        {
            std::string expected;
            parameter->getValue(expected);
            EXPECT_EQ(source.getParameterText(c.id, "fallback"), expected);
        }
        else
            EXPECT_EQ(source.getParameterText(c.id, "fallback"), c.text);
    }
}

} // namespace
} // namespace zentor
