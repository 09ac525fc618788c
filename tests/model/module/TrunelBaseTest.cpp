// Identity, registry, built-in parameters, events and editor requests of
// the module base.

#include "model/TrunelFixture.h"

#include "foundation/Constants.h"
#include "foundation/NamedObject.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "support/FakeEditorHost.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Each test drives module objects through their public calls and then looks at what other parties
// see: the id registry, the parameter objects, the events queued in the fixture's context, and the
// containers of the fake editor host. Modules built with make post their requests to that context,
// and takeEvents or takeKinds empties it, so every check covers only what happened since the last
// take. Ids are compared relative to the first module a test makes, because the id counter is
// shared and its position depends on what ran before. Parameters can be changed directly, which
// tells nobody, or through the module, which updates its state, the context and an open editor.
int64_t uidNumber(const Trunel& module)
{
    // Drops the four characters of "UID_", so "UID_1007" gives 1007. Only counted ids may come
    // here: std::stoll throws on text without leading digits and on numbers beyond its range.
    return std::stoll(module.getUID().substr(4));
}

// A module whose capability flags and editor kind a test chooses.
class ConfiguredModule : public ConstantModule
{
public:
    ConfiguredModule(uint32_t flags, int32_t editorKind, bool keepOpenUI)
    {
        // The base constructor has already made the built-in parameters when these setters run, so
        // a cleared flag removes nothing yet. The pruning waits for collectVisibleParameters.
        setCapabilityFlags(flags);
        setEditorKind(editorKind);
        setKeepOpenUIParameter(keepOpenUI);
    }
};

// Keeps renames in the order they are announced. The broadcaster is one shared instance that is
// handed a raw pointer, so a recorder has to be removed again before it goes out of scope.
class NameRecorder : public NameChangeListener
{
public:
    void nameChanged(NamedObject*, const std::string& oldName, const std::string& newName) override
    {
        // A first name comes from an empty one and reads "->Lead".
        renames.push_back(oldName + "->" + newName);
    }
    std::vector<std::string> renames;
};

using TrunelIdentity = TrunelTest;

TEST_F(TrunelIdentity, UniqueIdsCountUpAndSkipIdsLoadedFromAFile)
{
    ConstantModule first;
    ConstantModule second;
    const int64_t n = uidNumber(first);
    // Only a lower bound can be checked, since modules made earlier may have moved the counter on.
    EXPECT_GE(n, uniqueIdCounterStart());
    EXPECT_EQ(second.getUID(), "UID_" + std::to_string(n + 1));

    // A module read from a patch takes its stored id, which the counter has
    // not reached yet.
    ConstantModule loaded;
    // Construction had already drawn n+2 for this module, and setUID gives that up for n+3. The
    // next module finds n+3 taken and gets n+4, while n+2 belongs to nobody and is not handed out
    // again.
    loaded.setUID("UID_" + std::to_string(n + 3));
    ConstantModule next;
    EXPECT_EQ(next.getUID(), "UID_" + std::to_string(n + 4));

    EXPECT_EQ(Trunel::findTrunelById(loaded.getUID()), &loaded);
    EXPECT_EQ(Trunel::findTrunelById("UID_" + std::to_string(n + 2)), nullptr);

    // Ids further ahead, and ids that only look like counted ones, are
    // passed over as the counter reaches them; no made module takes one.
    ConstantModule ahead;
    // The three modules below draw n+5, n+6 and n+7 when constructed, before their ids are
    // replaced. That leaves n+8 as the next free number, with n+9 occupied.
    ahead.setUID("UID_" + std::to_string(n + 9));
    ConstantModule padded;
    // The leading zero makes this a different string from the plain id n+7, so it does not block
    // that number: the next module still draws it.
    padded.setUID("UID_0" + std::to_string(n + 7));
    ConstantModule huge;
    // Thirty nines do not fit in 64 bits, so an id like this must neither break the counter nor
    // move it.
    huge.setUID("UID_" + std::string(30, '9'));
    // Keeps all six modules alive so their ids stay registered, and holds them by pointer so their
    // addresses survive the vector's growth.
    std::vector<std::unique_ptr<ConstantModule>> made;
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i)
    {
        made.push_back(std::make_unique<ConstantModule>());
        ids.push_back(made.back()->getUID());
        EXPECT_EQ(Trunel::findTrunelById(ids.back()), made.back().get());
    }
    EXPECT_EQ(ids.front(), "UID_" + std::to_string(n + 8));
    // n+9 is held by `ahead`, so the second module made here skips from n+8 to n+10.
    EXPECT_EQ(ids[1], "UID_" + std::to_string(n + 10));
    EXPECT_EQ(Trunel::findTrunelById(ahead.getUID()), &ahead);
}

