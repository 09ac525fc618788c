// The patch reader: whole documents through the real factory front, the
// reading rules of groups, modules, adapters and parameters as a table of
// small documents, and the failures of a load.

#include "ReaderFixture.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/module/UnknownTrunel.h"
#include "model/parameters/VirtualParameter.h"
#include "serialization/ReadLimits.h"
#include "support/BuildPaths.h"

#include <cstdio>
#include <functional>
#include <set>

namespace zentor::test
{
namespace
{

// The log messages that contain the piece.
size_t countWith(const LogCapture& log, const std::string& piece)
{
    // Counts messages, not occurrences: a message that holds the piece twice adds one. Tests can
    // pass a short piece and leave out paths and ids that vary.
    size_t count = 0;
    for (const std::string& message : log.messages())
        if (message.find(piece) != std::string::npos)
            ++count;
    return count;
}

// Built from the source directory, so the test finds its data whatever the working directory is.
const std::string kGoldenPath = std::string(TRUNEL_SOURCE_DIR) + "/tests/serialization/data/Reader.trunel";

// A module element of the test type with the id and the body.
std::string module(const std::string& id, const std::string& body = "", const std::string& attributes = "",
                   const std::string& type = "com.zentor.test.Patch")
{
    // The parts are joined without escaping. Attributes must start with a space, and a body has to
    // hold entities such as &amp; already.
    return "<Trunel id=\"" + id + "\" type=\"" + type + "\"" + attributes + ">\n" + body + "</Trunel>\n";
}

std::string link(const std::string& producer, const std::string& listener)
{
    // Both ends use channel 0, so a test that needs a cable to hold must give each end at least
    // one channel of that direction.
    return "<Link producerId=\"" + producer + "\" producerChannel=\"0\" listenerId=\"" + listener +
           "\" listenerChannel=\"0\"/>\n";
}

Parameter* parameterOf(TrunelGroup& root, const std::string& id, int32_t parameter)
{
    // Null stands for a missing module as well as for a missing parameter, so callers need a check
    // before they use the result when either is possible.
    Trunel* found = root.findTrunel(id);
    return found != nullptr ? found->getParameter(parameter) : nullptr;
}

// Adds nothing to its base. It gives the whole-document tests a suite name of their own, since
// TEST_F names the suite after the class.
class PatchReaderTest : public ReaderTest
{
};

// The full round trip: load the patch, finish it as the owner of a document would, save it and
// compare the text with the file. A value the reader drops or the writer forms differently shows
// up here.
TEST_F(PatchReaderTest, TheGoldenPatchLoadsAndSavesUnchanged)
{
    std::vector<Trunel*> editorsToOpen;
    TrunelGroup* root = load(kGoldenPath, true, &editorsToOpen);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(countWith(log, "Failed to setParameter("), 0u) << log.text();
    // The whole load may report the offline state once, and for this document the state is true.
    EXPECT_EQ(readerInstance.offlineCalls, std::vector<bool>{true});
    // What the document's owner does after the load: apply the queued
    // renames and open the editors that were open.
    applyRenames();
    ASSERT_EQ(editorsToOpen.size(), 1u);
    EXPECT_EQ(editorsToOpen[0]->getUID(), "UID_2");
    // Without this the module would be saved with hidden="true", since the writer records the
    // state of the live editor, and the comparison below would fail.
    editorsToOpen[0]->showGUI(nullptr);
    EXPECT_EQ(savePatch(*root), readFile(kGoldenPath));
}

// Groups nested as deep as the reader takes them, a module in the deepest:
// the save, which gives that module its editor element, reads back and
// saves the same; one group deeper is refused before anything is built.
TEST_F(PatchReaderTest, TheDeepestPatchItReadsItSavesAndReadsBack)
{
    // The root group is at level 2, below the document's root.
    const auto nestedGroups = [](size_t groups)
    {
        // Built from the inside out: each step wraps the text so far, so the module lies in the
        // group with the highest number and UID_G1 ends up outermost.
        std::string body = module("UID_M");
        for (size_t level = groups; level > 0; --level)
            body = "<TrunelGroup id=\"UID_G" + std::to_string(level) + "\">\n" + body + "</TrunelGroup>\n";
        return body;
    };
    // With a limit of L, the root group at level 2 and L - 2 groups inside it reach exactly level
    // L, the last one accepted.
    TrunelGroup* root = loadBody(nestedGroups(kMaxGroupDepth - 2));
    ASSERT_NE(root, nullptr) << log.text();
    ASSERT_NE(Trunel::findTrunelById("UID_M"), nullptr);
    const std::string saved = savePatch(*root);
    // Frees the ids before the same document is loaded again. With the first graph still present
    // the second would get fresh ids, and its save could not equal the first.
    loaded.clear();
    TrunelGroup* again = load(write("again.trunel", saved));
    ASSERT_NE(again, nullptr) << log.text();
    EXPECT_EQ(savePatch(*again), saved);

    // One group more puts the innermost at one past the limit. The load gives no graph at all, not
    // one cut off at the allowed depth.
    EXPECT_EQ(loadBody(nestedGroups(kMaxGroupDepth - 1)), nullptr);
    EXPECT_GT(countWith(log, "nests groups deeper than " + std::to_string(kMaxGroupDepth)), 0u) << log.text();
}

// A module whose type cannot be built is kept as an UnknownTrunel holding what its element said,
// so that nothing is lost when the patch is saved again. The parts are checked one by one.
TEST_F(PatchReaderTest, APlaceholderKeepsWhatItsElementSaid)
{
    TrunelGroup* root = load(kGoldenPath);
    ASSERT_NE(root, nullptr);
    // Names are set by queued renames, so the check of getName below depends on this call.
    applyRenames();
    auto* placeholder = dynamic_cast<UnknownTrunel*>(root->findTrunel("UID_7"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getOriginalTypeId(), "com.zentor.Vanished");
    EXPECT_EQ(placeholder->getName(), "Vanished_0");
    EXPECT_EQ(placeholder->getProcessingMode(), ProcessingModeMute);
    // The placeholder has no parameters of its own to offer. It makes one for the id in the
    // document and keeps the content as text, with entities already decoded.
    ASSERT_NE(placeholder->getParameter(12), nullptr);
    EXPECT_EQ(placeholder->getParameter(12)->getTextValue(), "kept & sound");
    EXPECT_EQ(placeholder->getCustomData("State"), "opaque <bytes>");
    ASSERT_EQ(placeholder->getGeometries().size(), 1u);
    EXPECT_EQ(placeholder->getGeometries()[0], (Geometry{70.0f, 80.0f, 90.0f, 30.0f}));
    EXPECT_EQ(placeholder->getPresets().size(), 2u);
    // The counts come from the document, since no class is there to supply them. Cables to the
    // placeholder depend on them.
    EXPECT_EQ(placeholder->getChannelCount(ChannelDirectionInput, ChannelKindAudio), 2);
    EXPECT_EQ(placeholder->getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), 1);
    EXPECT_EQ(placeholder->getChannelCount(ChannelDirectionInput, ChannelKindMagnitude), 1);

    // The MIDI port that is not there is a placeholder too, and its cable holds.
    auto* port = dynamic_cast<UnknownTrunel*>(root->findTrunel("UID_6"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->getOriginalTypeId(), "MidiInput_0");
    // The cable ends at input 2, past the two audio inputs at 0 and 1. It can hold because the
    // placeholder took over its channel counts.
    EXPECT_TRUE(root->hasLink(TrunelLink{"UID_6", 0, "UID_7", 2}));
}

TEST_F(PatchReaderTest, TheWritersGoldenPatchLoadsThroughTheFront)
{
    // The other direction of the contract: a patch pinned down as the writer's output has to be
    // accepted by the reader with the real factory.
    TrunelGroup* root = load(std::string(TRUNEL_SOURCE_DIR) + "/tests/serialization/data/Golden.trunel");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(countWith(log, "Failed to setParameter("), 0u) << log.text();
    // Checks first that each module is there. A dynamic_cast of a null pointer gives null as well,
    // so the check of UID_10 further down would also pass for a module that is missing.
    for (const char* id : {"UID_10", "UID_2", "UID_3", "UID_4", "UID_5", "UID_6", "UID_7", "UID_8", "UID_9"})
        EXPECT_NE(root->findTrunel(id), nullptr) << id;
    for (const char* id : {"UID_6", "UID_7", "UID_8"})
        EXPECT_NE(dynamic_cast<UnknownTrunel*>(root->findTrunel(id)), nullptr) << id;
    EXPECT_EQ(dynamic_cast<UnknownTrunel*>(root->findTrunel("UID_10")), nullptr);
    EXPECT_EQ(root->getLinks().size(), 2u);
}

// Loads the same patch twice and keeps both. The ids are taken by then, so the second load has to
// rename its elements and carry the new ids into cables and exported parameters, or they would
// point into the first copy.
TEST_F(PatchReaderTest, ASecondCopyGetsFreshIdsAndJoinsItsOwnModules)
{
    TrunelGroup* first = load(kGoldenPath);
    ASSERT_NE(first, nullptr);
    TrunelGroup* second = load(kGoldenPath);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(countWith(log, "Failed to setParameter("), 0u) << log.text();

    // Every element id of the document had to change.
    EXPECT_EQ(lastIdMap.count("UID_1"), 1u);
    // The map leads from the id in the document to the id in use. An entry with equal sides would
    // mean that two live elements share an id.
    for (const auto& entry : lastIdMap)
    {
        EXPECT_NE(entry.first, entry.second);
        // rfind with position 0 looks just at the start, so this is a test for the prefix.
        EXPECT_EQ(entry.second.rfind("UID_", 0), 0u) << entry.second;
    }
    EXPECT_EQ(second->getUID(), lastIdMap.at("UID_1"));
    EXPECT_EQ(first->getUID(), "UID_1");

    // Cables and exported parameters name the second copy's modules.
    std::set<std::string> secondIds;
    // The children are keyed by id. The group's own id is added after them, because a cable may
    // also end at a channel of the group itself.
    for (const auto& child : second->getChildren())
        secondIds.insert(child.first);
    secondIds.insert(second->getUID());
    // Without cables the loop below would pass without checking anything.
    ASSERT_FALSE(second->getLinks().empty());
    for (const TrunelLink& cable : second->getLinks())
    {
        EXPECT_EQ(secondIds.count(cable.sourceId), 1u) << cable.sourceId;
        EXPECT_EQ(secondIds.count(cable.destinationId), 1u) << cable.destinationId;
    }
    // The inner group is found through the map, since its id in the document now belongs to the
    // first copy.
    auto* inner = dynamic_cast<TrunelGroup*>(second->findTrunel(lastIdMap.at("UID_3")));
    ASSERT_NE(inner, nullptr);
    auto* exported = dynamic_cast<VirtualParameter*>(inner->getParameter(0));
    ASSERT_NE(exported, nullptr);
    // Compares the module objects themselves, so a target in the first copy would be noticed even
    // if the parameters look alike.
    EXPECT_EQ(exported->getTarget()->getTrunel(), inner->findTrunel(lastIdMap.at("UID_30")));
    // The source is the inner group itself: this cable leads from the group's own input to a
    // module inside it.
    EXPECT_TRUE(inner->hasLink(TrunelLink{inner->getUID(), 0, lastIdMap.at("UID_30"), 0}));
}

// One small document and what its load must give.
struct ReaderCase
{
    // Shown in the trace of a failure. The pointer must outlive the case, which holds for the
    // literals used here.
    const char* name;
    // The elements inside the root group, already escaped.
    std::string body;
    // Pasted into the root group's start tag, so a text that is not empty starts with a space.
    std::string groupAttributes;
    // Called after the load and the queued renames, with the fixture, the root group and a log
    // that holds messages of this case alone.
    std::function<void(ReaderTest&, TrunelGroup&, LogCapture&)> check;
};

// Runs a table of small documents one after the other in a single fixture. Each case starts with
// an empty log and with its ids free.
class ReaderCaseTest : public ReaderTest
{
protected:
    void run(const std::vector<ReaderCase>& cases)
    {
        for (const ReaderCase& readerCase : cases)
        {
            // Adds the name of the case to each failure message in this pass, which a line number
            // inside a shared check could not tell.
            SCOPED_TRACE(readerCase.name);
            // The checks compare exact counts, so messages of an earlier case must be gone before
            // the load.
            log.clear();
            TrunelGroup* root = loadBody(readerCase.body, readerCase.groupAttributes);
            // A failed ASSERT leaves this function and not the test, so the rest of this table is
            // skipped while a later call of run still happens.
            ASSERT_NE(root, nullptr);
            applyRenames();
            readerCase.check(*this, *root, log);
            // Nearly all the cases use the same ids, such as UID_M. If this graph stayed loaded,
            // the next one would be given fresh ids and its lookups would fail.
            loaded.clear();
        }
    }
};

TEST_F(ReaderCaseTest, GroupAttributesAndChannels)
{
    // Checks what the root group takes from its own start tag and from its Channel elements, with
    // fallbacks for a zoom or a version that cannot be read.
    run({
        {"zoom of letters", "", " zoom=\"abc\"",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // A text that is no number leaves the zoom at 1 and is reported once.
             EXPECT_EQ(root.getZoom(), 1.0);
             EXPECT_EQ(countWith(log, "XML zoom decoding error"), 1u);
         }},
        {"zoom as a number", "", " zoom=\"0.75\"",
         [](ReaderTest&, TrunelGroup& root, LogCapture&) { EXPECT_DOUBLE_EQ(root.getZoom(), 0.75); }},
        {"version without a point", "", " version=\"3\"",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         {
             // Both start at 0, so the 1 can only come from the call: a version that is not two
             // numbers around a point falls back to 1.0.
             uint16_t major = 0, minor = 0;
             root.getVersion(major, minor);
             EXPECT_EQ(major, 1);
             EXPECT_EQ(minor, 0);
         }},
        {"version 2.10", "", " version=\"2.10\"",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         {
             // The parts are two separate whole numbers. Read as a decimal, 2.10 would become 2.1
             // and the minor version 1 instead of 10.
             uint16_t major = 0, minor = 0;
             root.getVersion(major, minor);
             EXPECT_EQ(major, 2);
             EXPECT_EQ(minor, 10);
         }},
        {"name, type, author and path", "",
         " displayName=\"Main\" type=\"com.zentor.groups.Main\" author=\"Ann\" displayPath=\"A\tB\"",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         {
             EXPECT_EQ(root.getName(), "Main");
             EXPECT_EQ(root.getTypeId(), "com.zentor.groups.Main");
             EXPECT_EQ(root.getAuthor(), "Ann");
         }},
        {"channels by direction in document order",
         "<Channel index=\"0\" name=\"in1\" direction=\"input\" type=\"samples\"/>\n"
         "<Channel index=\"0\" name=\"out1\" direction=\"output\" type=\"midi\"/>\n"
         "<Channel index=\"1\" name=\"in2\" direction=\"input\" type=\"samples\"/>\n"
         "<Channel index=\"0\" name=\"mag\" direction=\"Input\" type=\"magnitudes\"/>\n",
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         {
             // Channels are sorted by direction and keep the document order within it. The test
             // for "input" is exact and anything else counts as output.
             EXPECT_EQ(root.getChannelCount(ChannelDirectionInput, ChannelKindAudio), 2);
             EXPECT_EQ(root.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), 1);
             // "Input" is not "input": an output, of the fourth kind.
             EXPECT_EQ(root.getChannelCount(ChannelDirectionOutput, ChannelKindMagnitude), 1);
             // The size is asserted before the elements are read, because indexing past the end of
             // a vector is undefined.
             const auto& inputs = root.getChannelList(ChannelDirectionInput);
             ASSERT_EQ(inputs.size(), 2u);
             EXPECT_EQ(inputs[0].name, "in1");
             EXPECT_EQ(inputs[1].name, "in2");
             EXPECT_EQ(root.getChannelList(ChannelDirectionOutput).at(0).name, "out1");
         }},
    });
}

TEST_F(ReaderCaseTest, ModesAndExportedParameters)
{
    // Puts one word into the processingMode attribute of a single module with a fixed id.
    const auto modeOf = [](const char* word)
    { return module("UID_M", "", std::string(" processingMode=\"") + word + "\""); };
    // Returns a check for the table. The mode is captured by value, since the inner function is
    // called after this one has returned.
    const auto expectMode = [](int32_t mode)
    {
        return [mode](ReaderTest&, TrunelGroup& root, LogCapture&)
        {
            ASSERT_NE(root.findTrunel("UID_M"), nullptr);
            EXPECT_EQ(root.findTrunel("UID_M")->getProcessingMode(), mode);
        };
    };
    // An inner group with one module and one exported parameter that points at the module's
    // parameter 0. Extra attributes must start with a space.
    const auto exported = [](const std::string& attributes)
    {
        return "<TrunelGroup id=\"UID_G\">\n" + module("UID_I") +
               "<VirtualParameter id=\"0\" source=\"UID_I\" param=\"0\"" + attributes +
               "/>\n</TrunelGroup>\n";
    };
    // The name is captured as a copy, so the temporary text passed in may be gone when the check
    // runs.
    const auto expectExport = [](int32_t kind, const std::string& name)
    {
        return [kind, name](ReaderTest&, TrunelGroup& root, LogCapture&)
        {
            auto* group = dynamic_cast<TrunelGroup*>(root.findTrunel("UID_G"));
            ASSERT_NE(group, nullptr);
            auto* parameter = dynamic_cast<VirtualParameter*>(group->getParameter(0));
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ(parameter->getGuiType(), kind);
            EXPECT_EQ(parameter->getName(), name);
        };
    };
    // The words are matched exactly: "Mute" is no mode and gives normal processing, and "Knob" is
    // no control kind and gives NoGui. A missing GUI attribute is different, since the exported
    // parameter then takes the target's own slider. A missing or empty displayName falls back to
    // the target's name, "Level".
    run({
        {"mode bypass", modeOf("bypass"), "", expectMode(ProcessingModeBypass)},
        {"mode passthrough", modeOf("passthrough"), "", expectMode(ProcessingModeBypass)},
        {"mode mute", modeOf("mute"), "", expectMode(ProcessingModeMute)},
        {"mode Mute", modeOf("Mute"), "", expectMode(ProcessingModeProcess)},
        {"group mode", "", " processingMode=\"mute\"",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         { EXPECT_EQ(root.getProcessingMode(), ProcessingModeMute); }},
        {"GUI knob", exported(" GUI=\"knob\" displayName=\"Time\""), "", expectExport(GuiType::Knob, "Time")},
        {"GUI Knob", exported(" GUI=\"Knob\""), "", expectExport(GuiType::NoGui, "Level")},
        {"GUI absent", exported(" displayName=\"\""), "", expectExport(GuiType::Slider, "Level")},
        {"exported parameter of a missing module",
         "<TrunelGroup id=\"UID_G\">\n<VirtualParameter id=\"0\" source=\"UID_none\" "
         "param=\"0\"/>\n</TrunelGroup>\n",
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         {
             // The group is built all the same, and just the export without a source is left out.
             auto* group = dynamic_cast<TrunelGroup*>(root.findTrunel("UID_G"));
             ASSERT_NE(group, nullptr);
             EXPECT_EQ(group->getParameter(0), nullptr);
         }},
        {"a group's value for its exported parameter",
         "<TrunelGroup id=\"UID_G\">\n"
         "<Parameter id=\"0\" userMin=\"1\" userMax=\"8\" lockedForRandom=\"true\" "
         "mutationFactor=\"0.5\">6.0</Parameter>\n" +
             module("UID_I") + "<VirtualParameter id=\"0\" source=\"UID_I\" param=\"0\"/>\n</TrunelGroup>\n",
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // The group's Parameter element comes before both the module and the export it
             // belongs to. The reader has to hold the value back until the export exists, and then
             // set it without reporting a failure.
             EXPECT_EQ(countWith(log, "Failed to setParameter("), 0u) << log.text();
             auto* group = dynamic_cast<TrunelGroup*>(root.findTrunel("UID_G"));
             ASSERT_NE(group, nullptr);
             // The value, the user range, the lock and the mutation factor all have to arrive at
             // the target inside the module, because the export stands for that parameter.
             Parameter* target = group->findTrunel("UID_I")->getParameter(0);
             double value = 0.0;
             target->getValue(value);
             EXPECT_EQ(value, 6.0);
             EXPECT_EQ(target->getUserMin(), 1.0);
             EXPECT_EQ(target->getUserMax(), 8.0);
             EXPECT_TRUE(target->isLockedForRandom());
             EXPECT_EQ(target->getMutationFactor(), 0.5);
         }},
    });
}

