// Processing modes and the fades between them.

#include "model/TrunelFixture.h"

#include "model/parameters/Parameter.h"

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// constant 0.5 -> gain x2: processing gives 1.0, bypass 0.5, mute 0.
class TrunelModes : public TrunelTest
{
protected:
    // The tests pull the gain, never the source, so each pull also fetches the constant through
    // this link. Fades stay as the module sets them unless a test calls setUseFades.
    TrunelModes()
    {
        source = make<ConstantModule>(0.5f);
        gain = make<GainModule>(2.0f);
        linkModules(*source, 0, *gain, 0);
    }

    // The stamp rises before every pull, since a second pull under the same stamp would not run
    // the gain again. Samples are read from the returned pointer before the next call.
    const float* block() { return pullAudio(*gain, 0, ++stamp); }

    // Runs blocks until a mode has settled (a fade lasts at most two blocks).
    void settle(int32_t mode)
    {
        gain->setMode(mode, false);
        // A 264-frame fade ends in the second block and a mute clears its outputs in the third, so
        // four blocks leave nothing pending from the earlier mode.
        for (int i = 0; i < 4; ++i)
            block();
    }

    // Rises from 0 at j = 0. The weight of the mode being left is 1 - curve(j).
    double curve(uint32_t j) const { return dsp.fadeCurve[j]; }

    std::unique_ptr<ConstantModule> source;
    std::unique_ptr<GainModule> gain;
    CycleStamp stamp = 0;
};

// The tests below have these sizes built into their numbers, such as the 7 frames faded in a
// second block and the curve index 256 + j. Another fixture size fails here first.
TEST_F(TrunelModes, FixtureFadeIs264FramesOverBlocksOf256)
{
    ASSERT_EQ(dsp.fadeLength, 264u);
    ASSERT_EQ(dsp.blockSize, 256u);
}

TEST_F(TrunelModes, MuteFadesOutOverTwoBlocksThenClearsOnceMore)
{
    settle(ProcessingModeProcess);
    // Taken after settling, so the differences below count only runs since the mute.
    const int before = gain->processCount();
    gain->setMode(ProcessingModeMute, false);

    const float* out = block();
    for (uint32_t j : {0u, 1u, 128u, 255u})
        EXPECT_FLOAT_EQ(out[j], static_cast<float>(1.0 * (1.0 - curve(j)))) << j;

    // The second block fades 264 - 256 - 1 = 7 frames and silences the rest.
    out = block();
    // The curve goes on where the first block stopped: j = 0 reads entry 256 and j = 6 reads entry
    // 262.
    for (uint32_t j = 0; j < 7; ++j)
        EXPECT_FLOAT_EQ(out[j], static_cast<float>(1.0 - curve(256 + j))) << j;
    for (uint32_t j = 7; j < 256; ++j)
        ASSERT_EQ(out[j], 0.0f) << j;
    // The gain still has to run in both fading blocks, because the fade scales its processed
    // output.
    EXPECT_EQ(gain->processCount(), before + 2);

    // The fade is over: the next muted block clears the outputs once more
    // and processes nothing.
    out = block();
    for (uint32_t j = 0; j < 256; ++j)
        ASSERT_EQ(out[j], 0.0f);
    block();
    EXPECT_EQ(gain->processCount(), before + 2);
}

TEST_F(TrunelModes, ProcessFadesInFromMuteAndKeepsFullLevelAfterTheFade)
{
    settle(ProcessingModeMute);
    gain->setMode(ProcessingModeProcess, false);
    const float* out = block();
    for (uint32_t j : {0u, 100u, 255u})
        EXPECT_FLOAT_EQ(out[j], static_cast<float>(curve(j))) << j;
    out = block();
    for (uint32_t j = 0; j < 7; ++j)
        EXPECT_FLOAT_EQ(out[j], static_cast<float>(curve(256 + j))) << j;
    for (uint32_t j = 7; j < 256; ++j)
        ASSERT_EQ(out[j], 1.0f) << j;
    // A third block starting at full level shows that the fade does not start over.
    out = block();
    EXPECT_EQ(out[0], 1.0f);
}

