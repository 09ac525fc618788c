/*
 * Replaces one module in a group by another and checks that its surroundings move over to the
 * newcomer: audio and MIDI links, cables, place on the scene, parameter links and MIDI feedback
 * pairs. The new module comes either from a type name or from a document on the clipboard. Each
 * test builds a small graph with the fixture's helpers, submits a replace through the history and
 * looks the new module up by the id the command reports. A replace, an undo and a redo each build
 * a new module with a new id, so ids must be read from the command again after every step. Other
 * tests cover replaces that fail, which must leave the old module and its wiring as they were.
 */
#include "CommandFixture.h"
#include "ReplaceModules.h"

#include "app/startup/AppInstanceServices.h"
#include "app/startup/ApplicationState.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/commands/Clipboard.h"
#include "canvas/commands/ReplaceTrunelCommand.h"
#include "engine/DeviceManager.h"
#include "factory/Factory.h"
#include "foundation/Singleton.h"
#include "model/module/UnknownTrunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "serialization/XMLSerializer.h"
#include "support/LogCapture.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace zentor::test
{

namespace
{

using canvas::DefaultPresetFolders;
using canvas::ReplaceTrunelCommand;
using Links = std::vector<TrunelLink>;

// Holds the graph-building helpers and the clipboard for the replace tests. References returned by
// made() die with their module, so a test that needs an id after a replace has to copy it first.
class ReplaceCommand : public CommandTest
{
protected:
    ReplaceCommand() : folders{folder.path() + "/user", folder.path() + "/base"}
    {
        // The global clipboard points at a member of this fixture, so the destructor has to take
        // it back before the member goes. The journal is static and would otherwise carry entries
        // over from an earlier test.
        canvas::setClipboard(&clipboard);
        JournalModule::journal.clear();
    }
    ~ReplaceCommand() override { canvas::setClipboard(nullptr); }

    // A module of the type from the factory, named, in the group (root when
    // null) at the place, with its bodies when the scene shows the group.
    Trunel& made(const std::string& type, const std::string& name, float x = 0.0f, float y = 0.0f,
                 TrunelGroup* into = nullptr)
    {
        TrunelGroup& target = into ? *into : *root;
        Trunel* module = Factory::instance().createTrunel(&instance, type);
        EXPECT_NE(module, nullptr);
        module->setName(name);
        module->setGeometry(Geometry{x, y, 0.0f, 0.0f}, 0);
        // The module is initialised with the target group's DSP info before it joins that group,
        // and its parameters go into the pool once it is a member. Bodies come last, at the same x
        // and y as the geometry.
        EXPECT_TRUE(module->init(&instance, target.getDSPInfo()));
        EXPECT_TRUE(target.addTrunel(module));
        ParameterPool::instance().addTrunelParameters(module);
        if (scene->getGroup() == &target)
            canvas::createTrunelBodies(scene.get(), module, 100.0, 20.0, Vec3f(x, y, 0.0f));
        return *module;
    }
    void link(const TrunelLink& made, TrunelGroup* into = nullptr)
    {
        // The link is made in the model first. A cable is added for root links alone, as root is
        // the group the scene shows; links of an inner group stay without one.
        ASSERT_TRUE((into ? into : root)->linkTrunels(made, true));
        if (!into)
            new canvas::Cable(scene.get(), made);
    }
    ReplaceTrunelCommand* submit(std::unique_ptr<ReplaceTrunelCommand> command)
    {
        // The pointer is taken before the move gives the command away. It is returned when the
        // history accepted the command and so keeps it alive; after a refusal the caller gets null
        // instead of a pointer that may dangle.
        ReplaceTrunelCommand* kept = command.get();
        return history.submit(std::move(command), true) ? kept : nullptr;
    }
    ReplaceTrunelCommand* replace(Trunel& module, const std::string& type, TrunelGroup* into = nullptr)
    {
        return submit(
            std::make_unique<ReplaceTrunelCommand>(into ? *into : *root, module, type, instance, folders));
    }
    ReplaceTrunelCommand* replaceWithPaste(Trunel& module)
    {
        // Without a type name the command takes the new module from the clipboard.
        return submit(std::make_unique<ReplaceTrunelCommand>(*root, module, instance, folders));
    }
    Links links() const { return Links(root->getLinks().begin(), root->getLinks().end()); }
    static Links sorted(Links list)
    {
        // Orders by source id, source channel, destination id and destination channel, so two
        // lists compare equal whatever order the group keeps its links in. New ids can change that
        // order between runs.
        std::sort(list.begin(), list.end(),
                  [](const TrunelLink& a, const TrunelLink& b)
                  {
                      return std::tie(a.sourceId, a.sourceChannel, a.destinationId, a.destinationChannel) <
                             std::tie(b.sourceId, b.sourceChannel, b.destinationId, b.destinationChannel);
                  });
        return list;
    }
    // Whether the producer's parameter drives the listener's.
    static bool drives(Trunel& producer, int32_t id, Trunel& listener, int32_t listenerId)
    {
        // Looks for the exact pair of parameter objects in the pool, so a link left on the
        // outgoing module's parameter does not count. The direction matters too: swapping producer
        // and listener gives false.
        Parameter* from = producer.getParameter(id);
        Parameter* to = listener.getParameter(listenerId);
        for (const ParameterLinkPair& pair : ParameterPool::instance().getLinks())
            if (pair.producer == from && pair.listener == to)
                return true;
        return false;
    }
    static std::vector<Trunel*> destinationsOf(Trunel& device)
    {
        std::vector<Trunel*> out;
        // The cast to a reference throws std::bad_cast when the module has no feedback interface,
        // which fails the test instead of passing as an empty list.
        dynamic_cast<MIDIFeedbackModule&>(device).getFeedbackDestinations(out);
        return out;
    }
    static std::vector<Trunel*> sourcesOf(Trunel& device)
    {
        std::vector<Trunel*> out;
        dynamic_cast<MIDIFeedbackModule&>(device).getFeedbackSources(out);
        return out;
    }

    DefaultPresetFolders folders;
    canvas::MemoryClipboard clipboard;
};

TEST_F(ReplaceCommand, StereoToMonoKeepsTheFirstChannelsLinksInItsPlace)
{
    Trunel& source = made(kBoxType, "Source", 0, 200);
    Trunel& stereo = made(kBoxType, "Stereo", 40, 100);
    Trunel& sink = made(kBoxType, "Sink", 0, 0);
    const std::string stereoId = stereo.getUID();
    // Each side has one link on the stereo module's channel 0 and one on its channel 1. The mono
    // module has no channel 1, so two of the four links must go.
    link({source.getUID(), 0, stereoId, 0});
    link({source.getUID(), 0, stereoId, 1});
    link({stereoId, 0, sink.getUID(), 0});
    link({stereoId, 1, sink.getUID(), 1});

    ReplaceTrunelCommand* command = replace(stereo, kMonoType);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(history.undoLabel(), "Undo Replace Trunel");
    // The lookup by id is not tied to a group, so this shows that the old module is gone
    // altogether and not just taken out of root.
    EXPECT_EQ(Trunel::findTrunelById(stereoId), nullptr);
    Trunel* mono = root->findTrunel(command->getNewId());
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->getTypeId(), kMonoType);
    // Copied because the undo destroys the mono module, and its id is looked up once more after
    // that.
    const std::string monoId = mono->getUID();
    EXPECT_EQ(sorted(links()),
              sorted({{source.getUID(), 0, mono->getUID(), 0}, {mono->getUID(), 0, sink.getUID(), 0}}));
    EXPECT_EQ(cableCount(), 2u);
    ASSERT_EQ(bodiesOf(*mono).size(), 1u);
    EXPECT_EQ(bodiesOf(*mono)[0]->getPosition(), Vec3f(40, 100, 0));
    EXPECT_TRUE(instance.getBusyTrunels().empty());

    // Back to a fresh stereo module: the mono links come back, the dropped ones do not.
    ASSERT_TRUE(history.undo());
    // The id comes from the command after the undo; stereoId names a module that no longer exists.
    Trunel* back = root->findTrunel(command->getOldId());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getTypeId(), kBoxType);
    EXPECT_EQ(Trunel::findTrunelById(monoId), nullptr);
    EXPECT_EQ(sorted(links()),
              sorted({{source.getUID(), 0, back->getUID(), 0}, {back->getUID(), 0, sink.getUID(), 0}}));
    EXPECT_EQ(cableCount(), 2u);
    EXPECT_EQ(bodiesOf(*back).size(), 1u);
}

