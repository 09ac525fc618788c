// Wrapping a group in a polyphonic module or a DSP adapter and taking it
// out again, over the real scene and history.

#include "CommandFixture.h"
#include "ReplaceModules.h"

#include "canvas/commands/DSPAdaptCommands.h"
#include "canvas/commands/PolyphonyCommands.h"
#include "engine/DeviceManager.h"
#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "foundation/Singleton.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"
#include "model/parameters/VirtualParameter.h"
#include "model/polyphony/DSPAdapter.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "model/polyphony/VoiceAllocator.h"
#include "model/polyphony/VoiceCloner.h"
#include "serialization/VoiceDocumentCloner.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentor::test
{

namespace
{

using Links = std::vector<TrunelLink>;

//   source --MIDI or audio--> [group] --out 0, out 1--> sink
// The group's box is 120 x 30 at (50, 80).
class WrapCommand : public CommandTest
{
protected:
    // The cloner is a member of this fixture, so it is fully built by the time the body hands out
    // its address.
    WrapCommand() { VoiceCloner::install(&cloner); }
    ~WrapCommand() override
    {
        // The order matters: this body runs before members and base are destroyed, so the history,
        // the scene and the root go while the cloner is still installed. Uninstalling comes last,
        // before the member it points to dies.
        history.clear();
        scene.reset();
        rootHandle.reset();
        VoiceCloner::install(nullptr);
    }

    // The group with its channels and an inner box whose Level the group
    // exports as its parameter 0.
    TrunelGroup& wrapped(int32_t audioIn, int32_t audioOut, int32_t midiIn)
    {
        // The group starts without a link; the caller adds those it needs with link(), using
        // groupId. A second call makes another group and points inner and groupId at the newer
        // one.
        TrunelGroup& made = group("Wrapped");
        made.setChannels(audioIn, audioOut, midiIn, 0, 0, 0, 0, 0);
        made.setGeometry(Geometry{50, 80, 0, 0}, 0);
        // The size passed here, 120 x 30 at (50, 80), is what expectGroupsBox() looks for on
        // whichever module stands in the group's place.
        canvas::createTrunelBodies(scene.get(), &made, 120.0, 30.0, Vec3f(50, 80, 0));
        inner = &box("Inner", 0, 0, &made);
        // Index 0 makes Level the group's own parameter 0, so a test can reach the inner box's
        // value through group.getParameter(0) as well as through inner.
        made.addExportedParameter(
            new VirtualParameter(&made, 0, inner->getParameter(0), "Level", GuiType::Slider));
        // The tree is registered after the inner box and the exported parameter exist, so that
        // both are part of what is handed to the pool.
        ParameterPool::instance().addTrunelTree(&made, 0, true);
        groupId = made.getUID();
        return made;
    }
    // Makes the link twice, once in the model and once as a cable on the scene, because the tests
    // compare both links() and cableCount(). A failed assertion here leaves this helper, not the
    // test that called it.
    void link(const TrunelLink& made)
    {
        ASSERT_TRUE(root->linkTrunels(made, true));
        new canvas::Cable(scene.get(), made);
    }
    // A copy, so that a list taken before a command can still be compared after the command has
    // changed the root's links.
    Links links() const { return Links(root->getLinks().begin(), root->getLinks().end()); }
    // Orders by source id, source channel, destination id and destination channel, so two lists
    // compare equal whatever order the root keeps its links in. The list is taken by value and the
    // caller's stays as it was.
    static Links sorted(Links list)
    {
        std::sort(list.begin(), list.end(),
                  [](const TrunelLink& a, const TrunelLink& b)
                  {
                      return std::tie(a.sourceId, a.sourceChannel, a.destinationId, a.destinationChannel) <
                             std::tie(b.sourceId, b.sourceChannel, b.destinationId, b.destinationChannel);
                  });
        return list;
    }
    // The module has one box with the group's place and size.
    void expectGroupsBox(Trunel& module)
    {
        const std::vector<canvas::Body*> bodies = bodiesOf(module);
        // Stops here unless there is exactly one body, since the lines below read bodies[0].
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0]->getPosition(), Vec3f(50, 80, 0));
        EXPECT_EQ(bodies[0]->getWidth(), 120.0);
        EXPECT_EQ(bodies[0]->getHeight(), 30.0);
    }
    // Looks for the exact pair of parameter objects in the pool. The direction counts: a link from
    // the second to the first does not match.
    static bool drives(Parameter* from, Parameter* to)
    {
        for (const ParameterLinkPair& pair : ParameterPool::instance().getLinks())
            if (pair.producer == from && pair.listener == to)
                return true;
        return false;
    }
    bool submit(std::unique_ptr<canvas::CommandBase> command)
    {
        return history.submit(std::move(command), true);
    }

    VoiceDocumentCloner cloner;
    // Set by wrapped(); null until a test has called it.
    BoxModule* inner = nullptr;
    // Kept as a string so that the group can be looked up, and expected to be absent, while a
    // wrapper stands in its place.
    std::string groupId;
};

