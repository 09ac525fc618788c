// The Note Extractor's voice: ramps to the frame, the stealing modes with
// their release orders, pitch bend, the fed-back All Notes Off of mute, the
// OSC wheel range and one trigger per chord.

#include "modules/midi/convert/MIDIConvertNoteExtractor.h"
#include "MIDIConvertTestSupport.h"
#include "foundation/LookupTables.h"
#include "model/parameters/Parameter.h"
#include "model/services/OSCCallback.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using Voice = TrunelMIDIToFreqAmp;

// Drives one voice through a ModuleBench: a test sets parameters, queues MIDI at absolute frames,
// runs whole blocks and then reads outputs 0 to 3 as frequency, amplitude, gate and trigger.
// Parameters are set before the run they should affect, and clearOutputs restarts the recording,
// not the frame count that queued events use. Tests that compare exact frequencies mostly set the
// glide time to 0, so that a new note is reached at once. The cast to a reference throws if the
// bench made another type, so no test goes on with the wrong module.
Voice& makeVoice(ModuleBench& bench)
{
    return dynamic_cast<Voice&>(bench.create("com.zentor.MIDINoteExtractor"));
}

TEST(NoteExtractor, ANoteOnRampsAmplitudeAndGlidesFrequencyToExactTargets)
{
    ModuleBench bench(44100, 512);
    Voice& voice = makeVoice(bench);
    // The two ramp lengths are pinned first because the steps below are built from them: 44 frames
    // of glide and 264 of amplitude fade.
    EXPECT_EQ(voice.getGlideFrames(), 44);
    EXPECT_EQ(bench.dsp().fadeLength, 264u);
    bench.addMIDIInput(0, 0, message(0x90, 69, 127));
    bench.run(1);
    const std::vector<float>&frequency = bench.output(0), &amplitude = bench.output(1);
    const std::vector<float>&gate = bench.output(2), &trigger = bench.output(3);

    // Velocity 127 means a target of 1.0, so each frame adds 1/264.
    const float amplitudeStep = 1.0f / 264.0f;
    const float frequencyStep = (440.0f - 7.943f) / 44.0f;
    // The expected values are summed up in float, one step a frame, rather than computed as i *
    // step. The rounding then builds up as in the voice, which is what lets ASSERT_EQ compare
    // exactly.
    float a = 0.0f, f = 7.943f;
    for (size_t i = 0; i < 512; ++i)
    {
        // The step is added before the comparison, so frame i holds i + 1 steps and frame 0 has
        // already left the start value. The min makes the ramp land on the target itself, without
        // overshoot.
        a = std::min(a + amplitudeStep, 1.0f);
        f = std::min(f + frequencyStep, 440.0f);
        ASSERT_EQ(amplitude[i], a) << i;
        ASSERT_EQ(frequency[i], f) << i;
        ASSERT_EQ(gate[i], 1.0f) << i;
        ASSERT_EQ(trigger[i], i == 0 ? 1.0f : 0.0f) << i;
    }
    // Frame 263 would hold the 264th step, but summed rounding can shift the arrival slightly. The
    // checks therefore stand a little before and just after it, here and for the glide.
    EXPECT_LT(amplitude[261], 1.0f);
    EXPECT_EQ(amplitude[264], 1.0f);
    EXPECT_LT(frequency[41], 440.0f);
    EXPECT_EQ(frequency[44], 440.0f);
}

// Key presses and releases at frames 0, 10, 20, ... of one block, then the
// note sounding, the gate and the triggers seen.
struct StealCase
{
    const char* what;
    int mode;
    // With this off, a change of sounding note while the gate is open gives no new pulse in modes
    // 1 to 3. Mode 0 pulses on a new press even so.
    bool retrig;
    std::vector<int> keys; // +n press, -n release
    int sounding;          // note whose frequency the output ends at
    float gate;
    // Absolute frames. Keys are 10 frames apart, so {0, 10} means that the first two presses
    // pulsed.
    std::vector<size_t> triggers;
};

std::ostream& operator<<(std::ostream& out, const StealCase& c)
{
    return out << c.what;
}

