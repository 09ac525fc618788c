// Presets, custom data, the body colour, randomize and mutate.

#include "model/TrunelFixture.h"

#include "foundation/Random.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "support/FakePresetFileService.h"

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Parameters 0 (Number 0..10), 1 (Text), 2 (a Bool trigger), 3 (Int 0..100);
// records the ids its parameterUpdate hears.
class PresetModule : public ConstantModule
{
public:
    explicit PresetModule(bool withEditor = true)
    {
        // With an editor kind of none, getParameter(BuiltinParameter::OpenUI) returns null;
        // LastPresetWithdrawsPresetNumberAndTheFirstPublishesItAgain depends on that.
        if (!withEditor)
            setEditorKind(EditorKindNone);
        // The default 5.0 and the range 0 to 10 are what resetPreset writes back into a preset
        // entry, so changing them here changes the values expected in CopyResetAndReaderEntries.
        add(new Parameter(this, 0, "Level", 5.0, GuiType::Slider, true, "", 2, 0.0, 10.0, 0.1,
                          DisplayCurve::Linear, ""));
        add(new Parameter(this, 1, "Label", "abc", GuiType::Textbox, true, "", DisplayCurve::Linear));
        auto* trigger = new Parameter(this, 2, "Go", false, GuiType::Button, true, DisplayCurve::Linear);
        trigger->setStrictBool(true);
        add(trigger);
        add(new Parameter(this, 3, "Steps", int32_t(7), GuiType::Slider, true, "", 0, 100,
                          DisplayCurve::Linear));
    }
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        // Recorded before the base class runs, so an id stays ahead of the ids that its own
        // handling fires. The randomize test needs this to hear -3 before 0 and 2.
        heard.push_back(id);
        Trunel::parameterUpdate(id, parameter);
    }
    double level() const { return number(0); }
    double number(int32_t id) const
    {
        // Starts at -1, which lies outside the ranges of Level and Steps, so a getValue that
        // writes nothing cannot pass for a real value of either.
        double value = -1;
        getParameter(id)->getValue(value);
        return value;
    }
    void set(int32_t id, double value) { setParameterDouble(getParameter(id), value); }
    int presetNumber() const { return static_cast<int>(number(BuiltinParameter::PresetNumber)); }

    std::vector<int32_t> heard;

private:
    // Keyed by the parameter's own id. Ids here begin at 0 because the built-in parameters use
    // negative ones, such as -3 for Randomize.
    void add(Parameter* parameter) { parameters[parameter->getId()] = parameter; }
};

class TrunelPresets : public TrunelTest
{
protected:
    TrunelPresets() { module = make<PresetModule>(); }

    // Three writable presets with levels 1, 2, 3 stored in them, preset 0 current.
    void makeThreePresets()
    {
        // addPreset captures the module's state at the time of the call, so the level has to be
        // set first. Adding selects nothing, so no earlier preset is overwritten by the next
        // level.
        for (int i = 0; i < 3; ++i)
        {
            module->set(0, i + 1.0);
            module->addPreset(false, false);
        }
        module->setPreset(0);
        // Recalling preset 0 notifies its parameters; without this the tests would find those ids
        // in front of their own.
        module->heard.clear();
    }
    // Reads the entry inside the preset, not the live parameter, so a test can tell a stored level
    // from one that is only set on the module.
    double storedLevel(int index) const { return module->getPresets()[index]->values.at(0).doubleValue; }
    // Recalls through the "Preset Number" parameter and its update, where other tests call
    // setPreset directly. Setting the value and firing the update are separate steps, and both are
    // needed here.
    void choose(int index)
    {
        Parameter* number = module->getParameter(BuiltinParameter::PresetNumber);
        module->setParameterInt(number, index);
        module->fireParameterUpdate(number, true);
    }

    std::unique_ptr<PresetModule> module;
};

TEST_F(TrunelPresets, AddedPresetsAreNamedAndPublishPresetNumber)
{
    Parameter* number = module->getParameter(BuiltinParameter::PresetNumber);
    // Hidden first, so that the checks for exposed and visible below can only pass if addPreset
    // turned both on.
    number->setExposed(false);
    number->setVisible(false);
    // Returns the number of presets after the addition, not the new index. The largest choice is
    // one less: two presets give a maximum of 1.
    EXPECT_EQ(module->addPreset(false, false), 1);
    EXPECT_EQ(module->addPreset(true, false), 2);
    std::vector<std::string> names;
    module->getPresetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Preset 1", "Preset 2"}));
    EXPECT_EQ(number->getChoices(), names);
    EXPECT_EQ(number->getMax(), 1.0);
    EXPECT_TRUE(number->isExposed());
    EXPECT_TRUE(number->isVisible());
    EXPECT_EQ(module->getCurrentPreset(), -1);

    // Stored: ids from 0, "Mode" and "Use fades".
    std::vector<int32_t> ids;
    for (const auto& entry : module->getPresets()[0]->values)
        ids.push_back(entry.first);
    EXPECT_EQ(ids, (std::vector<int32_t>{-7, -2, 0, 1, 2, 3}));
    EXPECT_FALSE(module->getPresets()[0]->readOnly);
    EXPECT_TRUE(module->getPresets()[1]->readOnly);
}