// Fixture for the polyphonic tests. The four modules are references bound in the constructor's
// initializer list, in the order of their declaration below; the base fixture is complete by then,
// so box() and made() can already use the root and the scene.
class Polyphonize : public WrapCommand
{
protected:
    // Source's MIDI output 0 (position 1) into the group's MIDI input;
    // the group's outputs 0 and 1 to the mixer; output 2, the activity
    // output, to the meter.
    Polyphonize()
        : source(box("Source")), mixer(box("Mixer")), meter(box("Meter")), keys(made(kAudioMidiType, "Keys"))
    {
    }
    // Does for a factory type what box() does for a plain box: creates, names, initializes, adds
    // to the root and gives it a body. Failures are recorded with EXPECT because a function that
    // returns a reference cannot use ASSERT.
    Trunel& made(const std::string& type, const std::string& name)
    {
        Trunel* module = Factory::instance().createTrunel(&instance, type);
        module->setName(name);
        EXPECT_TRUE(module->init(&instance, root->getDSPInfo()));
        EXPECT_TRUE(root->addTrunel(module));
        canvas::createTrunelBodies(scene.get(), module, 100.0, 20.0, Vec3f(0, 300, 0));
        return *module;
    }
    TrunelGroup& voice()
    {
        // No audio input, three audio outputs and one MIDI input. Together the four links below
        // use every one of these channels.
        TrunelGroup& made = wrapped(0, 3, 1);
        link({keys.getUID(), 1, groupId, 0});
        link({groupId, 0, mixer.getUID(), 0});
        link({groupId, 1, mixer.getUID(), 1});
        link({groupId, 2, meter.getUID(), 0});
        return made;
    }
    canvas::PolyphonizeCommand* polyphonize(TrunelGroup& group)
    {
        // Three voices, allocation mode 1, stealing mode 3 and retrigger on. These differ from the
        // defaults that a later test expects, so a setting that got lost would show.
        auto command = std::make_unique<canvas::PolyphonizeCommand>(*root, group, instance, 3, 1, 3, true);
        // Taken before the move, since the unique_ptr is empty afterwards. The history owns the
        // command, so the pointer holds as long as the history keeps it; a refused command gives
        // null.
        canvas::PolyphonizeCommand* kept = command.get();
        return history.submit(std::move(command), true) ? kept : nullptr;
    }
    PolyphonicTrunel* polyphonicOf(const canvas::PolyphonizeCommand& command) const
    {
        // Asks the command for the id on each call, because a redo builds a module with a new id.
        // Gives null when the root has no such module or it is of another type.
        return dynamic_cast<PolyphonicTrunel*>(root->findTrunel(command.getPolyphonicId()));
    }

    Trunel& source;
    Trunel& mixer;
    Trunel& meter;
    Trunel& keys;
};

