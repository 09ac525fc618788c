// The single-value remappers: one controller, note or channel for every
// event of its kind, and the channel read from an audio input.

#include "modules/midi/remap/MIDIRemapSingle.h"
#include "engine_records/DSPInfo.h"
#include "modules/midi/remap/MIDIRemapTestSupport.h"
#include "support/RecordingContext.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zentor::test
{
namespace
{

// Only data 1 of controller events may change, on whatever channel they arrive. The note with data
// 1 of 7 shows that the kind is tested and not just the byte, and controller 127 shows that the
// highest numbers are moved as well.
TEST(MIDICCRemapper, PutsEveryControllerOnTheOneNumberKeepingValues)
{
    Remap remap("com.zentor.MIDICCRemapper");
    Parameter* remapTo = remap.module.getParameter(0);
    EXPECT_EQ(remapTo->getName(), "Remap To");
    // Stops the test here if the list is short, since the next check indexes it.
    ASSERT_EQ(remapTo->getChoices().size(), 128u);
    EXPECT_EQ(remapTo->getChoices()[74], " CC# 74 : Sound Controller 5 (Brightness)");
    // The table remappers do set this attribute on their entries; the single list does not carry
    // it.
    EXPECT_FALSE(remapTo->hasAttribute("useCachedChoice"));
    remap.set(0, 74);
    EXPECT_EQ(
        remap.play({{0xB0, 1, 10, 0}, {0xBF, 7, 127, 1}, {0x90, 7, 100, 2}, {0xB5, 127, 0, 3}}),
        (std::vector<Message>{{0xB0, 74, 10, 0}, {0xBF, 74, 127, 1}, {0x90, 7, 100, 2}, {0xB5, 74, 0, 3}}));
    // An empty list still runs one block, so an event left over from the call before would appear
    // here.
    EXPECT_TRUE(remap.play({}).empty());
}

// Note-offs have to follow the same mapping as note-ons, or note 36 would be left sounding.
// Velocities and channels stay, and the controller numbered 60 is left alone.
TEST(MIDINoteRemapper, SendsEveryNoteAndItsNoteOffToTheOneNote)
{
    Remap remap("com.zentor.MIDINoteRemapper");
    EXPECT_EQ(remap.module.getParameter(0)->getChoices()[60], "C5 Note:  60");
    remap.set(0, 36);
    EXPECT_EQ(
        remap.play(
            {{0x90, 60, 100, 0}, {0x91, 64, 90, 1}, {0x80, 60, 0, 2}, {0x81, 64, 30, 3}, {0xB0, 60, 1, 4}}),
        (std::vector<Message>{
            {0x90, 36, 100, 0}, {0x91, 36, 90, 1}, {0x80, 36, 0, 2}, {0x81, 36, 30, 3}, {0xB0, 60, 1, 4}}));
}

// The parameter counts channels from 0 while its labels count from 1, so 15 is the choice "16".
// The low four bits of every status are replaced, system messages included: 0xF8 becomes 0xFF.
TEST(MIDIChannelRemapper, MovesEverythingToChannelSixteen)
{
    Remap remap("com.zentor.MidiChannelRemapper");
    EXPECT_EQ(remap.module.getParameter(0)->getChoices(),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                                        "14", "15", "16"}));
    remap.set(0, 15);
    EXPECT_EQ(remap.play({{0x90, 60, 100, 0}, {0xB3, 7, 1, 1}, {0xF8, 0, 0, 2}, {0xE5, 0, 64, 3}}),
              (std::vector<Message>{{0x9F, 60, 100, 0}, {0xBF, 7, 1, 1}, {0xFF, 0, 0, 2}, {0xEF, 0, 64, 3}}));
}

// A block of more events than the ports' least room: each remapper sends
// them all, rewritten, in order, and grows no list while the block runs.
TEST(MIDISingleValueRemappers, RewriteLongBlocksWhole)
{
    const struct
    {
        const char* type;
        int target;
        // Works out the message expected for one input, apart from the module. A plain function
        // pointer is enough because the lambdas capture nothing.
        Message (*expect)(Message in, int target);
    } cases[] = {
        {"com.zentor.MIDICCRemapper", 74,
         [](Message m, int t) {
             return (m.status & 0xF0) == 0xB0 ? Message{m.status, t, m.data2, m.frame} : m;
         }},
        {"com.zentor.MIDINoteRemapper", 36,
         [](Message m, int t) {
             // The mask 0xE0 matches note-off and note-on in one test: 0x81 and 0x90 both give
             // 0x80, while 0xA5 gives 0xA0.
             return (m.status & 0xE0) == 0x80 ? Message{m.status, t, m.data2, m.frame} : m;
         }},
        {"com.zentor.MidiChannelRemapper", 9,
         [](Message m, int t) {
             return Message{(m.status & 0xF0) | t, m.data1, m.data2, m.frame};
         }},
    };
    // One status of each channel message kind plus a system message, so every remapper meets
    // events it must change and, except for the channel remapper, events it must pass.
    static const int statuses[] = {0x90, 0x81, 0xB2, 0xE3, 0xF8, 0xA5, 0xC6, 0xD7};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Remap remap(c.type);
        remap.set(0, c.target);
        std::vector<Message> in, expected;
        for (int i = 0; i < 300; ++i)
        {
            // Frames run from 0 to 63 without going back (299 * 64 / 300 is 63), so all 300 events
            // fall in one 64-frame block, four or five to a frame. The input order is therefore
            // also the expected output order.
            in.push_back({statuses[i % 8], i % 128, (i * 3) % 128, i * 64 / 300});
            expected.push_back(c.expect(in.back(), c.target));
        }
        EXPECT_EQ(remap.play(in), expected);
    }
}

