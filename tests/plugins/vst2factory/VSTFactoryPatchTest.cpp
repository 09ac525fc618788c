// A Debian plug-in taken from the palette into a patch, saved and opened
// again through the front.

#include "VSTFactoryRig.h"
#include "factory/Factory.h"
#include "model/Parameter.h"
#include "plugins/vst2/TrunelVST.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/PatchRoundTrip.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

} // namespace
} // namespace zentor::test
