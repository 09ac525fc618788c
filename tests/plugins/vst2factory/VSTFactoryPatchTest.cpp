// A Debian plug-in taken from the palette into a patch, saved and opened
// again through the front; a patch holding it opened while its library is
// gone, saved, and opened again once the library is back.

#include "VSTFactoryRig.h"
#include "factory/Factory.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/PlaceholderModule.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "plugins/vst2/TrunelVST.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/PatchRoundTrip.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

const char kPlugin[] = "/usr/lib/vst/3BandEQ-vst.so";

// The front with a VST 2 factory over the rig's folders; the folder setting
// is written into whatever settings store is open when the front is made.
class RigEnvironment : public BuiltinOnlyEnvironment
{
public:
    explicit RigEnvironment(VSTFactoryRig& rig) : rig(rig) {}
    std::unique_ptr<TrunelFactory> makeVSTFactory() override
    {
        Prefs::writeString("VST.path_x64", rig.pluginFolder());
        return rig.start();
    }
    void addVSTTypeAliases(TrunelFactory& factory, std::map<std::string, TypeAlias>& table) override
    {
        for (const auto& alias : static_cast<VSTFactory&>(factory).addTypeAliases())
            table[alias.first] = alias.second;
    }
    VSTFactoryRig& rig;
};

// A 1 kHz sine of amplitude 0.5 on every output.
class PaletteSine : public TestModule
{
public:
    explicit PaletteSine(int outputs) : TestModule("Sine") { addAudioOutputs(outputs); }

protected:
    void render() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        for (int k = 0; k < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++k)
            for (uint32_t n = 0; n < frames; ++n)
                getSampleOut(k)[n] =
                    float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(frame + n) / getDSPInfo()->sampleRate));
        frame += frames;
    }

private:
    uint64_t frame = 0;
};

// The sine through every input of a plug-in at its default settings (the
// equaliser's bands at 0 dB): the RMS of each of its first two outputs over
// 32 blocks after the first 8.
std::vector<double> playedLevels(Trunel& plugin, DSPInfo& dsp)
{
    const int inputs = plugin.getChannelCount(ChannelDirectionInput, ChannelKindAudio);
    PaletteSine sine(inputs);
    sine.init(plugin.getContext(), &dsp);
    for (int k = 0; k < inputs; ++k)
        linkModules(sine, uint32_t(k), plugin, uint32_t(k));
    plugin.start();
    const int outputs = std::min(2, plugin.getChannelCount(ChannelDirectionOutput, ChannelKindAudio));
    std::vector<double> squares(size_t(outputs), 0.0);
    size_t counted = 0;
    for (int block = 0; block < 40; ++block)
    {
        const CycleStamp stamp = CycleStamp(block) * dsp.blockSize;
        for (int k = 0; k < outputs; ++k)
        {
            const float* out = pullAudio(plugin, uint32_t(k), stamp);
            if (block < 8 || !out)
                continue;
            for (uint32_t n = 0; n < dsp.blockSize; ++n)
                squares[size_t(k)] += double(out[n]) * double(out[n]);
        }
        if (block >= 8)
            counted += dsp.blockSize;
    }
    plugin.stop();
    for (int k = 0; k < inputs; ++k)
        unlinkModules(sine, uint32_t(k), plugin, uint32_t(k));
    for (double& level : squares)
        level = std::sqrt(level / double(counted));
    return squares;
}