TEST_F(TrunelIdentity, RegistryFollowsLifeAndRenumbering)
{
    std::string id;
    {
        ConstantModule module;
        id = module.getUID();
        EXPECT_EQ(Trunel::findTrunelById(id), &module);
        // An id need not end in a number; the registry follows the full string.
        module.setUID("UID_renumbered_1");
        EXPECT_EQ(Trunel::findTrunelById(id), nullptr);
        EXPECT_EQ(Trunel::getTrunelRegistry().at("UID_renumbered_1"), &module);
    }
    // Destruction must remove the entry under the current id, not under the one given at
    // construction.
    EXPECT_EQ(Trunel::findTrunelById("UID_renumbered_1"), nullptr);
}

// A collision leaves the holder's entry in place, and the module that
// collided must not erase it when it goes.
TEST_F(TrunelIdentity, CollidingIdLeavesTheOtherModulesEntry)
{
    // Held by pointer so the test decides which of the two modules goes first.
    auto holder = std::make_unique<ConstantModule>();
    auto other = std::make_unique<ConstantModule>();
    const std::string shared = holder->getUID();
    const std::string otherOld = other->getUID();

    other->setUID(shared);
    // The module reports the shared id although the registry maps that id to the holder. With its
    // old entry gone too, it cannot be found by any id.
    EXPECT_EQ(other->getUID(), shared);
    EXPECT_EQ(Trunel::findTrunelById(shared), holder.get());
    EXPECT_EQ(Trunel::findTrunelById(otherOld), nullptr);

    other.reset();
    EXPECT_EQ(Trunel::findTrunelById(shared), holder.get());
    holder.reset();
    EXPECT_EQ(Trunel::findTrunelById(shared), nullptr);
}

TEST_F(TrunelIdentity, BuiltinParametersAsEveryModuleHasThem)
{
    // One row per built-in parameter. The minimum is 0 for all of them, and `exposed` is also the
    // expected visibility, so neither needs a column of its own.
    struct Expected
    {
        int32_t id;
        const char* name;
        ParameterKind kind;
        double max;
        double value;
        int32_t guiType;
        bool exposed;
        bool saved;
        bool strictBool;
    };
    // The maximum does not hold the value down: Num Columns starts at 1 with a maximum of 0.
    const Expected table[] = {
        {-2, "Mode", ParameterKind::Number, 2, 0, GuiType::Choice, true, true, false},
        {-3, "Randomize", ParameterKind::Bool, 1, 0, GuiType::Button, true, false, true},
        {-4, "Mutate", ParameterKind::Bool, 1, 0, GuiType::Button, true, false, true},
        {-5, "Preset Number", ParameterKind::Number, 0, 0, GuiType::Choice, true, true, false},
        {-6, "Sync Source", ParameterKind::Number, 0, 0, GuiType::NoGui, false, false, false},
        {-7, "Use fades", ParameterKind::Bool, 1, 1, GuiType::Checkbox, false, true, false},
        {-8, "Open UI", ParameterKind::Bool, 1, 0, GuiType::Checkbox, true, false, true},
        {-9, "Num Columns", ParameterKind::Number, 0, 1, GuiType::NoGui, false, true, false},
    };
    ConstantModule module;
    for (const Expected& e : table)
    {
        SCOPED_TRACE(e.name);
        Parameter* p = module.getParameter(e.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getName(), e.name);
        EXPECT_EQ(p->getKind(), e.kind);
        EXPECT_EQ(p->getMin(), 0.0);
        EXPECT_EQ(p->getMax(), e.max);
        // No row expects -1, so a getValue that writes nothing fails the comparison.
        double value = -1;
        p->getValue(value);
        EXPECT_EQ(value, e.value);
        EXPECT_EQ(p->getGuiType(), e.guiType);
        EXPECT_EQ(p->isExposed(), e.exposed);
        EXPECT_EQ(p->isVisible(), e.exposed);
        EXPECT_EQ(p->isSaved(), e.saved);
        EXPECT_EQ(p->isStrictBool(), e.strictBool);
        EXPECT_TRUE(p->getUnit().empty());
        EXPECT_EQ(p->getTrunel(), &module);
    }
    // Built-in ids start at -2; -1 finds no parameter.
    EXPECT_EQ(module.getParameter(-1), nullptr);
    EXPECT_EQ(module.getParameter(-2)->getChoices(),
              (std::vector<std::string>{"Processing", "Mute", "Bypass"}));
    std::string dynamic;
    EXPECT_TRUE(module.getParameter(-5)->getAttribute("isDynamicChoice", dynamic));
    EXPECT_EQ(dynamic, "1");
    EXPECT_EQ(module.getParameter(-5)->getDisplayCurve(), DisplayCurve::Linear);
    // 0x7C is the five bits 0x04 to 0x40, which a fresh module has set; bit 0x01 is clear.
    EXPECT_TRUE(module.hasFlags(0x7C));
    EXPECT_FALSE(module.hasFlags(0x01));
}

