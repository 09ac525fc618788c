// Patches through the program's own menus: a 2x DSP adapter and a polyphonic
// group come back whole (their inner group, its links and theirs) after a
// save and reopen, a cut and its undo, and a copy and paste; the serializer
// tests' golden patches, opened and saved again (File > Save As, and over
// OSC), give the same document element for element.

#include "DocumentCompare.h"
#include "ProgramHarness.h"

#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"
#include "model/polyphony/DSPAdapterModule.h"
#include "model/polyphony/PolyphonicModule.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zentor::test
{
namespace
{

std::string innerGroup(const std::string& id, const std::string& name, int y)
{
    return "\t\t\t<TrunelGroup id=\"" + id + "\" displayName=\"" + name +
           "\" zoom=\"1\" processingMode=\"process\" version=\"1.0\">\n"
           "\t\t\t\t<Geometry x=\"0\" y=\"" +
           std::to_string(y) +
           "\" w=\"100\" h=\"40\"/>\n"
           "\t\t\t\t<Channel index=\"0\" name=\"Sample Input Channel 1\" direction=\"input\" "
           "type=\"samples\"/>\n"
           "\t\t\t\t<Channel index=\"0\" name=\"Sample Output Channel 1\" direction=\"output\" "
           "type=\"samples\"/>\n" +
           moduleElement(id + "1", "com.zentor.Oscillator", "Tone", 0, 0) + linkElement(id, 0, id + "1", 1) +
           linkElement(id + "1", 0, id, 0) + "\t\t\t</TrunelGroup>\n";
}

std::string wrappersPatch()
{
    const std::string adapter =
        "\t\t<DSPAdapter id=\"UID_4\" processingMode=\"process\" displayName=\"Oversampled\" "
        "bufferSize=\"512\" sampleRate=\"96000\" sampleRateMultiplier=\"2\" "
        "fftWindowSize=\"512\" fftOverlap=\"2\" resamplingAlgorithm=\"default\">\n" +
        innerGroup("UID_40", "Oversampled", 120) + "\t\t</DSPAdapter>\n";
    const std::string polyphonic =
        "\t\t<PolyphonyAdapter id=\"UID_5\" displayName=\"Synth\" processingMode=\"process\" "
        "retrigger=\"true\" "
        "noteProtection=\"lowest\" stealingPriority=\"oldest\" polyphony=\"4\">\n" +
        innerGroup("UID_50", "Voice", -120) + "\t\t</PolyphonyAdapter>\n";
    return patchDocument("Wrappers", {
                                         moduleElement("UID_2", "com.zentor.Constant", "Level", -300, 0),
                                         moduleElement("UID_3", "com.zentor.Oscillator", "Listener", 300, 0),
                                         adapter,
                                         polyphonic,
                                         linkElement("UID_2", 0, "UID_4", 0),
                                         linkElement("UID_4", 0, "UID_3", 1),
                                         linkElement("UID_2", 0, "UID_5", 0),
                                         linkElement("UID_5", 0, "UID_3", 0),
                                     });
}

enum class Kind
{
    Adapter,
    Polyphonic
};

TrunelGroup* innerOf(Trunel& module, Kind kind)
{
    if (kind == Kind::Adapter)
    {
        auto* adapter = dynamic_cast<DSPAdapterModule*>(&module);
        return adapter ? adapter->getWrappedGroup() : nullptr;
    }
    auto* polyphonic = dynamic_cast<PolyphonicModule*>(&module);
    if (!polyphonic)
        return nullptr;
    std::vector<Trunel*> voices;
    polyphonic->getVoices(voices);
    return voices.empty() ? nullptr : dynamic_cast<TrunelGroup*>(voices.front());
}

// The wrappers of the kind at the root.
std::vector<Trunel*> wrappersOf(Program& program, Kind kind)
{
    std::vector<Trunel*> found;
    for (const auto& child : program.root()->getChildren())
        if (child.second && innerOf(*child.second, kind))
            found.push_back(child.second);
    return found;
}

// Whole: the inner group with its module and both of its links; with
// outerLinks, the wrapper's two links at the root too.
std::string wholeness(Program& program, Trunel& wrapper, Kind kind, bool outerLinks)
{
    TrunelGroup* inner = innerOf(wrapper, kind);
    if (!inner)
        return "no inner group";
    bool tone = false;
    for (const auto& child : inner->getChildren())
        tone = tone || (child.second && child.second->getName() == "Tone");
    if (!tone)
        return "the inner group lost its module";
    if (inner->getLinks().size() != 2)
        return "the inner group has " + std::to_string(inner->getLinks().size()) + " links";
    if (kind == Kind::Polyphonic)
    {
        auto* polyphonic = dynamic_cast<PolyphonicModule*>(&wrapper);
        if (polyphonic->getVoiceCount() != 4)
            return "voices: " + std::to_string(polyphonic->getVoiceCount());
    }
    else if (!dynamic_cast<DSPAdapterModule*>(&wrapper)->usesSampleRateFactor() ||
             dynamic_cast<DSPAdapterModule*>(&wrapper)->getSampleRateFactor() != 2.0)
        return "the adapter lost its factor";
    if (outerLinks)
    {
        TrunelGroup::LinkList links;
        program.root()->getLinksOf(wrapper.getUID(), links);
        if (links.size() != 2)
            return "the wrapper has " + std::to_string(links.size()) + " links";
    }
    return std::string();
}

class ProgramPatches : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        folder = program.scratchFolder(GetParam() == Kind::Adapter ? "adapter" : "polyphonic");
        const std::string path = folder + "/wrappers.trunel";
        std::ofstream(path) << wrappersPatch();
        ASSERT_TRUE(program.openPatch(path)) << program.logText();
        program.pump(300);
    }

    Trunel* only()
    {
        std::vector<Trunel*> found = wrappersOf(program, GetParam());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found.front();
    }

    Program& program = Program::get();
    std::string folder;
};