TEST_F(TrunelPresets, RecallStoresTheLeftPresetOnlyWhenWritable)
{
    makeThreePresets();
    // Changes only the live level. Choosing preset 1 first stores 9 into preset 0, which is
    // writable, and then recalls 2 from preset 1.
    module->set(0, 9.0);
    choose(1);
    EXPECT_EQ(module->getCurrentPreset(), 1);
    EXPECT_EQ(module->level(), 2.0);
    EXPECT_EQ(storedLevel(0), 9.0);

    // Leaving a read-only preset drops the edit: 7.5 is not written, so preset 1 still holds 2
    // when preset 2 is recalled.
    module->getPresets()[1]->readOnly = true;
    module->set(0, 7.5);
    choose(2);
    EXPECT_EQ(storedLevel(1), 2.0);
    EXPECT_EQ(module->level(), 3.0);

    // A recall notifies the recalled parameters but fires no trigger.
    module->getPresets()[0]->values.at(2).boolValue = true;
    module->heard.clear();
    module->setPreset(0);
    bool go = false;
    module->getParameter(2)->getValue(go);
    EXPECT_TRUE(go);
    // Id 2 is missing although its value did change to true; the other stored ids are heard in
    // ascending order. The level is 9 because the first choose stored it in preset 0.
    EXPECT_EQ(module->heard, (std::vector<int32_t>{-7, -2, 0, 1, 3}));
    EXPECT_EQ(module->level(), 9.0);
}

TEST_F(TrunelPresets, RemovingTheCurrentPresetRecallsItsSuccessor)
{
    makeThreePresets();
    choose(2);
    // The return value is the count left. The last preset has no successor, so the current index
    // falls back from 2 to 1 and level 2 is recalled.
    EXPECT_EQ(module->removePreset(2), 2);
    EXPECT_EQ(module->getCurrentPreset(), 1);
    EXPECT_EQ(module->presetNumber(), 1);
    EXPECT_EQ(module->level(), 2.0);

    module->setPreset(0);
    // Here a successor exists: "Preset 2" moves to index 0 and is recalled, so the index stays 0
    // while the level becomes 2.
    EXPECT_EQ(module->removePreset(0), 1);
    EXPECT_EQ(module->getCurrentPreset(), 0);
    EXPECT_EQ(module->level(), 2.0);
    EXPECT_EQ(module->getParameter(BuiltinParameter::PresetNumber)->getChoices(),
              std::vector<std::string>{"Preset 2"});
}

// Removing a preset before the current one shifts the current preset down;
// the index must follow it, or the next store would overwrite its successor.
TEST_F(TrunelPresets, RemovingAnEarlierPresetKeepsTheCurrentOne)
{
    makeThreePresets();
    choose(1);
    module->set(0, 8.0);
    // The live 8 belongs to "Preset 2", which moves from index 1 to 0. Names are kept, not
    // renumbered.
    EXPECT_EQ(module->removePreset(0), 2);
    EXPECT_EQ(module->getCurrentPreset(), 0);
    EXPECT_EQ(module->presetNumber(), 0);
    EXPECT_EQ(module->getPresets()[0]->name, "Preset 2");

    module->setPreset(1); // leaves "Preset 2", storing 8 into it
    EXPECT_EQ(module->getPresets()[0]->values.at(0).doubleValue, 8.0);
    // With a stale index of 1, the 8 would have been stored here, over the 3 of "Preset 3".
    EXPECT_EQ(module->getPresets()[1]->values.at(0).doubleValue, 3.0);
    EXPECT_EQ(module->level(), 3.0);
}

