// The selection writers: a canvas selection, one module, and the voice
// document of a polyphonic module, with what each keeps of the links,
// sync links, MIDI feedback and OSC targets around the selected modules.

#include "SelectionFixture.h"

#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zentor::test
{
namespace
{

using SelectionWriter = SelectionTest;

TEST_F(SelectionWriter, CanvasSelectionKeepsEveryRelationOfTheSelectedModules)
{
    buildSelectionPatch();
    // C and S stay unselected, so their links to the selected modules cross the edge of the
    // selection. H1 is selected only through its group H.
    FakeBody bodyA(a), bodyB(b), bodyI(i), bodyO(o), bodyH(h);
    FakeCable fromGroup({"UID_201", 0, "UID_202", 0});
    FakeCable aToB({"UID_202", 0, "UID_203", 0});
    OtherObject label;
    // Cables and the label are mixed in between the modules to show that the output is ordered by
    // kind: modules come first in selection order, then the cables, whatever their place in this
    // list. The label leaves no trace in the text.
    const GLObjectList objects = {&bodyA, &label, &fromGroup, &bodyB, &bodyI, &aToB, &bodyO, &bodyH};

    LogCapture log;
    const std::string text = writeSelection(objects);

    const std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // The root names G, the group that holds the selected modules.
    EXPECT_EQ(lines[1], "<TrunelSelection parentGroup=\"UID_201\">");
    EXPECT_EQ(lines.back(), "</TrunelSelection>");
    // H1 is missing from this list because it is written inside H, at a deeper level than
    // topLevelStarts looks at.
    EXPECT_EQ(topLevelStarts(text),
              (std::vector<std::string>{"<Trunel id=\"UID_202\"", "<Trunel id=\"UID_203\"",
                                        "<Trunel id=\"UID_205\"", "<Trunel id=\"UID_206\"",
                                        "<TrunelGroup id=\"UID_207\""}));
    // The comparison is exact, so it also proves what is left out. The cable B -> C is absent
    // because no FakeCable for it was selected. OSC target 1 lists A but not the unselected C,
    // target 2 drops out because C is its only module, and target 3 drops out although its module
    // H1 lies inside the selected H.
    EXPECT_EQ(sectionLines(text),
              (std::vector<std::string>{
                  "\t<Link producerId=\"UID_201\" producerChannel=\"0\" listenerId=\"UID_202\" "
                  "listenerChannel=\"0\"/>",
                  "\t<Link producerId=\"UID_202\" producerChannel=\"0\" listenerId=\"UID_203\" "
                  "listenerChannel=\"0\"/>",
                  // A's outgoing links; the one to the MIDI device is left out.
                  "\t<ParameterLink producerId=\"UID_202\" producerParamId=\"0\" listenerId=\"UID_203\" "
                  "listenerParamId=\"0\"/>",
                  "\t<ParameterLink producerId=\"UID_202\" producerParamId=\"1\" listenerId=\"UID_204\" "
                  "listenerParamId=\"1\"/>",
                  // B's incoming link from outside; A -> B is not written again.
                  "\t<ParameterLink producerId=\"UID_204\" producerParamId=\"3\" listenerId=\"UID_203\" "
                  "listenerParamId=\"3\"/>",
                  // The outgoing link of a module inside the selected group.
                  "\t<ParameterLink producerId=\"UID_208\" producerParamId=\"0\" listenerId=\"UID_204\" "
                  "listenerParamId=\"0\"/>",
                  "\t<SyncLink source=\"UID_209\" destination=\"UID_202\"/>",
                  "\t<SyncLink source=\"UID_209\" destination=\"UID_208\"/>",
                  // Both devices selected: once from each side.
                  "\t<MIDIFeedback source=\"UID_205\" destination=\"UID_206\"/>",
                  "\t<MIDIFeedback source=\"UID_205\" destination=\"UID_206\"/>",
                  "\t<OSCServer name=\"Desk &amp; co\" ipAddress=\"127.0.0.1\" portNumber=\"9000\">",
                  "\t\t<OSCExport trunelID=\"UID_202\"/>",
                  "\t</OSCServer>",
              }));
    EXPECT_TRUE(log.contains("--saveSelection objects in"));
    EXPECT_TRUE(log.contains("--saveSelection objects out"));
}

// With no module selected the root carries no parentGroup, and the parameter link A.0 -> B.0 is
// not written although the cable joins the same two modules. The cable itself is kept even though
// neither of its ends is in the document.
TEST_F(SelectionWriter, CablesWithoutModulesWriteOnlyLinks)
{
    buildSelectionPatch();
    FakeCable aToB({"UID_202", 0, "UID_203", 0});
    const std::string text = writeSelection({&aToB});

    EXPECT_EQ(linesOf(text), (std::vector<std::string>{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                                       "<TrunelSelection>",
                                                       "\t<Link producerId=\"UID_202\" producerChannel=\"0\" "
                                                       "listenerId=\"UID_203\" listenerChannel=\"0\"/>",
                                                       "</TrunelSelection>"}));
}

TEST_F(SelectionWriter, SingleModuleKeepsItsCablesAndOutgoingLinksOnly)
{
    buildSelectionPatch();
    // An incoming link of A, which the single-module document leaves out.
    ASSERT_TRUE(ParameterPool::instance().linkParameters(c->parameter(2), a->parameter(2), nullptr, true));

    LogCapture log;
    std::ostringstream out;
    XMLSerializer serializer;
    // No cable objects are passed here: the writer finds the cables of A by itself, both the one
    // coming in from G and the one going out to B.
    serializer.saveSingleSelection(*a, out);
    const std::string text = out.str();

    // Unlike a canvas selection of modules, the root names no parent group.
    EXPECT_EQ(linesOf(text)[1], "<TrunelSelection>");
    EXPECT_EQ(topLevelStarts(text), std::vector<std::string>{"<Trunel id=\"UID_202\""});
    // OSC target 1 exports A, yet no OSCServer element is expected. The links A.2 -> I.-2 and C.2
    // -> A.2 are missing as well, the first because it ends at a MIDI device, the second because
    // it is incoming.
    EXPECT_EQ(sectionLines(text), (std::vector<std::string>{
                                      "\t<Link producerId=\"UID_201\" producerChannel=\"0\" "
                                      "listenerId=\"UID_202\" listenerChannel=\"0\"/>",
                                      "\t<Link producerId=\"UID_202\" producerChannel=\"0\" "
                                      "listenerId=\"UID_203\" listenerChannel=\"0\"/>",
                                      "\t<ParameterLink producerId=\"UID_202\" producerParamId=\"0\" "
                                      "listenerId=\"UID_203\" listenerParamId=\"0\"/>",
                                      "\t<ParameterLink producerId=\"UID_202\" producerParamId=\"1\" "
                                      "listenerId=\"UID_204\" listenerParamId=\"1\"/>",
                                      "\t<SyncLink source=\"UID_209\" destination=\"UID_202\"/>",
                                  }));
    EXPECT_TRUE(log.contains("--saveSingleSelection in"));
    EXPECT_TRUE(log.contains("--saveSingleSelection group out"));
}

TEST_F(SelectionWriter, VoiceDocumentHidesEditorsAndRepeatsTheGroupLinks)
{
    // This test builds its own small patch: Voice holds Oscillator and Filter, while Outside sits
    // next to Voice in the root, so that one parameter link can stay within the voice and another
    // can leave it.
    TrunelGroup* root = makeGroup("UID_300", "Root");
    TrunelGroup* voice = makeGroup("UID_301", "Voice", root, 1, 1);
    auto* oscillator = add<PatchModule>(*voice, "UID_302", "Oscillator");
    auto* filter = add<PatchModule>(*voice, "UID_303", "Filter");
    auto* outside = add<PatchModule>(*root, "UID_304", "Outside");
    ASSERT_TRUE(voice->linkTrunels({"UID_301", 0, "UID_302", 0}, true));
    ASSERT_TRUE(voice->linkTrunels({"UID_302", 0, "UID_303", 0}, true));
    ParameterPool& pool = ParameterPool::instance();
    ASSERT_TRUE(pool.linkParameters(oscillator->parameter(0), filter->parameter(0), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(oscillator->parameter(1), outside->parameter(1), nullptr, true));
    // The editor has to be open before the save. Otherwise the check for hidden="false" further
    // down would pass without showing that the writer ignores the real editor state.
    oscillator->showGUI(nullptr);
    ASSERT_TRUE(editors.isShown(oscillator->getEditorContainer()));

    std::ostringstream out;
    XMLSerializer serializer;
    // Passing a group instead of an object list selects the overload that writes the voice
    // document.
    serializer.saveSelection(*voice, out);
    const std::string text = out.str();

    // The flag is still off after the save, so this serializer does not go back to recording
    // editor states by itself.
    EXPECT_FALSE(serializer.getRecordEditorStates());
    EXPECT_EQ(countLines(text, "<Gui state=\"normal\" hidden=\"false\" generic=\"true\">"), 0u);
    // One for Oscillator, whose editor is open, and one for Filter, whose editor was never shown.
    EXPECT_EQ(countLines(text, "<Gui state=\"normal\" hidden=\"true\" generic=\"true\">"), 2u);
    // Two copies are expected for each cable. countLines ignores indentation, so it finds a copy
    // at any depth; the sectionLines check below accounts for one of them, after the last module
    // element, and the other stands earlier in the text.
    EXPECT_EQ(countLines(text, "<Link producerId=\"UID_301\" producerChannel=\"0\" listenerId=\"UID_302\" "
                               "listenerChannel=\"0\"/>"),
              2u);
    EXPECT_EQ(countLines(text, "<Link producerId=\"UID_302\" producerChannel=\"0\" listenerId=\"UID_303\" "
                               "listenerChannel=\"0\"/>"),
              2u);
    // Oscillator.1 -> Outside.1 is not written because its listener lies outside the voice. A
    // canvas selection differs here: it keeps outgoing links to unselected modules, such as A.1 ->
    // C.1.
    EXPECT_EQ(sectionLines(text), (std::vector<std::string>{
                                      "\t<Link producerId=\"UID_301\" producerChannel=\"0\" "
                                      "listenerId=\"UID_302\" listenerChannel=\"0\"/>",
                                      "\t<Link producerId=\"UID_302\" producerChannel=\"0\" "
                                      "listenerId=\"UID_303\" listenerChannel=\"0\"/>",
                                      "\t<ParameterLink producerId=\"UID_302\" producerParamId=\"0\" "
                                      "listenerId=\"UID_303\" listenerParamId=\"0\"/>",
                                  }));
}

TEST_F(SelectionWriter, FailureInsideIsReportedAndTheDocumentStillCloses)
{
    TrunelGroup* root = makeGroup("UID_310", "Root");
    auto* broken = add<ThrowingModule>(*root, "UID_311", "Broken");
    FakeBody body(broken);

    LogCapture log;
    // The call returns normally, so an exception thrown while the module is saved does not get
    // past saveSelection.
    const std::string text = writeSelection({&body});

    // The closing root tag is written even after the failure, so the output does not break off
    // inside the root element.
    EXPECT_EQ(linesOf(text).back(), "</TrunelSelection>");
    EXPECT_TRUE(log.contains("Major error occurred while trying to save selection"));
    // The whole list is compared, so the user sees exactly one error for the failed save, with the
    // same words as the log.
    EXPECT_EQ(prompt.errorTexts(),
              std::vector<std::string>{"Major error occurred while trying to save selection"});
    // The closing trace line appears on the failure path too, which keeps the in and out lines
    // paired in the log.
    EXPECT_TRUE(log.contains("--saveSelection objects out"));
}

} // namespace
} // namespace zentor::test