// A window's scene is empty until its first frame populates it (a device
// can come back before that): the replace leaves it alone, and the frame
// draws the new module once, linked.
TEST_F(ReplaceCommand, ASceneNotYetPopulatedGetsTheNewModuleFromItsFirstFrame)
{
    Trunel& source = made(kBoxType, "Source", 0, 200);
    Trunel& sink = made(kBoxType, "Sink", 0, 0);
    link({source.getUID(), 0, sink.getUID(), 0});
    // Empties the scene, including the bodies and the cable the helpers have just made, while the
    // model keeps both modules and their link.
    scene->reset(root);

    // Has to exist before the replace so that it catches log lines from both the replace and the
    // later populate().
    LogCapture log;
    ReplaceTrunelCommand* command = replace(source, kMonoType);
    ASSERT_NE(command, nullptr);
    Trunel* mono = root->findTrunel(command->getNewId());
    ASSERT_NE(mono, nullptr);
    EXPECT_TRUE(scene->getChildren().empty());

    scene->populate();
    EXPECT_EQ(bodiesOf(*mono).size(), 1u);
    EXPECT_EQ(bodiesOf(sink).size(), 1u);
    EXPECT_EQ(cableCount(), 1u);
    // The link is looked up with the new id: the old module's link 0 to 0 must have moved to the
    // mono module before the frame drew it.
    const canvas::Cable* cable = scene->findCableForLink({mono->getUID(), 0, sink.getUID(), 0});
    ASSERT_NE(cable, nullptr);
    EXPECT_TRUE(cable->isValid());
    EXPECT_FALSE(log.contains("Cable ctor src or dst is 0"));
}

