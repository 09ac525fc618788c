// Exported parameters of groups: adding, removing with the parent's
// re-exports, replacing with and without the same target, the editor kind,
// display values, and the parameter pool's group-tree operations.

#include "model/GroupFixture.h"

#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"
#include "support/FakeEditorHost.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A module with two number parameters, "level" (0) and "pan" (1).
class ParameterModule : public GainModule
{
public:
    ParameterModule()
    {
        for (int32_t id : {0, 1})
            parameters[id] = new Parameter(this, id, id == 0 ? "level" : "pan", 0.5, GuiType::Slider, true,
                                           "dB", 2, 0.0, 1.0, 0.1, DisplayCurve::Linear, std::string());
    }
    // Names both the module and the parameter, so a test can tell from the text that a group
    // passed the request on to the export's target.
    void getDisplayValue(Parameter* parameter, std::string& out) override
    {
        out = "shown by " + getName() + " " + parameter->getName();
    }
};

class GroupExports : public GroupTest
{
protected:
    // The pool is shared through instance(), so it is destroyed after each test to keep
    // registrations and links from reaching the next one. The test's local groups and modules are
    // already gone by then.
    void TearDown() override { ParameterPool::destroy(); }

    ParameterPool& pool() { return ParameterPool::instance(); }

    // Exports the target from the group under the id, as the dialog does.
    VirtualParameter* exportParameter(TrunelGroup& group, int32_t id, Parameter* target,
                                      const std::string& name = "exported")
    {
        // The new parameter goes into the pool first and then to the group. The tests use the
        // returned pointer only to look at it and never delete it themselves.
        auto* exported = new VirtualParameter(&group, id, target, name, GuiType::Slider);
        pool().addParameter(exported);
        group.addExportedParameter(exported);
        return exported;
    }

    // Gives -1.0 when the preset holds no value for the id. The values stored by these tests lie
    // between 0 and 1, so the marker cannot be mistaken for one. A missing preset throws from
    // at().
    static double presetValue(TrunelGroup& group, size_t preset, int32_t id)
    {
        auto& values = group.getPresets().at(preset)->values;
        auto it = values.find(id);
        return it == values.end() ? -1.0 : it->second.doubleValue;
    }

    // Reduces the links that leave one parameter of the owner to their listeners, in link order.
    // The result is empty when nothing follows the parameter, which the tests use to show that an
    // export has let go of its target.
    static std::vector<Parameter*> listenersOf(ParameterSource& owner, int32_t id)
    {
        ParameterLinkList links;
        owner.getParameterLinksOf(id, links);
        std::vector<Parameter*> listeners;
        for (const ParameterLinkPair& link : links)
            listeners.push_back(link.listener);
        return listeners;
    }
};

TEST_F(GroupExports, AddingStoresTheValueInEveryPreset)
{
    auto group = makeGroup();
    auto* module = addChild<ParameterModule>(*group, "module");
    Parameter* level = module->getParameter(0);
    // Both presets exist before the export does, so neither can have captured a value for id 3.
    // The 0.25 found in them later was written by adding the export, from the target's value at
    // that moment.
    group->addPreset(false, false);
    group->addPreset(false, false);
    module->setParameterDouble(level, 0.25);

    VirtualParameter* exported = exportParameter(*group, 3, level);
    EXPECT_EQ(group->getParameter(3), exported);
    EXPECT_EQ(presetValue(*group, 0, 3), 0.25);
    EXPECT_EQ(presetValue(*group, 1, 3), 0.25);
    EXPECT_TRUE(group->getExportedParametersChanged());
    EXPECT_TRUE(group->hasExportedTarget(level));
    EXPECT_FALSE(group->hasExportedTarget(module->getParameter(1)));

    std::string shown;
    group->getDisplayValue(exported, shown);
    EXPECT_EQ(shown, "shown by module level");
}