TEST_F(TrunelIdentity, CollectingPrunesTheBuiltinsTheFlagsDoNotEnable)
{
    struct Case
    {
        uint32_t flags;
        int32_t editorKind;
        bool keepOpenUI;
        std::vector<int32_t> gone;
        std::vector<int32_t> kept;
    };
    // Bit 0x20 keeps Preset Number, 0x08 keeps Mode and Use fades, and 0x10 keeps Randomize and
    // Mutate. Open UI follows the editor kind instead: without an editor it goes, unless
    // keepOpenUI holds it. The second row, for example, leaves 0x5C and loses only -5.
    const Case cases[] = {
        {0x7C, EditorKindContainer, false, {}, {-2, -3, -4, -5, -7, -8}},
        {0x7C & ~0x20u, EditorKindContainer, false, {-5}, {-2, -3, -4, -7, -8}},
        {0x7C & ~0x08u, EditorKindContainer, false, {-2, -7}, {-3, -4, -5, -8}},
        {0x7C & ~0x10u, EditorKindContainer, false, {-3, -4}, {-2, -5, -7, -8}},
        {0x7C, EditorKindNone, false, {-8}, {-2, -5}},
        {0x7C, EditorKindNone, true, {}, {-8}},
        {0x7C, EditorKindOwnWindow, false, {}, {-8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        ConfiguredModule module(c.flags, c.editorKind, c.keepOpenUI);
        for (int32_t id : c.gone)
            EXPECT_NE(module.getParameter(id), nullptr) << "pruned only when listed";
        ParameterList visible;
        // Besides filling the list, this call takes the disabled built-ins out of the module, so
        // looking them up gives null from here on.
        module.collectVisibleParameters(visible);
        for (int32_t id : c.gone)
            EXPECT_EQ(module.getParameter(id), nullptr) << id;
        for (int32_t id : c.kept)
            EXPECT_NE(module.getParameter(id), nullptr) << id;
        for (Parameter* p : visible)
            EXPECT_TRUE(p->isVisible());
    }
}

TEST_F(TrunelIdentity, InitCreatesChannelsAndReadsUseFades)
{
    ConstantModule module(1.0f, 2);
    // Setting the parameter directly does not reach the module, so getUseFades still says true
    // until init reads the value.
    module.getParameter(BuiltinParameter::UseFades)->setValue(false);
    EXPECT_TRUE(module.getUseFades());
    ASSERT_TRUE(module.init(&context, &dsp));
    EXPECT_FALSE(module.getUseFades());
    EXPECT_EQ(module.getChannelList(ChannelDirectionOutput).size(), 2u);
    EXPECT_EQ(module.getContext(), &context);
    EXPECT_EQ(module.getDSPInfo(), &dsp);
    // Initialising posts no event, so it does not mark the patch modified.
    EXPECT_TRUE(context.takeKinds().empty());
}

TEST_F(TrunelIdentity, BuiltinUpdatesReachTheModuleAndTheContext)
{
    auto module = make<ConstantModule>();
    const std::string uid = module->getUID();
    // Sets the value and then announces it, as setValue alone would leave the module unaware. The
    // generic value type lets a call pass a bool, an int or a double.
    auto fire = [&](int32_t id, auto value)
    {
        Parameter* p = module->getParameter(id);
        p->setValue(value);
        module->fireParameterUpdate(p, true);
    };

    fire(BuiltinParameter::OpenUI, true);
    std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u); // "Open UI" is not saved: no modified mark
    EXPECT_EQ(events[0].kind, InstanceEventShowEditor);
    EXPECT_EQ(events[0].getTrunelId(), uid);

    fire(BuiltinParameter::OpenUI, false);
    events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventHideEditor);
    EXPECT_EQ(events[0].getTrunelId(), uid);

    fire(BuiltinParameter::UseFades, false);
    EXPECT_FALSE(module->getUseFades());
    // Use fades is a saved parameter, so a change to it marks the patch modified.
    EXPECT_EQ(context.takeKinds(), std::vector<int32_t>{InstanceEventPatchModified});

    // 2 is the third of the choices "Processing", "Mute", "Bypass". The mode change asks for a
    // redraw first and then marks the patch modified.
    fire(BuiltinParameter::Mode, 2);
    EXPECT_EQ(module->getProcessingMode(), ProcessingModeBypass);
    EXPECT_EQ(context.takeKinds(),
              (std::vector<int32_t>{InstanceEventRedrawCanvas, InstanceEventPatchModified}));

    // Sync Source is not saved, and its update posts nothing at all.
    fire(BuiltinParameter::SyncSource, 0.0);
    EXPECT_TRUE(context.takeKinds().empty());

    fire(BuiltinParameter::NumColumns, 3.0);
    EXPECT_EQ(context.takeKinds(), std::vector<int32_t>{InstanceEventPatchModified});

    fire(BuiltinParameter::Randomize, true);
    // Randomize acts as a button: its update puts the value back to false, ready for the next
    // press. Starting from true shows that getValue really wrote the result.
    bool randomize = true;
    module->getParameter(BuiltinParameter::Randomize)->getValue(randomize);
    EXPECT_FALSE(randomize);
    EXPECT_TRUE(context.takeKinds().empty());
}