TEST_F(ReplaceCommand, LinksFollowKindAndNumberAndASelfLinkMapsOnItsSourceOnly)
{
    // AudioMidi: in audio, MIDI, MIDI; out audio, MIDI.
    // MidiAudio: in audio, audio, MIDI; out audio, audio, MIDI.
    Trunel& source = made(kMidiAudioType, "Source");
    Trunel& old = made(kAudioMidiType, "Old");
    Trunel& sink = made(kMidiAudioType, "Sink");
    const std::string s = source.getUID();
    const std::string o = old.getUID();
    const std::string k = sink.getUID();
    link({s, 0, o, 0}); // audio 0 -> audio 0
    link({s, 2, o, 1}); // MIDI 0 -> MIDI 0
    link({s, 2, o, 2}); // MIDI 0 -> MIDI 1, none on the new module
    link({o, 0, k, 1}); // audio out 0
    link({o, 1, k, 2}); // MIDI out 0
    link({o, 1, o, 2}); // MIDI out 0 -> own MIDI in 1

    ReplaceTrunelCommand* command = replace(old, kMidiAudioType);
    ASSERT_NE(command, nullptr);
    const std::string n = command->getNewId();
    // MIDI out 0 is channel 1 on the old module and channel 2 on the new one, so o,1 to k,2
    // becomes n,2 to k,2. The self link changes its source from 1 to 2 in the same way but keeps
    // destination number 2 as it was. Of six links only s,2 to o,2 is lost, since the new module
    // has a single MIDI input.
    EXPECT_EQ(sorted(links()),
              sorted({{s, 0, n, 0}, {s, 2, n, 2}, {n, 0, k, 1}, {n, 2, k, 2}, {n, 2, n, 2}}));
    EXPECT_EQ(cableCount(), 5u);
}

