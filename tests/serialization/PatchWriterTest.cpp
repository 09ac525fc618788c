// The patch writer: a patch built in code against a golden document and the
// schema, the group-file variant of the same patch, and the smallest patch.

#include "PatchFixture.h"

#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zentor::test
{
namespace
{

const std::string kGoldenFile = std::string(TRUNEL_SOURCE_DIR) + "/tests/serialization/data/Golden.trunel";

class PatchWriter : public PatchTest
{
protected:
    // The golden patch, root "UID_1" (children in byte order of their ids):
    //   UID_10  gain: two boxes, two presets, custom data with " & < >, follows UID_9
    //   UID_2   source: an open editor, linked parameter 0 -> UID_10 parameter 0
    //   UID_3   group "Inner" (1 in, 1 out): in -> UID_30 -> out, exported
    //           parameters "Time" (knob over a slider) and "Steps" (same kind)
    //   UID_4   DSP adapter at twice the rate around group UID_40 (UID_41 inside)
    //   UID_5   polyphonic module, 8 voices, first voice group UID_50 (UID_51 inside)
    //   UID_6   MIDI device feeding back to UID_8
    //   UID_7   placeholder of "com.zentor.Vanished" keeping feedback UID_6 -> UID_8
    //   UID_8   MIDI device
    //   UID_9   sync source
    // Cables UID_2 -> UID_3 -> UID_10. Media pool of two files, one OSC
    // target (and one whose modules are all elsewhere), two worker
    // assignments, offline.
    TrunelGroup& buildGoldenPatch()
    {
        TrunelGroup* root = makeGroup("UID_1", "Patch & \"friends\"");
        root->setZoom(1.25);

        auto* gain = add<PatchModule>(*root, "UID_10", "Gain <main>");
        gain->addGeometry({10.0f, 20.5f, 120.0f, 60.0f});
        gain->addGeometry({300.0f, 20.0f, 120.0f, 60.0f});
        gain->setCustomData("Note", "\" & < > 'as typed'");
        gain->setCustomData("Unused", "");
        gain->parameter(0)->setValue(2.5);
        gain->parameter(0)->setUserMin(0.5);
        gain->parameter(0)->setLockedForRandom(true);
        gain->parameter(0)->setMutationFactor(0.25);
        gain->parameter(1)->setValue(std::string("a \"b\" & <c>"));
        gain->addPreset(false, false);
        gain->parameter(3)->setValue(42);
        gain->addPreset(true, false);
        gain->renamePreset(1, "Loud & <clear>");

        auto* source = add<PatchModule>(*root, "UID_2", "Source");
        source->addGeometry({40.0f, 60.0f, 100.0f, 40.0f});
        source->setWindowRect({100.0f, 50.0f, 320.0f, 240.0f});
        source->showGUI(nullptr);
        FakeEditorHost::of(source->getEditorContainer())->rect = {110.0f, 60.0f, 330.0f, 250.0f};

        TrunelGroup* inner = makeGroup("UID_3", "Inner", root, 1, 1);
        inner->setTypeId("com.zentor.groups.Inner");
        inner->setAuthor("Ann & Bob");
        inner->setDisplayPath("Effects\\tDelays");
        inner->setVersion(2, 1);
        inner->setZoom(0.5);
        inner->addGeometry({200.0f, 40.0f, 90.0f, 50.0f});
        auto* delay = add<PatchModule>(*inner, "UID_30", "Delay");
        EXPECT_TRUE(inner->linkTrunels({"UID_3", 0, "UID_30", 0}, true));
        EXPECT_TRUE(inner->linkTrunels({"UID_30", 0, "UID_3", 0}, true));
        inner->addExportedParameter(
            new VirtualParameter(inner, 0, delay->parameter(0), "Time", GuiType::Knob));
        inner->addExportedParameter(
            new VirtualParameter(inner, 1, delay->parameter(3), "Steps", GuiType::Slider));

        auto* oversampled = new TrunelGroup();
        setIdentity(*oversampled, "UID_40", "Oversampled");
        add<GainModule>(*oversampled, "UID_41", "Saturator");
        auto* adapter = new FakeDSPAdapter(oversampled, 88200, 512, 512, 2);
        adapter->factorOn = true;
        adapter->factor = 2.0;
        setIdentity(*adapter, "UID_4", "Oversampled");
        EXPECT_TRUE(root->addTrunel(adapter));

        auto* voice = new TrunelGroup();
        setIdentity(*voice, "UID_50", "Voice");
        voice->setVoice(true, "UID_5");
        add<GainModule>(*voice, "UID_51", "Oscillator");
        auto* synth = new FakePolyphonic(voice);
        synth->retrigger = true;
        synth->allocation = 2;
        synth->stealing = 3;
        synth->voiceCount = 8;
        setIdentity(*synth, "UID_5", "Synth");
        EXPECT_TRUE(root->addTrunel(synth));

        auto* keyboard = add<FakeMIDIDevice>(*root, "UID_6", "Keyboard");
        auto* placeholder = add<FakePlaceholder>(*root, "UID_7", "Vanished_0", "com.zentor.Vanished");
        placeholder->stored["MIDIFeedback"] = "UID_6,UID_8,UID_99";
        auto* lights = add<FakeMIDIDevice>(*root, "UID_8", "Lights");
        keyboard->destinations.push_back(lights);
        auto* clock = add<SyncSourceModule>(*root, "UID_9", "Clock");
        gain->setSource(clock);
        clock->addListener(gain);

        EXPECT_TRUE(root->linkTrunels({"UID_2", 0, "UID_3", 0}, true));
        EXPECT_TRUE(root->linkTrunels({"UID_3", 0, "UID_10", 0}, true));
        EXPECT_TRUE(ParameterPool::instance().linkParameters(source->parameter(0), gain->parameter(0),
                                                             nullptr, true));

        mediaPool.paths = {"/media/loop & beat.wav", "/media/song.mid"};
        oscClient.targets[3] = {"Desk \"A\"", "192.168.1.20", 9000, {"UID_10", "UID_99", "UID_30"}};
        oscClient.targets[4] = {"Elsewhere", "10.0.0.1", 9001, {"UID_99"}};
        oscClient.vanished[5] = {"UID_10"};
        workerPool.assignments = {{"UID_2", 0}, {"UID_10", 1}};
        instance.offline = true;
        return *root;
    }
};

TEST_F(PatchWriter, GoldenPatchByteForByteAndValid)
{
    TrunelGroup& root = buildGoldenPatch();
    LogCapture log;
    const std::string saved = savePatch(root);

    EXPECT_EQ(saved, readFile(kGoldenFile));
    std::string report;
    EXPECT_TRUE(validates(folder.path() + "/saved.trunel", &report)) << report;
    EXPECT_EQ(instance.askedWith, &context);
    EXPECT_TRUE(log.contains("--Saving " + folder.path() + "/saved.trunel"));
    EXPECT_TRUE(log.contains("--Saving " + folder.path() + "/saved.trunel done"));
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(PatchWriter, GroupFileHasNoOfflineMarkAndNoWorkerAssignments)
{
    TrunelGroup& root = buildGoldenPatch();
    const std::string patch = savePatch(root, true, true);
    const std::string group = savePatch(root, false, false);

    EXPECT_NE(patch.find(" offline=\"true\""), std::string::npos);
    EXPECT_NE(patch.find("<MPAssign"), std::string::npos);
    EXPECT_EQ(group.find("offline"), std::string::npos);
    EXPECT_EQ(group.find("<MPAssign"), std::string::npos);
    EXPECT_EQ(group.find("<MediaPool"), std::string::npos);
    std::string report;
    EXPECT_TRUE(validates(folder.path() + "/saved.tgrp", &report)) << report;

    // Without them the two documents are the same.
    std::string expected;
    for (const std::string& line : linesOf(patch))
        if (line.find("<MPAssign") == std::string::npos && line.find("MediaPool>") == std::string::npos &&
            line.find("<MediaEntry") == std::string::npos)
            expected += line + "\n";
    const std::string mark = " offline=\"true\"";
    expected.erase(expected.find(mark), mark.size());
    EXPECT_EQ(group, expected);
}

TEST_F(PatchWriter, MediaPoolIsWrittenEvenWhenEmpty)
{
    TrunelGroup* root = makeGroup("UID_1", "Empty");
    const std::string patch = savePatch(*root);
    EXPECT_NE(patch.find("\t<MediaPool>\n\t</MediaPool>\n\t<TrunelGroup"), std::string::npos) << patch;
    EXPECT_NE(patch.find("scaleFactor=\"-1\">\n"), std::string::npos);
    // A group without a box writes the default one.
    EXPECT_TRUE(hasLine(patch, "<Geometry x=\"-1\" y=\"-1\" w=\"0\" h=\"0\"/>"));
    EXPECT_TRUE(hasLine(patch, "<Automation id=\"Automation\"/>"));
}

} // namespace
} // namespace zentor::test