class StealingModes : public ::testing::TestWithParam<StealCase>
{
};

TEST_P(StealingModes, PickTheSoundingNote)
{
    const StealCase& c = GetParam();
    ModuleBench bench(44100, 256);
    makeVoice(bench);
    bench.setParameter(Voice::ParameterStealingMode, c.mode);
    bench.setParameter(Voice::ParameterAlwaysRetrig, c.retrig ? 1.0 : 0.0);
    bench.setParameter(Voice::ParameterGlideTime, 0.0);
    // The longest case has six keys, so its last event is at frame 50, well inside the single
    // block of 256.
    uint64_t frame = 0;
    for (int key : c.keys)
    {
        // The sign picks press or release, so note 0 can't be written as a press in this table.
        bench.addMIDIInput(0, frame,
                           key > 0 ? message(0x90, uint8_t(key), 100) : message(0x80, uint8_t(-key), 0));
        frame += 10;
    }
    bench.run(1);
    // Without glide the last sample is exactly the frequency of the chosen note. A closed gate
    // doesn't clear it: the frequency stays at the last note.
    EXPECT_EQ(bench.output(0).back(), noteFrequency(c.sounding));
    EXPECT_EQ(bench.output(2).back(), c.gate);
    std::vector<size_t> triggers;
    for (size_t i = 0; i < bench.output(3).size(); ++i)
        if (bench.output(3)[i] == 1.0f)
            triggers.push_back(i);
    EXPECT_EQ(triggers, c.triggers);
}

// Mode 0 follows the last press and keeps no fallback: after 60, 64, releasing either one closes
// the gate with 64 still on the frequency output. The other modes return to a key still held and
// keep the gate open, as in lowest with 60, 64, -60, which moves to 64 without a second trigger.
// The last case closes the gate at 10, so the press at 20 is a fresh start and pulses although
// retrig is off.
INSTANTIATE_TEST_SUITE_P(
    Cases, StealingModes,
    ::testing::Values(
        StealCase{"always steal: release 60 with 64 held", 0, false, {60, 64, -60}, 64, 0.0f, {0, 10}},
        StealCase{"always steal: release 64 with 60 held", 0, false, {60, 64, -64}, 64, 0.0f, {0, 10}},
        StealCase{"lowest: 64 ignored, release 60", 1, false, {60, 64, -60}, 64, 1.0f, {0}},
        StealCase{"lowest: then release 64", 1, false, {60, 64, -60, -64}, 64, 0.0f, {0}},
        StealCase{"lowest: release 64 first", 1, false, {60, 64, -64}, 60, 1.0f, {0}},
        StealCase{"lowest with retrig: a lower note pulses", 1, true, {64, 60}, 60, 1.0f, {0, 10}},
        StealCase{"highest: 60 ignored, release 64", 2, false, {64, 60, -64}, 60, 1.0f, {0}},
        StealCase{"highest: release 60 first", 2, false, {64, 60, -60}, 64, 1.0f, {0}},
        StealCase{"highest with retrig", 2, true, {60, 64}, 64, 1.0f, {0, 10}},
        StealCase{"newest: release 67 glides back", 3, false, {60, 64, 67, -67}, 64, 1.0f, {0}},
        StealCase{"newest: release 60 keeps 64", 3, false, {60, 64, 67, -67, -60}, 64, 1.0f, {0}},
        StealCase{"newest: release all", 3, false, {60, 64, 67, -67, -60, -64}, 64, 0.0f, {0}},
        StealCase{"newest: release the oldest first", 3, false, {60, 64, -60}, 64, 1.0f, {0}},
        StealCase{"a release again opens with a trigger", 1, false, {60, -60, 62}, 62, 1.0f, {0, 20}}));