TEST_F(ReplaceCommand, ReInitGivesANewIdAndUndoYetAnother)
{
    Trunel& source = made(kBoxType, "Source");
    Trunel& old = made(kBoxType, "Old");
    const std::string firstId = old.getUID();
    link({source.getUID(), 1, firstId, 1});
    // Moves the level away from the 5.0 a fresh module has, so the check below can tell a new
    // module from one that took over the old value.
    old.setParameterDouble(old.getParameter(0), 9.0);

    ReplaceTrunelCommand* command = replace(old, kBoxType);
    ASSERT_NE(command, nullptr);
    const std::string secondId = command->getNewId();
    EXPECT_NE(secondId, firstId);
    // Channel 1 exists on both sides when the type stays the same, so this link survives with
    // nothing but the id changed.
    EXPECT_EQ(links(), (Links{{source.getUID(), 1, secondId, 1}}));
    double level = 0.0;
    ASSERT_TRUE(root->findTrunel(secondId)->getParameter(0)->getValue(level));
    EXPECT_DOUBLE_EQ(level, 5.0);

    ASSERT_TRUE(history.undo());
    const std::string thirdId = command->getOldId();
    EXPECT_NE(thirdId, firstId);
    EXPECT_NE(thirdId, secondId);
    EXPECT_EQ(links(), (Links{{source.getUID(), 1, thirdId, 1}}));
    ASSERT_TRUE(history.redo());
    // Redo does not bring the second module back; it builds one more, and the command's new id
    // changes with it.
    EXPECT_NE(command->getNewId(), secondId);
    EXPECT_EQ(root->getChildren().size(), 2u);
}

TEST_F(ReplaceCommand, NoNewModulePutsTheOldOneBackAndLeavesNoEntry)
{
    // One way to fail per case. A type that throws on creation shows a message with the reason and
    // logs it; a type whose init fails shows nothing and leaves only the log line.
    struct Case
    {
        const char* type;
        std::vector<std::string> messages;
        const char* logLine;
    };
    const Case cases[] = {
        {kThrowingType,
         {std::string("Cannot create trunel\n") + kThrowReason},
         "ReplaceTrunel.do: cannot create trunel com.zentor.test.Throwing no such device here"},
        {kInitFailingType, {}, "ReplaceTrunel.do: cannot initialise com.zentor.test.InitFailing"},
    };
    Trunel& source = made(kBoxType, "Source");
    Trunel& old = made(kBoxType, "Old", 30, 60);
    Trunel& knob = made(kBoxType, "Knob");
    // Links in both directions and a driven parameter give the old module three kinds of wiring,
    // all of which must be back after a failure.
    link({source.getUID(), 0, old.getUID(), 1});
    link({old.getUID(), 1, source.getUID(), 0});
    ASSERT_TRUE(
        ParameterPool::instance().linkParameters(knob.getParameter(0), old.getParameter(0), nullptr, true));
    const Links before = links();
    const size_t children = root->getChildren().size();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Prompt and log are made anew in each pass, so messages of the first case cannot satisfy
        // or spoil the second.
        ScriptedPrompt prompt;
        LogCapture log;
        instance.setModified(false);
        EXPECT_EQ(replace(old, c.type), nullptr);
        EXPECT_EQ(history.size(), 0u);
        EXPECT_TRUE(instance.isModified());
        std::vector<std::string> shown;
        for (const ScriptedPrompt::Message& message : prompt.messages)
            shown.push_back(message.text);
        EXPECT_EQ(shown, c.messages);
        EXPECT_TRUE(log.contains(c.logLine)) << log.text();

        // Compares addresses: the very same object must be back, not a rebuilt one. The next pass
        // depends on this, as it uses the reference old again.
        EXPECT_EQ(root->findTrunel(old.getUID()), &old);
        EXPECT_EQ(root->getChildren().size(), children);
        EXPECT_EQ(links(), before);
        EXPECT_EQ(cableCount(), 2u);
        EXPECT_EQ(bodiesOf(old).size(), 1u);
        EXPECT_TRUE(instance.getBusyTrunels().empty());
        EXPECT_TRUE(drives(knob, 0, old, 0));
        EXPECT_TRUE(ParameterPool::instance().isRegistered(old.getParameter(0)));
    }
}

