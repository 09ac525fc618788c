// The DSP adapter: inner settings, refused factors, MIDI frame scaling and
// its bound, resampled audio, one-sample runs, the resampler quality setting
// and the busy lock. Every pull runs as a driver's would, under the
// real-time guard.

#include "model/GroupFixture.h"

#include "foundation/Prefs.h"
#include "foundation/RealtimeSection.h"
#include "foundation/SettingsKeys.h"
#include "model/parameters/Parameter.h"
#include "model/polyphony/DSPAdapter.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

// A pull as the driving thread makes it, inside a real-time section; the
// MIDI copy goes into room made before.
const float* pullInCycle(Trunel& module, uint32_t output, CycleStamp stamp)
{
    RealtimeSection section;
    return pullAudio(module, output, stamp);
}

MIDIEventBuffer pullMIDIInCycle(Trunel& module, uint32_t output, CycleStamp stamp)
{
    MIDIEventBuffer events;
    events.reserve(1024);
    RealtimeSection section;
    module.fetchOutput(module.getChannelList(ChannelDirectionOutput).at(output), stamp, nullptr, &events,
                       nullptr, nullptr);
    return events;
}

// The bin of the largest magnitude of a plain DFT over the first n samples, and that magnitude.
std::pair<size_t, double> dftPeak(const std::vector<float>& samples, size_t n)
{
    size_t peak = 0;
    double peakMagnitude = 0.0;
    for (size_t bin = 1; bin < n / 2; ++bin)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < n; ++i)
            sum += double(samples[i]) * std::polar(1.0, -2.0 * M_PI * double(bin * i % n) / double(n));
        if (std::abs(sum) > peakMagnitude)
        {
            peakMagnitude = std::abs(sum);
            peak = bin;
        }
    }
    return {peak, peakMagnitude};
}

// One MIDI input and output: passes the events on and keeps their frames
// (the first 64) and how many it had in all.
class MIDIRecorder : public TestModule
{
public:
    MIDIRecorder() : TestModule("MIDIRecorder")
    {
        setChannelCount(ChannelDirectionInput, ChannelKindMIDI, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
        frames.reserve(64);
    }
    std::vector<int32_t> frames;
    size_t received = 0;

protected:
    void render() override
    {
        received += getMIDIIn(0).size();
        for (const MIDIEvent& event : getMIDIIn(0))
            if (frames.size() < frames.capacity())
                frames.push_back(event.frame);
        getMIDIOut(0) = getMIDIIn(0);
    }
};

// Sends `count` note-ons spread in order over each block, from an output
// list with room for 1024.
class BurstSource : public TestModule
{
public:
    BurstSource() : TestModule("Burst") { setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1); }
    bool init(TrunelContext* context, DSPInfo* settings) override
    {
        const bool made = TestModule::init(context, settings);
        getMIDIOut(0).reserve(1024);
        return made;
    }
    size_t count = 0;

protected:
    void render() override
    {
        for (size_t i = 0; i < count; ++i)
            getMIDIOut(0).push_back(
                makeMIDIEvent(0x90, 60, 100, int32_t(i * getDSPInfo()->blockSize / count)));
    }
};

// A sine of a fixed frequency, continuous across blocks.
class SineModule : public TestModule
{
public:
    explicit SineModule(double hertz) : TestModule("Sine"), frequency(hertz)
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }

protected:
    void render() override
    {
        const DSPInfo* info = getDSPInfo();
        float* out = getSampleOut(0);
        for (uint32_t i = 0; i < info->blockSize; ++i)
        {
            out[i] = float(std::sin(phase));
            phase += 2.0 * M_PI * frequency / info->sampleRate;
        }
    }

private:
    double frequency;
    double phase = 0.0;
};

