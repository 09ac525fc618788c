/*
 * Checks copy, cut, delete and paste, partly as edit menu actions and partly as commands submitted
 * straight to the history. They share a memory clipboard, installed for the canvas by the fixture,
 * and a paste count that the menu actions read and write through two callbacks. A paste from the
 * menu is shifted by ten units per count in x and y: a copy sets the count to 1 and a cut sets it
 * to 0, so cut modules return to their old place. Modules are followed by id, because cut, undo
 * and paste replace the objects.
 */
#include "CommandFixture.h"

#include "canvas/commands/Clipboard.h"
#include "canvas/commands/ClipboardEditMenu.h"
#include "canvas/commands/CutSelectionCommand.h"
#include "canvas/commands/PasteSelectionCommand.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zentor::test
{

namespace
{

using canvas::ClipboardEdit;
using canvas::CutSelectionCommand;
using canvas::PasteSelectionCommand;

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Going on one character after each match counts overlapping ones too: "aa" is found twice in
    // "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class ClipboardCommands : public CommandTest
{
protected:
    ClipboardCommands() { canvas::setClipboard(&clipboard); }
    ~ClipboardCommands() override
    {
        // The history belongs to the base fixture and would outlive the clipboard and the paste
        // count, which its commands can still refer to, so it is emptied while both exist.
        history.clear();
        // The installed pointer must not be left on a clipboard that is about to be destroyed.
        canvas::setClipboard(nullptr);
    }

    bool edit(ClipboardEdit what)
    {
        // The count is passed as a getter and a setter rather than as a value, so a command can
        // ask for it again later, as the redo of a paste does.
        const bool done = canvas::runClipboardEdit(
            what, instance, history, {[this] { return pasteCount; }, [this](int n) { pasteCount = n; }});
        // One idle pass runs before the tests look at the result; `done` was taken before it and
        // reports the edit alone.
        instance.OnIdle(0);
        return done;
    }
    // Exactly these modules' bodies and these links' cables are selected.
    void select(std::initializer_list<const Trunel*> modules, std::initializer_list<TrunelLink> links = {})
    {
        // What an earlier step selected, such as freshly pasted boxes, has to be dropped first, or
        // it would be copied along.
        canvas::unselectAll(*scene);
        for (canvas::GLObject* object : selectionOf(modules))
            object->setSelected(true);
        // The cable must have been drawn already: the lookup gives null for a link without one.
        for (const TrunelLink& link : links)
            scene->findCableForLink(link)->setSelected(true);
    }
    // Links the group and draws the cable.
    void link(const TrunelLink& made)
    {
        // If linking fails, this returns before a cable is drawn for a link that doesn't exist.
        ASSERT_TRUE(root->linkTrunels(made, true));
        new canvas::Cable(scene.get(), made);
    }
    // The writer can be replaced so that a test decides what document the command gets.
    bool submitCut(const canvas::ObjectList& selection, int32_t mode,
                   const canvas::SelectionWriter& writer = canvas::writeSelectionDocument)
    {
        return history.submit(
            std::make_unique<CutSelectionCommand>(*root, selection, instance, mode, "Cut", writer), true);
    }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        root->getTrunelIds(out);
        return out;
    }
    // The root's modules that are not among the ids.
    std::vector<Trunel*> addedSince(const std::vector<std::string>& before) const
    {
        // Compares id texts, so a list taken earlier stays usable after its modules have been
        // removed.
        std::vector<Trunel*> added;
        for (const std::string& id : ids())
            if (std::find(before.begin(), before.end(), id) == before.end())
                added.push_back(root->findTrunel(id));
        return added;
    }
    // Gives the first module with that name, or null, which callers have to check.
    Trunel* named(const std::vector<Trunel*>& modules, const std::string& name) const
    {
        for (Trunel* module : modules)
            if (module->getName() == name)
                return module;
        return nullptr;
    }
    // Reads the module's own record, not its box; tests that care about the box check it
    // separately.
    static Vec3f place(Trunel& module) { return {module.getGeometry(0).x, module.getGeometry(0).y, 0}; }

    canvas::MemoryClipboard clipboard;
    int pasteCount = 0;
};

TEST_F(ClipboardCommands, CopyThenTwoEditMenuPastesAreOffsetByTenAndTwentyWithNewIdsAndTheirLink)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& b = box("B", 50, -100);
    const TrunelLink ab{a.getUID(), 0, b.getUID(), 1};
    link(ab);
    select({&a, &b}, {ab});

    ASSERT_TRUE(edit(ClipboardEdit::Copy));
    EXPECT_EQ(pasteCount, 1);
    // Starts with the originals' ids and collects the new ones, so an insert fails when a paste
    // reuses an id of either the originals or the paste before.
    std::set<std::string> seen{a.getUID(), b.getUID()};
    for (float offset : {10.0f, 20.0f})
    {
        const std::vector<std::string> before = ids();
        ASSERT_TRUE(edit(ClipboardEdit::Paste));
        const std::vector<Trunel*> added = addedSince(before);
        ASSERT_EQ(added.size(), 2u);
        Trunel* newA = named(added, "A");
        Trunel* newB = named(added, "B");
        ASSERT_TRUE(newA && newB);
        EXPECT_TRUE(seen.insert(newA->getUID()).second);
        EXPECT_TRUE(seen.insert(newB->getUID()).second);
        EXPECT_EQ(place(*newA), Vec3f(offset, offset, 0));
        EXPECT_EQ(place(*newB), Vec3f(50 + offset, -100 + offset, 0));
        ASSERT_EQ(bodiesOf(*newA).size(), 1u);
        EXPECT_EQ(bodiesOf(*newA)[0]->getPosition().x, offset);
        // The paste moves the selection from the originals to the new boxes and their cable.
        EXPECT_TRUE(bodiesOf(*newA)[0]->isSelected());
        EXPECT_FALSE(bodiesOf(a)[0]->isSelected());
        const TrunelLink copied{newA->getUID(), 0, newB->getUID(), 1};
        EXPECT_TRUE(root->hasLink(copied));
        ASSERT_NE(scene->findCableForLink(copied), nullptr);
        EXPECT_TRUE(scene->findCableForLink(copied)->isSelected());
    }
    // The copy set 1 and each of the two pastes added one.
    EXPECT_EQ(pasteCount, 3);
    EXPECT_EQ(history.undoLabel(), "Undo Paste Selection");
}

