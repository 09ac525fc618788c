// The graphical envelope: a breakpoint curve played on a trigger in real or
// musical time, or read by four heads; its points in "mapContents", in
// presets and under its lock.

#include "modules/envelopes/GraphicalEnvelope.h"
#include "engine_records/DSPInfo.h"
#include "model/sync/SyncSource.h"
#include "support/CommaLocale.h"
#include "support/FakeEditorHost.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr int kEnvelopeRate = 48000;
// At 48 kHz the curve rises for 0.1 s = 4800 frames and falls for 0.2 s = 9600, so it ends 14400
// frames after its trigger. The tests below count in these numbers.
const CurveDB::Points kCurve = {{0.0, 0.0}, {0.1, 1.0}, {0.3, 0.0}};

// Gives back the module the bench has made, so the reference is for use while that bench lives. A
// type that is no Envelope throws in the cast.
Envelope& makeEnvelope(ModuleBench& bench, const CurveDB::Points& points, bool force = true,
                       const char* type = "com.zentor.GraphicalTriggeredEnvelope")
{
    auto& envelope = dynamic_cast<Envelope&>(bench.create(type));
    for (const auto& [x, y] : points)
        envelope.addPoint(x, y);
    bench.setParameter(Envelope::ParameterForceToZero, force);
    return envelope;
}

// 1.0 on the listed frames.
std::vector<float> triggersAt(std::vector<size_t> frames)
{
    // The size comes from the last entry, so the list must not be empty and its largest frame must
    // come last: {10, 50} gives 51 samples. In another order the writes below would leave the
    // vector.
    std::vector<float> signal(frames.back() + 1, 0.0f);
    for (size_t f : frames)
        signal[f] = 1.0f;
    return signal;
}

// Finds the first frame from the given one whose activity is 0. If there is none it returns the
// size, which then fails the callers' upper bounds.
size_t firstInactive(const std::vector<float>& activity, size_t from = 0)
{
    for (size_t i = from; i < activity.size(); ++i)
        if (activity[i] == 0.0f)
            return i;
    return activity.size();
}

TEST(GraphicalEnvelope, RampsThroughItsPointsFromATriggerOnFrameZero)
{
    ModuleBench bench(kEnvelopeRate, 256);
    makeEnvelope(bench, kCurve);
    bench.setAudioSamples(0, triggersAt({0}));
    bench.runFrames(16384);
    const std::vector<float>& out = bench.output(0);
    const std::vector<float>& active = bench.output(1);
    // The point at x = 0 lies at the start and is passed over.
    for (size_t k = 0; k < 4800; ++k)
        ASSERT_NEAR(out[k], k / 4800.0, 1e-6) << k;
    // The tolerance is about two steps of the falling ramp, 1 / 9600 each, because the turn at the
    // peak may fall a frame off.
    for (size_t k = 1; k < 9600; ++k)
        ASSERT_NEAR(out[4800 + k], 1.0 - k / 9600.0, 2e-4) << k;
    const size_t end = firstInactive(active);
    // The curve is 4800 + 9600 = 14400 frames long; the end may come one frame early.
    EXPECT_GE(end, 14399u);
    EXPECT_LE(end, 14400u);
    // Once inactive, the envelope freezes at the level it had reached; it does not jump to an
    // exact 0.
    for (size_t i = end; i < out.size(); ++i)
    {
        ASSERT_EQ(active[i], 0.0f) << i;
        ASSERT_EQ(out[i], out[end]) << i;
    }
    // Within the last step of the ramp down.
    EXPECT_NEAR(out[end], 0.0, 1.5 / 9600);
}

TEST(GraphicalEnvelope, ATriggerOnFrame100MakesTheFramesBeforeItRampToTheOrigin)
{
    // Running from an earlier trigger, without forcing to zero: the block of
    // the new trigger ramps from the level reached to the point at x = 0,
    // 100 frames ahead, then the curve runs again from the trigger frame.
    ModuleBench bench(kEnvelopeRate, 256);
    makeEnvelope(bench, kCurve, false);
    // The first run has covered 2560 frames when the block of the second trigger begins, so the
    // level reached is 2560 / 4800 = 0.533. The trigger itself is at frame 2660.
    const size_t block = 10 * 256, trigger = block + 100;
    bench.setAudioSamples(0, triggersAt({0, trigger}));
    bench.runFrames(block + 6000);
    const std::vector<float>& out = bench.output(0);
    const double reached = block / 4800.0;
    // Half way to the trigger, at j = 50, the level is half of 0.533, so about 0.267.
    for (size_t j = 0; j < 99; ++j)
        ASSERT_NEAR(out[block + j], reached * (1.0 - j / 100.0), 1e-4) << j;
    for (size_t k = 2; k < 4700; ++k)
        ASSERT_NEAR(out[trigger + k], k / 4800.0, 1e-3) << k;
    // The ramp back to the origin still counts as running, so the activity has no gap between the
    // two runs.
    EXPECT_EQ(bench.output(1)[trigger - 50], 1.0f);
}