// A cable is accepted when both of its ends exist in its own group at the time the cable is read.
// The cases vary what is missing, the order of elements and the nesting. They compare the list of
// links in order, and not just its content.
TEST_F(ReaderCaseTest, Cables)
{
    run({
        {"both ends built", module("UID_A") + module("UID_B") + link("UID_A", "UID_B"), "",
         [](ReaderTest&, TrunelGroup& root, LogCapture&) {
             EXPECT_TRUE(root.hasLink(TrunelLink{"UID_A", 0, "UID_B", 0}));
         }},
        {"producer missing", module("UID_B") + link("UID_none", "UID_B"), "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // Just the missing end is reported, and the cable is dropped as a whole.
             EXPECT_EQ(countWith(log, "can't find link producer"), 1u);
             EXPECT_EQ(countWith(log, "can't find link listener"), 0u);
             EXPECT_TRUE(root.getLinks().empty());
         }},
        {"channels first, then modules and cables in document order",
         link("UID_A", "UID_B") + module("UID_A") + module("UID_B") + link("UID_R", "UID_A") +
             link("UID_A", "UID_B") +
             "<Channel index=\"0\" name=\"in\" direction=\"input\" type=\"samples\"/>\n",
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // The first cable comes before both of its modules.
             EXPECT_EQ(countWith(log, "can't find link listener : UID_B"), 1u);
             // The cable from UID_R shows that channels are read ahead of everything else. It uses
             // the root group's input, whose Channel element is the last in the document. Modules
             // and cables get no such treatment, so the early cable is lost and its later twin is
             // kept.
             EXPECT_EQ(countWith(log, "can't find link producer : UID_A"), 1u);
             EXPECT_EQ(root.getLinks(),
                       (TrunelGroup::LinkList{{"UID_R", 0, "UID_A", 0}, {"UID_A", 0, "UID_B", 0}}));
         }},
        {"cables around an inner group stay with their own groups",
         module("UID_A") + link("UID_A", "UID_B") + "<TrunelGroup id=\"UID_G\">\n" + module("UID_C") +
             module("UID_D") + link("UID_C", "UID_D") + link("UID_A", "UID_D") + "</TrunelGroup>\n" +
             module("UID_B") + link("UID_R", "UID_A") + link("UID_A", "UID_B") + link("UID_G", "UID_B") +
             "<Channel index=\"0\" name=\"in\" direction=\"input\" type=\"samples\"/>\n",
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // The cable from UID_A to UID_D is written inside the inner group, but UID_A lives
             // outside it. It is therefore refused, and just the cable between the two inner
             // modules is left.
             auto* inner = dynamic_cast<TrunelGroup*>(root.findTrunel("UID_G"));
             ASSERT_NE(inner, nullptr);
             EXPECT_EQ(inner->getLinks(), (TrunelGroup::LinkList{{"UID_C", 0, "UID_D", 0}}));
             // The first outer cable is still taken before its listener is
             // built; the inner group has no output to be a producer.
             EXPECT_EQ(countWith(log, "can't find link listener : UID_B"), 1u);
             // The loss of the early cable must not depend on the inner group in between, and the
             // two later cables keep their document order.
             EXPECT_EQ(root.getLinks(),
                       (TrunelGroup::LinkList{{"UID_R", 0, "UID_A", 0}, {"UID_A", 0, "UID_B", 0}}));
         }},
        {"modules and cables first, the group's channel declared after them",
         module("UID_A") + module("UID_B") + link("UID_A", "UID_B") + link("UID_R", "UID_A") +
             "<Channel index=\"0\" name=\"in\" direction=\"input\" type=\"samples\"/>\n",
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // Searches for the common part of both messages, so neither a missing producer nor a
             // missing listener may have been reported.
             EXPECT_EQ(countWith(log, "can't find"), 0u);
             EXPECT_EQ(root.getLinks(),
                       (TrunelGroup::LinkList{{"UID_A", 0, "UID_B", 0}, {"UID_R", 0, "UID_A", 0}}));
             EXPECT_EQ(root.getChannelList(ChannelDirectionInput).size(), 1u);
         }},
        {"both ends missing, listener first", link("UID_p", "UID_l"), "",
         [](ReaderTest&, TrunelGroup&, LogCapture& log)
         {
             // Uses the joined log to compare positions: the listener is looked up and reported
             // before the producer, and a missing listener does not stop the second report.
             const std::string text = log.text();
             const size_t listener = text.find("can't find link listener : UID_l");
             const size_t producer = text.find("can't find link producer : UID_p");
             ASSERT_NE(listener, std::string::npos);
             ASSERT_NE(producer, std::string::npos);
             EXPECT_LT(listener, producer);
         }},
    });
}

