// The audio monitor's lines, pages and extremes; the statistics it
// publishes; the value display's renames. The terminal forms are driven by
// the bench's clock ticks, the others by the pull.

#include "engine_records/ClockListener.h"
#include "foundation/NamedObject.h"
#include "foundation/RealtimeSection.h"
#include "model/parameters/Parameter.h"
#include "modules/monitors/AudioMonitor.h"
#include "modules/monitors/AudioStats.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A missing parameter gives a text that no page equals, so the comparison fails with a readable
// message instead of a crash.
std::string textOf(Trunel& module, int32_t id)
{
    Parameter* parameter = module.getParameter(id);
    return parameter ? parameter->getTextValue() : "<none>";
}

bool switchOf(Trunel& module, int32_t id)
{
    bool on = false;
    module.getParameter(id)->getValue(on);
    return on;
}

// The text of a page with no lines, which is also what the monitor shows before its first page.
constexpr char kHeader[] = "Tick          value\n";

// Ten lines fill a page. At 512 frames a line comes every 8 blocks, or 4096 frames; from 4096
// frames up every block gives one, so 8192 needs 10 blocks as well.
struct LineRateCase
{
    int blockSize;
    int blocksPerPage;
};

// Without this operator the test framework would print the parameter as raw bytes.
std::ostream& operator<<(std::ostream& out, const LineRateCase& c)
{
    return out << c.blockSize << "-frame blocks";
}

class AudioMonitorLineRate : public ::testing::TestWithParam<LineRateCase>
{
};

// One block before the page is full the text must still be the bare header, and one block later
// all ten lines appear together with the extremes above them.
TEST_P(AudioMonitorLineRate, ShowsAPageOfTenLinesWhenItFills)
{
    const LineRateCase& c = GetParam();
    ModuleBench bench(44100, c.blockSize);
    Trunel& monitor = bench.create("com.zentor.AudioMonitor");
    bench.setAudioInput(0, 0.25f);
    runTicked(bench, c.blocksPerPage - 1);
    bench.idle();
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity), kHeader) << "nine lines are no page";

    runTicked(bench, 1);
    bench.idle();
    std::string expected = std::string("Min: +0.250000 Max: +0.250000\n") + kHeader;
    const int blocksPerLine = c.blocksPerPage / 10;
    for (int line = 1; line <= 10; ++line)
    {
        char text[64];
        // A line is written in the last block of its group and shows that block's start frame. At
        // 512 frames the first line comes from the eighth block: 7 * 512 = 3584, shown as 0xe00.
        std::snprintf(text, sizeof text, "0x%x +0.250000\n",
                      unsigned((line * blocksPerLine - 1) * c.blockSize));
        expected += text;
    }
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity), expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioMonitorLineRate,
                         ::testing::Values(LineRateCase{512, 80}, LineRateCase{8192, 10},
                                           LineRateCase{4096, 10}));

// The test calls tick itself so that it can choose the frame positions. A reset shows the page at
// once, here with two lines where ten would otherwise be needed.
TEST(AudioMonitor, FormatsPositionAndExtremesAndShowsThePageOnReset)
{
    ModuleBench bench(44100, 8192);
    auto& monitor = static_cast<AudioMonitor&>(bench.create("com.zentor.AudioMonitor"));
    // The extremes start at the opposite infinities, so the first sample replaces both.
    EXPECT_STREQ(monitor.summaryLine(), "Min: +oo       Max: -oo      \n");
    // Both blocks start with 0.125, the first holds the extremes.
    bench.setAudioInput(0,
                        [](uint64_t frame)
                        {
                            // The offset counts from the start of the block: 128000 is 0x1f400,
                            // and 136192 is 8192 frames later, 0x21400.
                            const uint64_t offset = frame - (frame >= 136192 ? 136192 : 128000);
                            return offset == 0 ? 0.125f : offset == 1 ? -0.5f : offset == 2 ? 0.75f : 0.0f;
                        });
    {
        RealtimeSection section;
        static_cast<ClockListener&>(monitor).tick(128000, false);
    }
    bench.idle();
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity), kHeader);

    // The reset is carried out by the next block and shown at the idle call after it.
    bench.setParameter(AudioMonitor::ParameterResetMinMax, 1.0);
    // The switch stays on while the request waits, and goes off once the reset has been shown.
    EXPECT_TRUE(switchOf(monitor, AudioMonitor::ParameterResetMinMax));
    {
        RealtimeSection section;
        static_cast<ClockListener&>(monitor).tick(136192, false);
    }
    bench.idle();
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity),
              std::string("Min: -0.500000 Max: +0.750000\n") + kHeader +
                  "0x1f400 +0.125000\n0x21400 +0.125000\n");
    EXPECT_FALSE(switchOf(monitor, AudioMonitor::ParameterResetMinMax));
}