TEST(GraphicalEnvelope, OfTwoTriggersInABlockTheLaterCounts)
{
    ModuleBench twice(kEnvelopeRate, 256), once(kEnvelopeRate, 256);
    makeEnvelope(twice, kCurve);
    makeEnvelope(once, kCurve);
    // Frames 10 and 50 both lie in the first block of 256. The whole outputs are compared, so the
    // earlier trigger must leave no trace even between frames 10 and 50.
    twice.setAudioSamples(0, triggersAt({10, 50}));
    once.setAudioSamples(0, triggersAt({50}));
    twice.runFrames(6000);
    once.runFrames(6000);
    EXPECT_EQ(twice.output(0), once.output(0));
    EXPECT_NEAR(once.output(0)[50 + 2400], 0.5, 1e-6);
}

TEST(GraphicalEnvelope, SpeedTwoHalvesTheTimes)
{
    ModuleBench bench(kEnvelopeRate, 256);
    makeEnvelope(bench, kCurve);
    // At double speed the peak comes after 2400 frames and the end after 7200.
    bench.setParameter(Envelope::ParameterSpeed, 2.0);
    bench.setAudioSamples(0, triggersAt({0}));
    bench.runFrames(8192);
    const std::vector<float>& out = bench.output(0);
    EXPECT_NEAR(out[1200], 0.5, 1e-6);
    EXPECT_NEAR(out[2400], 1.0, 1e-3);
    EXPECT_NEAR(out[2400 + 2400], 0.5, 1e-3);
    const size_t end = firstInactive(bench.output(1));
    EXPECT_GE(end, 7199u);
    EXPECT_LE(end, 7200u);
}

TEST(GraphicalEnvelope, AHeldLockStopsTheEnvelopeForTheBlock)
{
    ModuleBench bench(kEnvelopeRate, 256);
    Envelope& envelope = makeEnvelope(bench, kCurve);
    bench.setAudioSamples(0, triggersAt({0}));
    // Four blocks are 1024 frames, still on the rise, at 1024 / 4800 = 0.213.
    bench.run(4);
    ASSERT_TRUE(envelope.isRunning());
    {
        // The lock is held on the thread that runs the block, so the envelope must try the lock
        // and give up: waiting for it would hang here.
        HeldLock held(envelope.getLock());
        bench.run(1);
    }
    EXPECT_FALSE(envelope.isRunning());
    bench.run(1);
    const std::vector<float>& out = bench.output(0);
    // Covers the block under the lock and the one after it. The lock is free again in the second,
    // yet the envelope stays stopped at its level, as no new trigger comes.
    for (size_t i = 1024; i < 1536; ++i)
    {
        ASSERT_FLOAT_EQ(out[i], 1024 / 4800.0f) << i;
        ASSERT_EQ(bench.output(1)[i], 0.0f) << i;
    }
}

TEST(GraphicalEnvelope, WithoutPointsATriggerHoldsTheLevel)
{
    ModuleBench bench(kEnvelopeRate, 64);
    Envelope& envelope = makeEnvelope(bench, {});
    // With no curve to play the trigger must not start a run: the activity stays 0, as does the
    // level, which was 0 before.
    bench.setAudioSamples(0, triggersAt({3}));
    bench.run(2);
    for (size_t i = 0; i < 128; ++i)
    {
        ASSERT_EQ(bench.output(0)[i], 0.0f);
        ASSERT_EQ(bench.output(1)[i], 0.0f);
    }
    EXPECT_FALSE(envelope.isRunning());
}