TEST(NoteExtractor, AChordAtOneFrameGivesOneTrigger)
{
    ModuleBench bench(44100, 64);
    makeVoice(bench);
    bench.setParameter(Voice::ParameterStealingMode, Voice::UseLowest);
    bench.setParameter(Voice::ParameterGlideTime, 0.0);
    for (uint8_t note : {60, 64, 67})
        bench.addMIDIInput(0, 5, message(0x90, note, 100));
    // Data bytes 0 and 64 give 64 * 128 = 8192, the wheel's centre, so the bend leaves the pitch
    // alone and the last check can expect exactly note 60.
    bench.addMIDIInput(0, 5, message(0xE0, 0, 64)); // a bend at the same frame
    bench.run(1);
    EXPECT_EQ(bench.output(3)[5], 1.0f);
    // The count covers the whole block, so a pulse for each chord note, or one that lasts past
    // frame 5, would fail.
    EXPECT_EQ(std::count(bench.output(3).begin(), bench.output(3).end(), 1.0f), 1);
    EXPECT_EQ(bench.output(0).back(), noteFrequency(60));
}

TEST(NoteExtractor, PitchBendScalesTheFrequencyByTheWheelRange)
{
    ModuleBench bench(44100, 64);
    makeVoice(bench);
    bench.setParameter(Voice::ParameterGlideTime, 0.0);
    bench.addMIDIInput(0, 0, message(0x90, 69, 127));
    // The 14-bit value 0 is 8192 steps below centre, the full range down. With the default range
    // of 1200 cents that halves 440 to 220.
    bench.addMIDIInput(0, 10, message(0xE0, 0x00, 0x00));
    bench.addMIDIInput(0, 20, message(0xE0, 0x00, 0x40));
    // The top value is 16383, only 8191 steps above centre, so the upward bend stops just short of
    // an octave. Hence the ratio exp2(8191 / 8192) and not 2.
    bench.addMIDIInput(0, 30, message(0xE0, 0x7F, 0x7F));
    bench.run(1);
    const std::vector<float>& f = bench.output(0);
    EXPECT_EQ(f[9], 440.0f);
    EXPECT_EQ(f[10], 220.0f);
    EXPECT_EQ(f[20], 440.0f);
    EXPECT_NEAR(f[30] / 440.0f, std::exp2(8191.0 / 8192.0), 1e-6);
}

TEST(NoteExtractor, DetuneAndAllNotesOff)
{
    ModuleBench bench(44100, 64);
    makeVoice(bench);
    bench.setParameter(Voice::ParameterGlideTime, 0.0);
    bench.setParameter(Voice::ParameterSmoothAmplitude, 0.0);
    // A detune of 50 cents gives 440 * 2^(50 / 1200), about 452.9 Hz.
    bench.addMIDIInput(0, 0, message(0x90, 69, 127, 50.0f));
    // The note came on channel nibble 0 and this message on nibble 4, yet the gate closes: the
    // voice doesn't match the channel here.
    bench.addMIDIInput(0, 30, message(0xB4, 123, 0));
    bench.run(1);
    EXPECT_NEAR(bench.output(0)[0], 452.9f, 0.05f);
    EXPECT_EQ(bench.output(1)[0], 1.0f) << "no ramp";
    EXPECT_EQ(bench.output(2)[29], 1.0f);
    EXPECT_EQ(bench.output(2)[30], 0.0f);
    EXPECT_EQ(bench.output(1)[30], 1.0f) << "the amplitude stays";
}

TEST(NoteExtractor, MutingFeedsAnAllNotesOffAfterTheMessagesAtFrameZero)
{
    ModuleBench bench(44100, 64);
    makeVoice(bench);
    // The first block leaves a held note with the gate open, so the zeros read later come from the
    // mute.
    bench.addMIDIInput(0, 10, message(0x90, 60, 100));
    bench.run(1);
    EXPECT_EQ(bench.output(2).back(), 1.0f);
    // A note-on at frame 0 of the fade block does not survive the reset.
    bench.addMIDIInput(0, 64, message(0x90, 62, 100));
    bench.setParameter(BuiltinParameter::Mode, ProcessingModeMute);
    // Drops the first block's samples, so index 0 below is absolute frame 64, the frame of the
    // second note-on.
    bench.clearOutputs();
    bench.run(1);
    ASSERT_EQ(bench.output(2).size(), 64u);
    EXPECT_EQ(bench.output(2)[0], 0.0f);
    EXPECT_EQ(bench.output(2)[63], 0.0f);
}

