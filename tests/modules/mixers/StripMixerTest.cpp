// The strip mixers: pan laws, the mute and solo rule, ramps, the steady
// path, strip names with their persistence, OSC and the meters.

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "modules/mixers/StripMixers.h"
#include "support/FakeEditorHost.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The names are copied in port order, so a returned list still shows the old names after a later
// rename.
std::vector<std::string> inputNames(const Trunel& module)
{
    std::vector<std::string> names;
    for (const ChannelEntry& entry : module.getChannelList(ChannelDirectionInput))
        names.push_back(entry.name);
    return names;
}

// The ramp lasts 256 samples at 44100 and scales with the rate: 256 * 48000 / 44100 is 278.6,
// rounded to 279. That length also ends inside a 64-frame block, where 256 falls on a block
// boundary.
TEST(StripMixer, ANewStereoMixerFadesInThenPansToTheCentre)
{
    for (int rate : {44100, 48000})
    {
        const size_t ramp = rate == 44100 ? 256 : 279;
        ModuleBench bench(rate, 64);
        Trunel& mixer = bench.create("com.zentor.StereoMixer4");
        EXPECT_EQ(mixer.getTypeName(), "Stereo Mixer 4");
        bench.setAudioInput(0, 1.0f); // strip 1 left
        bench.runFrames(1024);
        const std::vector<float>& left = bench.output(0);
        // Volume and master rise together from 0 over the ramp, each step a float sum.
        float pan = 0.0f, volume = 0.0f, master = 0.0f;
        // Pan rests at pi/4 in a new mixer, and the left gain is its cosine, 0.7071. The angle is
        // narrowed to float first because the comparisons below are exact.
        const float target = std::cos(float(std::atan(1.0)));
        // The steps are computed once and then added up frame by frame. A direct i / ramp would
        // round differently at 279 and fail the exact comparison.
        const float panStep = target / float(ramp), unitStep = 1.0f / float(ramp);
        for (size_t i = 0; i < ramp; ++i)
        {
            // A frame is mixed with the gains before they step, so frame 0 is silent. Three gains
            // rise at once, so the curve is cubic: halfway the level is 0.7071 / 8, about 0.088.
            // The order of the factors matters to the last bit.
            ASSERT_EQ(left[i], 1.0f * pan * volume * master) << rate << " " << i;
            pan += panStep;
            volume += unitStep;
            master += unitStep;
        }
        for (size_t i = ramp; i < left.size(); ++i)
        {
            // After the ramp the gains must be the exact targets, since 279 additions of 1 / 279
            // need not give 1.
            ASSERT_EQ(left[i], 0.70710677f) << i;
            // The left input of a stereo strip does not reach the right mix, even at the centre.
            ASSERT_EQ(bench.output(1)[i], 0.0f) << i;
        }
    }
}

// The change comes halfway, with the volume at 0.5. The way down to 0.25 must take a full 256
// samples from there, not the 128 that were left of the first ramp.
TEST(StripMixer, AChangeMidRampRestartsFromTheCurrentGainsOverTheFullLength)
{
    ModuleBench bench(44100, 64);
    auto& mixer = dynamic_cast<Mixer&>(bench.create("com.zentor.MonoMixer4"));
    bench.setAudioInput(0, 1.0f);
    bench.run(2); // 128 of 256
    const float reached = mixer.getVolumeNow(0);
    EXPECT_NEAR(reached, 0.5f, 1e-6f);
    // Each strip has four parameters in the order pan, mute, solo, volume, so 3 is the volume of
    // strip 1.
    bench.setParameter(3, 0.25);
    bench.run(4);
    EXPECT_NEAR(mixer.getVolumeNow(0), 0.25f, 1e-6f) << "256 samples after the change";
    bench.clearOutputs();
    bench.run(1);
    // One block later the gain must equal the target, with no rounding left from the added steps.
    EXPECT_EQ(mixer.getVolumeNow(0), 0.25f);
}

