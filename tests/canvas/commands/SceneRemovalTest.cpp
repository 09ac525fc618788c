// The scene lets go of what leaves it: the box under the pointer removed by
// each edit that removes boxes, then the next pointer motion; and a rubber
// line whose anchor pin went with its box. Run under AddressSanitizer, a
// pointer kept to a removed object fails here.

#include "SceneGestureFixture.h"

#include "canvas/commands/Clipboard.h"
#include "canvas/commands/ClipboardEditMenu.h"
#include "canvas/commands/CutSelectionCommand.h"
#include "canvas/menus/MenuCommands.h"
#include "canvas/menus/ModuleMenuCommands.h"
#include "canvas/menus/PatchMenus.h"
#include "factory/Factory.h"

#include <gtest/gtest.h>

#include <functional>

namespace zentor::test
{

namespace
{

class SceneRemoval : public SceneGestureTest
{
protected:
    SceneRemoval()
    {
        canvas::setClipboard(&clipboard);
        context.scene = scene.get();
        context.instance = &instance;
        context.group = root;
        context.pasteCount = &pasteCount;
        context.errorBox = [this](const std::string& text) { errors.push_back(text); };
        context.menus = &menus;
    }
    ~SceneRemoval() override
    {
        processor().clear();
        canvas::setClipboard(nullptr);
    }

    void selectOnly(const Trunel& module)
    {
        scene->unselectAll();
        for (canvas::GLObject* object : selectionOf({&module}))
            object->setSelected(true);
    }
    void hover(WindowPoint at) { scene->onHover(event(Event::Motion, at)); }
    bool editMenu(canvas::ClipboardEdit edit)
    {
        return canvas::runClipboardEdit(edit, instance, processor(),
                                        {[this] { return pasteCount; }, [this](int n) { pasteCount = n; }});
    }
    std::vector<TrunelDescription> types() const
    {
        std::vector<TrunelDescription> list;
        Factory::instance().getDescriptions(list);
        return list;
    }
    static int sampleRateEntry(double factor)
    {
        for (int k = 0; k < 8; ++k)
            if (canvas::sampleRateFactors[k] == factor)
                return canvas::MenuId::factorFirst + k;
        return 0;
    }

