// The Debian plug-ins playing in an offline patch: the bench's source, the
// module, the recorded outputs.

#include "VSTPlayingFixture.h"
#include "model/parameters/Parameter.h"
#include "support/SignalAnalysis.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace zentor::test
{
namespace
{

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

struct OfflinePlugin
{
    explicit OfflinePlugin(
        const char* path, const std::function<void(TrunelVST&)>& beforeInit = [](TrunelVST&) {})
        : bench(48000, 256)
    {
        // Their own code outlives them (see the loading tests).
        dlopen(path, RTLD_NOW | RTLD_NODELETE);
        bench.dsp().offline.store(1);
        auto made = std::make_unique<TrunelVST>("0", "TestPlugin", "Test Vendor", path);
        module = made.get();
        beforeInit(*module);
        bench.adopt(std::move(made));
        // Processing starts: the plug-in is resumed.
        bench.start();
    }
    ~OfflinePlugin() { bench.realtimeGuard().takeCounts(); }

    Parameter* parameterNamed(const std::string& name) const
    {
        for (int32_t id = 0; id < module->getNumParameters(); ++id)
            if (Parameter* parameter = module->getParameter(id); parameter && parameter->getName() == name)
                return parameter;
        return nullptr;
    }

    ModuleBench bench;
    TrunelVST* module = nullptr;
};

double toneDecibels(const std::vector<float>& samples, double frequency, double amplitude)
{
    const Spectrum spectrum = analyse(samples, samples.size() - 16384, 16384, kRate);
    return 20.0 * std::log10(spectrum.toneAmplitude(frequency) / amplitude);
}

TEST(TrunelVSTSystemPlay, TheEqualiserPassesASineAndItsMasterGainLowersItAsItsTextSays)
{
    const char* path = "/usr/lib/vst/3BandEQ-vst.so";
    if (!fileExists(path))
        GTEST_SKIP() << "install dpf-plugins-vst for " << path;
    OfflinePlugin offline(path);
    TrunelVST& module = *offline.module;
    EXPECT_EQ(
        TrunelVST::hostCallback(module.getEffect(), audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f),
        kVstProcessLevelOffline);
    ModuleBench& bench = offline.bench;
    const auto sine = [](uint64_t frame)
    { return float(0.5 * std::sin(2.0 * kPi * 1000.0 * double(frame) / kRate)); };
    for (int input = 0; input < module.getChannelCount(0, 0); ++input)
        bench.setAudioInput(input, sine);
    bench.runFrames(48000);
    EXPECT_NEAR(toneDecibels(bench.output(0), 1000.0, 0.5), 0.0, 0.1);

    Parameter* master = offline.parameterNamed("Master");
    ASSERT_NE(master, nullptr);
    bench.setParameter(master->getId(), 0.0);
    std::string text;
    module.getDisplayValue(master, text);
    const double shownDecibels = std::strtod(text.c_str(), nullptr);
    EXPECT_LT(shownDecibels, -6.0) << text;
    EXPECT_NE(text.find("dB"), std::string::npos) << text;
    bench.clearOutputs();
    bench.runFrames(48000);
    EXPECT_NEAR(toneDecibels(bench.output(0), 1000.0, 0.5), shownDecibels, 0.5) << text;
}

TEST(TrunelVSTSystemPlay, TheSynthPlaysNote69At440HzAndTakesTheNotesOffBlock)
{
    const char* path = "/usr/lib/vst/Kars-vst.so";
    if (!fileExists(path))
        GTEST_SKIP() << "install dpf-plugins-vst for " << path;
    OfflinePlugin offline(path);
    TrunelVST& module = *offline.module;
    ModuleBench& bench = offline.bench;
    ASSERT_GE(module.getChannelCount(0, 1), 1);
    ASSERT_GE(module.getChannelCount(1, 0), 1);
    if (Parameter* sustain = offline.parameterNamed("Sustain"))
        bench.setParameter(sustain->getId(), 1.0);
    bench.setParameter(BuiltinParameter::UseFades, 0.0);
    bench.addMIDIInput(0, 0, makeMIDIEvent(0x90, 69, 110, 0));
    bench.runFrames(24000);
    const std::vector<float>& played = bench.output(0);
    EXPECT_GT(rms(played, 0, played.size()), 1e-3);
    EXPECT_NEAR(measureFrequency(played, kRate), 440.0, 440.0 * 0.02);

    // Muted and back: the notes-off block (its 32 events are checked with the
    // echo test plug-in) goes to the synth, which takes it and plays on.
    LogCapture log;
    bench.setParameter(BuiltinParameter::Mode, 1.0);
    bench.run(1);
    bench.setParameter(BuiltinParameter::Mode, 0.0);
    bench.clearOutputs();
    bench.run(4);
    EXPECT_EQ(module.getProcessingMode(), ProcessingModeProcess);
    EXPECT_EQ(PlayingPlugin::countIn(log, "VST: TestPlugin"), 0u) << log.text();
    EXPECT_EQ(bench.output(0).size(), 4u * 256u);
}

// Middle C from the synth: the frequency of its output after a note-on.
double playedC4(OfflinePlugin& offline)
{
    ModuleBench& bench = offline.bench;
    bench.setParameter(BuiltinParameter::UseFades, 0.0);
    bench.clearOutputs();
    bench.addMIDIInput(0, bench.samplePosition(), makeMIDIEvent(0x90, 60, 110, 0));
    bench.runFrames(24000);
    const std::vector<float>& played = bench.output(0);
    return measureFrequency(played, kRate);
}

// A synth that acts on a value set equal to its own (its tuning knob at
// its default sharpens it by a major third): reopened from its saved state,
// given the patch's parameter texts before it loads, and through a change of
// the DSP settings, it plays middle C at the pitch of a fresh module.
TEST(TrunelVSTSystemPlay, ARestoredSynthPlaysAtTheFreshModulesPitch)
{
    const char* path = "/usr/lib/vst/Nekobi-vst.so";
    if (!fileExists(path))
        GTEST_SKIP() << "install dpf-plugins-vst for " << path;
    Trunel::CustomDataMap data;
    std::vector<std::string> texts;
    double fresh = 0.0;
    {
        OfflinePlugin offline(path);
        fresh = playedC4(offline);
        offline.module->preSave();
        data = offline.module->getCustomDataMap();
        for (int32_t id = 0; id < offline.module->getNumParameters(); ++id)
        {
            std::string text;
            offline.module->getParameter(id)->getSerializedValue(text);
            texts.push_back(text);
        }
    }
    EXPECT_NEAR(fresh, 261.6, 261.6 * 0.02);

    const struct
    {
        const char* name;
        bool state;
        bool texts;
        bool settings;
    } rows[] = {{"its state", true, false, false},
                {"the patch's texts", false, true, false},
                {"new DSP settings", false, false, true},
                {"all three", true, true, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        OfflinePlugin reopened(path,
                               [&](TrunelVST& module)
                               {
                                   if (row.texts)
                                       for (size_t id = 0; id < texts.size(); ++id)
                                           module.setParameter(int32_t(id), texts[id]);
                               });
        if (row.state)
        {
            for (const auto& entry : data)
                reopened.module->setCustomData(entry.first, entry.second);
            reopened.module->postLoad();
        }
        if (row.settings)
            reopened.bench.changeSettings(48000, 512, 512, 4, false);
        EXPECT_NEAR(playedC4(reopened), fresh, fresh * 0.02);
    }
}

} // namespace
} // namespace zentor::test