TEST_F(ReplaceCommand, DrivenParametersFollowTheControllerNumberWithTheEncodings)
{
    // A source's controllers: ids 100 and up on InputA, 300 and up on InputB.
    auto& first = static_cast<TestDevice&>(made(kInputAType, "Keys A"));
    Trunel& x = made(kBoxType, "X");
    Trunel& y = made(kBoxType, "Y");
    ParameterPool& pool = ParameterPool::instance();
    // The part of the id above the base is the controller number: 101 is number 1 on InputA and
    // becomes 300 + 1 = 301 on InputB, and 103 becomes 303.
    ASSERT_TRUE(pool.linkParameters(first.getParameter(101), x.getParameter(0), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(first.getParameter(103), y.getParameter(0), nullptr, true));
    first.controllerTypes = "1,3;3,4";

    ReplaceTrunelCommand* command = replace(first, kInputBType);
    ASSERT_NE(command, nullptr);
    auto* second = dynamic_cast<TestDevice*>(root->findTrunel(command->getNewId()));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(drives(*second, 301, x, 0));
    EXPECT_TRUE(drives(*second, 303, y, 0));
    EXPECT_EQ(second->controllerTypes, "1,3;3,4");
    // Still two links: the old device's links were replaced by the new ones and not left beside
    // them.
    EXPECT_EQ(pool.getLinks().size(), 2u);

    // Backwards the shift is the other way.
    ASSERT_TRUE(history.undo());
    auto* again = dynamic_cast<TestDevice*>(root->findTrunel(command->getOldId()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTypeId(), kInputAType);
    EXPECT_TRUE(drives(*again, 101, x, 0));
    EXPECT_TRUE(drives(*again, 103, y, 0));
    EXPECT_EQ(again->controllerTypes, "1,3;3,4");
    EXPECT_EQ(pool.getLinks().size(), 2u);
}

TEST_F(ReplaceCommand, AMissingMIDIInputsPlaceholderCarriesItsLinksFromControllerZero)
{
    // The placeholder is put together by hand since made() asks the factory for a known type. It
    // gets no body on the scene, and the replace has to work without one.
    Trunel* created = Factory::instance().createUnknownTrunel(&instance, "com.zentor.MidiInput_Keys", "");
    auto* missing = dynamic_cast<UnknownTrunel*>(created);
    ASSERT_NE(missing, nullptr);
    ASSERT_TRUE(missing->init(&instance, root->getDSPInfo()));
    missing->setChannels(0, 0, 0, 1, 0, 0, 0, 0);
    ASSERT_TRUE(missing->setParameter(2, "64"));
    missing->setCustomData("CCTypes", "2,1");
    ASSERT_TRUE(root->addTrunel(missing));
    Trunel& x = made(kBoxType, "X");
    Trunel& sink = made(kAudioMidiType, "Sink");
    link({missing->getUID(), 0, sink.getUID(), 1});
    ASSERT_TRUE(
        ParameterPool::instance().linkParameters(missing->getParameter(2), x.getParameter(0), nullptr, true));

    ReplaceTrunelCommand* command = replace(*missing, kInputBType);
    ASSERT_NE(command, nullptr);
    auto* device = dynamic_cast<TestDevice*>(root->findTrunel(command->getNewId()));
    ASSERT_NE(device, nullptr);
    // The placeholder numbers its controllers from 0, so its parameter 2 is controller 2 and maps
    // to 300 + 2 = 302. The custom data under CCTypes arrives as the device's controller types.
    EXPECT_TRUE(drives(*device, 302, x, 0));
    EXPECT_EQ(device->controllerTypes, "2,1");
    EXPECT_EQ(links(), (Links{{device->getUID(), 0, sink.getUID(), 1}}));
}

TEST_F(ReplaceCommand, FeedbackPairsGoInputToInputAndOutputToOutput)
{
    struct Case
    {
        const char* name;
        bool replaceInput;
        const char* newType;
    };
    for (const Case& c : {Case{"input", true, kInputBType}, Case{"output", false, kOutputType}})
    {
        SCOPED_TRACE(c.name);
        Trunel& input = made(kInputAType, "In");
        Trunel& output = made(kOutputType, "Out");
        // The pair is entered on both devices by hand, one call for each end, so a replace has to
        // mend both the new device's list and the kept device's list.
        dynamic_cast<MIDIFeedbackModule&>(input).addFeedbackDestination(&output);
        dynamic_cast<MIDIFeedbackModule&>(output).addFeedbackSource(&input);
        // The kept end is picked before the replace, because the reference to the other end is
        // dead afterwards.
        Trunel& kept = c.replaceInput ? output : input;

        ReplaceTrunelCommand* command = replace(c.replaceInput ? input : output, c.newType);
        ASSERT_NE(command, nullptr);
        Trunel* incoming = root->findTrunel(command->getNewId());
        ASSERT_NE(incoming, nullptr);
        if (c.replaceInput)
        {
            // Exactly one partner on each end: an entry for the outgoing device left in the kept
            // one's list would fail here.
            EXPECT_EQ(destinationsOf(*incoming), std::vector<Trunel*>{&kept});
            EXPECT_EQ(sourcesOf(kept), std::vector<Trunel*>{incoming});
        }
        else
        {
            EXPECT_EQ(sourcesOf(*incoming), std::vector<Trunel*>{&kept});
            EXPECT_EQ(destinationsOf(kept), std::vector<Trunel*>{incoming});
        }
    }
}

TEST_F(ReplaceCommand, PasteBuildsOnlyTheFirstModuleOfTheDocument)
{
    Trunel& first = made(kMonoType, "First");
    Trunel& second = made(kBoxType, "Second");
    std::ostringstream document;
    // Both modules are chosen by their bodies and saved while they still exist; first comes before
    // second, which makes the mono module the document's first.
    GLObjectList selection;
    for (const Trunel* module : {&first, &second})
        for (canvas::Body* body : bodiesOf(*module))
            selection.push_back(static_cast<zentor::Body*>(body));
    XMLSerializer().saveSelection(selection, document);
    clipboard.setText(document.str());
    // The originals leave the model and then the scene, so a mono module found later can only come
    // from the document.
    delete root->removeTrunel(second.getUID(), true, true);
    const std::string firstId = first.getUID();
    delete root->removeTrunel(firstId, true, true);
    // Walks a copy of the list because removeChild() changes the scene's own list during the loop.
    for (canvas::GLObject* child : std::vector<canvas::GLObject*>(scene->getChildren()))
    {
        scene->removeChild(child);
        delete child;
    }

    Trunel& source = made(kBoxType, "Source");
    Trunel& old = made(kBoxType, "Old", 10, 20);
    link({source.getUID(), 0, old.getUID(), 0});
    ReplaceTrunelCommand* command = replaceWithPaste(old);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getPasteDocument(), document.str());
    Trunel* pasted = root->findTrunel(command->getNewId());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->getTypeId(), kMonoType);
    // Source and the pasted module make two; a third child would mean that the document's second
    // module was built as well.
    EXPECT_EQ(root->getChildren().size(), 2u);
    EXPECT_EQ(links(), (Links{{source.getUID(), 0, pasted->getUID(), 0}}));
    ASSERT_EQ(bodiesOf(*pasted).size(), 1u);
    // The place is the replaced module's 10, 20, not the 0, 0 at which the saved module stood.
    EXPECT_EQ(bodiesOf(*pasted)[0]->getPosition(), Vec3f(10, 20, 0));

    // Undo makes the old type again, redo builds the document again.
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(root->findTrunel(command->getOldId())->getTypeId(), kBoxType);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(root->findTrunel(command->getNewId())->getTypeId(), kMonoType);
    EXPECT_EQ(root->getChildren().size(), 2u);
}