TEST(NoteExtractor, TheWheelRangeMethodTakesAFloatOnly)
{
    ModuleBench bench(44100, 64);
    Voice& voice = makeVoice(bench);
    std::vector<std::string> methods;
    voice.getOSCMethods(methods);
    EXPECT_NE(std::find(methods.begin(), methods.end(), "wheel_range_set"), methods.end());
    std::string help;
    EXPECT_TRUE(voice.getOSCMethodDescription("wheel_range_set", help));
    EXPECT_EQ(help, "Set the Wheel Range value:\n[float]");

    auto range = [&]
    {
        double value = 0.0;
        voice.getParameter(Voice::ParameterWheelRange)->getValue(value);
        return value;
    };
    // An integer argument or an empty list must leave the default of 1200 untouched; a float of
    // the same size is accepted.
    voice.oscCallback("/Note Extractor/wheel_range_set", {OSCArgument::fromInt(200)});
    EXPECT_EQ(range(), 1200.0);
    voice.oscCallback("/Note Extractor/wheel_range_set", {});
    EXPECT_EQ(range(), 1200.0);
    voice.oscCallback("/Note Extractor/wheel_range_set", {OSCArgument::fromFloat(200.0f)});
    EXPECT_EQ(range(), 200.0);

    // The new range bends: 0x00 0x00 is 200 cents down.
    bench.setParameter(Voice::ParameterGlideTime, 0.0);
    bench.addMIDIInput(0, 0, message(0x90, 69, 127));
    bench.addMIDIInput(0, 1, message(0xE0, 0, 0));
    bench.run(1);
    EXPECT_NEAR(bench.output(0).back(), 440.0 * std::exp2(-200.0 / 1200.0), 1e-3);
}

TEST(NoteExtractor, TheNewestListKeepsItsRoomAndDropsTheOldest)
{
    ModuleBench bench(44100, 512);
    Voice& voice = makeVoice(bench);
    bench.setParameter(Voice::ParameterStealingMode, Voice::UseNewest);
    // Presses 44 to 299 remain, 128 each of 40 and 41, and the last one, 299, is a 41. The press
    // at 16 * 299 = 4784 lies inside the ten blocks, which end at 5120.
    bench.setParameter(Voice::ParameterGlideTime, 0.0);
    // 300 presses of 40 and 41 in turn (the last 256 kept), then 41 released 128 times.
    for (uint64_t k = 0; k < 300; ++k)
        bench.addMIDIInput(0, 16 * k, message(0x90, uint8_t(40 + k % 2), 100));
    bench.run(10);
    EXPECT_EQ(voice.getNewestCount(), Voice::kNewestRoom);
    EXPECT_EQ(bench.output(0).back(), noteFrequency(41));
    for (uint64_t k = 0; k < 128; ++k)
        bench.addMIDIInput(0, 5120 + 16 * k, message(0x80, 41, 0));
    // Each release takes one entry of its note off the list, so 128 of them use up the 41s and
    // leave 128 entries of 40 sounding with the gate open.
    bench.run(4);
    EXPECT_EQ(voice.getNewestCount(), Voice::kNewestRoom - 128);
    EXPECT_EQ(bench.output(0).back(), noteFrequency(40));
    EXPECT_EQ(bench.output(2).back(), 1.0f);
}

TEST(NoteExtractor, StopResetsTheVoice)
{
    ModuleBench bench(44100, 64);
    makeVoice(bench);
    bench.addMIDIInput(0, 0, message(0x90, 69, 127));
    bench.run(2);
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.run(1);
    // Back at the value the first test glides from, at once and with the glide still on.
    EXPECT_EQ(bench.output(0).back(), 7.943f);
    EXPECT_EQ(bench.output(1).back(), 0.0f);
    EXPECT_EQ(bench.output(2).back(), 0.0f);
}

} // namespace
} // namespace zentor::test