TEST_F(TrunelIdentity, SetNamePostsARenameThatApplyNameCarriesOut)
{
    NameRecorder recorder;
    NameChangeBroadcaster::instance().addListener(&recorder);
    auto module = make<ConstantModule>();

    module->setName("Lead");
    // With a context the call only queues a request. The name stays empty and listeners hear
    // nothing until applyName runs.
    EXPECT_TRUE(module->getName().empty());
    std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventRenameTrunel);
    EXPECT_EQ(events[0].getTrunelId(), module->getUID());
    EXPECT_EQ(events[0].getText(), "Lead");
    EXPECT_TRUE(recorder.renames.empty());

    module->applyName(std::string(events[0].getText()));
    EXPECT_EQ(module->getName(), "Lead");
    EXPECT_EQ(recorder.renames, std::vector<std::string>{"->Lead"});

    // Outside a running instance nothing would carry the request out.
    ConstantModule loose;
    loose.setName("Loose");
    EXPECT_EQ(loose.getName(), "Loose");
    // The shared broadcaster outlives this local recorder and must not keep a pointer to it.
    NameChangeBroadcaster::instance().removeListener(&recorder);
}

TEST_F(TrunelIdentity, EditorOpensOnceTellsChangesAndCloses)
{
    // Declared before the module, so it is destroyed after it.
    FakeEditorHost host;
    auto module = make<ConstantModule>();
    // Stored before the editor exists; the container takes this rectangle when it opens.
    module->setWindowRect(Geometry{10, 20, 300, 200});

    module->showGUI(nullptr);
    // The second call finds the container already there and opens no other.
    module->showGUI(nullptr);
    ASSERT_EQ(host.liveContainers(), 1u);
    auto* container = FakeEditorHost::of(module->getEditorContainer());
    EXPECT_TRUE(container->shown);
    EXPECT_EQ(container->rect, (Geometry{10, 20, 300, 200}));
    // The open container is registered for idle calls, and closing has to take it off the list
    // again.
    EXPECT_EQ(context.guiIdleListeners, std::vector<GuiIdleListener*>{container});
    EXPECT_NE(module->getGUI(), nullptr);

    module->setParameterDouble(module->getParameter(BuiltinParameter::Mode), 1.0);
    module->setParameterState(module->getParameter(BuiltinParameter::UseFades), false);
    // Without a parameter the setter reports false and adds nothing to the editor's list of
    // changes.
    EXPECT_FALSE(module->setParameterDouble(nullptr, 1.0));
    EXPECT_EQ(container->changedParameters, (std::vector<int>{-2, -7}));

    module->applyName("Pad");
    EXPECT_EQ(container->title, "Pad");
    module->hideGUI();
    // Hiding keeps the container; only closeGUI destroys it.
    EXPECT_FALSE(container->shown);

    module->getParameter(BuiltinParameter::OpenUI)->setValue(true);
    // Throws away the events of the steps above, so the last check sees only what closeGUI posts.
    context.takeEvents();
    module->closeGUI();
    EXPECT_EQ(host.liveContainers(), 0u);
    EXPECT_EQ(module->getEditorContainer(), nullptr);
    EXPECT_TRUE(context.guiIdleListeners.empty());
    bool open = true;
    module->getParameter(BuiltinParameter::OpenUI)->getValue(open);
    EXPECT_FALSE(open);
    // The module's own parameterUpdate is not called: no hide request.
    EXPECT_TRUE(context.takeKinds().empty());
}