TEST(VSTFactoryPatch, ADebianPluginFromThePaletteLoadsInAPatchSavedAndReopened)
{
    if (!fileExists(kPlugin))
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    VSTFactoryRig rig;
    const std::string link = rig.pluginFolder() + "/3BandEQ-vst.so";
    ASSERT_EQ(::symlink(kPlugin, link.c_str()), 0);
    RigEnvironment environment(rig);
    setFactoryEnvironment(&environment);
    {
        PatchRoundTrip patch;
        std::vector<TrunelDescription> palette;
        Factory::instance().getDescriptions(palette);
        const TrunelDescription* chosen = nullptr;
        for (const TrunelDescription& description : palette)
            if (description.menuPath.rfind("VST\t", 0) == 0 && description.reference == "DISTRHO")
                chosen = &description;
        ASSERT_NE(chosen, nullptr);
        const std::string identifier = chosen->identifier;

        Trunel* module = Factory::instance().createTrunel(&patch.context, identifier);
        ASSERT_NE(module, nullptr);
        patch.add(module);
        auto* vst = dynamic_cast<TrunelVST*>(module);
        ASSERT_NE(vst, nullptr);
        EXPECT_TRUE(vst->isReady());
        EXPECT_EQ(vst->getLibraryPath(), link);
        // The master gain turned down, so that only the plug-in's own
        // processing gives the level heard after the reopening.
        Parameter* master = nullptr;
        for (int32_t id = 0; id < vst->getNumParameters(); ++id)
            if (Parameter* parameter = vst->getParameter(id); parameter && parameter->getName() == "Master")
                master = parameter;
        ASSERT_NE(master, nullptr);
        module->setParameterDouble(master, 0.25);
        module->fireParameterUpdate(master, true);
        std::string shown;
        vst->getDisplayValue(master, shown);
        const double masterDecibels = std::strtod(shown.c_str(), nullptr);
        ASSERT_LT(masterDecibels, -3.0) << shown;

        Trunel* reopened = patch.reopen();
        ASSERT_NE(reopened, nullptr);
        auto* again = dynamic_cast<TrunelVST*>(reopened);
        ASSERT_NE(again, nullptr) << patch.savedText();
        EXPECT_EQ(again->getTypeId(), identifier);
        EXPECT_EQ(again->getLibraryPath(), link);
        EXPECT_TRUE(again->isReady());
        EXPECT_EQ(again->getChannelList(0).size(), module->getChannelList(0).size());
        EXPECT_EQ(again->getChannelList(1).size(), module->getChannelList(1).size());

        // The reopened plug-in plays: processing, not bypassed (which would
        // pass the sine at its own level) nor silent, the sine through at the
        // master gain it was saved with on both outputs.
        EXPECT_EQ(again->getProcessingMode(), ProcessingModeProcess);
        const std::vector<double> levels = playedLevels(*again, patch.dsp);
        ASSERT_EQ(levels.size(), 2u);
        for (double level : levels)
            EXPECT_NEAR(20.0 * std::log10(std::max(level, 1e-9) / (0.5 / std::sqrt(2.0))), masterDecibels,
                        0.5)
                << shown;
    }
    setFactoryEnvironment(nullptr);
}

// One patch at a time saved to a file and opened from it, the one before
// gone first, so that each keeps the ids it was saved with.
class PatchFiles
{
public:
    PatchFiles() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        Factory::instance();
    }
    ~PatchFiles()
    {
        open.reset();
        Factory::destroy();
    }

    TrunelGroup& fresh()
    {
        open.reset();
        auto* group = new TrunelGroup();
        group->applyName("Root");
        EXPECT_TRUE(group->init(&context, &dsp));
        open = std::make_unique<GroupHandle>(group);
        return *group;
    }
    // The open patch saved as a document does it; the document's text.
    std::string save(const std::string& name)
    {
        open->get()->saveCustomColour();
        XMLSerializer writer;
        writer.setWholeDocument(true);
        EXPECT_TRUE(writer.save(*open, folder.path() + "/" + name, &context, false));
        return folder.read(name);
    }
    TrunelGroup* load(const std::string& name)
    {
        open.reset();
        XMLSerializer reader;
        reader.setWholeDocument(true);
        open = reader.load(folder.path() + "/" + name, &context, nullptr);
        if (!open)
            return nullptr;
        open->get()->loadCustomColour();
        applyEvents();
        return open->get();
    }
    // The names the reader gave, applied as the instance does; the texts
    // the user was shown, kept.
    void applyEvents()
    {
        for (const InstanceEvent& event : context.takeEvents())
            if (event.kind == InstanceEventRenameTrunel)
            {
                const std::string id(event.getTrunelId());
                TrunelGroup* root = open->get();
                if (Trunel* module = root->getUID() == id ? root : root->findTrunel(id))
                    module->applyName(std::string(event.getText()));
            }
            else if (event.kind == InstanceEventShowError)
                shown.emplace_back(event.getText());
    }

    std::vector<std::string> shown;

    DSPInfo dsp;
    RecordingContext context;

private:
    ParserLibrary library;
    TempFolder folder;
    std::unique_ptr<GroupHandle> open;
};

Parameter* parameterNamed(Trunel& module, const std::string& name)
{
    for (int32_t id = 0; id < 64; ++id)
        if (Parameter* parameter = module.getParameter(id); parameter && parameter->getName() == name)
            return parameter;
    return nullptr;
}

