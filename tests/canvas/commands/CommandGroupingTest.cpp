/*
 * Tests the commands that turn a selection into a group, edit the properties and channels of a
 * group, and merge a layout into the shown group. A scripted dialog answers the questions of the
 * commands: a test queues an answer, submits, and the command asks while it runs. link() keeps
 * model and scene in step by adding a cable for a link made in the shown group. Grouping builds
 * modules anew, so the tests look them up by id afterwards, whereas merging a layout moves its
 * modules over and back.
 */
#include "CommandFixture.h"

#include "canvas/commands/EditGroupCommand.h"
#include "canvas/commands/GroupProperties.h"
#include "canvas/commands/GroupSelectionCommand.h"
#include "canvas/commands/LoginName.h"
#include "canvas/commands/MergeGroupCommand.h"
#include "canvas/commands/SelectionDocument.h"
#include "model/module/ChannelEntry.h"

#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <deque>

#include <pwd.h>
#include <unistd.h>

namespace zentor::test
{

namespace
{

using canvas::EditGroupCommand;
using canvas::GroupProperties;
using canvas::GroupSelectionCommand;
using canvas::MergeGroupCommand;

// The dialog's answers, scripted: each question takes the next answer; an
// answer changes the offered values or declines. Records what it was offered.
class ScriptedGroupProperties : public canvas::GroupPropertiesPort
{
public:
    using Answer = std::function<bool(GroupProperties&)>;
    // The port is shared by the whole process. It is registered for the lifetime of this object
    // and taken back in the destructor, so that no command asks a dialog that has gone.
    ScriptedGroupProperties() { canvas::setGroupPropertiesPort(this); }
    ~ScriptedGroupProperties() override { canvas::setGroupPropertiesPort(nullptr); }
    bool ask(TrunelGroup&, GroupProperties& values) override
    {
        // Stored before the answer runs, so offered holds the values as the command proposed them,
        // without the changes of the script.
        offered.push_back(values);
        // A question for which no answer was queued counts as a cancel.
        if (answers.empty())
            return false;
        // Copied and removed from the queue before it is called, so each answer serves one
        // question and may itself queue another.
        Answer answer = answers.front();
        answers.pop_front();
        return answer(values);
    }
    void answer(Answer next) { answers.push_back(std::move(next)); }
    void cancel()
    {
        answer([](GroupProperties&) { return false; });
    }
    // OK with these channel counts (samples in, samples out, MIDI in, MIDI out).
    void counts(int32_t samplesIn, int32_t samplesOut, int32_t midiIn, int32_t midiOut)
    {
        // The counts are captured by value, because the answer runs only after this function has
        // returned.
        answer(
            [=](GroupProperties& values)
            {
                values.channelCounts = {samplesIn, samplesOut, midiIn, midiOut, 0, 0, 0, 0};
                return true;
            });
    }

    std::vector<GroupProperties> offered;

private:
    std::deque<Answer> answers;
};

std::string passwordName()
{
    // getpwuid returns null when the user has no entry, and otherwise a pointer to storage that
    // later calls may overwrite, hence the copy into a string.
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "";
}

class GroupingCommands : public CommandTest
{
protected:
    // Runs before the members of this class and of the base are destroyed, so the commands go
    // while dialog, scene and instance still exist.
    ~GroupingCommands() override { history.clear(); }

    void link(TrunelGroup& in, const TrunelLink& made)
    {
        // A failed link returns here, so no cable is drawn for a link that the model does not
        // have.
        ASSERT_TRUE(in.linkTrunels(made, true));
        if (scene->getGroup() == &in)
            new canvas::Cable(scene.get(), made);
    }
    bool submitGroup(const canvas::ObjectList& selection,
                     const canvas::SelectionWriter& writer = canvas::writeSelectionDocument,
                     GroupSelectionCommand** made = nullptr)
    {
        auto command = std::make_unique<GroupSelectionCommand>(*root, selection, instance,
                                                               Geometry{200, 100, 0, 0}, writer);
        // After the move the command belongs to the history, so the pointer handed out is good
        // only as long as the command stays there.
        if (made)
            *made = command.get();
        return history.submit(std::move(command), true);
    }
    // The root's only child group.
    TrunelGroup* madeGroup() const
    {
        for (const auto& [id, child] : root->getChildren())
            if (auto* group = dynamic_cast<TrunelGroup*>(child))
                return group;
        // Null tells that no group was made; several tests check for exactly this after a refused
        // command.
        return nullptr;
    }