// Ids can be looked up globally, but a document may refer just to what it holds itself. Otherwise
// loading a patch could tie it to a module of another open graph.
TEST_F(ReaderCaseTest, OutsideModuleIsNoCableEndNorExportSource)
{
    // Stays alive through both cases, so its id is really in use while the documents are loaded.
    PatchModule outside;
    outside.setUID("UID_outside");
    run({{"a live module of that id", module("UID_B") + link("UID_outside", "UID_B"), "",
          [](ReaderTest&, TrunelGroup& root, LogCapture& log)
          {
              // The module with this id exists, and the reader must still report the producer as
              // missing.
              EXPECT_EQ(countWith(log, "can't find link producer"), 1u);
              EXPECT_TRUE(root.getLinks().empty());
          }},
         {"an exported parameter naming it",
          "<TrunelGroup id=\"UID_G\">\n<VirtualParameter id=\"0\" source=\"UID_outside\" param=\"0\"/>\n"
          "</TrunelGroup>\n",
          "",
          [](ReaderTest&, TrunelGroup& root, LogCapture&)
          {
              auto* group = dynamic_cast<TrunelGroup*>(root.findTrunel("UID_G"));
              ASSERT_NE(group, nullptr);
              // The export is dropped just as it is for an id that belongs to nothing.
              EXPECT_EQ(group->getParameter(0), nullptr);
          }}});
}