// Three lines are taken, then the monitor is frozen for 21 blocks and thawed. The lines must stop
// and later go on in the same page, while the extremes keep following the input.
TEST(AudioMonitor, FreezeStopsLinesButNotTheExtremes)
{
    ModuleBench bench(44100, 4096);
    Trunel& monitor = bench.create("com.zentor.AudioMonitor");
    float level = -0.5f;
    // The level is captured by reference, so assigning to it changes what the next blocks read.
    bench.setAudioInput(0, [&level](uint64_t) { return level; });
    runTicked(bench, 3);
    bench.setParameter(AudioMonitor::ParameterFreeze, 1.0);
    level = 0.75f;
    // Twenty blocks would fill two pages if freezing did not stop the lines.
    runTicked(bench, 20);
    bench.idle();
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity), kHeader);

    bench.setParameter(AudioMonitor::ParameterResetMinMax, 1.0);
    level = 0.5f;
    runTicked(bench, 1);
    bench.idle();
    // The extremes restart with the block that carries out the reset: the earlier -0.5 and 0.75
    // are gone, and its 0.5 counts although the monitor is frozen. That block adds no line, so the
    // page keeps its three.
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity),
              std::string("Min: +0.500000 Max: +0.500000\n") + kHeader +
                  "0x0 -0.500000\n0x1000 -0.500000\n0x2000 -0.500000\n");

    // Thawed, the page fills from where it was and shows at ten lines.
    const std::string resetPage = textOf(monitor, AudioMonitor::ParameterAudioActivity);
    bench.setParameter(AudioMonitor::ParameterFreeze, 0.0);
    // Six more lines make nine, so the page from the reset stays on show.
    runTicked(bench, 6);
    bench.idle();
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity), resetPage) << "nine lines are no page";
    runTicked(bench, 1);
    bench.idle();
    std::string expected = std::string("Min: +0.500000 Max: +0.500000\n") + kHeader +
                           "0x0 -0.500000\n0x1000 -0.500000\n0x2000 -0.500000\n";
    // Blocks 0 to 2 gave the first lines and 3 to 23 passed frozen, so the thawed lines start at
    // block 24, frame 98304 or 0x18000, and end at block 30.
    for (unsigned block = 24; block <= 30; ++block)
    {
        char line[64];
        std::snprintf(line, sizeof line, "0x%x +0.500000\n", block * 4096);
        expected += line;
    }
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity), expected);
}

// A pending reset would show the page after a single processed block, and twelve blocks would fill
// one anyway. A bare header therefore proves that no block was processed, first without a cable
// and then with one while muted.
TEST(AudioMonitor, DoesNothingWhileMutedOrUnconnected)
{
    ModuleBench bench(44100, 8192);
    Trunel& monitor = bench.create("com.zentor.AudioMonitor");
    bench.setParameter(AudioMonitor::ParameterResetMinMax, 1.0);
    runTicked(bench, 12);
    bench.idle();
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity), kHeader) << "no cable";
    bench.setAudioInput(0, 0.5f);
    monitor.setMode(ProcessingModeMute, false);
    runTicked(bench, 12);
    bench.idle();
    EXPECT_EQ(textOf(monitor, AudioMonitor::ParameterAudioActivity), kHeader) << "muted";
}

// --- Audio Stats ---

float valueOf(Trunel& module, int32_t id)
{
    float value = 0.0f;
    module.getParameter(id)->getValue(value);
    return value;
}

class AudioStatsForms : public ::testing::TestWithParam<const char*>
{
};

// The block 0, 1, 0, 1 has known statistics, among them the mean of 0.5 at the end. A block
// publishes only what differs from the last published value, and a start makes it forget those
// values.
TEST_P(AudioStatsForms, PublishesChangedStatisticsOnlyAndAgainAfterAStart)
{
    const std::string type = GetParam();
    const bool passthrough = type == "com.zentor.AudioStats.passthrough";
    ModuleBench bench(44100, 4);
    Trunel& stats = bench.create(type);
    bench.setAudioInput(0, [](uint64_t frame) { return float(frame % 2); });
    runTicked(bench, 1);
    const float expected[] = {0.0f, 1.0f, 0.0f, 1.0f, 0.5f};
    for (int32_t id = 0; id < AudioStats::StatisticCount; ++id)
        EXPECT_EQ(valueOf(stats, id), expected[id]) << "statistic " << id;
    if (passthrough)
    {
        // This form passes the input on at output 0 and gives every statistic an output of its
        // own, held for the whole block.
        EXPECT_EQ(bench.output(0), (std::vector<float>{0, 1, 0, 1}));
        for (int32_t id = 0; id < AudioStats::StatisticCount; ++id)
            EXPECT_EQ(bench.output(id + 1), std::vector<float>(4, expected[id])) << "output " << id + 1;
    }

    // A marker in every parameter shows what a block publishes.
    auto mark = [&]
    {
        // The input gives values from 0 to 1, so 99 can only mean that nothing was written.
        for (int32_t id = 0; id < AudioStats::StatisticCount; ++id)
            stats.setParameterFloat(stats.getParameter(id), 99.0f);
    };
    mark();
    runTicked(bench, 1);
    for (int32_t id = 0; id < AudioStats::StatisticCount; ++id)
        EXPECT_EQ(valueOf(stats, id), 99.0f) << "an unchanged block publishes nothing: " << id;

    // Stopping and starting again is what clears the remembered values; the input stays the same.
    bench.stop();
    bench.start();
    runTicked(bench, 1);
    // After a start the comparison begins at 0, so the two statistics that are 0 count as
    // unchanged and keep the marker, while 1 and 0.5 are published again.
    const float again[] = {99.0f, 1.0f, 99.0f, 1.0f, 0.5f};
    for (int32_t id = 0; id < AudioStats::StatisticCount; ++id)
        EXPECT_EQ(valueOf(stats, id), again[id]) << "after a start, statistic " << id;
}