    ScriptedGroupProperties dialog;
};

TEST_F(GroupingCommands, GroupingTwoLinkedModulesKeepsTheirLinkInsideDropsTheOuterOneAndUndoBringsAllBack)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& b = box("B", 0, -100);
    BoxModule& c = box("C", -100, 0);
    const std::string idA = a.getUID(), idB = b.getUID(), idC = c.getUID();
    // ab connects the two modules to be grouped and so moves inside with them. ca comes from C,
    // which is not selected, so it would cross the border of the group and is dropped.
    const TrunelLink ab{idA, 0, idB, 0}, ca{idC, 1, idA, 1};
    link(*root, ab);
    link(*root, ca);
    dialog.answer(
        [](GroupProperties& values)
        {
            values.channelCounts = {2, 1, 0, 0, 0, 0, 0, 0};
            values.name = "Pair";
            return true;
        });

    GroupSelectionCommand* command = nullptr;
    ASSERT_TRUE(submitGroup(selectionOf({&a, &b}), canvas::writeSelectionDocument, &command));
    // Gives the instance an idle turn, so the checks below see the state after any deferred work.
    instance.OnIdle(0);
    TrunelGroup* group = madeGroup();
    ASSERT_NE(group, nullptr);
    // Kept as a string, because the undo removes the group object; the redo has to make a group
    // with this same id.
    const std::string groupId = group->getUID();
    EXPECT_EQ(groupId, command->getNewGroupId());
    EXPECT_EQ(group->getName(), "Pair");
    EXPECT_EQ(group->getChannelList(ChannelDirectionInput).size(), 2u);
    // C and the new group remain in root, while A and B are now inside the group.
    EXPECT_EQ(root->getChildren().size(), 2u);
    EXPECT_EQ(group->getChildren().size(), 2u);
    ASSERT_EQ(group->getLinks().size(), 1u);
    const TrunelLink inside = group->getLinks().front();
    EXPECT_EQ(group->findTrunel(inside.sourceId)->getName(), "A");
    EXPECT_EQ(group->findTrunel(inside.destinationId)->getName(), "B");
    EXPECT_TRUE(root->getLinks().empty());
    EXPECT_EQ(cableCount(), 0u);
    EXPECT_EQ(bodiesOf(*group).size(), 1u);
    // 200 is the x of the Geometry that submitGroup passes to the command.
    EXPECT_EQ(group->getGeometry(0).x, 200.0f);
    ASSERT_EQ(dialog.offered.size(), 1u);
    EXPECT_EQ(dialog.offered[0].author, canvas::loginName());

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(Trunel::findTrunelById(groupId), nullptr);
    ASSERT_NE(root->findTrunel(idA), nullptr);
    ASSERT_NE(root->findTrunel(idB), nullptr);
    EXPECT_TRUE(root->hasLink(ab));
    EXPECT_TRUE(root->hasLink(ca));
    // Both cables are back, also the one for ca, which the grouping had dropped.
    EXPECT_EQ(cableCount(), 2u);
    EXPECT_EQ(bodiesOf(*root->findTrunel(idA)).size(), 1u);