TEST_F(ClipboardCommands, CopyPasteCopiesOutsideTheHistoryAndPastesTenAwayAsOneStep)
{
    BoxModule& a = box("A", 0, 0);
    select({&a});
    // A leftover count of 5 would put the copy at 50; it lands at 10 because the copying half
    // starts the count afresh.
    pasteCount = 5;
    const std::vector<std::string> before = ids();
    ASSERT_TRUE(edit(ClipboardEdit::CopyPaste));
    EXPECT_TRUE(clipboard.hasText());
    const std::vector<Trunel*> added = addedSince(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->getName(), "A");
    EXPECT_EQ(place(*added[0]), Vec3f(10, 10, 0));
    EXPECT_TRUE(bodiesOf(*added[0])[0]->isSelected());
    // Stays at 1, whereas a separate copy and paste would have left 2.
    EXPECT_EQ(pasteCount, 1);
    // Only the paste is in the history; its undo keeps the clipboard.
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.undoLabel(), "Undo Paste Selection");
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(ids(), before);
    EXPECT_TRUE(clipboard.hasText());
}

TEST_F(ClipboardCommands, CutOfTwoModulesLinkedToAThirdPastesThemBackWithTheirIdsPlaceAndLinks)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& b = box("B", 40, 40);
    BoxModule& c = box("C", -80, 0);
    // Copied as text, since the cut deletes the modules that `a` and `b` refer to.
    const std::string idA = a.getUID(), idB = b.getUID();
    // Two links cross the edge of the selection, one into A and one out of B, and the third lies
    // inside it. The paste has to restore all three.
    const std::vector<TrunelLink> links = {
        {c.getUID(), 0, idA, 0}, {idB, 1, c.getUID(), 1}, {idA, 0, idB, 0}};
    for (const TrunelLink& made : links)
        link(made);
    select({&a, &b});

    ASSERT_TRUE(edit(ClipboardEdit::Cut));
    // With a count of 0 the paste below isn't shifted.
    EXPECT_EQ(pasteCount, 0);
    EXPECT_EQ(root->findTrunel(idA), nullptr);
    EXPECT_EQ(root->findTrunel(idB), nullptr);
    EXPECT_TRUE(root->getLinks().empty());
    EXPECT_EQ(cableCount(), 0u);
    EXPECT_EQ(bodiesOf(c).size(), 1u);

    ASSERT_TRUE(edit(ClipboardEdit::Paste));
    // Unlike modules pasted from a copy, these get their old ids back; the links to C, which name
    // those ids, depend on it.
    Trunel* backA = root->findTrunel(idA);
    Trunel* backB = root->findTrunel(idB);
    ASSERT_TRUE(backA && backB);
    EXPECT_EQ(place(*backA), Vec3f(0, 0, 0));
    EXPECT_EQ(place(*backB), Vec3f(40, 40, 0));
    for (const TrunelLink& made : links)
    {
        EXPECT_TRUE(root->hasLink(made));
        EXPECT_NE(scene->findCableForLink(made), nullptr);
    }
    // Exactly three, so no link was drawn twice.
    EXPECT_EQ(cableCount(), 3u);
}