TEST_F(Polyphonize, TheModuleTakesTheGroupsBoxAndLinksAndUndoGivesTheGroupBack)
{
    TrunelGroup& group = voice();
    // Holds all four links, the one to the meter included, for comparison after the undo.
    const Links before = sorted(links());
    canvas::PolyphonizeCommand* command = polyphonize(group);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(history.undoLabel(), "Undo Polyphonize");
    PolyphonicTrunel* polyphonic = polyphonicOf(*command);
    ASSERT_NE(polyphonic, nullptr);
    // Copied, because the undo destroys the module and its id is still needed to show that it is
    // gone.
    const std::string p = polyphonic->getUID();
    EXPECT_EQ(root->findTrunel(groupId), nullptr);
    // The first voice is the very group object that was wrapped, not a clone of it.
    EXPECT_EQ(polyphonic->getVoices().front(), &group);
    EXPECT_EQ(polyphonic->getVoiceCount(), 3u);
    EXPECT_EQ(polyphonic->getVoiceAllocationMode(), 1);
    EXPECT_EQ(polyphonic->getVoiceStealingMode(), 3);
    EXPECT_TRUE(polyphonic->getRetrigger());
    // The activity output is not the module's: its link goes.
    EXPECT_EQ(sorted(links()),
              sorted({{keys.getUID(), 1, p, 0}, {p, 0, mixer.getUID(), 0}, {p, 1, mixer.getUID(), 1}}));
    // One cable fewer than the four that voice() made: the meter's went with its link.
    EXPECT_EQ(cableCount(), 3u);
    expectGroupsBox(*polyphonic);
    EXPECT_TRUE(bodiesOf(group).empty());

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(Trunel::findTrunelById(p), nullptr);
    EXPECT_EQ(root->findTrunel(groupId), &group);
    EXPECT_EQ(sorted(links()), before);
    // The undo brings back the meter's link and cable too, although the module had neither.
    EXPECT_EQ(cableCount(), 4u);
    expectGroupsBox(group);

    ASSERT_TRUE(history.redo());
    ASSERT_NE(polyphonicOf(*command), nullptr);
    // The redo makes a fresh module instead of reviving the old id, so code that holds the id must
    // ask the command again.
    EXPECT_NE(command->getPolyphonicId(), p);
}

// The link is made after the command ran, so the command cannot have recorded it beforehand. The
// undo has to carry it over from the module's parameter 0 to the group's parameter 0, the exported
// Level.
TEST_F(Polyphonize, AParameterLinkToTheModuleEndsOnTheGroupAfterUndo)
{
    TrunelGroup& group = voice();
    canvas::PolyphonizeCommand* command = polyphonize(group);
    ASSERT_NE(command, nullptr);
    PolyphonicTrunel* polyphonic = polyphonicOf(*command);
    ASSERT_TRUE(ParameterPool::instance().linkParameters(source.getParameter(0), polyphonic->getParameter(0),
                                                         nullptr, true));

    // Making the link again asks the user nothing.
    struct Boxes : ErrorReporter
    {
        // Registers itself for the length of this scope; the destructor takes the pointer out
        // again before the object dies.
        Boxes() { setErrorReporter(this); }
        ~Boxes() override { setErrorReporter(nullptr); }
        void showError(const std::string& text, int, int) override { shown.push_back(text); }
        std::vector<std::string> shown;
    } boxes;
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(drives(source.getParameter(0), group.getParameter(0)));
    // A count of one shows that the link was moved and that no second one to the removed module
    // stayed in the pool.
    EXPECT_EQ(ParameterPool::instance().getLinks().size(), 1u);
    // The front() in the message is evaluated when the check fails, and then the list has at least
    // one text.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
}