TEST_P(ProgramPatches, SavedAndReopenedTheWrapperIsWhole)
{
    Trunel* wrapper = only();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_EQ(wholeness(program, *wrapper, GetParam(), true), "");
    const size_t mark = program.logMark();
    const std::string saved = folder + "/saved.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    ASSERT_TRUE(program.openPatch(saved));
    wrapper = only();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wholeness(program, *wrapper, GetParam(), true), "");
    const std::string again = folder + "/again.trunel";
    ASSERT_TRUE(program.saveAs(again));
    EXPECT_EQ(documentDifference(saved, again), "");
    EXPECT_EQ(program.logSince(mark).find("no DSP adapter can be made"), std::string::npos);
}

TEST_P(ProgramPatches, CutAndUndoneTheWrapperComesBackWholeWithItsLinks)
{
    Trunel* wrapper = only();
    ASSERT_NE(wrapper, nullptr);
    const std::string name = wrapper->getName();
    ASSERT_TRUE(program.clickModule(name));
    ASSERT_EQ(program.selectedModules(), std::vector<std::string>{name});
    program.moveMouse(program.emptyCanvasPoint());
    const size_t commands = program.undoStack().size();
    ASSERT_TRUE(program.chooseMenu("Edit", "Cut"));
    EXPECT_TRUE(program.waitUntil([&] { return wrappersOf(program, GetParam()).empty(); }, 3000));
    EXPECT_EQ(program.undoStack().size(), commands + 1);
    ASSERT_TRUE(program.chooseMenu("Edit", "Undo"));
    ASSERT_TRUE(program.waitUntil([&] { return wrappersOf(program, GetParam()).size() == 1; }, 3000));
    EXPECT_EQ(wholeness(program, *only(), GetParam(), true), "");
}

TEST_P(ProgramPatches, CopiedAndPastedTheWrapperComesBackWhole)
{
    Trunel* wrapper = only();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(program.clickModule(wrapper->getName()));
    program.moveMouse(program.emptyCanvasPoint());
    ASSERT_TRUE(program.chooseMenu("Edit", "Copy"));
    ASSERT_TRUE(program.chooseMenu("Edit", "Paste"));
    ASSERT_TRUE(program.waitUntil([&] { return wrappersOf(program, GetParam()).size() == 2; }, 3000))
        << program.logText().substr(program.logText().size() > 2000 ? program.logText().size() - 2000 : 0);
    for (Trunel* each : wrappersOf(program, GetParam()))
        EXPECT_EQ(wholeness(program, *each, GetParam(), each == wrapper), "") << each->getName();
}

INSTANTIATE_TEST_SUITE_P(Wrappers, ProgramPatches, ::testing::Values(Kind::Adapter, Kind::Polyphonic),
                         [](const ::testing::TestParamInfo<Kind>& info)
                         { return info.param == Kind::Adapter ? "DSPAdapter2x" : "PolyphonicGroup"; });