// Numbers beyond what a value, a zoom or a position can be come back inside
// their ranges; a text that is no number leaves the value as it was.
TEST_F(ReaderCaseTest, ExtremeNumbersAreKeptInRange)
{
    // Starts from -1, which none of the cases expects, so a getValue that writes nothing is
    // noticed.
    const auto valueOf = [](TrunelGroup& root, int32_t id)
    {
        double value = -1.0;
        parameterOf(root, "UID_M", id)->getValue(value);
        return value;
    };
    // Parameter 0 is a real number from 0 to 10 that starts at 5, and parameter 3 is an integer
    // from 0 to 100. Values outside are moved to the nearest limit, so -1e308 gives 0 and an
    // integer of twenty digits, too large even for 64 bits, gives 100. NaN is ignored and leaves
    // the 5.
    const struct
    {
        const char* name;
        const char* parameter;
        int32_t id;
        double expected;
    } values[] = {
        {"1e308 for a range of 0 to 10", "<Parameter id=\"0\">1e308</Parameter>", 0, 10.0},
        {"-1e308", "<Parameter id=\"0\">-1e308</Parameter>", 0, 0.0},
        {"NaN", "<Parameter id=\"0\">NaN</Parameter>", 0, 5.0},
        {"an integer beyond 100", "<Parameter id=\"3\">99999999999999999999</Parameter>", 3, 100.0},
        {"an integer below 0", "<Parameter id=\"3\">-4</Parameter>", 3, 0.0},
        {"a value inside", "<Parameter id=\"0\">2.5</Parameter>", 0, 2.5},
        {"user bounds beyond the range",
         "<Parameter id=\"0\" userMin=\"-1e308\" userMax=\"1e308\" mutationFactor=\"0.2\">7</Parameter>", 0,
         7.0},
        // A value stored outside its user range stays as it was stored.
        {"a value above its user range", "<Parameter id=\"0\" userMin=\"0\" userMax=\"5\">9</Parameter>", 0,
         9.0},
        {"a value below its user range", "<Parameter id=\"0\" userMin=\"2\" userMax=\"8\">1</Parameter>", 0,
         1.0},
    };
    std::vector<ReaderCase> cases;
    // The check keeps a reference to the table row. That works because the table outlives the call
    // of run below.
    for (const auto& v : values)
        cases.push_back({v.name, module("UID_M", std::string(v.parameter) + "\n"), "",
                         [&v, valueOf](ReaderTest&, TrunelGroup& root, LogCapture&)
                         {
                             EXPECT_EQ(valueOf(root, v.id), v.expected);
                             Parameter* parameter = parameterOf(root, "UID_M", v.id);
                             // Holds for all the rows. It matters most for the one that asks for
                             // user bounds of -1e308 and 1e308, which have to end up inside the
                             // parameter's own range.
                             EXPECT_GE(parameter->getUserMin(), parameter->getMin());
                             EXPECT_LE(parameter->getUserMax(), parameter->getMax());
                         }});
    // Both coordinates exceed what a float can hold, so they must be limited before the
    // conversion: to 1.0e7 on either side, with the sign kept. The zoom ends at its upper limit of
    // 100.
    cases.push_back({"zoom and positions",
                     module("UID_M", "<Geometry x=\"1e308\" y=\"-1e308\" w=\"20\" h=\"20\"/>\n"),
                     " zoom=\"1e308\"",
                     [](ReaderTest&, TrunelGroup& root, LogCapture&)
                     {
                         EXPECT_EQ(root.getZoom(), 100.0);
                         const auto& boxes = root.findTrunel("UID_M")->getGeometries();
                         ASSERT_EQ(boxes.size(), 1u);
                         EXPECT_EQ(boxes[0], (Geometry{1.0e7f, -1.0e7f, 20.0f, 20.0f}));
                     }});
    // A zoom of 0 is a valid number, so it is raised to the lower limit of 0.25. It does not fall
    // back to 1 as a text of letters does.
    cases.push_back({"a zoom below the smallest", "", " zoom=\"0\"",
                     [](ReaderTest&, TrunelGroup& root, LogCapture&) { EXPECT_EQ(root.getZoom(), 0.25); }});
    run(cases);
}

