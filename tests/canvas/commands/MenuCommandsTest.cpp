// The context menus' own handlers over the real scene, history and
// clipboard port: the selection commands, adding a module of a chosen type
// and replacing the selected modules.

#include "ReplaceModules.h"
#include "SceneGestureFixture.h"

#include "canvas/commands/Clipboard.h"
#include "canvas/menus/MenuCommands.h"
#include "canvas/menus/PatchMenus.h"
#include "factory/Factory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace zentor::test
{

namespace
{

namespace MenuId = canvas::MenuId;

// One call of openMonitor. The name is copied instead of keeping a module pointer, and the
// position is the one after the default place was filled in.
struct OpenedMonitor
{
    std::string module;
    canvas::MonitorChannels counts;
    int x;
    int y;
};

// Binds a menu context to the fixture's own scene, group and counters, so a test calls a handler
// and then reads what it left in the members below.
class MenuCommands : public SceneGestureTest
{
protected:
    MenuCommands()
    {
        // The clipboard port is global and gets the address of a member, so the destructor has to
        // clear it before that member is destroyed.
        canvas::setClipboard(&clipboard);
        context.scene = scene.get();
        context.instance = &instance;
        context.group = root;
        // Passed by address: the handlers change the count themselves and the tests read it back.
        // It is 1 after a copy, 2 and 3 after two pastes, and 0 after a cut.
        context.pasteCount = &pasteCount;
        context.updateEditCommands = [this] { ++editUpdates; };
        context.rename = [this](const std::string& current, std::string& entered)
        {
            // Plays a user who types a new name and confirms. Recording the current name first
            // shows which module the handler picked.
            renameAsked.push_back(current);
            entered = "Renamed";
            return true;
        };
        context.errorBox = [this](const std::string& text) { errors.push_back(text); };
        // Reads the member at each call, so a test can stop or start playback after the context
        // has been set up.
        context.isPlaying = [this] { return playing; };
        context.openMonitor = [this](Trunel& module, const canvas::MonitorChannels& counts, int& x, int& y)
        {
            // The first window takes the default place and writes it back.
            if (x == -1 && y == -1)
            {
                x = 100;
                y = 40;
            }
            // x and y are references, so the handler sees the place written here and can offset
            // the next window from it: 100, 40 for the first, then 125, 65.
            opened.push_back({module.getName(), counts, x, y});
        };
        context.addTrunel = [this](const std::string& typeId) { added.push_back(typeId); };
    }
    ~MenuCommands() override { canvas::setClipboard(nullptr); }

    std::vector<TrunelDescription> types() const
    {
        std::vector<TrunelDescription> list;
        Factory::instance().getDescriptions(list);
        return list;
    }
    // The position in types() is also the offset of a type's menu entry from replaceTypeFirst and
    // addTypeFirst. A missing type records a failure and gives -1, which would address an entry
    // before the range.
    int indexOf(const std::string& typeId) const
    {
        const std::vector<TrunelDescription> list = types();
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].identifier == typeId)
                return static_cast<int>(k);
        ADD_FAILURE() << typeId;
        return -1;
    }
    // Replaces the selection instead of adding to it, and works on the canvas objects that
    // selectionOf finds for the modules.
    void select(std::initializer_list<const Trunel*> modules)
    {
        scene->unselectAll();
        for (canvas::GLObject* object : selectionOf(modules))
            object->setSelected(true);
    }
    size_t moduleCount() const
    {
        std::vector<std::string> ids;
        root->getTrunelIds(ids);
        return ids.size();
    }

    canvas::MemoryClipboard clipboard;
    canvas::MenuCommandContext context;
    int pasteCount = 0;
    int editUpdates = 0;
    bool playing = true;
    std::vector<std::string> renameAsked;
    std::vector<std::string> errors;
    std::vector<OpenedMonitor> opened;
    std::vector<std::string> added;
};

TEST_F(MenuCommands, CopyThenPasteTwiceCountsAndCutStartsAgain)
{
    BoxModule& a = box("A", 0, 0);
    select({&a});
    canvas::onSelectionCommand(MenuId::copy, context);
    EXPECT_TRUE(clipboard.hasText());
    EXPECT_EQ(pasteCount, 1);
    // Counted after the copy, so the two further steps expected below belong to the two pastes.
    const size_t steps = processor().size();
    for (int expected : {2, 3})
    {
        canvas::onSelectionCommand(MenuId::paste, context);
        EXPECT_EQ(pasteCount, expected);
    }
    EXPECT_EQ(moduleCount(), 3u);
    EXPECT_EQ(processor().size(), steps + 2);

    // Selects the original alone, whatever the pastes left selected, so the cut removes exactly
    // one of three modules.
    select({&a});
    canvas::onSelectionCommand(MenuId::cut, context);
    EXPECT_EQ(pasteCount, 0);
    EXPECT_EQ(moduleCount(), 2u);
    // One update each for the copy, the two pastes and the cut.
    EXPECT_EQ(editUpdates, 4);

    // Delete goes through the history too; 35002 and others do nothing.
    scene->selectAllObjects();
    // Both remaining modules are selected at this point, so an id that wrongly acted on the
    // selection would show up as a new step.
    const size_t before = processor().size();
    for (int id : {35002, 35007, 34999})
        canvas::onSelectionCommand(id, context);
    EXPECT_EQ(processor().size(), before);
    canvas::onSelectionCommand(MenuId::deleteSelection, context);
    EXPECT_EQ(moduleCount(), 0u);
    // One undo restores both modules, so deleting a selection of several is a single step.
    ASSERT_TRUE(processor().undo());
    EXPECT_EQ(moduleCount(), 2u);
}