// [Constant "Level"] -> [equaliser "EQ"], the constant's value also driving
// the equaliser's Low band through a parameter link; its Master turned down
// and its window placed. With the library gone the patch opens with a
// placeholder for the equaliser that keeps its pins, cable, link, values,
// state and place, marked inactive, and saves the same document; with the
// library back that document opens the plug-in as it was.
TEST(VSTFactoryPatch, APluginWhoseLibraryIsGoneIsKeptWholeByAPlaceholderUntilItIsBack)
{
    if (!fileExists(kPlugin))
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    VSTFactoryRig rig;
    const std::string link = rig.pluginFolder() + "/3BandEQ-vst.so";
    ASSERT_EQ(::symlink(kPlugin, link.c_str()), 0);
    RigEnvironment environment(rig);
    setFactoryEnvironment(&environment);
    {
        PatchFiles files;
        std::string identifier;
        for (TrunelFactory* factory : Factory::instance().getFactories())
            if (auto* vst = dynamic_cast<VSTFactory*>(factory))
                for (const auto& [description, path] : vst->getDescriptionTable())
                    if (path == link)
                        identifier = description.identifier;
        ASSERT_FALSE(identifier.empty());

        TrunelGroup& root = files.fresh();
        Trunel* level = Factory::instance().createTrunel(&files.context, "com.zentor.Constant");
        Trunel* plugin = Factory::instance().createTrunel(&files.context, identifier);
        ASSERT_TRUE(level && plugin);
        for (Trunel* module : {level, plugin})
        {
            ASSERT_TRUE(module->init(&files.context, &files.dsp));
            ASSERT_TRUE(root.addTrunel(module));
        }
        level->applyName("Level");
        plugin->applyName("EQ");
        plugin->setGeometry(Geometry{140.0f, -60.0f, 0.0f, 0.0f}, 0);
        plugin->setWindowRect(Geometry{300.0f, 200.0f, 410.0f, 180.0f});
        ASSERT_TRUE(root.linkTrunels(TrunelLink{level->getUID(), 0, plugin->getUID(), 1}, true));
        Parameter* master = parameterNamed(*plugin, "Master");
        Parameter* low = parameterNamed(*plugin, "Low");
        ASSERT_TRUE(master && low);
        plugin->setParameterDouble(master, 0.25);
        plugin->fireParameterUpdate(master, true);
        ASSERT_TRUE(ParameterPool::instance().linkParameters(level->getParameter(1), low, nullptr, true));
        const std::string pluginId = plugin->getUID();
        const std::string first = files.save("first.trunel");
        ASSERT_NE(first.find("<ParameterLink"), std::string::npos) << first;
        ASSERT_NE(first.find("<CustomData"), std::string::npos) << first;
        ASSERT_NE(first.find("<Link "), std::string::npos) << first;

        ASSERT_TRUE(std::filesystem::remove(link));
        files.shown.clear();
        TrunelGroup* opened = files.load("first.trunel");
        ASSERT_NE(opened, nullptr);
        Trunel* kept = opened->findTrunel(pluginId);
        ASSERT_NE(kept, nullptr);
        auto* placeholder = dynamic_cast<PlaceholderModule*>(kept);
        ASSERT_NE(placeholder, nullptr) << "not a placeholder: " << kept->getTypeId();
        EXPECT_EQ(placeholder->getOriginalTypeId(), identifier);
        EXPECT_FALSE(kept->isActive());
        EXPECT_EQ(kept->getName(), "EQ");
        EXPECT_EQ(kept->getTypeName(), "3 Band EQ");
        EXPECT_EQ(kept->getChannelCount(ChannelDirectionInput, ChannelKindAudio), 2);
        EXPECT_EQ(kept->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 2);
        EXPECT_EQ(files.shown,
                  std::vector<std::string>{
                      "Plugin found in VST cache but not on disk!\nPlease rescan your plugins and retry!"});
        EXPECT_EQ(files.save("second.trunel"), first);

        ASSERT_EQ(::symlink(kPlugin, link.c_str()), 0);
        opened = files.load("second.trunel");
        ASSERT_NE(opened, nullptr);
        auto* again = dynamic_cast<TrunelVST*>(opened->findTrunel(pluginId));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isReady());
        EXPECT_TRUE(again->isActive());
        master = parameterNamed(*again, "Master");
        ASSERT_NE(master, nullptr);
        EXPECT_NEAR(master->toNormalized(), 0.25, 1e-6);
        // A reopened plug-in forgets its "uniqueID" entry, which its type
        // identifier gives again.
        std::string withoutId = first;
        const std::string entry = "\t\t\t<CustomData name=\"uniqueID\">" +
                                  identifier.substr(0, identifier.find('_')) + "</CustomData>\n";
        ASSERT_NE(withoutId.find(entry), std::string::npos) << first;
        withoutId.erase(withoutId.find(entry), entry.size());
        EXPECT_EQ(files.save("third.trunel"), withoutId);
    }
    setFactoryEnvironment(nullptr);
}

} // namespace
} // namespace zentor::test