TEST(SyncedGraphicalEnvelope, RunsInBeatsWhileTheTransportPlays)
{
    // Declared before the bench, and so destroyed after it: the envelope is given pointers to this
    // transport.
    RecordTransport transport;
    transport.record.tempo = 120.0;
    transport.record.playing = 1;
    ModuleBench bench(kEnvelopeRate, 256);
    Envelope& envelope =
        makeEnvelope(bench, {{1.0, 1.0}}, true, "com.zentor.GraphicalTriggeredEnvelopeSynced");
    EXPECT_TRUE(envelope.hasFlags(TrunelFlags::FollowsSync));
    envelope.setSource(&transport);
    transport.addListener(&envelope);
    transport.forwardPosition(&transport.record);
    bench.setAudioSamples(0, triggersAt({0}));

    bench.run(8);
    // The change is made in the record alone, without forwarding it again, and the next block
    // already stands still.
    transport.record.playing = 0;
    // Eight blocks, 2048 frames, have played by now. The four stopped blocks must not move the
    // position, so that the curve goes on from here.
    const double stoppedAt = envelope.getPosition();
    bench.run(4);
    EXPECT_EQ(envelope.getPosition(), stoppedAt);
    transport.record.playing = 1;
    bench.runFrames(24000 + 1024);

    const std::vector<float>& out = bench.output(0);
    // While stopped the output is 0 and not the level reached, although the position is kept.
    for (size_t i = 2048; i < 3072; ++i)
    {
        ASSERT_EQ(out[i], 0.0f) << "stopped " << i;
        ASSERT_EQ(bench.output(1)[i], 0.0f) << "stopped " << i;
    }
    // x = 1 (a beat at 120 bpm) is reached 24000 playing frames after the trigger.
    auto playing = [&](size_t frame) { return out[frame < 2048 ? frame : frame + 1024]; };
    // The first frame after the pause carries on at 2048 / 24000 = 0.085; the 1024 stopped frames
    // do not count.
    EXPECT_NEAR(playing(2048), 2048 / 24000.0, 1e-6);
    EXPECT_NEAR(playing(12000), 0.5, 1e-6);
    EXPECT_NEAR(playing(24000), 1.0, 1e-4);
    EXPECT_NEAR(playing(24500), 1.0, 1e-4);
    // The search starts behind the pause, whose frames are inactive too. The end lies 24000
    // playing plus 1024 stopped frames from the trigger.
    const size_t end = firstInactive(bench.output(1), 3072);
    EXPECT_GE(end, 24000u + 1024 - 1);
    EXPECT_LE(end, 24000u + 1024);
}

TEST(FourHeadGraphicalEnvelope, EachHeadReadsTheCurveAtItsPosition)
{
    ModuleBench bench(kEnvelopeRate, 64);
    auto& envelope = dynamic_cast<Envelope&>(bench.create("com.zentor.basic.GraphicalEnvelope_4"));
    EXPECT_EQ(envelope.getParameter(0), nullptr);
    EXPECT_TRUE(envelope.hasMultiplePositions());
    envelope.addPoint(0.1, 0.2);
    envelope.addPoint(0.5, 1.0);
    // In frames: 0.25 s between the points, on the point at 0.5 s, before the
    // first and after the last.
    bench.setAudioInput(0, 12000.0f);
    bench.setAudioInput(1, 24000.0f);
    bench.setAudioInput(2, 2400.0f);
    bench.setAudioInput(3, 48000.0f);
    bench.run(1);
    // 0.25 lies 0.15 into the 0.4 between the points: 0.2 + 0.8 x 0.375 = 0.5.
    EXPECT_NEAR(bench.output(0)[10], 0.2 + 0.8 * (0.25 - 0.1) / 0.4, 1e-6);
    // A position exactly on the last point still belongs to the curve and gives its value.
    EXPECT_EQ(bench.output(1)[10], 1.0f);
    EXPECT_EQ(bench.output(2)[10], 0.0f);
    EXPECT_EQ(bench.output(3)[10], 0.0f);
    std::vector<double> positions;
    envelope.getPositions(positions);
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_NEAR(positions[0], 0.25, 1e-12);
    EXPECT_NEAR(positions[1], 0.5, 1e-12);
    // Heads outside the curve report 0 and not the 0.05 s and 1 s they were sent to.
    EXPECT_EQ(positions[2], 0.0);
    EXPECT_EQ(positions[3], 0.0);

    // A held lock silences every head for the block.
    {
        HeldLock held(envelope.getLock());
        bench.run(1);
    }
    // The frame is in the second block, the one under the lock. Here the output drops to 0, where
    // the triggered envelope keeps its level.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(bench.output(k)[64 + 10], 0.0f) << k;

    ModuleBench empty(kEnvelopeRate, 64);
    empty.create("com.zentor.basic.GraphicalEnvelope_4");
    empty.setAudioInput(0, 12000.0f);
    empty.run(1);
    for (float v : empty.output(0))
        ASSERT_EQ(v, 0.0f);
}