// Links that end on a module inside the group (a learned controller's, one
// back out of it) stay with the first voice, through undo and redo.
TEST_F(Polyphonize, ParameterLinksIntoTheGroupStayThroughUndoAndRedo)
{
    TrunelGroup& group = voice();
    ParameterPool& pool = ParameterPool::instance();
    ASSERT_TRUE(pool.linkParameters(source.getParameter(0), inner->getParameter(0), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(inner->getParameter(0), mixer.getParameter(0), nullptr, true));
    // Both links must be there and nothing else: the count of two also catches a link that was
    // made twice or one that was added to a cloned voice.
    const auto kept = [&]
    {
        return drives(source.getParameter(0), inner->getParameter(0)) &&
               drives(inner->getParameter(0), mixer.getParameter(0)) && pool.getLinks().size() == 2;
    };
    ASSERT_NE(polyphonize(group), nullptr);
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links";
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links after the undo";
    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links after the redo";
}

TEST_F(Polyphonize, WhilePlayingTheModuleStarts)
{
    TrunelGroup& group = voice();
    // made() puts the journal into the root with a body. The lines below take both away again, so
    // that the module can become a member of the group instead.
    auto& journal = static_cast<JournalModule&>(made(kJournalType, "Journal"));
    root->removeTrunel(journal.getUID(), true, true);
    for (canvas::Body* body : bodiesOf(journal))
    {
        scene->removeChild(body);
        delete body;
    }
    ASSERT_TRUE(group.addTrunel(&journal));
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    ASSERT_TRUE(devices.requestPlayStop(&instance, true));
    // Cleared after playback has begun, so a start entry found later must come from the command
    // and not from the play request.
    JournalModule::journal.clear();
    canvas::PolyphonizeCommand* command = polyphonize(group);
    // Playback is stopped before the command's result is checked; otherwise a failed command would
    // end the test with the devices still running.
    ASSERT_TRUE(devices.requestPlayStop(&instance, false));
    ASSERT_NE(command, nullptr);
    EXPECT_NE(
        std::find(JournalModule::journal.begin(), JournalModule::journal.end(), "start " + journal.getUID()),
        JournalModule::journal.end());
}

TEST_F(Polyphonize, UnpolyphonizeThenUndoGivesTheSameIdAndVoicesWithDefaultSettings)
{
    TrunelGroup& group = voice();
    canvas::PolyphonizeCommand* polyphonized = polyphonize(group);
    ASSERT_NE(polyphonized, nullptr);
    PolyphonicTrunel* polyphonic = polyphonicOf(*polyphonized);
    const std::string p = polyphonic->getUID();
    // Three links, without the meter's, which the first command already dropped.
    const Links polyphonicLinks = sorted(links());

    ASSERT_TRUE(submit(std::make_unique<canvas::UnPolyphonizeCommand>(*root, *polyphonic, instance)));
    EXPECT_EQ(history.undoLabel(), "Undo UnPolyphonize");
    EXPECT_EQ(Trunel::findTrunelById(p), nullptr);
    EXPECT_EQ(root->findTrunel(groupId), &group);
    // The meter's link does not return here: this command moves the links that the module has,
    // whereas undoing the first command restores those it had recorded.
    EXPECT_EQ(sorted(links()), sorted({{keys.getUID(), 1, groupId, 0},
                                       {groupId, 0, mixer.getUID(), 0},
                                       {groupId, 1, mixer.getUID(), 1}}));
    EXPECT_EQ(cableCount(), 3u);
    expectGroupsBox(group);

    ASSERT_TRUE(history.undo());
    // Looked up by the old id p, which this undo gives back, in contrast to the redo of
    // PolyphonizeCommand with its new id.
    auto* back = dynamic_cast<PolyphonicTrunel*>(root->findTrunel(p));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getVoiceCount(), 3u);
    // The three voices return, but modes 1 and 3 and the retrigger flag do not: the command is
    // given no settings, and the module comes back with the defaults.
    EXPECT_EQ(back->getVoiceAllocationMode(), NoteProtectionLowest);
    EXPECT_EQ(back->getVoiceStealingMode(), StealingQuietest);
    EXPECT_FALSE(back->getRetrigger());
    EXPECT_EQ(back->getVoices().front(), &group);
    EXPECT_EQ(sorted(links()), polyphonicLinks);
    EXPECT_EQ(cableCount(), 3u);
    expectGroupsBox(*back);
}