    canvas::MemoryClipboard clipboard;
    canvas::PatchMenus menus;
    canvas::MenuCommandContext context;
    int pasteCount = 0;
    std::vector<std::string> errors;
};

TEST_F(SceneRemoval, TheHoveredBoxRemovedEachWayLeavesNoHoverAndTheNextMotionIsSafe)
{
    struct Way
    {
        const char* name;
        // Makes the module, puts its box under the pointer's place and removes it.
        std::function<Trunel&()> make;
        std::function<void(Trunel&)> remove;
    };
    const auto plainBox = [this]() -> Trunel& { return box("Hovered", 0, 0); };
    const Way ways[] = {
        {"Edit > Cut", plainBox,
         [this](Trunel& module)
         {
             selectOnly(module);
             ASSERT_TRUE(editMenu(canvas::ClipboardEdit::Cut));
         }},
        {"Delete in the selection menu", plainBox,
         [this](Trunel& module)
         {
             selectOnly(module);
             canvas::onSelectionCommand(canvas::MenuId::deleteSelection, context);
         }},
        {"ReInit", plainBox,
         [this](Trunel& module)
         {
             selectOnly(module);
             canvas::onReplace(canvas::MenuId::reinit, context, types());
         }},
        {"DSP Adapter (Sample Rate) 2x",
         [this]() -> Trunel&
         {
             TrunelGroup& made = group("Hovered");
             made.setChannels(1, 1, 0, 0, 0, 0, 0, 0);
             made.setGeometry(Geometry{0, 0, 0, 0}, 0);
             canvas::createTrunelBodies(scene.get(), &made, 100.0, 20.0, Vec3f());
             box("Inside", 0, 0, &made);
             return made;
         },
         [this](Trunel& module)
         {
             selectOnly(module);
             canvas::onModuleCommand(sampleRateEntry(2.0), context);
         }},
        {"Undo of a paste",
         [this]() -> Trunel&
         {
             // The pasted copy lands 10 to the right and above the original
             // at (-300, 0); its box is the one under the pointer.
             BoxModule& original = box("Original", -300, 0);
             selectOnly(original);
             EXPECT_TRUE(editMenu(canvas::ClipboardEdit::Copy));
             std::vector<std::string> before;
             root->getTrunelIds(before);
             EXPECT_TRUE(editMenu(canvas::ClipboardEdit::Paste));
             std::vector<std::string> after;
             root->getTrunelIds(after);
             for (const std::string& id : after)
                 if (std::find(before.begin(), before.end(), id) == before.end())
                 {
                     Trunel* pasted = root->findTrunel(id);
                     for (canvas::Body* body : bodiesOf(*pasted))
                         body->moveTo(Vec3f());
                     return *pasted;
                 }
             ADD_FAILURE() << "nothing pasted";
             return original;
         },
         [this](Trunel&) { ASSERT_TRUE(processor().undo()); }},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        Trunel& module = way.make();
        const std::string id = module.getUID();
        const WindowPoint over = centreOf(bodyOf(module));
        hover(over);
        ASSERT_NE(scene->getHovered(), nullptr);
        way.remove(module);
        EXPECT_EQ(root->findTrunel(id), nullptr);
        EXPECT_EQ(scene->getHovered(), nullptr);
        EXPECT_EQ(scene->findConnector(id, ChannelDirectionInput, 0), nullptr);
        // The next motions: over whatever took the box's place, then over
        // empty space.
        hover(over);
        hover({over.x + 400, over.y + 250});
        EXPECT_EQ(scene->getHovered(), nullptr);
        scene->selectAllObjects();
        canvas::onSelectionCommand(canvas::MenuId::deleteSelection, context);
        processor().clear();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(SceneRemoval, ARubberLineWhoseAnchorWentWithItsBoxLinksNothing)
{
    BoxModule& a = box("A", -300, 0);
    BoxModule& b = box("B", 0, -200);
    const WindowPoint from = centreOf(pinOf(a, ChannelDirectionOutput, 0));
    const WindowPoint to = centreOf(pinOf(b, ChannelDirectionInput, 0));
    press(from);
    drag({(from.x + to.x) / 2, (from.y + to.y) / 2});
    ASSERT_EQ(state(), canvas::Scene::Linking);
    ASSERT_EQ(scene->getAnchors().size(), 1u);
    // A's box goes while the line is drawn, as an edit from elsewhere.
    ASSERT_TRUE(processor().submit(
        std::make_unique<canvas::CutSelectionCommand>(
            *root, selectionOf({&a}), instance, canvas::CutSelectionCommand::Delete, "Delete Selection"),
        true));
    EXPECT_TRUE(scene->getAnchors().empty());
    drag(to);
    release(to);
    EXPECT_TRUE(root->getLinks().empty());
    EXPECT_EQ(state(), canvas::Scene::Idle);
}

TEST_F(SceneRemoval, PinsAreFoundByTheirModulesIdAfterRemovalsAndANewId)
{
    BoxModule& a = box("A", -300, 0);
    BoxModule& b = box("B", 0, 0);
    BoxModule& c = box("C", 300, 0);
    canvas::Connector* bInput = scene->findConnector(b.getUID(), ChannelDirectionInput, 1);
    ASSERT_NE(bInput, nullptr);
    EXPECT_EQ(bInput->getTrunel(), &b);
    // A goes from the front of the children; B's and C's pins stay found.
    for (canvas::Body* body : bodiesOf(a))
        delete scene->removeChild(body);
    EXPECT_EQ(scene->findConnector(a.getUID(), ChannelDirectionOutput, 0), nullptr);
    EXPECT_EQ(scene->findConnector(b.getUID(), ChannelDirectionInput, 1), bInput);
    EXPECT_EQ(scene->findConnector(c.getUID(), ChannelDirectionOutput, 1)->getTrunel(), &c);
    EXPECT_EQ(scene->findConnector(c.getUID(), ChannelDirectionOutput, 2), nullptr);
    // A module given another id is found under the new one only.
    const std::string old = c.getUID();
    c.setUID("UID_900001");
    EXPECT_EQ(scene->findConnector(old, ChannelDirectionOutput, 0), nullptr);
    EXPECT_EQ(scene->findConnector("UID_900001", ChannelDirectionOutput, 0)->getTrunel(), &c);
    // A second box of B, added after the look-ups, comes after the first.
    canvas::Body* second = canvas::createTrunelBodies(scene.get(), &b, 100.0, 20.0, Vec3f(0, -200, 0));
    EXPECT_EQ(scene->findConnector(b.getUID(), ChannelDirectionInput, 1), bInput);
    for (canvas::Body* body : bodiesOf(b))
        if (body != second)
            delete scene->removeChild(body);
    canvas::Connector* moved = scene->findConnector(b.getUID(), ChannelDirectionInput, 1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getParent(), second);
    // Group pins are found by the shown group's id.
    root->setChannels(1, 0, 0, 0, 0, 0, 0, 0);
    scene->addGroupPins();
    canvas::Connector* groupPin = scene->findConnector(root->getUID(), ChannelDirectionOutput, 0);
    ASSERT_NE(groupPin, nullptr);
    EXPECT_TRUE(groupPin->isSceneLevel());
}

} // namespace

} // namespace zentor::test