TEST_F(GroupExports, ReplacingWithTheSameTargetKeepsThePresetValues)
{
    auto group = makeGroup();
    auto* module = addChild<ParameterModule>(*group, "module");
    Parameter* level = module->getParameter(0);
    exportParameter(*group, 0, level);
    // The two presets capture different values, 0.2 and 0.7. If the replacement refilled them from
    // the target, as a fresh export does, both would read 0.7.
    module->setParameterDouble(level, 0.2);
    group->addPreset(false, false);
    module->setParameterDouble(level, 0.7);
    group->addPreset(false, false);

    // A parameter of another module follows the exported one.
    ParameterModule outside;
    outside.init(&context, &dsp);
    ASSERT_TRUE(pool().linkParameters(group->getParameter(0), outside.getParameter(1), nullptr, true));

    auto* replacement = new VirtualParameter(group.get(), 0, level, "renamed", GuiType::Knob);
    // The replacement runs in three steps: the maps are cleared, each id is rebuilt with its new
    // parameter, and what was displaced is deleted. The rebuild still knows the earlier export
    // after the clear, which is how it can compare targets and carry over presets and links.
    group->clearExportedParameterMaps();
    group->rebuildExportedParameters(0, replacement);
    group->deleteExportedParameters();

    EXPECT_EQ(group->getParameter(0), replacement);
    EXPECT_EQ(presetValue(*group, 0, 0), 0.2);
    EXPECT_EQ(presetValue(*group, 1, 0), 0.7);
    EXPECT_TRUE(group->getDisplacedParameters().empty());
    EXPECT_TRUE(pool().isRegistered(replacement));
    // The old one is gone from its target's listeners; the new one is there.
    EXPECT_EQ(listenersOf(*module, 0), (std::vector<Parameter*>{replacement}));
    // The link to the other module now leaves the new parameter.
    EXPECT_EQ(listenersOf(*group, 0), (std::vector<Parameter*>{outside.getParameter(1)}));
    // Only the link made through linkParameters is counted here. The replacement also listens to
    // level, but that attachment does not appear among the pool's links.
    ASSERT_EQ(pool().getLinks().size(), 1u);
    EXPECT_EQ(pool().getLinks()[0].producer, replacement);
    // The outside module is declared after the group and so is destroyed before it. Its link is
    // removed first so that none is left pointing to a dead listener.
    pool().removeLinksOf(&outside);
}

TEST_F(GroupExports, ReplacingWithAnotherTargetDisplacesTheOldOneUntilDeleted)
{
    auto group = makeGroup();
    auto* module = addChild<ParameterModule>(*group, "module");
    Parameter* level = module->getParameter(0);
    Parameter* pan = module->getParameter(1);
    VirtualParameter* old = exportParameter(*group, 0, level);
    module->setParameterDouble(level, 0.3);
    group->addPreset(false, false);

    auto* replacement = new VirtualParameter(group.get(), 0, pan, "pan", GuiType::Slider);
    group->clearExportedParameterMaps();
    // Level and pan are different targets, so the old export is set aside instead of being dropped
    // at once. It leaves the pool right away but stays readable, with its preset values, until
    // deleteExportedParameters.
    group->rebuildExportedParameters(0, replacement);
    EXPECT_EQ(group->getParameter(0), replacement);
    ASSERT_EQ(group->getDisplacedParameters().size(), 1u);
    EXPECT_EQ(group->getDisplacedParameters().at(0).parameter, old);
    EXPECT_EQ(group->getDisplacedParameters().at(0).presetValues.at(0).doubleValue, 0.3);
    // The preset slot belongs to the id and not to the target: it still reads 0.3, although id 0
    // now leads to pan.
    EXPECT_EQ(presetValue(*group, 0, 0), 0.3);
    EXPECT_FALSE(pool().isRegistered(old));

    // The old pointer must not be used after this call, so everything checked through it stands
    // above.
    group->deleteExportedParameters();
    EXPECT_TRUE(group->getDisplacedParameters().empty());
    EXPECT_TRUE(listenersOf(*module, 0).empty());

    // An id that neither map holds installs nothing.
    auto* stray = new VirtualParameter(group.get(), 9, pan, "stray", GuiType::Slider);
    // The group does not take a parameter it has no place for, so the test still owns it and
    // deletes it below.
    group->rebuildExportedParameters(9, stray);
    EXPECT_EQ(group->getParameter(9), nullptr);
    delete stray;
}

