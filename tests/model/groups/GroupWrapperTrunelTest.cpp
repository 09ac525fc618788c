// The two group wrappers share their forwarding but keep their own ways:
// the polyphonic module moves every voice with it, fires updates of the
// group's "Set As Current" on itself and, without a group, has no editor of
// its own; the DSP adapter has one group and falls back to its own editor.

#include "model/GroupFixture.h"

#include "model/parameters/Parameter.h"
#include "model/polyphony/DSPAdapter.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "model/polyphony/VoiceCloner.h"

#include <functional>

namespace zentor::test
{
namespace
{

class TwoOutputCloner : public VoiceCloner
{
public:
    explicit TwoOutputCloner(std::function<TrunelGroup*()> make) : make(std::move(make)) {}
    TrunelGroup* cloneVoice(TrunelGroup&, TrunelContext*) override { return make(); }
    std::function<TrunelGroup*()> make;
};

class GroupWrapperTest : public GroupTest
{
protected:
    GroupWrapperTest() : cloner([this] { return makeGroup(0, 2).release(); })
    {
        VoiceCloner::install(&cloner);
    }
    ~GroupWrapperTest() override { VoiceCloner::install(nullptr); }

    struct Wrapped
    {
        std::unique_ptr<Trunel> module;
        // The group the module forwards to, then any other it runs.
        std::vector<TrunelGroup*> groups;
        // Takes the group away from the module; the caller owns it.
        std::function<TrunelGroup*()> dropGroup;
    };

    Wrapped adapter()
    {
        DSPInfo inner(int(dsp.sampleRateInt), 1, int(dsp.fftSize), dsp.overlap, 0, false);
        auto* adapter = new DSPAdapter(&context, makeGroup(0, 2).release(), &inner, 0, 1.0);
        EXPECT_TRUE(adapter->init(&context, &dsp));
        return {std::unique_ptr<Trunel>(adapter), {adapter->getWrappedGroup()}, [adapter] {
                    return adapter->releaseWrappedGroup();
                }};
    }

    Wrapped polyphonic()
    {
        auto* module = new PolyphonicTrunel(&context, makeGroup(0, 2).release(), 2);
        EXPECT_TRUE(module->init(&context, &dsp));
        return {std::unique_ptr<Trunel>(module), module->getVoices(),
                [module] { return module->takeFirstVoice(); }};
    }

    TwoOutputCloner cloner;
};

TEST_F(GroupWrapperTest, EachWrapperKeepsItsOwnParentUpdateAndEditorRules)
{
    struct Case
    {
        const char* name;
        std::function<Wrapped()> make;
        size_t runningGroups;
        bool setAsCurrentReachesTheGroup;
        bool closesOwnEditorWithoutGroup;
    };
    const Case cases[] = {
        {"adapter", [this] { return adapter(); }, 1, true, true},
        {"polyphonic", [this] { return polyphonic(); }, 3, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto parent = makeGroup();
        ConstantModule listenerModule;
        ASSERT_TRUE(listenerModule.init(&context, &dsp));
        Parameter* listener = listenerModule.getParameter(BuiltinParameter::UseFades);
        ASSERT_NE(listener, nullptr);
        ASSERT_TRUE(listenerModule.setParameterBool(listener, true));

        Wrapped wrapped = c.make();
        ASSERT_EQ(wrapped.groups.size(), c.runningGroups);
        TrunelGroup* group = wrapped.groups.front();

        wrapped.module->setParent(parent.get());
        EXPECT_EQ(wrapped.module->getParentGroup(), parent.get());
        for (TrunelGroup* each : wrapped.groups)
            EXPECT_EQ(each->getParentGroup(), parent.get());

        // An update of the group's "Set As Current" reaches the group's
        // listeners only where it fires on the group.
        Parameter* setAsCurrent = group->getParameter(GroupParameter::SetAsCurrent);
        ASSERT_NE(setAsCurrent, nullptr);
        group->addParameterLink(GroupParameter::SetAsCurrent, listener);
        wrapped.module->fireParameterUpdate(setAsCurrent, false);
        bool fades = true;
        ASSERT_TRUE(listener->getValue(fades));
        EXPECT_EQ(fades, !c.setAsCurrentReachesTheGroup);
        group->removeParameterLink(GroupParameter::SetAsCurrent, listener);

        std::unique_ptr<TrunelGroup> dropped(wrapped.dropGroup());
        ASSERT_EQ(dropped.get(), group);
        Parameter* openUI = wrapped.module->getParameter(BuiltinParameter::OpenUI);
        ASSERT_NE(openUI, nullptr);
        ASSERT_EQ(openUI->getSource(), wrapped.module.get());
        wrapped.module->setParameterBool(openUI, true);
        wrapped.module->closeGUI();
        bool open = false;
        ASSERT_TRUE(openUI->getValue(open));
        EXPECT_EQ(open, !c.closesOwnEditorWithoutGroup);
    }
}

} // namespace
} // namespace zentor::test