INSTANTIATE_TEST_SUITE_P(Forms, AudioStatsForms,
                         ::testing::Values("com.zentor.AudioStats", "com.zentor.AudioStats.passthrough"));

// A negative level shows that the maximum does not start from 0. It is exact in binary, so even
// the mean of 64 samples can be compared without a tolerance.
TEST(AudioStats, AConstantBlockPublishesItForEveryStatistic)
{
    ModuleBench bench(48000, 64);
    Trunel& stats = bench.create("com.zentor.AudioStats");
    bench.setAudioInput(0, -0.375f);
    runTicked(bench, 2);
    for (int32_t id = 0; id < AudioStats::StatisticCount; ++id)
        EXPECT_EQ(valueOf(stats, id), -0.375f) << "statistic " << id;
}

// --- Audio Value Display ---

struct ValueCase
{
    float value;
    std::string name;
};

// The argument is the float widened to double, so the digits are those of the stored value and not
// of the decimal 1e-7.
std::string scientific(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.16e", value);
    return text;
}

// It registers for its own lifetime only; the broadcaster is shared by the whole program and must
// not keep a pointer to a destroyed listener.
class RenameCounter : public NameChangeListener
{
public:
    RenameCounter() { NameChangeBroadcaster::instance().addListener(this); }
    ~RenameCounter() override { NameChangeBroadcaster::instance().removeListener(this); }
    void nameChanged(NamedObject*, const std::string&, const std::string&) override { ++count; }
    int count = 0;
};

class AudioValueDisplayForms : public ::testing::TestWithParam<const char*>
{
};

// The audio tick notes the first sample of a block and the GUI idle turns it into a rename
// request, so each step needs both calls in that order.
TEST_P(AudioValueDisplayForms, RenamesItselfToTheFirstSampleWhenItChanges)
{
    const std::string type = GetParam();
    ModuleBench bench(44100, 64);
    Trunel& display = bench.create(type);
    // Whole values get one decimal, fractions six, and very small ones the scientific form.
    // Starting with 0 shows that it is not taken for a value already on display.
    const std::vector<ValueCase> cases = {
        {0.0f, "0.0"}, {1.0f, "1.0"}, {0.25f, "0.250000"}, {1e-7f, scientific(double(1e-7f))}};
    // Requests made while the module was created are dropped, so that the first comparison sees
    // only the test's own.
    bench.context().takeRenames();
    for (const ValueCase& c : cases)
    {
        bench.setAudioInput(0, c.value);
        runTicked(bench, 1);
        bench.guiIdle();
        EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{c.name}) << c.value;
        // The same first sample again renames nothing.
        runTicked(bench, 2);
        bench.guiIdle();
        EXPECT_TRUE(bench.context().takeRenames().empty()) << c.value;
    }
    if (type == "com.zentor.AudioValueDisplay")
    {
        EXPECT_EQ(bench.output(0).back(), 1e-7f) << "the input is passed on";
    }

    // The instance applies a rename without the rename broadcast.
    RenameCounter renames;
    // Applying a name must not broadcast it: the new name is in place, and the counter stays at 0.
    display.applyName("0.5");
    EXPECT_EQ(display.getName(), "0.5");
    EXPECT_EQ(renames.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, AudioValueDisplayForms,
                         ::testing::Values("com.zentor.AudioValueDisplay",
                                           "com.zentor.AudioValueDisplay.Terminal"));

TEST(AudioValueDisplay, IdleRenamesToTheNewestOfTheValuesSinceTheLastCall)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.AudioValueDisplay.Terminal");
    bench.context().takeRenames();
    float level = 0.5f;
    bench.setAudioInput(0, [&level](uint64_t) { return level; });
    runTicked(bench, 1);
    level = 2.0f;
    runTicked(bench, 1);
    bench.guiIdle();
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{"2.0"});
    // With no new block since the last call there is nothing left to request.
    bench.guiIdle();
    EXPECT_TRUE(bench.context().takeRenames().empty());
    level = 0.5f;
    runTicked(bench, 1);
    bench.guiIdle();
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{"0.500000"});
}

} // namespace
} // namespace zentor::test