    ASSERT_TRUE(history.redo());
    ASSERT_NE(madeGroup(), nullptr);
    EXPECT_EQ(madeGroup()->getUID(), groupId);
    EXPECT_EQ(madeGroup()->getChildren().size(), 2u);
    EXPECT_EQ(madeGroup()->getLinks().size(), 1u);
    // Still a single question: the redo works with the first answer and does not open the dialog
    // again.
    EXPECT_EQ(dialog.offered.size(), 1u);
}

// A parameter link from a module outside into a grouped one, and one back
// out: both stay through the grouping, its undo and its redo.
TEST_F(GroupingCommands, ParameterLinksBetweenTheGroupedModulesAndTheOthersStay)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& outside = box("Outside", -100, 0);
    BoxModule& listener = box("Listener", 100, 0);
    ParameterPool& pool = ParameterPool::instance();
    ASSERT_TRUE(pool.linkParameters(outside.getParameter(0), a.getParameter(0), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(a.getParameter(0), listener.getParameter(0), nullptr, true));
    const std::string idA = a.getUID();
    const auto kept = [&]
    {
        // Looked up afresh on each call: grouping, undo and redo may replace the object, but its
        // id stays the same. The two modules outside are not touched, so their references remain
        // usable.
        Trunel* grouped = Trunel::findTrunelById(idA);
        size_t found = 0;
        for (const ParameterLinkPair& pair : pool.getLinks())
            found +=
                grouped &&
                ((pair.producer == outside.getParameter(0) && pair.listener == grouped->getParameter(0)) ||
                 (pair.producer == grouped->getParameter(0) && pair.listener == listener.getParameter(0)));
        // Both directions must be there and nothing else; the size check catches a stale or extra
        // link that the loop does not count. If the module is not found, found stays 0 and the
        // result is false.
        return found == 2 && pool.getLinks().size() == 2;
    };
    dialog.answer(
        [](GroupProperties& values)
        {
            values.name = "One";
            return true;
        });
    ASSERT_TRUE(submitGroup(selectionOf({&a})));
    instance.OnIdle(0);
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links";
    ASSERT_TRUE(history.undo());
    instance.OnIdle(0);
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links after the undo";
    ASSERT_TRUE(history.redo());
    instance.OnIdle(0);
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links after the redo";
}

TEST_F(GroupingCommands, ADeclinedDialogLeavesModulesLinksAndHistoryAsTheyWere)
{
    BoxModule& a = box("A");
    BoxModule& b = box("B", 0, -100);
    const TrunelLink ab{a.getUID(), 0, b.getUID(), 0};
    link(*root, ab);
    instance.setModified(false);
    dialog.cancel();

    EXPECT_FALSE(submitGroup(selectionOf({&a, &b})));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(root->getChildren().size(), 2u);
    EXPECT_EQ(madeGroup(), nullptr);
    EXPECT_TRUE(root->hasLink(ab));
    EXPECT_EQ(cableCount(), 1u);
    // The flag was cleared just before, so it is the declined command that set it, although the
    // history stays empty.
    EXPECT_TRUE(instance.isModified());
}

TEST_F(GroupingCommands, GroupingThatCannotBuildEveryModuleRemovesNothing)
{
    struct Case
    {
        const char* name;
        bool writesNothing;
        bool factoryRefuses;
    };
    // The first case uses a writer that returns an empty document. The second makes B an online
    // box and declares the instance offline, so the factory will not build B again.
    const Case cases[] = {
        {"no document", true, false},
        {"a type the factory refuses", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoxModule& a = box("A");
        BoxModule& b = box("B", 0, -100, nullptr, c.factoryRefuses ? kOnlineBoxType : kBoxType);
        const TrunelLink ab{a.getUID(), 0, b.getUID(), 0};
        link(*root, ab);
        dialog.counts(0, 0, 0, 0);
        const auto nothing = [](const std::vector<std::string>&, const canvas::LinkBundle&)
        { return std::string(); };

        // Set only around the submit: B is already made and initialised by then, so the refusal
        // can only concern the attempt of the command to build it anew.
        environment.offline = c.factoryRefuses;
        EXPECT_FALSE(submitGroup(selectionOf({&a, &b}), c.writesNothing ? canvas::SelectionWriter(nothing)
                                                                        : canvas::writeSelectionDocument));
        environment.offline = false;
        EXPECT_EQ(history.size(), 0u);
        EXPECT_EQ(madeGroup(), nullptr);
        // Comparing addresses shows that the original objects stayed, which a comparison of ids
        // could not tell from a rebuild.
        EXPECT_EQ(root->findTrunel(a.getUID()), &a);
        EXPECT_EQ(root->findTrunel(b.getUID()), &b);
        EXPECT_TRUE(root->hasLink(ab));
        EXPECT_EQ(bodiesOf(b).size(), 1u);
        EXPECT_EQ(cableCount(), 1u);

        // The boxes of this case are still in root and would upset the counts of the next one. The
        // scene is reset first, since its bodies refer to the modules deleted after it.
        scene->reset(root);
        delete root->removeTrunel(a.getUID(), true, true);
        delete root->removeTrunel(b.getUID(), true, true);
    }
}

TEST(LoginName, IsThePasswordEntryOfTheEffectiveUser)
{
    // passwordName reads the entry on its own, so the expected value does not depend on the
    // function under test.
    EXPECT_EQ(canvas::loginName(), passwordName());
}

// A group inside the root with one sample input linked from X.
class EditGroup : public GroupingCommands
{
protected:
    EditGroup() : edited(group("E")), x(box("X", -100, 0))
    {
        // One sample input and one MIDI input. Positions run through all kinds, samples first, so
        // Left is at 0 and Notes at 1.
        edited.setChannels(1, 0, 1, 0, 0, 0, 0, 0);
        edited.setChannelName(ChannelDirectionInput, 0, "Left");
        edited.setChannelName(ChannelDirectionInput, 1, "Notes");
        inner = &box("Inner", 0, 0, &edited);
        fromX = {x.getUID(), 0, edited.getUID(), 0};
        link(*root, fromX);
        // Seen from inside, the input of a group is a source, so edited stands first here while it
        // is the destination in fromX. link() draws no cable for this one, as the scene shows
        // root.
        throughInput = {edited.getUID(), 0, inner->getUID(), 1};
        link(edited, throughInput);
    }
    bool submitEdit(TrunelGroup& group)
    {
        return history.submit(std::make_unique<EditGroupCommand>(group, instance), true);
    }
    std::string inputName(int32_t position) const
    {
        // at() throws for a position past the end, so a missing channel makes the test fail
        // instead of reading outside the list.
        return edited.getChannelList(ChannelDirectionInput).at(position).name;
    }

    TrunelGroup& edited;
    BoxModule& x;
    BoxModule* inner = nullptr;
    TrunelLink fromX;
    TrunelLink throughInput;
};

TEST_F(EditGroup, LinksFollowTheirChannelByKindAndOrdinalAndNamesStay)
{
    struct Case
    {
        const char* name;
        int32_t samplesIn;
        int32_t midiIn;
        bool linksKept;
    };
    // With two sample inputs Left stays at position 0 and both links hold. With none, the channel
    // that both links use is gone, and they go with it until the undo.
    const Case cases[] = {
        {"two samples and one MIDI", 2, 1, true},
        {"zero samples", 0, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dialog.counts(c.samplesIn, 0, c.midiIn, 0);
        ASSERT_TRUE(submitEdit(edited));
        EXPECT_EQ(edited.getChannelList(ChannelDirectionInput).size(), size_t(c.samplesIn + c.midiIn));
        EXPECT_EQ(root->hasLink(fromX), c.linksKept);
        EXPECT_EQ(edited.hasLink(throughInput), c.linksKept);
        if (c.samplesIn > 0)
        {
            EXPECT_EQ(inputName(0), "Left");
        }
        // Notes comes right after the samples, so its position equals their number: 2 in the first
        // case, 0 in the second.
        EXPECT_EQ(inputName(c.samplesIn), "Notes");

        ASSERT_TRUE(history.undo());
        EXPECT_EQ(edited.getChannelList(ChannelDirectionInput).size(), 2u);
        EXPECT_TRUE(root->hasLink(fromX));
        EXPECT_TRUE(edited.hasLink(throughInput));
        EXPECT_EQ(inputName(0), "Left");
        EXPECT_EQ(inputName(1), "Notes");
        // The undo has already restored the two inputs; clearing also drops the entry that could
        // be redone, so the next case starts from an empty history.
        history.clear();
    }
}

TEST_F(EditGroup, ALinkToTheFirstMIDIInputMovesWithItWhenASampleInputIsAdded)
{
    TrunelGroup& notes = group("Notes source");
    notes.setChannels(0, 0, 0, 1, 0, 0, 0, 0);
    // Position 1 of the edited group is Notes, its first MIDI input.
    const TrunelLink toMidi{notes.getUID(), 0, edited.getUID(), 1};
    link(*root, toMidi);
    dialog.counts(2, 0, 1, 0);

    ASSERT_TRUE(submitEdit(edited));
    EXPECT_FALSE(root->hasLink(toMidi));
    // The added sample input pushes Notes from position 1 to 2. The link follows the channel and
    // not the number, so its destination becomes 2, while the link to Left stays at 0.
    EXPECT_TRUE(root->hasLink({notes.getUID(), 0, edited.getUID(), 2}));
    EXPECT_TRUE(root->hasLink(fromX));
    // shownGroups has no entry until something calls setGroup, so this also relies on the edit
    // having shown a group.
    EXPECT_EQ(canvas.shownGroups.back(), root);

    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(root->hasLink(toMidi));
    EXPECT_FALSE(root->hasLink({notes.getUID(), 0, edited.getUID(), 2}));
}

TEST_F(EditGroup, TheTopLevelGroupChangesOnlyAuthorNameDisplayPathAndVersion)
{
    dialog.answer(
        [](GroupProperties& values)
        {
            // The answer asks for channels too, but the top-level group does not take them over:
            // both of its channel lists are expected to be empty.
            values.channelCounts = {3, 3, 1, 1, 0, 0, 0, 0};
            values.author = "someone";
            values.name = "Renamed";
            values.displayPath = "Mine\tGroups";
            values.versionMajor = 2;
            values.versionMinor = 5;
            return true;
        });
    ASSERT_TRUE(submitEdit(*root));
    instance.OnIdle(0);
    EXPECT_EQ(root->getAuthor(), "someone");
    EXPECT_EQ(root->getName(), "Renamed");
    EXPECT_EQ(root->getDisplayPath(), "Mine\tGroups");
    uint16_t major = 0, minor = 0;
    root->getVersion(major, minor);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 5);
    EXPECT_TRUE(root->getChannelList(ChannelDirectionInput).empty());
    EXPECT_TRUE(root->getChannelList(ChannelDirectionOutput).empty());
    EXPECT_TRUE(root->hasLink(fromX));

    ASSERT_TRUE(history.undo());
    instance.OnIdle(0);
    EXPECT_EQ(root->getName(), "Root");
    EXPECT_EQ(root->getAuthor(), "");
}

TEST_F(EditGroup, ADeclinedDialogChangesNothing)
{
    dialog.cancel();
    EXPECT_FALSE(submitEdit(edited));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(edited.getChannelList(ChannelDirectionInput).size(), 2u);
    EXPECT_TRUE(root->hasLink(fromX));
}

TEST_F(EditGroup, AGroupDeletedWhileTheDialogIsOpenIsLeftAlone)
{
    // Copied beforehand, because edited refers to a deleted group once the answer has run.
    const std::string id = edited.getUID();
    dialog.answer(
        [&](GroupProperties& values)
        {
            // An instance event inside the dialog's loop deletes the group.
            canvas::removeFromGroup(&canvas, *root, {id}, {fromX});
            values.name = "Renamed";
            values.channelCounts = {2, 0, 1, 0, 0, 0, 0, 0};
            return true;
        });
    // The answer itself is an OK, so the refusal does not come from a cancel: the command has to
    // notice after the dialog that its group has gone.
    EXPECT_FALSE(submitEdit(edited));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(Trunel::findTrunelById(id), nullptr);
}

class InsertLayout : public GroupingCommands
{
protected:
    // Three linked boxes in a layout group of no parent.
    InsertLayout() : layout(std::make_unique<TrunelGroup>())
    {
        // There is no parent to take the DSP info from, so the one of the instance is used.
        layout->init(&instance, instance.getDSPInfo());
        layoutId = layout->getUID();
        const Vec3f places[] = {{10, 20, 0}, {110, 20, 0}, {210, -40, 0}};
        // The scene shows root and not the layout, so box() makes no bodies here; those seen after
        // the merge come from the command.
        for (const Vec3f& at : places)
            ids.push_back(box("L", at.x, at.y, layout.get()).getUID());
        // A chain: the first box feeds the second through channel 0, and the second feeds the
        // third through channel 1.
        links = {{ids[0], 0, ids[1], 0}, {ids[1], 1, ids[2], 1}};
        for (const TrunelLink& made : links)
            EXPECT_TRUE(layout->linkTrunels(made, true));
    }

    std::unique_ptr<TrunelGroup> layout;
    std::string layoutId;
    std::vector<std::string> ids;
    std::vector<TrunelLink> links;
};

TEST_F(InsertLayout, ModulesAppearSelectedAtTheirPlacesWithTheirLinksAndUndoMovesThemBack)
{
    // Taken before the move. The command then owns the layout and keeps it even while it is empty,
    // so this pointer stays good until the history is cleared.
    TrunelGroup* held = layout.get();
    ASSERT_TRUE(history.submit(std::make_unique<MergeGroupCommand>(std::move(layout), instance), true));
    EXPECT_EQ(history.undoLabel(), "Undo Insert Layout");
    EXPECT_TRUE(held->getChildren().empty());
    // The x values of the places in the fixture; a merge keeps them unchanged.
    const float xs[] = {10, 110, 210};
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Trunel* module = root->findTrunel(ids[i]);
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(bodiesOf(*module).size(), 1u);
        EXPECT_EQ(bodiesOf(*module)[0]->getPosition().x, xs[i]);
        EXPECT_TRUE(bodiesOf(*module)[0]->isSelected());
    }
    for (const TrunelLink& made : links)
    {
        EXPECT_TRUE(root->hasLink(made));
        ASSERT_NE(scene->findCableForLink(made), nullptr);
        EXPECT_TRUE(scene->findCableForLink(made)->isSelected());
    }

    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_TRUE(root->getLinks().empty());
    EXPECT_TRUE(scene->getChildren().empty());
    EXPECT_EQ(held->getChildren().size(), 3u);
    for (const TrunelLink& made : links)
        EXPECT_TRUE(held->hasLink(made));

    // Destroys the command and with it the layout. After the undo the layout holds the three
    // modules again, so they go too, as the lookup of ids[0] shows.
    history.clear();
    EXPECT_EQ(Trunel::findTrunelById(layoutId), nullptr);
    EXPECT_EQ(Trunel::findTrunelById(ids[0]), nullptr);
}

} // namespace

} // namespace zentor::test