// The media pool is the program's, not the patch's: what earlier patches
// loaded stays in it (a user removes it in the media pool window).
void emptyMediaPool()
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    std::vector<std::string> paths;
    pool.getAllPaths(paths);
    for (const std::string& path : paths)
        pool.unload(path);
}

// The media files a golden patch names, made in the folder: a short WAV file
// and a MIDI file of one empty track.
std::string withMediaIn(const std::string& document, const std::string& folder)
{
    std::string text = document;
    const struct
    {
        const char* named;
        const char* file;
    } media[] = {{"/media/loop &amp; beat.wav", "loop & beat.wav"}, {"/media/song.mid", "song.mid"}};
    for (const auto& entry : media)
    {
        const std::string path = folder + "/" + entry.file;
        if (std::string(entry.file).find(".wav") != std::string::npos)
        {
            SF_INFO info{};
            info.samplerate = 48000;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
            std::vector<float> silence(4800, 0.0f);
            sf_writef_float(out, silence.data(), sf_count_t(silence.size()));
            sf_close(out);
        }
        else
        {
            const unsigned char midi[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                          96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(midi), sizeof midi);
        }
        std::string escaped = path;
        for (size_t at = escaped.find('&'); at != std::string::npos; at = escaped.find('&', at + 5))
            escaped.replace(at, 1, "&amp;");
        for (size_t at = text.find(entry.named); at != std::string::npos; at = text.find(entry.named))
            text.replace(at, std::string(entry.named).size(), escaped);
    }
    return text;
}

// What a save changes on purpose in a patch it opened.
const std::vector<AllowedDifference> kSaveChanges = {
    {"/BoardLayout/TrunelGroup/Geometry", "", "*",
     "the patch's own box is the patch window's rectangle, which a save records"},
    {"/BoardLayout/TrunelGroup/PolyphonyAdapter/TrunelGroup", "UID_50", "displayName",
     "a polyphonic module's voice group carries the module's name"},
    {"/BoardLayout/TrunelGroup/Trunel/Presets", "UID_10", "*",
     "a save stores a module's current values in its current preset; the golden patch's \"Gain <main>\" "
     "holds "
     "values its preset 0 does not (checked below)"},
};

// A golden patch's three saves: File > Save As and the OSC command
// "/file_saveas" of the patch as opened, then the first of them opened and
// saved again through File > Save As.
struct Saves
{
    std::string original;
    std::string saved;
    std::string sent;
    std::string again;
};

// Opens the golden patch at path in the program and saves it the three
// ways. The media files it names are made in a folder of the test, and the
// patch names them there. Empty paths when a step failed.
Saves savedThreeWays(Program& program, const std::filesystem::path& path)
{
    Saves saves;
    const std::string name = path.stem().string();
    const std::string folder = program.scratchFolder("golden-" + name);
    const std::string original = folder + "/" + name + ".trunel";
    std::ofstream(original) << withMediaIn(readFile(path.string()), folder);
    emptyMediaPool();
    if (!program.openPatch(original))
    {
        ADD_FAILURE() << program.logText();
        return saves;
    }
    program.pump(300);
    const std::string saved = folder + "/saved.trunel";
    const std::string sent = program.patchesFolder() + "/golden-" + name + ".trunel";
    std::filesystem::remove(sent);
    if (!program.saveAs(saved) || !program.sendOSC("/file_saveas", {"golden-" + name + ".trunel"}) ||
        !program.waitUntil([&] { return std::filesystem::exists(sent); }, 10000))
    {
        ADD_FAILURE() << "a save failed";
        return saves;
    }
    program.pump(200);
    if (std::getenv("TRUNEL_HARNESS_TRACE"))
        std::filesystem::copy_file(saved, "/tmp/program-saved-" + name + ".trunel",
                                   std::filesystem::copy_options::overwrite_existing);
    emptyMediaPool();
    const std::string again = folder + "/again.trunel";
    if (!program.openPatch(saved))
    {
        ADD_FAILURE() << "reopened: " << program.logText();
        return saves;
    }
    program.pump(300);
    if (!program.saveAs(again))
    {
        ADD_FAILURE() << "saved again";
        return saves;
    }
    saves.original = original;
    saves.saved = saved;
    saves.sent = sent;
    saves.again = again;
    return saves;
}