// The channel signal at the event's frame, truncated toward zero, within 0
// to 15 (NaN 0): the message kind never changes.
struct ChannelCase
{
    float signal;
    int channel;
};

class BasicChannel : public ::testing::TestWithParam<ChannelCase>
{
};

// Frame 10 carries the signal under test and every other frame 5, so the event at frame 11 must
// land on channel index 5. That tells a reading per event from one per block. The system message
// is fed last but belongs to frame 10, so it comes out before the note at 11.
TEST_P(BasicChannel, TakesTheSignalAsTheChannel)
{
    const ChannelCase& c = GetParam();
    Remap remap("com.zentor.MIDIBasicChannelRemapper");
    remap.bench.setAudioInput(0, [&c](uint64_t frame) { return frame % 64 == 10 ? c.signal : 5.0f; });
    EXPECT_EQ(remap.play({{0x80, 60, 0, 10}, {0x93, 60, 100, 11}, {0xF8, 0, 0, 10}}),
              (std::vector<Message>{
                  {0x80 | c.channel, 60, 0, 10}, {0xF0 | c.channel, 0, 0, 10}, {0x95, 60, 100, 11}}))
        << c.signal;
}

INSTANTIATE_TEST_SUITE_P(Cases, BasicChannel,
                         ::testing::Values(ChannelCase{2.9f, 2}, ChannelCase{0.0f, 0}, ChannelCase{15.0f, 15},
                                           ChannelCase{15.99f, 15}, ChannelCase{16.0f, 15},
                                           ChannelCase{1000.0f, 15}, ChannelCase{-1.0f, 0},
                                           ChannelCase{-0.5f, 0},
                                           ChannelCase{std::numeric_limits<float>::quiet_NaN(), 0},
                                           ChannelCase{std::numeric_limits<float>::infinity(), 15}));

// Audio output 0: 3 on the block's first frame, 7 on its last, 0 between.
class EdgeFrames : public TestModule
{
public:
    EdgeFrames() : TestModule("EdgeFrames") { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }

protected:
    void render() override
    {
        // The zeros between the edges make a wrong frame visible: an event that read one would
        // come out on channel index 0.
        const uint32_t frames = getDSPInfo()->blockSize;
        float* out = getSampleOut(0);
        for (uint32_t n = 0; n < frames; ++n)
            out[n] = n == 0 ? 3.0f : n + 1 == frames ? 7.0f : 0.0f;
    }
};

// One event lies 4 frames before the block and one 10 frames past its end. The first must read the
// 3 of frame 0 and leave as 0x93, the second the 7 of frame 63 and leave as 0x97.
TEST(MIDIBasicChannelRemapper, AnEventOutsideTheBlockReadsTheNearestFrame)
{
    DSPInfo dsp(48000, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    EdgeFrames channels;
    // Wired by hand instead of through the bench, so that the events can carry frames outside the
    // block.
    MIDISourceModule events({makeMIDIEvent(0x90, 60, 100, -4), makeMIDIEvent(0x90, 61, 100, 64 + 10)});
    MIDIBasicChannelRemapper remapper;
    for (Trunel* module : std::vector<Trunel*>{&channels, &events, &remapper})
        ASSERT_TRUE(module->init(&context, &dsp));
    // Input 0 of the remapper takes the channel signal and input 1 the events.
    linkModules(channels, 0, remapper, 0);
    linkModules(events, 0, remapper, 1);
    const MIDIEventBuffer out = pullMIDI(remapper, 0, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].status, 0x93);
    EXPECT_EQ(out[1].status, 0x97);
    // The modules are locals that end with the test, so the links are undone while both ends still
    // exist.
    unlinkModules(events, 0, remapper, 1);
    unlinkModules(channels, 0, remapper, 0);
}

} // namespace
} // namespace zentor::test