TEST(GraphicalEnvelope, PointsAreWrittenAndReadAsMapContents)
{
    struct Case
    {
        const char* text;
        CurveDB::Points points;
    };
    // The cases run in turn on one envelope, so each read has to replace the points left by the
    // one before, not add to them.
    const Case reads[] = {
        {"0.0;0.0;0.500000;1.0;", {{0.0, 0.0}, {0.5, 1.0}}},
        // A pair that does not convert is skipped, a last piece without partner ignored.
        {"0;abc;1;1;2", {{1.0, 1.0}}},
        // No range check; a repeated x keeps the later y.
        {"0.25;3;0.25;0.5;", {{0.25, 0.5}}},
        {"", {}},
    };
    CommaLocale comma;
    // The texts must come out the same under a locale that writes a decimal comma. Where no such
    // locale is available, the second pass is left out.
    for (bool underComma : {false, true})
    {
        if (underComma && !comma.available())
            continue;
        ModuleBench bench(kEnvelopeRate, 64);
        Envelope& envelope = makeEnvelope(bench, {{0.0, 0.0}, {0.5, 1.0}});
        // preSave turns the points into the text kept under the curve's key, and postLoad further
        // down turns such a text back into points.
        envelope.preSave();
        EXPECT_EQ(envelope.getCustomData(Envelope::kCurveKey), "0.0;0.0;0.500000;1.0;");
        for (const Case& c : reads)
        {
            envelope.setCustomData(Envelope::kCurveKey, c.text);
            envelope.postLoad();
            EXPECT_EQ(envelope.getPoints(), c.points) << c.text << (underComma ? " comma" : "");
        }
    }
}

TEST(GraphicalEnvelope, PointEditsLogWhatTheyRefuseOrDoubt)
{
    ModuleBench bench(kEnvelopeRate, 64);
    Envelope& envelope = makeEnvelope(bench, {});
    LogCapture log;
    // A y above 1 is only logged; the point goes in all the same, as the check of the points below
    // shows.
    envelope.addPoint(0.5, 1.5);
    EXPECT_TRUE(log.contains("Envelope::addPoint(0.5,1.5) OUT OF BOUNDS!"));
    // A second point at the same x is refused and the first keeps its y of 1.5. Reading the text
    // form does the opposite: there the later y wins.
    envelope.addPoint(0.5, 0.25);
    EXPECT_TRUE(log.contains("Envelope::addPoint(0.5,0.25) point already exist!"));
    envelope.deletePoint(0.75);
    EXPECT_TRUE(log.contains("Envelope::deletePoint(0.75) point DOESNT exist!"));
    EXPECT_EQ(envelope.getPoints(), (CurveDB::Points{{0.5, 1.5}}));
    envelope.deletePoint(0.5);
    EXPECT_TRUE(envelope.getPoints().empty());
}

// Hands out a panel it never shows.
class StubPanels : public ModulePanelFactory
{
public:
    // The factory is registered for the lifetime of the object. Without the reset in the
    // destructor the pointer would dangle, and the next test, which wants no factory, would find
    // one.
    StubPanels() { setModulePanelFactory(this); }
    ~StubPanels() override { setModulePanelFactory(nullptr); }
    ContainedGUI* createModulePanel(const std::string& name, Trunel&, wxWindow*, int) override
    {
        names.push_back(name);
        // The pointer is no real panel. It only has to differ from null and must never be
        // followed.
        return reinterpret_cast<ContainedGUI*>(this);
    }
    std::vector<std::string> names;
};