//   outer: K (id 5, "outer name") ──> inner: E (id 0) ──> module: level
TEST_F(GroupExports, TheParentsReExportFollowsAReplacement)
{
    auto outer = makeGroup();
    auto* inner = addChild<TrunelGroup>(*outer, "inner");
    auto* module = addChild<ParameterModule>(*inner, "module");
    Parameter* level = module->getParameter(0);
    VirtualParameter* exported = exportParameter(*inner, 0, level);
    exportParameter(*outer, 5, exported, "outer name");

    auto* replacement = new VirtualParameter(inner, 0, level, "renamed", GuiType::Slider);
    // Only the inner group is told of the change. That the outer export at id 5 ends up on the
    // replacement is the work of the rebuild, which reaches up to the parent.
    inner->clearExportedParameterMaps();
    inner->rebuildExportedParameters(0, replacement);
    inner->deleteExportedParameters();

    auto* reExport = dynamic_cast<VirtualParameter*>(outer->getParameter(5));
    ASSERT_NE(reExport, nullptr);
    EXPECT_EQ(reExport->getTarget(), replacement);
    EXPECT_EQ(reExport->getName(), "outer name");
    // Exactly one listener: a second entry would mean that the earlier re-export was still
    // attached beside the current one.
    EXPECT_EQ(listenersOf(*inner, 0), (std::vector<Parameter*>{reExport}));
    EXPECT_TRUE(pool().isRegistered(reExport));
}

// With another target the parent's re-export is displaced too; deleting the
// displaced ones leaves the new ones following their targets.
TEST_F(GroupExports, DeletingDisplacedParametersKeepsTheirReplacementsAttached)
{
    auto outer = makeGroup();
    auto* inner = addChild<TrunelGroup>(*outer, "inner");
    auto* module = addChild<ParameterModule>(*inner, "module");
    VirtualParameter* exported = exportParameter(*inner, 0, module->getParameter(0));
    VirtualParameter* reExport = exportParameter(*outer, 5, exported, "outer name");

    auto* replacement = new VirtualParameter(inner, 0, module->getParameter(1), "pan", GuiType::Slider);
    inner->clearExportedParameterMaps();
    inner->rebuildExportedParameters(0, replacement);
    auto* follower = dynamic_cast<VirtualParameter*>(outer->getParameter(5));
    ASSERT_NE(follower, nullptr);
    // The old re-export is still alive at this point, so the two addresses can be compared and
    // must differ.
    EXPECT_NE(follower, reExport);
    EXPECT_EQ(follower->getTarget(), replacement);
    // The parent files its displaced parameter under its own id, 5, and not under the inner
    // group's id 0.
    EXPECT_EQ(outer->getDisplacedParameters().at(5).parameter, reExport);

    // Called on the inner group alone, this also empties the outer group's displaced parameters.
    // Both old exports go, while the chain from pan through the replacement to the follower stays
    // linked.
    inner->deleteExportedParameters();
    EXPECT_TRUE(outer->getDisplacedParameters().empty());
    EXPECT_EQ(listenersOf(*inner, 0), (std::vector<Parameter*>{follower}));
    EXPECT_EQ(listenersOf(*module, 1), (std::vector<Parameter*>{replacement}));
    EXPECT_TRUE(listenersOf(*module, 0).empty());
}

TEST_F(GroupExports, RemovalCascadesToTheParentsReExport)
{
    auto outer = makeGroup();
    auto* inner = addChild<TrunelGroup>(*outer, "inner");
    auto* module = addChild<ParameterModule>(*inner, "module");
    VirtualParameter* exported = exportParameter(*inner, 0, module->getParameter(0));
    exportParameter(*outer, 5, exported);
    inner->addPreset(false, false);

    inner->removeExportedParameter(0);
    EXPECT_EQ(inner->getParameter(0), nullptr);
    EXPECT_EQ(outer->getParameter(5), nullptr);
    // The preset made after the export held a value for id 0; removal takes that out too, so a
    // later export under the same id does not meet a stale one.
    EXPECT_EQ(inner->getPresets()[0]->values.count(0), 0u);
    EXPECT_TRUE(listenersOf(*module, 0).empty());

    // Removing an id the group does not have only marks the change.
    inner->showGUI(nullptr);
    // Showing the editor has reset the mark left by the removal above. Without that step the check
    // after removing id 42 would pass whatever the call did.
    EXPECT_FALSE(inner->getExportedParametersChanged());
    inner->removeExportedParameter(42);
    EXPECT_TRUE(inner->getExportedParametersChanged());
}

TEST_F(GroupExports, RemovingAChildDropsItsExportsAndReopensTheEditorOnce)
{
    FakeEditorHost host;
    auto group = makeGroup();
    auto* module = addChild<ParameterModule>(*group, "module");
    auto* other = addChild<ParameterModule>(*group, "other");
    exportParameter(*group, 0, module->getParameter(0));
    exportParameter(*group, 1, module->getParameter(1));
    exportParameter(*group, 2, other->getParameter(0));
    group->showGUI(nullptr);
    ASSERT_NE(group->getEditorContainer(), nullptr);
    // Forgets the calls made while the editor first opened, so the counts below cover the removal
    // alone.
    host.calls.clear();

    // Two of the three exports belong to the removed module. Dropping each could reopen the editor
    // by itself, yet one destroy and one create are expected. The export of the other module
    // remains, so there is still something to show.
    Trunel* removed = group->removeTrunel(module->getUID(), true, true);
    EXPECT_EQ(group->getParameter(0), nullptr);
    EXPECT_EQ(group->getParameter(1), nullptr);
    EXPECT_NE(group->getParameter(2), nullptr);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "destroy"), 1);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "create " + group->getUID()), 1);
    // The removed module is handed back to the caller, who deletes it.
    delete removed;
    group->closeGUI();
}

