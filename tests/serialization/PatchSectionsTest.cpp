// What a patch and a group file keep of the relations that reach beyond
// the saved group, escaping of ids and hosts, and saves that fail.

#include "PatchFixture.h"
#include "PresetFixture.h"

#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace zentor::test
{
namespace
{

// The prompt shows exactly this text, while the log line for a module that throws has a space and
// the path after it, so the tests compare the two differently.
const std::string kSaveFailed = "Major error occurred while trying to save file";

// A MIDI device with a controller parameter (id 0).
class ControlledMIDIDevice : public FakeMIDIDevice
{
public:
    ControlledMIDIDevice()
    {
        // Id 0 matters here. Ids from 0 up count as the device's own parameters, while built-in
        // ones such as -2 are negative, and the link rows below need one of each.
        parameters[0] = new Parameter(this, 0, "Controller", 0.0, GuiType::Slider, true, "", 0, 0.0, 127.0,
                                      1.0, DisplayCurve::Linear, "");
    }
};

// Counts files and folders directly inside the folder, without descending. A default-constructed
// iterator is the end, and a folder that can't be opened throws. The failure tests use it to show
// that no second file is left beside the old one.
size_t entriesIn(const std::string& folder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

using PatchSections = PatchTest;

//   R  UID_100 root
//   ├─ A  UID_101
//   ├─ G  UID_102 group, saved as the group file
//   │  ├─ B  UID_103  follows G
//   │  ├─ C  UID_104  follows S
//   │  └─ D  UID_105  MIDI device, feeds back to E
//   ├─ E  UID_106  MIDI device
//   ├─ S  UID_107  sync source
//   └─ P  UID_108  polyphonic module, voice group V UID_109 (holds UID_110)
TEST_F(PatchSections, WhatAGroupFileKeepsOfRelationsBeyondIt)
{
    TrunelGroup* r = makeGroup("UID_100", "R");
    auto* a = add<PatchModule>(*r, "UID_101", "A");
    TrunelGroup* g = makeGroup("UID_102", "G", r);
    auto* b = add<PatchModule>(*g, "UID_103", "B");
    auto* c = add<PatchModule>(*g, "UID_104", "C");
    auto* d = add<ControlledMIDIDevice>(*g, "UID_105", "D");
    auto* e = add<FakeMIDIDevice>(*r, "UID_106", "E");
    auto* s = add<SyncSourceModule>(*r, "UID_107", "S");
    // The voice group is built by hand because it is no child of R. It names its owner by id,
    // UID_108, before that owner exists, so this string and the id given to P below must stay
    // equal.
    auto* v = new TrunelGroup();
    setIdentity(*v, "UID_109", "V");
    v->setVoice(true, "UID_108");
    add<PatchModule>(*v, "UID_110", "Osc");
    auto* p = new FakePolyphonic(v);
    setIdentity(*p, "UID_108", "P");
    ASSERT_TRUE(r->addTrunel(p));

    ParameterPool& pool = ParameterPool::instance();
    // The first argument is the producer and the second the listener: this call becomes producerId
    // UID_103, listenerId UID_101. The ids of the parameters become producerParamId and
    // listenerParamId.
    ASSERT_TRUE(pool.linkParameters(b->parameter(0), a->parameter(0), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(b->parameter(2), g->getParameter(-11), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(a->parameter(3), b->parameter(3), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(b->parameter(1), d->getParameter(0), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(b->parameter(1), d->getParameter(-2), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(v->getParameter(-11), a->parameter(2), nullptr, true));
    // An exported parameter follows its target through a link of its own.
    g->addExportedParameter(new VirtualParameter(g, 0, b->parameter(0), "Level", GuiType::Knob));

    // A sync relation is set at both ends by hand: the follower gets its source and the source
    // gets its listener. Change the two calls of a pair together.
    b->setSource(g);
    g->addListener(b);
    c->setSource(s);
    s->addListener(c);
    d->destinations.push_back(e);
    // This target exports only A, which lies outside G, so its whole server entry is absent from
    // the group file. The next one also exports B, so its server stays there but loses the export
    // of A.
    oscClient.targets[1] = {"Only A", "10.0.0.1", 8000, {"UID_101"}};
    oscClient.targets[2] = {"B and A", "10.0.0.2", 8001, {"UID_101", "UID_103"}};

    // Both files come from the same unchanged objects, so a row that differs between them shows
    // the effect of saving G instead of R.
    const std::string patch = savePatch(*r, true, true);
    const std::string group = savePatch(*g, false, false);

    struct Row
    {
        const char* line;
        bool inPatch;
        bool inGroupFile;
    };
    // The group file keeps a parameter link only if both ends are G or inside it. MIDI feedback
    // differs: D inside G to E outside is kept, so the source is enough. Parameter 0 of B feeds
    // two links, one to A and one to the exported parameter of G, and the second is in neither
    // file.
    const Row rows[] = {
        // From inside G to outside it.
        {"<ParameterLink producerId=\"UID_103\" producerParamId=\"0\" listenerId=\"UID_101\" "
         "listenerParamId=\"0\"/>",
         true, false},
        // To the saved group itself.
        {"<ParameterLink producerId=\"UID_103\" producerParamId=\"2\" listenerId=\"UID_102\" "
         "listenerParamId=\"-11\"/>",
         true, true},
        // From outside G into it.
        {"<ParameterLink producerId=\"UID_101\" producerParamId=\"3\" listenerId=\"UID_103\" "
         "listenerParamId=\"3\"/>",
         true, false},
        // A MIDI device's own parameters (id 0 and up) are not kept; its built-in ones are.
        {"<ParameterLink producerId=\"UID_103\" producerParamId=\"1\" listenerId=\"UID_105\" "
         "listenerParamId=\"0\"/>",
         false, false},
        {"<ParameterLink producerId=\"UID_103\" producerParamId=\"1\" listenerId=\"UID_105\" "
         "listenerParamId=\"-2\"/>",
         true, true},
        // The link that carries a target's value to its exported parameter.
        {"<ParameterLink producerId=\"UID_103\" producerParamId=\"0\" listenerId=\"UID_102\" "
         "listenerParamId=\"0\"/>",
         false, false},
        // A voice group counts as inside where its polyphonic module is.
        {"<ParameterLink producerId=\"UID_109\" producerParamId=\"-11\" listenerId=\"UID_101\" "
         "listenerParamId=\"2\"/>",
         true, false},
        {"<SyncLink source=\"UID_102\" destination=\"UID_103\"/>", true, true},
        {"<SyncLink source=\"UID_107\" destination=\"UID_104\"/>", true, false},
        {"<MIDIFeedback source=\"UID_105\" destination=\"UID_106\"/>", true, true},
        {"<OSCServer name=\"Only A\" ipAddress=\"10.0.0.1\" portNumber=\"8000\">", true, false},
        {"<OSCServer name=\"B and A\" ipAddress=\"10.0.0.2\" portNumber=\"8001\">", true, true},
        {"<OSCExport trunelID=\"UID_101\"/>", true, false},
        {"<OSCExport trunelID=\"UID_103\"/>", true, true},
    };
    // Each row is checked for absence as well as presence, and a failed row doesn't stop the later
    // ones.
    for (const Row& row : rows)
    {
        EXPECT_EQ(hasLine(patch, row.line), row.inPatch) << "patch: " << row.line;
        EXPECT_EQ(hasLine(group, row.line), row.inGroupFile) << "group file: " << row.line;
    }
    std::string report;
    EXPECT_TRUE(validates(folder.path() + "/saved.trunel", &report)) << report;
    EXPECT_TRUE(validates(folder.path() + "/saved.tgrp", &report)) << report;
}

TEST_F(PatchSections, IdsLinkIdsAndHostsAreEscaped)
{
    // A raw quote would end the attribute early, and a raw ampersand or less-than sign would make
    // the XML malformed. The id has no comma, which the joined pair stored in the placeholder
    // below relies on.
    const std::string oddId = "UID_\"7\" & <8>";
    TrunelGroup* root = makeGroup("UID_1", "Root");
    auto* source = add<PatchModule>(*root, "UID_2", "Source");
    auto* odd = add<PatchModule>(*root, oddId, "Odd");
    ASSERT_TRUE(root->linkTrunels({"UID_2", 0, oddId, 0}, true));
    ASSERT_TRUE(
        ParameterPool::instance().linkParameters(source->parameter(0), odd->parameter(0), nullptr, true));
    auto* placeholder = add<FakePlaceholder>(*root, "UID_3", "Gone", "MidiInput_4");
    // The placeholder holds its feedback as source and destination joined by a comma. The saved
    // element must carry the second half alone as its destination.
    placeholder->stored["MIDIFeedback"] = "UID_3," + oddId;
    oscClient.targets[1] = {"Desk", "host&\"name\"<>", 9000, {oddId}};
    workerPool.assignments = {{oddId, 2}};

    savePatch(*root);
    const std::string path = folder.path() + "/saved.trunel";
    std::string report;
    // The queries below need a well-formed file, so the test stops here if validation fails.
    ASSERT_TRUE(validates(path, &report)) << report;

    // Read back by the XML tools, every id and the host are what was written.
    const auto query = [&](const std::string& xpath)
    {
        std::string out;
        // The expression is wrapped in single quotes for the shell, so it must use double quotes
        // inside. Errors are discarded, and a path that matches nothing yields an empty string,
        // which fails the comparison. With several matches, string() takes the first in document
        // order.
        runCommand("xmllint --xpath '" + xpath + "' '" + path + "' 2>/dev/null", &out);
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    };
    // The module is found by its display name because its id is the value under test.
    EXPECT_EQ(query("string(//Trunel[@displayName=\"Odd\"]/@id)"), oddId);
    EXPECT_EQ(query("string(//Link/@listenerId)"), oddId);
    EXPECT_EQ(query("string(//ParameterLink/@listenerId)"), oddId);
    EXPECT_EQ(query("string(//MIDIFeedback/@destination)"), oddId);
    EXPECT_EQ(query("string(//OSCServer/@ipAddress)"), "host&\"name\"<>");
    EXPECT_EQ(query("string(//OSCExport/@trunelID)"), oddId);
    EXPECT_EQ(query("string(//MPAssign/@trunelId)"), oddId);
}

TEST_F(PatchSections, AnUnwritablePathReturnsFalseWithTheMessage)
{
    TrunelGroup* root = makeGroup("UID_1", "Root");
    // The parent folder doesn't exist, so the file can't be opened. The last check of this test
    // also shows that saving doesn't create it.
    const std::string path = folder.path() + "/no such folder/patch.trunel";
    LogCapture log;
    const bool saved = saveTo(*root, path, &context);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.contains("XMLSerializer::save failed, filestream is not good: " + path));
    EXPECT_FALSE(log.contains("--Saving " + path + " done"));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, kSaveFailed);
    EXPECT_TRUE(prompt.messages[0].error);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PatchSections, AModuleThatFailsKeepsTheOldFile)
{
    TrunelGroup* root = makeGroup("UID_1", "Root");
    add<PatchModule>(*root, "UID_2", "Fine");
    add<ThrowingModule>(*root, "UID_3", "Broken");
    const std::string path = folder.write("patch.trunel", "the good old patch");
    LogCapture log;
    const bool saved = saveTo(*root, path, &context);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.contains("Major error occurred while trying to save file " + path));
    // This closing line is logged here although the save returned false, unlike for a path that
    // can't be opened, so it is no sign of success.
    EXPECT_TRUE(log.contains("--Saving " + path + " done"));
    // Only the first message is pinned down, and this guard keeps the index below within bounds.
    ASSERT_FALSE(prompt.messages.empty());
    EXPECT_EQ(prompt.messages[0].text, kSaveFailed);
    EXPECT_EQ(folder.read("patch.trunel"), "the good old patch");
    // One entry means only patch.trunel is there; a leftover partial file would make it two.
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

// The disk refuses the document (a file size limit, in a child process):
// false, the "(disk full?)" line, and the old file stays.
TEST_F(PatchSections, AWriteTheDiskRefusesKeepsTheOldFile)
{
    TrunelGroup* root = makeGroup("UID_1", "Root");
    // Ids UID_2 to UID_39 give 38 modules, enough to push the document past the 4096 byte limit
    // set below. If it fitted, the save would succeed and the child would exit with 1.
    for (int n = 2; n < 40; ++n)
        add<PatchModule>(*root, "UID_" + std::to_string(n), "Module");
    const std::string path = folder.write("patch.trunel", "the good old patch");

    const auto saveTooMuch = [&]
    {
        LogCapture log;
        const bool saved = saveTo(*root, path, &context);
        // Expectations failing in the child wouldn't reach the parent's test result, so everything
        // is folded into the exit code: 0 only if the save returned false, the log line appeared
        // and exactly one prompt was shown. Leaving through _exit skips destructors and exit
        // handlers, so the child doesn't tear down the fixture.
        const bool reported =
            log.contains("XMLSerializer::save failed, filestream is not good (disk full?) " + path) &&
            prompt.messages.size() == 1 && prompt.messages[0].text == kSaveFailed;
        ::_exit(!saved && reported ? 0 : 1);
    };
    ASSERT_NO_FATAL_FAILURE(runInChildWithFileSizeLimit(4096, saveTooMuch));
    // The child's memory is its own but the disk is shared, so the parent can check the files
    // here, free of the limit.
    EXPECT_EQ(folder.read("patch.trunel"), "the good old patch");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST_F(PatchSections, OfflineMarkNeedsAContextAndAWholeDocument)
{
    TrunelGroup* root = makeGroup("UID_1", "Root");
    instance.offline = true;
    const std::string path = folder.path() + "/patch.trunel";
    struct Case
    {
        bool withContext;
        bool whole;
        bool marked;
    };
    // Each case overwrites the same file, so the read after it sees that save alone.
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}})
    {
        ASSERT_TRUE(saveTo(*root, path, c.withContext ? &context : nullptr, c.whole));
        // The spaces in the search text require the mark to stand between other attributes. A
        // failure prints the two flags as digits, such as 10 for a context without a whole
        // document.
        EXPECT_EQ(folder.read("patch.trunel").find(" offline=\"true\" ") != std::string::npos, c.marked)
            << c.withContext << c.whole;
    }
    instance.offline = false;
    ASSERT_TRUE(saveTo(*root, path, &context));
    // The bare word is searched for this time, so a mark written with the value false would fail
    // too.
    EXPECT_EQ(folder.read("patch.trunel").find("offline"), std::string::npos);
}

} // namespace
} // namespace zentor::test