TEST_F(Polyphonize, AMissingGroupOrModuleFails)
{
    TrunelGroup& group = voice();
    canvas::PolyphonizeCommand* command = polyphonize(group);
    ASSERT_NE(command, nullptr);
    // Takes the module away behind the history's back, so the undo finds nothing to unwrap.
    delete root->removeTrunel(command->getPolyphonicId(), true, true);
    EXPECT_FALSE(history.undo());
    // A failed undo leaves the command on the undo side of the history.
    EXPECT_TRUE(history.canUndo());
}

// Fixture for the adapter tests: the group has audio channels and no MIDI input, and its
// neighbours are two plain boxes.
class DSPAdapt : public WrapCommand
{
protected:
    DSPAdapt() : source(box("Source")), sink(box("Sink")) {}
    // One audio input from the source, outputs 0 and 1 to the sink.
    TrunelGroup& linkedGroup()
    {
        TrunelGroup& made = wrapped(1, 2, 0);
        link({source.getUID(), 0, groupId, 0});
        link({groupId, 0, sink.getUID(), 0});
        link({groupId, 1, sink.getUID(), 1});
        return made;
    }
    // Works like polyphonize(): the pointer is kept from before the move and is null when the
    // history refuses the command.
    canvas::DSPAdaptCommand* adapt(TrunelGroup& group, bool resampling, double factor)
    {
        auto command = std::make_unique<canvas::DSPAdaptCommand>(*root, group, instance, resampling, factor);
        canvas::DSPAdaptCommand* kept = command.get();
        return history.submit(std::move(command), true) ? kept : nullptr;
    }
    // Takes the common base class, so it serves both the adapting command and the undone
    // unadapting one.
    DSPAdapter* adapterOf(const canvas::DSPAdaptCommandBase& command) const
    {
        return dynamic_cast<DSPAdapter*>(root->findTrunel(command.getAdapterId()));
    }
    Links groupLinks() const
    {
        return sorted({{source.getUID(), 0, groupId, 0},
                       {groupId, 0, sink.getUID(), 0},
                       {groupId, 1, sink.getUID(), 1}});
    }
    Links adapterLinks(const std::string& a) const
    {
        return sorted({{source.getUID(), 0, a, 0}, {a, 0, sink.getUID(), 0}, {a, 1, sink.getUID(), 1}});
    }

    BoxModule& source;
    BoxModule& sink;
};

TEST_F(DSPAdapt, FactorTwoRunsTheGroupAtTwiceTheRateInTheGroupsPlace)
{
    TrunelGroup& group = linkedGroup();

    canvas::DSPAdaptCommand* command = adapt(group, true, 2.0);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(history.undoLabel(), "Undo DSP Adapt");
    DSPAdapter* adapter = adapterOf(*command);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->getWrappedGroup(), &group);
    // 44100 x 2 = 88200.
    EXPECT_EQ(adapter->getInnerDSPInfo().sampleRateInt, 88200u);
    EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, 512u);
    // Compared by address: the group points at the adapter's own settings and not at a copy of
    // them.
    EXPECT_EQ(group.getDSPInfo(), &adapter->getInnerDSPInfo());
    EXPECT_EQ(sorted(links()), adapterLinks(adapter->getUID()));
    EXPECT_EQ(cableCount(), 3u);
    expectGroupsBox(*adapter);

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(root->findTrunel(groupId), &group);
    // After the undo the group must point at the root's settings again, since the former ones
    // belong to the adapter.
    EXPECT_EQ(group.getDSPInfo(), root->getDSPInfo());
    EXPECT_EQ(sorted(links()), groupLinks());
    EXPECT_EQ(cableCount(), 3u);
    expectGroupsBox(group);
}