// What a save changes on purpose in a patch it opened.
const AllowedDifference kWindowRectangle = {
    "/BoardLayout/TrunelGroup/Geometry", "", "*",
    "the patch's own box is the patch window's rectangle, which a save "
    "records"};

// Each save is the whole document it opened, element for element and
// attribute for attribute, but for the changes named; the save of the
// first save changes nothing.
void expectTheSameDocument(const Saves& saves, const std::vector<AllowedDifference>& changes)
{
    ASSERT_FALSE(saves.again.empty());
    EXPECT_EQ(documentDifference(saves.original, saves.saved, changes), "") << "File > Save As";
    EXPECT_EQ(documentDifference(saves.original, saves.sent, changes), "") << "OSC /file_saveas";
    EXPECT_EQ(documentDifference(saves.saved, saves.sent), "");
    EXPECT_EQ(documentDifference(saves.saved, saves.again), "") << "saved again";
}

// Every golden patch of the serializer tests. Their modules are of types
// the program does not have (the serializer tests' own, and MIDI ports that
// are not on this machine): the program keeps them as placeholders, which
// write back everything their elements said, presets, user ranges, open
// editors and sync links included.
TEST(ProgramGoldenPatches, TheSerializersGoldenPatchesOpenedAndSavedAgainAreTheSameDocument)
{
    const std::vector<AllowedDifference> changes = {
        kWindowRectangle,
        {"/BoardLayout/TrunelGroup/PolyphonyAdapter/TrunelGroup", "UID_50", "displayName",
         "a polyphonic module's voice group carries the module's name"},
        {"/BoardLayout/TrunelGroup/Trunel/Gui/Geometry", "", "w",
         "an editor opens no narrower than the least width that shows its bars, and a save records the width "
         "it has"},
        {"/BoardLayout/TrunelGroup/Trunel/Gui/Geometry", "", "h",
         "an editor opens no lower than the least height that shows its bars, and a save records the height "
         "it has"},
        {"/BoardLayout/TrunelGroup/Trunel/Presets", "UID_10", "*",
         "a save stores a module's current values in its current preset; the golden patch's \"Gain <main>\" "
         "holds values its preset 0 does not (checked below)"},
    };
    Program& program = Program::get();
    const std::string data = std::string(TRUNEL_SOURCE_DIR) + "/tests/serialization/data";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data))
    {
        if (entry.path().extension() != ".trunel")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++checked;
        expectTheSameDocument(savedThreeWays(program, entry.path()), changes);

        // The change the first save made to the presets: preset 0, the
        // current one, took the values the module had; the other preset
        // is as it was.
        Trunel* gain = program.root()->findTrunel("UID_10");
        ASSERT_NE(gain, nullptr);
        ASSERT_EQ(gain->getPresets().size(), 2u);
        EXPECT_EQ(gain->getCurrentPreset(), 0);
        EXPECT_EQ(gain->getPresets()[0]->values.at(3).textValue,
                  entry.path().stem() == "Golden" ? "42" : "7");
        EXPECT_EQ(gain->getPresets()[1]->name, "Loud & <clear>");
        EXPECT_TRUE(gain->getPresets()[1]->readOnly);
    }
    EXPECT_GE(checked, 2);
}

// The same sections, adapters and module state made of types the program
// has: constants, oscillators, a mixer, a sync source and a follower, a
// group with an exported parameter, a 2x DSP adapter and a polyphonic
// group, with presets, user ranges, a parameter link, an OSC target and a
// worker assignment. Only the window's rectangle may change.
TEST(ProgramGoldenPatches, APatchOfTheProgramsOwnTypesOpenedAndSavedAgainIsTheSameDocument)
{
    Program& program = Program::get();
    const std::filesystem::path path =
        std::string(TRUNEL_SOURCE_DIR) + "/tests/program/data/ProgramTypes.trunel";
    const Saves saves = savedThreeWays(program, path);
    expectTheSameDocument(saves, {kWindowRectangle});
    for (const auto& entry : program.root()->getChildren())
        EXPECT_EQ(dynamic_cast<PlaceholderModule*>(entry.second), nullptr) << entry.first;
    Trunel* echo = program.root()->findTrunel("UID_7");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(dynamic_cast<Trunel*>(echo->getSource()), program.root()->findTrunel("UID_6"));
}

} // namespace
} // namespace zentor::test