// Both adapters wrap an inner group. The tables check the numbers and words of their start tags,
// including those out of range, and that the wrapped group is built with its module.
TEST_F(ReaderCaseTest, Adapters)
{
    const auto dspAdapter = [](const std::string& attributes)
    {
        return "<DSPAdapter id=\"UID_D\" displayName=\"Over\"" + attributes +
               ">\n<TrunelGroup id=\"UID_DG\">\n" + module("UID_DI") + "</TrunelGroup>\n</DSPAdapter>\n";
    };
    // Returns a check with copies of the expected numbers: the inner sample rate and block size,
    // whether the factor is in use, and the factor itself.
    const auto expectInner = [](uint32_t rate, uint32_t block, bool resample, double factor)
    {
        return [=](ReaderTest&, TrunelGroup& root, LogCapture&)
        {
            auto* adapter = dynamic_cast<FakeDSPAdapter*>(root.findTrunel("UID_D"));
            ASSERT_NE(adapter, nullptr);
            // With a factor in use, rate and block scale together: 44100 and 256 become 88200 and
            // 512 at 2, or 22050 and 128 at 0.5. Without one the rate stays at 44100 and the block
            // size is 1.
            EXPECT_EQ(adapter->getInnerDSPInfo().sampleRateInt, rate);
            EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, block);
            EXPECT_EQ(adapter->usesSampleRateFactor(), resample);
            EXPECT_EQ(adapter->getSampleRateFactor(), factor);
            EXPECT_EQ(adapter->getName(), "Over");
            EXPECT_NE(adapter->getWrappedGroup()->findTrunel("UID_DI"), nullptr);
        };
    };
    const auto polyphony = [](const std::string& attributes)
    {
        return "<PolyphonyAdapter id=\"UID_P\"" + attributes + ">\n<TrunelGroup id=\"UID_PG\">\n" +
               module("UID_PI") + "</TrunelGroup>\n</PolyphonyAdapter>\n";
    };
    // The order is voices, stealing, protection and retrigger, with the numbers that the writer's
    // table of voice modes uses.
    const auto expectVoices = [](uint64_t voices, int32_t stealing, int32_t protection, bool retrigger)
    {
        return [=](ReaderTest&, TrunelGroup& root, LogCapture&)
        {
            auto* module = dynamic_cast<FakePolyphonic*>(root.findTrunel("UID_P"));
            ASSERT_NE(module, nullptr);
            EXPECT_EQ(module->getVoiceCount(), voices);
            EXPECT_EQ(module->getVoiceStealingMode(), stealing);
            EXPECT_EQ(module->getVoiceAllocationMode(), protection);
            EXPECT_EQ(module->getRetrigger(), retrigger);
        };
    };
    // A multiplier of 1, one of letters and a negative one all leave the adapter without a factor.
    // An adapter with no group inside is not built at all. The voice words are exact, so "Oldest"
    // gives 0 and "TRUE" gives false. The number of voices is kept between 1 and the limit, so -3
    // becomes 1.
    run({
        {"multiplier 2", dspAdapter(" sampleRateMultiplier=\"2\""), "", expectInner(88200, 512, true, 2.0)},
        {"no multiplier", dspAdapter(""), "", expectInner(44100, 1, false, 1.0)},
        {"multiplier 1", dspAdapter(" sampleRateMultiplier=\"1\""), "", expectInner(44100, 1, false, 1.0)},
        {"multiplier of letters", dspAdapter(" sampleRateMultiplier=\"x2\""), "",
         expectInner(44100, 1, false, 1.0)},
        {"multiplier 0.5", dspAdapter(" sampleRateMultiplier=\"0.5\""), "",
         expectInner(22050, 128, true, 0.5)},
        {"huge multiplier", dspAdapter(" sampleRateMultiplier=\"1e300\""), "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             auto* adapter = dynamic_cast<FakeDSPAdapter*>(root.findTrunel("UID_D"));
             ASSERT_NE(adapter, nullptr);
             // A factor beyond the limit is reduced to it and reported, and the adapter is kept.
             EXPECT_EQ(adapter->getSampleRateFactor(), XMLSerializer::kMaxSampleRateMultiplier);
             EXPECT_TRUE((countWith(log, "is out of range") > 0));
         }},
        {"negative multiplier", dspAdapter(" sampleRateMultiplier=\"-2\""), "",
         expectInner(44100, 1, false, 1.0)},
        {"adapter without group",
         "<DSPAdapter id=\"UID_D\"/>\n<PolyphonyAdapter id=\"UID_P\" polyphony=\"2\"/>\n", "",
         [](ReaderTest&, TrunelGroup& root, LogCapture&) { EXPECT_TRUE(root.getChildren().empty()); }},
        {"voice modes",
         polyphony(
             " polyphony=\"4\" stealingPriority=\"closest\" noteProtection=\"lowest\" retrigger=\"true\""),
         "", expectVoices(4, 2, 2, true)},
        {"other voice words",
         polyphony(" polyphony=\"4\" stealingPriority=\"Oldest\" noteProtection=\"none\" retrigger=\"TRUE\""),
         "", expectVoices(4, 0, 0, false)},
        {"too many voices", polyphony(" polyphony=\"1000000\""), "",
         expectVoices(XMLSerializer::kMaxVoices, 0, 0, false)},
        {"negative voices", polyphony(" polyphony=\"-3\""), "", expectVoices(1, 0, 0, false)},
    });
}