TEST_F(ClipboardCommands, UndoOfCutRebuildsModulesLinksAndBoxesAndRedoRemovesThemAgain)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& c = box("C", -80, 0);
    const std::string idA = a.getUID();
    const TrunelLink ca{c.getUID(), 0, idA, 1};
    link(ca);
    // A value set by hand shows that the undo rebuilds the module with its state and not just with
    // its defaults.
    a.setParameterDouble(a.getParameter(0), 7.5);
    ASSERT_TRUE(submitCut(selectionOf({&a}), CutSelectionCommand::Cut));
    ASSERT_EQ(root->findTrunel(idA), nullptr);

    ASSERT_TRUE(history.undo());
    Trunel* back = root->findTrunel(idA);
    ASSERT_NE(back, nullptr);
    double level = 0.0;
    ASSERT_TRUE(back->getParameter(0)->getValue(level));
    EXPECT_DOUBLE_EQ(level, 7.5);
    EXPECT_TRUE(root->hasLink(ca));
    EXPECT_EQ(bodiesOf(*back).size(), 1u);
    EXPECT_NE(scene->findCableForLink(ca), nullptr);

    ASSERT_TRUE(history.redo());
    EXPECT_EQ(root->findTrunel(idA), nullptr);
    EXPECT_FALSE(root->hasLink(ca));
    EXPECT_EQ(cableCount(), 0u);
}

TEST_F(ClipboardCommands, PasteAtAPointPutsTheAnchorThereAndKeepsTheOthersOffsets)
{
    // Ids in visiting order P1, P2, P3 at (0, 0), (10, 10), (-10, -10): only
    // P1 is both further left and higher than the start, so it is the anchor.
    const std::pair<const char*, Vec3f> made[] = {
        {"P1", {0, 0, 0}}, {"P2", {10, 10, 0}}, {"P3", {-10, -10, 0}}};
    canvas::ObjectList selection;
    for (const auto& [id, at] : made)
    {
        BoxModule* module = looseBox(id, at.x, at.y);
        module->setUID(id);
        ASSERT_TRUE(module->init(&instance, root->getDSPInfo()));
        ASSERT_TRUE(root->addTrunel(module));
        selection.push_back(canvas::createTrunelBodies(scene.get(), module, 100.0, 20.0, at));
    }
    ASSERT_TRUE(submitCut(selection, CutSelectionCommand::Cut));

    auto paste = std::make_unique<PasteSelectionCommand>(*root, instance);
    // A given position replaces the shift by paste count. The anchor P1 moves from (0, 0) to (100,
    // 50), and adding the same (100, 50) takes P2 from (10, 10) to (110, 60) and P3 from (-10,
    // -10) to (90, 40).
    paste->setPosition(100, 50);
    ASSERT_TRUE(history.submit(std::move(paste), true));
    const Vec3f expected[] = {{100, 50, 0}, {110, 60, 0}, {90, 40, 0}};
    for (size_t i = 0; i < 3; ++i)
    {
        Trunel* module = root->findTrunel(made[i].first);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(place(*module), expected[i]) << made[i].first;
        EXPECT_EQ(bodiesOf(*module)[0]->getPosition(), expected[i]) << made[i].first;
    }
}