class DSPAdapterTest : public GroupTest
{
protected:
    // The group is handed to the adapter, which owns it from then on.
    std::unique_ptr<DSPAdapter> wrap(std::unique_ptr<TrunelGroup> group, double factor)
    {
        const bool resampling = factor != 1.0;
        DSPInfo inner(resampling ? int(dsp.sampleRateInt * factor) : int(dsp.sampleRateInt),
                      resampling ? int(dsp.blockSize * factor) : 1, int(dsp.fftSize), dsp.overlap, 0, false);
        auto adapter =
            std::make_unique<DSPAdapter>(&context, group.release(), &inner, resampling ? 1 : 0, factor);
        EXPECT_TRUE(adapter->init(&context, &dsp));
        return adapter;
    }

    LogCapture log;
    RealtimeGuard guard;
};

TEST_F(DSPAdapterTest, FactorTwoRunsTheGroupAtTwiceTheRateAndScalesMIDIFrames)
{
    auto group = makeGroup(0, 0, 1, 2);
    auto* recorder = addChild<MIDIRecorder>(*group, "recorder");
    auto* inner =
        addChild<MIDISourceModule>(*group, "inner", std::vector<MIDIEvent>{makeMIDIEvent(0x90, 64, 90, 301)});
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *recorder, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*recorder, 0, *group, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*inner, 0, *group, 1), true));
    TrunelGroup* wrapped = group.get();
    auto adapter = wrap(std::move(group), 2.0);

    EXPECT_EQ(adapter->getInnerDSPInfo().sampleRateInt, 88200u);
    EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, 512u);
    EXPECT_EQ(wrapped->getDSPInfo(), &adapter->getInnerDSPInfo());
    EXPECT_TRUE(wrapped->isWrapped());
    EXPECT_EQ(wrapped->getWrapperId(), adapter->getUID());
    EXPECT_EQ(adapter->getTypeId(), "com.zentor.DSPAdapter");
    EXPECT_EQ(adapter->getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 1);
    EXPECT_EQ(adapter->getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), 2);

    MIDISourceModule outside({makeMIDIEvent(0x90, 60, 100, 100)});
    ASSERT_TRUE(outside.init(&context, &dsp));
    linkModules(outside, 0, *adapter, 0);
    const MIDIEventBuffer through = pullMIDIInCycle(*adapter, 0, 1);
    const MIDIEventBuffer fromInside = pullMIDIInCycle(*adapter, 1, 1);
    unlinkModules(outside, 0, *adapter, 0);

    ASSERT_EQ(recorder->frames, std::vector<int32_t>{200});
    ASSERT_EQ(through.size(), 1u);
    EXPECT_EQ(through[0].frame, 100);
    ASSERT_EQ(fromInside.size(), 1u);
    EXPECT_EQ(fromInside[0].frame, 150);
    EXPECT_EQ(fromInside[0].data1, 64);
}

// A 1 kHz sine through a resampling adapter comes out at 1 kHz; the peak of
// a plain DFT over 4096 outer samples is within one bin (10.8 Hz). Factors
// the settings refuse (3 and 1.5) run the group at 1, never at a wrong rate.
TEST_F(DSPAdapterTest, ASineKeepsItsFrequencyThroughTheResampler)
{
    for (double factor : {2.0, 0.5, 3.0, 1.5})
    {
        SCOPED_TRACE(factor);
        auto group = makeGroup(1, 1);
        auto* gain = addChild<GainModule>(*group, "gain", 1.0f);
        ASSERT_TRUE(group->linkTrunels(link(*group, 0, *gain, 0), true));
        ASSERT_TRUE(group->linkTrunels(link(*gain, 0, *group, 0), true));
        auto adapter = wrap(std::move(group), factor);
        SineModule sine(1000.0);
        ASSERT_TRUE(sine.init(&context, &dsp));
        linkModules(sine, 0, *adapter, 0);

        std::vector<float> heard;
        for (CycleStamp stamp = 1; stamp <= 20; ++stamp)
        {
            const float* out = pullInCycle(*adapter, 0, stamp);
            if (stamp > 4)
                heard.insert(heard.end(), out, out + dsp.blockSize);
        }
        unlinkModules(sine, 0, *adapter, 0);

        const size_t n = 4096;
        ASSERT_GE(heard.size(), n);
        const auto [peak, peakMagnitude] = dftPeak(heard, n);
        const double hertz = double(peak) * dsp.sampleRate / double(n);
        EXPECT_NEAR(hertz, 1000.0, dsp.sampleRate / double(n));
        // Not attenuated away: a unit sine gives about n / 2.
        EXPECT_GT(peakMagnitude, 0.3 * double(n));
    }
}