// Checks what a module takes from the elements inside it, and what becomes of contents the module
// has no place for.
TEST_F(ReaderCaseTest, ParametersGeometryAndCustomData)
{
    // Takes the fixture just to be called like the checks. It may return null, so the callers
    // assert before using the result.
    const auto level = [](ReaderTest&, TrunelGroup& root) { return parameterOf(root, "UID_M", 0); };
    run({
        {"user range over the old range",
         module("UID_M", "<Parameter id=\"0\" userMin=\"2\" userMax=\"3\">2.5</Parameter>\n"
                         "<Parameter id=\"0\" userMin=\"6\" userMax=\"9\">7</Parameter>\n"),
         "",
         [=](ReaderTest& test, TrunelGroup& root, LogCapture&)
         {
             // The second element moves the range from 2 to 3 up to 6 to 9, and the new minimum
             // lies above the old maximum. Limiting the minimum by the old range would leave it at
             // 3, so old bounds must not restrict new ones.
             Parameter* parameter = level(test, root);
             ASSERT_NE(parameter, nullptr);
             EXPECT_EQ(parameter->getUserMin(), 6.0);
             EXPECT_EQ(parameter->getUserMax(), 9.0);
         }},
        {"numbers with trailing letters",
         module("UID_M",
                "<Parameter id=\"0\" userMin=\"4abc\" userMax=\"\" mutationFactor=\"x\">5</Parameter>\n"),
         "",
         [=](ReaderTest& test, TrunelGroup& root, LogCapture& log)
         {
             // For "4abc" the leading number is used and the rest is reported. An empty bound and
             // a factor of letters are reported too, and the factor ends at 0. Each attribute has
             // its own message, so the counts show which one was meant.
             Parameter* parameter = level(test, root);
             ASSERT_NE(parameter, nullptr);
             EXPECT_EQ(parameter->getUserMin(), 4.0);
             EXPECT_EQ(countWith(log, "XML ZStringToDouble uMin"), 1u);
             EXPECT_EQ(countWith(log, "XML ZStringToDouble uMax"), 1u);
             EXPECT_EQ(countWith(log, "XML mutationFactor"), 1u);
             EXPECT_EQ(parameter->getMutationFactor(), 0.0);
         }},
        {"lock words",
         module("UID_M", "<Parameter id=\"1\" lockedForRandom=\"True\">x</Parameter>\n"
                         "<Parameter id=\"2\" lockedForRandom=\"true\">1</Parameter>\n"),
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         {
             // The lock word is exact: "True" leaves the parameter unlocked.
             EXPECT_FALSE(parameterOf(root, "UID_M", 1)->isLockedForRandom());
             EXPECT_TRUE(parameterOf(root, "UID_M", 2)->isLockedForRandom());
             // Starts as false, so the true must have come from the content "1", which is how the
             // writer puts a boolean.
             bool on = false;
             parameterOf(root, "UID_M", 2)->getValue(on);
             EXPECT_TRUE(on);
         }},
        {"an id the module does not have",
         module("UID_M", "<Parameter id=\"77\" userMin=\"1\">odd</Parameter>\n"), "",
         [](ReaderTest&, TrunelGroup&, LogCapture& log)
         { EXPECT_TRUE((countWith(log, "Failed to setParameter(77, odd)") > 0)) << log.text(); }},
        {"the same id on a placeholder",
         module("UID_M", "<Parameter id=\"77\">odd</Parameter>\n", "", "com.zentor.Nobody"), "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // An ordinary module reports an id it does not have, with the id and the text in the
             // message. A placeholder takes any id, because nobody is there to say which ones are
             // valid.
             EXPECT_EQ(countWith(log, "Failed to setParameter("), 0u);
             ASSERT_NE(parameterOf(root, "UID_M", 77), nullptr);
             EXPECT_EQ(parameterOf(root, "UID_M", 77)->getTextValue(), "odd");
         }},
        {"a module with late parameters",
         module("UID_M", "<Parameter id=\"77\" userMin=\"1\" lockedForRandom=\"true\">odd</Parameter>\n", "",
                "com.zentor.test.Late"),
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // This module accepts settings for parameters it does not have yet and keeps them by
             // id. Text, lower bound and lock must all be there, and at() throws if one of them is
             // missing.
             EXPECT_EQ(countWith(log, "Failed to setParameter("), 0u);
             auto* late = dynamic_cast<LateModule*>(root.findTrunel("UID_M"));
             ASSERT_NE(late, nullptr);
             EXPECT_EQ(late->getValueTexts().at(77), "odd");
             EXPECT_EQ(late->getUserMinValues().at(77), 1.0);
             EXPECT_TRUE(late->getLockValues().at(77));
         }},
        {"canvas boxes",
         module("UID_M", "<Geometry x=\"-1\" y=\"5\" w=\"0.5\" h=\"20\"/>\n"
                         "<Geometry x=\"1\" y=\"abc\" w=\"20000\" h=\"10000\"/>\n"),
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // Positions may be negative. A width of 0.5 or 20000 becomes 0, while a height of
             // 10000 is still accepted. A coordinate of letters becomes 0 and is reported, and the
             // other numbers of the box are kept.
             const auto& boxes = root.findTrunel("UID_M")->getGeometries();
             ASSERT_EQ(boxes.size(), 2u);
             EXPECT_EQ(boxes[0], (Geometry{-1.0f, 5.0f, 0.0f, 20.0f}));
             EXPECT_EQ(boxes[1], (Geometry{1.0f, 0.0f, 0.0f, 10000.0f}));
             EXPECT_EQ(countWith(log, "XML setparams y ZStringToDouble"), 1u);
         }},
        {"custom data",
         module(
             "UID_M",
             "<CustomData name=\"a\">text &amp; more</CustomData>\n<CustomData name=\"b\"></CustomData>\n"),
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         {
             // Entities are decoded before the text is stored. An element with empty content
             // leaves no entry behind, so asking for "b" finds nothing.
             Trunel* found = root.findTrunel("UID_M");
             EXPECT_EQ(found->getCustomData("a"), "text & more");
             EXPECT_FALSE(found->hasCustomData("b"));
         }},
        {"name and id", module("UID_M", "", " displayName=\"Named\""), "",
         [](ReaderTest&, TrunelGroup& root, LogCapture&)
         { EXPECT_EQ(root.findTrunel("UID_M")->getName(), "Named"); }},
        {"placeholder channel counts beyond the limit",
         module(
             "UID_M",
             "<ChannelConfig numSampleIn=\"99999999\" numSampleOut=\"-1\" numMidiIn=\"1\" numMidiOut=\"0\" "
             "numFreqIn=\"0\" numFreqOut=\"0\" numMagIn=\"0\" numMagOut=\"0\"/>\n",
             "", "com.zentor.Nobody"),
         "",
         [](ReaderTest&, TrunelGroup& root, LogCapture& log)
         {
             // A placeholder takes its channel counts from the document, so they need limits:
             // 99999999 is cut to the maximum and -1 is raised to 0. Each of the two is reported,
             // and the valid counts beside them are used as they are.
             Trunel* found = root.findTrunel("UID_M");
             EXPECT_EQ(found->getChannelCount(ChannelDirectionInput, ChannelKindAudio),
                       int32_t(XMLSerializer::kMaxChannels));
             EXPECT_EQ(found->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 0);
             EXPECT_EQ(found->getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 1);
             EXPECT_EQ(countWith(log, "is out of range"), 2u);
         }},
    });
}