TEST_F(DSPAdapt, InnerSettingsOfEachMode)
{
    struct Case
    {
        const char* name;
        bool resampling;
        double factor;
        uint32_t rate;
        double kept;
    };
    // 44100 / 16 is no accepted rate: the settings record falls back to 44100.
    const Case cases[] = {
        {"one sample", false, 1.0, 44100, 1.0},
        {"one sixteenth", true, 1.0 / 16.0, 44100, 1.0 / 16.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case wraps a new group; those of earlier cases stay in the root inside their
        // adapters.
        TrunelGroup& group = wrapped(1, 2, 0);
        canvas::DSPAdaptCommand* command = adapt(group, c.resampling, c.factor);
        ASSERT_NE(command, nullptr);
        DSPAdapter* adapter = adapterOf(*command);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->getInnerDSPInfo().sampleRateInt, c.rate);
        EXPECT_EQ(adapter->isResampling() != 0, c.resampling);
        // The factor is reported as it was asked for, 1/16 included, even where the rate itself
        // fell back.
        EXPECT_DOUBLE_EQ(adapter->getSampleRateFactor(), c.kept);
        if (!c.resampling)
        {
            // Without resampling the group is run one frame at a time at the outer rate.
            EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, 1u);
        }
        EXPECT_EQ(group.getDSPInfo(), &adapter->getInnerDSPInfo());
    }
}

TEST_F(DSPAdapt, AParameterLinkIntoTheGroupStaysThroughUndoAndRedo)
{
    TrunelGroup& group = wrapped(1, 2, 0);
    ParameterPool& pool = ParameterPool::instance();
    ASSERT_TRUE(pool.linkParameters(source.getParameter(0), inner->getParameter(0), nullptr, true));
    // The exact link and a total of one, so a duplicate fails as well as a loss.
    const auto kept = [&]
    { return drives(source.getParameter(0), inner->getParameter(0)) && pool.getLinks().size() == 1; };
    ASSERT_NE(adapt(group, true, 2.0), nullptr);
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links";
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links after the undo";
    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(kept()) << pool.getLinks().size() << " links after the redo";
}

TEST_F(DSPAdapt, UnadaptThenUndoWrapsTheGroupInANewAdapterWithTheFormerSettings)
{
    TrunelGroup& group = linkedGroup();
    canvas::DSPAdaptCommand* adapted = adapt(group, true, 4.0);
    ASSERT_NE(adapted, nullptr);
    DSPAdapter* first = adapterOf(*adapted);
    // Copied, because the command below destroys the adapter.
    const std::string firstId = first->getUID();

    // The settings true and 4.0 are passed in again by the caller; they are what the undo uses to
    // build the new adapter.
    auto unadapt = std::make_unique<canvas::DSPUnAdaptCommand>(*root, *first, nullptr, instance, true, 4.0);
    canvas::DSPUnAdaptCommand* command = unadapt.get();
    ASSERT_TRUE(submit(std::move(unadapt)));
    EXPECT_EQ(history.undoLabel(), "Undo DSP Unadapt");
    EXPECT_EQ(Trunel::findTrunelById(firstId), nullptr);
    EXPECT_EQ(root->findTrunel(groupId), &group);
    EXPECT_EQ(command->getGroupId(), groupId);
    EXPECT_EQ(sorted(links()), groupLinks());
    EXPECT_EQ(cableCount(), 3u);
    expectGroupsBox(group);

    ASSERT_TRUE(history.undo());
    DSPAdapter* second = adapterOf(*command);
    ASSERT_NE(second, nullptr);
    // A new id, unlike the undo of UnPolyphonizeCommand, which restores the old one. The links are
    // therefore compared against the second adapter's id.
    EXPECT_NE(second->getUID(), firstId);
    EXPECT_TRUE(second->isResampling());
    EXPECT_DOUBLE_EQ(second->getSampleRateFactor(), 4.0);
    // 44100 x 4 = 176400.
    EXPECT_EQ(second->getInnerDSPInfo().sampleRateInt, 176400u);
    EXPECT_EQ(sorted(links()), adapterLinks(second->getUID()));
    EXPECT_EQ(cableCount(), 3u);
    expectGroupsBox(*second);
}

} // namespace

} // namespace zentor::test