// Without an editor "Open UI" goes, so "Preset Number" would be the first
// exposed parameter once exposed: registration is asked before that.
TEST_F(TrunelPresets, LastPresetWithdrawsPresetNumberAndTheFirstPublishesItAgain)
{
    auto bare = make<PresetModule>(false);
    ParameterPool& pool = ParameterPool::instance();
    pool.addTrunelParameters(bare.get());
    Parameter* number = bare->getParameter(BuiltinParameter::PresetNumber);
    ASSERT_EQ(bare->getParameter(BuiltinParameter::OpenUI), nullptr);
    EXPECT_TRUE(pool.isRegistered(number));

    bare->addPreset(false, false);
    bare->setPreset(0);
    // Removing the last preset returns 0 and leaves no current one; the parameter is then hidden
    // and also leaves the pool, as it has nothing to choose from.
    EXPECT_EQ(bare->removePreset(0), 0);
    EXPECT_EQ(bare->getCurrentPreset(), -1);
    EXPECT_FALSE(number->isExposed());
    EXPECT_FALSE(number->isVisible());
    EXPECT_FALSE(pool.isRegistered(number));

    bare->addPreset(false, false);
    EXPECT_TRUE(number->isExposed());
    EXPECT_TRUE(pool.isRegistered(number));
    // The module goes while the pool still exists, so that its parameters can be withdrawn from
    // it; the empty list proves it. The pool is destroyed afterwards so that none of its state
    // reaches another test.
    bare.reset();
    EXPECT_TRUE(pool.getParameters().empty());
    ParameterPool::destroy();
}

TEST_F(TrunelPresets, ReorderRecallsThePresetNowAtTheNumberWithoutStoring)
{
    makeThreePresets();
    module->set(0, 6.0); // not stored by the reorder
    // The first list gives the old index for each new position: {2, 0, 1} puts "Preset 3" first.
    // The read-only flags are keyed by old index too, since {2, true} ends up on the preset now at
    // 0.
    module->reorderPresets({2, 0, 1}, {{2, true}, {0, false}, {1, false}});
    std::vector<std::string> names;
    module->getPresetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Preset 3", "Preset 1", "Preset 2"}));
    EXPECT_EQ(module->getParameter(BuiltinParameter::PresetNumber)->getChoices(), names);
    EXPECT_TRUE(module->getPresets()[0]->readOnly);
    EXPECT_EQ(module->getCurrentPreset(), 0);
    // The preset number stays 0 but now means "Preset 3", so its level 3 replaces the live 6. That
    // 6 went to "Preset 1" before the move and is not written into "Preset 3".
    EXPECT_EQ(module->level(), 3.0);
    // Stored first: the state went into the old preset 0, now at 1.
    EXPECT_EQ(storedLevel(1), 6.0);
    EXPECT_EQ(context.takeEvents().back().getFirstText(), "UI_CONTAINED_choice_reset");

    // Index 0 appears twice and 2 is absent, so this is no permutation; the order is left as it
    // was.
    module->reorderPresets({0, 0, 1}, {});
    names.clear();
    module->getPresetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Preset 3", "Preset 1", "Preset 2"}));
}

// A class that keeps state outside its parameters encodes it into the
// preset it leaves, as the envelope and sample maps do.
class EncodingPresetModule : public PresetModule
{
public:
    void storePreset() override
    {
        ++stores;
        // Set before the base store, which copies the custom data into the preset. The running
        // number shows which store a preset's text came from.
        setCustomData("state", "s" + std::to_string(stores));
        PresetModule::storePreset();
    }
    int stores = 0;
};

TEST(TrunelPresetsOfAClass, EveryStoreOfTheBaseGoesThroughTheClassOwnStore)
{
    EncodingPresetModule module;
    for (int i = 0; i < 3; ++i)
        module.addPreset(false, false);
    module.setPreset(0); // heard even with no preset current
    EXPECT_EQ(module.stores, 1);

    // Leaving preset 0 is the second store, so "s2" lands there; "s1" was made while no preset was
    // current.
    module.setPreset(1);
    EXPECT_EQ(module.stores, 2);
    EXPECT_EQ(module.getPresets()[0]->customData.at("state"), "s2");

    // Preset 1 is current, so it is stored first and the copy carries the fresh "s3" into preset
    // 2.
    module.copyPreset(1, 2);
    EXPECT_EQ(module.stores, 3);
    EXPECT_EQ(module.getPresets()[2]->customData.at("state"), "s3");

    // The reorder stores once and recalls the preset at the number without storing.
    module.reorderPresets({2, 0, 1}, {});
    // Exactly one more store: a second one during the recall would make this 5. Old preset 1 was
    // current and moves to index 2, which is why "s4" is found there.
    EXPECT_EQ(module.stores, 4);
    EXPECT_EQ(module.getPresets()[2]->customData.at("state"), "s4");

    module.prepareSavePresets();
    EXPECT_EQ(module.stores, 5);
}