// MIDI ports named in a patch may not exist on this machine. Each of the cases has to give a
// placeholder, and they differ in the type name it shows.
TEST_F(ReaderCaseTest, DeviceModulesThatAreNotThere)
{
    // The stored device name "Keys" differs from the display name "Old Keys", so the checks can
    // tell which of the two was used.
    const std::string keys = module("UID_M", "<CustomData name=\"DeviceName\">Keys</CustomData>\n",
                                    " displayName=\"Old Keys\"", "MidiInput_3");
    const auto expectPlaceholder = [](const std::string& typeName)
    {
        return [typeName](ReaderTest&, TrunelGroup& root, LogCapture&)
        {
            auto* placeholder = dynamic_cast<UnknownTrunel*>(root.findTrunel("UID_M"));
            ASSERT_NE(placeholder, nullptr);
            EXPECT_EQ(placeholder->getTypeName(), typeName);
        };
    };
    // A port from the device list keeps its type as the type name, while a virtual port goes by
    // its display name.
    run({{"the factory decides", keys, "", expectPlaceholder("MidiInput_3")},
         {"a virtual port", module("UID_M", "", " displayName=\"Loop\"", "MidiVirtual_1"), "",
          expectPlaceholder("Loop")}});
    // Set after the first table has run, because that table expects a different type name for the
    // very same element.
    Prefs::writeInt(SettingsKeys::MIDI_neverSubstituteDevice, 1);
    run({{"never substitute", keys, "",
          [&](ReaderTest& test, TrunelGroup& root, LogCapture& log)
          {
              // With substitution off the placeholder goes by the device name from the custom
              // data, while the log message gives the display name.
              expectPlaceholder("Keys")(test, root, log);
              EXPECT_EQ(countWith(log, "Never substitute is on, creating an unknown for: Old Keys"), 1u);
          }}});
}

// The list tells the caller which editors to open after a load. An editor joins it when its
// element says hidden="false" exactly and the caller wants editor states to be recorded.
TEST_F(ReaderTest, EditorWindowsJoinTheOpenListOnlyWhenShown)
{
    const auto gui = [](const std::string& id, const std::string& hidden)
    { return module(id, "<Gui" + hidden + ">\n<Geometry x=\"10\" y=\"20\" w=\"abc\" h=\"-5\"/>\n</Gui>\n"); };
    // Three modules that differ just in the attribute: the exact word, the word in capitals, and
    // no attribute. The last two count as hidden.
    const std::string path = write(
        "gui.trunel", oldDocument(rootGroup(gui("UID_shown", " hidden=\"false\"") +
                                            gui("UID_caps", " hidden=\"FALSE\"") + gui("UID_plain", ""))));
    std::vector<Trunel*> editors;
    TrunelGroup* root = load(path, true, &editors);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0], root->findTrunel("UID_shown"));
    // The width of letters becomes 0 and the negative height is kept, so a window rectangle is not
    // limited in the way a box on the canvas is.
    EXPECT_EQ(root->findTrunel("UID_shown")->getWindowRect(), (Geometry{10.0f, 20.0f, 0.0f, -5.0f}));
    // One message for each module: the rectangle is read for hidden editors too, so that their
    // position is known when they are opened later.
    EXPECT_EQ(countWith(log, "XML buildGUIForTrunel w ZStringToDouble"), 3u);

    std::vector<Trunel*> notRecorded;
    // The second load uses the same file, so the first graph has to go for the ids to be free
    // again.
    loaded.clear();
    // The last argument turns the recording off. The list then stays empty, although one editor in
    // the file is marked as shown.
    ASSERT_NE(load(path, true, &notRecorded, false), nullptr);
    EXPECT_TRUE(notRecorded.empty());
}