TEST(GraphicalEnvelope, RecallingAPresetReplacesThePointsAndRefreshesTheEditorOnIdle)
{
    // Host and panels come before the bench so that they outlive the module and its editor.
    FakeEditorHost host;
    StubPanels panels;
    ModuleBench bench(kEnvelopeRate, 64);
    Envelope& envelope = makeEnvelope(bench, {{0.5, 1.0}});
    // Two presets: the first keeps the point at 0.5, the second gets its own.
    ASSERT_EQ(envelope.addPreset(false, false), 1);
    ASSERT_EQ(envelope.addPreset(false, false), 2);
    // setPreset counts from 0, so 1 is the second preset, and it starts without points.
    envelope.setPreset(1);
    EXPECT_TRUE(envelope.getPoints().empty());
    envelope.addPoint(0.2, 0.4);
    // Leaving a preset stores its points: the one added at 0.2 is back when the second preset is
    // recalled.
    envelope.setPreset(0);
    EXPECT_EQ(envelope.getPoints(), (CurveDB::Points{{0.5, 1.0}}));
    envelope.setPreset(1);
    EXPECT_EQ(envelope.getPoints(), (CurveDB::Points{{0.2, 0.4}}));

    envelope.showGUI(nullptr);
    ASSERT_NE(envelope.createGUI(nullptr), nullptr);
    EXPECT_EQ(panels.names, std::vector<std::string>{"EnvelopeGUI"});
    // Lets out whatever opening the editor has queued and then empties the record, so that the
    // count below holds only what the recall causes.
    bench.idle();
    host.calls.clear();
    envelope.setPreset(0);
    EXPECT_EQ(envelope.getPoints(), (CurveDB::Points{{0.5, 1.0}}));
    // The recall changes the points at once but only marks the editor as out of date; the idle
    // call sends the refresh and takes the mark away.
    EXPECT_TRUE(envelope.isRefreshPending());
    bench.idle();
    EXPECT_FALSE(envelope.isRefreshPending());
    size_t refreshes = 0;
    // The comparison adds 1 for a call that begins with the command. One recall must give exactly
    // one refresh.
    for (const std::string& call : host.calls)
        refreshes += call.find("command CONTAINED_EnvelopeGUI_refreshCurve") == 0;
    EXPECT_EQ(refreshes, 1u);
    envelope.closeGUI();
}

TEST(GraphicalEnvelope, WithoutAPanelFactoryNoEditorPanelIsMade)
{
    ModuleBench bench(kEnvelopeRate, 64);
    Envelope& envelope = makeEnvelope(bench, {});
    EXPECT_EQ(envelope.createGUI(nullptr), nullptr);
}

TEST(GraphicalEnvelope, ReadersGetASnapshotWhileARecallRebuildsThePoints)
{
    // A recall on another thread (MIDI or OSC) rebuilds the map while the
    // editor reads it: every read is one whole curve or the other.
    ModuleBench bench(kEnvelopeRate, 64);
    Envelope& envelope = makeEnvelope(bench, {});
    std::string small, large;
    const CurveDB::Points smallPoints = {{0.5, 0.5}};
    CurveDB::Points largePoints;
    for (int i = 0; i < 200; ++i)
        largePoints[i * 0.01] = 0.5;
    // Six decimals keep the x values 0, 0.01 up to 1.99 apart, so the text reads back as all 200
    // points.
    for (const auto& [x, y] : largePoints)
        large += std::to_string(x) + ";" + std::to_string(y) + ";";
    small = "0.5;0.5;";
    // Loaded before the thread starts: otherwise the reader could still see the empty curve, which
    // would count as bad.
    envelope.setCustomData(Envelope::kCurveKey, small);
    envelope.postLoad();

    std::atomic<bool> done{false};
    std::thread recall(
        [&]
        {
            // Even rounds load the large curve and odd ones the small, so each recall changes the
            // size the reader can see.
            for (int i = 0; i < 300; ++i)
            {
                envelope.setCustomData(Envelope::kCurveKey, i % 2 ? small : large);
                envelope.postLoad();
            }
            done = true;
        });
    // Failures are counted and not asserted in the loop: an ASSERT would return while the thread
    // is still joinable, and its destructor would then end the program.
    size_t reads = 0, bad = 0;
    while (!done)
    {
        const CurveDB::Points seen = envelope.getPoints();
        // The sizes alone tell the curves apart, 1 point or 200. Anything else, say 57, would be a
        // map caught half built.
        bad += seen.size() != smallPoints.size() && seen.size() != largePoints.size();
        ++reads;
    }
    recall.join();
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(bad, 0u);
}

} // namespace
} // namespace zentor::test