// A 1 kHz sine made inside the group, at the inner rate, comes out at 1 kHz
// for factors the settings accept and for those they refuse: a group never
// runs blocks its outer block does not match.
TEST_F(DSPAdapterTest, ASineMadeInsideKeepsItsFrequencyAtEveryFactor)
{
    for (double factor : {2.0, 0.5, 3.0, 1.5})
    {
        SCOPED_TRACE(factor);
        auto group = makeGroup(0, 1);
        auto* sine = addChild<SineModule>(*group, "sine", 1000.0);
        ASSERT_TRUE(group->linkTrunels(link(*sine, 0, *group, 0), true));
        auto adapter = wrap(std::move(group), factor);

        std::vector<float> heard;
        for (CycleStamp stamp = 1; stamp <= 20; ++stamp)
        {
            const float* out = pullInCycle(*adapter, 0, stamp);
            if (stamp > 4)
                heard.insert(heard.end(), out, out + dsp.blockSize);
        }
        const size_t n = 4096;
        ASSERT_GE(heard.size(), n);
        const auto [peak, peakMagnitude] = dftPeak(heard, n);
        EXPECT_NEAR(double(peak) * dsp.sampleRate / double(n), 1000.0, dsp.sampleRate / double(n));
        EXPECT_GT(peakMagnitude, 0.3 * double(n));
    }
}

// A factor whose inner rate or block the settings do not accept is refused
// with a line and the group runs at the outer settings; the factor asked for
// is kept (it is what the patch saves). A change to an accepted factor runs.
TEST_F(DSPAdapterTest, AFactorTheSettingsDoNotAcceptRunsTheGroupAtOne)
{
    struct Case
    {
        double factor;
        const char* line;
    };
    const Case cases[] = {
        {3.0, "DSPAdapter Group: a sample rate factor of 3 asks for 132300 Hz and 768 frames, which the DSP "
              "settings do not accept; the group runs at a factor of 1"},
        {1.5, "DSPAdapter Group: a sample rate factor of 1.5 asks for 66150 Hz and 384 frames, which the DSP "
              "settings do not accept; the group runs at a factor of 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        log.clear();
        auto group = makeGroup(1, 1);
        group->applyName("Group");
        TrunelGroup* wrapped = group.get();
        auto adapter = wrap(std::move(group), c.factor);
        EXPECT_EQ(log.count(c.line), 1u);
        EXPECT_EQ(adapter->getSampleRateFactor(), c.factor);
        EXPECT_EQ(adapter->getRunningFactor(), 1.0);
        EXPECT_EQ(adapter->getInnerDSPInfo().sampleRateInt, 44100u);
        EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, 256u);
        EXPECT_EQ(wrapped->getDSPInfo(), &adapter->getInnerDSPInfo());

        adapter->setSampleRateFactor(2.0);
        EXPECT_EQ(adapter->getRunningFactor(), 2.0);
        EXPECT_EQ(adapter->getInnerDSPInfo().sampleRateInt, 88200u);
        adapter->setSampleRateFactor(c.factor);
        EXPECT_EQ(adapter->getRunningFactor(), 1.0);
        EXPECT_EQ(log.count(c.line), 2u);
    }
}

