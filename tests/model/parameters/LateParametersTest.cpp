/*
 * Checks the store that holds user ranges, value texts, locks and mutation factors for parameters
 * that do not exist yet. The setters record by parameter id and the first record of an id wins.
 * applyLateParameters then hands the records to the parameters of a source, in the order range,
 * value text, lock and mutation factor, and leaves the store empty, so a second call changes
 * nothing. Value texts are applied only if the second argument is true.
 */
#include "model/ModelFakes.h"

#include "model/parameters/LateParameters.h"

#include <gtest/gtest.h>

namespace zentor
{
namespace
{

using test::EventLog;
using test::FakeSource;

// A plug-in host whose parameters appear after the patch was read; each
// update records the state the parameter is in at that moment.
class LateHost : public FakeSource, public LateParameters
{
public:
    // The host is both the source of the parameters and the store, which is why the tests pass it
    // to its own applyLateParameters.
    LateHost() : FakeSource("UID_1", "host") {}
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        double value = 0.0;
        parameter->getValue(value);
        // The state goes into the text at once, because the lock and the mutation factor are
        // changed after this call.
        updates.push_back(std::to_string(id) + " value " + std::to_string(value) + " min " +
                          std::to_string(parameter->getUserMin()) + " locked " +
                          std::to_string(parameter->isLockedForRandom()) + " mutation " +
                          std::to_string(parameter->getMutationFactor()));
    }
    EventLog updates;
};

TEST(LateParameters, RecordingKeepsTheFirstValue)
{
    LateParameters store;
    store.setMutationMin(1, 2.0);
    // The id already has a record, so 3.0 is dropped; each setter below is called twice to check
    // the same rule.
    store.setMutationMin(1, 3.0);
    store.setMutationMax(1, 8.0);
    store.setMutationMax(1, 9.0);
    store.setMutationFlag(1, true);
    store.setMutationFlag(1, false);
    store.setMutationFactor(1, 0.5);
    store.setMutationFactor(1, 0.6);
    store.setValueText(1, "first");
    store.setValueText(1, "second");
    EXPECT_EQ(store.getUserMinValues().at(1), 2.0);
    EXPECT_EQ(store.getUserMaxValues().at(1), 8.0);
    EXPECT_TRUE(store.getLockValues().at(1));
    EXPECT_EQ(store.getMutationValues().at(1), 0.5);
    EXPECT_EQ(store.getValueTexts().at(1), "first");
    store.clear();
    EXPECT_TRUE(store.getUserMinValues().empty());
    EXPECT_TRUE(store.getValueTexts().empty());
}

TEST(LateParameters, AMinimumAboveTheOldMaximumIsTakenOnTheSecondPass)
{
    LateHost host;
    Parameter* p = host.number(0, "p", 1.0, 0.0, 10.0);
    // The user range is now 0 to 5. A minimum of 8 does not fit under that maximum, but it does
    // once the maximum has become 9, so the minimum has to be tried again after it.
    p->setUserMax(5.0);
    host.setMutationMin(0, 8.0);
    host.setMutationMax(0, 9.0);
    host.applyLateParameters(host, false);
    EXPECT_EQ(p->getUserMin(), 8.0);
    EXPECT_EQ(p->getUserMax(), 9.0);
}

TEST(LateParameters, RangeThenValueThenLockAndMutationThenEmpty)
{
    LateHost host;
    Parameter* p = host.number(0, "p", 1.0, 0.0, 10.0);
    Parameter* untouched = host.number(1, "q", 1.0, 0.0, 10.0);
    host.setMutationMin(0, 3.0);
    host.setValueText(0, "2");
    host.setMutationFlag(0, true);
    host.setMutationFactor(0, 0.4);
    // No parameter has the id 7. Its records must do no harm and must be gone afterwards like the
    // others.
    host.setMutationMin(7, 1.0);
    host.setValueText(7, "5");

    host.applyLateParameters(host, true);
    // The value text comes after the user range (which would have moved the
    // value to 3.7) and before the lock and mutation factor.
    double value = 0.0;
    p->getValue(value);
    // The value 1 lies at a tenth of 0 to 10, and a tenth of the way from 3 to 10 is 3 + 0.7 =
    // 3.7. The text "2" then replaces it, although 2 is below the user minimum.
    EXPECT_EQ(value, 2.0);
    // One update, sent for the value text: the minimum is already 3, while the lock is still off
    // and the mutation factor is still 0.1, not 0.4.
    EXPECT_EQ(host.updates, EventLog{"0 value 2.000000 min 3.000000 locked 0 mutation 0.100000"});
    EXPECT_TRUE(p->isLockedForRandom());
    EXPECT_EQ(p->getMutationFactor(), 0.4);
    untouched->getValue(value);
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(host.getUserMinValues().empty());
    EXPECT_TRUE(host.getUserMaxValues().empty());
    EXPECT_TRUE(host.getLockValues().empty());
    EXPECT_TRUE(host.getMutationValues().empty());
    EXPECT_TRUE(host.getValueTexts().empty());

    // Loading the plug-in again applies nothing.
    p->setLockedForRandom(false);
    // The lock was taken off by hand. With the store empty nothing sets it again, and no further
    // update is sent.
    host.applyLateParameters(host, true);
    EXPECT_FALSE(p->isLockedForRandom());
    EXPECT_EQ(host.updates.size(), 1u);
}

TEST(LateParameters, ValueTextsOnlyWhenAsked)
{
    LateHost host;
    Parameter* p = host.number(0, "p", 1.0, 0.0, 10.0);
    host.setValueText(0, "6");
    host.setMutationFactor(0, 0.3);
    host.applyLateParameters(host, false);
    double value = 0.0;
    p->getValue(value);
    // The text "6" was not applied and caused no update, while the mutation factor recorded beside
    // it was.
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(host.updates.empty());
    EXPECT_EQ(p->getMutationFactor(), 0.3);
}

} // namespace
} // namespace zentor