TEST_F(TrunelModes, EveryModeChangeWithAndWithoutFades)
{
    // First faded block: process output p = 1.0, input i = 0.5.
    struct Case
    {
        int32_t from;
        int32_t to;
        // Holds lambdas without captures. For bypass to process at c = 0.25 the blend is 1.0 *
        // 0.25 + 0.5 * 0.75 = 0.625.
        double (*faded)(double rising); // sample at fade position j, c = rising
        float unfaded;
    };
    const Case cases[] = {
        {ProcessingModeProcess, ProcessingModeMute, [](double c) { return 1.0 * (1 - c); }, 0.0f},
        {ProcessingModeBypass, ProcessingModeMute, [](double c) { return 0.5 * (1 - c); }, 0.0f},
        {ProcessingModeMute, ProcessingModeProcess, [](double c) { return 1.0 * c; }, 1.0f},
        {ProcessingModeBypass, ProcessingModeProcess, [](double c) { return 1.0 * c + 0.5 * (1 - c); }, 1.0f},
        {ProcessingModeMute, ProcessingModeBypass, [](double c) { return 0.5 * c; }, 0.5f},
        {ProcessingModeProcess, ProcessingModeBypass, [](double c) { return 1.0 * (1 - c) + 0.5 * c; }, 0.5f},
    };
    for (bool fades : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + (fades ? " faded" : ""));
            gain->setUseFades(fades);
            // Also ends whatever the previous case left, as the same gain serves all twelve runs.
            settle(c.from);
            gain->setMode(c.to, false);
            const float* out = block();
            for (uint32_t j : {0u, 50u, 200u})
            {
                const float expected = fades ? static_cast<float>(c.faded(curve(j))) : c.unfaded;
                EXPECT_NEAR(out[j], expected, 1e-6) << j;
            }
            // This block holds the last frames of the fade, so the one after it must be at the new
            // mode's steady level.
            block();
            out = block();
            EXPECT_EQ(out[255], c.unfaded);
        }
}

TEST_F(TrunelModes, ModeTakenBackBeforeTheNextBlockRunsNoFade)
{
    settle(ProcessingModeProcess);
    const int before = gain->processCount();
    gain->setMode(ProcessingModeMute, false);
    // No block is pulled between the two calls, so the gain never renders in the muted mode.
    gain->setMode(ProcessingModeProcess, false);
    const float* out = block();
    EXPECT_EQ(out[0], 1.0f); // a fade in would start at 0
    EXPECT_EQ(out[255], 1.0f);
    EXPECT_EQ(gain->processCount(), before + 1);
}

TEST_F(TrunelModes, PostLoadStartsInTheRequestedModeWithoutFade)
{
    gain->setMode(ProcessingModeMute, false);
    gain->postLoad();
    const float* out = block();
    EXPECT_EQ(out[0], 0.0f);
    // Fading out from processing would have run the gain and given 1.0 at frame 0, where the curve
    // is still 0.
    EXPECT_EQ(gain->processCount(), 0);
}

TEST_F(TrunelModes, SetModeUpdatesTheParameterAndAsksForARedrawOnChange)
{
    // Drops events queued by the setup, so the lists below hold only what setMode caused.
    context.takeEvents();
    gain->setMode(ProcessingModeBypass, false);
    int mode = -1;
    gain->getParameter(BuiltinParameter::Mode)->getValue(mode);
    EXPECT_EQ(mode, ProcessingModeBypass);
    EXPECT_EQ(context.takeKinds(), std::vector<int32_t>{InstanceEventRedrawCanvas});
    gain->setMode(ProcessingModeBypass, false);
    EXPECT_TRUE(context.takeKinds().empty());
    // With notify the update goes round through parameterUpdate once (which
    // marks the patch modified) before the redraw request.
    gain->setMode(ProcessingModeMute, true);
    EXPECT_EQ(context.takeKinds(),
              (std::vector<int32_t>{InstanceEventPatchModified, InstanceEventRedrawCanvas}));
    EXPECT_EQ(gain->getProcessingMode(), ProcessingModeMute);
}

TEST_F(TrunelModes, MutedModulesSendNoMIDIAndFadesScaleNoteOnVelocities)
{
    auto notes = make<MIDISourceModule>(
        std::vector<MIDIEvent>{makeMIDIEvent(0x90, 60, 100, 0), makeMIDIEvent(0x80, 60, 100, 10)});
    auto through = make<ThroughModule>(0, 1);
    linkModules(*notes, 0, *through, 0);
    // A separate count for this test's own chain, which block() never pulls.
    CycleStamp t = 100;
    EXPECT_EQ(pullMIDI(*through, 0, ++t).size(), 2u);

    through->setMode(ProcessingModeMute, false);
    MIDIEventBuffer first = pullMIDI(*through, 0, ++t); // fade position 0: gain 1 - c[0] = 1
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].data2, 100);
    MIDIEventBuffer second = pullMIDI(*through, 0, ++t); // gain 1 - c[256]
    ASSERT_EQ(second.size(), 2u);
    // One gain, taken at the block's first fade position, scales the whole block's note-ons, and
    // the cast drops the fraction.
    EXPECT_EQ(second[0].data2, static_cast<uint8_t>(100 * (1.0 - dsp.fadeCurve[256])));
    EXPECT_EQ(second[1].data2, 100); // note off untouched
    // The source still offers both events, but with the fade over the muted module passes on none.
    EXPECT_TRUE(pullMIDI(*through, 0, ++t).empty());
    EXPECT_TRUE(pullMIDI(*through, 0, ++t).empty());

    through->setMode(ProcessingModeBypass, false);
    through->setUseFades(false);
    EXPECT_EQ(pullMIDI(*through, 0, ++t).size(), 2u);
}

} // namespace
} // namespace zentor::test