TEST_F(ReplaceCommand, PasteWithoutADocumentReplacesNothing)
{
    Trunel& source = made(kBoxType, "Source");
    Trunel& old = made(kBoxType, "Old");
    link({source.getUID(), 0, old.getUID(), 0});
    const Links before = links();
    // Tells a clipboard holding nothing from one holding text that is not a document; the flag
    // keeps the first case from storing an empty text.
    struct Case
    {
        const char* name;
        bool holdsText;
        const char* text;
    };
    for (const Case& c : {Case{"empty clipboard", false, ""}, Case{"no document", true, "just some words"}})
    {
        SCOPED_TRACE(c.name);
        ScriptedPrompt prompt;
        clipboard.clear();
        if (c.holdsText)
            clipboard.setText(c.text);
        EXPECT_EQ(replaceWithPaste(old), nullptr);
        EXPECT_EQ(history.size(), 0u);
        // The old module must be the same object after each case, as the next pass replaces it
        // again.
        EXPECT_EQ(root->findTrunel(old.getUID()), &old);
        EXPECT_EQ(root->getChildren().size(), 2u);
        EXPECT_EQ(links(), before);
        EXPECT_EQ(cableCount(), 1u);
        EXPECT_EQ(bodiesOf(old).size(), 1u);
        EXPECT_TRUE(instance.getBusyTrunels().empty());
    }
}