TEST_F(ClipboardCommands, CutAndCopyReplaceTheClipboardAndTheirUndoEmptiesItWhileDeleteLeavesItAlone)
{
    struct Case
    {
        int32_t mode;
        bool documentAfterDo;
        bool emptyAfterUndo;
    };
    const Case cases[] = {
        {CutSelectionCommand::Cut, true, true},
        {CutSelectionCommand::Copy, true, true},
        {CutSelectionCommand::Delete, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        BoxModule& a = box("A");
        // Foreign text beforehand tells a clipboard that was replaced from one that was left
        // alone.
        clipboard.setText("another program's text");
        ASSERT_TRUE(submitCut(selectionOf({&a}), c.mode));
        std::string held;
        ASSERT_TRUE(clipboard.getText(held));
        // For a delete the foreign text must still be there, so no selection document is found.
        EXPECT_EQ(held.find("<TrunelSelection") != std::string::npos, c.documentAfterDo);
        // Kept as it was: the undo empties the clipboard whatever it holds by then.
        clipboard.setText("put there since");
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(!clipboard.hasText(), c.emptyAfterUndo);
        // The next row starts with an empty history.
        history.clear();
    }
}

TEST_F(ClipboardCommands, CopyLeavesOutAnUnselectedCableAndTakesASelectedOne)
{
    BoxModule& a = box("A");
    BoxModule& b = box("B", 0, -100);
    const TrunelLink ab{a.getUID(), 0, b.getUID(), 0};
    link(ab);
    // The start of a link element with A as its producer, enough to count this link in a document.
    const std::string linkElement = "<Link producerId=\"" + a.getUID() + "\"";

    // These commands are built but not submitted: the document and the links are already there
    // after construction.
    CutSelectionCommand modulesOnly(*root, selectionOf({&a, &b}), instance, CutSelectionCommand::Copy,
                                    "Copy");
    EXPECT_EQ(occurrences(modulesOnly.getDocument(), linkElement), 0u);
    EXPECT_TRUE(modulesOnly.getLinks().empty());

    canvas::ObjectList withCable = selectionOf({&a, &b});
    withCable.push_back(scene->findCableForLink(ab));
    CutSelectionCommand both(*root, withCable, instance, CutSelectionCommand::Copy, "Copy");
    EXPECT_EQ(occurrences(both.getDocument(), linkElement), 1u);

    // A cut takes every link of its modules, selected or not.
    CutSelectionCommand cut(*root, selectionOf({&a}), instance, CutSelectionCommand::Cut, "Cut");
    // Neither the cable nor B is selected, yet the cut has to record the link, as it disappears
    // along with A.
    EXPECT_EQ(cut.getLinks(), canvas::LinkBundle{ab});
}

TEST_F(ClipboardCommands, AModuleDrawnByTwoBoxesBothSelectedIsCutOnce)
{
    BoxModule& duplex = box("Duplex", 0, 0, nullptr, "com.zentor.test.AudioDuplex");
    const std::string id = duplex.getUID();
    ASSERT_EQ(bodiesOf(duplex).size(), 2u);
    const canvas::ObjectList selection = selectionOf({&duplex});
    // One module, two selected boxes: the command must collapse them to one id, or the module
    // would be written twice.
    ASSERT_EQ(selection.size(), 2u);

    auto command =
        std::make_unique<CutSelectionCommand>(*root, selection, instance, CutSelectionCommand::Cut, "Cut");
    EXPECT_EQ(command->getTrunelIds(), std::vector<std::string>{id});
    EXPECT_EQ(occurrences(command->getDocument(), "<Trunel id=\"" + id + "\""), 1u);
    ASSERT_TRUE(history.submit(std::move(command), true));
    EXPECT_EQ(root->findTrunel(id), nullptr);
    // Both boxes go with the module, not only the first.
    EXPECT_EQ(scene->getChildren().size(), 0u);
}

TEST_F(ClipboardCommands, PasteWithoutADocumentLeavesNoEntry)
{
    ScriptedPrompt prompt;
    struct Case
    {
        const char* name;
        bool holding;
        std::string text;
        // A clipboard with no text or an empty one fails silently; text that is not a selection
        // document brings up an error.
        bool errorShown;
    };
    const Case cases[] = {
        {"empty clipboard", false, "", false},
        {"empty text", true, "", false},
        {"no document", true, "just some words", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        prompt.messages.clear();
        // Leaves the clipboard without text, which is a different case from holding an empty text.
        clipboard.clear();
        if (c.holding)
            clipboard.setText(c.text);
        const size_t children = root->getChildren().size();
        EXPECT_FALSE(history.submit(std::make_unique<PasteSelectionCommand>(*root, instance), true));
        EXPECT_EQ(history.size(), 0u);
        EXPECT_EQ(root->getChildren().size(), children);
        EXPECT_EQ(!prompt.errorTexts().empty(), c.errorShown);
    }
}

TEST_F(ClipboardCommands, RedoOfAPasteUsesThePasteCountOfRedoTime)
{
    BoxModule& a = box("A", 0, 0);
    select({&a});
    ASSERT_TRUE(edit(ClipboardEdit::Copy));
    const std::vector<std::string> before = ids();
    ASSERT_TRUE(edit(ClipboardEdit::Paste));
    ASSERT_EQ(addedSince(before).size(), 1u);
    EXPECT_EQ(place(*addedSince(before)[0]), Vec3f(10, 10, 0));

    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(addedSince(before).empty());
    // Only the box of the original A is left.
    EXPECT_EQ(scene->getChildren().size(), 1u);
    // Changed between undo and redo: the redo lands at 5 * 10 = 50 and not at the first paste's
    // 10, so it reads the count anew.
    pasteCount = 5;
    ASSERT_TRUE(history.redo());
    ASSERT_EQ(addedSince(before).size(), 1u);
    EXPECT_EQ(place(*addedSince(before)[0]), Vec3f(50, 50, 0));
}

TEST_F(ClipboardCommands, CutOrDeleteWithoutADocumentRemovesNothing)
{
    BoxModule& a = box("A");
    BoxModule& b = box("B", 0, -100);
    const TrunelLink ab{a.getUID(), 0, b.getUID(), 0};
    link(ab);
    // Stands for a document that could not be written. Without one an undo would have nothing to
    // rebuild from, so the command has to fail before it removes a module, link, box or cable.
    const auto writesNothing = [](const std::vector<std::string>&, const canvas::LinkBundle&)
    { return std::string(); };
    for (int32_t mode : {CutSelectionCommand::Cut, CutSelectionCommand::Delete})
    {
        SCOPED_TRACE(mode);
        clipboard.setText("kept");
        EXPECT_FALSE(submitCut(selectionOf({&a, &b}), mode, writesNothing));
        EXPECT_EQ(history.size(), 0u);
        EXPECT_EQ(root->getChildren().size(), 2u);
        EXPECT_TRUE(root->hasLink(ab));
        EXPECT_EQ(bodiesOf(a).size(), 1u);
        EXPECT_EQ(cableCount(), 1u);
        std::string held;
        ASSERT_TRUE(clipboard.getText(held));
        // The failed cut must not have replaced the clipboard with its empty document either.
        EXPECT_EQ(held, "kept");
    }
}

} // namespace

} // namespace zentor::test