// Every setter marks the parameter in the editor once it took a value, and
// only then.
TEST_F(TrunelIdentity, EverySetterThatTakesAValueMarksItInTheEditor)
{
    FakeEditorHost host;
    auto module = make<ConstantModule>();
    module->showGUI(nullptr);
    auto* container = FakeEditorHost::of(module->getEditorContainer());
    ASSERT_NE(container, nullptr);
    Parameter* fades = module->getParameter(BuiltinParameter::UseFades);
    const int fadesId = fades->getId();

    struct Case
    {
        const char* name;
        std::function<bool(Parameter*)> set;
    };
    // Source for setParameterFrom. Only the parameter written to may be marked, so this one's id
    // must not show up in the list.
    Parameter* mode = module->getParameter(BuiltinParameter::Mode);
    const std::vector<Case> cases = {
        {"from", [&](Parameter* p) { return module->setParameterFrom(p, mode); }},
        {"bool", [&](Parameter* p) { return module->setParameterBool(p, false); }},
        {"text", [&](Parameter* p) { return module->setParameterText(p, "1"); }},
        {"double", [&](Parameter* p) { return module->setParameterDouble(p, 0.0); }},
        {"int", [&](Parameter* p) { return module->setParameterInt(p, 1); }},
        {"float", [&](Parameter* p) { return module->setParameterFloat(p, 0.0f); }},
        {"step up", [&](Parameter* p) { return module->setParameterDoubleNotify(p, 1.0, 1); }},
        {"step down", [&](Parameter* p) { return module->setParameterDoubleNotify2(p, 0.0, 1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty list; one entry after two calls then proves that the call
        // with null marked nothing.
        container->changedParameters.clear();
        EXPECT_TRUE(c.set(fades));
        EXPECT_FALSE(c.set(nullptr));
        EXPECT_EQ(container->changedParameters, std::vector<int>{fadesId});
    }

    container->changedParameters.clear();
    EXPECT_TRUE(module->setParameter(fadesId, "0"));
    // An id that no parameter has is refused, again without a mark.
    EXPECT_FALSE(module->setParameter(12345, "0"));
    EXPECT_EQ(container->changedParameters, std::vector<int>{fadesId});
    bool on = true;
    fades->getValue(on);
    EXPECT_FALSE(on);
    module->closeGUI();
}

TEST_F(TrunelIdentity, CloseWithoutEditorOnlyClearsOpenUI)
{
    FakeEditorHost host;
    auto module = make<ConstantModule>();
    // Set directly, so the value is on while no editor has been opened.
    module->getParameter(BuiltinParameter::OpenUI)->setValue(true);
    module->closeGUI();
    bool open = true;
    module->getParameter(BuiltinParameter::OpenUI)->getValue(open);
    EXPECT_FALSE(open);
    // With no container to close, the host is not asked for anything.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(context.takeKinds().empty());
}

TEST_F(TrunelIdentity, EditorKindsWithoutContainerOpenNothing)
{
    FakeEditorHost host;
    ConfiguredModule module(0x7C, EditorKindNone, false);
    module.showGUI(nullptr);
    EXPECT_EQ(host.liveContainers(), 0u);
    EXPECT_EQ(module.getGUI(), nullptr);

    ConstantModule panel;
    EXPECT_EQ(panel.createGUI(nullptr), nullptr);
    // createGUI returns null here, so the recorded call is what shows that the host was asked for
    // a panel for this module.
    EXPECT_EQ(host.calls.back(), "generic panel " + panel.getUID());
}

TEST_F(TrunelIdentity, ResetChoicesPostsTheChoiceResetCommand)
{
    auto module = make<ConstantModule>();
    module->resetChoices(module->getParameter(BuiltinParameter::PresetNumber));
    std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventTrunelCommand);
    EXPECT_EQ(events[0].getTrunelId(), module->getUID());
    EXPECT_EQ(events[0].getFirstText(), "UI_CONTAINED_choice_reset");
    // The command carries the parameter's id as text: -5 is Preset Number.
    EXPECT_EQ(events[0].getSecondText(), "-5");
}

TEST_F(TrunelIdentity, GeometriesGrowToTheIndexSet)
{
    ConstantModule module;
    EXPECT_EQ(module.getWindowRect(), Geometry::unset());
    // Writing index 2 of a shorter list grows it to three entries, and those skipped stay unset.
    // addGeometry then appends a fourth at index 3.
    module.setGeometry(Geometry{1, 2, 3, 4}, 2);
    ASSERT_EQ(module.getGeometries().size(), 3u);
    EXPECT_EQ(module.getGeometry(0), Geometry::unset());
    EXPECT_EQ(module.getGeometry(2), (Geometry{1, 2, 3, 4}));
    module.addGeometry(Geometry{5, 6, 7, 8});
    EXPECT_EQ(module.getGeometries().size(), 4u);
}

TEST_F(TrunelIdentity, DestructionLeavesTheParameterPool)
{
    auto producer = make<ConstantModule>();
    auto listener = make<ConstantModule>();
    ParameterPool& pool = ParameterPool::instance();
    pool.addTrunelParameters(producer.get());
    pool.addTrunelParameters(listener.get());
    ASSERT_TRUE(pool.linkParameters(producer->getParameter(BuiltinParameter::Mode),
                                    listener->getParameter(BuiltinParameter::Mode), nullptr, true));
    // Destroying one end of a link must remove it both from the pool and from what the surviving
    // module reports, or the link would point to a parameter that is gone.
    listener.reset();
    EXPECT_TRUE(pool.getLinks().empty());
    ParameterLinkList left;
    producer->getParameterLinks(left);
    EXPECT_TRUE(left.empty());
    producer.reset();
    EXPECT_TRUE(pool.getParameters().empty());
    // The pool is shared by the whole process, so it is dropped here rather than left to later
    // tests. The `pool` reference must not be used after this.
    ParameterPool::destroy();
}

} // namespace
} // namespace zentor::test