TEST_F(ReplaceCommand, WhilePlayingTheNewModuleStartsAfterTheOldWasReleased)
{
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    Trunel& old = made(kJournalType, "Old");
    const std::string oldId = old.getUID();
    // Playing starts before the replace, and the journal is cleared afterwards so that entries
    // from this start do not mix with those of the replace.
    ASSERT_TRUE(devices.requestPlayStop(&instance, true));
    JournalModule::journal.clear();
    ReplaceTrunelCommand* command = replace(old, kJournalType);
    // Playing stops before the command is checked: a failing ASSERT leaves the test at once and
    // would otherwise leave the devices playing.
    ASSERT_TRUE(devices.requestPlayStop(&instance, false));
    ASSERT_NE(command, nullptr);
    // The whole journal is compared, so the order counts: the old module's release comes first and
    // the new module's start second, with nothing else recorded.
    EXPECT_EQ(JournalModule::journal,
              (std::vector<std::string>{"release " + oldId, "start " + command->getNewId()}));
    EXPECT_EQ(Trunel::findTrunelById(oldId), nullptr);
}

TEST_F(ReplaceCommand, UndoAfterTheGroupWasDeletedFailsAndThePositionStays)
{
    TrunelGroup& inner = group("Inner");
    Trunel& old = made(kBoxType, "Old", 0, 0, &inner);
    ASSERT_NE(replace(old, kMonoType, &inner), nullptr);
    // The replace itself worked; the group it took place in is destroyed only now, so the undo has
    // no group left to work on and must report failure.
    delete root->removeTrunel(inner.getUID(), true, true);
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(ReplaceCommand, TheInstancesReplaceEventGoesThroughTheApplicationsCommand)
{
    ApplicationState state;
    // Nothing below calls this object by name. It is made before the event is pushed, so that the
    // application's side is in place to handle it.
    AppInstanceServices services(state);
    Trunel& old = made(kBoxType, "Old");
    InstanceEvent event(InstanceEventReplaceTrunel);
    event.setTrunelId(old.getUID());
    event.setText(kMonoType);
    const std::string oldId = old.getUID();
    // The results are checked right after this call, so the replace must have run by the time
    // pushEvent() returns.
    instance.pushEvent(event.kind, &event);
    EXPECT_EQ(Trunel::findTrunelById(oldId), nullptr);
    ASSERT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(root->getChildren().begin()->second->getTypeId(), kMonoType);
    // The event leaves one entry on the instance's command processor, like a replace submitted
    // directly.
    EXPECT_EQ(instance.getCommandProcessor()->size(), 1u);
    // With no module to replace, no command is made and the caller gets null.
    EXPECT_EQ(canvas::makeReplaceTrunelCommand(root, nullptr, kMonoType, instance), nullptr);
}

} // namespace

} // namespace zentor::test
