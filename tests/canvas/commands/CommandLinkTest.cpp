/*
 * Puts link and unlink commands for whole lists of links through the command history, then checks
 * the group's links, the scene's cables, the instance's modified flag and what the history offers
 * next. Tests start from two unlinked modules and hand each command over to the history, which
 * from then on runs its undo and redo. A refused undo must leave the history where it was, so the
 * same entry can still be undone and nothing can be redone.
 */
#include "CommandFixture.h"

#include "canvas/commands/LinkCommands.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

using canvas::LinkBundle;
using canvas::LinkTrunelsBundleCommand;
using canvas::UnlinkTrunelsBundleCommand;

class LinkCommands : public CommandTest
{
protected:
    //   a (out 0, 1) -> b (in 0, 1), all on the root shown on the scene.
    LinkCommands() : a(box("A", 0, 0)), b(box("B", 0, -100)) {}

    TrunelLink link(uint32_t out, uint32_t in) const { return {a.getUID(), out, b.getUID(), in}; }

    bool submitLink(const LinkBundle& links)
    {
        return history.submit(std::make_unique<LinkTrunelsBundleCommand>(*root, links, instance), true);
    }

    BoxModule& a;
    BoxModule& b;
};

TEST_F(LinkCommands, BundleOfExistingLinksFailsAndLeavesNoEntryButMarksModified)
{
    // Linking on the group itself draws no cable, which is why the count below is zero although a
    // link exists. The flag is then cleared so that a true value afterwards comes from the failed
    // command.
    ASSERT_TRUE(root->linkTrunels(link(0, 0), true));
    instance.setModified(false);

    EXPECT_FALSE(submitLink({link(0, 0)}));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_TRUE(instance.isModified());
    EXPECT_EQ(cableCount(), 0u);
}

TEST_F(LinkCommands, PartlyRefusedBundleSucceedsAndUndoRedoActOnTheWholeList)
{
    // Output 7 does not exist: refused on every try.
    const LinkBundle links{link(0, 0), link(7, 1), link(1, 1)};
    ASSERT_TRUE(submitLink(links));
    EXPECT_EQ(root->getLinks().size(), 2u);
    EXPECT_EQ(cableCount(), 2u);
    EXPECT_EQ(history.undoLabel(), "Undo Multi-Link trunels");

    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(root->getLinks().empty());
    EXPECT_EQ(cableCount(), 0u);
    EXPECT_EQ(history.redoLabel(), "Redo Multi-Link trunels");

    // One link made by other means meanwhile: redo still makes the rest.
    ASSERT_TRUE(root->linkTrunels(link(0, 0), true));
    // Link 0 to 0 is already there and 7 to 1 is refused again, so 1 to 1 is the one new link, and
    // that is enough for success. The undo that follows removes 0 to 0 as well, although this redo
    // did not make it.
    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(root->hasLink(link(1, 1)));
    EXPECT_EQ(root->getLinks().size(), 2u);
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(root->getLinks().empty());
}

TEST_F(LinkCommands, EmptyUnlinkIsDoneButItsUndoFailsAndThePositionStays)
{
    EXPECT_EQ(history.undoLabel(), "Undo");
    EXPECT_EQ(history.redoLabel(), "Redo");
    ASSERT_TRUE(
        history.submit(std::make_unique<UnlinkTrunelsBundleCommand>(*root, LinkBundle{}, instance), true));
    EXPECT_EQ(history.undoLabel(), "Undo Multi-Unlink trunels");
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(LinkCommands, UnlinkRemovesLinksAndCablesAndUndoMakesThemAgain)
{
    ASSERT_TRUE(submitLink({link(0, 0), link(1, 1)}));
    // Taken after the linking, so the difference below counts the unlink's refresh alone.
    const int refreshes = canvas.refreshes;
    // Output 7 names no channel: nothing to remove, nothing to make again.
    ASSERT_TRUE(history.submit(
        std::make_unique<UnlinkTrunelsBundleCommand>(*root, LinkBundle{link(0, 0), link(7, 0)}, instance),
        true));
    EXPECT_EQ(root->getLinks().size(), 1u);
    EXPECT_EQ(cableCount(), 1u);
    EXPECT_EQ(canvas.refreshes, refreshes + 1);
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(root->hasLink(link(0, 0)));
    EXPECT_EQ(cableCount(), 2u);
}

TEST_F(LinkCommands, UndoRightAfterASaveRestoresTheSavedState)
{
    struct Case
    {
        bool modifiedBefore;
    };
    // The second pass can link 0 to 0 again because the first pass undid it; a bundle of existing
    // links would fail.
    for (const Case& c : {Case{false}, Case{true}})
    {
        SCOPED_TRACE(c.modifiedBefore);
        instance.setModified(c.modifiedBefore);
        ASSERT_TRUE(submitLink({link(0, 0)}));
        EXPECT_TRUE(instance.isModified());
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(instance.isModified(), c.modifiedBefore);
    }
}

TEST_F(LinkCommands, AfterTheGroupIsDeletedUndoFailsAndThePositionStays)
{
    TrunelGroup& inner = group("Inner");
    BoxModule& c = box("C", 0, 0, &inner);
    BoxModule& d = box("D", 0, 0, &inner);
    ASSERT_TRUE(history.submit(std::make_unique<LinkTrunelsBundleCommand>(
                                   inner, LinkBundle{{c.getUID(), 0, d.getUID(), 0}}, instance),
                               true));
    // The group comes back from removeTrunel and is destroyed here, while the history still holds
    // a command made for it.
    delete root->removeTrunel(inner.getUID(), true, true);

    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

} // namespace

} // namespace zentor::test