// The editor kind follows the exported parameters: no editor without one
// that has a control.
TEST_F(GroupExports, TheEditorKindFollowsTheExportedParameters)
{
    FakeEditorHost host;
    auto group = makeGroup();
    auto* module = addChild<ParameterModule>(*group, "module");
    group->showGUI(nullptr);
    EXPECT_EQ(group->getGUIType(), EditorKindNone);
    EXPECT_EQ(group->getEditorContainer(), nullptr);

    exportParameter(*group, 0, module->getParameter(0));
    // The kind is read after showGUI in each of these checks, since that call is where the group
    // settles it from its present exports.
    group->showGUI(nullptr);
    EXPECT_EQ(group->getGUIType(), EditorKindContainer);
    EXPECT_NE(group->getEditorContainer(), nullptr);

    group->removeAllExportedParameters();
    // The open container is gone as soon as the exports are, without another showGUI. Built-in
    // parameters such as SetAsCurrent are not exports and survive the removal.
    EXPECT_EQ(group->getEditorContainer(), nullptr);
    EXPECT_EQ(group->getParameter(0), nullptr);
    EXPECT_NE(group->getParameter(GroupParameter::SetAsCurrent), nullptr);
    group->showGUI(nullptr);
    EXPECT_EQ(group->getGUIType(), EditorKindNone);
}

// Removing a sub-group drops the parent's re-exports of its parameters
// before the sub-group and its modules are deleted.
TEST_F(GroupExports, RemovingASubGroupDropsTheReExports)
{
    auto outer = makeGroup();
    auto* inner = addChild<TrunelGroup>(*outer, "inner");
    auto* module = addChild<ParameterModule>(*inner, "module");
    VirtualParameter* exported = exportParameter(*inner, 0, module->getParameter(0));
    exportParameter(*outer, 5, exported);
    // The sub-group comes back alive and owned by the caller, so inner can still be asked for its
    // listeners until the delete below.
    Trunel* removed = outer->removeTrunel(inner->getUID(), true, true);
    EXPECT_EQ(outer->getParameter(5), nullptr);
    EXPECT_EQ(listenersOf(*inner, 0), std::vector<Parameter*>{});
    delete removed;
}

// root ─┬─ a (module)
//       └─ sub (group) ── b (module)
TEST_F(GroupExports, TreeOperationsRegisterAllButTheTopLevelGroup)
{
    auto root = makeGroup();
    auto* a = addChild<ParameterModule>(*root, "a");
    auto* sub = addChild<TrunelGroup>(*root, "sub");
    auto* b = addChild<ParameterModule>(*sub, "b");

    // The walk goes down through sub-groups: b is registered although it sits one level deeper
    // than a. The sub-group's own parameters are included, the root's are not.
    pool().addTrunelTree(root.get(), 0, true);
    EXPECT_TRUE(pool().isRegistered(a->getParameter(0)));
    EXPECT_TRUE(pool().isRegistered(b->getParameter(1)));
    EXPECT_TRUE(pool().isRegistered(sub->getParameter(GroupParameter::SetAsCurrent)));
    EXPECT_FALSE(pool().isRegistered(root->getParameter(GroupParameter::SetAsCurrent)));

    ASSERT_TRUE(pool().linkParameters(a->getParameter(0), b->getParameter(0), nullptr, true));
    // Undoes both parts for the whole tree, the link from a to b as well as the registrations made
    // by addTrunelTree.
    pool().removeTrunelLinks(root.get(), 0, false, true);
    EXPECT_TRUE(pool().getLinks().empty());
    EXPECT_FALSE(pool().isRegistered(a->getParameter(0)));
    EXPECT_FALSE(pool().isRegistered(b->getParameter(1)));
    EXPECT_FALSE(pool().isRegistered(sub->getParameter(GroupParameter::SetAsCurrent)));
}

} // namespace
} // namespace zentor::test