TEST_F(MenuCommands, PasteLandsWhereTheMenuWasOpened)
{
    BoxModule& a = box("A", 0, 0);
    select({&a});
    canvas::onSelectionCommand(MenuId::copy, context);
    const WindowPoint at = windowOf(150.0f, -80.0f);
    // The original sits at 0, 0, far from this point, so a paste that merely kept or nudged the
    // copied position would fail. The int casts cost up to a pixel, which the tolerance of 1.0
    // covers.
    context.lastMouseX = static_cast<int>(at.x);
    context.lastMouseY = static_cast<int>(at.y);
    canvas::onSelectionCommand(MenuId::paste, context);
    std::vector<std::string> ids;
    root->getTrunelIds(ids);
    ASSERT_EQ(ids.size(), 2u);
    // The order of the ids is not assumed; the pasted module is the one whose id differs from that
    // of A.
    Trunel* pasted = root->findTrunel(ids[0] == a.getUID() ? ids[1] : ids[0]);
    ASSERT_NE(pasted, nullptr);
    const Geometry& placed = pasted->getGeometry(0);
    EXPECT_NEAR(placed.x, 150.0, 1.0);
    EXPECT_NEAR(placed.y, -80.0, 1.0);
}

TEST_F(MenuCommands, RenameTakesTheFirstSelectedBoxAndNothingWithoutOne)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& b = box("B", 200, 0);
    ASSERT_TRUE(root->linkTrunels({a.getUID(), 0, b.getUID(), 0}, true));
    // Linking the modules changes the model; the cable on the scene is made separately here so
    // that there is something to select which is not a box.
    auto* cable = new canvas::Cable(scene.get(), {a.getUID(), 0, b.getUID(), 0});
    scene->unselectAll();
    cable->setSelected(true);
    canvas::onSelectionCommand(MenuId::rename, context);
    EXPECT_TRUE(renameAsked.empty());

    select({&b});
    const size_t steps = processor().size();
    canvas::onSelectionCommand(MenuId::rename, context);
    ASSERT_EQ(renameAsked, (std::vector<std::string>{"B"}));
    // The new name is checked after an idle call of the instance, and the step count below shows
    // that renaming leaves the history alone.
    instance.OnIdle(0.0);
    EXPECT_EQ(b.getName(), "Renamed");
    EXPECT_EQ(a.getName(), "A");
    EXPECT_EQ(processor().size(), steps);
}

TEST_F(MenuCommands, MonitorOpensWindowsApartAndReportsModulesWithoutConnectors)
{
    BoxModule& a = box("A", -300, 0);
    TrunelGroup& spectral = group("Spectral");
    // The first four counts are audio in, audio out, MIDI in and MIDI out. All are zero here, so
    // this group has nothing to monitor, whereas Mixed has 1, 2 and 1.
    spectral.setChannels(0, 0, 0, 0, 1, 1, 1, 1);
    canvas::createTrunelBodies(scene.get(), &spectral, 100.0, 20.0, Vec3f(0.0f, 0.0f, 0.0f));
    TrunelGroup& mixed = group("Mixed");
    mixed.setChannels(1, 2, 1, 0, 0, 0, 0, 0);
    canvas::createTrunelBodies(scene.get(), &mixed, 100.0, 20.0, Vec3f(300.0f, 0.0f, 0.0f));

    // While stopped the command does nothing at all: even the group without audio or MIDI
    // connectors is not reported.
    playing = false;
    select({&a, &spectral, &mixed});
    canvas::onSelectionCommand(MenuId::monitor, context);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(errors.empty());

    playing = true;
    canvas::onSelectionCommand(MenuId::monitor, context);
    ASSERT_EQ(opened.size(), 2u);
    // Looked up by name because the order in which the selected modules are visited is not part of
    // the test. The offset between windows is checked on opened itself, where the order matters.
    std::map<std::string, OpenedMonitor> byName;
    for (const OpenedMonitor& window : opened)
        byName[window.module] = window;
    EXPECT_EQ(byName["A"].counts.audioInputs, 2);
    EXPECT_EQ(byName["A"].counts.audioOutputs, 2);
    EXPECT_EQ(byName["Mixed"].counts.audioInputs, 1);
    EXPECT_EQ(byName["Mixed"].counts.audioOutputs, 2);
    EXPECT_EQ(byName["Mixed"].counts.midiInputs, 1);
    EXPECT_EQ(opened[1].x, opened[0].x + 25);
    EXPECT_EQ(opened[1].y, opened[0].y + 25);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Monitor\nAt least one module doesn't have audio or MIDI connectors"}));
}