TEST_F(TrunelPresets, CopyResetAndReaderEntries)
{
    makeThreePresets();
    module->set(0, 4.0);
    module->setCustomData("map", "current");
    module->copyPreset(0, 2); // from the current, writable preset: stored first
    EXPECT_EQ(storedLevel(2), 4.0);
    EXPECT_EQ(module->getPresets()[2]->customData.at("map"), "current");

    module->getPresets()[1]->readOnly = true;
    module->set(0, 5.5);
    // Preset 1 holds level 2, yet 5.5 arrives in preset 2.
    module->copyPreset(1, 2); // from a read-only one: the module's current state
    EXPECT_EQ(storedLevel(2), 5.5);
    // Index 7 does not exist, so the call changes nothing.
    module->copyPreset(1, 7);
    EXPECT_EQ(storedLevel(2), 5.5);

    Parameter* level = module->getParameter(0);
    level->setUserMin(2.0);
    // The text is converted to the entry's type and not clamped: 1.25 stays, although it lies
    // below the user minimum of 2.
    module->setPresetEntry(2, 0, level, "1.25", 2.0, 10.0, 0.3, true);
    // This reference is read again after resetPreset, so the reset must change the entry in place;
    // replacing the entry would leave it dangling.
    const PresetValue& entry = module->getPresets()[2]->values.at(0);
    EXPECT_EQ(entry.doubleValue, 1.25);
    EXPECT_TRUE(entry.hasUserMin);
    EXPECT_FALSE(entry.hasUserMax);
    EXPECT_TRUE(entry.lockedForRandom);
    EXPECT_EQ(entry.mutationFactor, 0.3);
    module->setPresetEntry(2, 99, level, "3", 0, 10, 0.1, false); // no entry for 99: nothing

    // Takes no preset index: the settings for parameter 0 go into each preset.
    module->setPresetEntrySettings(0, 0.0, 9.0, 0.2, false);
    for (const auto& preset : module->getPresets())
    {
        EXPECT_EQ(preset->values.at(0).userMax, 9.0);
        EXPECT_TRUE(preset->values.at(0).hasUserMax);
    }
    EXPECT_TRUE(module->getPresets()[2]->values.at(0).hasUserMin); // never cleared here

    module->setPresetCustomData(2, "extra", "1");
    // Restores the parameter defaults in values, limits, mutation factor and lock, and also drops
    // the preset's custom data.
    module->resetPreset(2);
    EXPECT_EQ(storedLevel(2), 5.0);
    EXPECT_EQ(entry.userMin, 0.0);
    EXPECT_EQ(entry.userMax, 10.0);
    EXPECT_EQ(entry.mutationFactor, 0.1);
    EXPECT_FALSE(entry.lockedForRandom);
    EXPECT_EQ(module->getPresets()[2]->values.at(1).textValue, "abc");
    EXPECT_TRUE(module->getPresets()[2]->customData.empty());

    module->clearPresets();
    EXPECT_TRUE(module->getPresets().empty());
    EXPECT_EQ(module->getCurrentPreset(), -1);
    EXPECT_TRUE(module->getParameter(BuiltinParameter::PresetNumber)->getChoices().empty());
}

