/*
 * Tests the undoable commands that change the shown group, edit the polyphony of a module, and
 * change or reset module colours. The tests submit a command through the history of CommandTest,
 * compare the model with what the canvas or the bodies show, and where undo matters step back and
 * compare again. Each of the three fixtures adds what its commands need: groups with a sync
 * source, a module with two voices and a cloner, or two boxes with bodies. The polyphony fixture
 * releases history, scene and root itself, because its cloner has to outlast the module.
 */
#include "CommandFixture.h"

#include "canvas/commands/ChangeGroupCommand.h"
#include "canvas/commands/ColourCommands.h"
#include "canvas/commands/EditPolyphonyCommand.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "model/polyphony/VoiceCloner.h"
#include "model/sync/SyncSourceManager.h"
#include "serialization/VoiceDocumentCloner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentor::test
{

namespace
{

using canvas::ByteColour;
using canvas::ChangeColourCommand;
using canvas::ChangeGroupCommand;
using canvas::EditPolyphonyCommand;
using canvas::ResetColourCommand;

class GroupCommands : public CommandTest
{
protected:
    // A nested group that follows a sync source.
    TrunelGroup& followingGroup(const std::string& name)
    {
        TrunelGroup& made = group(name);
        // The sync child is what gives the group its FollowsSync flag. The expectation guards
        // this, since the tests of active sources depend on it.
        made.addSyncChild();
        EXPECT_TRUE(made.hasFlags(TrunelFlags::FollowsSync));
        return made;
    }
    bool active(SyncSource* source)
    {
        const auto& list = instance.getSyncSourceManager()->getActiveSources();
        return std::find(list.begin(), list.end(), source) != list.end();
    }
    bool show(TrunelGroup& target)
    {
        // canvas.shown is read at the moment of the call, so the group now on display becomes the
        // one that undo goes back to.
        return history.submit(std::make_unique<ChangeGroupCommand>(canvas.shown, target, instance), true);
    }
};

TEST_F(GroupCommands, ShowingAGroupMovesTheActiveSyncSourceButNeverTheTopGroups)
{
    TrunelGroup& first = followingGroup("First");
    TrunelGroup& second = followingGroup("Second");
    SyncSourceManager& sources = *instance.getSyncSourceManager();
    // Activated by hand, so that the later checks can tell whether a change of group leaves the
    // source of the top group alone.
    sources.activateSource(root);

    ASSERT_TRUE(show(first));
    EXPECT_EQ(canvas.shown, &first);
    EXPECT_TRUE(active(root));
    EXPECT_TRUE(active(&first));
    EXPECT_EQ(history.undoLabel(), "Undo Change active group");

    // Going from root to First only added a source; going from First to Second swaps one for the
    // other, and root stays active throughout.
    ASSERT_TRUE(show(second));
    EXPECT_FALSE(active(&first));
    EXPECT_TRUE(active(&second));

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(canvas.shown, &first);
    EXPECT_TRUE(active(&first));
    EXPECT_FALSE(active(&second));
    EXPECT_TRUE(active(root));
}

TEST_F(GroupCommands, UndoAfterTheFormerGroupWasDeletedFailsAndTheWindowStays)
{
    TrunelGroup& former = group("Former");
    TrunelGroup& target = group("Target");
    // Shows Former without a history entry, so the history holds just the step from Former to
    // Target.
    canvas.setGroup(&former);
    ASSERT_TRUE(show(target));
    // removeTrunel hands the group back and the test deletes it, so the group that undo would show
    // no longer exists.
    delete root->removeTrunel(former.getUID(), true, true);

    EXPECT_FALSE(history.undo());
    EXPECT_EQ(canvas.shown, &target);
    // A failed undo keeps its entry, so the history can still offer it.
    EXPECT_TRUE(history.canUndo());
}

TEST_F(GroupCommands, TheServicesCommandShowsTheTarget)
{
    TrunelGroup& target = group("Target");
    auto command = canvas::makeChangeGroupCommand(root, &target, instance);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getName(), "Change active group");
    ASSERT_TRUE(history.submit(std::move(command), true));
    EXPECT_EQ(canvas.shown, &target);
    // A null target gives no command at all, so the result has to be checked before it is
    // submitted.
    EXPECT_EQ(canvas::makeChangeGroupCommand(root, nullptr, instance), nullptr);
}

class PolyphonyCommand : public CommandTest
{
protected:
    PolyphonyCommand()
    {
        // Installed before the polyphonic module is built: that module is given one voice and
        // asked for two, so the other has to be cloned.
        VoiceCloner::install(&cloner);
        auto* voice = new TrunelGroup();
        voice->setName("Voice");
        EXPECT_TRUE(voice->init(&instance, root->getDSPInfo()));
        // The last audio output is the voice's activity output.
        voice->setChannels(1, 2, 0, 0, 0, 0, 0, 0);
        polyphonic = new PolyphonicTrunel(&instance, voice, 2);
        EXPECT_TRUE(polyphonic->init(&instance, root->getDSPInfo()));
        EXPECT_TRUE(root->addTrunel(polyphonic));
        canvas::createTrunelBodies(scene.get(), polyphonic, 100.0, 20.0, Vec3f());
    }
    ~PolyphonyCommand() override
    {
        // This destructor runs before the one of CommandTest and before the cloner member is
        // destroyed. Releasing history, scene and root here lets the module go while the cloner is
        // still installed; the base destructor then finds these already empty.
        history.clear();
        scene.reset();
        rootHandle.reset();
        VoiceCloner::install(nullptr);
    }

    VoiceDocumentCloner cloner;
    PolyphonicTrunel* polyphonic = nullptr;
};

TEST_F(PolyphonyCommand, SettingsComeBackOnUndoAndEqualCountsRebuildNothing)
{
    struct Case
    {
        const char* name;
        uint64_t voices;
        int stealing;
        bool rebuilds;
    };
    // The module starts with two voices, so asking for 4 rebuilds them and asking for 2 changes
    // only the settings. The second case relies on the undo of the first, which brings the count
    // back to 2.
    for (const Case& c : {Case{"more voices", 4, 3, true}, Case{"same count", 2, 4, false}})
    {
        SCOPED_TRACE(c.name);
        const std::vector<TrunelGroup*> voicesBefore = polyphonic->getVoices();
        const int stealingBefore = polyphonic->getVoiceStealingMode();
        // Taken before the submit, so only refreshes caused by this command count: one more for 4
        // voices, none for 2.
        const int refreshes = canvas.refreshes;
        ASSERT_TRUE(history.submit(
            std::make_unique<EditPolyphonyCommand>(*polyphonic, instance, c.voices, 1, c.stealing, true),
            true));
        EXPECT_EQ(polyphonic->getVoiceCount(), c.voices);
        EXPECT_EQ(polyphonic->getVoiceStealingMode(), c.stealing);
        EXPECT_EQ(polyphonic->getVoiceAllocationMode(), 1);
        EXPECT_TRUE(polyphonic->getRetrigger());
        EXPECT_EQ(canvas.refreshes, refreshes + (c.rebuilds ? 1 : 0));
        if (!c.rebuilds)
        {
            // The lists hold pointers, so equality means that the very same voice groups are still
            // in place, not equal copies.
            EXPECT_EQ(polyphonic->getVoices(), voicesBefore);
        }

        ASSERT_TRUE(history.undo());
        EXPECT_EQ(polyphonic->getVoiceCount(), 2u);
        EXPECT_EQ(polyphonic->getVoiceStealingMode(), stealingBefore);
        EXPECT_FALSE(polyphonic->getRetrigger());
        if (!c.rebuilds)
        {
            EXPECT_EQ(polyphonic->getVoices(), voicesBefore);
        }
    }
}

class ColourCommands : public CommandTest
{
protected:
    // The base constructor has already made root and scene, so box() can be used here. The root
    // group owns both boxes; the references hold as long as no test removes them.
    ColourCommands() : a(box("A", 0, 0)), b(box("B", 200, 0)) {}

    static Trunel::Colour colourOf(const Trunel& module) { return module.getCustomColour(); }
    void expectSkinColour(const Trunel& module)
    {
        EXPECT_FALSE(module.hasCustomColour());
        for (canvas::Body* body : bodiesOf(module))
        {
            // A body has a colour state of its own beside that of the module, so both are checked.
            EXPECT_FALSE(body->usesCustomColour());
            EXPECT_EQ(body->getTopColour(), Skin::instance().getColour(Skin::BodyTop));
        }
    }
    void expectCustomColour(const Trunel& module, float red)
    {
        // A fatal failure leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(module.hasCustomColour());
        EXPECT_FLOAT_EQ(colourOf(module).r, red);
        for (canvas::Body* body : bodiesOf(module))
        {
            EXPECT_TRUE(body->usesCustomColour());
            EXPECT_FLOAT_EQ(body->getTopColour().red, red);
        }
    }

    BoxModule& a;
    BoxModule& b;
};

TEST_F(ColourCommands, ChangeThenUndoShowsTheSkinColourAndLeavesModifiedAlone)
{
    // A starts with a custom colour on both module and body. The undo below does not bring it
    // back: A ends with the skin colour, just like B, which never had one.
    a.setCustomColour(0.2f, 0.2f, 0.2f, 1.0f);
    for (canvas::Body* body : bodiesOf(a))
        body->applyCustomColour(SkinColour{0.2f, 0.2f, 0.2f, 1.0f});
    instance.setModified(false);

    ASSERT_TRUE(history.submit(
        std::make_unique<ChangeColourCommand>(selectionOf({&a, &b}), instance, ByteColour{255, 0, 51}),
        true));
    EXPECT_EQ(history.undoLabel(), "Undo Change trunels colour");
    expectCustomColour(a, 1.0f);
    expectCustomColour(b, 1.0f);
    // Byte channels become fractions of 255: 51 / 255 = 0.2 for blue, and 255 gives the red of 1.0
    // checked above.
    EXPECT_NEAR(colourOf(b).b, 0.2f, 1e-6);
    EXPECT_FALSE(instance.isModified());

    ASSERT_TRUE(history.undo());
    expectSkinColour(a);
    expectSkinColour(b);
    EXPECT_FALSE(instance.isModified());
}

TEST_F(ColourCommands, ResetUndoGivesBackOnlyTheSavedColours)
{
    a.setCustomColour(0.5f, 0.1f, 0.1f, 1.0f);
    // Only A has a colour that can be saved. B is in the selection to show that undo gives no
    // colour to a module that had none.
    ASSERT_TRUE(history.submit(std::make_unique<ResetColourCommand>(selectionOf({&a, &b}), instance), true));
    EXPECT_EQ(history.undoLabel(), "Undo Reset trunels colour");
    expectSkinColour(a);
    ASSERT_TRUE(history.undo());
    expectCustomColour(a, 0.5f);
    expectSkinColour(b);
    // The kept colour survives a redo and its undo.
    ASSERT_TRUE(history.redo());
    ASSERT_TRUE(history.undo());
    expectCustomColour(a, 0.5f);
}

TEST_F(ColourCommands, AModuleWithTwoBodiesChangesBoth)
{
    canvas::Body* first = bodiesOf(a)[0];
    // The body joins the scene that is passed to it, so the pointer need not be kept; bodiesOf
    // finds it from there.
    new canvas::Body(scene.get(), &a, 100.0, 20.0, Vec3f(0, 100, 0), 1);
    ASSERT_EQ(bodiesOf(a).size(), 2u);
    const canvas::ObjectList selection = selectionOf({&a});
    // The list has one id for each body and does not merge them, so the id of A occurs twice.
    EXPECT_EQ(canvas::bodyModuleIds(selection), (std::vector<std::string>{a.getUID(), a.getUID()}));

    ASSERT_TRUE(history.submit(
        std::make_unique<ChangeColourCommand>(selection, instance, ByteColour{0, 255, 0}), true));
    EXPECT_TRUE(first->usesCustomColour());
    EXPECT_TRUE(bodiesOf(a)[1]->usesCustomColour());
}

} // namespace

} // namespace zentor::test