// A file parameter whose path leads nowhere makes the reader ask for the file. The six modules
// differ in the path, and one of them also in the parameter used.
TEST_F(ReaderTest, AMissingFileIsAskedFor)
{
    const auto fileModule = [](const std::string& id, int32_t parameter, const std::string& path)
    {
        return module(id, "<Parameter id=\"" + std::to_string(parameter) + "\">" + path + "</Parameter>\n",
                      "", "com.zentor.test.File");
    };
    // Creates a real file, so the module that points at it has no reason to ask.
    const std::string found = write("kick.wav", "RIFF");
    // Prepares one answer. Dialogs beyond it count as cancelled.
    prompt.answerFile("/located/kick.wav");
    TrunelGroup* root = loadBody(
        fileModule("UID_1a", 4, "C:\\samples\\kick.wav") + fileModule("UID_1b", 4, "/samples/kick.wav") +
        fileModule("UID_1c", 4, "kick.wav") + fileModule("UID_1d", 4, "") +
        fileModule("UID_1e", 5, "/samples/kick.wav") + fileModule("UID_1f", 4, found));
    ASSERT_NE(root, nullptr);
    // Three dialogs for six modules: the same missing name is asked for again each time, and one
    // answer is not reused for the next module.
    ASSERT_EQ(prompt.fileRequests.size(), 3u);
    for (const auto& request : prompt.fileRequests)
    {
        // The name is the last part of the path, for backslashes after a drive letter as well as
        // for slashes. No folder is suggested.
        EXPECT_EQ(request.title, "Locate file kick.wav");
        EXPECT_EQ(request.fileName, "kick.wav");
        EXPECT_EQ(request.folder, "");
    }
    // The first dialog was answered, the other two cancelled.
    EXPECT_EQ(parameterOf(*root, "UID_1a", 4)->getTextValue(), "/located/kick.wav");
    // Cancelling keeps the path from the document, so the reference is still there when the patch
    // is saved.
    EXPECT_EQ(parameterOf(*root, "UID_1b", 4)->getTextValue(), "/samples/kick.wav");
    EXPECT_EQ(parameterOf(*root, "UID_1f", 4)->getTextValue(), found);
}

// Refusal is not the same as an unknown type: the module gets no placeholder, its cable is
// dropped, and the rest of the document is built.
TEST_F(ReaderTest, AModuleTheFactoryRefusesIsPassedOverQuietly)
{
    // Makes the factory work for an offline instance, which is what it names as the reason for
    // turning down the first module.
    environment.offlineInstance = &context;
    TrunelGroup* root = loadBody(module("UID_on", "", "", "com.zentor.test.Online") + module("UID_M") +
                                 link("UID_on", "UID_M"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->findTrunel("UID_on"), nullptr);
    EXPECT_NE(root->findTrunel("UID_M"), nullptr);
    EXPECT_EQ(countWith(log,
                        "buildTrunel: cannot create trunel com.zentor.test.Online This trunel cannot be used "
                        "in offline mode"),
              1u);
    // The cable finds no producer as a result of the refusal and is reported like any other cable
    // with a missing end.
    EXPECT_EQ(countWith(log, "buildTrunelGroup - can't find link producer : UID_on"), 1u);
    // Quiet for the user: the messages go to the log and no dialog is shown.
    EXPECT_TRUE(prompt.messages.empty());
}

// The second argument of load tells a whole document from a part. Loading a part must not change
// the offline state of the instance it is loaded into.
TEST_F(ReaderTest, OnlyAWholeDocumentSetsTheOfflineState)
{
    // The state is matched exactly, so "TRUE" in the second file means not offline.
    const std::string offline = write("offline.trunel", oldDocument(rootGroup(""), " offline=\"true\""));
    const std::string realtime = write("realtime.trunel", oldDocument(rootGroup(""), " offline=\"TRUE\""));
    ASSERT_NE(load(offline), nullptr);
    ASSERT_NE(load(offline, false), nullptr);
    ASSERT_NE(load(realtime), nullptr);
    // Three loads give two calls: true from the first file, nothing for the load as a part, and
    // false from the second file. The inner parentheses keep the macro from splitting the list at
    // its comma.
    EXPECT_EQ(readerInstance.offlineCalls, (std::vector<bool>{true, false}));
}

// A document gives one graph, made from the first group below its root element.
TEST_F(ReaderTest, ExtraRootGroupsAreNotBuilt)
{
    const std::string path =
        write("two.trunel", oldDocument(rootGroup(module("UID_A")) + "<TrunelGroup id=\"UID_S\">\n" +
                                        module("UID_B") + "</TrunelGroup>\n"));
    TrunelGroup* root = load(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getUID(), "UID_R");
    // Looks in the global list of modules, not in the returned graph, so a group that was built
    // and then set aside would be noticed as well.
    EXPECT_EQ(Trunel::findTrunelById("UID_S"), nullptr);
    EXPECT_EQ(Trunel::findTrunelById("UID_B"), nullptr);
}

// The user gets one message with the path and the position of the error, and the caller gets null.
TEST_F(ReaderTest, AMalformedFileIsOneErrorAndNoGraph)
{
    // Well formed as far as it goes, but neither element is closed, so the error shows up at the
    // end of the text.
    const std::string path =
        write("broken.trunel", "<?xml version=\"1.0\"?>\n<BoardLayout>\n<TrunelGroup id=\"x\">\n");
    EXPECT_EQ(load(path), nullptr);
    const auto errors = prompt.errorTexts();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Unable to load " + path + "\n", 0), 0u) << errors[0];
    // Takes what follows the last line break, which is where the position of the error is
    // expected.
    const std::string last = errors[0].substr(errors[0].rfind('\n') + 1);
    int line = 0, column = 0;
    char rest = 0;
    // The trailing %c is there to fail: a result of 2 means that both numbers were read and
    // nothing follows the column, while any further character would make it 3.
    EXPECT_EQ(std::sscanf(last.c_str(), "Line: %d Col: %d%c", &line, &column, &rest), 2) << last;
    EXPECT_GT(line, 0);
    // The closing message is logged for a failed load as well, so each start of a load in the log
    // has its end.
    EXPECT_TRUE((countWith(log, "--Loading " + path + " done!") > 0));
    // The group's start tag had been read before the error, and still no group with that id may be
    // left behind.
    EXPECT_EQ(Trunel::findTrunelById("x"), nullptr);
}

// The file is well-formed XML and holds a usable group, so the name of the root element alone
// leads to the refusal.
TEST_F(ReaderTest, ARootOtherThanBoardLayoutIsRefused)
{
    const std::string path =
        write("other.trunel", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE Other>\n<Other>\n" +
                                  rootGroup("") + "</Other>\n");
    EXPECT_EQ(load(path), nullptr);
    EXPECT_EQ(countWith(log, "ERROR: no boardLayout??"), 1u);
    EXPECT_TRUE((countWith(log, "--Loading " + path + " done!") > 0));
    // Unlike a malformed file this one is reported in the log and not to the user.
    EXPECT_TRUE(prompt.errorTexts().empty());
}

// A correct document with nothing in it is no error. The caller gets null without a message and
// has to tell this case from a failure by itself.
TEST_F(ReaderTest, AValidatedDocumentWithoutGroupGivesNothing)
{
    const std::string path = write("empty.trunel", oldDocument(""));
    EXPECT_EQ(load(path), nullptr);
    EXPECT_TRUE(prompt.errorTexts().empty());
}

} // namespace
} // namespace zentor::test