TEST_F(TrunelPresets, PresetsCarryCustomData)
{
    module->setCustomData("b", "2");
    module->setCustomData("a", "1");
    // Keys come back sorted, not in the order they were set.
    EXPECT_EQ(module->getCustomDataKeys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(module->hasCustomData("c"));
    // Reading an unknown key returns an empty text but also creates the entry, so the order of
    // these three checks matters.
    EXPECT_TRUE(module->getCustomData("c").empty());
    EXPECT_TRUE(module->hasCustomData("c"));

    module->addPreset(false, false);
    EXPECT_TRUE(module->getPresets()[0]->customData.empty()); // only with colour
    module->addPreset(false, false);
    module->setPreset(0);
    module->setCustomData("a", "changed");
    module->setPreset(1);
    EXPECT_EQ(module->getPresets()[0]->customData.at("a"), "changed");
    // A recall replaces the module's custom data instead of merging it; otherwise "a" would
    // survive from preset 0.
    EXPECT_TRUE(module->getCustomDataMap().empty()); // preset 1 had none
}

TEST_F(TrunelPresets, BodyColourTravelsAsCustomData)
{
    module->setCustomColour(0.5f, 0.25f, 1.0f, 1.0f);
    module->saveCustomColour();
    EXPECT_EQ(module->getCustomData("CustomBodyColour"), "0.5;0.25;1;1");

    struct Case
    {
        const char* text;
        bool set;
        Trunel::Colour colour;
    };
    // Fields are red, green, blue and alpha. A comma counts as a decimal point, an unreadable
    // field becomes 0, and any count other than four sets no colour.
    const Case cases[] = {
        {"0.5;0.25;1;1", true, {0.5f, 0.25f, 1.0f, 1.0f}},
        {"0,5;0.125;0;1", true, {0.5f, 0.125f, 0.0f, 1.0f}},
        {"x;0.5;y;1", true, {0.0f, 0.5f, 0.0f, 1.0f}},
        {"1;0.5;0", false, {}},
        {"1;0.5;0;1;1", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PresetModule fresh;
        fresh.setCustomData("CustomBodyColour", c.text);
        fresh.loadCustomColour();
        // Loading consumes the entry even when its text is rejected.
        EXPECT_FALSE(fresh.hasCustomData("CustomBodyColour"));
        EXPECT_EQ(fresh.hasCustomColour(), c.set);
        if (c.set)
        {
            EXPECT_EQ(fresh.getCustomColour().r, c.colour.r);
            EXPECT_EQ(fresh.getCustomColour().g, c.colour.g);
            EXPECT_EQ(fresh.getCustomColour().b, c.colour.b);
            EXPECT_EQ(fresh.getCustomColour().a, c.colour.a);
        }
    }
}

TEST_F(TrunelPresets, FirstPresetWithColourTakesTheColourAndCustomData)
{
    module->setCustomColour(1.0f, 0.0f, 0.0f, 1.0f);
    module->setCustomData("map", "x");
    // The second argument makes the preset take the custom data along. The colour text is written
    // by addPreset itself, with no call to saveCustomColour.
    module->addPreset(true, true);
    EXPECT_EQ(module->getPresets()[0]->customData.at("CustomBodyColour"), "1;0;0;1");
    EXPECT_EQ(module->getPresets()[0]->customData.at("map"), "x");
}

TEST_F(TrunelPresets, RandomizeFiresEligibleParametersOnceAndResets)
{
    // The checks below use ranges, not drawn numbers, so they do not depend on this particular
    // seed.
    seedRandom(7);
    module->getParameter(3)->setLockedForRandom(true);
    module->heard.clear();
    Parameter* randomize = module->getParameter(BuiltinParameter::Randomize);
    module->setParameterBool(randomize, true);
    module->fireParameterUpdate(randomize, true);
    // The button, then the level and the trigger (not text, not locked, not built in).
    EXPECT_EQ(module->heard, (std::vector<int32_t>{-3, 0, 2}));
    EXPECT_GE(module->level(), 0.0);
    EXPECT_LE(module->level(), 10.0);
    EXPECT_EQ(module->number(3), 7.0);
    // Starts as true so that the check fails unless the button really reads false again.
    bool on = true;
    randomize->getValue(on);
    EXPECT_FALSE(on);
}

TEST_F(TrunelPresets, MutateAtTheUserMaximumStaysWithinTenPercentBelow)
{
    seedRandom(11);
    for (int i = 0; i < 50; ++i)
    {
        // Set back to 10 each round, since repeated mutation could drift below the bound. Ten
        // percent of the range 0 to 10 is 1, which gives the floor of 9.
        module->set(0, 10.0);
        module->mutateParameters();
        EXPECT_GE(module->level(), 9.0);
        EXPECT_LE(module->level(), 10.0);
    }
}

TEST_F(TrunelPresets, PresetFileServiceRoundTripsThroughTheReaderOperations)
{
    FakePresetFileService files;
    makeThreePresets();
    module->renamePreset(1, "Bright");
    module->setPresetCustomData(1, "map", "m");
    ASSERT_TRUE(files.savePresetsToFile(*module, "/presets/a.tprs"));

    // A second module of the same class, so whatever it holds must have come through the file.
    PresetModule other;
    ASSERT_TRUE(files.presetsBelongsToTrunel(other, "/presets/a.tprs"));
    ASSERT_TRUE(files.loadPresetsFromFile(other, "/presets/a.tprs"));
    // Asserted, not just expected, because the lines below index up to preset 2.
    ASSERT_EQ(other.getPresets().size(), 3u);
    EXPECT_EQ(other.getPresets()[1]->name, "Bright");
    EXPECT_EQ(other.getPresets()[1]->customData.at("map"), "m");
    EXPECT_EQ(other.getPresets()[2]->values.at(0).doubleValue, 3.0);
    other.setPreset(1);
    EXPECT_EQ(other.level(), 2.0);

    // A module of another class must not be offered these presets.
    SumModule stranger;
    EXPECT_FALSE(files.presetsBelongsToTrunel(stranger, "/presets/a.tprs"));
}

} // namespace
} // namespace zentor::test