// Each MIDI list the adapter fills has room for kMIDIEventsPerBlock events,
// made when the settings are: a block with more passes on the first ones
// and counts the rest, allocating nothing in either of two blocks.
TEST_F(DSPAdapterTest, MIDIBeyondTheBoundIsDroppedAndCountedWithoutAllocating)
{
    // Resampling through a recorder inside, and one-sample mode straight
    // through the group.
    for (double factor : {2.0, 1.0})
    {
        SCOPED_TRACE(factor);
        auto group = makeGroup(0, 0, 1, 1);
        MIDIRecorder* recorder = nullptr;
        if (factor != 1.0)
        {
            recorder = addChild<MIDIRecorder>(*group, "recorder");
            ASSERT_TRUE(group->linkTrunels(link(*group, 0, *recorder, 0), true));
            ASSERT_TRUE(group->linkTrunels(link(*recorder, 0, *group, 0), true));
        }
        else
        {
            ASSERT_TRUE(group->linkTrunels(link(*group, 0, *group, 0), true));
        }
        auto adapter = wrap(std::move(group), factor);
        BurstSource burst;
        ASSERT_TRUE(burst.init(&context, &dsp));
        linkModules(burst, 0, *adapter, 0);

        burst.count = DSPAdapter::kMIDIEventsPerBlock + 44;
        for (CycleStamp stamp = 1; stamp <= 2; ++stamp)
        {
            SCOPED_TRACE(stamp);
            const size_t before = recorder ? recorder->received : 0;
            const MIDIEventBuffer out = pullMIDIInCycle(*adapter, 0, stamp);
            EXPECT_TRUE(guard.counts().clean()) << guard.describe();
            if (recorder)
            {
                EXPECT_EQ(recorder->received - before, DSPAdapter::kMIDIEventsPerBlock);
            }
            ASSERT_EQ(out.size(), DSPAdapter::kMIDIEventsPerBlock);
            EXPECT_EQ(out.back().frame, int32_t((DSPAdapter::kMIDIEventsPerBlock - 1) * 256 / burst.count));
            EXPECT_EQ(adapter->takeDroppedMIDIEvents(), 44u);
        }
        unlinkModules(burst, 0, *adapter, 0);
    }
}

// One-sample mode: a sum whose output loops back (through a unit gain) into
// its second input adds the previous frame, so consecutive samples differ by the input.
TEST_F(DSPAdapterTest, OneSampleModeDelaysAFeedbackCableByOneSample)
{
    auto group = makeGroup(1, 1);
    auto* sum = addChild<SumModule>(*group, "sum", 2);
    auto* loop = addChild<GainModule>(*group, "loop", 1.0f);
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *sum, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*sum, 0, *loop, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*loop, 0, *sum, 1), true));
    ASSERT_TRUE(group->linkTrunels(link(*sum, 0, *group, 0), true));
    auto adapter = wrap(std::move(group), 1.0);
    EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, 1u);
    EXPECT_EQ(adapter->isResampling(), 0);

    ConstantModule one(1.0f);
    ASSERT_TRUE(one.init(&context, &dsp));
    linkModules(one, 0, *adapter, 0);
    const float* out = pullInCycle(*adapter, 0, 1000);
    std::vector<float> first(out, out + dsp.blockSize);
    out = pullInCycle(*adapter, 0, 2000);
    std::vector<float> second(out, out + dsp.blockSize);
    unlinkModules(one, 0, *adapter, 0);

    EXPECT_EQ(first[0], 1.0f) << first[1] << " " << first[2] << " " << first[3];
    for (uint32_t i = 1; i < dsp.blockSize; ++i)
        ASSERT_EQ(first[i] - first[i - 1], 1.0f) << i;
    EXPECT_EQ(second[0], first.back() + 1.0f);
}

// One-sample mode: MIDI events cross the group at the frame they came in,
// and leave it with the frame at which they were produced.
TEST_F(DSPAdapterTest, OneSampleModeKeepsTheFramesOfMIDIEvents)
{
    auto group = makeGroup(0, 0, 1, 1);
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *group, 0), true));
    auto adapter = wrap(std::move(group), 1.0);

    MIDISourceModule outside({makeMIDIEvent(0x90, 60, 100, 37), makeMIDIEvent(0x80, 60, 0, 200)});
    ASSERT_TRUE(outside.init(&context, &dsp));
    linkModules(outside, 0, *adapter, 0);
    const MIDIEventBuffer out = pullMIDIInCycle(*adapter, 0, 1000);
    unlinkModules(outside, 0, *adapter, 0);

    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].status, 0x90);
    EXPECT_EQ(out[0].frame, 37);
    EXPECT_EQ(out[1].status, 0x80);
    EXPECT_EQ(out[1].frame, 200);
}