// The inputs are different powers of two, so each sum tells which strips are heard: 11 can only be
// 1 + 2 + 8.
TEST(StripMixer, SoloAndMute)
{
    // Strips 1 to 4 carry 1, 2, 4 and 8 into the centre of a mono mixer.
    struct Step
    {
        int32_t parameter;
        double value;
        float expected; // on "Mix Left", over 0.70710677
    };
    // The rows build on each other, so their order matters. Solo overrides mute while any strip is
    // soloed, but the mutes are kept: those of strips 3 and 2, set in rows one and three, show
    // again in the last row, where only 1 and 8 remain.
    const Step steps[] = {
        {2 * 4 + 1, 1.0, 15.0f - 4.0f}, // mute strip 3
        {1 * 4 + 2, 1.0, 2.0f},         // solo strip 2: only it
        {1 * 4 + 1, 1.0, 2.0f},         // muting the soloed strip keeps it
        {0 * 4 + 2, 1.0, 3.0f},         // solo strip 1 as well
        {1 * 4 + 2, 0.0, 1.0f},         // strip 2 no more soloed: muted now
        {0 * 4 + 2, 0.0, 8.0f + 1.0f},  // no solo: the unmuted strips 1 and 4
    };
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MonoMixer4");
    for (int k = 0; k < 4; ++k)
        bench.setAudioInput(k, float(1 << k));
    bench.run(8);
    EXPECT_NEAR(bench.output(0).back(), 15.0f * 0.70710677f, 1e-5);
    for (const Step& step : steps)
    {
        bench.clearOutputs();
        bench.setParameter(step.parameter, step.value);
        bench.run(8);
        const std::vector<float>& out = bench.output(0);
        EXPECT_NEAR(out.back(), step.expected * 0.70710677f, 1e-5) << step.parameter << "=" << step.value;
        // Ramped, not switched.
        EXPECT_NEAR(out[128], (out[0] + out.back()) / 2.0f, 0.05f) << step.parameter;
    }
}

// The type keeps the strip layout of the other mixers but hides pan, solo and master. The hidden
// parameters can still be set, and the test sets them to see that they leave the outputs alone.
TEST(StripMixer, MultiGainScalesEachOutputByItsVolumeAlone)
{
    ModuleBench bench(44100, 64);
    auto& mixer = dynamic_cast<Mixer&>(bench.create("com.zentor.MultiGain8"));
    EXPECT_TRUE(mixer.hasStraightOutputs());
    EXPECT_FALSE(mixer.hasSolo());
    EXPECT_FALSE(mixer.getParameter(0)->isExposed());
    EXPECT_FALSE(mixer.getParameter(2)->isExposed());
    // Eight strips of four parameters take ids 0 to 31, so the master follows at 32.
    EXPECT_FALSE(mixer.getParameter(32)->isExposed());
    for (int k = 0; k < 8; ++k)
        bench.setAudioInput(k, 1.0f);
    bench.setParameter(4 * 2 + 3, 0.5); // volume of strip 3
    // If this solo counted, the other seven outputs would fall silent.
    bench.setParameter(4 * 4 + 2, 1.0); // hidden solo of strip 5
    bench.setParameter(4 * 1 + 0, 0.0); // hidden pan of strip 2
    bench.setParameter(32, 0.1);        // hidden master
    bench.run(8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(bench.output(k).back(), k == 2 ? 0.5f : 1.0f) << k;
    bench.clearOutputs();
    bench.setParameter(4 * 6 + 1, 1.0); // mute strip 7
    bench.run(8);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(bench.output(k).back(), k == 6 ? 0.0f : (k == 2 ? 0.5f : 1.0f)) << k;
        // The outputs were cleared before the mute, so frame 0 is the first one after it and must
        // still have the old gain, for strip 7 as well.
        EXPECT_EQ(bench.output(k)[0], k == 2 ? 0.5f : 1.0f) << k;
    }
    // Halfway through its ramp the muted strip is at half its level.
    EXPECT_NEAR(bench.output(6)[128], 0.5f, 1e-5f);
}

// The same parameter, the pan of strip 2, reads as words on the mono mixer and as degrees on the
// ITU mixer, where the angle falls from 180 at pan 0 through 0 at pi/4 to -180 at pi/2.
TEST(StripMixer, PanTexts)
{
    struct Text
    {
        const char* type;
        double value;
        const char* text;
    };
    // The values for "Center" and "Right" lie less than a millionth off pi/4 and pi/2 and must
    // still give the words. Other positions show the number with six decimals.
    const Text texts[] = {
        {"com.zentor.MonoMixer4", 0.0, "Left"},
        {"com.zentor.MonoMixer4", 0.7853986, "Center"},
        {"com.zentor.MonoMixer4", 1.5707958, "Right"},
        {"com.zentor.MonoMixer4", 0.5, "0.500000"},
        {"com.zentor.MonoITUMixer4", 0.0, "180.0"},
        {"com.zentor.MonoITUMixer4", 2.0 * std::atan(1.0), "-180.0"},
        {"com.zentor.MonoITUMixer4", std::atan(1.0), "0.0"},
    };
    for (const Text& t : texts)
    {
        ModuleBench bench(44100, 64);
        Trunel& mixer = bench.create(t.type);
        Parameter* pan = mixer.getParameter(4);
        mixer.setParameterDouble(pan, t.value);
        std::string shown;
        mixer.getDisplayValue(pan, shown);
        EXPECT_EQ(shown, t.text) << t.type << " " << t.value;
    }
}