TEST_F(MenuCommands, ReInitRenewsEachModuleOnceAsItsOwnStep)
{
    BoxModule& a = box("A", -300, 0);
    BoxModule& b = box("B", 0, 0);
    BoxModule& c = box("C", 300, 0);
    // Kept as text because the module is replaced by a new one: after the command this id must no
    // longer be found, while the module count stays at 3.
    const std::string oldA = a.getUID();
    select({&a});
    LogCapture log;
    const size_t steps = processor().size();
    canvas::onReplace(MenuId::reinit, context, types());
    EXPECT_TRUE(log.contains("OnReplace A with self - renew - "));
    EXPECT_EQ(root->findTrunel(oldA), nullptr);
    EXPECT_EQ(moduleCount(), 3u);
    EXPECT_EQ(processor().size(), steps + 1);
    EXPECT_EQ(scene->countSelected(), 0);

    // Three boxes, three steps; a module drawn by two boxes once.
    canvas::createTrunelBodies(scene.get(), &b, 100.0, 20.0, Vec3f(0.0f, 200.0f, 0.0f));
    // B now has two boxes, so selecting everything gives four boxes for three modules. Handling
    // each box instead of each module would add four steps, not three.
    ASSERT_EQ(bodiesOf(b).size(), 2u);
    scene->selectAllObjects();
    canvas::onReplace(MenuId::reinit, context, types());
    // One step from renewing A alone plus three from renewing all modules.
    EXPECT_EQ(processor().size(), steps + 4);
    EXPECT_EQ(moduleCount(), 3u);
    // The renewed A is a fresh module of its type, with a fresh name.
    size_t renewals = 0;
    // The capture covers both commands, so the count is 1 + 3 = 4. B is still drawn twice when it
    // is renewed, yet its name must appear in one line.
    for (const std::string& line : log.messages())
        renewals += line.find(" with self - renew - ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(renewals, 4u);
    EXPECT_EQ(log.count("OnReplace B with self - renew - "), 1u);
    (void)c;
}

TEST_F(MenuCommands, ReplaceEntriesTakeTheTypeAtTheirIndex)
{
    BoxModule& a = box("A", 0, 0);
    select({&a});
    const int mono = indexOf(kMonoType);
    LogCapture log;
    canvas::onReplace(MenuId::replaceTypeFirst + mono, context, types());
    EXPECT_TRUE(log.contains(std::string("OnReplace A with ") + kMonoType));
    std::vector<std::string> ids;
    root->getTrunelIds(ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(root->findTrunel(ids[0])->getTypeId(), kMonoType);

    // An entry whose description has no identifier, or past the list.
    std::vector<TrunelDescription> list = types();
    // Offset 0 now names a type without an identifier. The second offset lies past the end: with a
    // list of 5 it would be 8.
    list[0].identifier.clear();
    const size_t steps = processor().size();
    for (int k : {0, static_cast<int>(list.size()) + 3})
    {
        // Selects the module again each time, so a refusal comes from the bad entry and not from
        // an empty selection. The id stays valid because neither refused entry replaces the
        // module.
        select({root->findTrunel(ids[0])});
        canvas::onReplace(MenuId::replaceTypeFirst + k, context, list);
        // The log carries the offset in the list, not the menu id it was taken from.
        EXPECT_TRUE(log.contains("OnReplace cannot find trunelId !?!?: " + std::to_string(k))) << k;
    }
    EXPECT_EQ(processor().size(), steps);

    // Adding by a type entry: the index's identifier, or nothing.
    canvas::onAddTrunelMenu(MenuId::addTypeFirst + mono, context, list);
    // Index 0 was emptied above and the next call uses the size itself, one past the last entry,
    // so neither reaches addTrunel. The single expected entry also relies on kMonoType not being
    // at index 0.
    canvas::onAddTrunelMenu(MenuId::addTypeFirst, context, list);
    canvas::onAddTrunelMenu(MenuId::addTypeFirst + static_cast<int>(list.size()), context, list);
    EXPECT_EQ(added, (std::vector<std::string>{kMonoType}));
}

} // namespace

} // namespace zentor::test