// New outer settings give new inner settings: the factor times the outer
// rate and block, or the outer rate and one frame; the group follows.
TEST_F(DSPAdapterTest, AnOuterDSPChangeRebuildsTheInnerSettings)
{
    DSPInfo outer(48000, 128, 512, 2, 0, false);
    struct Case
    {
        double factor;
        uint32_t rate;
        uint32_t block;
    };
    for (const Case& c : {Case{2.0, 96000, 256}, Case{0.5, 24000, 64}, Case{1.0, 48000, 1}})
    {
        SCOPED_TRACE(c.factor);
        auto group = makeGroup(1, 1);
        TrunelGroup* wrapped = group.get();
        auto adapter = wrap(std::move(group), c.factor);
        ASSERT_TRUE(adapter->resetDSPInfo(&outer));
        EXPECT_EQ(adapter->getInnerDSPInfo().sampleRateInt, c.rate);
        EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, c.block);
        EXPECT_EQ(wrapped->getDSPInfo(), &adapter->getInnerDSPInfo());
        EXPECT_EQ(adapter->getDSPInfo(), &outer);
    }
}

// "Mode", "Randomize", "Mutate", "Open UI" and (to get) "Use fades" are the
// adapter's; every other id, links from "Use fades" and the listing of
// exported parameters are the group's; names and ids follow the adapter.
TEST_F(DSPAdapterTest, OwnBuiltinsStayOnTheAdapterAndTheRestReachesTheGroup)
{
    ConstantModule listenerModule;
    ASSERT_TRUE(listenerModule.init(&context, &dsp));
    Parameter* listener = listenerModule.getParameter(BuiltinParameter::UseFades);
    ASSERT_NE(listener, nullptr);

    auto group = makeGroup(1, 1);
    TrunelGroup* wrapped = group.get();
    auto adapter = wrap(std::move(group), 2.0);
    const ParameterSource* adapterSource = adapter.get();
    const ParameterSource* groupSource = wrapped;

    Parameter* fades = adapter->getParameter(BuiltinParameter::UseFades);
    ASSERT_NE(fades, nullptr);
    EXPECT_EQ(fades->getSource(), adapterSource);
    EXPECT_EQ(adapter->getParameter(BuiltinParameter::Mode)->getSource(), adapterSource);
    EXPECT_EQ(adapter->getParameter(BuiltinParameter::PresetNumber),
              wrapped->getParameter(BuiltinParameter::PresetNumber));

    adapter->addParameterLink(BuiltinParameter::UseFades, listener);
    adapter->addParameterLink(BuiltinParameter::Mode, listener);
    ParameterLinkList groupLinks;
    wrapped->getParameterLinks(groupLinks);
    ASSERT_EQ(groupLinks.size(), 1u);
    EXPECT_EQ(groupLinks[0].producer, wrapped->getParameter(BuiltinParameter::UseFades));
    ParameterLinkList adapterLinks;
    adapter->getParameterLinks(adapterLinks);
    ASSERT_EQ(adapterLinks.size(), 2u);
    EXPECT_EQ(adapterLinks[0].producer, wrapped->getParameter(BuiltinParameter::UseFades));
    EXPECT_EQ(adapterLinks[1].producer, adapter->getParameter(BuiltinParameter::Mode));
    adapter->removeParameterLink(BuiltinParameter::UseFades, listener);
    adapter->removeParameterLink(BuiltinParameter::Mode, listener);

    for (bool visible : {false, true})
    {
        SCOPED_TRACE(visible);
        ParameterList listed;
        if (visible)
            adapter->collectVisibleParameters(listed);
        else
            adapter->collectExposedParameters(listed);
        bool ownMode = false;
        for (const Parameter* p : listed)
        {
            const int32_t id = p->getId();
            if (p->getSource() == groupSource)
            {
                EXPECT_TRUE(id != GroupParameter::SetAsCurrent && id != BuiltinParameter::OpenUI &&
                            id != BuiltinParameter::Mutate && id != BuiltinParameter::Randomize &&
                            id != BuiltinParameter::Mode)
                    << id;
            }
            else
            {
                EXPECT_EQ(p->getSource(), adapterSource);
                EXPECT_NE(id, BuiltinParameter::PresetNumber);
                ownMode = ownMode || id == BuiltinParameter::Mode;
            }
        }
        EXPECT_TRUE(ownMode);
    }

    adapter->applyName("Oversampled");
    EXPECT_EQ(wrapped->getName(), "Oversampled");
    EXPECT_EQ(adapter->getName(), "Oversampled");
    adapter->setUID("UID_4242");
    EXPECT_EQ(wrapped->getWrapperId(), "UID_4242");
    adapter->setCustomData("k", "v");
    EXPECT_TRUE(wrapped->hasCustomData("k"));
}