// With 1.0 on one input and volume and master at 1, each output equals the pan gain of its
// speaker.
TEST(StripMixer, ItuGainsAtTheCentreAndBehind)
{
    struct Case
    {
        double pan;
        float ls, lf, c, rf, rs;
    };
    // At pi/4 the centre speaker leads; at 0 the sound is behind and the two rear speakers share
    // it. Left and right match in both cases, and the speakers facing away have small negative
    // gains, so the signs matter.
    const Case cases[] = {
        {std::atan(1.0), -0.04013f, 0.20084f, 0.93095f, 0.20084f, -0.04013f},
        {0.0, 0.67893f, -0.11404f, -0.07155f, -0.11404f, 0.67893f},
    };
    for (const Case& c : cases)
    {
        ModuleBench bench(44100, 64);
        Trunel& mixer = bench.create("com.zentor.MonoITUMixer4");
        EXPECT_EQ(mixer.getChannelList(ChannelDirectionOutput)[0].name, "Mix Ls");
        bench.setParameter(0, c.pan);
        bench.setAudioInput(0, 1.0f);
        bench.run(8);
        // The order is that of the output ports: Ls, Lf, C, Rf, Rs.
        const float expected[5] = {c.ls, c.lf, c.c, c.rf, c.rs};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(bench.output(k).back(), expected[k], 1e-5) << c.pan << " output " << k;
    }
}

// Float sums depend on the order of the additions, so equal bits mean that both paths add the
// strips in the same order with the same gains. A change to one path has to be made in the other
// too.
TEST(StripMixer, SteadyBlocksGiveTheRampPathsSteadySumsBitForBit)
{
    // A 512-frame block whose ramp ends at frame 256 mixes frames 256..511
    // per frame after the ramp; the next block mixes the same input steadily.
    for (const char* type : {"com.zentor.MonoMixer8", "com.zentor.StereoMixer4", "com.zentor.MonoITUMixer4"})
    {
        ModuleBench bench(44100, 512);
        Trunel& mixer = bench.create(type);
        const int inputs = int(mixer.getChannelList(ChannelDirectionInput).size());
        for (int k = 0; k < inputs; ++k)
        {
            // The remainder keeps the id within four strips, the fewest any of these types has.
            // With eight inputs the later values win, so strips 1 to 4 end at pans 0.4 to 0.7.
            bench.setParameter(4 * (k % 4), 0.1 * k);
            // The input repeats every 512 frames, so frames i and 512 + i have equal samples, and
            // each input has its own frequency.
            bench.setAudioInput(k, [k](uint64_t n)
                                { return float(std::sin(0.01 * double(n % 512) * (k + 1))); });
        }
        bench.run(2);
        const int outputs = int(mixer.getChannelList(ChannelDirectionOutput).size());
        for (int j = 0; j < outputs; ++j)
            for (size_t i = 256; i < 512; ++i)
                ASSERT_EQ(bench.output(j)[i], bench.output(j)[512 + i])
                    << type << " output " << j << " " << i;
    }
}

TEST(StripMixer, MetersUpdateOnlyWhileTheEditorIsShown)
{
    // Declared before the bench, the host is destroyed after it and so outlives the mixer and its
    // editor.
    FakeEditorHost host;
    ModuleBench bench(44100, 64);
    auto& mixer = dynamic_cast<Mixer&>(bench.create("com.zentor.MonoMixer4"));
    bench.setAudioInput(0, 0.5f);
    Mixer::MeterRecord records[32] = {};
    // These blocks finish the opening ramp, so the peak read later is the steady level.
    bench.run(8);
    EXPECT_FALSE(mixer.readOutputMeters(records));
    mixer.showGUI(nullptr);
    bench.run(2);
    EXPECT_TRUE(mixer.readOutputMeters(records));
    // The first record belongs to the left mix: 0.5 through a centred pan gives about 0.354.
    EXPECT_NEAR(records[0].heldPeak, 0.5f * 0.70710677f, 1e-6f);
    mixer.hideGUI();
    bench.run(2);
    EXPECT_FALSE(mixer.readOutputMeters(records));
    mixer.closeGUI();
}