TEST_F(DSPAdapterTest, AResamplerQualityOutOfRangeIsLoggedAndCorrected)
{
    struct Case
    {
        int32_t stored;
        int32_t used;
        const char* line;
    };
    for (const Case& c : {Case{15, 10, "auto correcting resample quality from 15 to 10."},
                          Case{-3, 0, "auto correcting resample quality from -3 to 0."},
                          Case{7, 7, "DSPAdapter will use resample quality : 7"}})
    {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(Prefs::writeInt(SettingsKeys::DSP_resamplerQuality, c.stored));
        LogCapture log;
        auto adapter = wrap(makeGroup(1, 1), 2.0);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        EXPECT_EQ(adapter->getResampleQuality(), c.used);
    }
}

class ResamplingOutput : public DSPAdapterTest
{
protected:
    void SetUp() override
    {
        auto group = makeGroup(0, 1);
        constant = addChild<ConstantModule>(*group, "constant", 1.0f);
        ASSERT_TRUE(group->linkTrunels(link(*constant, 0, *group, 0), true));
        adapter = wrap(std::move(group), 2.0);
    }

    std::vector<float> block(CycleStamp stamp)
    {
        const float* out = pullInCycle(*adapter, 0, stamp);
        return std::vector<float>(out, out + dsp.blockSize);
    }

    ConstantModule* constant = nullptr;
    std::unique_ptr<DSPAdapter> adapter;
};

TEST_F(ResamplingOutput, WhileTheLockIsBusyTheOutputIsSilent)
{
    CycleStamp stamp = 1;
    for (; stamp <= 4; ++stamp)
        block(stamp);
    EXPECT_NEAR(block(stamp++).back(), 1.0f, 0.05f);

    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread holder(
        [&]
        {
            adapter->getLock().lock();
            held = true;
            while (!done)
                std::this_thread::yield();
            adapter->getLock().unlock();
        });
    while (!held)
        std::this_thread::yield();
    const std::vector<float> silent = block(stamp++);
    done = true;
    holder.join();
    for (float sample : silent)
        ASSERT_EQ(sample, 0.0f);
    EXPECT_NEAR(block(stamp++).back(), 1.0f, 0.05f);
}

// A fresh resampler skips its filter's delay and delivers less than a full
// block at first: the rest of the block is silence, not the last block's
// samples.
TEST_F(ResamplingOutput, SamplesTheResamplerDoesNotDeliverAreZero)
{
    CycleStamp stamp = 1;
    for (; stamp <= 4; ++stamp)
        block(stamp);
    EXPECT_NEAR(block(stamp++).back(), 1.0f, 0.05f);
    adapter->setSampleRateFactor(2.0);
    EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, 512u);
    const std::vector<float> first = block(stamp++);
    EXPECT_EQ(first.back(), 0.0f);
    EXPECT_NEAR(block(stamp++).back(), 1.0f, 0.05f);
}

TEST_F(ResamplingOutput, ReleasingTheGroupResetsItToTheOuterSettings)
{
    std::unique_ptr<TrunelGroup> released(adapter->releaseWrappedGroup());
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(adapter->getWrappedGroup(), nullptr);
    EXPECT_EQ(released->getDSPInfo(), &dsp);
    EXPECT_FALSE(released->isWrapped());
    EXPECT_EQ(released->getWrapperId(), "");
}

} // namespace
} // namespace zentor::test