// A name belongs to a strip, counted from 0, and replaces the names of both its ports without a
// left or right suffix. Names are kept per preset, and leaving a preset stores the current ones.
TEST(StripMixer, StripNamesRenameTheirPortsAndSurvivePresets)
{
    ModuleBench bench(44100, 64);
    auto& mixer = dynamic_cast<Mixer&>(bench.create("com.zentor.StereoMixer4"));
    std::string name;
    EXPECT_TRUE(mixer.getStripName(0, name));
    EXPECT_EQ(name, "Strip 1");
    mixer.setStripName(0, "Drums");
    EXPECT_EQ(inputNames(mixer)[0], "Drums");
    EXPECT_EQ(inputNames(mixer)[1], "Drums");
    EXPECT_EQ(inputNames(mixer)[2], "Channel Strip 2 Left");
    // A mixer of four strips has no strip 9; the checks after this call expect no trace of the
    // name.
    mixer.setStripName(9, "nowhere");

    // Two presets, each with the names it had when it was left.
    ASSERT_EQ(mixer.addPreset(false, false), 1);
    ASSERT_EQ(mixer.addPreset(false, false), 2);
    mixer.setPreset(0);
    // The name is set again while the first preset is current, so that leaving it in the next line
    // stores it there.
    mixer.setStripName(0, "Drums");
    mixer.setPreset(1);
    EXPECT_EQ(inputNames(mixer)[0], "Channel Strip 1 Left") << "the second preset has no names";
    mixer.setStripName(2, "Bass");
    // Taking the events empties the queue, so the kinds read below come from the preset change
    // alone.
    bench.context().takeEventKinds();
    mixer.setPreset(0);
    EXPECT_EQ(inputNames(mixer)[0], "Drums");
    EXPECT_EQ(inputNames(mixer)[4], "Channel Strip 3 Left");
    const std::vector<int32_t> kinds = bench.context().takeEventKinds();
    // The switch has to post a command event; other kinds may come with it.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), int32_t(InstanceEventTrunelCommand)), kinds.end());
    mixer.setPreset(1);
    EXPECT_EQ(inputNames(mixer)[4], "Bass");
    EXPECT_EQ(inputNames(mixer)[0], "Channel Strip 1 Left");
    // Saving first writes the current preset's names to the custom data, under a key that counts
    // strips from 0.
    mixer.preSave();
    EXPECT_EQ(mixer.getCustomData("StripName2"), "Bass");
}

// The callback only checks its arguments and posts events. The rename happens in handleCommand,
// which the test calls itself in place of the GUI idle.
TEST(StripMixer, OscStripNameSetRenamesAtTheNextGuiIdle)
{
    DSPInfo dsp(44100, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    MixerStraightOut mixer(8);
    ASSERT_TRUE(mixer.init(&context, &dsp));
    std::vector<std::string> methods;
    mixer.getOSCMethods(methods);
    EXPECT_EQ(methods.back(), "strip_name_set");

    // The kind says which field of the argument holds the value, so both have to be set.
    auto integer = [](int v)
    {
        OSCArgument a;
        a.kind = OSCArgument::Int32;
        a.intValue = v;
        return a;
    };
    auto text = [](const char* t)
    {
        OSCArgument a;
        a.kind = OSCArgument::String;
        a.text = t;
        return a;
    };
    // Three refusals: strip 8 where the last is 7, a missing name, and a strip number sent as
    // text. None may post an event.
    const OSCArgumentList refused[] = {{integer(8), text("X")}, {integer(3)}, {text("3"), text("X")}};
    for (const OSCArgumentList& arguments : refused)
        mixer.oscCallback("/mixer/strip_name_set", arguments);
    EXPECT_TRUE(context.takeEvents().empty());

    mixer.oscCallback("/mixer/strip_name_set", {integer(3), text("Bass")});
    const std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(inputNames(mixer)[3], "Sample Input Channel 4") << "nothing before the idle";
    for (const InstanceEvent& event : events)
    {
        ASSERT_EQ(event.kind, InstanceEventTrunelCommand);
        EXPECT_EQ(event.getTrunelId(), mixer.getUID());
        mixer.handleCommand(std::string(event.getFirstText()), std::string(event.getSecondText()));
    }
    // The refresh for the editor comes second, so that it follows the rename it is to show.
    EXPECT_EQ(events[1].getFirstText(), "UI_CONTAINED_MIXERGUI_StripNames_Refresh_3");
    EXPECT_EQ(inputNames(mixer)[3], "Bass");
    // Where each strip has an output of its own, that port takes the name as well.
    EXPECT_EQ(mixer.getChannelList(ChannelDirectionOutput)[3].name, "Bass");
}

} // namespace
} // namespace zentor::test
